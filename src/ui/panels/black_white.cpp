/*
 * Builds the S/W Maker panel and turns the picture black and white at a chosen threshold. The
 * constructor registers the start button and the threshold box with the lock. A click passes the
 * threshold to MakeBlackWhite through EditPicture.
 */
#include "ui/panels/black_white.h"

#include <QPushButton>

#include "passes/passes.h"
#include "ui/control_lock.h"
#include "ui/controls.h"
#include "ui/pass_binding.h"
#include "ui/widgets_factory.h"
#include "ui/workspace.h"

namespace orbasel {

BlackWhitePanel::BlackWhitePanel(Workspace& ws, QWidget* parent) : ws_(ws) {
    QWidget* panel = TitledPanel(parent, "pnl_blackwhite", "TitleBlackWhite", QStringLiteral("S/W Maker"));
    w_.pnl_blackwhite = panel;
    const QFont font = TahomaFont(8, false);
    Label(panel, "LblWeissgrenze", QStringLiteral("Weißgrenze (0..255)"), 32, 48, font);
    // The range of 0 to 255 matches the label, and 128 is where the box starts.
    w_.SWGrenze = Spin(panel, "SWGrenze", 0, 255, 128, QRect(32, 64, 121, 22));
    w_.MakeSW = Button(panel, "MakeSW", QStringLiteral("Schwarzweiß machen"), QRect(16, 104, 153, 33), TahomaFont(8, true));
    Label(panel, "LblWarnDithering", QStringLiteral("Achtung: Kein Dithering!"), 16, 152, font);

    ws.lock.Add(LockPlace::BlackWhite, w_.MakeSW);
    ws.lock.Add(LockPlace::BlackWhite, w_.SWGrenze);
    ws.On(w_.MakeSW, &QPushButton::clicked, [this] { MakeSWClick(); });
}

// The threshold is read before the pass begins, so one value applies to every pixel.
void BlackWhitePanel::MakeSWClick() {
    const int threshold = w_.SWGrenze->CurrentValue();
    ws_.EditPicture(frame_variants::kBlackWhite,
                    [&](TBitmap32& picture, PassFrame& frame) { return MakeBlackWhite(picture, threshold, frame); });
}

}  // namespace orbasel
