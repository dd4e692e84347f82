#pragma once
// "Flächen füllen": a small window beside the main one (Ctrl+L) that flattens the whole picture
// in one step, with the line colour of Anti Line and a gap width. Not modal: it runs the pass
// through the workspace, so the window's lock, progress bar and undo apply as to every tool.

#include <vector>

#include <QDialog>

#include "passes/flatten.h"

class QLabel;
class QPushButton;
class QSpinBox;

namespace orbasel {

struct Workspace;

class FlattenDialog final : public QDialog {
    Q_OBJECT
public:
    FlattenDialog(Workspace& ws, QWidget* parent);
    const std::vector<Closure>& LastClosures() const noexcept { return closures_; }

private:
    void StartClick();
    TColor32 LineColour() const;

    Workspace& ws_;
    QSpinBox* gap_ = nullptr;
    QLabel* line_ = nullptr;
    QPushButton* start_ = nullptr;
    QLabel* result_ = nullptr;
    std::vector<Closure> closures_;
};

}  // namespace orbasel
