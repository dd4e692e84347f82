// Colour marking: the marked view of the reference (marker colour where the colour is, its grey
// with alpha 0 elsewhere) and ticks on the outermost lines of the frame buffer. Each pixel's
// reference value is read before that pixel is written, so work and reference may be one buffer.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "passes/colour_list.h"
#include "passes/row_driver.h"
#include "passes/row_search.h"

namespace orbasel {

namespace {

// Clear(), writing only the pixels that are not opaque black already. The frame holds ticks on its
// outermost lines and black elsewhere, so reading it is most of the work, and a read costs about
// half of a write.
void ClearFrame(TBitmap32& frame_buffer) {
    auto not_black = [](auto p) { return p != 0xFF000000u; };
    for (int y = 0; y < frame_buffer.Height(); ++y) {
        const std::span<TColor32> row = RowSpan(frame_buffer, y, frame_buffer.Width());
        for (std::size_t x = rows::FindFrom(row, 0, not_black); x < row.size(); x = rows::FindFrom(row, x + 1, not_black))
            row[x] = TColor32{0xFF000000u};
    }
}

}  // namespace

PassResult MarkColor(TBitmap32& work, TBitmap32& frame_buffer, const TBitmap32& reference, TColor color,
                     TColor32 marker, TColor32 border, PassFrame& frame) {
    PassResult result;
    ClearFrame(frame_buffer);
    const int w = work.Width();
    const int h = work.Height();
    // With a frame buffer of its own nothing but the ticks writes it, and nothing reads it: a
    // column's top and bottom ticks, once written, stay, and a run's ticks may follow the run's
    // pixels. A frame buffer that is one of the others takes every tick right after its pixel,
    // and the next pixel is read after that tick.
    const bool own_frame = &frame_buffer != &work && &frame_buffer != &reference;
    std::vector<std::uint8_t> ticked(own_frame ? static_cast<std::size_t>(w) : 0);
    auto tick = [&](std::size_t x) {
        frame_buffer.WritePixel(static_cast<int>(x) + 2, 0, border);
        frame_buffer.WritePixel(static_cast<int>(x) + 2, h + 3, border);
    };
    // Line art comes in runs of one value: the last decision is reused while the value stays.
    TColor32 last = reference.ReadPixel(0, 0);
    bool marked = false;
    TColor32 out{0};
    auto decide = [&](TColor32 p) {
        if (p == last) return;
        last = p;
        const TColor c = Color32ToWinColor(p);
        marked = c == color;
        out = marked ? marker : GrayColor32(Color32Intensity(WinColorToColor32(c)), 0);
    };
    // Decide once for the first pixel: last must differ from it for decide to act.
    const TColor32 first = last;
    last = TColor32{~first.value};
    decide(first);
    result.terminated = DriveRowsForward(
        work, h, w, TerminateTests::RowAndPixel, frame, [&](int y, std::span<TColor32> row) {
            // The reference as read with ReadPixel: its own row as far as it reaches, its outer
            // colour beyond its right edge and below its last row.
            const std::span<const TColor32> ref = RowSpan(reference, y, static_cast<int>(row.size()));
            const TColor32 outer = reference.OuterColor();
            bool row_marked = false;
            for (std::size_t x = 0; x < row.size();) {
                const bool inside = x < ref.size();
                const TColor32 p = inside ? ref[x] : outer;
                decide(p);
                const std::size_t end = marked && !own_frame ? x + 1
                                        : inside           ? rows::RunEnd(ref, x + 1, p)
                                                           : row.size();
                result.pixels_written += end - x;
                rows::Fill(row.subspan(x, end - x), out);
                if (marked) {
                    row_marked = true;
                    for (; x < end; ++x)
                        if (!own_frame) {
                            tick(x);
                        } else if (ticked[x] == 0) {
                            ticked[x] = 1;
                            tick(x);
                        }
                }
                x = end;
            }
            // One left and one right tick however many pixels of the row are marked.
            if (row_marked) {
                frame_buffer.WritePixel(0, y + 2, border);
                frame_buffer.WritePixel(w + 3, y + 2, border);
            }
        });
    return result;
}

}  // namespace orbasel
