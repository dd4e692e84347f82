// Color Changer: exact 32-bit matches only, so pixels of another alpha are never found.
// No terminate tests: once started, a pass always covers the whole picture.
#include "passes/passes.h"
#include "passes/row_driver.h"
#include "passes/row_search.h"

namespace orbasel {

// FindValue jumps to the next source pixel, RunEnd finds where that run stops, and Fill overwrites
// it in one go. The driver's return value is dropped, since no terminate test is asked for.
PassResult ReplaceColor(TBitmap32& picture, TColor32 source, TColor32 dest, PassFrame& frame) {
    PassResult result;
    DriveRowsForward(picture, picture.Height(), picture.Width(), TerminateTests::None, frame,
                     [&](int, std::span<TColor32> row) {
                         for (std::size_t x = rows::FindValue(row, 0, source); x < row.size();
                              x = rows::FindValue(row, x, source)) {
                             // With source at columns 3 to 6, x is 3 and end is 7: four pixels are
                             // counted and filled, and the search goes on at 7. Starting at x + 1
                             // keeps the loop moving even when dest equals source.
                             const std::size_t end = rows::RunEnd(row, x + 1, source);
                             result.pixels_written += end - x;
                             rows::Fill(row.subspan(x, end - x), dest);
                             x = end;
                         }
                     });
    return result;
}

// Both directions must happen in one pass: two ReplaceColor calls, there and back, would leave
// everything in the source colour.
PassResult SwapColors(TBitmap32& picture, TColor32 source, TColor32 dest, PassFrame& frame) {
    PassResult result;
    auto either = [&](auto p) { return (p == source.value) | (p == dest.value); };
    DriveRowsForward(picture, picture.Height(), picture.Width(), TerminateTests::None, frame,
                     [&](int, std::span<TColor32> row) {
                         for (std::size_t x = rows::FindFrom(row, 0, either); x < row.size();
                              x = rows::FindFrom(row, x, either)) {
                             // The source test wins when both colours are equal.
                             const TColor32 found = row[x];
                             // With equal colours this gives the same value back, and the pixels
                             // still count as written.
                             const TColor32 to = found == source ? dest : source;
                             // The run ends where the other colour begins, since each needs its
                             // own replacement. The search resumes behind it, so a pixel just
                             // written is not swapped back.
                             const std::size_t end = rows::RunEnd(row, x + 1, found);
                             result.pixels_written += end - x;
                             rows::Fill(row.subspan(x, end - x), to);
                             x = end;
                         }
                     });
    return result;
}

}  // namespace orbasel
