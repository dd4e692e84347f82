// Multiplier: the working picture times a second picture, channel by channel, over the overlap.
#include "passes/passes.h"

namespace orbasel {

namespace {
// ca * cb / 255 rounded to nearest; the exact quotient is never halfway between two integers.
constexpr unsigned MultiplyChannel(unsigned ca, unsigned cb) noexcept { return (2 * ca * cb + 255) / 510; }
}  // namespace

TColor32 MultiplyColors(TColor32 a, TColor32 b) noexcept {
    return PackColor32(MultiplyChannel(Color32Red(a), Color32Red(b)), MultiplyChannel(Color32Green(a), Color32Green(b)),
                       MultiplyChannel(Color32Blue(a), Color32Blue(b)), 0xFF);
}

PassResult MultiplyPictures(TBitmap32& picture, const TBitmap32& second, PassFrame& frame) {
    PassResult result;
    const int w1 = picture.Width();
    const int h1 = picture.Height();
    const int w2 = second.Width();
    const int h2 = second.Height();
    for (int y = 0; y < h1; ++y) {
        if (frame.Terminated()) {
            result.terminated = true;
            break;
        }
        if (y >= h2) break;
        frame.RowStep(y);
        for (int x = 0; x < w1; ++x) {
            if (frame.Terminated()) {
                result.terminated = true;
                break;
            }
            if (x >= w2) break;
            picture.WritePixel(x, y, MultiplyColors(picture.ReadPixel(x, y), second.ReadPixel(x, y)));
            ++result.pixels_written;
        }
        frame.UpdatePoint(y);
    }
    return result;
}

}  // namespace orbasel
