#include "passes/flatten.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "../../bench/flatten_page.h"
#include "pass_test_support.h"

namespace orbasel {
namespace {

constexpr TColor32 kLine{0xFF000000};
constexpr std::uint32_t kPaper = 0xFFFFFFFF;

// '#' line colour, '.' paper, 'o' black with alpha 0 (still a line pixel), 'c' paper of another colour.
void Draw(TBitmap32& b, const std::vector<std::string>& art) {
    b.SetSize(static_cast<int>(art[0].size()), static_cast<int>(art.size()));
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x) {
            const char c = art[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
            b.WritePixel(x, y, TColor32{c == '#' ? 0xFF000000u : c == 'o' ? 0x00000000u : c == 'c' ? 0xFF336699u : kPaper});
        }
}

// A frame of line around a w x h room, split by a wall at column `wall` with a hole of `hole` rows.
std::vector<std::string> TwoRooms(int w, int h, int wall, int hole_top, int hole) {
    std::vector<std::string> art(static_cast<std::size_t>(h), std::string(static_cast<std::size_t>(w), '.'));
    for (int x = 0; x < w; ++x) art[0][x] = art[h - 1][x] = '#';
    for (int y = 0; y < h; ++y) art[y][0] = art[y][w - 1] = '#';
    for (int y = 0; y < h; ++y)
        if (y < hole_top || y >= hole_top + hole) art[y][wall] = '#';
    return art;
}

// The drawing flattened with the given gap: the picture before and after, and the closures.
struct Flattened {
    Flattened(const std::vector<std::string>& art, int gap) {
        Draw(before, art);
        after.CopyFrom(before);
        NullFrame frame;
        result = FlattenRegions(after, kLine, gap, frame, &closures);
    }
    TBitmap32 before, after;
    std::vector<Closure> closures;
    PassResult result;
};

std::set<std::uint32_t> Colours(const TBitmap32& b, const TBitmap32& before) {
    std::set<std::uint32_t> s;
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x)
            if ((before.ReadPixel(x, y).value & 0xFFFFFF) != (kLine.value & 0xFFFFFF)) s.insert(b.ReadPixel(x, y).value);
    return s;
}

TEST(FlattenColour, WhiteFirstNoRepeatsNeverTheLineAlwaysOpaque) {
    for (const std::uint32_t line : {0xFF000000u, 0xFFFFFFFFu, 0x007FFFFFu, 0xFF123456u}) {
        std::set<std::uint32_t> seen;
        for (std::uint32_t k = 0; k < 5000; ++k) {
            const std::uint32_t c = FlattenColour(k, TColor32{line}).value;
            EXPECT_EQ(c >> 24, 0xFFu);
            EXPECT_NE(c & 0xFFFFFF, line & 0xFFFFFF) << k;
            EXPECT_TRUE(seen.insert(c).second) << k;
        }
        if ((line & 0xFFFFFF) != 0xFFFFFF) {
            EXPECT_EQ(FlattenColour(0, TColor32{line}).value, 0xFFFFFFFFu);
        }
    }
    // The last colour of the sequence is still distinct from the first.
    EXPECT_NE(FlattenColour(kFlattenColourCount - 1, kLine).value, FlattenColour(0, kLine).value);
}

struct RoomCase {
    const char* name;
    int hole;       // rows open in the wall
    int gap;
    int regions;    // colours expected
    int closures;
};

TEST(Flatten, HoleInAWallClosesUpToTheGapWidth) {
    const RoomCase cases[] = {
        {"one pixel, gap 1", 1, 1, 2, 1},    {"two pixels, gap 1", 2, 1, 1, 0}, {"five pixels, gap 4", 5, 4, 1, 0},
        {"five pixels, gap 5", 5, 5, 2, 1},  {"eight pixels, gap 8", 8, 8, 2, 1}, {"nine pixels, gap 8", 9, 8, 1, 0},
        {"seven pixels, gap 7", 7, 7, 2, 1}, {"eight pixels, gap 7", 8, 7, 1, 0}, {"32 pixels, gap 32", 32, 32, 2, 1},
        {"33 pixels, gap 32", 33, 32, 1, 0},
    };
    for (const RoomCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Rooms wide enough that a disc wider than the gap fits in each.
        const int side = 2 * c.hole + 30;
        const Flattened f(TwoRooms(2 * side + 1, side, side, (side - c.hole) / 2, c.hole), c.gap);
        const std::vector<Closure>& closures = f.closures;
        EXPECT_FALSE(f.result.terminated);
        EXPECT_EQ(static_cast<int>(Colours(f.after, f.before).size()), c.regions);
        ASSERT_EQ(static_cast<int>(closures.size()), c.closures);
        if (c.closures == 1) {
            // The ends of the wall on either side of the hole, and the hole's width.
            const int top = (side - c.hole) / 2;
            const Closure want{side, top - 1, side, top + c.hole, c.hole};
            const Closure& got = closures[0];
            const bool same = got == want || got == Closure{want.x1, want.y1, want.x0, want.y0, want.width};
            EXPECT_TRUE(same) << got.x0 << "," << got.y0 << " " << got.x1 << "," << got.y1 << " w" << got.width;
        }
    }
}

// Narrow places where no line ends are no gaps: two rooms drawn with thin lines and joined by a
// corridor, the corners of two boxes close together, a ring beside a wall. With gap 8 each stays
// one region however narrow, and nothing is closed.
TEST(Flatten, NarrowPlacesWithoutLineEndsStayOpen) {
    using Art = std::vector<std::string>;
    const auto rooms = [](int corridor) {
        // Two 30 x 30 rooms with one-pixel walls, joined by a corridor 12 long.
        const int w = 2 * 32 + 12, top = 4, bottom = 35;
        Art art(40, std::string(w, '.'));
        const int c0 = (top + bottom) / 2 - corridor / 2, c1 = c0 + corridor + 1;  // corridor walls
        for (int x = 0; x < w; ++x) {
            const bool corridor_x = x > 31 && x < w - 32;
            if (corridor_x) art[c0][x] = art[c1][x] = '#';
            else art[top][x] = art[bottom][x] = '#';
        }
        for (int y = top; y <= bottom; ++y) {
            art[y][0] = art[y][w - 1] = '#';
            if (y <= c0 || y >= c1) art[y][31] = art[y][w - 32] = '#';
        }
        for (std::string& row : art) row = ".." + row + "..";  // the paper around is one region
        return art;
    };
    const auto boxes = [] {
        // A room with two boxes inside whose corners are 4 pixels apart, diagonally.
        Art art(50, std::string(60, '.'));
        const auto rect = [&](int x0, int y0, int x1, int y1) {
            for (int x = x0; x <= x1; ++x) art[y0][x] = art[y1][x] = '#';
            for (int y = y0; y <= y1; ++y) art[y][x0] = art[y][x1] = '#';
        };
        rect(0, 0, 59, 49);
        rect(8, 8, 25, 22);
        rect(29, 25, 50, 42);
        return art;
    };
    const auto ring = [] {
        // A ring of radius 6 three pixels from a wall, in a room.
        Art art(50, std::string(60, '.'));
        for (int x = 0; x < 60; ++x) art[0][x] = art[49][x] = '#';
        for (int y = 0; y < 50; ++y) art[y][0] = art[y][59] = art[y][20] = '#';
        for (int y = 0; y < 50; ++y)
            for (int x = 0; x < 60; ++x)
                if (std::abs(std::hypot(x - 30.0, y - 25.0) - 6.0) < 0.5) art[y][x] = '#';
        return art;
    };
    struct Case {
        const char* name;
        Art art;
        int regions;  // inside the outer lines
    };
    const Case cases[] = {
        {"corridor 2", rooms(2), 1}, {"corridor 5", rooms(5), 1}, {"corridor 8", rooms(8), 1},
        {"box corners", boxes(), 3},  {"ring by a wall", ring(), 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Flattened f(c.art, 8);
        std::set<std::uint32_t> inside = Colours(f.after, f.before);
        if (c.art[0][0] == '.') inside.erase(f.after.ReadPixel(0, 0).value);  // the paper around the rooms
        EXPECT_EQ(static_cast<int>(inside.size()), c.regions);
        EXPECT_TRUE(f.closures.empty());
    }
}

TEST(Flatten, SmallShapesKeepTheirColourAndHairsStayOpen) {
    // A 4 x 4 box, a strip two pixels wide between parallel lines, and a hair that ends far from
    // any other ink: with gap 8 the box and the strip are regions of their own, nothing is closed.
    std::vector<std::string> art(34, std::string(60, '.'));
    for (int x = 0; x < 60; ++x) art[0][x] = art[33][x] = '#';
    for (int y = 0; y < 34; ++y) art[y][0] = art[y][59] = '#';
    for (int i = 3; i <= 8; ++i) art[3][i] = art[8][i] = art[i][3] = art[i][8] = '#';   // box
    for (int y = 10; y <= 18; ++y) art[y][40] = '#';                                    // hair, 9 free rows above
    for (int x = 6; x <= 25; ++x) art[26][x] = art[29][x] = '#';                        // strip
    art[27][6] = art[28][6] = art[27][25] = art[28][25] = '#';
    const Flattened f(art, 8);
    const TBitmap32& b = f.after;
    EXPECT_TRUE(f.closures.empty());
    const std::uint32_t room = b.ReadPixel(1, 1).value, box = b.ReadPixel(4, 4).value, strip = b.ReadPixel(7, 27).value;
    EXPECT_EQ(Colours(b, f.before), (std::set<std::uint32_t>{room, box, strip}));
    EXPECT_EQ(room, kPaper);  // the first region in raster order gets the first colour
    EXPECT_NE(box, strip);
    EXPECT_EQ(b.ReadPixel(24, 28).value, strip);
    EXPECT_EQ(b.ReadPixel(58, 32).value, room);
}

// A stroke that ends just short of a crossing stroke with a notch: the free pixels between them are
// a small pocket with an opening to each side. The gap is one closure and the pocket is no region.
TEST(Flatten, GapBesideAJunctionIsOneClosureAndNoPocket) {
    const std::vector<std::string> junction = {
        ".......###########............",
        ".......###########............",
        "........##########............",
        "........##########............",
        "........##########............",
        "........###########...........",
        "........###########...........",
        ".........##########...........",
        ".........##########...........",
        ".........##########...........",
        ".........###########..........",
        ".........###########..........",
        "..........########............",
        "..........###.................",
        "....................##########",
        ".........##........###########",
        "........####......############",
        "......########...#############",
        "....###########.##############",
        "..############################",
        "##############################",
        "##############################",
    };
    // Above it the stroke runs on to the top, and the crossing stroke runs on to both sides.
    std::vector<std::string> art;
    const auto widen = [](const std::string& row) { return std::string(20, row.front()) + row + std::string(20, row.back()); };
    for (int y = 0; y < 10; ++y) art.push_back(widen(junction[0]));
    for (const std::string& row : junction) art.push_back(widen(row));
    const Flattened f(art, 8);
    const TBitmap32& b = f.after;
    ASSERT_EQ(f.closures.size(), 1u);
    const std::uint32_t left = b.ReadPixel(2, 2).value, right = b.ReadPixel(67, 2).value;
    EXPECT_NE(left, right);
    EXPECT_EQ(Colours(b, f.before), (std::set<std::uint32_t>{left, right}));
}

TEST(Flatten, LinePixelsKeepTheirValueWhateverTheirAlphaAndOthersBecomeOpaque) {
    const std::vector<std::string> art = {
        "cccc#ccc",
        "cccco...",
        "cccc#...",
    };
    TBitmap32 b;
    Draw(b, art);
    NullFrame frame;
    const PassResult r = FlattenRegions(b, kLine, 1, frame);
    EXPECT_EQ(r.pixels_written, 21u);
    EXPECT_EQ(b.ReadPixel(4, 0).value, 0xFF000000u);
    EXPECT_EQ(b.ReadPixel(4, 1).value, 0x00000000u);
    EXPECT_EQ(b.ReadPixel(0, 0).value, 0xFFFFFFFFu);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 8; ++x)
            if (x != 4) {
                EXPECT_EQ(b.ReadPixel(x, y).value >> 24, 0xFFu) << x << "," << y;
            }
}

TEST(Flatten, EmptyAndLinelessPictures) {
    NullFrame frame;
    TBitmap32 empty;
    EXPECT_EQ(FlattenRegions(empty, kLine, 8, frame).pixels_written, 0u);
    TBitmap32 b;
    b.SetSize(5, 4);
    b.Fill(TColor32{0x00123456});
    EXPECT_EQ(FlattenRegions(b, kLine, 8, frame).pixels_written, 20u);
    EXPECT_EQ(test::Pixels(b), std::vector<std::uint32_t>(20, kPaper));
}

TEST(Flatten, BadGapThrowsAndLeavesThePicture) {
    for (const int gap : {0, -1, 33}) {
        TBitmap32 b;
        Draw(b, TwoRooms(20, 10, 10, 4, 1));
        const auto before = test::Pixels(b);
        NullFrame frame;
        EXPECT_THROW(FlattenRegions(b, kLine, gap, frame), std::invalid_argument);
        EXPECT_EQ(test::Pixels(b), before);
    }
}

TEST(Flatten, RowStepsAndUpdatePointsOncePerRowAndThePaintingAlwaysEnds) {
    TBitmap32 b, expected;
    Draw(b, TwoRooms(40, 25, 20, 10, 3));
    Draw(expected, TwoRooms(40, 25, 20, 10, 3));
    test::RecordingFrame frame;
    FlattenRegions(expected, kLine, 4, frame);
    EXPECT_EQ(frame.calls, test::RowCalls(25));
    // A request in the last row steps comes while the picture is painted: that goes on to the end.
    test::RecordingFrame late;
    late.terminate_at_row_step = 24;
    const PassResult r = FlattenRegions(b, kLine, 4, late);
    EXPECT_FALSE(r.terminated);
    EXPECT_EQ(test::Pixels(b), test::Pixels(expected));
}

TEST(Flatten, TerminatedLeavesThePictureAsItWas) {
    for (const int at : {0, 3, 12, 19}) {
        TBitmap32 b;
        Draw(b, TwoRooms(40, 25, 20, 10, 3));
        const auto before = test::Pixels(b);
        test::RecordingFrame frame;
        frame.terminate_at_row_step = at;
        std::vector<Closure> closures{{1, 2, 3, 4, 5}};
        const PassResult r = FlattenRegions(b, kLine, 4, frame, &closures);
        EXPECT_TRUE(r.terminated) << at;
        EXPECT_EQ(r.pixels_written, 0u);
        EXPECT_EQ(test::Pixels(b), before) << at;
        EXPECT_TRUE(closures.empty());
    }
}

// Against plain connected components on random ink: line pixels stay, every colour lies inside
// one component (a closure only splits), and no two components share a colour.
TEST(Flatten, RandomInkOnlySplitsComponents) {
    std::mt19937 rng(7);
    for (int round = 0; round < 12; ++round) {
        const int w = 37 + round * 3, h = 29 + round;
        const int gap = std::array<int, 4>{1, 4, 8, 32}[static_cast<std::size_t>(round % 4)];
        std::bernoulli_distribution ink(0.15 + 0.05 * (round % 5));
        TBitmap32 b, before;
        b.SetSize(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) b.WritePixel(x, y, ink(rng) ? TColor32{0x7F000000} : TColor32{0xFF00FF00});
        before.CopyFrom(b);
        NullFrame frame;
        FlattenRegions(b, kLine, gap, frame);
        std::vector<int> comp(static_cast<std::size_t>(w * h), -1);
        int comps = 0;
        for (int s = 0; s < w * h; ++s) {
            if (before.Row(0)[s].value == 0x7F000000 || comp[s] >= 0) continue;
            std::vector<int> stack{s};
            comp[s] = comps;
            while (!stack.empty()) {
                const int p = stack.back();
                stack.pop_back();
                const int x = p % w, y = p / w;
                const int nx[4] = {x + 1, x - 1, x, x}, ny[4] = {y, y, y + 1, y - 1};
                for (int k = 0; k < 4; ++k) {
                    if (nx[k] < 0 || ny[k] < 0 || nx[k] >= w || ny[k] >= h) continue;
                    const int q = ny[k] * w + nx[k];
                    if (comp[q] >= 0 || before.Row(0)[q].value == 0x7F000000) continue;
                    comp[q] = comps;
                    stack.push_back(q);
                }
            }
            ++comps;
        }
        std::map<std::uint32_t, int> owner;
        for (int p = 0; p < w * h; ++p) {
            const std::uint32_t v = b.Row(0)[p].value;
            if (comp[p] < 0) {
                ASSERT_EQ(v, 0x7F000000u);
                continue;
            }
            ASSERT_EQ(v >> 24, 0xFFu);
            ASSERT_NE(v & 0xFFFFFF, 0u);
            const auto [it, fresh] = owner.emplace(v, comp[p]);
            ASSERT_EQ(it->second, comp[p]) << "round " << round;
        }
    }
}

struct PageCase {
    int gap, width, height, cells, gaps;
    std::uint32_t seed;
};

// Synthetic pages with their answer: no line pixel changes, no injected gap leaks, every gap is
// found by exactly one closure, no closure sits at an open stroke or at a narrow passage where no
// line ends, and the regions keep their colour.
TEST(Flatten, SyntheticPagesMatchTheirAnswer) {
    const PageCase cases[] = {
        {1, 600, 400, 60, 20, 1},   {4, 600, 400, 60, 20, 2},    {8, 600, 400, 60, 20, 1},
        {8, 900, 600, 120, 40, 5},  {16, 900, 600, 80, 30, 3},   {32, 1000, 700, 50, 20, 4},
    };
    for (const PageCase& c : cases) {
        SCOPED_TRACE("gap " + std::to_string(c.gap) + " seed " + std::to_string(c.seed));
        flatten_page::Options o;
        o.width = c.width;
        o.height = c.height;
        o.cells = c.cells;
        o.gaps = c.gaps;
        o.max_gap = c.gap;
        o.seed = c.seed;
        o.circles = o.strips = o.decoys = o.necks = c.cells / 8;
        flatten_page::Page page;
        flatten_page::Make(page, o);
        TBitmap32 before;
        before.CopyFrom(page.picture);
        std::vector<Closure> closures;
        NullFrame frame;
        FlattenRegions(page.picture, flatten_page::kInk, c.gap, frame, &closures);
        const flatten_page::Score s = flatten_page::Judge(page, before, page.picture, c.gap, closures);
        EXPECT_EQ(s.line_changed, 0u);
        EXPECT_GE(s.gaps_judged, c.gaps * 3 / 4);
        EXPECT_EQ(s.leaks, 0);
        EXPECT_EQ(s.gaps_found_once, s.gaps_judged);
        EXPECT_EQ(s.decoy_closures, 0);
        EXPECT_EQ(s.neck_closures, 0);
        EXPECT_GE(s.kept * 100, s.big_regions * 99);
        for (const Closure& cl : closures) {
            EXPECT_GE(cl.width, 1);
            EXPECT_LE(cl.width, c.gap);
        }
    }
}

TEST(Flatten, SamePageSameBytes) {
    flatten_page::Options o;
    o.seed = 9;
    flatten_page::Page page;
    flatten_page::Make(page, o);
    TBitmap32 again;
    again.CopyFrom(page.picture);
    std::vector<Closure> c1, c2;
    NullFrame frame;
    FlattenRegions(page.picture, flatten_page::kInk, 8, frame, &c1);
    FlattenRegions(again, flatten_page::kInk, 8, frame, &c2);
    EXPECT_EQ(test::Pixels(page.picture), test::Pixels(again));
    EXPECT_EQ(c1, c2);
}

}  // namespace
}  // namespace orbasel
