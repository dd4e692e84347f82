/*
 * Converts colours between numbers, text and the two pixel layouts, and picks readable contrasts.
 * The system colour provider is the only state kept between calls.
 */
#include "colour/colour.h"

namespace orbasel {

namespace {
SystemColorProvider provider = nullptr;
}  // namespace

void SetSystemColorProvider(SystemColorProvider p) { provider = p; }

TColor SystemColor(int index) {
    TColor c = provider ? provider(index) : clBlack;
    // A provider must not hand back another system colour; that would recurse.
    if (c.value < 0) c = clBlack;
    return c;
}

// Example: H=40, S=255, L=127 gives V=253, M=1, H6=240, so sector 0 with F=240, K=236 and the
// result r=253, g=237, b=1.
TColor32 HslToColor32(int H, int S, int L) noexcept {
    // 32-bit signed arithmetic, as the crosshair pulse expects; only the hue product is widened,
    // so that no hue outside 0..255 can wrap back into a sector.
    int V = L <= 127 ? ((S + 256) * L) >> 8 : L + S - (L * S) / 255;
    if (V <= 0) return TColor32{0};
    // L is the midpoint of the largest channel V and the smallest channel M.
    const int M = 2 * L - V;
    const std::int64_t H6 = 6 * static_cast<std::int64_t>(H);
    // Hue 255 gives 1530 and passes; 256 gives 1536 and returns 0.
    if (H6 < 0 || H6 >= 6 * 256) return TColor32{0};
    const int F = static_cast<int>(H6 & 0xFF);
    const int K = ((V - M) * F) >> 8;
    const int Mid1 = M + K;
    const int Mid2 = V - K;
    int r, g, b;
    switch (H6 >> 8) {
        case 0: r = V; g = Mid1; b = M; break;
        case 1: r = Mid2; g = V; b = M; break;
        case 2: r = M; g = V; b = Mid1; break;
        case 3: r = M; g = Mid2; b = V; break;
        case 4: r = Mid1; g = M; b = V; break;
        case 5: r = V; g = M; b = Mid2; break;
        default: return TColor32{0};
    }
    // Alpha is 0 here, unlike the opaque result of WinColorToColor32.
    return PackColor32(static_cast<unsigned>(r), static_cast<unsigned>(g), static_cast<unsigned>(b), 0);
}

TColor ContrastColor(TColor t) noexcept {
    const auto v = static_cast<std::uint32_t>(t.value);
    // A plain mean, not the weighted intensity: clLime gives 85 and so gets white, as does clGray
    // with exactly 128.
    const unsigned q = ((v & 0xFF) + (v >> 8 & 0xFF) + (v >> 16 & 0xFF)) / 3;
    return q <= 128 ? clWhite : clBlack;
}

std::string PadNumber3(int n) {
    std::string s = std::to_string(n);
    if (s.size() == 1) return "00" + s;
    if (s.size() == 2) return "0" + s;
    return s;
}

std::string PadNumber2(int n) {
    std::string s = std::to_string(n);
    return s.size() == 1 ? "0" + s : s;
}

std::string ColorToText(TColor c) {
    const auto v = static_cast<std::uint32_t>(c.value);
    return "R=" + PadNumber3(static_cast<int>(v & 0xFF)) + " G=" + PadNumber3(static_cast<int>(v >> 8 & 0xFF)) +
           " B=" + PadNumber3(static_cast<int>(v >> 16 & 0xFF));
}

// `out` is written only on success, so a caller's default survives a malformed text.
bool ParseHexColor(const std::string& text, TColor& out) {
    if (text.size() != 7 || text[0] != '#') return false;
    std::uint32_t rgb = 0;
    for (std::size_t i = 1; i < 7; ++i) {
        const char ch = text[i];
        unsigned d;
        if (ch >= '0' && ch <= '9') d = static_cast<unsigned>(ch - '0');
        else if (ch >= 'a' && ch <= 'f') d = static_cast<unsigned>(ch - 'a' + 10);
        else if (ch >= 'A' && ch <= 'F') d = static_cast<unsigned>(ch - 'A' + 10);
        else return false;
        rgb = rgb << 4 | d;
    }
    // Swaps red and blue for TColor: "#FF8000" is read as 0xFF8000 and stored as 0x0080FF.
    out = TColor{static_cast<std::int32_t>((rgb >> 16) | (rgb & 0xFF00) | (rgb & 0xFF) << 16)};
    return true;
}

}  // namespace orbasel
