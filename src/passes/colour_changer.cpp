// Color Changer: exact 32-bit matches only, so pixels of another alpha are never found.
// No terminate tests: once started, a pass always covers the whole picture.
#include "passes/passes.h"

namespace orbasel {

PassResult ReplaceColor(TBitmap32& picture, TColor32 source, TColor32 dest, PassFrame& frame) {
    PassResult result;
    const int w = picture.Width();
    const int h = picture.Height();
    for (int y = 0; y < h; ++y) {
        frame.RowStep(y);
        for (int x = 0; x < w; ++x) {
            if (picture.ReadPixel(x, y) == source) {
                picture.WritePixel(x, y, dest);
                ++result.pixels_written;
            }
        }
        frame.UpdatePoint(y);
    }
    return result;
}

PassResult SwapColors(TBitmap32& picture, TColor32 source, TColor32 dest, PassFrame& frame) {
    PassResult result;
    const int w = picture.Width();
    const int h = picture.Height();
    for (int y = 0; y < h; ++y) {
        frame.RowStep(y);
        for (int x = 0; x < w; ++x) {
            // The source test wins when both colours are equal.
            const TColor32 p = picture.ReadPixel(x, y);
            if (p == source) {
                picture.WritePixel(x, y, dest);
                ++result.pixels_written;
            } else if (p == dest) {
                picture.WritePixel(x, y, source);
                ++result.pixels_written;
            }
        }
        frame.UpdatePoint(y);
    }
    return result;
}

}  // namespace orbasel
