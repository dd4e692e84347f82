/*
 * Formats a colour as its default list text and finds a colour's position by binary search in a
 * sorted side index, falling back to a plain scan when that index cannot be built.
 */
#include "passes/colour_list.h"

#include <algorithm>

namespace orbasel {

std::string ColorList::ValueText(TColor color) {
    char text[] = "R=000 G=000 B=000";
    const auto v = static_cast<std::uint32_t>(color.value);
    // Red sits in the lowest byte, and each channel's digits start six characters after the last.
    // For 0x00FF80 the text becomes R=128 G=255 B=000.
    for (int channel = 0; channel < 3; ++channel) {
        unsigned n = v >> (8 * channel) & 0xFF;
        char* digits = text + 2 + 6 * channel;
        digits[2] = static_cast<char>('0' + n % 10);
        n /= 10;
        digits[1] = static_cast<char>('0' + n % 10);
        digits[0] = static_cast<char>('0' + n / 10);
    }
    // The terminating zero is left out of the length.
    return std::string(text, sizeof text - 1);
}

long ColorList::IndexOf(TColor color) const noexcept {
    // The pointer asks this on every move over the picture; a list of a photo holds a million items.
    if (!index_valid_) {
        // Building the index allocates and the method is noexcept, so a failure must be caught
        // here.
        try {
            index_.clear();
            index_.reserve(items_.size());
            for (std::size_t i = 0; i < items_.size(); ++i) index_.push_back(IndexEntry{items_[i].color.value, i});
            // Stable, so the first of equal colours is found.
            std::stable_sort(index_.begin(), index_.end(),
                             [](const IndexEntry& a, const IndexEntry& b) { return a.color < b.color; });
            index_valid_ = true;
        } catch (...) {
            // The half-built index is dropped and index_valid_ stays false, so the next call tries
            // again.
            index_.clear();
            for (std::size_t i = 0; i < items_.size(); ++i)
                if (items_[i].color == color) return static_cast<long>(i);
            return -1;
        }
    }
    const auto it = std::lower_bound(index_.begin(), index_.end(), color.value,
                                     [](const IndexEntry& e, std::int32_t v) { return e.color < v; });
    // lower_bound stops at the first entry not below the colour, which may be a larger one.
    if (it == index_.end() || it->color != color.value) return -1;
    return static_cast<long>(it->position);
}

}  // namespace orbasel
