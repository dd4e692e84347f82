/*
 * Checks ReplaceColor and SwapColors, which edit a bitmap in place, against simple per-pixel
 * models and small hand-written pictures. The palette holds red both opaque and with alpha 0, so a
 * pass that ignored alpha when matching would give a different picture. The tests also cover the
 * count of matches, undoing a swap by repeating it, and an empty bitmap.
 */
#include <gtest/gtest.h>

#include "pass_test_support.h"
#include "passes/passes.h"

namespace orbasel {
namespace {

using test::Load;
using test::Pixels;

constexpr std::uint32_t kRed = 0xFFFF0000, kBlue = 0xFF0000FF, kWhite = 0xFFFFFFFF;
constexpr std::uint32_t kRedAlpha0 = 0x00FF0000, kGreen = 0xFF00FF00;

std::vector<std::uint32_t> ReferenceReplace(std::vector<std::uint32_t> p, std::uint32_t s, std::uint32_t d) {
    for (auto& v : p)
        if (v == s) v = d;
    return p;
}
std::vector<std::uint32_t> ReferenceSwap(std::vector<std::uint32_t> p, std::uint32_t s, std::uint32_t d) {
    // Both tests read the old value of the pixel. Two replacements in a row would merge the
    // colours: s becomes d, then every d becomes s.
    for (auto& v : p) v = v == s ? d : v == d ? s : v;
    return p;
}

TEST(ColourChanger, MatchesReferenceOnRandomPictures) {
    std::mt19937 rng(7);
    const std::vector<std::uint32_t> palette{kRed, kBlue, kWhite, kRedAlpha0, kGreen};
    for (int round = 0; round < 50; ++round) {
        const int w = 1 + static_cast<int>(rng() % 17), h = 1 + static_cast<int>(rng() % 13);
        const auto pixels = test::RandomPixels(rng, w * h, palette);
        // Forcing the alpha turns kRedAlpha0 into kRed, so s and d can be equal, while alpha-0
        // pixels in the picture must stay untouched.
        const std::uint32_t s = palette[rng() % palette.size()] | 0xFF000000u;  // swatch colours are opaque
        const std::uint32_t d = palette[rng() % palette.size()] | 0xFF000000u;
        TBitmap32 b;
        NullFrame frame;

        Load(b, w, h, pixels);
        ReplaceColor(b, TColor32{s}, TColor32{d}, frame);
        EXPECT_EQ(Pixels(b), ReferenceReplace(pixels, s, d));

        // ReplaceColor has changed the bitmap, so the swap needs the original pixels again.
        Load(b, w, h, pixels);
        SwapColors(b, TColor32{s}, TColor32{d}, frame);
        EXPECT_EQ(Pixels(b), ReferenceSwap(pixels, s, d));
    }
}

TEST(ColourChanger, CountsMatchesAndNeverFindsOtherAlpha) {
    TBitmap32 b;
    Load(b, 4, 1, {kRed, kRedAlpha0, kBlue, kRed});
    NullFrame frame;
    // Pixels 0 and 3 match; pixel 1 differs from kRed in its alpha byte alone and is not counted.
    EXPECT_EQ(ReplaceColor(b, TColor32{kRed}, TColor32{kBlue}, frame).pixels_written, 2u);
    EXPECT_EQ(Pixels(b), (std::vector<std::uint32_t>{kBlue, kRedAlpha0, kBlue, kBlue}));
    // No match: nothing written, so the caller leaves colors_changed alone.
    EXPECT_EQ(ReplaceColor(b, TColor32{kWhite}, TColor32{kRed}, frame).pixels_written, 0u);
    // Source equal to destination: unchanged picture, but every match counts as written.
    EXPECT_EQ(SwapColors(b, TColor32{kBlue}, TColor32{kBlue}, frame).pixels_written, 3u);
    EXPECT_EQ(Pixels(b), (std::vector<std::uint32_t>{kBlue, kRedAlpha0, kBlue, kBlue}));
}

TEST(ColourChanger, SwapTwiceRestoresThePicture) {
    std::mt19937 rng(3);
    const auto pixels = test::RandomPixels(rng, 30 * 20, {kRed, kBlue, kWhite, kRedAlpha0});
    TBitmap32 b;
    Load(b, 30, 20, pixels);
    NullFrame frame;
    SwapColors(b, TColor32{kRed}, TColor32{kBlue}, frame);
    // Without this check a swap that did nothing would also pass the comparison below.
    EXPECT_NE(Pixels(b), pixels);
    SwapColors(b, TColor32{kRed}, TColor32{kBlue}, frame);
    EXPECT_EQ(Pixels(b), pixels);
}

TEST(ColourChanger, EmptyPictureDoesNothing) {
    TBitmap32 b;
    // A recording frame shows that the pass makes no recorded frame call when there are no rows.
    test::RecordingFrame frame;
    EXPECT_EQ(ReplaceColor(b, TColor32{kRed}, TColor32{kBlue}, frame).pixels_written, 0u);
    EXPECT_TRUE(frame.calls.empty());
}

}  // namespace
}  // namespace orbasel
