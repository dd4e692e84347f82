// Flatten on a 26-megapixel page (6240 x 4160, about 2000 regions, 1000 gaps) beside a BMP round
// trip of the same page (save, then load). Counters: the page's figures against its answer, and
// the memory Flatten takes beyond the picture, in bytes per pixel, at its peak (resident memory).

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "flatten_page.h"
#include "passes/flatten.h"
#include "picture/picture_file.h"

namespace {

// Resident memory from the kernel's own accounting, so that every allocation counts however it is
// made. Writing 5 to clear_refs starts a new peak.
long long StatusKiB(const char* field) {
    // The kernel writes lines such as "VmRSS:   1234 kB"; atoll skips the blanks and stops at the
    // unit, giving 1234. The result is -1 when the file cannot be opened or has no such field.
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (f == nullptr) return -1;
    char line[256];
    long long kib = -1;
    const std::size_t n = std::strlen(field);
    // The colon must follow the name directly, so a field whose name merely begins the same does
    // not match.
    while (std::fgets(line, sizeof line, f) != nullptr)
        if (std::strncmp(line, field, n) == 0 && line[n] == ':') kib = std::atoll(line + n + 1);
    std::fclose(f);
    return kib;
}

bool ResetPeak() {
    std::FILE* f = std::fopen("/proc/self/clear_refs", "w");
    if (f == nullptr) return false;
    const bool ok = std::fputs("5", f) >= 0;
    // stdio buffers the "5", so a refusal by the kernel may show only when fclose flushes it.
    // Closing comes first in the expression so that it happens even after a failed fputs.
    return std::fclose(f) == 0 && ok;
}

}  // namespace

namespace {

using namespace orbasel;

constexpr int kWidth = 6240;
constexpr int kHeight = 4160;

// Each gap width gets one page, built on first use and kept until exit, so repeated calls of a
// benchmark do not pay for it again. The truth and passage arrays alone hold 5 bytes a pixel,
// about 130 MB a page.
const flatten_page::Page& PageFor(int gap) {
    static std::map<int, std::unique_ptr<flatten_page::Page>> pages;
    auto& page = pages[gap];
    if (!page) {
        page = std::make_unique<flatten_page::Page>();
        flatten_page::Options o;
        o.width = kWidth;
        o.height = kHeight;
        o.cells = 2000;
        o.gaps = 1000;
        o.max_gap = gap;
        o.circles = o.strips = o.decoys = o.necks = 100;
        o.seed = 26;
        flatten_page::Make(*page, o);
    }
    return *page;
}

void BM_BmpRoundTrip(benchmark::State& state) {
    const flatten_page::Page& page = PageFor(8);
    // The process id keeps two runs at the same time from sharing a file.
    const std::string file = (std::filesystem::temp_directory_path() / ("flatten-bench-" + std::to_string(getpid()) + ".bmp")).string();
    TBitmap32 back;
    for (auto _ : state) {
        SavePictureFile(page.picture, file);
        LoadPictureFile(back, file);
        benchmark::DoNotOptimize(back.Row(0));
    }
    std::filesystem::remove(file);
    // One page counts per iteration: 25.96 megapixels saved and loaded in 100 ms show as about 260
    // MPixel/s.
    state.counters["MPixel/s"] = benchmark::Counter(static_cast<double>(page.picture.PixelCount()) / 1e6,
                                                    benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_BmpRoundTrip)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Flatten(benchmark::State& state) {
    const int gap = static_cast<int>(state.range(0));
    const flatten_page::Page& page = PageFor(gap);
    TBitmap32 work;
    std::vector<Closure> closures;
    long long extra = 0;
    for (auto _ : state) {
        // FlattenRegions changes its picture in place, so each iteration starts from a new copy,
        // made off the clock. The closures give up their storage too, so that what they take
        // counts as extra memory.
        state.PauseTiming();
        work.CopyFrom(page.picture);
        closures.clear();
        closures.shrink_to_fit();
        // This comes after the copy, so that the peak and the base both start with the picture
        // already in memory.
        if (!ResetPeak()) state.SkipWithError("cannot reset the peak of resident memory");
        const long long base = StatusKiB("VmRSS");
        state.ResumeTiming();
        NullFrame frame;
        FlattenRegions(work, flatten_page::kInk, gap, frame, &closures);
        state.PauseTiming();
        extra = std::max(extra, (StatusKiB("VmHWM") - base) * 1024);
        state.ResumeTiming();
    }
    // The picture and closures judged are those of the last iteration.
    const flatten_page::Score s = flatten_page::Judge(page, page.picture, work, gap, closures);
    const double px = static_cast<double>(page.picture.PixelCount());
    // For example, 103,833,600 bytes over 25,958,400 pixels is 4 B/px.
    state.counters["extra B/px"] = static_cast<double>(extra) / px;
    state.counters["line_changed"] = static_cast<double>(s.line_changed);
    state.counters["gaps"] = s.gaps_judged;
    state.counters["leaks"] = s.leaks;
    state.counters["found_once"] = s.gaps_found_once;
    state.counters["closures"] = s.closures;
    state.counters["stray"] = s.stray_closures;
    state.counters["decoy_cl"] = s.decoy_closures;
    state.counters["neck_cl"] = s.neck_closures;
    state.counters["regions16"] = s.big_regions;
    state.counters["kept%"] = s.big_regions ? 100.0 * s.kept / s.big_regions : 100.0;
}
// The count is fixed because each iteration also has an untimed page copy. Width 8 shares its page
// with the BMP round trip.
BENCHMARK(BM_Flatten)->Arg(8)->Arg(1)->Arg(4)->Arg(16)->Arg(32)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
