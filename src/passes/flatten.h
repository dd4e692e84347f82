#pragma once
// Flatten: every pixel that is not the line colour takes the flat colour of its region, after the
// gaps of at most `gap` pixels in the lines are closed. Line pixels keep their exact value.

#include <cstdint>
#include <vector>

#include "colour/bitmap32.h"
#include "passes/pass_frame.h"

namespace orbasel {

inline constexpr int kFlattenGapMin = 1;
inline constexpr int kFlattenGapMax = 32;
inline constexpr int kFlattenGapDefault = 8;

// A closed gap: the line pixels on either side of its narrowest place and the number of free
// pixels between them (rounded).
struct Closure {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    int width = 0;
    friend bool operator==(const Closure&, const Closure&) = default;
};

// The colour of the region that begins k-th in raster order, the line colour skipped: a fixed
// sequence, white first, then colours that differ by half the range in some channel, and so on in
// ever finer steps. Every colour of the sequence is opaque and none repeats.
TColor32 FlattenColour(std::uint32_t k, TColor32 line) noexcept;
// How many regions the sequence can colour.
inline constexpr std::uint32_t kFlattenColourCount = (1u << 24) - 1;

// A pixel is a line pixel when its red, green and blue equal those of `line`; alpha does not count.
// Returns pixels_written = pixels that were not line pixels (all are repainted). `gap` outside
// 1..32 throws std::invalid_argument; more regions than colours throws std::runtime_error. Either
// way, and when terminated, the picture is left as it was: the terminate tests run while the
// regions are found; the painting itself always finishes.
PassResult FlattenRegions(TBitmap32& picture, TColor32 line, int gap, PassFrame& frame,
                          std::vector<Closure>* closures = nullptr);

}  // namespace orbasel
