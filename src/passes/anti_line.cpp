// Anti Line: line pixels take the colour of their neighbour at (x+dx, y+dy). The scan runs so that
// every neighbour is visited after the pixel that reads it, so the pass reads only values from
// before the pass: in place, the colour advances exactly one pixel, as if updated from a copy.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <utility>
#include <vector>

#include "passes/directions.h"
#include "passes/passes.h"
#include "passes/row_driver.h"
#include "passes/row_search.h"

namespace orbasel {

namespace {

// For the AUTO runs: which stretches of which rows still hold line pixels. A pass never makes a
// line pixel (it writes only neighbours that are not the line colour), so a stretch without one
// stays without, and a pass need look only at the stretches marked. The marks are kept by the
// passes that use them, from one pass to the next; the window locks the picture meanwhile.
class LineStretches {
public:
    static constexpr int kStretch = 32;

    LineStretches(const TBitmap32& picture, TColor32 line)
        : per_row_((picture.Width() + kStretch - 1) / kStretch),
          marks_(static_cast<std::size_t>(per_row_) * static_cast<std::size_t>(picture.Height()), 0) {
        for (int y = 0; y < picture.Height(); ++y) {
            const std::span<const TColor32> row = RowSpan(picture, y, picture.Width());
            for (int s = 0; s < per_row_; ++s) {
                const std::size_t n = rows::Count(Stretch(row, s), line);
                count_ += n;
                Mark(y, s) = n > 0;
            }
        }
    }

    int PerRow() const noexcept { return per_row_; }
    std::size_t Count() const noexcept { return count_; }
    void Remove(std::size_t pixels) noexcept { count_ -= pixels; }
    std::uint8_t& Mark(int y, int s) noexcept {
        return marks_[static_cast<std::size_t>(y) * static_cast<std::size_t>(per_row_) + static_cast<std::size_t>(s)];
    }
    template <typename Pixel>
    static std::span<Pixel> Stretch(std::span<Pixel> row, int s) noexcept {
        const std::size_t begin = static_cast<std::size_t>(s) * kStretch;
        return row.subspan(begin, std::min<std::size_t>(kStretch, row.size() - begin));
    }

private:
    int per_row_;
    std::vector<std::uint8_t> marks_;
    std::size_t count_ = 0;
};

constexpr int kRowsAhead = 4;
constexpr std::size_t kPixelsPerLine = 64 / sizeof(TColor32);  // of the processor's cache

PassResult RunPass(TBitmap32& picture, int dx, int dy, TColor32 line, PassFrame& frame, LineStretches* stretches) {
    PassResult result;
    if (dx < -1 || dx > 1 || dy < -1 || dy > 1 || (dx == 0 && dy == 0)) return result;
    const int w = picture.Width();
    const int h = picture.Height();
    // Pixels whose neighbour lies outside keep their colour; in this scan order they are the last
    // of each row and the last row, so the scan leaves them out.
    RowPlan plan;
    plan.columns = w - std::abs(dx);
    plan.rows = h - std::abs(dy);
    if (plan.columns <= 0 || plan.rows <= 0) return result;
    plan.first_row = dy < 0 ? h - 1 : 0;
    plan.row_step = dy < 0 ? -1 : 1;
    plan.tests = TerminateTests::AfterEachStep;
    plan.hooks = false;
    auto is_line = [line](auto p) { return p == line.value; };
    auto step = [&](std::span<TColor32> row, std::size_t x, int y) {
        const TColor32 neighbour = picture.ReadPixel(static_cast<int>(x) + dx, y + dy);
        if (neighbour != line) {
            row[x] = neighbour;
            ++result.pixels_written;
        }
    };
    // The steps over columns [lo, hi) of the row, in the scan's order. Up to the next line pixel
    // every step does nothing, so the scan jumps from one to the next.
    auto scan = [&](std::span<TColor32> row, std::size_t lo, std::size_t hi, int y) {
        if (lo >= hi) return;
        if (dx < 0) {
            // Bounded at lo: further left lie stretches skipped or scanned on their own.
            const std::span<const TColor32> visited = std::span<const TColor32>(row).subspan(lo, hi - lo);
            for (std::size_t i = rows::FindBackFrom(visited, visited.size() - 1, is_line); i != SIZE_MAX;
                 i = i == 0 ? SIZE_MAX : rows::FindBackFrom(visited, i - 1, is_line))
                step(row, lo + i, y);
        } else {
            const std::span<const TColor32> visited = std::span<const TColor32>(row).first(hi);
            for (std::size_t x = rows::FindFrom(visited, lo, is_line); x < hi; x = rows::FindFrom(visited, x + 1, is_line))
                step(row, x, y);
        }
    };
    const std::size_t columns = static_cast<std::size_t>(plan.columns);
    result.terminated = DriveRows(picture, plan, frame, [&](int y, std::span<TColor32> row, std::size_t steps) {
        // Right to left the steps begin at the last column, left to right at the first.
        const std::size_t lo = dx < 0 ? row.size() - steps : 0;
        const std::size_t hi = dx < 0 ? row.size() : steps;
        if (stretches == nullptr || steps < columns) {
            // Ask for the next row of the scan while this one runs. Where the neighbours lie in
            // that row, their reads here come one by one at the line pixels and would wait in turn;
            // and a scan from right to left is one the processor foresees less well. So every
            // direction costs about the same.
            const std::span<const TColor32> next = RowSpan(std::as_const(picture), y + plan.row_step, w);
            for (std::size_t x = 0; x < next.size(); x += kPixelsPerLine) __builtin_prefetch(next.data() + x);
            scan(row, lo, hi, y);
            return;
        }
        // The same steps in the same order, less those in stretches without a line pixel.
        const int n = stretches->PerRow();
        // Marked stretches lie scattered, too far apart for the processor to see them coming:
        // ask for those of a row a few rows on now, so they are at hand when that row comes.
        const int ahead = y + kRowsAhead * plan.row_step;
        const std::span<const TColor32> ahead_row = RowSpan(std::as_const(picture), ahead, w);
        if (!ahead_row.empty())
            for (int s = 0; s < n; ++s)
                if (stretches->Mark(ahead, s) != 0) {
                    const std::span<const TColor32> stretch = LineStretches::Stretch(ahead_row, s);
                    __builtin_prefetch(stretch.data());
                    __builtin_prefetch(stretch.data() + stretch.size() - 1);
                }
        for (int i = 0; i < n; ++i) {
            const int s = dx < 0 ? n - 1 - i : i;
            std::uint8_t& mark = stretches->Mark(y, s);
            if (mark == 0) continue;
            const std::size_t begin = static_cast<std::size_t>(s) * LineStretches::kStretch;
            const std::size_t end = std::min(begin + LineStretches::kStretch, row.size());
            scan(row, std::max(begin, lo), std::min(end, hi), y);
            const std::span<const TColor32> stretch = LineStretches::Stretch(std::span<const TColor32>(row), s);
            mark = rows::FindValue(stretch, 0, line) < stretch.size();
        }
    });
    if (stretches != nullptr) stretches->Remove(result.pixels_written);
    return result;
}

}  // namespace

PassResult AntiLinePass(TBitmap32& picture, int dx, int dy, TColor32 line, PassFrame& frame) {
    return RunPass(picture, dx, dy, line, frame, nullptr);
}

std::size_t CountLineColorPixels(const TBitmap32& picture, TColor32 line) noexcept {
    std::size_t count = 0;
    for (int y = 0; y < picture.Height(); ++y) count += rows::Count(RowSpan(picture, y, picture.Width()), line);
    return count;
}

bool LineColorPresent(const TBitmap32& picture, TColor32 line) noexcept {
    for (int y = 0; y < picture.Height(); ++y) {
        const std::span<const TColor32> row = RowSpan(picture, y, picture.Width());
        if (rows::FindValue(row, 0, line) < row.size()) return true;
    }
    return false;
}

AutoResult RunAntiLineAuto(TBitmap32& picture, AntiLineAuto mode, TColor32 line, PassFrame& frame) {
    const auto& cycle = mode == AntiLineAuto::A ? kAutoCycleA : kAutoCycleB;
    AutoResult result;
    // Every pixel a pass writes was a line pixel and is one no more: the count follows the passes,
    // and the presence test is a count above zero.
    LineStretches stretches(picture, line);
    for (bool again = true; again;) {
        const std::size_t before = stretches.Count();
        for (const AntiLineDirection direction : cycle) {
            if (frame.Terminated()) result.total.terminated = true;
            if (result.total.terminated || stretches.Count() == 0) {
                again = false;
                break;
            }
            const AntiLineDirectionInfo& d = DirectionInfo(direction);
            const PassResult pass = RunPass(picture, d.dx, d.dy, line, frame, &stretches);
            result.total.pixels_written += pass.pixels_written;
            result.total.terminated = result.total.terminated || pass.terminated;
            ++result.passes;
            frame.PassDone();
        }
        if (again) again = stretches.Count() != before;
    }
    result.line_left = stretches.Count() > 0;
    return result;
}

}  // namespace orbasel
