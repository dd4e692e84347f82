#pragma once
// The line-art page of the pass benchmarks: 26 megapixels (about A4 at 600 dpi), flat colours in a
// few hundred regions with 2 to 4 pixel black outlines.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "colour/bitmap32.h"

namespace orbasel::bench {

constexpr int kWidth = 4288;
constexpr int kHeight = 6080;  // 26.07 MP
constexpr TColor32 kLine{0xFF000000};

// Jittered grid Voronoi: each region flat, black where a pixel lies within half the band width of
// the border between its two nearest seeds. The band is 2 pixels wide at the top left and grows to
// 4 at the bottom right.
inline void MakePage(TBitmap32& page) {
    constexpr int kCell = 256;
    const int gw = (kWidth + kCell - 1) / kCell, gh = (kHeight + kCell - 1) / kCell;
    std::mt19937 rng(12345);
    std::uniform_real_distribution<float> jitter(0.1f, 0.9f);
    struct Seed {
        float x, y;
        TColor32 colour;
    };
    std::vector<Seed> seeds;
    for (int j = 0; j < gh; ++j)
        for (int i = 0; i < gw; ++i) {
            const std::uint32_t rgb = static_cast<std::uint32_t>(rng()) & 0xFFFFFF;
            seeds.push_back({(static_cast<float>(i) + jitter(rng)) * kCell, (static_cast<float>(j) + jitter(rng)) * kCell,
                             TColor32{0xFF000000u | (rgb == 0 ? 1u : rgb)}});
        }
    page.SetSize(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y) {
        TColor32* row = page.Row(y);
        const int cj = y / kCell;
        for (int x = 0; x < kWidth; ++x) {
            const int ci = x / kCell;
            float d1 = 1e30f, d2 = 1e30f;
            const Seed* s1 = nullptr;
            const Seed* s2 = nullptr;
            for (int j = std::max(cj - 1, 0); j <= std::min(cj + 1, gh - 1); ++j)
                for (int i = std::max(ci - 1, 0); i <= std::min(ci + 1, gw - 1); ++i) {
                    const Seed& s = seeds[static_cast<std::size_t>(j * gw + i)];
                    const float dx = s.x - static_cast<float>(x), dy = s.y - static_cast<float>(y);
                    const float d = dx * dx + dy * dy;
                    if (d < d1) {
                        d2 = d1;
                        s2 = s1;
                        d1 = d;
                        s1 = &s;
                    } else if (d < d2) {
                        d2 = d;
                        s2 = &s;
                    }
                }
            const float band = 2.0f + 2.0f * static_cast<float>(x + y) / static_cast<float>(kWidth + kHeight);
            // Distance to the perpendicular bisector of the two seeds.
            const float sx = s2->x - s1->x, sy = s2->y - s1->y;
            const float to_border = (d2 - d1) / (2.0f * std::sqrt(sx * sx + sy * sy));
            row[x] = to_border < band / 2 ? kLine : s1->colour;
        }
    }
}

}  // namespace orbasel::bench
