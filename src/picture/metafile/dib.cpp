/*
 * Decodes metafile bitmaps into 32-bit images under one fixed set of header limits. The header
 * comes first, then the colour table, then the rows, because each step needs what the one before
 * it learned. A packed block is only split at its row offset and then takes the same path. Errors
 * raised while parsing end as a null image, so callers test the result instead of catching.
 */
#include "picture/metafile/dib.h"

#include "picture/dib_decoder.h"

namespace orbasel::metafile {

namespace {

using detail::Dib;

// Pictures inside a metafile are small in practice; this also bounds hostile headers.
constexpr std::size_t kMaxDibPixels = std::size_t{1} << 26;

detail::DibRules Rules(bool keep_alpha) {
    detail::DibRules rules;
    rules.max_pixels = kMaxDibPixels;
    rules.max_side = 65536;
    rules.depths = detail::DibSet({1, 4, 8, 16, 24, 32});
    // Run-length, JPEG and PNG bitmaps are not drawn.
    rules.compressions = detail::DibSet({detail::kDibRgb, detail::kDibBitFields, detail::kDibAlphaBitFields});
    rules.alpha = keep_alpha ? detail::DibAlpha::AlphaMask : detail::DibAlpha::None;
    rules.widening = detail::DibWidening::KeepTopBits;
    return rules;
}

QImage Decode(const Dib& dib, Bytes bits) {
    // Too few row bytes reject the whole bitmap. The test must precede first(), which requires
    // that many bytes to exist.
    if (dib.Empty() || dib.PixelBytes() > bits.size()) return {};
    QImage image(static_cast<int>(dib.width), static_cast<int>(dib.height), QImage::Format_ARGB32);
    if (image.isNull()) return {};
    detail::MemoryRows rows(bits.first(dib.PixelBytes()), dib);
    // Format_ARGB32 pixels are 0xAARRGGBB words, as TColor32 is.
    detail::DecodeDibRows(dib, rows,
                          detail::DibTarget{reinterpret_cast<TColor32*>(image.bits()),
                                            static_cast<std::size_t>(image.bytesPerLine()) / sizeof(TColor32)});
    return image;
}

}  // namespace

QImage DecodeDib(Bytes info_bytes, Bytes bits, bool keep_alpha) {
    try {
        const Record info(info_bytes);
        Dib dib = detail::ReadDibHeader(info, 0, Rules(keep_alpha));
        detail::ReadDibPalette(dib, info, info.size());
        return Decode(dib, bits);
    } catch (const detail::DibError&) {
        return {};
    } catch (const BadRecord&) {
        return {};
    }
}

QImage DecodePackedDib(Bytes packed) {
    std::size_t rows_at;
    try {
        rows_at = detail::PackedDibRowsOffset(detail::ReadDibHeader(Record(packed), 0, Rules(false)));
    } catch (const detail::DibError&) {
        return {};
    } catch (const BadRecord&) {
        return {};
    }
    // An offset equal to the block size passes and leaves an empty row span, which Decode then
    // rejects. A larger one would break first() and subspan().
    if (rows_at > packed.size()) return {};
    return DecodeDib(packed.first(rows_at), packed.subspan(rows_at));
}

}  // namespace orbasel::metafile
