// What undo costs after AUTO A on the line-art page of the pass benchmarks: the bytes the step
// holds per changed pixel, and the time to record, undo and redo it beside a copy of the page.
#include <benchmark/benchmark.h>

#include <cstring>

#include "line_art_page.h"
#include "passes/passes.h"
#include "ui/undo_history.h"

namespace {

using namespace orbasel;

struct Pages {
    TBitmap32 before, after;
    std::size_t changed = 0;
    Pages() {
        bench::MakePage(before);
        // The pass works in place, so it gets a copy and the untouched page stays as the undo
        // reference.
        after.CopyFrom(before);
        NullFrame frame;
        RunAntiLineAuto(after, AntiLineAuto::A, bench::kLine, frame);
        // Compares whole 32-bit values, so a change in alpha alone counts too.
        for (int y = 0; y < before.Height(); ++y)
            for (int x = 0; x < before.Width(); ++x) changed += before.Row(y)[x].value != after.Row(y)[x].value;
    }
};

Pages& Shared() {
    // Built on the first call and then shared, so the benchmarks may only read it; they call it
    // ahead of their timed loops.
    static Pages pages;
    return pages;
}

void BM_CopyPage(benchmark::State& state) {
    Pages& p = Shared();
    TBitmap32 copy;
    for (auto _ : state) {
        copy.CopyFrom(p.after);
        benchmark::DoNotOptimize(copy.Row(0));
    }
}
BENCHMARK(BM_CopyPage)->Unit(benchmark::kMillisecond);

void BM_RecordAutoA(benchmark::State& state) {
    Pages& p = Shared();
    std::size_t bytes = 0;
    for (auto _ : state) {
        // A fresh history each time keeps the byte count at one step's size; making and freeing it
        // is timed too.
        UndoHistory history;
        history.RecordEdit(p.before, p.after);
        bytes = history.Bytes();
    }
    state.counters["changed_pixels"] = static_cast<double>(p.changed);
    state.counters["changed_share_%"] = 100.0 * static_cast<double>(p.changed) / static_cast<double>(p.before.PixelCount());
    state.counters["step_MB"] = static_cast<double>(bytes) / 1e6;
    state.counters["bytes_per_changed_pixel"] = static_cast<double>(bytes) / static_cast<double>(p.changed);
    // Four bytes a pixel, so 100 means the step is as large as a plain copy of the page.
    state.counters["share_of_page_%"] = 100.0 * static_cast<double>(bytes) / static_cast<double>(p.before.PixelCount() * 4);
}
BENCHMARK(BM_RecordAutoA)->Unit(benchmark::kMillisecond);

void BM_UndoRedoAutoA(benchmark::State& state) {
    Pages& p = Shared();
    UndoHistory history;
    history.RecordEdit(p.before, p.after);
    TBitmap32 picture;
    picture.CopyFrom(p.after);
    for (auto _ : state) {
        // Redo brings the picture back to the state after the pass, so each iteration starts
        // alike; the time covers both moves.
        history.Undo(picture);
        history.Redo(picture);
    }
    // One comparison spans the whole page, which needs the rows to lie back to back from Row(0).
    // It runs after the timing.
    if (std::memcmp(picture.Row(0), p.after.Row(0), p.after.PixelCount() * 4) != 0) state.SkipWithError("redo differs");
}
BENCHMARK(BM_UndoRedoAutoA)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
