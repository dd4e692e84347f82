#include <gtest/gtest.h>

#include "pass_test_support.h"
#include "passes/colour_list.h"

namespace orbasel {
namespace {

using test::Load;

std::vector<std::int32_t> Colours(const ColorList& list) {
    std::vector<std::int32_t> out;
    for (const auto& item : list.items()) out.push_back(item.color.value);
    return out;
}

// The census as a list scan: compare each pixel's TColor with every colour seen so far.
std::vector<std::int32_t> NaiveCensus(const std::vector<std::uint32_t>& pixels) {
    std::vector<std::int32_t> seen;
    for (auto p : pixels) {
        const std::int32_t c = Color32ToWinColor(TColor32{p}).value;
        bool found = false;
        for (auto s : seen) found = found || s == c;
        if (!found) seen.push_back(c);
    }
    return seen;
}

TEST(Census, MatchesAListScanOnRandomPictures) {
    std::mt19937 rng(21);
    for (int round = 0; round < 40; ++round) {
        const int w = 1 + static_cast<int>(rng() % 40), h = 1 + static_cast<int>(rng() % 40);
        // A palette where colours differ in alpha only, in one channel only, and in the top byte.
        std::vector<std::uint32_t> palette;
        for (int i = 0; i < 1 + static_cast<int>(rng() % 60); ++i) {
            const std::uint32_t base = static_cast<std::uint32_t>(rng());
            palette.push_back(base);
            if (i % 3 == 0) palette.push_back(base ^ 0xFF000000u);
            if (i % 5 == 0) palette.push_back(base ^ 0x00010000u);
        }
        const auto pixels = test::RandomPixels(rng, w * h, palette);
        TBitmap32 b;
        Load(b, w, h, pixels);
        ColorList list;
        NullFrame frame;
        AnalyzeColors(b, list, frame);
        ASSERT_EQ(Colours(list), NaiveCensus(pixels)) << "round " << round;
        for (const auto& item : list.items()) EXPECT_EQ(item.text, ColorToText(item.color));
    }
}

TEST(Census, ManyColoursAcrossEveryByte) {
    // 2^16 distinct colours spread over all three bytes (an odd multiplier is a bijection), each
    // once opaque and once with alpha 0.
    std::vector<std::uint32_t> pixels;
    for (std::uint32_t i = 0; i < 65536; ++i) {
        const std::uint32_t v = (i * 2654435761u) & 0xFFFFFFu;
        pixels.push_back(0xFF000000u | v);
        pixels.push_back(v);  // alpha 0: the same colour
    }
    TBitmap32 b;
    Load(b, 512, 256, pixels);
    ColorList list;
    NullFrame frame;
    AnalyzeColors(b, list, frame);
    // Too many colours for the list scan; every value is new at its first (opaque) occurrence.
    std::vector<std::int32_t> expected;
    for (std::size_t i = 0; i < pixels.size(); i += 2) expected.push_back(Color32ToWinColor(TColor32{pixels[i]}).value);
    EXPECT_EQ(Colours(list), expected);
}

TEST(Census, FirstOccurrenceOrderAndAlphaIgnored) {
    constexpr std::uint32_t red = 0xFFFF0000, blue = 0xFF0000FF;
    TBitmap32 b;
    Load(b, 3, 3, {red, red, red, blue, blue, 0x000000FF, blue, blue, 0x7F0000FF});
    ColorList list;
    list.Append(TColor{0x123456});  // an old list is replaced, not extended
    NullFrame frame;
    const PassResult r = AnalyzeColors(b, list, frame);
    EXPECT_EQ(Colours(list), (std::vector<std::int32_t>{0x0000FF, 0xFF0000}));
    EXPECT_EQ(list[0].text, "R=255 G=000 B=000");
    EXPECT_EQ(r.pixels_written, 0u);
}

TEST(Census, AllBlackIsOneItemAndEmptyIsNone) {
    TBitmap32 b;
    Load(b, 2, 2, std::vector<std::uint32_t>(4, 0xFF000000));
    ColorList list;
    NullFrame frame;
    AnalyzeColors(b, list, frame);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].text, "R=000 G=000 B=000");
    TBitmap32 empty;
    AnalyzeColors(empty, list, frame);
    EXPECT_EQ(list.size(), 0u);
}

TEST(ColorList, IndexOfFollowsTheList) {
    ColorList list;
    EXPECT_EQ(list.IndexOf(TColor{0}), -1);
    for (std::int32_t c : {0x30, 0x10, 0x20}) list.Append(TColor{c});
    EXPECT_EQ(list.IndexOf(TColor{0x10}), 1);
    EXPECT_EQ(list.IndexOf(TColor{0x30}), 0);
    EXPECT_EQ(list.IndexOf(TColor{0x40}), -1);
    list.SetText(1, "Linien");
    EXPECT_EQ(list.IndexOf(TColor{0x10}), 1);
    // Same number of items after a clear: the lookup must not use the old order.
    list.Clear();
    for (std::int32_t c : {0x20, 0x30, 0x10}) list.Append(TColor{c});
    EXPECT_EQ(list.IndexOf(TColor{0x10}), 2);
    EXPECT_EQ(list.IndexOf(TColor{0x20}), 0);
    list.Append(TColor{0x40});
    EXPECT_EQ(list.IndexOf(TColor{0x40}), 3);
    list.ResetText(1);
    EXPECT_EQ(list[1].text, ColorToText(TColor{0x30}));
}

}  // namespace
}  // namespace orbasel
