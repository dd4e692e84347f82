#pragma once
// "Flächen füllen" (Ctrl+L): asks for the line colour and the gap width, shows beforehand which gaps
// the pass would close, and on OK flattens the picture as a long pass, undoable like every tool.

#include <vector>

#include <QDialog>

#include "colour/colour.h"
#include "passes/flatten.h"

class QLabel;
class QTimer;

namespace orbasel {

class ColorSwatch;
class SpinEdit;
struct Workspace;

class FlattenDialog final : public QDialog {
    Q_OBJECT
public:
    FlattenDialog(Workspace& ws, TColor line, QWidget* parent);

    TColor32 LineColour() const;
    // The gap width as typed, pulled into 1..32.
    int Gap();
    // The closures of the latest preview.
    const std::vector<Closure>& PreviewClosures() const noexcept { return closures_; }

private:
    void SwatchClick();
    void UpdatePreview();

    Workspace& ws_;
    ColorSwatch* line_ = nullptr;
    SpinEdit* gap_ = nullptr;
    QLabel* preview_ = nullptr;
    QLabel* count_ = nullptr;
    QTimer* debounce_ = nullptr;
    std::vector<Closure> closures_;
};

// Ctrl+L: nothing without a picture or while a pass runs; otherwise the dialog, and on OK the pass.
void RunFlattenDialog(Workspace& ws);

}  // namespace orbasel
