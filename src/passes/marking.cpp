// Colour marking: the marked view of the reference (marker colour where the colour is, its grey
// with alpha 0 elsewhere) and ticks on the outermost lines of the frame buffer. Each pixel's
// reference value is read before that pixel is written, so work and reference may be one buffer.
#include <algorithm>

#include "passes/colour_list.h"
#include "passes/row_scan.h"

namespace orbasel {

PassResult MarkColor(TBitmap32& work, TBitmap32& frame_buffer, const TBitmap32& reference, TColor color,
                     TColor32 marker, TColor32 border, PassFrame& frame) {
    PassResult result;
    frame_buffer.Clear();
    const int w = work.Width();
    const int h = work.Height();
    for (int y = 0; y < h; ++y) {
        if (frame.Terminated()) {
            result.terminated = true;
            break;
        }
        frame.RowStep(y);
        bool row_marked = false;
        for (int x = 0; x < w;) {
            if (frame.Terminated()) {
                result.terminated = true;
                break;
            }
            // One decision for a run of equal reference pixels; the scan tests the request per pixel.
            const TColor32 p = reference.ReadPixel(x, y);
            // A reference of another size: clamp the run to the work picture, one pixel at least.
            const int end = std::clamp(scan::Forward(reference, x + 1, y, frame, [p](TColor32 q) { return q != p; }),
                                       x + 1, w);
            const TColor c = Color32ToWinColor(p);
            result.pixels_written += static_cast<std::uint64_t>(end - x);
            if (c == color) {
                row_marked = true;
                for (; x < end; ++x) {
                    work.WritePixel(x, y, marker);
                    frame_buffer.WritePixel(x + 2, 0, border);
                    frame_buffer.WritePixel(x + 2, h + 3, border);
                }
            } else {
                const TColor32 grey = GrayColor32(Color32Intensity(WinColorToColor32(c)), 0);
                for (; x < end; ++x) work.WritePixel(x, y, grey);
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
