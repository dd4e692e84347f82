#pragma once
// The pixel buffer every tool works on. Reads outside the picture give OuterColor,
// writes outside it are dropped: the tools rely on that at the picture's edges.

#include <cstddef>
#include <memory>
#include <stdexcept>

#include "colour/colour.h"

namespace orbasel {

// A buffer's storage could not be had. The text is the one the platform's buffers have always given.
class BitmapAllocError : public std::runtime_error {
public:
    BitmapAllocError() : std::runtime_error("Can't allocate the DIB handle") {}
};

struct TRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    friend constexpr bool operator==(const TRect&, const TRect&) = default;
};

class TBitmap32 {
public:
    TBitmap32() = default;
    TBitmap32(const TBitmap32&) = delete;
    TBitmap32& operator=(const TBitmap32&) = delete;

    // SetSize keeps both within int; saying so lets loops over Width() drop the bounds tests.
    int Width() const noexcept {
        if (width_ > kMaxSide) __builtin_unreachable();
        return static_cast<int>(width_);
    }
    int Height() const noexcept {
        if (height_ > kMaxSide) __builtin_unreachable();
        return static_cast<int>(height_);
    }
    bool Empty() const noexcept { return width_ == 0 || height_ == 0; }
    TRect ClipRect() const noexcept { return TRect{0, 0, Width(), Height()}; }
    TColor32 OuterColor() const noexcept { return outer_; }

    // Same size: pixels stay. Another size: the pixels are undefined.
    // Throws BitmapAllocError and leaves the buffer empty when the storage cannot be had.
    void SetSize(int w, int h);
    void SetWidth(int w) { SetSize(w, Height()); }
    void SetHeight(int h) { SetSize(Width(), h); }

    TColor32 ReadPixel(int x, int y) const noexcept {
        if (static_cast<unsigned>(x) < static_cast<unsigned>(Width()) &&
            static_cast<unsigned>(y) < static_cast<unsigned>(Height()))
            return pixels_[Index(x, y)];
        return outer_;
    }
    void WritePixel(int x, int y, TColor32 v) noexcept {
        if (static_cast<unsigned>(x) < static_cast<unsigned>(Width()) &&
            static_cast<unsigned>(y) < static_cast<unsigned>(Height()))
            pixels_[Index(x, y)] = v;
    }

    void Clear();                          // opaque black; nothing on an empty buffer
    void Fill(TColor32 v);                 // every pixel v
    void CopyFrom(const TBitmap32& source);
    // Takes over the size and pixels of a buffer filled elsewhere (a reader's result), without a copy.
    void TakeFrom(TBitmap32& source);

    // Row access for file readers and writers and the picture view; y must be inside the picture.
    TColor32* Row(int y) noexcept { return pixels_.get() + static_cast<std::size_t>(y) * width_; }
    const TColor32* Row(int y) const noexcept { return pixels_.get() + static_cast<std::size_t>(y) * width_; }
    std::size_t PixelCount() const noexcept { return width_ * height_; }

private:
    static constexpr std::size_t kMaxSide = 0x7FFFFFFF;

    std::size_t Index(int x, int y) const noexcept {
        return static_cast<std::size_t>(x) + static_cast<std::size_t>(y) * width_;
    }

    // Not int: a pixel store (32-bit unsigned) may alias an int, which would make the compiler
    // reload the size after every WritePixel and keep the bounds test inside every loop.
    std::size_t width_ = 0;
    std::size_t height_ = 0;
    TColor32 outer_{0x00000000};
    struct FreeStorage {
        void operator()(TColor32* p) const noexcept;
    };
    std::unique_ptr<TColor32[], FreeStorage> pixels_;
};

}  // namespace orbasel
