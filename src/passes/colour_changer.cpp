// Color Changer: exact 32-bit matches only, so pixels of another alpha are never found.
// No terminate tests: once started, a pass always covers the whole picture.
#include "passes/passes.h"
#include "passes/row_scan.h"

namespace orbasel {

PassResult ReplaceColor(TBitmap32& picture, TColor32 source, TColor32 dest, PassFrame& frame) {
    const PassFrame& never = scan::NeverTerminated();
    PassResult result;
    const int w = picture.Width();
    const int h = picture.Height();
    for (int y = 0; y < h; ++y) {
        frame.RowStep(y);
        for (int x = scan::Forward(picture, 0, y, never, [&](TColor32 p) { return p == source; }); x < w;) {
            const int end = scan::Forward(picture, x + 1, y, never, [&](TColor32 p) { return p != source; });
            result.pixels_written += static_cast<std::uint64_t>(end - x);
            for (; x < end; ++x) picture.WritePixel(x, y, dest);
            x = scan::Forward(picture, end, y, never, [&](TColor32 p) { return p == source; });
        }
        frame.UpdatePoint(y);
    }
    return result;
}

PassResult SwapColors(TBitmap32& picture, TColor32 source, TColor32 dest, PassFrame& frame) {
    const PassFrame& never = scan::NeverTerminated();
    PassResult result;
    const int w = picture.Width();
    const int h = picture.Height();
    auto either = [&](TColor32 p) { return p == source || p == dest; };
    for (int y = 0; y < h; ++y) {
        frame.RowStep(y);
        for (int x = scan::Forward(picture, 0, y, never, either); x < w; x = scan::Forward(picture, x, y, never, either)) {
            // The source test wins when both colours are equal.
            const TColor32 found = picture.ReadPixel(x, y);
            const TColor32 to = found == source ? dest : source;
            const int end = scan::Forward(picture, x + 1, y, never, [&](TColor32 p) { return p != found; });
            result.pixels_written += static_cast<std::uint64_t>(end - x);
            for (; x < end; ++x) picture.WritePixel(x, y, to);
        }
        frame.UpdatePoint(y);
    }
    return result;
}

}  // namespace orbasel
