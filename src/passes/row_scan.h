#pragma once
// Store-free scans along a row. The bounds tests of ReadPixel guard its loads, so the compiler
// cannot hoist them out of a loop; they fold into the loop's own test when that test is the same
// unsigned comparison against the width, read just before, with nothing stored in between. Every
// loop here is written that way, so a scan costs about a load and a compare per pixel. A store
// (WritePixel) makes the size be read again for each pixel, so the passes write only where
// something changes, or compute a value once for a whole run of equal pixels.

#include <cstddef>

#include "colour/bitmap32.h"
#include "passes/pass_frame.h"

namespace orbasel::scan {

inline bool RowInside(const TBitmap32& b, int y) noexcept {
    return static_cast<unsigned>(y) < static_cast<unsigned>(b.Height());
}

// From x rightwards: the first x whose pixel satisfies found(pixel), or the width when none does.
// A set terminate request ends the scan before the next pixel; the caller asks the frame again
// to tell that from a find.
template <typename Found>
inline int Forward(const TBitmap32& b, int x, int y, const PassFrame& frame, Found found) noexcept {
    const unsigned w = static_cast<unsigned>(b.Width());
    if (!RowInside(b, y) || x < 0) return static_cast<int>(w);
    unsigned u = static_cast<unsigned>(x);
    while (u < w && !frame.Terminated() && !found(b.ReadPixel(static_cast<int>(u), y))) ++u;
    return u < w ? static_cast<int>(u) : static_cast<int>(w);
}

// From x leftwards: the first x whose pixel satisfies found(pixel), or -1.
template <typename Found>
inline int Backward(const TBitmap32& b, int x, int y, const PassFrame& frame, Found found) noexcept {
    const unsigned w = static_cast<unsigned>(b.Width());
    if (!RowInside(b, y)) return -1;
    // Past column 0 the index wraps to a value beyond the width, which ends the loop.
    unsigned u = static_cast<unsigned>(x);
    while (u < w && !frame.Terminated() && !found(b.ReadPixel(static_cast<int>(u), y))) --u;
    return u < w ? static_cast<int>(u) : -1;
}

// Pixels of row y equal to v.
inline std::size_t CountInRow(const TBitmap32& b, int y, TColor32 v) noexcept {
    if (!RowInside(b, y)) return 0;
    const unsigned w = static_cast<unsigned>(b.Width());
    std::size_t n = 0;
    for (unsigned u = 0; u < w; ++u) n += b.ReadPixel(static_cast<int>(u), y) == v;
    return n;
}

// For the passes without terminate tests.
inline const PassFrame& NeverTerminated() noexcept {
    static const NullFrame frame;
    return frame;
}

}  // namespace orbasel::scan
