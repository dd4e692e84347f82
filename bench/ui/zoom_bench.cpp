// Zooming a 26-megapixel page: a repaint of the whole picture view (the scroll box's viewport with
// the frame and the picture in it) at 1/8, 1:1, 4x and 32x, and one zoom step with its repaint.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include <QApplication>
#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>

#include "../bench_pictures.h"
#include "bench_seams.h"
#include "bench_window.h"
#include "ui/main_window.h"
#include "ui/picture_document.h"
#include "ui/picture_view.h"

namespace {

using namespace orbasel;

using NoDialogs = orbasel::bench::AnsweringDialogs;
using orbasel::bench::NoDesktop;
using orbasel::bench::PaintCounter;

struct Setup {
    NoDialogs dialogs;
    NoDesktop desktop;
    std::unique_ptr<TMainForm> window;
    QScrollArea* box = nullptr;
    PictureZoom* zoom = nullptr;

    Setup() {
        TBitmap32 page;
        bench::DrawScan(page);
        window = std::make_unique<TMainForm>(dialogs, desktop);
        window->resize(1920, 1080);
        window->show();
        QCoreApplication::processEvents();
        window->Document().ReplacePicture(std::move(page));
        QCoreApplication::processEvents();
        box = window->findChild<QScrollArea*>(QStringLiteral("image_scrollbox"));
        zoom = box->findChild<PictureZoom*>();
        if (zoom == nullptr) std::abort();
    }

    // At that step of the zoom, scrolled to the middle of the page.
    void ZoomTo(int step) {
        zoom->StepBy(step - zoom->Step());
        box->horizontalScrollBar()->setValue(box->horizontalScrollBar()->maximum() / 2);
        box->verticalScrollBar()->setValue(box->verticalScrollBar()->maximum() / 2);
        QCoreApplication::processEvents();
    }
};

Setup& Shared() {
    static Setup setup;
    return setup;
}

int StepOf(ZoomFactor z) {
    const auto& steps = ZoomSteps();
    for (std::size_t i = 0; i < steps.size(); ++i)
        if (steps[i] == z) return static_cast<int>(i);
    std::abort();
}

void Label(benchmark::State& state, ZoomFactor z, const QWidget* viewport) {
    const QString text = (z.den == 1 ? QStringLiteral("%1x").arg(z.num) : QStringLiteral("1/%1").arg(z.den)) +
                         QStringLiteral(", view %1 x %2").arg(viewport->width()).arg(viewport->height());
    state.SetLabel(text.toStdString());
}

void BM_FullViewRepaint(benchmark::State& state) {
    Setup& s = Shared();
    const ZoomFactor z{static_cast<int>(state.range(0)), static_cast<int>(state.range(1))};
    s.ZoomTo(StepOf(z));
    QWidget* viewport = s.box->viewport();
    QWidget* work = s.window->findChild<QWidget*>(QStringLiteral("img_work"));
    QWidget* frame = s.window->findChild<QWidget*>(QStringLiteral("img_frame"));
    PaintCounter counter;
    work->installEventFilter(&counter);
    for (auto _ : state) {
        // The viewport's own repaint stops at the opaque frame: the two picture controls are
        // repainted each for its whole visible part, as a scroll or a zoom does.
        frame->repaint();
        work->repaint();
    }
    work->removeEventFilter(&counter);
    if (counter.paints < static_cast<long>(state.iterations())) state.SkipWithError("the picture was not painted");
    Label(state, z, viewport);
}
BENCHMARK(BM_FullViewRepaint)
    ->Args({1, 8})
    ->Args({1, 1})
    ->Args({4, 1})
    ->Args({32, 1})
    ->Unit(benchmark::kMillisecond);

// One step of the wheel and the repaint it causes, from 2x to 4x and back (two steps an iteration).
void BM_ZoomStep(benchmark::State& state) {
    Setup& s = Shared();
    s.ZoomTo(StepOf({3, 1}));
    QWidget* viewport = s.box->viewport();
    const QPoint middle = viewport->rect().center();
    for (auto _ : state) {
        s.zoom->StepBy(1, middle);
        QCoreApplication::processEvents();
        s.zoom->StepBy(-1, middle);
        QCoreApplication::processEvents();
    }
    Label(state, {3, 1}, viewport);
}
BENCHMARK(BM_ZoomStep)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return orbasel::bench::RunWindowBenchmarks(argc, argv, [] { Shared().window.reset(); });
}
