/*
 * Checks MakeBlackWhite against a per-pixel reference on small random pictures and against
 * hand-written results at chosen thresholds. Each test loads raw 32-bit pixels into a bitmap, runs
 * the pass in place with a NullFrame and reads the pixels back. The source values stay in their
 * own vector, so the expected picture does not depend on what the pass wrote.
 */
#include <gtest/gtest.h>

#include "pass_test_support.h"
#include "passes/passes.h"

namespace orbasel {
namespace {

using test::Load;
using test::Pixels;

TEST(BlackWhite, MatchesReferenceOnRandomPictures) {
    std::mt19937 rng(11);
    for (int round = 0; round < 30; ++round) {
        const int w = 1 + static_cast<int>(rng() % 20), h = 1 + static_cast<int>(rng() % 20);
        std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w * h));
        for (auto& p : pixels) p = static_cast<std::uint32_t>(rng());
        const int threshold = static_cast<int>(rng() % 256);
        TBitmap32 b;
        Load(b, w, h, pixels);
        NullFrame frame;
        const PassResult r = MakeBlackWhite(b, threshold, frame);
        std::vector<std::uint32_t> expected;
        for (auto p : pixels) {
            const unsigned red = p >> 16 & 0xFF, green = p >> 8 & 0xFF, blue = p & 0xFF;
            // The weights add up to 256, so a grey keeps its level: 0x7F gives 127 * 256 / 256 =
            // 127, and white gives 255.
            const unsigned intensity = (61 * red + 174 * green + 21 * blue) / 256;
            expected.push_back(static_cast<int>(intensity) < threshold ? 0x00000000u : 0x00FFFFFFu);
        }
        EXPECT_EQ(Pixels(b), expected);
        EXPECT_EQ(r.pixels_written, static_cast<std::uint64_t>(w * h));  // every visited pixel counts
    }
}

TEST(BlackWhite, ThresholdEdges) {
    // Intensities 127 and 128 as grey; white; the same grey with alpha 0 and 0xFF.
    const std::vector<std::uint32_t> pixels{0xFF7F7F7F, 0xFF808080, 0xFFFFFFFF, 0x00FEFEFE, 0xFFFEFEFE, 0xFF000000};
    struct Case {
        int threshold;
        std::vector<std::uint32_t> expected;
    };
    // An intensity equal to the threshold turns white: at 128, grey 0x80 is white and 0x7F black.
    // At 0 nothing lies below the threshold. Both results have alpha 0.
    const Case cases[] = {
        {0, {0x00FFFFFF, 0x00FFFFFF, 0x00FFFFFF, 0x00FFFFFF, 0x00FFFFFF, 0x00FFFFFF}},
        {128, {0x00000000, 0x00FFFFFF, 0x00FFFFFF, 0x00FFFFFF, 0x00FFFFFF, 0x00000000}},
        {255, {0x00000000, 0x00000000, 0x00FFFFFF, 0x00000000, 0x00000000, 0x00000000}},
    };
    for (const Case& c : cases) {
        TBitmap32 b;
        Load(b, 6, 1, pixels);
        NullFrame frame;
        MakeBlackWhite(b, c.threshold, frame);
        EXPECT_EQ(Pixels(b), c.expected) << "threshold " << c.threshold;
        // Idempotent: black has intensity 0, white 255.
        MakeBlackWhite(b, c.threshold, frame);
        EXPECT_EQ(Pixels(b), c.expected) << "threshold " << c.threshold << ", second run";
    }
}

}  // namespace
}  // namespace orbasel
