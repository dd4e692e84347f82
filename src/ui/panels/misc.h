#pragma once
// The Sonstiges panel: version, the two web buttons and the configuration of long passes and the crosshair.

#include "ui/tool_table.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;

namespace orbasel {

class SpinEdit;

class MiscPanel final : public ToolPanel {
public:
    struct Widgets {
        QWidget* pnl_misc = nullptr;
        QPushButton* BtnUpdate = nullptr;
        QPushButton* BtnTutorial = nullptr;
        QGroupBox* Grp_Config = nullptr;
        QCheckBox* ProgressPanel = nullptr;
        QLabel* LblActRate = nullptr;
        SpinEdit* ActRate = nullptr;
        SpinEdit* CrossPuls = nullptr;
    };

    // Also hands the three settings of Grp_Config to the workspace.
    MiscPanel(Workspace& ws, QWidget* parent);
    QWidget* Widget() const override { return w_.pnl_misc; }

    // LblActRate and ActRate enabled exactly when ProgressPanel is checked; the unlock and the
    // loading of the settings run it as well.
    void ProgressPanelClick();

private:
    // The home page and the tutorial in the desktop's browser; whether that works is not examined.
    void BtnUpdateClick();
    void BtnTutorialClick();

    Workspace& ws_;
    Widgets w_;
};

}  // namespace orbasel
