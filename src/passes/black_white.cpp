// S/W Maker: a fixed intensity threshold, no dithering. The two results carry alpha 0, so they
// never equal the opaque black and white of a swatch.
#include "passes/passes.h"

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
        for (int x = 0; x < w; ++x) {
            if (frame.Terminated()) {
                result.terminated = true;
                break;
            }
            const TColor32 p = picture.ReadPixel(x, y);
            picture.WritePixel(x, y, static_cast<int>(Color32Intensity(p)) < threshold ? kBlack : kWhite);
            // Every visited pixel counts, changed or not: the census must run again afterwards.
            ++result.pixels_written;
        }
        frame.UpdatePoint(y);
    }
    return result;
}

}  // namespace orbasel
