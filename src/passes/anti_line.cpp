// Anti Line: line pixels take the colour of their neighbour at (x+dx, y+dy). The scan runs so that
// every neighbour is visited after the pixel that reads it, so the pass reads only values from
// before the pass: in place, the colour advances exactly one pixel, as if updated from a copy.
#include <cstdint>
#include <cstdlib>

#include "passes/directions.h"
#include "passes/passes.h"
#include "passes/row_driver.h"
#include "passes/row_search.h"

namespace orbasel {

PassResult AntiLinePass(TBitmap32& picture, int dx, int dy, TColor32 line, PassFrame& frame) {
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
    // Up to the next line pixel every step does nothing, so the scan jumps from one to the next.
    auto step = [&](std::span<TColor32> row, std::size_t x, int y) {
        const TColor32 neighbour = picture.ReadPixel(static_cast<int>(x) + dx, y + dy);
        if (neighbour != line) {
            row[x] = neighbour;
            ++result.pixels_written;
        }
    };
    result.terminated = DriveRows(picture, plan, frame, [&](int y, std::span<TColor32> row, std::size_t steps) {
        if (dx < 0) {
            // Right to left, from the last column: the steps cover columns [first, width).
            const std::size_t first = row.size() - steps;
            for (std::size_t x = rows::FindBackFrom(row, row.size() - 1, is_line); x != SIZE_MAX && x >= first;
                 x = x == 0 ? SIZE_MAX : rows::FindBackFrom(row, x - 1, is_line))
                step(row, x, y);
        } else {
            const std::span<const TColor32> visited = std::span<const TColor32>(row).first(steps);
            for (std::size_t x = rows::FindFrom(visited, 0, is_line); x < steps; x = rows::FindFrom(visited, x + 1, is_line))
                step(row, x, y);
        }
    });
    return result;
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
    for (bool again = true; again;) {
        const std::size_t before = CountLineColorPixels(picture, line);
        for (const AntiLineDirection direction : cycle) {
            if (frame.Terminated()) result.total.terminated = true;
            if (result.total.terminated || !LineColorPresent(picture, line)) {
                again = false;
                break;
            }
            const AntiLineDirectionInfo& d = DirectionInfo(direction);
            const PassResult pass = AntiLinePass(picture, d.dx, d.dy, line, frame);
            result.total.pixels_written += pass.pixels_written;
            result.total.terminated = result.total.terminated || pass.terminated;
            ++result.passes;
            frame.PassDone();
        }
        if (again) again = CountLineColorPixels(picture, line) != before;
    }
    result.line_left = LineColorPresent(picture, line);
    return result;
}

}  // namespace orbasel
