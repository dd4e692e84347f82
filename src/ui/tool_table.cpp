/*
 * Keeps the tool bar as a constant array and hands it out as a span. Each row carries a pointer to
 * an instance of one function template, so naming a panel class in the row is enough to make it
 * buildable, and no panel exists until that pointer is called.
 */
#include "ui/tool_table.h"

#include "resources/strings.h"
#include "ui/panels/anti_escape.h"
#include "ui/panels/anti_line.h"
#include "ui/panels/black_white.h"
#include "ui/panels/colour_analyzer.h"
#include "ui/panels/colour_changer.h"
#include "ui/panels/misc.h"
#include "ui/panels/multiply.h"

namespace orbasel {

namespace {

// Returning the base pointer gives every instance the same signature, which lets one field of
// ToolRow hold any of them.
template <class Panel>
std::unique_ptr<ToolPanel> Build(Workspace& ws, QWidget* parent) {
    return std::make_unique<Panel>(ws, parent);
}

constexpr ToolRow kTools[] = {
    {"BtnToolCA", "Color Analyzer", "Zum Überprüfen und markieren der verfügbaren Farben", 8, 105, false, 0,
     Build<ColorAnalyzerPanel>},
    {"BtnToolCC", "Color Changer", "Zum Tauschen und Wechseln von Farben", 120, 105, false, 0, Build<ColorChangerPanel>},
    {"BtnToolAL", "Anti Line", "Zum Entfernen von Linien", 232, 97, false, 0, Build<AntiLinePanel>},
    {"BtnToolAE", "Anti Escape", "Zum automatischen schließen von kleinen Linienlücken (nicht empfohlen!)", 336, 105,
     false, kResWarnAntiEscape, Build<AntiEscapePanel>},
    {"BtnToolSW", "S/W Maker",
     "Bild umwandeln in 100% S/W.Matrizze (Für Dithering wird PaintShop Pro anstelle empfohlen)", 448, 105, false,
     kResWarnBlackWhite, Build<BlackWhitePanel>},
    {"BtnToolMultiply", "Multiplizierer",
     "Eine AntiLine-Matrize mit dem Originalbild multiplizieren (Koloration hat weichere Kanten).", 560, 105, true, 0,
     Build<MultiplyPanel>},
    {"BtnToolMisc", "Sonstiges", "Updates und Versionsinformationen", 672, 105, false, 0, Build<MiscPanel>},
};

}  // namespace

// The span points into static storage, so it stays valid for the whole run.
std::span<const ToolRow> ToolTable() { return kTools; }

}  // namespace orbasel
