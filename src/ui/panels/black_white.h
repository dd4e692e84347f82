#pragma once
// The S/W Maker panel: black and white by an intensity threshold, without dithering.

#include "ui/tool_table.h"

class QPushButton;

namespace orbasel {

class SpinEdit;

class BlackWhitePanel final : public ToolPanel {
public:
    struct Widgets {
        QWidget* pnl_blackwhite = nullptr;
        SpinEdit* SWGrenze = nullptr;
        QPushButton* MakeSW = nullptr;
    };

    BlackWhitePanel(Workspace& ws, QWidget* parent);
    QWidget* Widget() const override { return w_.pnl_blackwhite; }

private:
    void MakeSWClick();

    Workspace& ws_;
    Widgets w_;
};

}  // namespace orbasel
