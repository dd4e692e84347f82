// Colour marking: the marked view of the reference (marker colour where the colour is, its grey
// with alpha 0 elsewhere) and ticks on the outermost lines of the frame buffer. Each pixel reads
// only its own reference pixel before it is written, so work and reference may be one buffer.
#include "passes/colour_list.h"

namespace orbasel {

PassResult MarkColor(TBitmap32& work, TBitmap32& frame_buffer, const TBitmap32& reference, TColor color,
                     TColor32 marker, TColor32 border, PassFrame& frame) {
    PassResult result;
    frame_buffer.Clear();
    const int w = work.Width();
    const int h = work.Height();
    // Pixels are compared as TColor (alpha dropped); a pixel never converts to a negative TColor.
    bool have_previous = false;
    TColor32 previous{0};
    TColor32 previous_grey{0};
    for (int y = 0; y < h; ++y) {
        if (frame.Terminated()) {
            result.terminated = true;
            break;
        }
        frame.RowStep(y);
        bool row_marked = false;
        for (int x = 0; x < w; ++x) {
            if (frame.Terminated()) {
                result.terminated = true;
                break;
            }
            const TColor32 p = reference.ReadPixel(x, y);
            const TColor c = Color32ToWinColor(p);
            if (c == color) {
                work.WritePixel(x, y, marker);
                row_marked = true;
                frame_buffer.WritePixel(x + 2, 0, border);
                frame_buffer.WritePixel(x + 2, h + 3, border);
            } else {
                if (!have_previous || p != previous) {
                    have_previous = true;
                    previous = p;
                    previous_grey = GrayColor32(Color32Intensity(WinColorToColor32(c)), 0);
                }
                work.WritePixel(x, y, previous_grey);
            }
            ++result.pixels_written;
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
