// Icon files: our own directory parser and DIB decoder; PNG entries go through Qt's PNG reader.

#include <QByteArray>
#include <QImage>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <optional>

#include "picture/icon_image.h"
#include "picture/readers.h"

namespace orbasel::detail {

namespace {

std::uint16_t Le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint32_t Le32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

bool IsPng(Bytes image) { return image.size() >= 8 && std::equal(kPngSignature, kPngSignature + 8, image.begin()); }

struct Entry {
    int width = 0;   // from the directory; 0 there means 256
    int height = 0;
    int depth = 0;   // bits per pixel of the image itself
    Bytes image;
};

// Bits per pixel as the image data states it; the directory's own field is often wrong.
std::optional<int> ImageDepth(Bytes image) {
    if (IsPng(image)) {
        if (image.size() < 8 + 8 + 13) return std::nullopt;
        const int bit_depth = image[24];
        switch (image[25]) {
            case 0: return bit_depth;
            case 2: return 3 * bit_depth;
            case 3: return bit_depth;
            case 4: return 2 * bit_depth;
            case 6: return 4 * bit_depth;
            default: return std::nullopt;
        }
    }
    if (image.size() < 16) return std::nullopt;
    const std::uint32_t header_size = Le32(image.data());
    if (header_size < 40 || header_size > image.size()) return std::nullopt;
    return Le16(image.data() + 12) * std::max<int>(1, Le16(image.data() + 14));
}

std::uint32_t PaletteColour(const std::vector<std::uint32_t>& palette, unsigned index) {
    return index < palette.size() ? palette[index] : 0u;  // an index past the table draws black
}

IconImage DecodeDib(Bytes image) {
    if (image.size() < 40) throw PictureError("Symbolbild zu kurz");
    const std::size_t header_size = Le32(image.data());
    if (header_size < 40 || header_size > image.size()) throw PictureError("Ungültiger Symbolbild-Kopf");
    const std::int32_t width = static_cast<std::int32_t>(Le32(image.data() + 4));
    const std::int32_t double_height = static_cast<std::int32_t>(Le32(image.data() + 8));
    const int bpp = Le16(image.data() + 14);
    const std::uint32_t compression = Le32(image.data() + 16);
    std::uint32_t colours_used = Le32(image.data() + 32);
    if (width <= 0 || width > 65535 || double_height <= 0 || double_height > 2 * 65535)
        throw PictureError("Ungültige Symbolgröße");
    const int height = double_height / 2;
    if (height == 0) throw PictureError("Ungültige Symbolgröße");
    if (static_cast<std::size_t>(width) * static_cast<std::size_t>(height) > kMaxPicturePixels)
        throw PictureError("Symbol zu groß");
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32)
        throw PictureError("Nicht unterstützte Farbtiefe im Symbol");
    if (compression != 0 && !(compression == 3 && bpp == 32)) throw PictureError("Komprimiertes Symbolbild");

    std::size_t offset = header_size;
    std::vector<std::uint32_t> palette;
    if (bpp <= 8) {
        const std::size_t max_colours = std::size_t{1} << bpp;
        const std::size_t count = colours_used == 0 ? max_colours : std::min<std::size_t>(colours_used, 256);
        if (count > (image.size() - offset) / 4) throw PictureError("Farbtabelle des Symbols abgeschnitten");
        palette.resize(count);
        for (std::size_t i = 0; i < count; ++i) palette[i] = Le32(image.data() + offset + 4 * i) & 0xFFFFFFu;
        offset += 4 * count;
    } else if (compression == 3) {
        // Bit-field masks follow a plain 40-byte header; accept only the usual BGRA layout.
        offset += header_size == 40 ? 12 : 0;
    }

    IconImage out;
    out.width = width;
    out.height = height;
    const std::size_t w = static_cast<std::size_t>(width);
    const std::size_t h = static_cast<std::size_t>(height);
    const std::size_t stride = (w * static_cast<std::size_t>(bpp) + 31) / 32 * 4;
    if (offset > image.size() || stride > (image.size() - offset) / h) throw PictureError("Symbolbild abgeschnitten");
    out.colour.resize(w * h);
    bool any_alpha = false;
    for (std::size_t row = 0; row < h; ++row) {
        const std::uint8_t* src = image.data() + offset + (h - 1 - row) * stride;  // stored bottom-up
        std::uint32_t* dst = out.colour.data() + row * w;
        for (std::size_t x = 0; x < w; ++x) {
            switch (bpp) {
                case 1: dst[x] = PaletteColour(palette, (src[x / 8] >> (7 - x % 8)) & 1u); break;
                case 4: dst[x] = PaletteColour(palette, (src[x / 2] >> (x % 2 ? 0 : 4)) & 0xFu); break;
                case 8: dst[x] = PaletteColour(palette, src[x]); break;
                case 24:
                    dst[x] = std::uint32_t{src[3 * x]} | std::uint32_t{src[3 * x + 1]} << 8 |
                             std::uint32_t{src[3 * x + 2]} << 16;
                    break;
                default:
                    dst[x] = Le32(src + 4 * x);
                    any_alpha = any_alpha || (dst[x] >> 24) != 0;
                    break;
            }
        }
    }
    offset += stride * h;

    // The AND mask; rows missing at the end of a short file count as opaque.
    out.mask.assign(w * h, 0);
    const std::size_t mask_stride = (w + 31) / 32 * 4;
    for (std::size_t row = 0; row < h; ++row) {
        const std::size_t row_offset = offset + (h - 1 - row) * mask_stride;
        if (row_offset > image.size() || mask_stride > image.size() - row_offset) continue;
        const std::uint8_t* src = image.data() + row_offset;
        for (std::size_t x = 0; x < w; ++x) out.mask[row * w + x] = (src[x / 8] >> (7 - x % 8)) & 1u;
    }
    // A 32-bit image whose alpha bytes are all zero was made for the mask, not for blending.
    out.has_alpha = any_alpha;
    return out;
}

IconImage DecodePng(Bytes image) {
    const QImage decoded = QImage::fromData(
        QByteArray::fromRawData(reinterpret_cast<const char*>(image.data()), static_cast<qsizetype>(image.size())),
        "PNG");
    if (decoded.isNull()) throw PictureError("PNG-Symbolbild nicht lesbar");
    if (static_cast<std::size_t>(decoded.width()) * static_cast<std::size_t>(decoded.height()) > kMaxPicturePixels)
        throw PictureError("Symbol zu groß");
    const bool alpha = decoded.hasAlphaChannel();
    const QImage argb = decoded.convertToFormat(QImage::Format_ARGB32);
    IconImage out;
    out.width = argb.width();
    out.height = argb.height();
    out.has_alpha = alpha;
    const std::size_t w = static_cast<std::size_t>(out.width);
    out.colour.resize(w * static_cast<std::size_t>(out.height));
    out.mask.assign(out.colour.size(), 0);
    for (int y = 0; y < out.height; ++y) {
        const auto* line = reinterpret_cast<const std::uint32_t*>(argb.constScanLine(y));
        std::copy(line, line + w, out.colour.begin() + static_cast<std::ptrdiff_t>(y * w));
    }
    if (!alpha)
        for (auto& c : out.colour) c |= 0xFF000000u;
    return out;
}

}  // namespace

std::uint32_t BlendChannel(std::uint32_t c, std::uint32_t bg, std::uint32_t a) {
    return (c * a + bg * (255 - a) + 127) / 255;
}

std::uint32_t DrawIconPixel(const IconImage& image, std::size_t index, std::uint32_t bg) {
    const std::uint32_t c = image.colour[index];
    if (image.has_alpha) {
        const std::uint32_t a = c >> 24;
        std::uint32_t out = 0;
        for (int shift = 0; shift <= 16; shift += 8)
            out |= BlendChannel((c >> shift) & 0xFFu, (bg >> shift) & 0xFFu, a) << shift;
        return out;
    }
    const std::uint32_t and_mask = image.mask[index] ? 0xFFFFFFu : 0u;
    return ((bg & and_mask) ^ c) & 0xFFFFFFu;
}

void ReadIcon(Bytes data, TBitmap32& out, const PictureOptions& options) {
    if (data.size() < 6 || Le16(data.data()) != 0 || Le16(data.data() + 2) != 1)
        throw PictureError("Keine Symboldatei");
    const std::size_t count = Le16(data.data() + 4);
    if (count == 0) throw PictureError("Symboldatei ohne Bild");
    if (count > (data.size() - 6) / 16) throw PictureError("Symbolverzeichnis abgeschnitten");

    std::vector<Entry> entries;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* e = data.data() + 6 + 16 * i;
        const std::size_t size = Le32(e + 8);
        const std::size_t offset = Le32(e + 12);
        if (offset > data.size() || size > data.size() - offset) continue;  // an entry outside the file is unusable
        Entry entry;
        entry.width = e[0] == 0 ? 256 : e[0];
        entry.height = e[1] == 0 ? 256 : e[1];
        entry.image = data.subspan(offset, size);
        const auto depth = ImageDepth(entry.image);
        if (!depth) continue;
        entry.depth = *depth;
        entries.push_back(entry);
    }
    if (entries.empty()) throw PictureError("Symboldatei ohne lesbares Bild");

    // Most colours the screen can show first, then nearest to the standard 32 × 32; ties keep file order.
    const int screen = std::max(1, options.screen_bits_per_pixel);
    const auto shown = [screen](const Entry& e) { return std::min(e.depth, screen); };
    const auto distance = [](const Entry& e) { return std::abs(e.width - 32) + std::abs(e.height - 32); };
    const Entry* best = &entries.front();
    for (const Entry& e : entries) {
        if (shown(e) > shown(*best) || (shown(e) == shown(*best) && distance(e) < distance(*best))) best = &e;
    }

    const IconImage image = IsPng(best->image) ? DecodePng(best->image) : DecodeDib(best->image);
    TBitmap32 result;
    result.SetSize(image.width, image.height);
    const std::size_t w = static_cast<std::size_t>(image.width);
    for (int y = 0; y < image.height; ++y) {
        TColor32* row = result.Row(y);
        for (std::size_t x = 0; x < w; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * w + x;
            const std::uint32_t over_white = DrawIconPixel(image, i, 0xFFFFFFu);
            const std::uint32_t over_red = DrawIconPixel(image, i, 0xFF0000u);
            row[x] = TColor32{over_white == over_red ? 0xFF000000u | over_white : over_white};
        }
    }
    out.TakeFrom(result);
}

}  // namespace orbasel::detail
