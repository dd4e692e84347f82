/*
 * Builds the panel with the version label, two web buttons and the settings group, and opens the
 * web pages. The settings have no copy here: the controls hold them, and the constructor hands
 * their pointers to ws.config for other code to read. A toggle of ProgressPanel and the unlock
 * both run ProgressPanelClick, while the button handlers work out their address anew at each
 * click.
 */
#include "ui/panels/misc.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include "settings/web_links.h"
#include "ui/control_lock.h"
#include "ui/controls.h"
#include "ui/desktop.h"
#include "ui/widgets_factory.h"
#include "ui/workspace.h"

namespace orbasel {

namespace {

// The string is taken as already percent-encoded, so %20 in it stands for a space.
QUrl LinkAddress(const std::string& url) { return QUrl::fromEncoded(QByteArray::fromStdString(url)); }

// The guide is looked for beside the program, wherever the program was installed.
std::string ProgramDir() { return QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString(); }

}  // namespace

MiscPanel::MiscPanel(Workspace& ws, QWidget* parent) : ws_(ws) {
    QWidget* panel = TitledPanel(parent, "pnl_misc", "TitleMisc", QStringLiteral("Sonstiges"));
    w_.pnl_misc = panel;
    const QFont font = TahomaFont(8, false);
    const QFont bold = TahomaFont(8, true);
    Label(panel, "LblVersion", QStringLiteral("Version 1.1.0.0"), 24, 48, font);
    w_.BtnUpdate = Button(panel, "BtnUpdate", QStringLiteral("Quenlar (Web)"), QRect(24, 72, 145, 33), bold);
    w_.BtnTutorial = Button(panel, "BtnTutorial", QStringLiteral("Vetrix Tutorial (Web-PDF)"), QRect(24, 112, 145, 33), bold);

    QGroupBox* group = new QGroupBox(QStringLiteral("Konfiguration"), panel);
    w_.Grp_Config = group;
    group->setObjectName(QStringLiteral("Grp_Config"));
    group->setGeometry(8, 160, 169, 170);
    // Positions are relative to the group from here on: (8, 24) lies at (16, 184) in the panel.
    w_.ProgressPanel = new QCheckBox(QStringLiteral("Fortschrittslaufbalken"), group);
    w_.ProgressPanel->setObjectName(QStringLiteral("ProgressPanel"));
    w_.ProgressPanel->setGeometry(8, 24, 155, 20);
    w_.ProgressPanel->setChecked(true);
    w_.LblActRate = Label(group, "LblActRate", QStringLiteral("Aktualisierungsrate"), 8, 52, font);
    w_.ActRate = Spin(group, "ActRate", 1, 1000, 10, QRect(8, 68, 121, 22));
    Label(group, "LblCrossPuls", QStringLiteral("Fadenkreuzpuls"), 8, 100, font);
    w_.CrossPuls = Spin(group, "CrossPuls", 1, 255, 1, QRect(8, 116, 121, 22));
    // The order matters: ActRate and CrossPuls are both SpinEdit pointers, so the compiler would
    // not notice them exchanged.
    ws.config = {w_.ProgressPanel, w_.ActRate, w_.CrossPuls};

    for (QWidget* control : std::initializer_list<QWidget*>{w_.BtnUpdate, w_.BtnTutorial, w_.CrossPuls, w_.ProgressPanel})
        ws.lock.Add(LockPlace::Misc, control);
    // Locked, ActRate alone goes off; unlocked, both follow ProgressPanel.
    ws.lock.Add(LockPlace::Misc, w_.ActRate, [this] { ProgressPanelClick(); });

    ws.On(w_.BtnUpdate, &QPushButton::clicked, [this] { BtnUpdateClick(); });
    ws.On(w_.BtnTutorial, &QPushButton::clicked, [this] { BtnTutorialClick(); });
    // Connected after setChecked(true), so building the panel does not fire it; toggled also
    // reports changes made by code, not just clicks.
    ws.On(w_.ProgressPanel, &QCheckBox::toggled, [this] { ProgressPanelClick(); });
}

// ControlFrame::UpdatePoint returns at once when the box is unchecked, so the rate then has no
// effect. Checked, a rate of 10 updates at rows 0, 10, 20.
void MiscPanel::ProgressPanelClick() {
    w_.LblActRate->setEnabled(w_.ProgressPanel->isChecked());
    w_.ActRate->setEnabled(w_.ProgressPanel->isChecked());
}

void MiscPanel::BtnUpdateClick() { ws_.desktop.Open(LinkAddress(HomePageUrl(ProgramDir()))); }

void MiscPanel::BtnTutorialClick() { ws_.desktop.Open(LinkAddress(TutorialUrl(ProgramDir()))); }

}  // namespace orbasel
