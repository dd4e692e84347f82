/*
 * Checks the passes that overwrite pixels of a line colour with the value of a neighbour, either
 * one direction at a time or in automatic cycles of four directions. Random pictures go both
 * through the real pass and through ReferencePass, a plain model that reads from an unchanged
 * copy; the automatic runs are compared with that model repeated in cycles. Small hand-made
 * pictures fix the number and order of passes, the handling of alpha, early termination and empty
 * or one-column pictures. The passes change the bitmap in place, so a test loads the picture again
 * before it tries another direction or mode on it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include "pass_test_support.h"
#include "passes/passes.h"

namespace orbasel {
namespace {

using test::Load;
using test::Pixels;

constexpr std::uint32_t L = 0xFF000000;  // black line colour of a swatch
constexpr std::uint32_t R = 0xFFFF0000, B = 0xFF0000FF, G = 0xFF00FF00;
// Differs from L in the alpha byte alone. Colours are compared as whole 32-bit values, so this is
// not the line colour.
constexpr std::uint32_t kBlackAlpha0 = 0x00000000;

// dx and dy point to the neighbour that is read, while the name tells where the colour moves, so
// the two are opposite: "right" reads the pixel at x - 1.
struct Direction {
    const char* name;
    int dx, dy;
};
constexpr Direction kDirections[] = {
    {"down-right", -1, -1}, {"down", 0, -1}, {"down-left", 1, -1}, {"right", -1, 0},
    {"left", 1, 0},         {"up-right", -1, 1}, {"up", 0, 1},     {"up-left", 1, 1},
};

// Every line pixel with a non-line neighbour inside the picture takes that neighbour's value,
// all read from a copy of the picture before the pass.
std::vector<std::uint32_t> ReferencePass(const std::vector<std::uint32_t>& p, int w, int h, int dx, int dy) {
    // Reading from `p` and writing to `out` lets a colour move only one pixel per pass. With dx =
    // -1 the row R L L becomes R R L; reading from the row being changed would give R R R.
    auto out = p;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int nx = x + dx, ny = y + dy;
            // A pixel whose neighbour lies outside the picture keeps its value.
            if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
            const std::uint32_t n = p[static_cast<std::size_t>(ny * w + nx)];
            if (p[static_cast<std::size_t>(y * w + x)] == L && n != L) out[static_cast<std::size_t>(y * w + x)] = n;
        }
    return out;
}

TEST(AntiLine, PassEqualsUpdateFromACopy) {
    // The seed is fixed, so every run checks the same pictures.
    std::mt19937 rng(1);
    const std::vector<std::uint32_t> palette{L, L, L, R, B, kBlackAlpha0};
    for (int round = 0; round < 40; ++round) {
        // Sizes run from 1 to 15, so pictures of a single row or column, which lack neighbours in
        // some directions, can occur too.
        const int w = 1 + static_cast<int>(rng() % 15), h = 1 + static_cast<int>(rng() % 15);
        const auto pixels = test::RandomPixels(rng, w * h, palette);
        for (const Direction& d : kDirections) {
            TBitmap32 b;
            Load(b, w, h, pixels);
            NullFrame frame;
            const PassResult r = AntiLinePass(b, d.dx, d.dy, TColor32{L}, frame);
            const auto expected = ReferencePass(pixels, w, h, d.dx, d.dy);
            EXPECT_EQ(Pixels(b), expected) << d.name << " " << w << "x" << h;
            std::uint64_t changed = 0;
            // A pixel is written only when its neighbour is not of the line colour, so each write
            // changes the value and the number of differences equals the number of writes.
            for (std::size_t i = 0; i < pixels.size(); ++i) changed += pixels[i] != expected[i];
            EXPECT_EQ(r.pixels_written, changed) << d.name;
            EXPECT_FALSE(r.terminated);
        }
    }
}

// Columns: red, red, line..., blue, blue; 3 rows.
std::vector<std::uint32_t> VerticalLine(int line_width) {
    // The picture is line_width + 4 pixels wide, which the width given to Load must match: 5 for a
    // line of one pixel, 7 for three.
    std::vector<std::uint32_t> row{R, R};
    row.insert(row.end(), static_cast<std::size_t>(line_width), L);
    row.insert(row.end(), {B, B});
    std::vector<std::uint32_t> out;
    for (int y = 0; y < 3; ++y) out.insert(out.end(), row.begin(), row.end());
    return out;
}

TEST(AntiLine, OnePixelLineTakesTheColourFromTheArrowsSide) {
    TBitmap32 b;
    NullFrame frame;
    Load(b, 5, 3, VerticalLine(1));
    AntiLinePass(b, -1, 0, TColor32{L}, frame);  // arrow to the right: red moves in
    for (int y = 0; y < 3; ++y) EXPECT_EQ(b.ReadPixel(2, y).value, R);
    // Loaded again because the first pass has used up the line.
    Load(b, 5, 3, VerticalLine(1));
    AntiLinePass(b, 1, 0, TColor32{L}, frame);  // arrow to the left: blue moves in
    for (int y = 0; y < 3; ++y) EXPECT_EQ(b.ReadPixel(2, y).value, B);
}

TEST(AntiLine, ThreePixelLineNeedsThreePasses) {
    TBitmap32 b;
    Load(b, 7, 3, VerticalLine(3));
    NullFrame frame;
    const TColor32 line{L};
    for (int pass = 1; pass <= 3; ++pass) {
        // Each pass moves red on by one column of three pixels, so 6, 3 and then 0 line pixels are
        // left.
        EXPECT_EQ(AntiLinePass(b, -1, 0, line, frame).pixels_written, 3u);
        EXPECT_EQ(LineColorPresent(b, line), pass < 3) << "after pass " << pass;
        EXPECT_EQ(CountLineColorPixels(b, line), static_cast<std::size_t>(9 - 3 * pass));
    }
}

TEST(AntiLine, AutoARemovesAThreePixelLineInFivePasses) {
    TBitmap32 b;
    Load(b, 7, 3, VerticalLine(3));
    test::RecordingFrame frame;
    const AutoResult r = RunAntiLineAuto(b, AntiLineAuto::A, TColor32{L}, frame);
    // Right and left take the outer columns of the line. Down and up change nothing, as the middle
    // column has only line pixels above and below, but they count as passes. The fifth pass, right
    // again, clears the last column, and the run ends within the cycle.
    EXPECT_EQ(r.passes, 5);
    EXPECT_EQ(frame.calls, std::vector<std::string>(5, "D"));
    EXPECT_FALSE(r.line_left);
    EXPECT_EQ(r.total.pixels_written, 9u);
    // Right: the left column turns red; left: the right column blue; second cycle, right: the middle red.
    const std::vector<std::uint32_t> row{R, R, R, R, B, B, B};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 7; ++x) EXPECT_EQ(b.ReadPixel(x, y).value, row[static_cast<std::size_t>(x)]) << x << "," << y;
}

TEST(AntiLine, AutoRunsUntilACycleRemovesNothing) {
    struct Case {
        const char* name;
        std::vector<std::uint32_t> pixels;
        int passes;
        bool line_left;
    };
    // Twelve line pixels have no other colour to take, so the first cycle of four passes leaves
    // their number unchanged and the run must stop there instead of going on for ever. With no
    // line pixel at the start not even one pass runs.
    const Case cases[] = {
        {"only line colour: one cycle without change", std::vector<std::uint32_t>(12, L), 4, true},
        {"no line colour: no pass", std::vector<std::uint32_t>(12, R), 0, false},
        {"black with alpha 0 is not the line colour", std::vector<std::uint32_t>(12, kBlackAlpha0), 0, false},
    };
    for (const Case& c : cases)
        for (AntiLineAuto mode : {AntiLineAuto::A, AntiLineAuto::B}) {
            TBitmap32 b;
            Load(b, 4, 3, c.pixels);
            NullFrame frame;
            const AutoResult r = RunAntiLineAuto(b, mode, TColor32{L}, frame);
            EXPECT_EQ(r.passes, c.passes) << c.name;
            EXPECT_EQ(r.line_left, c.line_left) << c.name;
            EXPECT_EQ(Pixels(b), c.pixels) << c.name;
        }
}

TEST(AntiLine, AutoBUsesTheDiagonals) {
    // A line pixel whose only non-line neighbour is diagonal: AUTO A cannot reach it, AUTO B can.
    const std::vector<std::uint32_t> pixels{
        G, L, L,  //
        L, L, L,  //
        L, L, L,
    };
    TBitmap32 b;
    NullFrame frame;
    Load(b, 3, 3, pixels);
    const AutoResult a = RunAntiLineAuto(b, AntiLineAuto::A, TColor32{L}, frame);
    // Straight steps reach all nine cells: the first cycle fills (1,0), (0,1) and (1,1), the
    // second the rest.
    EXPECT_FALSE(a.line_left);
    Load(b, 3, 3, pixels);
    const AutoResult r = RunAntiLineAuto(b, AntiLineAuto::B, TColor32{L}, frame);
    // Diagonal steps reach only the cells of the corner's parity; the others stay line.
    EXPECT_TRUE(r.line_left);
    // The corner's colour reaches (1,1) in the first pass and (2,2) only in the second cycle.
    // Every diagonal step keeps x + y even, so (1,0) cannot be reached.
    EXPECT_EQ(b.ReadPixel(1, 1).value, G);
    EXPECT_EQ(b.ReadPixel(2, 2).value, G);
    EXPECT_EQ(b.ReadPixel(1, 0).value, L);
}

TEST(AntiLine, AutoEqualsCyclesOfPassesFromACopy) {
    // Wide enough that a row has many stretches, some of which lose their last line pixel early.
    std::mt19937 rng(5);
    const std::vector<std::uint32_t> palette{L, L, L, L, R, B, G};
    // The model has its own list of directions, so a change in the order of the real cycle shows
    // up as a difference.
    const std::pair<AntiLineAuto, std::vector<Direction>> cycles[] = {
        {AntiLineAuto::A, {{"right", -1, 0}, {"left", 1, 0}, {"down", 0, -1}, {"up", 0, 1}}},
        {AntiLineAuto::B, {{"down-right", -1, -1}, {"down-left", 1, -1}, {"up-right", -1, 1}, {"up-left", 1, 1}}},
    };
    for (int round = 0; round < 30; ++round) {
        const int w = 1 + static_cast<int>(rng() % 300), h = 1 + static_cast<int>(rng() % 12);
        const auto pixels = test::RandomPixels(rng, w * h, palette);
        for (const auto& [mode, cycle] : cycles) {
            auto expected = pixels;
            auto count = [](const std::vector<std::uint32_t>& p) { return std::count(p.begin(), p.end(), L); };
            int passes = 0;
            // Models the two ways a run ends: before any pass when no line pixel is left, even in
            // the middle of a cycle, or after a full cycle that removed none.
            for (bool again = true; again;) {
                const auto before = count(expected);
                for (const Direction& d : cycle) {
                    if (count(expected) == 0) {
                        again = false;
                        break;
                    }
                    expected = ReferencePass(expected, w, h, d.dx, d.dy);
                    ++passes;
                }
                // A cycle that was broken off has already set `again` to false; only a complete
                // one is judged by its count.
                if (again) again = count(expected) != before;
            }
            TBitmap32 b;
            Load(b, w, h, pixels);
            NullFrame frame;
            const AutoResult r = RunAntiLineAuto(b, mode, TColor32{L}, frame);
            EXPECT_EQ(Pixels(b), expected) << w << "x" << h;
            EXPECT_EQ(r.passes, passes);
            EXPECT_EQ(r.line_left, count(expected) > 0);
            // Each write turns one line pixel into another colour and none ever turns back, so the
            // total equals the line pixels lost.
            EXPECT_EQ(r.total.pixels_written, static_cast<std::uint64_t>(count(pixels) - count(expected)));
        }
    }
}

TEST(AntiLine, AutoRunsItsFourPassesInTheirOrder) {
    // Pictures whose result differs under every other order of the same four passes.
    struct Case {
        AntiLineAuto mode;
        std::vector<std::uint32_t> before, after;
    };
    const Case cases[] = {
        {AntiLineAuto::A,
         {L, R, L,  //
          L, L, B,  //
          B, L, R},
         {R, R, R,  //
          R, B, B,  //
          B, B, R}},
        {AntiLineAuto::B,
         {L, L, R,  //
          R, L, B,  //
          B, L, L},
         {R, R, R,  //
          R, R, B,  //
          B, R, R}},
    };
    // In the AUTO A picture, right fills (2,0) and (1,2), left fills (0,0) and (1,1), and down
    // gives (0,1) the red from above; with up before down it would take the blue from below. The
    // AUTO B picture needs a fifth pass, in which (2,2) takes red from (1,1).
    for (const Case& c : cases) {
        TBitmap32 b;
        Load(b, 3, 3, c.before);
        NullFrame frame;
        RunAntiLineAuto(b, c.mode, TColor32{L}, frame);
        EXPECT_EQ(Pixels(b), c.after) << (c.mode == AntiLineAuto::A ? "AUTO A" : "AUTO B");
    }
}

TEST(AntiLine, NeighbourValueIsCopiedWithItsAlpha) {
    TBitmap32 b;
    Load(b, 2, 1, {0x12345678, L});
    NullFrame frame;
    AntiLinePass(b, -1, 0, TColor32{L}, frame);
    // The whole 32-bit value is taken over, including an alpha that is not opaque.
    EXPECT_EQ(b.ReadPixel(1, 0).value, 0x12345678u);
}

TEST(AntiLine, TerminateRequestSkipsTheRestOfEachRow) {
    // Flag already set: each row does its first step (which reads the untouched neighbour), then stops.
    TBitmap32 b;
    Load(b, 3, 2, {L, R, B,  //
                   R, L, B});
    test::RecordingFrame frame;
    frame.Terminate();
    const PassResult r = AntiLinePass(b, 1, 0, TColor32{L}, frame);
    EXPECT_TRUE(r.terminated);
    // Row 0 starts with a line pixel, which its single step turns red. Row 1 starts with red, so
    // its step changes nothing and the line pixel in column 1 stays.
    EXPECT_EQ(Pixels(b), (std::vector<std::uint32_t>{R, R, B, R, L, B}));
    EXPECT_TRUE(frame.calls.empty());  // no bar, no update points
}

TEST(AntiLine, AutoStopsBeforeTheNextPassOnceTerminated) {
    TBitmap32 b;
    Load(b, 7, 3, VerticalLine(3));
    test::RecordingFrame frame;
    // The full run takes five passes. After two, right and left, the middle column is still line
    // colour.
    frame.terminate_after_passes = 2;
    const AutoResult r = RunAntiLineAuto(b, AntiLineAuto::A, TColor32{L}, frame);
    EXPECT_EQ(r.passes, 2);
    EXPECT_TRUE(r.total.terminated);
    EXPECT_TRUE(r.line_left);
}

TEST(AntiLine, AutoLineLeftIsWhatAScanOfThePictureFinds) {
    // The window shows the done mark from line_left, without a scan of its own: stopped after
    // any number of passes, or before the first, the two must agree.
    std::mt19937 rng(11);
    const int w = 90, h = 9;
    const auto pixels = test::RandomPixels(rng, w * h, {L, L, L, L, R, B});
    // Stops of 1 to 4 end within or right after the first cycle, larger ones in later cycles
    // unless the run is over sooner. Stop 0 sets the flag before the run begins.
    for (const AntiLineAuto mode : {AntiLineAuto::A, AntiLineAuto::B})
        for (int stop = 0; stop <= 12; ++stop) {
            TBitmap32 b;
            Load(b, w, h, pixels);
            test::RecordingFrame frame;
            if (stop == 0)
                frame.Terminate();
            else
                frame.terminate_after_passes = stop;
            const AutoResult r = RunAntiLineAuto(b, mode, TColor32{L}, frame);
            EXPECT_EQ(r.line_left, LineColorPresent(b, TColor32{L})) << "stop after " << stop;
        }
}

TEST(AntiLine, EdgeCases) {
    TBitmap32 empty;
    NullFrame frame;
    EXPECT_EQ(AntiLinePass(empty, 1, 0, TColor32{L}, frame).pixels_written, 0u);
    EXPECT_FALSE(LineColorPresent(empty, TColor32{L}));
    EXPECT_EQ(CountLineColorPixels(empty, TColor32{L}), 0u);
    // An empty picture holds no line pixel, so the run ends before its first pass.
    const AutoResult r = RunAntiLineAuto(empty, AntiLineAuto::A, TColor32{L}, frame);
    EXPECT_EQ(r.passes, 0);
    EXPECT_FALSE(r.line_left);
    // One column: no horizontal neighbour inside, so nothing changes.
    TBitmap32 column;
    Load(column, 1, 3, {L, R, L});
    for (int dx : {-1, 1}) EXPECT_EQ(AntiLinePass(column, dx, 0, TColor32{L}, frame).pixels_written, 0u);
    // With dy = 1 the top pixel takes red from below, while the bottom one has no neighbour inside
    // the picture and stays line.
    EXPECT_EQ(AntiLinePass(column, 0, 1, TColor32{L}, frame).pixels_written, 1u);
    EXPECT_EQ(Pixels(column), (std::vector<std::uint32_t>{R, R, L}));
}

}  // namespace
}  // namespace orbasel
