// Anti Line: line pixels take the colour of their neighbour at (x+dx, y+dy). The scan runs so that
// every neighbour is visited after the pixel that reads it, so the pass reads only values from
// before the pass: in place, the colour advances exactly one pixel, as if updated from a copy.
#include <cstdlib>

#include "passes/passes.h"
#include "passes/row_scan.h"

namespace orbasel {

PassResult AntiLinePass(TBitmap32& picture, int dx, int dy, TColor32 line, PassFrame& frame) {
    PassResult result;
    if (dx < -1 || dx > 1 || dy < -1 || dy > 1 || (dx == 0 && dy == 0)) return result;
    const int w = picture.Width();
    const int h = picture.Height();
    // Pixels whose neighbour lies outside keep their colour; in this scan order they are the last
    // of each row and the last row, so the loops leave them out.
    const int columns = w - std::abs(dx);
    const int rows = h - std::abs(dy);
    if (columns <= 0 || rows <= 0) return result;
    const int x_first = dx < 0 ? w - 1 : 0;
    const int x_last = dx < 0 ? w - columns : columns - 1;
    const int y_first = dy < 0 ? h - 1 : 0;
    const int y_step = dy < 0 ? -1 : 1;
    auto is_line = [line](TColor32 p) { return p == line; };
    auto beyond = [&](int x) { return dx < 0 ? x < x_last : x > x_last; };

    int y = y_first;
    for (int row = 0; row < rows; ++row, y += y_step) {
        for (int x = x_first;;) {
            if (picture.ReadPixel(x, y) == line) {
                const TColor32 neighbour = picture.ReadPixel(x + dx, y + dy);
                if (neighbour != line) {
                    picture.WritePixel(x, y, neighbour);
                    ++result.pixels_written;
                }
            }
            // The test follows the step: a request skips the rest of this row only.
            if (frame.Terminated()) {
                result.terminated = true;
                break;
            }
            // Up to the next line pixel every step does nothing. The scan tests before each pixel,
            // which is the test after the step before it.
            x = dx < 0 ? scan::Backward(picture, x - 1, y, frame, is_line)
                       : scan::Forward(picture, x + 1, y, frame, is_line);
            if (frame.Terminated()) {
                result.terminated = true;
                break;
            }
            if (beyond(x)) break;
        }
    }
    return result;
}

std::size_t CountLineColorPixels(const TBitmap32& picture, TColor32 line) noexcept {
    std::size_t count = 0;
    for (int y = 0; y < picture.Height(); ++y) count += scan::CountInRow(picture, y, line);
    return count;
}

bool LineColorPresent(const TBitmap32& picture, TColor32 line) noexcept {
    const PassFrame& never = scan::NeverTerminated();
    const int w = picture.Width();
    for (int y = 0; y < picture.Height(); ++y)
        if (scan::Forward(picture, 0, y, never, [line](TColor32 p) { return p == line; }) < w) return true;
    return false;
}

namespace {
struct Step {
    int dx, dy;
};
constexpr Step kCycleA[4] = {{-1, 0}, {+1, 0}, {0, -1}, {0, +1}};     // right, left, down, up
constexpr Step kCycleB[4] = {{-1, -1}, {+1, -1}, {-1, +1}, {+1, +1}};  // down-right, down-left, up-right, up-left
}  // namespace

AutoResult RunAntiLineAuto(TBitmap32& picture, AntiLineAuto mode, TColor32 line, PassFrame& frame) {
    const Step* cycle = mode == AntiLineAuto::A ? kCycleA : kCycleB;
    AutoResult result;
    for (bool again = true; again;) {
        const std::size_t before = CountLineColorPixels(picture, line);
        for (int i = 0; i < 4; ++i) {
            if (frame.Terminated()) result.total.terminated = true;
            if (result.total.terminated || !LineColorPresent(picture, line)) {
                again = false;
                break;
            }
            const PassResult pass = AntiLinePass(picture, cycle[i].dx, cycle[i].dy, line, frame);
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
