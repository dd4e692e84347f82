#pragma once
// The Anti Line panel: eight direction buttons around the line colour, and the two AUTO cycles.

#include "passes/directions.h"
#include "passes/passes.h"
#include "ui/tool_table.h"

class QPushButton;

namespace orbasel {

class ColorSwatch;

class AntiLinePanel final : public ToolPanel {
public:
    struct Widgets {
        QWidget* pnl_antiline = nullptr;
        std::array<QPushButton*, kAntiLineDirections.size()> directions{};  // as in kAntiLineDirections
        ColorSwatch* ColorAntiLine = nullptr;
        QPushButton* AutoBtnA = nullptr;
        QPushButton* AutoBtnB = nullptr;
    };

    AntiLinePanel(Workspace& ws, QWidget* parent);
    QWidget* Widget() const override { return w_.pnl_antiline; }
    // The done mark follows the picture whenever the panel opens or a picture is opened beside it.
    void Opened() override { RefreshDoneMark(); }
    void OpenEnded() override { RefreshDoneMark(); }
    // Also after a new line colour is chosen or loaded.
    void RefreshDoneMark() { ShowAntiLineDone(!LineColorPresent()); }
    // The line colour of the swatch, which flattening starts with too.
    TColor LineColour() const;

private:
    void AntiLinesClicks(const AntiLineDirectionInfo& direction);
    void AutoBtnClick(AntiLineAuto mode);
    bool LineColorPresent() const;
    void ShowAntiLineDone(bool done);

    Workspace& ws_;
    Widgets w_;
};

}  // namespace orbasel
