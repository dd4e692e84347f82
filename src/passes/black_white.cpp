// S/W Maker: a fixed intensity threshold, no dithering. The two results carry alpha 0, so they
// never equal the opaque black and white of a swatch.
#include "passes/passes.h"
#include "passes/row_driver.h"
#include "passes/row_search.h"

namespace orbasel {

PassResult MakeBlackWhite(TBitmap32& picture, int threshold, PassFrame& frame) {
    constexpr TColor32 kBlack{0x00000000u};
    constexpr TColor32 kWhite{0x00FFFFFFu};
    auto decide = [threshold](TColor32 p) { return static_cast<int>(Color32Intensity(p)) < threshold ? kBlack : kWhite; };
    PassResult result;
    // Line art comes in runs of one value: the last decision is reused while the value stays.
    TColor32 last = picture.ReadPixel(0, 0);
    TColor32 last_result = decide(last);
    std::uint64_t visited = 0;
    result.terminated = DriveRowsForward(picture, picture.Height(), picture.Width(), TerminateTests::RowAndPixel, frame,
                                         [&](int, std::span<TColor32> row) {
                                             for (std::size_t x = 0; x < row.size();) {
                                                 const TColor32 p = row[x];
                                                 if (p != last) {
                                                     last = p;
                                                     last_result = decide(p);
                                                 }
                                                 const std::size_t end = rows::RunEnd(row, x + 1, p);
                                                 rows::Fill(row.subspan(x, end - x), last_result);
                                                 x = end;
                                             }
                                             visited += row.size();
                                         });
    // Every visited pixel counts, changed or not: the census must run again afterwards.
    result.pixels_written = visited;
    return result;
}

}  // namespace orbasel
