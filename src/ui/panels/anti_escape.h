#pragma once
// The Anti Escape panel: closes one-pixel gaps in lines with the escape colour.

#include "ui/tool_table.h"

class QPushButton;

namespace orbasel {

class ColorSwatch;

class AntiEscapePanel final : public ToolPanel {
public:
    struct Widgets {
        QWidget* pnl_antiescape = nullptr;
        ColorSwatch* ColorEscapeLinie = nullptr;
        ColorSwatch* ColorEscapeColor = nullptr;
        QPushButton* BtnAntiEscapeStart = nullptr;
    };

    AntiEscapePanel(Workspace& ws, QWidget* parent);
    QWidget* Widget() const override { return w_.pnl_antiescape; }

private:
    void BtnAntiEscapeStartClick();

    Workspace& ws_;
    Widgets w_;
};

}  // namespace orbasel
