#pragma once
// The colour list: one item per distinct picture colour, in order of first occurrence.
// The window's list and the colour dialog show it; the colour table writes it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "colour/bitmap32.h"
#include "passes/pass_frame.h"

namespace orbasel {

struct ColorItem {
    std::string text;  // UTF-8; ColorToText(color) unless the user named the colour
    TColor color;
};

class ColorList {
public:
    const std::vector<ColorItem>& items() const noexcept { return items_; }
    std::size_t size() const noexcept { return items_.size(); }
    const ColorItem& operator[](std::size_t i) const { return items_[i]; }
    void Clear() noexcept {
        items_.clear();
        index_.clear();
        index_valid_ = false;
    }
    void Append(TColor color) {
        items_.push_back(ColorItem{ValueText(color), color});
        index_valid_ = false;
    }
    // Room for n items without moving the ones there (a hint: nothing else changes).
    void Reserve(std::size_t n) { items_.reserve(n); }
    std::size_t Capacity() const noexcept { return items_.capacity(); }
    void SetText(std::size_t i, std::string text) { items_.at(i).text = std::move(text); }
    void ResetText(std::size_t i) { items_.at(i).text = ValueText(items_.at(i).color); }
    // Index of the (first) item with that colour, or -1.
    long IndexOf(TColor color) const noexcept;

private:
    // ColorToText(color), made without temporaries: a photo's census makes a million of them.
    static std::string ValueText(TColor color);

    struct IndexEntry {
        std::int32_t color;
        std::size_t position;
    };
    std::vector<ColorItem> items_;
    // Colours sorted for IndexOf, built on its first call after the list changed.
    mutable std::vector<IndexEntry> index_;
    mutable bool index_valid_ = false;
};

// The census: clears the list and fills it in first-occurrence order (alpha ignored).
// Row and pixel terminate tests; the list keeps what was found when terminated.
PassResult AnalyzeColors(const TBitmap32& picture, ColorList& list, PassFrame& frame);

// Colour marking: work becomes the marked view of reference (marker where the colour is, grey with
// alpha 0 elsewhere), frame_buffer gets the border ticks. frame_buffer is cleared first.
PassResult MarkColor(TBitmap32& work, TBitmap32& frame_buffer, const TBitmap32& reference, TColor color,
                     TColor32 marker, TColor32 border, PassFrame& frame);

}  // namespace orbasel
