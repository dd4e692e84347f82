#include "picture/metafile/dib.h"

#include <algorithm>
#include <bit>
#include <vector>

namespace orbasel::metafile {

namespace {

// Pictures inside a metafile are small in practice; this also bounds hostile headers.
constexpr std::size_t kMaxDibPixels = std::size_t{1} << 26;

struct Mask {
    std::uint32_t mask = 0;
    int shift = 0;
    int bits = 0;
};

Mask MakeMask(std::uint32_t m) {
    Mask r;
    r.mask = m;
    if (m == 0) return r;
    r.shift = std::countr_zero(m);
    r.bits = std::popcount(m >> r.shift);
    return r;
}

std::uint32_t Widen(std::uint32_t v, const Mask& m) {
    if (m.mask == 0) return 0;
    v = (v & m.mask) >> m.shift;
    if (m.bits >= 8) return v >> (m.bits - 8);
    const std::uint32_t max = (1u << m.bits) - 1;
    return (v * 255 + max / 2) / max;
}

}  // namespace

QImage DecodeDib(Bytes info_bytes, Bytes bits_bytes, bool keep_alpha) {
    const Record info(info_bytes);
    const Record bits(bits_bytes);
    if (!info.Has(0, 12)) return {};
    const std::uint32_t header_size = info.U32(0);
    std::int64_t width, height;
    int bpp;
    std::uint32_t compression = 0, colours_used = 0;
    std::size_t table_entry = 4;
    if (header_size == 12) {
        width = info.U16(4);
        height = info.I16(6);
        bpp = info.U16(10);
        table_entry = 3;
    } else if (header_size >= 40 && info.Has(0, 40)) {
        width = info.I32(4);
        height = info.I32(8);
        bpp = info.U16(14);
        compression = info.U32(16);
        colours_used = info.U32(32);
    } else {
        return {};
    }
    const bool top_down = height < 0;
    if (top_down) height = -height;
    if (width <= 0 || height <= 0 || width > 65536 || height > 65536) return {};
    if (static_cast<std::size_t>(width) * static_cast<std::size_t>(height) > kMaxDibPixels) return {};
    if (compression != 0 && compression != 3 && compression != 6) return {};  // RLE, JPEG, PNG: not drawn
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return {};

    std::size_t offset = header_size;
    Mask red = MakeMask(0x7C00), green = MakeMask(0x03E0), blue = MakeMask(0x001F), alpha;
    if (bpp == 32) {
        red = MakeMask(0xFF0000);
        green = MakeMask(0xFF00);
        blue = MakeMask(0xFF);
        alpha = MakeMask(0xFF000000);
    }
    if (compression == 3 || compression == 6) {
        if (bpp != 16 && bpp != 32) return {};
        // Masks sit in the header from version 4 on, or right after a 40-byte header.
        const std::size_t at = header_size >= 52 ? 40 : header_size;
        if (!info.Has(at, 12)) return {};
        red = MakeMask(info.U32(at));
        green = MakeMask(info.U32(at + 4));
        blue = MakeMask(info.U32(at + 8));
        alpha = MakeMask(compression == 6 && info.Has(at, 16) ? info.U32(at + 12)
                         : header_size >= 56                 ? info.U32(52)
                                                             : 0);
        if (header_size == 40) offset += compression == 6 ? 16 : 12;
    }
    std::vector<QRgb> palette;
    if (bpp <= 8) {
        const std::size_t count =
            colours_used == 0 ? (std::size_t{1} << bpp) : std::min<std::size_t>(colours_used, 256);
        const std::size_t available = info.Has(offset, 0) ? (info.size() - offset) / table_entry : 0;
        palette.resize(std::size_t{1} << bpp, qRgb(0, 0, 0));
        for (std::size_t i = 0; i < std::min({count, available, palette.size()}); ++i) {
            const std::size_t at = offset + i * table_entry;
            palette[i] = qRgb(info.U8(at + 2), info.U8(at + 1), info.U8(at));
        }
    }

    const std::size_t w = static_cast<std::size_t>(width), h = static_cast<std::size_t>(height);
    const std::size_t stride = (w * static_cast<std::size_t>(bpp) + 31) / 32 * 4;
    if (stride == 0 || bits.size() / stride < h) return {};
    QImage image(static_cast<int>(w), static_cast<int>(h), QImage::Format_ARGB32);
    if (image.isNull()) return {};
    const bool use_alpha = keep_alpha && alpha.mask != 0;
    for (std::size_t row = 0; row < h; ++row) {
        const std::uint8_t* src = bits_bytes.data() + (top_down ? row : h - 1 - row) * stride;
        auto* dst = reinterpret_cast<QRgb*>(image.scanLine(static_cast<int>(row)));
        for (std::size_t x = 0; x < w; ++x) {
            QRgb c;
            switch (bpp) {
                case 1: c = palette[(src[x / 8] >> (7 - x % 8)) & 1u]; break;
                case 4: c = palette[(src[x / 2] >> (x % 2 ? 0 : 4)) & 0xFu]; break;
                case 8: c = palette[src[x]]; break;
                case 24: c = qRgb(src[3 * x + 2], src[3 * x + 1], src[3 * x]); break;
                default: {
                    const std::uint32_t v = bpp == 16 ? std::uint32_t{src[2 * x]} | std::uint32_t{src[2 * x + 1]} << 8
                                                      : std::uint32_t{src[4 * x]} | std::uint32_t{src[4 * x + 1]} << 8 |
                                                            std::uint32_t{src[4 * x + 2]} << 16 |
                                                            std::uint32_t{src[4 * x + 3]} << 24;
                    c = qRgba(static_cast<int>(Widen(v, red)), static_cast<int>(Widen(v, green)),
                              static_cast<int>(Widen(v, blue)), use_alpha ? static_cast<int>(Widen(v, alpha)) : 255);
                    break;
                }
            }
            dst[x] = c;
        }
    }
    return image;
}

QImage DecodePackedDib(Bytes packed) {
    const Record r(packed);
    if (!r.Has(0, 12)) return {};
    const std::uint32_t header_size = r.U32(0);
    std::size_t table = 0;
    if (header_size == 12) {
        const int bpp = r.U16(10);
        table = bpp <= 8 ? (std::size_t{3} << bpp) : 0;
    } else if (header_size >= 40 && r.Has(0, 40)) {
        const int bpp = r.U16(14);
        const std::uint32_t compression = r.U32(16);
        const std::uint32_t used = r.U32(32);
        if (bpp <= 8) table = 4 * (used == 0 ? (std::size_t{1} << bpp) : std::min<std::size_t>(used, 256));
        if ((compression == 3 || compression == 6) && header_size == 40) table = compression == 6 ? 16 : 12;
    } else {
        return {};
    }
    if (header_size > packed.size() || table > packed.size() - header_size) return {};
    const std::size_t bits_at = header_size + table;
    return DecodeDib(packed.first(bits_at), packed.subspan(bits_at));
}

}  // namespace orbasel::metafile
