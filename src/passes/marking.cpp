// Colour marking: the marked view of the reference (marker colour where the colour is, its grey
// with alpha 0 elsewhere) and ticks on the outermost lines of the frame buffer. Each pixel's
// reference value is read before that pixel is written, so work and reference may be one buffer.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "passes/colour_list.h"
#include "passes/row_scan.h"

namespace orbasel {

PassResult MarkColor(TBitmap32& work, TBitmap32& frame_buffer, const TBitmap32& reference, TColor color,
                     TColor32 marker, TColor32 border, PassFrame& frame) {
    PassResult result;
    frame_buffer.Clear();
    const int w = work.Width();
    const int h = work.Height();
    // With a frame buffer of its own nothing but the ticks writes it, and nothing reads it: a
    // column's top and bottom ticks, once written, stay, and a run's ticks may follow the run's
    // pixels. A frame buffer that is one of the others takes every tick right after its pixel.
    const bool own_frame = &frame_buffer != &work && &frame_buffer != &reference;
    std::vector<std::uint32_t> ticked(own_frame ? static_cast<std::size_t>(w) : 0);
    auto tick = [&](int x) {
        frame_buffer.WritePixel(x + 2, 0, border);
        frame_buffer.WritePixel(x + 2, h + 3, border);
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
    for (int y = 0; y < h; ++y) {
        if (frame.Terminated()) {
            result.terminated = true;
            break;
        }
        frame.RowStep(y);
        bool row_marked = false;
        const unsigned wr = static_cast<unsigned>(reference.Width());
        if (own_frame && wr == static_cast<unsigned>(w) && scan::RowInside(reference, y) && work.Width() == w &&
            scan::RowInside(work, y)) {
            // A loop bounded by the reference's own width, read after RowStep: its reads need no
            // bounds test. The pixel test of each pixel is in the loop condition.
            for (unsigned u = 0; u < wr;) {
                if (frame.Terminated()) {
                    result.terminated = true;
                    break;
                }
                const TColor32 p = reference.ReadPixel(static_cast<int>(u), y);
                decide(p);
                const unsigned start = u;
                do {
                    work.WritePixel(static_cast<int>(u), y, out);
                    ++u;
                } while (u < wr && !frame.Terminated() && reference.ReadPixel(static_cast<int>(u), y) == p);
                result.pixels_written += u - start;
                if (marked) {
                    row_marked = true;
                    for (unsigned x = start; x < u; ++x)
                        if (ticked[x] == 0) {
                            ticked[x] = 1;
                            tick(static_cast<int>(x));
                        }
                }
            }
        } else {
            for (int x = 0; x < w;) {
                if (frame.Terminated()) {
                    result.terminated = true;
                    break;
                }
                // One decision for a run of equal reference pixels; the scan tests the request per pixel.
                const TColor32 p = reference.ReadPixel(x, y);
                // A reference of another size: clamp the run to the work picture, one pixel at least.
                const int end = std::clamp(
                    scan::Forward(reference, x + 1, y, frame, [p](TColor32 q) { return q != p; }), x + 1, w);
                decide(p);
                result.pixels_written += static_cast<std::uint64_t>(end - x);
                if (marked) {
                    row_marked = true;
                    for (; x < end; ++x) {
                        work.WritePixel(x, y, out);
                        tick(x);
                    }
                } else {
                    for (; x < end; ++x) work.WritePixel(x, y, out);
                }
            }
        }
        // One left and one right tick however many pixels of the row are marked.
        if (row_marked) {
            frame_buffer.WritePixel(0, y + 2, border);
            frame_buffer.WritePixel(w + 3, y + 2, border);
        }
        frame.UpdatePoint(y);
    }
    return result;
}

}  // namespace orbasel
