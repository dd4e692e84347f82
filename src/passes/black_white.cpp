// S/W Maker: a fixed intensity threshold, no dithering. The two results carry alpha 0, so they
// never equal the opaque black and white of a swatch.
#include "passes/passes.h"
#include "passes/row_scan.h"

namespace orbasel {

PassResult MakeBlackWhite(TBitmap32& picture, int threshold, PassFrame& frame) {
    constexpr TColor32 kBlack{0x00000000u};
    constexpr TColor32 kWhite{0x00FFFFFFu};
    PassResult result;
    const int w = picture.Width();
    const int h = picture.Height();
    for (int y = 0; y < h; ++y) {
        if (frame.Terminated()) {
            result.terminated = true;
            break;
        }
        frame.RowStep(y);
        for (int x = 0; x < w;) {
            if (frame.Terminated()) {
                result.terminated = true;
                break;
            }
            // One decision for a run of equal pixels; the scan tests the request before each one.
            const TColor32 p = picture.ReadPixel(x, y);
            const TColor32 v = static_cast<int>(Color32Intensity(p)) < threshold ? kBlack : kWhite;
            const int end = scan::Forward(picture, x + 1, y, frame, [p](TColor32 q) { return q != p; });
            // Every visited pixel counts, changed or not: the census must run again afterwards.
            result.pixels_written += static_cast<std::uint64_t>(end - x);
            for (; x < end; ++x) picture.WritePixel(x, y, v);
        }
        frame.UpdatePoint(y);
    }
    return result;
}

}  // namespace orbasel
