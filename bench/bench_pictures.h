#pragma once
// Pictures the benchmarks make: a 26-megapixel scan of many colours, and line art of 36 megapixels
// (7360 x 4912, a full-frame camera) as palette indexes, written as BMP of each layout.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "colour/bitmap32.h"

namespace orbasel::bench {

// 6240 x 4160, a 600 dpi A4 scan; hardly two neighbours alike.
inline void DrawScan(TBitmap32& b) {
    constexpr int kWidth = 6240, kHeight = 4160;
    b.SetSize(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y) {
        TColor32* row = b.Row(y);
        for (int x = 0; x < kWidth; ++x)
            row[x] = PackColor32(static_cast<unsigned>(x * 7 + y), static_cast<unsigned>(x ^ y),
                                 static_cast<unsigned>(y * 3), 0xFF);
    }
}

constexpr int kLineArtWidth = 7360, kLineArtHeight = 4912;

// Line art as palette indexes: 0 paper, 1 stroke, and flat areas in the other colours.
inline unsigned PaletteIndex(int x, int y, unsigned colours) {
    if ((x + 2 * y) % 397 < 4 || (3 * x - y + 100000) % 523 < 3) return 1;
    if (colours > 2 && (x / 620 + y / 660) % 3 == 0) return 2 + static_cast<unsigned>(x / 620 + 3 * (y / 660)) % (colours - 2);
    return 0;
}

inline std::uint32_t PaletteColour(unsigned i) { return i == 0 ? 0xFFFFFFu : i == 1 ? 0u : (0x10305070u * i) & 0xFFFFFFu; }

// File and info header, with the palette of PaletteColour when bpp has one.
inline std::string BmpHeader(int width, int height, int bpp, std::uint32_t compression, std::size_t pixel_bytes) {
    const unsigned colours = bpp <= 8 ? 1u << bpp : 0u;
    std::string bytes(54 + 4 * std::size_t{colours}, '\0');
    const auto put32 = [&](std::size_t at, std::uint32_t v) { std::memcpy(&bytes[at], &v, 4); };
    bytes[0] = 'B', bytes[1] = 'M';
    put32(2, static_cast<std::uint32_t>(bytes.size() + pixel_bytes));
    put32(10, static_cast<std::uint32_t>(bytes.size())), put32(14, 40);
    put32(18, static_cast<std::uint32_t>(width)), put32(22, static_cast<std::uint32_t>(height));
    put32(26, 1u | static_cast<std::uint32_t>(bpp) << 16), put32(30, compression);
    put32(34, static_cast<std::uint32_t>(pixel_bytes)), put32(46, colours);
    for (unsigned i = 0; i < colours; ++i) put32(54 + 4 * i, PaletteColour(i));
    return bytes;
}

// The line art at 1, 4 or 8 bits a pixel, or in its colours at 24 or 32.
inline std::string UncompressedBmp(int bpp) {
    const std::size_t stride = (std::size_t{kLineArtWidth} * static_cast<std::size_t>(bpp) + 31) / 32 * 4;
    std::string pixels(stride * kLineArtHeight, '\0');
    const unsigned colours = bpp >= 24 ? 256 : 1u << bpp;
    for (int y = 0; y < kLineArtHeight; ++y) {
        auto* row = reinterpret_cast<unsigned char*>(&pixels[stride * static_cast<std::size_t>(kLineArtHeight - 1 - y)]);
        for (int x = 0; x < kLineArtWidth; ++x) {
            const unsigned i = PaletteIndex(x, y, colours);
            if (bpp >= 24) {
                const std::uint32_t v = 0xFF000000u | PaletteColour(i);
                std::memcpy(row + (bpp / 8) * x, &v, static_cast<std::size_t>(bpp / 8));
            } else {
                const int per_byte = 8 / bpp;
                row[x / per_byte] |= static_cast<unsigned char>(i << (8 - bpp * (x % per_byte + 1)));
            }
        }
    }
    return BmpHeader(kLineArtWidth, kLineArtHeight, bpp, 0, pixels.size()) + pixels;
}

// The line art run-length coded, runs of one index; 4 bits a pixel when bpp is 4 (both nibbles the
// same index).
inline std::string RleBmp(int bpp) {
    const unsigned colours = 1u << bpp;
    std::string data;
    for (int y = kLineArtHeight - 1; y >= 0; --y) {
        int x = 0;
        while (x < kLineArtWidth) {
            const unsigned i = PaletteIndex(x, y, colours);
            int n = 1;
            while (x + n < kLineArtWidth && n < 255 && PaletteIndex(x + n, y, colours) == i) ++n;
            data += static_cast<char>(n);
            data += static_cast<char>(bpp == 4 ? (i << 4 | i) : i);
            x += n;
        }
        data += std::string("\0\0", 2);
    }
    data += std::string("\0\1", 2);
    return BmpHeader(kLineArtWidth, kLineArtHeight, bpp, bpp == 8 ? 1 : 2, data.size()) + data;
}

}  // namespace orbasel::bench
