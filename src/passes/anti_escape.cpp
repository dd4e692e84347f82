// Anti Escape: fills one-pixel gaps in lines wherever one of eight 3 x 3 patterns occurs. In place:
// every test reads the buffer as it is now, so with the escape colour equal to the line colour a
// filled gap counts as a line cell for every later test.
#include "passes/passes.h"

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
    PassResult result;
    const int w = picture.Width();
    const int h = picture.Height();
    for (int y = 0; y < h; ++y) {
        if (frame.Terminated()) {
            result.terminated = true;
            break;
        }
        frame.RowStep(y);
        for (int x = 0; x < w; ++x) {
            if (frame.Terminated()) {
                result.terminated = true;
                break;
            }
            // Every pattern starts with a line test on one of these four cells, and nothing is
            // filled before a pattern fires, so without them no pattern can fire here.
            if (!cells.IsLine(x, y) && !cells.IsLine(x + 1, y) && !cells.IsLine(x + 2, y) &&
                !cells.IsLine(x, y + 1))
                continue;
            for (const Pattern& pattern : kPatterns) {
                bool fires = true;
                for (int i = 0; i < pattern.count && fires; ++i) {
                    const Test& t = pattern.tests[i];
                    fires = cells.IsLine(x + t.dx, y + t.dy) == t.line;
                }
                if (fires) {
                    picture.WritePixel(x + pattern.fill_dx, y + pattern.fill_dy, escape);
                    ++result.pixels_written;
                }
            }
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
