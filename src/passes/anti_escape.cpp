// Anti Escape: fills one-pixel gaps in lines wherever one of eight 3 x 3 patterns occurs. In place:
// every test reads the buffer as it is now, so with the escape colour equal to the line colour a
// filled gap counts as a line cell for every later test.
#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "passes/passes.h"
#include "passes/row_driver.h"
#include "passes/row_search.h"

namespace orbasel {

namespace {

struct Test {
    int dx, dy;
    bool line;
};
struct Pattern {
    Test tests[5];
    int count;
    int fill_dx, fill_dy;
};

constexpr Pattern kPatterns[8] = {
    // 1: horizontal gap
    {{{0, 0, true}, {1, 0, false}, {2, 0, true}, {1, 1, false}, {1, -1, false}}, 5, 1, 0},
    // 2: vertical gap
    {{{0, 0, true}, {0, 1, false}, {0, 2, true}, {-1, 1, false}, {1, 1, false}}, 5, 0, 1},
    // 3: diagonal, top-left to bottom-right
    {{{0, 0, true}, {1, 1, false}, {2, 2, true}}, 3, 1, 1},
    // 4: diagonal, top-right to bottom-left
    {{{2, 0, true}, {1, 1, false}, {0, 2, true}}, 3, 1, 1},
    // 5: flat knight's move, top-left to bottom-right
    {{{0, 0, true}, {1, 0, false}, {1, 1, false}, {2, 1, true}}, 4, 1, 0},
    // 6: flat knight's move, top-right to bottom-left
    {{{0, 1, true}, {1, 0, false}, {1, 1, false}, {2, 0, true}}, 4, 1, 1},
    // 7: steep knight's move, top-left to bottom-right
    {{{0, 0, true}, {0, 1, false}, {1, 1, false}, {1, 2, true}}, 4, 0, 1},
    // 8: steep knight's move, top-right to bottom-left
    {{{1, 0, true}, {0, 1, false}, {1, 1, false}, {0, 2, true}}, 4, 1, 1},
};

static_assert([] {
    for (const Pattern& pattern : kPatterns)
        for (int t = 0; t < pattern.count; ++t) {
            const Test& test = pattern.tests[t];
            if (test.dx < -1 || test.dx > 2 || test.dy < -1 || test.dy > 2) return false;
        }
    return true;
}(), "the bits below hold the cells of columns x-1 .. x+2 and rows y-1 .. y+2");

// The line cells of rows y-1 .. y+2 as bits, 32 positions to a word, so that a word of positions
// is tested against all patterns at once. Each row is read once, when it first comes into view;
// the hooks between rows only show progress and repaint (the window locks the picture), and the
// fills keep the bits up to date, so the bits always match the buffer.
class LineBits {
public:
    using Word = std::uint32_t;  // not the bitmap's size type: a store here must not look like a store to it
    static constexpr int kBits = 32;

    LineBits(const TBitmap32& picture, TColor32 line)
        : picture_(picture), line_(line), w_(picture.Width()), h_(picture.Height()),
          words_((w_ + kBits - 1) / kBits), stride_(static_cast<std::size_t>(words_) + 2),
          store_(4 * stride_, 0) {}

    int Words() const noexcept { return words_; }

    // Word k's positions: bit i for column kBits*k + i + dx of row r.
    template <int dx>
    Word At(int r, int k) const noexcept {
        const Word* p = Row(r) + k;  // p[1] is word k; p[0] and the last word are zero padding
        if constexpr (dx < 0)
            return static_cast<Word>((p[0] | std::uint64_t{p[1]} << kBits) >> (kBits + dx));
        else
            return static_cast<Word>((p[1] | std::uint64_t{p[2]} << kBits) >> dx);
    }
    bool Get(int r, int x) const noexcept {
        const unsigned i = static_cast<unsigned>(x + kBits);
        return (Row(r)[i / kBits] >> (i % kBits)) & 1u;
    }
    void Set(int r, int x) noexcept {
        if (x < 0 || x >= w_ || r < 0 || r >= h_) return;
        const unsigned i = static_cast<unsigned>(x + kBits);
        Row(r)[i / kBits] |= Word{1} << (i % kBits);
    }
    // Rows outside the picture have no line cells.
    void Load(int r) {
        Word* out = Row(r);
        std::fill(out, out + stride_, Word{0});
        ++out;
        const std::span<const TColor32> row = RowSpan(picture_, r, w_);
        for (std::size_t u = rows::FindValue(row, 0, line_); u < row.size(); u = rows::FindValue(row, u + 1, line_))
            out[u / kBits] |= Word{1} << (u % kBits);
    }

private:
    Word* Row(int r) noexcept { return store_.data() + static_cast<std::size_t>(r & 3) * stride_; }
    const Word* Row(int r) const noexcept { return store_.data() + static_cast<std::size_t>(r & 3) * stride_; }

    const TBitmap32& picture_;
    TColor32 line_;
    int w_, h_, words_;
    std::size_t stride_;
    std::vector<Word> store_;
};

using Word = LineBits::Word;

// The cells of columns x-1 .. x+2 and rows y-1 .. y+2 around the positions of a word, each as a
// word of bits; only the cells some pattern tests are read.
constexpr int CellIndex(int dx, int dy) noexcept { return (dy + 1) * 4 + dx + 1; }
constexpr std::array<bool, 16> kCellTested = [] {
    std::array<bool, 16> used{};
    for (const Pattern& pattern : kPatterns)
        for (int t = 0; t < pattern.count; ++t) used[static_cast<std::size_t>(CellIndex(pattern.tests[t].dx, pattern.tests[t].dy))] = true;
    return used;
}();
using Cells = std::array<Word, 16>;

template <std::size_t... C>
Cells ReadCells(const LineBits& bits, int y, int k, std::index_sequence<C...>) noexcept {
    Cells cells{};
    ((kCellTested[C] ? cells[C] = bits.At<static_cast<int>(C % 4) - 1>(y + static_cast<int>(C / 4) - 1, k) : Word{0}), ...);
    return cells;
}

// The positions where test T of pattern P holds, made from the pattern table itself, so the
// word-wise test is the table's test by construction.
template <std::size_t P, std::size_t T>
Word TestHolds(const Cells& cells) noexcept {
    constexpr Test test = kPatterns[P].tests[T];
    const Word line = cells[static_cast<std::size_t>(CellIndex(test.dx, test.dy))];
    return test.line ? line : static_cast<Word>(~line);
}

template <std::size_t P, std::size_t... T>
Word PatternFires(const Cells& cells, std::index_sequence<T...>) noexcept {
    return (TestHolds<P, T>(cells) & ...);
}

template <std::size_t... P>
std::array<Word, sizeof...(P)> AllFires(const Cells& cells, std::index_sequence<P...>) noexcept {
    return {PatternFires<P>(cells, std::make_index_sequence<static_cast<std::size_t>(kPatterns[P].count)>())...};
}

// Row y by whole words of positions. With an escape colour other than the line colour no fill
// changes a line cell, so every word's fires are known at once and their order does not matter.
// Otherwise a word without fires has none either way, and from a word's first fire on the
// positions are taken one by one, each seeing the fills before it.
void BitsRow(TBitmap32& picture, LineBits& bits, int y, int w, TColor32 line, TColor32 escape, PassResult& result) {
    constexpr int kBits = LineBits::kBits;
    const bool feeds_back = escape == line;
    for (int k = 0; k < bits.Words(); ++k) {
        const Cells cells = ReadCells(bits, y, k, std::make_index_sequence<16>());
        const auto fires = AllFires(cells, std::make_index_sequence<std::size(kPatterns)>());
        const int x0 = k * kBits;
        if (!feeds_back) {
            for (std::size_t p = 0; p < fires.size(); ++p)
                for (Word m = fires[p]; m != 0; m &= m - 1) {
                    const int x = x0 + std::countr_zero(m);
                    picture.WritePixel(x + kPatterns[p].fill_dx, y + kPatterns[p].fill_dy, escape);
                    ++result.pixels_written;
                }
            continue;
        }
        Word any = 0;
        for (Word m : fires) any |= m;
        if (any == 0) continue;
        const int x_end = std::min(x0 + kBits, w);
        for (int x = x0 + std::countr_zero(any); x < x_end; ++x)
            for (const Pattern& pattern : kPatterns) {
                bool fire = true;
                for (int t = 0; t < pattern.count && fire; ++t) {
                    const Test& test = pattern.tests[t];
                    fire = bits.Get(y + test.dy, x + test.dx) == test.line;
                }
                if (fire) {
                    picture.WritePixel(x + pattern.fill_dx, y + pattern.fill_dy, escape);
                    bits.Set(y + pattern.fill_dy, x + pattern.fill_dx);
                    ++result.pixels_written;
                }
            }
    }
}

}  // namespace

PassResult AntiEscape(TBitmap32& picture, TColor32 line, TColor32 escape, PassFrame& frame) {
    PassResult result;
    const int w = picture.Width();
    LineBits bits(picture, line);
    int loaded = -2;  // rows up to this one are in the bits
    result.terminated = DriveRowsForward(
        picture, picture.Height(), w, TerminateTests::RowAndPixel, frame, [&](int y, std::span<TColor32> row) {
            if (row.empty()) return;  // a terminate request before its first pixel, or no columns at all
            for (int r = std::max(loaded + 1, y - 1); r <= y + 2; ++r) bits.Load(r);
            loaded = y + 2;
            BitsRow(picture, bits, y, w, line, escape, result);
        });
    return result;
}

}  // namespace orbasel
