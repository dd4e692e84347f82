/*
 * Makes the window's controls with name, font, colours and place already set, so that the panels
 * only state what differs. Every maker gives the new widget to its parent, which deletes it, and
 * sets an object name, by which the stored settings find their controls. Labels are measured after
 * their font is set, and the titled panels build on Panel and TahomaFont.
 */
#include "ui/widgets_factory.h"

#include <QLabel>
#include <QPushButton>

#include "ui/controls.h"

namespace orbasel {

namespace {

// Qt takes the first family that is installed, so the order is the order of preference.
QFont Tahoma() {
    QFont font;
    font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("Liberation Sans"), QStringLiteral("Nimbus Sans"),
                      QStringLiteral("Arial"), QStringLiteral("DejaVu Sans Condensed")});
    return font;
}

}  // namespace

QFont TahomaFont(int points, bool bold) {
    QFont font = Tahoma();
    font.setPointSize(points);
    font.setBold(bold);
    return font;
}

// A size in pixels stays the same whatever the screen's dpi, unlike one in points.
QFont PixelFont(int pixels, bool bold) {
    QFont font = Tahoma();
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

void MakeBlack(QWidget* w) {
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, Qt::black);
    pal.setColor(QPalette::WindowText, Qt::white);
    w->setPalette(pal);
    // Without this a child widget does not paint its own Window colour and the parent shows
    // through.
    w->setAutoFillBackground(true);
}

QWidget* Panel(QWidget* parent, const char* name) {
    auto* panel = new QWidget(parent);
    panel->setObjectName(QString::fromLatin1(name));
    MakeBlack(panel);
    return panel;
}

QWidget* TitledPanel(QWidget* parent, const char* name, const char* title_name, const QString& title) {
    QWidget* panel = Panel(parent, name);
    QSizePolicy policy = panel->sizePolicy();
    // Hidden widgets normally give up their place in a layout; this one keeps it.
    policy.setRetainSizeWhenHidden(true);
    panel->setSizePolicy(policy);
    panel->hide();
    auto* label = new QLabel(title, panel);
    label->setObjectName(QString::fromLatin1(title_name));
    label->setFont(TahomaFont(13, true));
    label->move(8, 8);
    label->adjustSize();
    return panel;
}

QLabel* Label(QWidget* parent, const char* name, const QString& text, int x, int y, const QFont& font) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setFont(font);
    label->move(x, y);
    // Measures with the font in force, so it has to follow setFont.
    label->adjustSize();
    return label;
}

QLabel* RightLabel(QWidget* parent, const char* name, const QString& text, int x, int y, int width, const QFont& font) {
    QLabel* label = Label(parent, name, text, x, y, font);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Label has already fitted the height to the font; only the width is replaced, which gives the
    // right alignment room to act.
    label->setGeometry(x, y, width, label->height());
    return label;
}

QPushButton* Button(QWidget* parent, const char* name, const QString& caption, QRect geometry, const QFont& font) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setFont(font);
    button->setGeometry(geometry);
    button->setCursor(Qt::PointingHandCursor);
    // Lets Enter press the button while it has the focus in a dialog.
    button->setAutoDefault(true);
    return button;
}

ColorSwatch* Swatch(QWidget* parent, const char* name, const QString& hint, TColor color, QRect geometry) {
    auto* swatch = new ColorSwatch(parent);
    swatch->setObjectName(QString::fromLatin1(name));
    swatch->setToolTip(hint);
    swatch->SetColor(color);
    swatch->setGeometry(geometry);
    return swatch;
}

SpinEdit* Spin(QWidget* parent, const char* name, int min, int max, int value, QRect geometry) {
    auto* spin = new SpinEdit(parent);
    spin->setObjectName(QString::fromLatin1(name));
    // The range comes before the value. A Qt spin box pulls a value into the range in force, 0 to
    // 99 by default, so 128 set first would end as 99.
    spin->setRange(min, max);
    spin->setValue(value);
    spin->setGeometry(geometry);
    return spin;
}

}  // namespace orbasel
