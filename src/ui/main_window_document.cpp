// Opening and saving the working picture.
#include <QCoreApplication>
#include <QFile>
#include <QListView>
#include <QPushButton>

#include "picture/formats.h"
#include "picture/picture_file.h"
#include "ui/colour_list_view.h"
#include "ui/dialogs.h"
#include "ui/main_window.h"
#include "ui/picture_view.h"

namespace orbasel {

// Every picture dialog gets its settings here, so opening and saving share one filter and the bmp
// suffix; only the name and the mode vary.
FileDialogSpec TMainForm::PictureDialog(const QString& name, bool save) const {
    FileDialogSpec spec;
    spec.name = name;
    spec.mode = save ? FileDialogSpec::Mode::Save : FileDialogSpec::Mode::Open;
    spec.filter = QString::fromStdString(PictureDialogFilter());
    spec.default_suffix = QStringLiteral("bmp");
    spec.preview = true;
    return spec;
}

// A cancelled dialog returns before anything changes. When the load throws, the rest of the try
// block is skipped, the error is shown, and the two panel refreshes at the end still run.
void TMainForm::btn_open_click() {
    const std::optional<QString> chosen = dialogs_.FileDialog(this, PictureDialog(QStringLiteral("dlg_open"), false));
    if (!chosen) return;
    dlg_open_file_name = *chosen;

    try {
        TBitmap32& picture = img_work->Buffer();
        LoadPictureFile(picture, QFile::encodeName(*chosen).toStdString());
        colors_changed = true;
        shp_progress->resize(img_work->width() + 2, shp_progress->height());
        picture_loaded = true;
        btn_save->setEnabled(true);
        btn_markentf->setEnabled(false);
        color_list.Clear();
        list_model->Reset();
        TBitmap32& frame = img_frame->Buffer();
        // With img_work at 100 x 80 the frame becomes 104 x 84, which leaves a border of two
        // pixels on each side.
        frame.SetSize(img_work->width() + 4, img_work->height() + 4);
        frame.Clear();
        QCoreApplication::processEvents();
    } catch (...) {
        dialogs_.Message(this, MessageIcon::Error, QStringLiteral("Fehler"), QStringLiteral("Fehler beim Öffnen der Datei!"));
    }

    // An open panel is refreshed here because ToolsClick returns early for a panel that is already
    // showing.
    if (!pnl_coloranalyzer->isHidden()) {
        bmp_reference.CopyFrom(img_work->Buffer());
        AnalyzeColors();
    }
    if (!pnl_antiline->isHidden()) ShowAntiLineDone(!LineColorPresent());
}

// There is no try block as in opening, so an exception from the save leaves this handler.
void TMainForm::btn_save_click() {
    const std::optional<QString> chosen = dialogs_.FileDialog(this, PictureDialog(QStringLiteral("dlg_save"), true));
    if (!chosen) return;
    SavePictureFile(img_work->Buffer(), QFile::encodeName(*chosen).toStdString());
}

}  // namespace orbasel
