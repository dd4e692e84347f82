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

private:
    // LblActRate and ActRate enabled exactly when ProgressPanel is checked; the unlock runs it as well.
    void ProgressPanelClick();
    // The web links are not built yet: the clicks have no effect.
    void BtnUpdateClick() {}
    void BtnTutorialClick() {}

    Widgets w_;
};

}  // namespace orbasel
