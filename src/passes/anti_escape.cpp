// Anti Escape: fills one-pixel gaps in lines wherever one of eight 3 x 3 patterns occurs. In place:
// every test reads the buffer as it is now, so with the escape colour equal to the line colour a
// filled gap counts as a line cell for every later test.
#include <algorithm>

#include "passes/passes.h"
#include "passes/row_scan.h"

namespace orbasel {

namespace {

struct Test {
    int dx, dy;
    bool line;
};
struct Pattern {
    Test tests[5];
    int count;
    int fill_dx, fill_dy;
};

constexpr Pattern kPatterns[8] = {
    // 1: horizontal gap
    {{{0, 0, true}, {1, 0, false}, {2, 0, true}, {1, 1, false}, {1, -1, false}}, 5, 1, 0},
    // 2: vertical gap
    {{{0, 0, true}, {0, 1, false}, {0, 2, true}, {-1, 1, false}, {1, 1, false}}, 5, 0, 1},
    // 3: diagonal, top-left to bottom-right
    {{{0, 0, true}, {1, 1, false}, {2, 2, true}}, 3, 1, 1},
    // 4: diagonal, top-right to bottom-left
    {{{2, 0, true}, {1, 1, false}, {0, 2, true}}, 3, 1, 1},
    // 5: flat knight's move, top-left to bottom-right
    {{{0, 0, true}, {1, 0, false}, {1, 1, false}, {2, 1, true}}, 4, 1, 0},
    // 6: flat knight's move, top-right to bottom-left
    {{{0, 1, true}, {1, 0, false}, {1, 1, false}, {2, 0, true}}, 4, 1, 1},
    // 7: steep knight's move, top-left to bottom-right
    {{{0, 0, true}, {0, 1, false}, {1, 1, false}, {1, 2, true}}, 4, 0, 1},
    // 8: steep knight's move, top-right to bottom-left
    {{{1, 0, true}, {0, 1, false}, {1, 1, false}, {0, 2, true}}, 4, 1, 1},
};

// Cells outside the picture are never line cells. The outer colour has alpha 0 and a swatch colour
// alpha 0xFF, so the read alone decides; only a line colour equal to the outer colour needs the
// explicit bounds test.
template <bool kLineIsOuter>
class Cells {
public:
    Cells(const TBitmap32& picture, TColor32 line) : picture_(picture), line_(line) {}
    bool IsLine(int x, int y) const noexcept {
        if constexpr (kLineIsOuter) {
            if (x < 0 || y < 0 || x >= picture_.Width() || y >= picture_.Height()) return false;
        }
        return picture_.ReadPixel(x, y) == line_;
    }

private:
    const TBitmap32& picture_;
    TColor32 line_;
};

template <bool kLineIsOuter>
PassResult Run(TBitmap32& picture, TColor32 line, TColor32 escape, PassFrame& frame) {
    const Cells<kLineIsOuter> cells(picture, line);
    auto is_line = [line](TColor32 p) { return p == line; };
    PassResult result;
    const int w = picture.Width();
    const int h = picture.Height();
    for (int y = 0; y < h; ++y) {
        if (frame.Terminated()) {
            result.terminated = true;
            break;
        }
        frame.RowStep(y);
        // Every pattern starts with a line test on (x, y), (x+1, y), (x+2, y) or (x, y+1), and
        // nothing is filled before a pattern fires, so positions without a line cell there are
        // passed over. next_row and next_below are the next line cells in rows y and y+1; a fill
        // with an escape colour other than the line colour neither makes nor removes line cells,
        // so they stay valid until the escape colour is the line colour and a pattern fires.
        int next_row = -1, next_below = -1;
        for (int x = 0; x < w;) {
            if (frame.Terminated()) {
                result.terminated = true;
                break;
            }
            if (next_row < x) next_row = scan::Forward(picture, x, y, frame, is_line);
            if (next_below < x) next_below = scan::Forward(picture, x, y + 1, frame, is_line);
            const int candidate = std::min(std::max(x, next_row - 2), next_below);
            if (candidate >= w || frame.Terminated()) {
                // Without a line cell ahead the row is done; a stopped scan leaves it to the test above.
                if (candidate < w) continue;
                break;
            }
            x = candidate;
            for (const Pattern& pattern : kPatterns) {
                bool fires = true;
                for (int i = 0; i < pattern.count && fires; ++i) {
                    const Test& t = pattern.tests[i];
                    fires = cells.IsLine(x + t.dx, y + t.dy) == t.line;
                }
                if (fires) {
                    picture.WritePixel(x + pattern.fill_dx, y + pattern.fill_dy, escape);
                    ++result.pixels_written;
                    if (escape == line) next_row = next_below = -1;
                }
            }
            ++x;
        }
        frame.UpdatePoint(y);
    }
    return result;
}

}  // namespace

PassResult AntiEscape(TBitmap32& picture, TColor32 line, TColor32 escape, PassFrame& frame) {
    if (line == picture.OuterColor()) return Run<true>(picture, line, escape, frame);
    return Run<false>(picture, line, escape, frame);
}

}  // namespace orbasel
