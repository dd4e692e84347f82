/*
 * Checks the colour helpers against fixed values: conversion between Windows colours, with red in
 * the lowest byte, and 32-bit colours, with alpha on top and blue lowest, then intensity, hue,
 * contrast and text forms. The provider of system colours is shared state, set and reset inside
 * one test; otherwise the tests do not depend on each other.
 */
#include <climits>
#include "colour/colour.h"

#include <gtest/gtest.h>

namespace orbasel {
namespace {

TEST(Colour, ConversionsGiveTheWorkedValues) {
    struct Case { TColor in; std::uint32_t out; };
    const Case cases[] = {
        {clRed, 0xFFFF0000}, {clLime, 0xFF00FF00}, {clBlack, 0xFF000000},
        {TColor{0x00804020}, 0xFF204080}, {TColor{0x01804020}, 0xFF204080},
    };
    for (const auto& c : cases) EXPECT_EQ(WinColorToColor32(c.in).value, c.out) << std::hex << c.in.value;
    EXPECT_EQ(Color32ToWinColor(TColor32{0xFF204080}), TColor{0x00804020});
    EXPECT_EQ(Color32ToWinColor(TColor32{0x00123456}), TColor{0x00563412});
    EXPECT_EQ(GrayColor32(100, 0).value, 0x00646464u);
    // Each component is cut to its low byte, not clamped: 0x112 becomes 0x12.
    EXPECT_EQ(PackColor32(0x112, 0x34, 0x56, 0x1FF).value, 0xFF123456u);
}

TEST(Colour, RoundTripSetsAlphaOpaque) {
    for (std::uint32_t p : {0x00123456u, 0x7FABCDEFu, 0xFF000000u})
        EXPECT_EQ(WinColorToColor32(Color32ToWinColor(TColor32{p})).value, p | 0xFF000000u);
}

TEST(Colour, SystemColoursComeFromTheProvider) {
    // Has to run before a provider is set. The high bit marks a system colour and the low bits
    // give its index, here 15.
    EXPECT_EQ(WinColorToColor32(TColor{static_cast<std::int32_t>(0x8000000Fu)}).value, 0xFF000000u);  // default: black
    SetSystemColorProvider([](int index) { return index == 15 ? TColor{0x00C8D0D4} : clBlack; });
    EXPECT_EQ(WinColorToColor32(TColor{static_cast<std::int32_t>(0x8000000Fu)}).value, 0xFFD4D0C8u);
    // A provider answering with a system colour must not loop.
    SetSystemColorProvider([](int) { return clWindowText; });
    EXPECT_EQ(WinColorToColor32(clWindowText).value, 0xFF000000u);
    // The provider outlives the test, so the default is put back for later ones.
    SetSystemColorProvider(nullptr);
}

TEST(Colour, Intensity) {
    struct Case { std::uint32_t p; unsigned i; };
    // The values fit weights of 61, 174 and 21 over 256, cut once after summing: 0xFF204080 gives
    // (32*61 + 64*174 + 128*21) / 256 = 15776 / 256, so 61.
    const Case cases[] = {{0xFFFFFFFF, 255}, {0xFF000000, 0}, {0xFFFF0000, 60}, {0xFF00FF00, 173},
                          {0xFF0000FF, 20},  {0x00808080, 128}, {0xFF204080, 61}};
    for (const auto& c : cases) EXPECT_EQ(Color32Intensity(TColor32{c.p}), c.i) << std::hex << c.p;
}

TEST(Colour, HslPulseValues) {
    struct Case { int h; std::uint32_t v; };
    // Hues run from 0 to 255 and others give 0. A 32-bit 6 * H cannot decide this: 715827883 * 6
    // is 2^32 + 2 and wraps to 2.
    const Case cases[] = {{0, 0x00FF0101},   {43, 0x00FEFF01},  {85, 0x0003FF01}, {128, 0x0001FFFF},
                          {170, 0x000105FF}, {213, 0x00FD01FF}, {255, 0x00FF0107}, {256, 0}, {-1, 0}};
    for (const auto& c : cases) EXPECT_EQ(HslToColor32(c.h, 255, 128).value, c.v) << c.h;
    EXPECT_EQ(HslToColor32(0, 255, 64).value, 0x007F0101u);
    EXPECT_EQ(HslToColor32(10, 0, 0).value, 0u);  // V <= 0
    // Hues whose 6 x H would wrap a 32-bit word back into a sector.
    for (const int h : {INT_MIN, INT_MIN + 1, 715827883, 715827925, INT_MAX, -1, 256})
        EXPECT_EQ(HslToColor32(h, 255, 128).value, 0u) << h;
}

// The three bytes are summed: 0x80 + 0x81 + 0x81 = 386 still gives white, 3 * 0x81 = 387 gives
// black.
TEST(Colour, ContrastSwitchesBetweenSums386And387) {
    EXPECT_EQ(ContrastColor(TColor{0x808080}), clWhite);
    EXPECT_EQ(ContrastColor(TColor{0x808181}), clWhite);
    EXPECT_EQ(ContrastColor(TColor{0x818181}), clBlack);
    EXPECT_EQ(ContrastColor(clRed), clWhite);
    EXPECT_EQ(ContrastColor(clYellow), clBlack);
    EXPECT_EQ(ContrastColor(clWindowText), clWhite);  // not resolved: bytes 08 00 00
}

TEST(Colour, TextForms) {
    EXPECT_EQ(ColorToText(TColor{0x00804020}), "R=032 G=064 B=128");
    EXPECT_EQ(ColorToText(clBlack), "R=000 G=000 B=000");
    EXPECT_EQ(ColorToText(TColor{0x7F804020}), "R=032 G=064 B=128");
    EXPECT_EQ(PadNumber3(0), "000");
    EXPECT_EQ(PadNumber3(7), "007");
    EXPECT_EQ(PadNumber3(42), "042");
    EXPECT_EQ(PadNumber3(1234), "1234");
    EXPECT_EQ(PadNumber2(1), "01");
    EXPECT_EQ(PadNumber2(27), "27");
}

TEST(Colour, ParseHexColor) {
    TColor c;
    ASSERT_TRUE(ParseHexColor("#204080", c));
    EXPECT_EQ(c, TColor{0x00804020});
    ASSERT_TRUE(ParseHexColor("#ffFFff", c));
    EXPECT_EQ(c, clWhite);
    for (const char* bad : {"", "204080", "#20408", "#2040800", "#20408g", "red"}) EXPECT_FALSE(ParseHexColor(bad, c)) << bad;
}

}  // namespace
}  // namespace orbasel
