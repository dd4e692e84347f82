#pragma once
// What the window's benchmarks share beyond the seams: a count of a widget's paints, and the run
// under a QApplication.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEvent>
#include <QObject>

namespace orbasel::bench {

// Counts the paint events of a widget, so that a repaint that paints nothing does not pass for fast.
class PaintCounter final : public QObject {
public:
    long paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

// The benchmarks on the offscreen platform unless another is asked for; close_window ends the
// window while the application still stands.
template <class CloseWindow>
int RunWindowBenchmarks(int argc, char** argv, CloseWindow close_window) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    close_window();
    return 0;
}

}  // namespace orbasel::bench
