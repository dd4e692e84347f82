#pragma once
// Searches (and a fill) along a row handed over by the row driver. Line art is long runs of one value, so
// most of a pass is looking for the next pixel that matters: these test a block of pixels with
// one branch (the compiler turns the block into vector compares) and look at single pixels only
// in the block that holds the find, and in the tail shorter than a block.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "colour/colour.h"

namespace orbasel::rows {

inline constexpr std::size_t kBlock = 8;

// Four pixel values side by side; the compiler maps its operations onto the target's vector
// compares (SSE2 on every x86-64) or, without them, onto plain ones.
using Lanes = std::uint32_t __attribute__((vector_size(16)));
using Halves = std::uint64_t __attribute__((vector_size(16)));

inline Lanes LoadLanes(const TColor32* p) noexcept {
    Lanes v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// True when hit holds for one of the kBlock pixels from p. hit takes a value or Lanes.
template <typename Hit>
inline bool AnyInBlock(const TColor32* p, Hit hit) noexcept {
    const Halves m = reinterpret_cast<Halves>(hit(LoadLanes(p)) | hit(LoadLanes(p + 4)));
    return (m[0] | m[1]) != 0;
}

// The first index i >= from with hit(row[i].value), or row.size().
template <typename Hit>
inline std::size_t FindFrom(std::span<const TColor32> row, std::size_t from, Hit hit) noexcept {
    const TColor32* p = row.data();
    const std::size_t n = row.size();
    std::size_t i = from;
    for (; i + kBlock <= n; i += kBlock)
        if (AnyInBlock(p + i, hit)) break;
    for (; i < n; ++i)
        if (hit(p[i].value)) return i;
    return n;
}

// The last index i <= from with hit(row[i].value), or SIZE_MAX when there is none.
template <typename Hit>
inline std::size_t FindBackFrom(std::span<const TColor32> row, std::size_t from, Hit hit) noexcept {
    const TColor32* p = row.data();
    if (row.empty()) return SIZE_MAX;
    std::size_t end = (from < row.size() ? from : row.size() - 1) + 1;  // one past the last index looked at
    for (; end >= kBlock; end -= kBlock)
        if (AnyInBlock(p + end - kBlock, hit)) break;
    while (end > 0) {
        --end;
        if (hit(p[end].value)) return end;
    }
    return SIZE_MAX;
}

inline std::size_t FindValue(std::span<const TColor32> row, std::size_t from, TColor32 v) noexcept {
    return FindFrom(row, from, [v](auto p) { return p == v.value; });
}

// The end of the run of v that covers `from`: the first index from it on whose pixel is not v.
inline std::size_t RunEnd(std::span<const TColor32> row, std::size_t from, TColor32 v) noexcept {
    return FindFrom(row, from, [v](auto p) { return p != v.value; });
}

// Every pixel of the stretch becomes v, four at a time.
inline void Fill(std::span<TColor32> stretch, TColor32 v) noexcept {
    TColor32* p = stretch.data();
    const std::size_t n = stretch.size();
    const Lanes four = {v.value, v.value, v.value, v.value};
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) std::memcpy(p + i, &four, sizeof four);
    for (; i < n; ++i) p[i] = v;
}

inline std::size_t Count(std::span<const TColor32> row, TColor32 v) noexcept {
    const TColor32* p = row.data();
    const std::size_t n = row.size();
    std::size_t i = 0, count = 0;
    while (i + kBlock <= n) {
        // A hit is -1 in its lane; lanes hold at most 2^31 - 1 blocks' worth before they are summed.
        using Hits = decltype(LoadLanes(p) == v.value);
        Hits hits{};
        const std::size_t stop = std::min(n - (n - i) % kBlock, i + (std::size_t{1} << 30));
        for (; i < stop; i += kBlock) hits -= (LoadLanes(p + i) == v.value) + (LoadLanes(p + i + 4) == v.value);
        for (int k = 0; k < 4; ++k) count += static_cast<std::uint32_t>(hits[k]);
    }
    for (; i < n; ++i) count += p[i] == v;
    return count;
}

}  // namespace orbasel::rows
