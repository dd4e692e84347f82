#pragma once
// The loop of the passes with row and pixel terminate tests. Inline, so that each pass's pixel
// body sits in a plain counted loop the compiler can optimise as if written out by hand.

#include "passes/pass_frame.h"

namespace orbasel {

// Rows [0, rows) top down, columns [0, columns) left to right: the row test, RowStep(y), the
// pixel test before every pixel, row_end(y) and UpdatePoint(y) after every row begun.
// A pixel test that finds the request skips the rest of its row. True when a test found it.
template <typename Pixel, typename RowEnd>
inline bool VisitRows(int rows, int columns, PassFrame& frame, Pixel pixel, RowEnd row_end) {
    bool terminated = false;
    for (int y = 0; y < rows; ++y) {
        if (frame.Terminated()) return true;
        frame.RowStep(y);
        for (int x = 0; x < columns; ++x) {
            if (frame.Terminated()) {
                terminated = true;
                break;
            }
            pixel(x, y);
        }
        row_end(y);
        frame.UpdatePoint(y);
    }
    return terminated;
}

template <typename Pixel>
inline bool VisitRows(int rows, int columns, PassFrame& frame, Pixel pixel) {
    return VisitRows(rows, columns, frame, pixel, [](int) {});
}

}  // namespace orbasel
