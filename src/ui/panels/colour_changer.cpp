/*
 * Builds a panel of two colour swatches and two buttons and starts the colour passes behind them.
 * The constructor places the controls, registers them with the lock and connects them; from then
 * on the chosen colours live in the swatches alone. Each click converts both swatch colours to
 * TColor32 and hands ReplaceColor or SwapColors to EditPicture, which supplies the picture and the
 * frame.
 */
#include "ui/panels/colour_changer.h"

#include <QPushButton>

#include "passes/passes.h"
#include "ui/control_lock.h"
#include "ui/controls.h"
#include "ui/pass_binding.h"
#include "ui/widgets_factory.h"
#include "ui/workspace.h"

namespace orbasel {

ColorChangerPanel::ColorChangerPanel(Workspace& ws, QWidget* parent) : ws_(ws) {
    QWidget* panel = TitledPanel(parent, "pnl_colorchanger", "TitleColorChanger", QStringLiteral("Color Changer"));
    w_.pnl_colorchanger = panel;
    const QFont font = TahomaFont(8, false);
    const QFont bold = TahomaFont(8, true);
    Label(panel, "LblQuellfarbe", QStringLiteral("Quellfarbe"), 32, 56, font);
    // Right-aligned over the right swatch, which ends at 169.
    RightLabel(panel, "LblZielfarbe", QStringLiteral("Zielfarbe"), 109, 56, 60, font);
    w_.ColorChangerSource = Swatch(panel, "ColorChangerSource", QStringLiteral("Quellfarbe"), clBlack, QRect(32, 80, 41, 41));
    w_.ColorChangerDest = Swatch(panel, "ColorChangerDest", QStringLiteral("Zielfarbe"), clBlack, QRect(128, 80, 41, 41));
    // Both buttons run from x 32 to 32 + 137 = 169, flush with the outer edges of the swatches
    // (128 + 41 = 169).
    w_.BtnColorReplace = Button(panel, "BtnColorReplace", QStringLiteral("Farbe ersetzen"), QRect(32, 152, 137, 33), bold);
    w_.BtnColorSwap = Button(panel, "BtnColorSwap", QStringLiteral("Farbe tauschen"), QRect(32, 200, 137, 33), bold);

    for (QWidget* control : std::initializer_list<QWidget*>{w_.BtnColorReplace, w_.BtnColorSwap, w_.ColorChangerDest,
                                                            w_.ColorChangerSource})
        ws.lock.Add(LockPlace::ColorChanger, control);
    ws.On(w_.BtnColorReplace, &QPushButton::clicked, [this] { BtnColorReplaceClick(); });
    ws.On(w_.BtnColorSwap, &QPushButton::clicked, [this] { BtnColorSwapClick(); });
    ws.ConnectSwatch(w_.ColorChangerSource);
    ws.ConnectSwatch(w_.ColorChangerDest);
}

void ColorChangerPanel::BtnColorReplaceClick() {
    // The colours are copied before the pass begins, so it works with one fixed pair. The lambda
    // refers to these locals and must have run before the method returns.
    const TColor32 source = WinColorToColor32(w_.ColorChangerSource->Color());
    const TColor32 dest = WinColorToColor32(w_.ColorChangerDest->Color());
    ws_.EditPicture(frame_variants::kColorChanger,
                    [&](TBitmap32& picture, PassFrame& frame) { return ReplaceColor(picture, source, dest, frame); });
}

void ColorChangerPanel::BtnColorSwapClick() {
    const TColor32 source = WinColorToColor32(w_.ColorChangerSource->Color());
    const TColor32 dest = WinColorToColor32(w_.ColorChangerDest->Color());
    // Replacing uses the same frame variant, so a change to kColorChanger affects both passes.
    ws_.EditPicture(frame_variants::kColorChanger,
                    [&](TBitmap32& picture, PassFrame& frame) { return SwapColors(picture, source, dest, frame); });
}

}  // namespace orbasel
