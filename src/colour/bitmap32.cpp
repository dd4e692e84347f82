/*
 * Manages the storage behind TBitmap32: CopyFrom duplicates a picture through SetSize, while
 * TakeFrom moves the block itself. Blocks come from AllocateLarge and go back through std::free.
 */
#include "colour/bitmap32.h"
#include "colour/large_buffer.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace orbasel {

void TBitmap32::FreeStorage::operator()(TColor32* p) const noexcept { std::free(p); }

// Negative sides count as 0. A side is kept even without storage: on an empty buffer SetWidth(5)
// gives 5x0, and SetHeight(3) then allocates 15 pixels.
void TBitmap32::SetSize(int w, int h) {
    w = std::max(w, 0);
    h = std::max(h, 0);
    if (w == Width() && h == Height()) return;
    // Freed first, so the old and new blocks never coexist; the zeroed sizes leave a valid empty
    // buffer if the allocation throws.
    pixels_.reset();
    width_ = 0;
    height_ = 0;
    if (w > 0 && h > 0) {
        const auto count = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
        TColor32* storage = nullptr;
        // Left undefined: every caller fills it. A failure must come back as null, not as an exception.
        if (count <= static_cast<std::size_t>(std::numeric_limits<std::ptrdiff_t>::max()) / sizeof(TColor32))
            storage = static_cast<TColor32*>(AllocateLarge(count * sizeof(TColor32)));
        if (storage == nullptr) throw BitmapAllocError();
        pixels_.reset(storage);
    }
    width_ = static_cast<std::size_t>(w);
    height_ = static_cast<std::size_t>(h);
}

void TBitmap32::Clear() {
    if (Empty()) return;
    Fill(TColor32{0xFF000000u});
}

void TBitmap32::Fill(TColor32 v) {
    std::fill_n(pixels_.get(), PixelCount(), v);
}

void TBitmap32::CopyFrom(const TBitmap32& source) {
    if (&source == this) return;
    SetSize(source.Width(), source.Height());
    if (!Empty()) std::memcpy(pixels_.get(), source.pixels_.get(), PixelCount() * sizeof(TColor32));
    outer_ = source.outer_;
}

void TBitmap32::TakeFrom(TBitmap32& source) {
    // Without this test the last two lines would zero the buffer's own size.
    if (&source == this) return;
    pixels_ = std::move(source.pixels_);
    width_ = source.width_;
    height_ = source.height_;
    outer_ = source.outer_;
    source.width_ = 0;
    source.height_ = 0;
}

}  // namespace orbasel
