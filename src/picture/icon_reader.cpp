// Icon files: our own directory parser, the shared bitmap decoder for the images; PNG entries go
// through Qt's PNG reader.

#include <QByteArray>
#include <QImage>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "picture/dib_decoder.h"
#include "picture/icon_image.h"
#include "picture/readers.h"

namespace orbasel::detail {

namespace {

constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

bool IsPng(Bytes image) { return image.size() >= 8 && std::equal(kPngSignature, kPngSignature + 8, image.begin()); }

struct Entry {
    int width = 0;   // from the directory; 0 there means 256
    int height = 0;
    std::int64_t depth = 0;  // bits per pixel of the image itself: planes × bit count, in 64 bits
    Bytes image;
};

// Bits per pixel as the image data states it; the directory's own field is often wrong.
std::optional<std::int64_t> ImageDepth(Bytes image) {
    const ByteReader r(image);
    if (IsPng(image)) {
        if (image.size() < 8 + 8 + 13) return std::nullopt;
        const int bit_depth = r.U8(24);
        switch (r.U8(25)) {
            case 0: return bit_depth;
            case 2: return 3 * bit_depth;
            case 3: return bit_depth;
            case 4: return 2 * bit_depth;
            case 6: return 4 * bit_depth;
            default: return std::nullopt;
        }
    }
    if (image.size() < 16) return std::nullopt;
    const std::uint32_t header_size = r.U32(0);
    if (header_size < 40 || header_size > image.size()) return std::nullopt;
    // Both fields are 16 bits; their product does not fit an int.
    return std::int64_t{r.U16(12)} * std::max<std::int64_t>(1, r.U16(14));
}

DibRules IconRules(const PictureOptions& options) {
    DibRules rules;
    rules.max_pixels = options.max_pixels;
    rules.max_side = 65535;
    rules.depths = DibSet({1, 4, 8, 24, 32});
    rules.compressions = DibSet({kDibRgb, kDibBitFields});
    // Bit fields only in the usual blue, green, red, alpha layout, so the masks are not read.
    rules.bitfield_masks = false;
    rules.alpha = DibAlpha::Uncompressed32;
    rules.colour_alpha = 0;
    rules.double_height = true;
    return rules;
}

const char* IconMessage(DibFault fault) {
    switch (fault) {
        case DibFault::Size: return "Ungültige Symbolgröße";
        case DibFault::TooBig: return "Symbol zu groß";
        case DibFault::Depth: return "Nicht unterstützte Farbtiefe im Symbol";
        case DibFault::Compression: return "Komprimiertes Symbolbild";
        default: return "Ungültiger Symbolbild-Kopf";
    }
}

// Header, colour table, colour rows and the AND mask, all bottom-up, in one block.
IconImage DecodeDib(Bytes image, const PictureOptions& options) {
    const ByteReader r(image);
    Dib dib;
    try {
        dib = ReadDibHeader(r, 0, IconRules(options));
    } catch (const DibError& e) {
        throw PictureError(IconMessage(e.fault));
    } catch (const OutOfBytes&) {
        throw PictureError("Symbolbild zu kurz");
    }
    if (dib.Empty()) throw PictureError("Ungültige Symbolgröße");
    const std::size_t rows_at = PackedDibRowsOffset(dib);
    if (rows_at > image.size())
        throw PictureError(dib.bpp <= 8 ? "Farbtabelle des Symbols abgeschnitten" : "Symbolbild abgeschnitten");
    ReadDibPalette(dib, r, rows_at);  // an index past the table draws black
    const std::size_t pixel_bytes = dib.PixelBytes();
    if (pixel_bytes > image.size() - rows_at) throw PictureError("Symbolbild abgeschnitten");

    const auto w = static_cast<std::size_t>(dib.width);
    const auto h = static_cast<std::size_t>(dib.height);
    TBitmap32 colour;
    colour.SetSize(static_cast<int>(w), static_cast<int>(h));
    MemoryRows rows(r.Sub(rows_at, pixel_bytes), dib);
    DecodeDibRows(dib, rows, DibTarget{colour.Row(0), w});

    IconImage out;
    out.width = static_cast<int>(w);
    out.height = static_cast<int>(h);
    out.colour.resize(w * h);
    bool any_alpha = false;
    for (std::size_t i = 0; i < out.colour.size(); ++i) {
        out.colour[i] = colour.Row(0)[i].value;
        any_alpha = any_alpha || (out.colour[i] >> 24) != 0;
    }

    // The AND mask; rows missing at the end of a short file count as opaque.
    out.mask.assign(w * h, 0);
    const std::size_t mask_at = rows_at + pixel_bytes;
    const std::size_t mask_stride = (w + 31) / 32 * 4;
    for (std::size_t row = 0; row < h; ++row) {
        const std::size_t row_offset = mask_at + (h - 1 - row) * mask_stride;
        if (!r.Has(row_offset, mask_stride)) continue;
        const Bytes bits = r.Sub(row_offset, mask_stride);
        for (std::size_t x = 0; x < w; ++x) out.mask[row * w + x] = (bits[x / 8] >> (7 - x % 8)) & 1u;
    }
    // A 32-bit image whose alpha bytes are all zero was made for the mask, not for blending.
    out.has_alpha = any_alpha;
    return out;
}

// Qt's PNG reader has libpng allocate, and clear, whatever a chunk's length claims before it finds
// the data missing: gigabytes for a few damaged bytes. Every chunk must lie inside the image, and
// the stated size within the cap, before the reader sees it.
void CheckPngChunks(Bytes image, const PictureOptions& options) {
    const ByteReader reader(image);
    const auto is = [](Bytes chunk, std::string_view type) {
        return std::equal(type.begin(), type.end(), chunk.begin() + 4);
    };
    std::size_t at = 8;
    for (bool first = true;; first = false) {
        Bytes chunk;  // length, type, data and check sum
        try {
            chunk = reader.Sub(at, 12 + std::size_t{reader.U32BE(at)});
        } catch (const OutOfBytes&) {
            throw PictureError("PNG-Symbolbild abgeschnitten");
        }
        if (first) {
            if (!is(chunk, "IHDR") || chunk.size() < 20) throw PictureError("PNG-Symbolbild nicht lesbar");
            const ByteReader header(chunk);
            if (std::uint64_t{header.U32BE(8)} * header.U32BE(12) > options.max_pixels)
                throw PictureError("Symbol zu groß");
        }
        if (is(chunk, "IEND")) return;
        at += chunk.size();
    }
}

IconImage DecodePng(Bytes image, const PictureOptions& options) {
    CheckPngChunks(image, options);
    const QImage decoded = QImage::fromData(
        QByteArray::fromRawData(reinterpret_cast<const char*>(image.data()), static_cast<qsizetype>(image.size())),
        "PNG");
    if (decoded.isNull()) throw PictureError("PNG-Symbolbild nicht lesbar");
    if (static_cast<std::size_t>(decoded.width()) * static_cast<std::size_t>(decoded.height()) > options.max_pixels)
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
    const ByteReader file(data);
    if (data.size() < 6 || file.U16(0) != 0 || file.U16(2) != 1) throw PictureError("Keine Symboldatei");
    const std::size_t count = file.U16(4);
    if (count == 0) throw PictureError("Symboldatei ohne Bild");
    if (count > (data.size() - 6) / 16) throw PictureError("Symbolverzeichnis abgeschnitten");

    std::vector<Entry> entries;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = 6 + 16 * i;
        const std::size_t size = file.U32(at + 8);
        const std::size_t offset = file.U32(at + 12);
        if (!file.Has(offset, size)) continue;  // an entry outside the file is unusable
        Entry entry;
        entry.width = file.U8(at) == 0 ? 256 : file.U8(at);
        entry.height = file.U8(at + 1) == 0 ? 256 : file.U8(at + 1);
        entry.image = file.Sub(offset, size);
        const auto depth = ImageDepth(entry.image);
        if (!depth) continue;
        entry.depth = *depth;
        entries.push_back(entry);
    }
    if (entries.empty()) throw PictureError("Symboldatei ohne lesbares Bild");

    // Most colours the screen can show first, then nearest to the standard 32 × 32; ties keep file order.
    const std::int64_t screen = std::max(1, options.screen_bits_per_pixel);
    const auto shown = [screen](const Entry& e) { return std::min(e.depth, screen); };
    const auto distance = [](const Entry& e) { return std::abs(e.width - 32) + std::abs(e.height - 32); };
    const Entry* best = &entries.front();
    for (const Entry& e : entries) {
        if (shown(e) > shown(*best) || (shown(e) == shown(*best) && distance(e) < distance(*best))) best = &e;
    }

    const IconImage image = IsPng(best->image) ? DecodePng(best->image, options) : DecodeDib(best->image, options);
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
