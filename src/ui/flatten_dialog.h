#pragma once
// "Flächen füllen" (Ctrl+L): asks for the line colour and the gap width, shows beforehand which gaps
// the pass would close, and on OK flattens the picture as a long pass, undoable like every tool.

#include <atomic>
#include <thread>
#include <vector>

#include <QDialog>
#include <QPixmap>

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
    ~FlattenDialog() override;

    TColor32 LineColour() const;
    // The gap width as typed, pulled into 1..32.
    int Gap();
    // The closures of the latest preview shown.
    const std::vector<Closure>& PreviewClosures() const noexcept { return closures_; }

    // The pass runs once the dialog is closed; a preview still being computed would only compete.
    void done(int result) override;

private:
    void SwatchClick();
    // Computes the preview on a thread of its own, so that a large page never stalls the dialog;
    // a newer request cancels the one running.
    void StartPreview();
    void StopPreview();
    void ShowPreview(unsigned generation, std::vector<Closure> closures, const QString& text);

    Workspace& ws_;
    ColorSwatch* line_ = nullptr;
    SpinEdit* gap_ = nullptr;
    QLabel* preview_ = nullptr;
    QLabel* count_ = nullptr;
    QTimer* debounce_ = nullptr;
    QPixmap thumbnail_;
    std::vector<Closure> closures_;
    unsigned generation_ = 0;
    std::atomic<bool> cancel_{false};
    std::thread worker_;
};

// Not without a picture, nor while a pass runs.
bool FlattenPossible(const Workspace& ws);
// The dialog, starting with the line colour given, and on OK the pass; whether the pass ran.
bool RunFlattenDialog(Workspace& ws, TColor start);

}  // namespace orbasel
