#pragma once
// Searches along a row handed over by the row driver. Line art is long runs of one value, so
// most of a pass is looking for the next pixel that matters: these test a block of pixels with
// one branch (the compiler turns the block into vector compares) and look at single pixels only
// in the block that holds the find, and in the tail shorter than a block.

#include <cstddef>
#include <cstdint>
#include <span>

#include "colour/colour.h"

namespace orbasel::rows {

inline constexpr std::size_t kBlock = 8;

// The first index i >= from with hit(row[i].value), or row.size().
template <typename Hit>
inline std::size_t FindFrom(std::span<const TColor32> row, std::size_t from, Hit hit) noexcept {
    const TColor32* p = row.data();
    const std::size_t n = row.size();
    std::size_t i = from;
    for (; i + kBlock <= n; i += kBlock) {
        unsigned any = 0;
        for (std::size_t k = 0; k < kBlock; ++k) any |= hit(p[i + k].value) ? 1u : 0u;
        if (any != 0) break;
    }
    for (; i < n; ++i)
        if (hit(p[i].value)) return i;
    return n;
}

// The last index i <= from with hit(row[i].value), or -1 as an index (SIZE_MAX).
template <typename Hit>
inline std::size_t FindBackFrom(std::span<const TColor32> row, std::size_t from, Hit hit) noexcept {
    const TColor32* p = row.data();
    if (row.empty()) return SIZE_MAX;
    std::size_t end = (from < row.size() ? from : row.size() - 1) + 1;  // one past the last index looked at
    for (; end >= kBlock; end -= kBlock) {
        unsigned any = 0;
        for (std::size_t k = 0; k < kBlock; ++k) any |= hit(p[end - kBlock + k].value) ? 1u : 0u;
        if (any != 0) break;
    }
    while (end > 0) {
        --end;
        if (hit(p[end].value)) return end;
    }
    return SIZE_MAX;
}

inline std::size_t FindValue(std::span<const TColor32> row, std::size_t from, TColor32 v) noexcept {
    return FindFrom(row, from, [v](std::uint32_t p) { return p == v.value; });
}

// The end of the run of v that covers `from`: the first index from it on whose pixel is not v.
inline std::size_t RunEnd(std::span<const TColor32> row, std::size_t from, TColor32 v) noexcept {
    return FindFrom(row, from, [v](std::uint32_t p) { return p != v.value; });
}

inline std::size_t Count(std::span<const TColor32> row, TColor32 v) noexcept {
    std::size_t n = 0;
    for (const TColor32 p : row) n += p == v;
    return n;
}

}  // namespace orbasel::rows
