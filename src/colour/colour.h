#pragma once
// Colour values: TColor (swatches, list items, settings; 0x00BBGGRR, negative = system colour)
// and TColor32 (pixels; 0xAARRGGBB). Distinct types so that neither passes for the other.

#include <cstdint>
#include <string>

namespace orbasel {

struct TColor {
    std::int32_t value = 0;
    friend constexpr bool operator==(TColor, TColor) = default;
};

struct TColor32 {
    std::uint32_t value;
    friend constexpr bool operator==(TColor32, TColor32) = default;
};

inline constexpr TColor clBlack{0x000000};
inline constexpr TColor clMaroon{0x000080};
inline constexpr TColor clOlive{0x008080};
inline constexpr TColor clGray{0x808080};
inline constexpr TColor clRed{0x0000FF};
inline constexpr TColor clLime{0x00FF00};
inline constexpr TColor clYellow{0x00FFFF};
inline constexpr TColor clWhite{0xFFFFFF};
inline constexpr TColor clWindowText{static_cast<std::int32_t>(0x80000008u)};

// The platform's system colour table. Until the window layer installs one, every index is black.
// A plain function: the colour core knows nothing of the window layer that supplies it.
using SystemColorProvider = TColor (*)(int index);
void SetSystemColorProvider(SystemColorProvider provider);
TColor SystemColor(int index);

constexpr TColor32 PackColor32(unsigned red, unsigned green, unsigned blue, unsigned alpha) noexcept {
    return TColor32{(alpha & 0xFFu) << 24 | (red & 0xFFu) << 16 | (green & 0xFFu) << 8 | (blue & 0xFFu)};
}
constexpr unsigned Color32Red(TColor32 p) noexcept { return (p.value & 0xFF0000u) >> 16; }
constexpr unsigned Color32Green(TColor32 p) noexcept { return (p.value & 0xFF00u) >> 8; }
constexpr unsigned Color32Blue(TColor32 p) noexcept { return p.value & 0xFFu; }
constexpr unsigned Color32Alpha(TColor32 p) noexcept { return p.value >> 24; }

constexpr TColor32 GrayColor32(unsigned intensity, unsigned alpha) noexcept {
    return TColor32{(alpha & 0xFFu) << 24 | (intensity & 0xFFu) * 0x010101u};
}

constexpr unsigned Color32Intensity(TColor32 p) noexcept {
    return (61 * Color32Red(p) + 174 * Color32Green(p) + 21 * Color32Blue(p)) >> 8;
}

constexpr TColor Color32ToWinColor(TColor32 p) noexcept {
    return TColor{static_cast<std::int32_t>(Color32Red(p) | Color32Green(p) << 8 | Color32Blue(p) << 16)};
}

// Non-negative colours convert without the system table; only stored settings can be negative.
inline TColor32 WinColorToColor32(TColor c) {
    if (c.value < 0) c = SystemColor(c.value & 0xFF);
    const auto v = static_cast<std::uint32_t>(c.value);
    return TColor32{0xFF000000u | (v & 0xFFu) << 16 | (v & 0xFF00u) | (v >> 16 & 0xFFu)};
}

TColor32 HslToColor32(int hue, int saturation, int lightness) noexcept;

TColor ContrastColor(TColor background) noexcept;
std::string PadNumber3(int n);
std::string PadNumber2(int n);
std::string ColorToText(TColor c);

// "#RRGGBB" (case-insensitive) to a TColor; false when the text is not that form.
bool ParseHexColor(const std::string& text, TColor& out);

}  // namespace orbasel
