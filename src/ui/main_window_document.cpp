// Opening and saving the working picture.
#include <QCoreApplication>
#include <QFile>
#include <QListView>
#include <QPushButton>

#include "picture/picture_file.h"
#include "ui/colour_list_view.h"
#include "ui/dialogs.h"
#include "ui/main_window.h"
#include "ui/picture_view.h"

namespace orbasel {

namespace {

const QString kPictureFilter = QStringLiteral(
    "Alle (*.bmp;*.jpg;*.jpeg;*.ico;*.emf;*.wmf)|*.bmp;*.jpg;*.jpeg;*.ico;*.emf;*.wmf|"
    "JPEG-Grafikdatei (*.jpg)|*.jpg|JPEG-Grafikdatei (*.jpeg)|*.jpeg|Bitmaps (*.bmp)|*.bmp|"
    "Symbole (*.ico)|*.ico|Erweiterte Metadateien (*.emf)|*.emf|Metadateien (*.wmf)|*.wmf");

}  // namespace

FileDialogSpec TMainForm::PictureDialog(const QString& name, bool save) const {
    FileDialogSpec spec;
    spec.name = name;
    spec.mode = save ? FileDialogSpec::Mode::Save : FileDialogSpec::Mode::Open;
    spec.filter = kPictureFilter;
    spec.default_suffix = QStringLiteral("bmp");
    spec.preview = true;
    return spec;
}

void TMainForm::btn_open_click() {
    const std::optional<QString> chosen = dialogs_.FileDialog(this, PictureDialog(QStringLiteral("dlg_open"), false));
    if (!chosen) return;
    dlg_open_file_name = *chosen;

    try {
        TBitmap32 picture;
        LoadPictureFile(picture, QFile::encodeName(*chosen).toStdString());
        document_.ReplacePicture(std::move(picture));
        QCoreApplication::processEvents();
    } catch (...) {
        dialogs_.Message(this, MessageIcon::Error, QStringLiteral("Fehler"), QStringLiteral("Fehler beim Öffnen der Datei!"));
    }

    if (!pnl_coloranalyzer->isHidden()) {
        document_.RefreshReference();
        AnalyzeColors();
    }
    if (!pnl_antiline->isHidden()) ShowAntiLineDone(!LineColorPresent());
}

void TMainForm::btn_save_click() {
    const std::optional<QString> chosen = dialogs_.FileDialog(this, PictureDialog(QStringLiteral("dlg_save"), true));
    if (!chosen) return;
    SavePictureFile(document_.Picture(), QFile::encodeName(*chosen).toStdString());
}

}  // namespace orbasel
