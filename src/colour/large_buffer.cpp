/*
 * Allocates picture memory that std::free can release, from malloc below 4 MiB and in aligned
 * huge-page blocks from there on.
 */
#include "colour/large_buffer.h"

#include <sys/mman.h>

namespace orbasel {

namespace {
constexpr std::size_t kHugePage = std::size_t{2} << 20;
}  // namespace

void* AllocateLarge(std::size_t bytes) noexcept {
    if (bytes < 2 * kHugePage) return std::malloc(bytes);
    // Whole huge pages: 5 MiB becomes 6 MiB.
    const std::size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    void* p = std::aligned_alloc(kHugePage, rounded);
    if (p != nullptr) madvise(p, rounded, MADV_HUGEPAGE);
    return p;
}

}  // namespace orbasel
