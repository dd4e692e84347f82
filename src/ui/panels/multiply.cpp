/*
 * Lets the user pick a second picture and multiplies the working picture with it. One click runs
 * the whole path: file dialog, loading under the busy state, size comparison, then the pass
 * through EditPicture. The second picture is local to the click, so nothing of it is kept for the
 * next one.
 */
#include "ui/panels/multiply.h"

#include <QFile>
#include <QPushButton>

#include "passes/passes.h"
#include "picture/picture_file.h"
#include "ui/control_lock.h"
#include "ui/dialogs.h"
#include "ui/pass_binding.h"
#include "ui/picture_view.h"
#include "ui/picture_document.h"
#include "ui/widgets_factory.h"
#include "ui/workspace.h"

namespace orbasel {

MultiplyPanel::MultiplyPanel(Workspace& ws, QWidget* parent) : ws_(ws) {
    QWidget* panel = TitledPanel(parent, "pnl_multiply", "TitleMultiply", QStringLiteral("Multiplizierer"));
    w_.pnl_multiply = panel;
    w_.BtnLetMultiply = Button(panel, "BtnLetMultiply", QStringLiteral("Mit Bild multiplizieren"),
                               QRect(24, 72, 145, 33), TahomaFont(8, true));

    ws.lock.Add(LockPlace::Multiply, w_.BtnLetMultiply);
    ws.On(w_.BtnLetMultiply, &QPushButton::clicked, [this] { BtnLetMultiplyClick(); });
}

void MultiplyPanel::BtnLetMultiplyClick() {
    const std::optional<QString> chosen =
        ws_.dialogs.FileDialog(&ws_.window, PictureFileDialog(QStringLiteral("dlg_open2"), FileDialogSpec::Mode::Open));
    if (!chosen) return;
    // A failed read goes to the general error report; the working picture is untouched.
    TBitmap32 second;
    ws_.lock.WhileBusy(nullptr, [&] {
        LoadPictureFile(second, QFile::encodeName(*chosen).toStdString(), ScreenPictureOptions(&ws_.window));
    });
    const TBitmap32& current = ws_.document.Picture();
    // Different sizes only bring up a message: with 100 x 80 against 100 x 60 the multiplication
    // still goes ahead once it returns.
    if (second.Width() != current.Width() || second.Height() != current.Height())
        ws_.dialogs.Message(&ws_.window, MessageIcon::Information, QStringLiteral("Information"),
                            QStringLiteral("Warnung! Die Bilder sind unterschiedlich groß. Das Ergebnis könnte unerwünscht sein."));
    // The lambda holds second by reference, so the pass must finish before this method returns and
    // the loaded picture is destroyed.
    ws_.EditPicture(frame_variants::kMultiplier,
                    [&](TBitmap32& picture, PassFrame& frame) { return MultiplyPictures(picture, second, frame); });
}

}  // namespace orbasel
