// The pixel passes on a 26-megapixel line-art page (about A4 at 600 dpi: flat colours in a few
// hundred regions with 2 to 4 pixel black outlines), each beside a loop that only reads and
// writes every pixel once. Counters (from thread CPU time): MP/s, and x_baseline = time per run
// divided by the baseline's.
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "line_art_page.h"
#include "passes/colour_list.h"
#include "passes/directions.h"
#include "passes/passes.h"

namespace {

using namespace orbasel;

// Thread CPU time: the machine is shared, and wall time counts the others' work too.
double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

using orbasel::bench::kHeight;
using orbasel::bench::kLine;
using orbasel::bench::kWidth;
using orbasel::bench::MakePage;

// A photo-like picture: smooth gradients with noise, about a million distinct colours.
void MakePhoto(TBitmap32& photo) {
    std::mt19937 rng(777);
    photo.SetSize(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y) {
        TColor32* row = photo.Row(y);
        for (int x = 0; x < kWidth; ++x) {
            const std::uint32_t r = static_cast<std::uint32_t>(x) * 256 / kWidth;
            const std::uint32_t g = static_cast<std::uint32_t>(y) * 256 / kHeight;
            const std::uint32_t b = (static_cast<std::uint32_t>(x + y) / 64 + (rng() & 15)) & 0xFF;
            row[x] = TColor32{0xFF000000u | r << 16 | g << 8 | b};
        }
    }
}

struct Pictures {
    TBitmap32 page, pristine, second, photo, frame_buffer;
    Pictures() {
        MakePage(pristine);
        page.CopyFrom(pristine);
        second.CopyFrom(pristine);
        MakePhoto(photo);
        frame_buffer.SetSize(kWidth + 4, kHeight + 4);
        frame_buffer.Clear();
    }
};

Pictures& Shared() {
    static Pictures p;
    return p;
}

double baseline_seconds = 0;  // per run; the baseline is registered first

// Times `run` per iteration; `restore` runs outside the timing before every iteration.
template <typename Run, typename Restore>
void Measure(benchmark::State& state, Run run, Restore restore, double megapixels) {
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        restore();
        state.ResumeTiming();
        const double start = CpuSeconds();
        run();
        seconds += CpuSeconds() - start;
    }
    const double per_run = seconds / static_cast<double>(state.iterations());
    state.counters["MP/s"] = megapixels / per_run;
    if (baseline_seconds > 0) state.counters["x_baseline"] = per_run / baseline_seconds;
}

template <typename Run>
void MeasureOnPage(benchmark::State& state, Run run, bool restore = true) {
    Pictures& p = Shared();
    Measure(
        state, [&] { run(p); },
        [&] {
            if (restore) p.page.CopyFrom(p.pristine);
        },
        static_cast<double>(p.page.PixelCount()) / 1e6);
}

void BM_Baseline_ReadWriteEveryPixel(benchmark::State& state) {
    Pictures& p = Shared();
    double seconds = 0;
    for (auto _ : state) {
        const double start = CpuSeconds();
        for (int y = 0; y < p.page.Height(); ++y) {
            TColor32* row = p.page.Row(y);
            for (int x = 0; x < p.page.Width(); ++x) row[x] = TColor32{row[x].value ^ 0x00000100u};
        }
        benchmark::ClobberMemory();
        seconds += CpuSeconds() - start;
    }
    baseline_seconds = seconds / static_cast<double>(state.iterations());
    state.counters["MP/s"] = static_cast<double>(p.page.PixelCount()) / 1e6 / baseline_seconds;
    p.page.CopyFrom(p.pristine);
}
BENCHMARK(BM_Baseline_ReadWriteEveryPixel)->Unit(benchmark::kMillisecond);

void BM_Replace(benchmark::State& state) {
    NullFrame f;
    MeasureOnPage(state, [&](Pictures& p) { ReplaceColor(p.page, kLine, TColor32{0xFF808080}, f); });
}
BENCHMARK(BM_Replace)->Unit(benchmark::kMillisecond);

void BM_Swap(benchmark::State& state) {
    NullFrame f;
    const TColor32 fill = Shared().pristine.ReadPixel(kWidth / 2, kHeight / 2);
    MeasureOnPage(state, [&](Pictures& p) { SwapColors(p.page, kLine, fill, f); });
}
BENCHMARK(BM_Swap)->Unit(benchmark::kMillisecond);

void BM_Marking(benchmark::State& state) {
    NullFrame f;
    // Reads the unmarked reference, so the page needs no restoring.
    MeasureOnPage(
        state,
        [&](Pictures& p) {
            MarkColor(p.page, p.frame_buffer, p.pristine, TColor{0}, TColor32{0xFFFF0000}, TColor32{0xFF00FF00}, f);
        },
        false);
}
BENCHMARK(BM_Marking)->Unit(benchmark::kMillisecond);

void BM_BlackWhite(benchmark::State& state) {
    NullFrame f;
    MeasureOnPage(state, [&](Pictures& p) { MakeBlackWhite(p.page, 128, f); });
}
BENCHMARK(BM_BlackWhite)->Unit(benchmark::kMillisecond);

void BM_Multiply(benchmark::State& state) {
    NullFrame f;
    MeasureOnPage(state, [&](Pictures& p) { MultiplyPictures(p.page, p.second, f); });
}
BENCHMARK(BM_Multiply)->Unit(benchmark::kMillisecond);

void BM_CensusFewColours(benchmark::State& state) {
    NullFrame f;
    ColorList list;
    MeasureOnPage(state, [&](Pictures& p) { AnalyzeColors(p.page, list, f); }, false);
    state.counters["colours"] = static_cast<double>(list.size());
}
BENCHMARK(BM_CensusFewColours)->Unit(benchmark::kMillisecond);

void BM_CensusMillionColours(benchmark::State& state) {
    NullFrame f;
    ColorList list;
    Pictures& p = Shared();
    Measure(
        state, [&] { AnalyzeColors(p.photo, list, f); }, [] {}, static_cast<double>(p.photo.PixelCount()) / 1e6);
    state.counters["colours"] = static_cast<double>(list.size());
}
BENCHMARK(BM_CensusMillionColours)->Unit(benchmark::kMillisecond);

// One pass in each direction, named as the batch tool names it.
const bool kAntiLinePassesRegistered = [] {
    for (const AntiLineDirectionInfo& d : kAntiLineDirections)
        benchmark::RegisterBenchmark(("BM_AntiLinePass/" + std::string(d.name)).c_str(),
                                     [d](benchmark::State& state) {
                                         NullFrame f;
                                         MeasureOnPage(state, [&](Pictures& p) { AntiLinePass(p.page, d.dx, d.dy, kLine, f); });
                                     })
            ->Unit(benchmark::kMillisecond);
    return true;
}();

void BM_AntiEscape(benchmark::State& state) {
    NullFrame f;
    MeasureOnPage(state, [&](Pictures& p) { AntiEscape(p.page, kLine, TColor32{0xFFFF0000}, f); });
}
BENCHMARK(BM_AntiEscape)->Unit(benchmark::kMillisecond);

// The automatic Anti Line run to its end; how many passes it took, and whether line was left.
void MeasureAuto(benchmark::State& state, AntiLineAuto mode) {
    NullFrame f;
    int passes = 0;
    bool left = true;
    MeasureOnPage(state, [&](Pictures& p) {
        const AutoResult r = RunAntiLineAuto(p.page, mode, kLine, f);
        passes = r.passes;
        left = r.line_left;
    });
    state.counters["passes"] = passes;
    state.counters["line_left"] = left;
}

void BM_AutoA(benchmark::State& state) { MeasureAuto(state, AntiLineAuto::A); }
BENCHMARK(BM_AutoA)->Unit(benchmark::kMillisecond);

void BM_AutoB(benchmark::State& state) { MeasureAuto(state, AntiLineAuto::B); }
BENCHMARK(BM_AutoB)->Unit(benchmark::kMillisecond);

void BM_CountLineColourPixels(benchmark::State& state) {
    std::size_t n = 0;
    MeasureOnPage(state, [&](Pictures& p) { n = CountLineColorPixels(p.page, kLine); });
    state.counters["line_pixels"] = static_cast<double>(n);
}
BENCHMARK(BM_CountLineColourPixels)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
