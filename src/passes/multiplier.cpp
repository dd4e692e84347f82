// Multiplier: the working picture times a second picture, channel by channel, over the overlap.
#include <algorithm>

#include "passes/passes.h"

namespace orbasel {

namespace {
// ca * cb / 255 rounded to nearest; the exact quotient is never halfway between two integers.
constexpr unsigned MultiplyChannel(unsigned ca, unsigned cb) noexcept { return (2 * ca * cb + 255) / 510; }

// From x on, the end of the run in which both pictures keep the values a and b. Written like the
// scans of row_scan.h (same unsigned tests as ReadPixel, no stores), for two buffers at once.
int RunEnd(const TBitmap32& first, const TBitmap32& second, int x, int y, TColor32 a, TColor32 b,
           const PassFrame& frame) noexcept {
    if (static_cast<unsigned>(y) >= static_cast<unsigned>(first.Height()) ||
        static_cast<unsigned>(y) >= static_cast<unsigned>(second.Height()))
        return x;
    const unsigned w1 = static_cast<unsigned>(first.Width());
    const unsigned w2 = static_cast<unsigned>(second.Width());
    unsigned u = static_cast<unsigned>(x);
    while (u < w1 && u < w2 && !frame.Terminated() && first.ReadPixel(static_cast<int>(u), y) == a &&
           second.ReadPixel(static_cast<int>(u), y) == b)
        ++u;
    return static_cast<int>(u);
}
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
        for (int x = 0; x < w1;) {
            if (frame.Terminated()) {
                result.terminated = true;
                break;
            }
            if (x >= w2) break;
            // One product for a run of equal pairs; the scan tests the request per pixel.
            const TColor32 a = picture.ReadPixel(x, y);
            const TColor32 b = second.ReadPixel(x, y);
            const TColor32 v = MultiplyColors(a, b);
            const int end = std::max(RunEnd(picture, second, x + 1, y, a, b, frame), x + 1);
            result.pixels_written += static_cast<std::uint64_t>(end - x);
            for (; x < end; ++x) picture.WritePixel(x, y, v);
        }
        frame.UpdatePoint(y);
    }
    return result;
}

}  // namespace orbasel
