#include <gtest/gtest.h>

#include "pass_test_support.h"
#include "passes/passes.h"

namespace orbasel {
namespace {

using test::Load;
using test::Pixels;

constexpr std::uint32_t K = 0xFF000000;  // line colour
constexpr std::uint32_t W = 0xFFFFFFFF;
constexpr std::uint32_t E = 0xFFFF0000;  // escape colour

// The patterns as plain data: tests (dx, dy, must be line) and the filled cell.
struct Test {
    int dx, dy;
    bool line;
};
struct Pattern {
    std::vector<Test> tests;
    int fx, fy;
};
const std::vector<Pattern> kPatterns = {
    {{{0, 0, true}, {1, 0, false}, {2, 0, true}, {1, 1, false}, {1, -1, false}}, 1, 0},
    {{{0, 0, true}, {0, 1, false}, {0, 2, true}, {-1, 1, false}, {1, 1, false}}, 0, 1},
    {{{0, 0, true}, {1, 1, false}, {2, 2, true}}, 1, 1},
    {{{2, 0, true}, {1, 1, false}, {0, 2, true}}, 1, 1},
    {{{0, 0, true}, {1, 0, false}, {1, 1, false}, {2, 1, true}}, 1, 0},
    {{{0, 1, true}, {1, 0, false}, {1, 1, false}, {2, 0, true}}, 1, 1},
    {{{0, 0, true}, {0, 1, false}, {1, 1, false}, {1, 2, true}}, 0, 1},
    {{{1, 0, true}, {0, 1, false}, {1, 1, false}, {0, 2, true}}, 1, 1},
};

// Reads from `source`, writes to `target`; the same vector for the in-place form.
std::vector<std::uint32_t> Reference(const std::vector<std::uint32_t>& pixels, int w, int h, std::uint32_t line,
                                     std::uint32_t escape, bool in_place) {
    const std::vector<std::uint32_t> copy = pixels;
    std::vector<std::uint32_t> target = pixels;
    const std::vector<std::uint32_t>& source = in_place ? target : copy;
    auto is_line = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < w && y < h && source[static_cast<std::size_t>(y * w + x)] == line;
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (const Pattern& p : kPatterns) {
                bool all = true;
                for (const Test& t : p.tests) all = all && is_line(x + t.dx, y + t.dy) == t.line;
                if (all) target[static_cast<std::size_t>((y + p.fy) * w + x + p.fx)] = escape;
            }
    return target;
}

// 200 random pictures of up to 12 x 12 pixels from the palette, against the reference; an escape
// colour equal to the line's counts the cells filled so far at once.
void ExpectReferenceOnRandomPictures(unsigned seed, const std::vector<std::uint32_t>& palette, std::uint32_t escape) {
    std::mt19937 rng(seed);
    for (int round = 0; round < 200; ++round) {
        const int w = 1 + static_cast<int>(rng() % 12), h = 1 + static_cast<int>(rng() % 12);
        const auto pixels = test::RandomPixels(rng, w * h, palette);
        TBitmap32 b;
        Load(b, w, h, pixels);
        NullFrame frame;
        AntiEscape(b, TColor32{K}, TColor32{escape}, frame);
        EXPECT_EQ(Pixels(b), Reference(pixels, w, h, K, escape, escape == K)) << w << "x" << h << " round " << round;
    }
}

TEST(AntiEscape, MatchesThePatternsOnTheUnchangedPicture) {
    ExpectReferenceOnRandomPictures(9, {K, K, W, W, W, 0x00000000, E}, E);
}

TEST(AntiEscape, EscapeEqualToLineUsesFilledCellsAtOnce) { ExpectReferenceOnRandomPictures(10, {K, K, W, W, W}, K); }

// Every pattern reaches one column left and two right, one row up and two down: every picture of
// 4 x 4 line and non-line cells holds every neighbourhood a position can have. The same cells at
// columns 30 to 33 of a wider picture put the position between two words of the bit rows and
// must fill the same cells, moved along.
TEST(AntiEscape, EveryNeighbourhoodMatchesThePatterns) {
    constexpr int kSide = 4, kWide = 34, kAt = 30;
    for (std::uint32_t cells = 0; cells < (1u << (kSide * kSide)); ++cells) {
        std::vector<std::uint32_t> small(kSide * kSide, W), wide(kWide * kSide, W);
        for (int i = 0; i < kSide * kSide; ++i)
            if (cells >> i & 1u) {
                small[static_cast<std::size_t>(i)] = K;
                wide[static_cast<std::size_t>(i / kSide * kWide + kAt + i % kSide)] = K;
            }
        for (const std::uint32_t escape : {E, K}) {
            const auto expected = Reference(small, kSide, kSide, K, escape, escape == K);
            TBitmap32 b;
            NullFrame frame;
            Load(b, kSide, kSide, small);
            AntiEscape(b, TColor32{K}, TColor32{escape}, frame);
            ASSERT_EQ(Pixels(b), expected) << "cells " << cells << " escape " << std::hex << escape;
            auto expected_wide = wide;
            for (int i = 0; i < kSide * kSide; ++i)
                expected_wide[static_cast<std::size_t>(i / kSide * kWide + kAt + i % kSide)] = expected[static_cast<std::size_t>(i)];
            Load(b, kWide, kSide, wide);
            AntiEscape(b, TColor32{K}, TColor32{escape}, frame);
            ASSERT_EQ(Pixels(b), expected_wide) << "cells " << cells << " at column " << kAt << " escape " << std::hex << escape;
        }
    }
}

// Rows of 'K' (line), 'W' and, in expectations, 'E'.
std::vector<std::uint32_t> Picture(const std::vector<std::string>& rows) {
    std::vector<std::uint32_t> out;
    for (const auto& r : rows)
        for (char c : r) out.push_back(c == 'K' ? K : c == 'E' ? E : W);
    return out;
}

TEST(AntiEscape, EscapeEqualToLineHandMade) {
    struct Case {
        std::vector<std::string> before, after;
    };
    const Case cases[] = {
        // The first fill closes the gap beside the second one, which then no longer is a gap.
        {{"WWKW", "WWWW", "KKWW", "WWWW"}, {"WWKW", "WKWW", "KKWW", "WWWW"}},
        // A filled gap is the end cell of a further diagonal gap.
        {{"WWWKW", "WWWWW", "WKWWW", "WWWWK"}, {"WWWKW", "WWKWW", "WKWKW", "WWWWK"}},
    };
    for (const Case& c : cases) {
        const int w = static_cast<int>(c.before[0].size()), h = static_cast<int>(c.before.size());
        TBitmap32 b;
        Load(b, w, h, Picture(c.before));
        NullFrame frame;
        AntiEscape(b, TColor32{K}, TColor32{K}, frame);
        EXPECT_EQ(Pixels(b), Picture(c.after)) << c.before[0];
    }
}

TEST(AntiEscape, TheTwelveMatricesOfTheChart) {
    struct Matrix {
        int number;
        std::vector<std::string> rows;  // 'B' is the cell the pass fills
    };
    const Matrix matrices[] = {
        {1, {"KBK", "WWW", "WWW"}}, {2, {"KWW", "BWW", "KWW"}},  {3, {"KWW", "WBW", "WWK"}},
        {4, {"WWK", "WBW", "KWW"}}, {5, {"WWW", "KWK", "WKW"}},  {6, {"WKW", "KWK", "WWW"}},
        {7, {"WKW", "KWW", "WKW"}}, {8, {"WKW", "WWK", "WKW"}},  {9, {"KBW", "WWK"}},
        {10, {"WWK", "KBW"}},       {11, {"KW", "BW", "WK"}},    {12, {"WK", "WB", "KW"}},
    };
    constexpr int kSize = 9, kAt = 3;
    for (const Matrix& m : matrices) {
        std::vector<std::string> before(kSize, std::string(kSize, 'W')), after = before;
        for (std::size_t r = 0; r < m.rows.size(); ++r)
            for (std::size_t c = 0; c < m.rows[r].size(); ++c) {
                const char cell = m.rows[r][c];
                before[kAt + r][kAt + c] = cell == 'K' ? 'K' : 'W';
                after[kAt + r][kAt + c] = cell == 'K' ? 'K' : cell == 'B' ? 'E' : 'W';
            }
        TBitmap32 b;
        Load(b, kSize, kSize, Picture(before));
        NullFrame frame;
        const PassResult r = AntiEscape(b, TColor32{K}, TColor32{E}, frame);
        EXPECT_EQ(Pixels(b), Picture(after)) << "matrix " << m.number;
        EXPECT_EQ(r.pixels_written, m.number <= 4 || m.number >= 9 ? 1u : 0u) << "matrix " << m.number;
    }
}

TEST(AntiEscape, EdgesAndNearMisses) {
    struct Case {
        const char* name;
        std::vector<std::string> before, after;
    };
    const Case cases[] = {
        {"gap in the top row: the cell above lies outside", {"KWK", "WWW"}, {"KEK", "WWW"}},
        {"gap in the left column", {"KW", "WW", "KW"}, {"KW", "EW", "KW"}},
        {"two-pixel gap stays open", {"KWWK", "WWWW"}, {"KWWK", "WWWW"}},
        {"staircase: the diagonal pattern fires although joined", {"KKW", "WWK", "WWK"}, {"KKW", "WEK", "WWK"}},
        {"black with alpha 0 is no line cell", {"KWZ", "WWW"}, {"KWZ", "WWW"}},
    };
    for (const Case& c : cases) {
        auto convert = [](const std::vector<std::string>& rows) {
            std::vector<std::uint32_t> out;
            for (const auto& r : rows)
                for (char ch : r) out.push_back(ch == 'K' ? K : ch == 'E' ? E : ch == 'Z' ? 0x00000000u : W);
            return out;
        };
        const int w = static_cast<int>(c.before[0].size()), h = static_cast<int>(c.before.size());
        TBitmap32 b;
        Load(b, w, h, convert(c.before));
        NullFrame frame;
        AntiEscape(b, TColor32{K}, TColor32{E}, frame);
        EXPECT_EQ(Pixels(b), convert(c.after)) << c.name;
    }
}

TEST(AntiEscape, SecondRunRefillsTheSameCells) {
    TBitmap32 b;
    Load(b, 3, 2, Picture({"KWK", "WWW"}));
    NullFrame frame;
    EXPECT_EQ(AntiEscape(b, TColor32{K}, TColor32{E}, frame).pixels_written, 1u);
    const auto once = Pixels(b);
    EXPECT_EQ(AntiEscape(b, TColor32{K}, TColor32{E}, frame).pixels_written, 1u);
    EXPECT_EQ(Pixels(b), once);
}

TEST(AntiEscape, LineColourEqualToTheOuterColourStillTreatsOutsideAsNonLine) {
    // Only reachable through the interface (swatch colours are opaque): outside is never a line cell.
    const std::uint32_t z = 0x00000000;
    std::mt19937 rng(4);
    for (int round = 0; round < 50; ++round) {
        const int w = 1 + static_cast<int>(rng() % 8), h = 1 + static_cast<int>(rng() % 8);
        const auto pixels = test::RandomPixels(rng, w * h, {z, z, W, W, W});
        TBitmap32 b;
        Load(b, w, h, pixels);
        NullFrame frame;
        AntiEscape(b, TColor32{z}, TColor32{E}, frame);
        EXPECT_EQ(Pixels(b), Reference(pixels, w, h, z, E, false));
    }
}

}  // namespace
}  // namespace orbasel
