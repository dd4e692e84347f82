// The colour census: one item per distinct colour (alpha ignored), in order of first occurrence.
// Membership is a bit per possible colour, so the pass stays linear in the pixels however many
// colours a photo has; the 2 MB of bits come in 8 KB pages, only for the blue values that occur.
#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <new>

#include "passes/colour_list.h"
#include "passes/row_driver.h"
#include "passes/row_search.h"

namespace orbasel {

namespace {

class SeenColours {
public:
    // True when c was not seen before; it is seen from now on.
    bool Insert(TColor c) {
        const auto v = static_cast<std::uint32_t>(c.value);
        auto& page = pages_[v >> 16 & 0xFF];
        if (!page) page = std::make_unique<std::uint64_t[]>(kWordsPerPage);  // zeroed
        std::uint64_t& word = page[(v & 0xFFFF) >> 6];
        const std::uint64_t bit = std::uint64_t{1} << (v & 63);
        if (word & bit) return false;
        word |= bit;
        return true;
    }

private:
    static constexpr std::size_t kWordsPerPage = (1 << 16) / 64;
    std::array<std::unique_ptr<std::uint64_t[]>, 256> pages_;
};

// A photo has a million colours, and a list that grows by doubling moves them all again each time
// and takes fresh memory for them. The rows so far tell how many more to expect: room for about
// that many is made before the list fills up. Room not filled is address space only, never
// touched; still, a picture whose colours all sit in its first rows claims at most 64 times the
// room it had, and no list needs room for more colours than there are.
void MakeRoom(ColorList& list, int y, int rows) {
    const std::size_t found = list.size();
    const std::size_t capacity = list.Capacity();
    if (found < 1024 || found < capacity / 8 * 7) return;
    const std::size_t expected = found / static_cast<std::size_t>(y + 1) * static_cast<std::size_t>(rows);
    constexpr std::size_t kColours = std::size_t{1} << 24;
    const std::size_t room = std::min(std::clamp(expected + expected / 4, 2 * capacity, 64 * capacity), kColours);
    try {
        list.Reserve(room);
    } catch (const std::bad_alloc&) {
        // Then the list grows as it would without the hint.
    }
}

}  // namespace

PassResult AnalyzeColors(const TBitmap32& picture, ColorList& list, PassFrame& frame) {
    PassResult result;
    list.Clear();
    SeenColours seen;
    result.terminated = DriveRowsForward(picture, picture.Height(), picture.Width(), TerminateTests::RowAndPixel, frame,
                                         [&](int y, std::span<const TColor32> row) {
                                             for (std::size_t x = 0; x < row.size();) {
                                                 const TColor32 p = row[x];
                                                 const TColor c = Color32ToWinColor(p);
                                                 if (seen.Insert(c)) list.Append(c);
                                                 // The rest of a run of one value holds nothing new.
                                                 x = rows::RunEnd(row, x + 1, p);
                                             }
                                             MakeRoom(list, y, picture.Height());
                                         });
    return result;
}

}  // namespace orbasel
