#pragma once
// The Multiplizierer panel: multiplies the picture with a second picture, channel by channel.

#include "ui/tool_table.h"

class QPushButton;

namespace orbasel {

class MultiplyPanel final : public ToolPanel {
public:
    struct Widgets {
        QWidget* pnl_multiply = nullptr;
        QPushButton* BtnLetMultiply = nullptr;
    };

    MultiplyPanel(Workspace& ws, QWidget* parent);
    QWidget* Widget() const override { return w_.pnl_multiply; }

private:
    void BtnLetMultiplyClick();

    Workspace& ws_;
    Widgets w_;
};

}  // namespace orbasel
