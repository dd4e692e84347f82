#pragma once
// Decoded icon image and the display's drawing rules, shared by the icon reader and its tests.

#include <cstdint>
#include <vector>

#include "colour/bitmap32.h"

namespace orbasel::detail {

struct IconImage {
    int width = 0;
    int height = 0;
    // Top row first. Colours 0xAARRGGBB; alpha counts only when has_alpha is set.
    std::vector<std::uint32_t> colour;
    std::vector<std::uint8_t> mask;  // 1 = background shows through (AND mask bit)
    bool has_alpha = false;
};

// Draws the image over the opaque background `bg` (0xRRGGBB) the way the display does:
// with an alpha channel it blends by alpha, otherwise dst = (bg AND mask) XOR colour.
std::uint32_t DrawIconPixel(const IconImage& image, std::size_t index, std::uint32_t bg);

// Rounding of the blend: nearest integer of (c·a + bg·(255 − a)) / 255 per channel.
std::uint32_t BlendChannel(std::uint32_t c, std::uint32_t bg, std::uint32_t a);

}  // namespace orbasel::detail
