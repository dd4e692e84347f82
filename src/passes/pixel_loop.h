#pragma once
// The loop of the passes with row and pixel terminate tests. Inline, so that each pass's pixel
// body sits in a plain counted loop the compiler can optimise as if written out by hand.

#include "colour/bitmap32.h"
#include "passes/pass_frame.h"

namespace orbasel {

// Rows [0, rows) top down, columns [0, columns) left to right: the row test, RowStep(y), the
// pixel test before every pixel, row_end(y, pixels visited) and UpdatePoint(y) after every row
// begun. A pixel test that finds the request skips the rest of its row. True when a test found it.
//
// The bounds tests of the body's accesses to `own` fold only into a loop bounded by own's width
// as read after RowStep (a virtual call may change anything), in a row known to be inside. Rows
// where that width equals `columns` run in such a loop; the others in the general one. A body
// that reads another buffer too passes it as `other`: the row takes the plain loop only when
// that buffer has the same width and the row, so that its tests fold as well.
template <typename Pixel, typename RowEnd>
inline bool VisitRows(const TBitmap32& own, const TBitmap32& other, int rows, int columns, PassFrame& frame,
                      Pixel pixel, RowEnd row_end) {
    bool terminated = false;
    for (int y = 0; y < rows; ++y) {
        if (frame.Terminated()) return true;
        frame.RowStep(y);
        int x = 0;
        // Unsigned, as in the bounds test itself: a signed counter does not fold.
        const unsigned w = static_cast<unsigned>(own.Width());
        if (w == static_cast<unsigned>(columns) && static_cast<unsigned>(y) < static_cast<unsigned>(own.Height()) &&
            w == static_cast<unsigned>(other.Width()) && static_cast<unsigned>(y) < static_cast<unsigned>(other.Height())) {
            unsigned u = 0;
            for (; u < w; ++u) {
                if (frame.Terminated()) break;
                pixel(static_cast<int>(u), y);
            }
            x = static_cast<int>(u);
            terminated = terminated || u < w;
        } else {
            for (; x < columns; ++x) {
                if (frame.Terminated()) break;
                pixel(x, y);
            }
            terminated = terminated || x < columns;
        }
        row_end(y, x);
        frame.UpdatePoint(y);
    }
    return terminated;
}

template <typename Pixel, typename RowEnd>
inline bool VisitRows(const TBitmap32& own, int rows, int columns, PassFrame& frame, Pixel pixel, RowEnd row_end) {
    return VisitRows(own, own, rows, columns, frame, pixel, row_end);
}

}  // namespace orbasel
