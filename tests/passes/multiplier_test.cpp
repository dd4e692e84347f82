/*
 * Establishes the arithmetic of MultiplyColors first and then builds on it. One channel is
 * compared with an integer formula for all 256 x 256 pairs, and a few full colours show that
 * channels do not mix. The picture tests then use the same channel function to compute the
 * expected overlap of two pictures, so they check which pixels are visited and not the rounding.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "pass_test_support.h"
#include "passes/passes.h"

namespace orbasel {
namespace {

using test::Load;
using test::Pixels;

// Works through the red channel alone; the other two are covered by the full colours in
// ChannelPairsAndAlpha.
unsigned Channel(unsigned a, unsigned b) { return Color32Red(MultiplyColors(TColor32{a << 16}, TColor32{b << 16})); }

TEST(Multiplier, EveryChannelPairFollowsTheRoundedQuotient) {
    for (unsigned a = 0; a < 256; ++a)
        for (unsigned b = 0; b < 256; ++b) {
            // This is a * b / 255 rounded to nearest: 200 x 100 gives 40255 / 510 = 78. A tie
            // cannot occur, because 2ab is even and an odd multiple of 255 is odd.
            const unsigned expected = (2 * a * b + 255) / 510;
            // The extended-precision form: q = a / 255, then q * b rounded half to even.
            const long double q = static_cast<long double>(a) / 255.0L;
            ASSERT_EQ(static_cast<unsigned>(std::nearbyintl(q * b)), expected) << a << " x " << b;
            ASSERT_EQ(Channel(a, b), expected) << a << " x " << b;
        }
}

TEST(Multiplier, ChannelPairsAndAlpha) {
    struct Case {
        unsigned a, b, product;
    };
    for (const Case c : {Case{128, 128, 64}, Case{200, 100, 78}, Case{255, 1, 1}, Case{1, 1, 0}, Case{254, 255, 254}}) {
        EXPECT_EQ(Channel(c.a, c.b), c.product) << c.a << " x " << c.b;
        EXPECT_EQ(Channel(c.b, c.a), c.product) << c.b << " x " << c.a;
    }
    // Channels are independent; alpha of the result is always 0xFF.
    EXPECT_EQ(MultiplyColors(TColor32{0x00204080}, TColor32{0x00FFFFFF}).value, 0xFF204080u);
    // Red is FF x 80 = 80, green 80 x FF = 80 and blue 00 x 10 = 00; the alphas 12 and 34 have no
    // effect.
    EXPECT_EQ(MultiplyColors(TColor32{0x12FF8000}, TColor32{0x3480FF10}).value, 0xFF808000u);
    EXPECT_EQ(MultiplyColors(TColor32{0x00000000}, TColor32{0xFFFFFFFF}).value, 0xFF000000u);
}

TEST(Multiplier, OnlyTheOverlapIsMultiplied) {
    struct Case {
        int w2, h2;
    };
    std::mt19937 rng(5);
    // The second picture is in turn equal, smaller, larger, shorter, narrower but taller, and
    // empty.
    for (const Case c : {Case{6, 4}, Case{3, 2}, Case{9, 7}, Case{6, 1}, Case{2, 9}, Case{0, 0}}) {
        const int w1 = 6, h1 = 4;
        std::vector<std::uint32_t> first(w1 * h1), second(static_cast<std::size_t>(c.w2 * c.h2));
        for (auto& p : first) p = static_cast<std::uint32_t>(rng());
        for (auto& p : second) p = static_cast<std::uint32_t>(rng());
        TBitmap32 a, b;
        Load(a, w1, h1, first);
        Load(b, c.w2, c.h2, second);
        NullFrame frame;
        const PassResult r = MultiplyPictures(a, b, frame);
        // Pixels outside the overlap keep all 32 bits, including their random alpha, while those
        // inside get alpha FF.
        auto expected = first;
        std::uint64_t visited = 0;
        for (int y = 0; y < std::min(h1, c.h2); ++y)
            for (int x = 0; x < std::min(w1, c.w2); ++x) {
                auto& p = expected[static_cast<std::size_t>(y * w1 + x)];
                // Each picture is indexed with its own width, since the rows of the two differ in
                // length.
                const std::uint32_t q = second[static_cast<std::size_t>(y * c.w2 + x)];
                p = 0xFF000000u | Channel(p >> 16 & 0xFF, q >> 16 & 0xFF) << 16 |
                    Channel(p >> 8 & 0xFF, q >> 8 & 0xFF) << 8 | Channel(p & 0xFF, q & 0xFF);
                ++visited;
            }
        EXPECT_EQ(Pixels(a), expected) << c.w2 << "x" << c.h2;
        EXPECT_EQ(a.Width(), w1);
        // The count covers the overlap only: a 2 x 9 second picture gives 2 * 4 = 8.
        EXPECT_EQ(r.pixels_written, visited);
    }
}

TEST(Multiplier, RowsEndAtTheSecondPicturesHeight) {
    TBitmap32 a, b;
    Load(a, 2, 5, std::vector<std::uint32_t>(10, 0xFFFFFFFF));
    Load(b, 2, 2, std::vector<std::uint32_t>(4, 0xFF808080));
    test::RecordingFrame frame;
    MultiplyPictures(a, b, frame);
    // Rows 2 to 4 of the first picture have no partner, so not even their hooks are called.
    EXPECT_EQ(frame.calls, test::RowCalls(2));
}

}  // namespace
}  // namespace orbasel
