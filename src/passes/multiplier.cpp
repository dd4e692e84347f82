// Multiplier: the working picture times a second picture, channel by channel, over the overlap.
#include <algorithm>

#include "passes/passes.h"
#include "passes/row_driver.h"
#include "passes/row_search.h"

namespace orbasel {

namespace {
// ca * cb / 255 rounded to nearest; the exact quotient is never halfway between two integers.
constexpr unsigned MultiplyChannel(unsigned ca, unsigned cb) noexcept { return (2 * ca * cb + 255) / 510; }
}  // namespace

TColor32 MultiplyColors(TColor32 a, TColor32 b) noexcept {
    return PackColor32(MultiplyChannel(Color32Red(a), Color32Red(b)), MultiplyChannel(Color32Green(a), Color32Green(b)),
                       MultiplyChannel(Color32Blue(a), Color32Blue(b)), 0xFF);
}

PassResult MultiplyPictures(TBitmap32& picture, const TBitmap32& second, PassFrame& frame) {
    PassResult result;
    const int w1 = picture.Width();
    const int h1 = picture.Height();
    const int w2 = second.Width();
    const int h2 = second.Height();
    const int columns = std::min(w1, w2);
    // Line art comes in runs of equal pairs: the last product is reused while the pair stays.
    TColor32 last_a = picture.ReadPixel(0, 0);
    TColor32 last_b = second.ReadPixel(0, 0);
    TColor32 last_product = MultiplyColors(last_a, last_b);
    std::uint64_t visited = 0;
    bool stopped_at_overlap_end = false;
    result.terminated = DriveRowsForward(
        picture, std::min(h1, h2), columns, TerminateTests::RowAndPixel, frame, [&](int y, std::span<TColor32> row) {
            // The second picture is this pass's own: its size stays, and its row is as long as the overlap.
            const std::span<const TColor32> other = RowSpan(second, y, static_cast<int>(row.size()));
            for (std::size_t x = 0; x < other.size();) {
                const TColor32 a = row[x];
                const TColor32 b = other[x];
                if (a != last_a || b != last_b) {
                    last_a = a;
                    last_b = b;
                    last_product = MultiplyColors(a, b);
                }
                // The run of this pair: where the working picture's run ends or, before that, the second's.
                const std::size_t end = rows::RunEnd(other.first(rows::RunEnd(row, x + 1, a)), x + 1, b);
                rows::Fill(row.subspan(x, end - x), last_product);
                x = end;
            }
            visited += other.size();
            // Where the second picture is the narrower, the pixel test also runs at its right edge.
            if (columns < w1 && frame.Terminated()) stopped_at_overlap_end = true;
        });
    // Likewise the row test below the second picture's last row.
    if (h2 < h1 && frame.Terminated()) stopped_at_overlap_end = true;
    result.terminated = result.terminated || stopped_at_overlap_end;
    result.pixels_written = visited;
    return result;
}

}  // namespace orbasel
