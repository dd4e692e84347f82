#pragma once
// The one row loop of the passes. It owns the frame of a long pass (row test, RowStep, pixel
// test, UpdatePoint) and hands the pass each row as a span as long as the width it checked, so
// the pass's accesses to its own row are inside by construction and need no test of their own.
// Every other access (a neighbour, a cell in another row, a tick in the frame) stays with
// ReadPixel/WritePixel.

#include <algorithm>
#include <cstddef>
#include <span>
#include <type_traits>

#include "colour/bitmap32.h"
#include "passes/pass_frame.h"

namespace orbasel {

// Where the variant tests the terminate request.
enum class TerminateTests {
    RowAndPixel,    // before every row, and before every pixel (a set request skips the rest of the row)
    AfterEachStep,  // after every pixel step (a set request skips the rest of the row), no row test
    None,           // never: the pass always covers the picture
};

struct RowPlan {
    int first_row = 0;
    int rows = 0;      // rows visited: first_row, first_row + row_step, ...
    int row_step = 1;  // 1 top down, -1 bottom up
    int columns = 0;   // pixels of each row the pass may step over, from its start
    TerminateTests tests = TerminateTests::RowAndPixel;
    bool hooks = true;  // RowStep before and UpdatePoint after every row
};

// Row y of b, its first `columns` pixels at most; empty for a row outside. Never beyond the buffer.
template <typename Bitmap>
auto RowSpan(Bitmap& b, int y, int columns) noexcept {
    using Pixel = std::conditional_t<std::is_const_v<Bitmap>, const TColor32, TColor32>;
    if (static_cast<unsigned>(y) >= static_cast<unsigned>(b.Height()) || columns <= 0) return std::span<Pixel>();
    return std::span<Pixel>(b.Row(y), static_cast<std::size_t>(std::min(columns, b.Width())));
}

// Runs row(y, pixels, steps) for every row of the plan. pixels is the whole row y of `picture`
// (its width as the pass began); the pass does at most `steps` pixel steps in it, counted from
// where its scan starts: all `columns`, or fewer when a pixel test found the request. The
// request changes only inside the frame's hooks, never within a row, so one test after RowStep
// answers every pixel test of that row. True when a test found the request.
//
// The picture must not change its size while the pass runs (the window locks it); should it all
// the same, the pass stops at the next row rather than work on rows it never measured.
template <typename Bitmap, typename Row>
bool DriveRows(Bitmap& picture, const RowPlan& plan, PassFrame& frame, Row row) {
    const int width = picture.Width();
    const int height = picture.Height();
    const int columns = std::clamp(plan.columns, 0, width);
    const std::size_t all_steps = static_cast<std::size_t>(columns);
    bool terminated = false;
    for (int i = 0, y = plan.first_row; i < plan.rows; ++i, y += plan.row_step) {
        if (plan.tests == TerminateTests::RowAndPixel && frame.Terminated()) return true;
        if (plan.hooks) frame.RowStep(y);
        if (picture.Width() != width || picture.Height() != height) break;
        const auto pixels = RowSpan(picture, y, width);
        if (pixels.empty() && width > 0) break;  // a row outside the picture
        std::size_t steps = all_steps;
        if (plan.tests != TerminateTests::None && frame.Terminated() && steps > 0) {
            // The pixel test before the first pixel, or the test after the first step.
            steps = plan.tests == TerminateTests::AfterEachStep ? 1 : 0;
            terminated = true;
        }
        row(y, pixels, steps);
        if (plan.hooks) frame.UpdatePoint(y);
    }
    return terminated;
}

// The common form: rows top down, each row's first `columns` pixels left to right, hooks and
// tests of the variant. row(y, pixels) gets just the pixels it is to visit.
template <typename Bitmap, typename Row>
bool DriveRowsForward(Bitmap& picture, int rows, int columns, TerminateTests tests, PassFrame& frame, Row row) {
    RowPlan plan;
    plan.rows = std::clamp(rows, 0, picture.Height());
    plan.columns = columns;
    plan.tests = tests;
    return DriveRows(picture, plan, frame, [&](int y, auto pixels, std::size_t steps) { row(y, pixels.first(steps)); });
}

}  // namespace orbasel
