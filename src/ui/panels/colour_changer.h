#pragma once
// The Color Changer panel: replaces one exact colour by another, or swaps the two.

#include "ui/tool_table.h"

class QPushButton;

namespace orbasel {

class ColorSwatch;

class ColorChangerPanel final : public ToolPanel {
public:
    struct Widgets {
        QWidget* pnl_colorchanger = nullptr;
        ColorSwatch* ColorChangerSource = nullptr;
        ColorSwatch* ColorChangerDest = nullptr;
        QPushButton* BtnColorReplace = nullptr;
        QPushButton* BtnColorSwap = nullptr;
    };

    ColorChangerPanel(Workspace& ws, QWidget* parent);
    QWidget* Widget() const override { return w_.pnl_colorchanger; }

private:
    void BtnColorReplaceClick();
    void BtnColorSwapClick();

    Workspace& ws_;
    Widgets w_;
};

}  // namespace orbasel
