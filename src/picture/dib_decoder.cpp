/*
 * Turns a stored bitmap's header, colour table and pixel data into 32-bit pixels, with the limits
 * and variations set by the caller's DibRules. ReadDibHeader checks the header and builds a Dib,
 * which the other functions share: ReadDibPalette adds the colours, then DecodeDibRows handles
 * plain rows from a RowSource and DecodeDibRle a compressed stream. The order matters, because the
 * decoders trust the Dib's sizes, depth and masks without checking them again, and the caller must
 * have sized the target to match. Broken rules end in a DibError, reads outside the block in
 * OutOfBytes.
 */
#include "picture/dib_decoder.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <vector>

namespace orbasel::detail {

namespace {

[[noreturn]] void Fault(DibFault fault, const std::string& why) { throw DibError(fault, why); }

// The member may be any 32-bit number from a file, and a shift by 64 or more is undefined, so
// larger values count as not in the set.
bool In(std::uint64_t set, std::uint64_t member) { return member < 64 && (set >> member & 1) != 0; }

bool BitFields(std::uint32_t compression) {
    return compression == kDibBitFields || compression == kDibAlphaBitFields;
}

// Calls decode(source row, target row) for every row, in file order.
template <class Decode>
void EachRow(const Dib& dib, RowSource& rows, DibTarget out, Decode decode) {
    // Next() is called exactly once per row, since a source may only move forward, and its bytes
    // are used before the next call, as FileRows refills one buffer. In a bottom-up picture of
    // height 3 the stored rows 0, 1, 2 land in target rows 2, 1, 0.
    for (std::int64_t row = 0; row < dib.height; ++row) {
        const Bytes src = rows.Next();
        decode(src.data(), out.Row(dib.top_down ? row : dib.height - 1 - row));
    }
}

}  // namespace

// Splits a mask into the position and the size of its field: 0x7C00 gives shift 10 and field 31.
// An empty mask keeps the default members; callers test the mask for 0 where that matters.
DibChannel::DibChannel(std::uint32_t m, DibWidening widening) : mask(m) {
    if (m == 0) return;
    shift = std::countr_zero(m);
    const std::uint32_t field = m >> shift;
    if (widening == DibWidening::Round) {
        if (field != 255) max = field;
        return;
    }
    // Here the field is measured in bits. Ten bits give drop = 2, five bits give max = 31, and
    // exactly eight give drop = 0 and leave max alone.
    const int bits = std::popcount(field);
    if (bits >= 8) drop = bits - 8;
    else max = (std::uint64_t{1} << bits) - 1;
}

// Reads the header at `at` and returns a Dib whose sides are non-negative and within the rules.
// rows_at, the start of the pixel data, is consulted only when the rules expect a file header. The
// palette is left to ReadDibPalette, which needs header_end from here.
Dib ReadDibHeader(const ByteReader& b, std::size_t at, const DibRules& rules, std::size_t rows_at) {
    Dib d;
    d.colour_alpha = rules.colour_alpha;
    d.short_last_row = rules.short_last_row;
    const std::uint32_t header_size = b.U32(at);
    std::int64_t height = 0;
    std::uint32_t masks[4] = {};
    if (header_size == 12) {
        d.core = true;
        d.width = b.U16(at + 4);
        height = b.U16(at + 6);
        if (rules.file_header && b.U16(at + 8) != 1) Fault(DibFault::Header, "Anzahl der Ebenen ist nicht 1");
        d.bpp = b.U16(at + 10);
        d.header_end = at + 12;
    } else if (rules.file_header ? header_size >= 16 && header_size <= 124 + 1024 : header_size >= 40) {
        // Sizes 40, 52, 56 and from 108 up are taken as Windows headers, the rest as OS/2 ones.
        // The distinction matters because OS/2 gives the compression numbers from kDibBitFields on
        // other meanings.
        const bool os2 = rules.file_header && header_size != 40 && header_size != 52 && header_size != 56 &&
                         header_size < 108;
        b.Need(at, rules.file_header ? header_size : 40);
        // OS/2 2.x headers may stop after any field; what they leave out counts as zero.
        const auto field = [&](std::size_t offset, std::size_t size) -> std::uint32_t {
            // A 16-byte header ends just after the depth (14 + 2 = 16), so its compression and
            // colours_used come out as 0.
            if (offset + size > header_size) return 0;
            return size == 2 ? b.U16(at + offset) : b.U32(at + offset);
        };
        const auto w = static_cast<std::int32_t>(field(4, 4));
        const auto h = static_cast<std::int32_t>(field(8, 4));
        if (rules.file_header && field(12, 2) != 1) Fault(DibFault::Header, "Anzahl der Ebenen ist nicht 1");
        d.bpp = field(14, 2);
        d.compression = field(16, 4);
        d.colours_used = field(32, 4);
        if (w < 0) Fault(DibFault::Size, "negative Breite");
        // The smallest 32-bit value has no positive counterpart that fits 32 bits, so it is
        // refused before the sign is turned into top_down.
        if (h == std::numeric_limits<std::int32_t>::min()) Fault(DibFault::Size, "ungültige Höhe");
        d.width = w;
        d.top_down = h < 0;
        height = h < 0 ? -static_cast<std::int64_t>(h) : h;
        if (os2 && d.compression >= kDibBitFields)
            Fault(DibFault::Compression, "OS/2-Kompression wird nicht unterstützt");
        d.header_end = at + header_size;
        if (BitFields(d.compression)) {
            // The masks sit in the header from 52 bytes on, or right after a 40-byte header.
            const std::size_t masks_at = at + (header_size >= 52 ? 40 : header_size);
            if (rules.bitfield_masks) {
                for (int i = 0; i < 3; ++i) masks[i] = b.U32(masks_at + 4 * static_cast<std::size_t>(i));
                if (rules.alpha == DibAlpha::AlphaMask)
                    masks[3] = d.compression == kDibAlphaBitFields && b.Has(masks_at, 16) ? b.U32(masks_at + 12)
                               : header_size >= 56                                       ? b.U32(at + 52)
                                                                                         : 0;
            }
            // Masks behind a 40-byte header are not part of header_size, yet the colour table
            // starts only after them. This holds even when the rules ignore the masks' values.
            if (header_size == 40) d.header_end += d.compression == kDibAlphaBitFields ? 16 : 12;
        }
    } else {
        Fault(DibFault::Header, "unbekannte Kopfgröße " + std::to_string(header_size));
    }

    // The stated height covers two parts of equal height, and only half of it belongs to this
    // picture: 64 becomes 32. The limit is therefore doubled before the halving.
    if (rules.double_height) {
        if (d.top_down || height > 2 * rules.max_side) Fault(DibFault::Size, "ungültige Höhe");
        height /= 2;
    }
    d.height = height;
    if (d.width > rules.max_side || d.height > rules.max_side) Fault(DibFault::Size, "Bild ist zu groß");

    if (!In(rules.compressions, d.compression))
        Fault(DibFault::Compression, "Kompression " + std::to_string(d.compression) + " wird nicht unterstützt");
    if (d.compression == kDibRle8 && d.bpp != 8) Fault(DibFault::Compression, "RLE8 ohne 8 Bit je Pixel");
    if (d.compression == kDibRle4 && d.bpp != 4) Fault(DibFault::Compression, "RLE4 ohne 4 Bit je Pixel");
    if (BitFields(d.compression) && d.bpp != 16 && d.bpp != 32)
        Fault(DibFault::Compression, "Bitfelder ohne 16 oder 32 Bit je Pixel");
    if (!In(rules.depths, d.bpp)) Fault(DibFault::Depth, "nicht unterstützte Farbtiefe " + std::to_string(d.bpp));
    if (d.Rle() && d.top_down) Fault(DibFault::Compression, "RLE-Bitmap von oben nach unten");
    // Callers subtract rows_at from the data's length in unsigned arithmetic; this upper bound
    // keeps that from wrapping around.
    if (rules.file_header && (rows_at < d.header_end || rows_at > b.size()))
        Fault(DibFault::Header, "ungültiger Offset der Bilddaten");
    // Both sides are non-negative and fit 32 bits, so the 64-bit product cannot overflow.
    if (static_cast<std::uint64_t>(d.width) * static_cast<std::uint64_t>(d.height) > rules.max_pixels)
        Fault(DibFault::TooBig, "Bild ist zu groß (" + std::to_string(d.width) + " x " + std::to_string(d.height) + ")");

    if (d.bpp == 16 || d.bpp == 32) {
        // Without masks from the file, 16-bit pixels are read as 5-5-5 and 32-bit pixels as one
        // byte per channel.
        std::uint32_t m[4] = {0x7C00, 0x03E0, 0x001F, 0};
        if (d.bpp == 32) {
            m[0] = 0xFF0000, m[1] = 0xFF00, m[2] = 0xFF;
            m[3] = rules.alpha == DibAlpha::None ? 0 : 0xFF000000u;
        }
        // All four masks are replaced together. If the file gave no alpha mask the fourth becomes
        // 0, and the pixels take colour_alpha instead.
        if (BitFields(d.compression) && rules.bitfield_masks) std::copy(std::begin(masks), std::end(masks), m);
        d.red = DibChannel(m[0], rules.widening);
        d.green = DibChannel(m[1], rules.widening);
        d.blue = DibChannel(m[2], rules.widening);
        d.alpha = DibChannel(m[3], rules.widening);
    }
    return d;
}

// For bitmaps whose pixels follow the colour table directly. A 40-byte header at 0 with 8 bits and
// colours_used 0 gives 40 + 256 * 4 = 1064. More colours than the depth can address still take up
// space: 20 stated at 4 bits move the rows by 20 entries, though ReadDibPalette reads 16.
std::size_t PackedDibRowsOffset(const Dib& d) {
    if (d.bpp > 8) return d.header_end;
    const std::size_t count = d.core || d.colours_used == 0 ? std::size_t{1} << d.bpp
                                                            : std::min<std::size_t>(d.colours_used, 256);
    return d.header_end + count * (d.core ? 3 : 4);
}

void ReadDibPalette(Dib& d, const ByteReader& b, std::size_t table_end) {
    // Every entry gets a value first, so a pixel index beyond a short table yields black rather
    // than something undefined.
    d.palette.fill(TColor32{d.colour_alpha << 24});
    if (d.bpp > 8) return;
    const std::size_t entry = d.core ? 3 : 4;
    std::size_t count = std::size_t{1} << d.bpp;
    if (!d.core && d.colours_used != 0) count = std::min<std::size_t>(count, d.colours_used);
    // Only whole entries before table_end count: with header_end 54, table_end 86 and 4-byte
    // entries, at most 8 are read.
    count = std::min(count, table_end > d.header_end ? (table_end - d.header_end) / entry : 0);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = d.header_end + i * entry;
        d.palette[i] = PackColor32(b.U8(at + 2), b.U8(at + 1), b.U8(at), d.colour_alpha);
    }
}

void DecodeDibRows(const Dib& d, RowSource& rows, DibTarget out) {
    const auto w = static_cast<std::size_t>(d.width);
    const std::uint32_t alpha_bits = d.colour_alpha << 24;
    const auto& palette = d.palette;
    if (d.bpp == 8) {
        EachRow(d, rows, out, [&](const std::uint8_t* src, TColor32* dst) {
            for (std::size_t x = 0; x < w; ++x) dst[x] = palette[src[x]];
        });
        return;
    }
    if (d.bpp < 8) {
        // The pixels of every possible byte, looked up once: a whole byte's pixels are one copy.
        const auto decode = [&]<unsigned bpp>() {
            constexpr unsigned per_byte = 8 / bpp, mask = (1u << bpp) - 1;
            std::vector<TColor32> by_byte(256 * per_byte);
            for (unsigned byte = 0; byte < 256; ++byte)
                for (unsigned i = 0; i < per_byte; ++i)
                    by_byte[byte * per_byte + i] = palette[(byte >> (8 - bpp * (i + 1))) & mask];
            const std::size_t whole = w / per_byte, rest = w % per_byte;
            EachRow(d, rows, out, [&](const std::uint8_t* src, TColor32* dst) {
                for (std::size_t b = 0; b < whole; ++b, dst += per_byte)
                    std::memcpy(dst, &by_byte[std::size_t{src[b]} * per_byte], per_byte * sizeof(TColor32));
                // With 1 bit and width 11, one whole byte is copied and 3 pixels come from the
                // next. When rest is 0, src[whole] may lie past the row's bytes and must not be
                // read.
                if (rest != 0) std::memcpy(dst, &by_byte[std::size_t{src[whole]} * per_byte], rest * sizeof(TColor32));
            });
        };
        if (d.bpp == 1) decode.operator()<1>();
        else if (d.bpp == 2) decode.operator()<2>();
        else decode.operator()<4>();
        return;
    }
    if (d.bpp == 24) {
        EachRow(d, rows, out, [&](const std::uint8_t* src, TColor32* dst) {
            // Four bytes at a time (blue, green, red and the next pixel's blue) while they stay in the row.
            std::size_t x = 0;
            // Each load reaches one byte into the following pixel, so the last pixel has to be put
            // together from single bytes. At width 5 the last load covers bytes 9 to 12 of 15.
            for (; x + 1 < w; ++x, src += 3) {
                std::uint32_t v;
                std::memcpy(&v, src, 4);
                dst[x] = TColor32{(v & 0xFFFFFFu) | alpha_bits};
            }
            if (x < w) dst[x] = TColor32{alpha_bits | std::uint32_t{src[2]} << 16 | std::uint32_t{src[1]} << 8 | src[0]};
        });
        return;
    }
    // Blue, green, red and the fourth byte are a TColor32 in memory on this little-endian platform.
    static_assert(std::endian::native == std::endian::little && sizeof(TColor32) == 4);
    if (d.bpp == 32 && d.red.mask == 0xFF0000 && d.green.mask == 0xFF00 && d.blue.mask == 0xFF) {
        if (d.alpha.mask == 0xFF000000u) {
            EachRow(d, rows, out, [&](const std::uint8_t* src, TColor32* dst) { std::memcpy(dst, src, 4 * w); });
            return;
        }
        if (d.alpha.mask == 0) {
            EachRow(d, rows, out, [&](const std::uint8_t* src, TColor32* dst) {
                for (std::size_t x = 0; x < w; ++x, src += 4) {
                    std::uint32_t v;
                    std::memcpy(&v, src, 4);
                    dst[x] = TColor32{(v & 0xFFFFFFu) | alpha_bits};
                }
            });
            return;
        }
    }
    const auto pack = [&](std::uint32_t v) {
        // A mask of 0 means the file carries no alpha, so the fixed colour_alpha stands in.
        const std::uint32_t a = d.alpha.mask != 0 ? d.alpha.Get(v) : d.colour_alpha;
        return PackColor32(d.red.Get(v), d.green.Get(v), d.blue.Get(v), a);
    };
    if (d.bpp == 16) {
        // Filling the table costs 65536 calls of pack, which pays only if the picture has at least
        // as many pixels: 256 x 256 uses it, 200 x 200 does not.
        if (static_cast<std::uint64_t>(d.width) * static_cast<std::uint64_t>(d.height) >= 65536) {
            // Every 16-bit value widened once, not once per pixel.
            std::vector<TColor32> table(65536);
            for (std::uint32_t v = 0; v < 65536; ++v) table[v] = pack(v);
            EachRow(d, rows, out, [&](const std::uint8_t* src, TColor32* dst) {
                for (std::size_t x = 0; x < w; ++x, src += 2) dst[x] = table[src[0] | src[1] << 8];
            });
        } else {
            EachRow(d, rows, out, [&](const std::uint8_t* src, TColor32* dst) {
                for (std::size_t x = 0; x < w; ++x, src += 2) dst[x] = pack(src[0] | std::uint32_t{src[1]} << 8);
            });
        }
        return;
    }
    EachRow(d, rows, out, [&](const std::uint8_t* src, TColor32* dst) {
        for (std::size_t x = 0; x < w; ++x, src += 4) {
            std::uint32_t v;
            std::memcpy(&v, src, 4);
            dst[x] = pack(v);
        }
    });
}

// Runs that reach past the row's end are cut at the edge (real files have them); a jump out of
// the picture is invalid; data after the last row is ignored.
void DecodeDibRle(const Dib& d, const ByteReader& data, DibTarget out) {
    const auto& palette = d.palette;
    const std::int64_t w = d.width, height = d.height;
    const bool four = d.compression == kDibRle4;
    const char* const truncated = "RLE-Daten sind abgeschnitten";
    std::size_t pos = 0;
    const std::size_t end = data.size();
    std::int64_t x = 0, y = 0;  // y counts rows from the bottom, as stored
    const auto put = [&](unsigned index) {
        if (x < w) out.Row(height - 1 - y)[x] = palette[index];
        ++x;
    };
    // What the stream passes over, from (x, y) up to (to_x, to_y) in stored order, keeps index 0;
    // filled as it is passed, so that no pixel is written twice.
    const auto skip_to = [&](std::int64_t to_x, std::int64_t to_y) {
        // With w = 10, going from (4, 1) to (7, 3) fills columns 4 to 9 of row 1, all of row 2 and
        // columns 0 to 6 of row 3.
        for (; y < to_y; ++y, x = 0) std::fill(out.Row(height - 1 - y) + x, out.Row(height - 1 - y) + w, palette[0]);
        if (y < height && x < to_x) std::fill(out.Row(height - 1 - y) + x, out.Row(height - 1 - y) + to_x, palette[0]);
        x = to_x;
    };
    while (y < height) {
        if (!data.Has(pos, 2)) Fault(DibFault::Data, truncated);
        const unsigned count = data.U8(pos), value = data.U8(pos + 1);
        pos += 2;
        if (count > 0) {  // x never passes w: runs are cut at the edge, jumps beyond it fail
            // At x == w this is 0: the surplus is dropped and never continues in the next row,
            // which only an end of line or a jump reaches.
            const std::int64_t n = std::min<std::int64_t>(count, w - x);
            TColor32* at = out.Row(height - 1 - y) + x;
            if (!four) {
                std::fill_n(at, n, palette[value]);
            } else {
                // The two halves of the byte alternate: count 5 with value 0x12 gives indices 1,
                // 2, 1, 2, 1.
                const TColor32 pair[2] = {palette[value >> 4], palette[value & 15]};
                for (std::int64_t i = 0; i < n; ++i) at[i] = pair[i & 1];
            }
            x += n;
            continue;
        }
        if (value == 0) {  // end of line
            skip_to(0, y + 1);
        } else if (value == 1) {  // end of bitmap
            skip_to(0, height);
            return;
        } else if (value == 2) {  // delta
            if (!data.Has(pos, 2)) Fault(DibFault::Data, truncated);
            const std::int64_t to_x = x + data.U8(pos), to_y = y + data.U8(pos + 1);
            pos += 2;
            // Tested before skip_to, whose fills have no bounds test of their own. Landing exactly
            // on w or height is allowed; the latter fills what remains and ends the loop.
            if (to_x > w || to_y > height) Fault(DibFault::Data, "RLE-Sprung aus dem Bild hinaus");
            skip_to(to_x, to_y);
        } else {  // absolute run, padded to a 16-bit boundary
            // Five 4-bit pixels take 3 bytes, padded to 4. Only the 3 must be present.
            const std::size_t bytes = four ? (value + 1) / 2 : value;
            const std::size_t padded = (bytes + 1) & ~std::size_t{1};
            if (!data.Has(pos, bytes)) Fault(DibFault::Data, truncated);
            for (unsigned i = 0; i < value && x < w; ++i) {
                const unsigned byte = data.U8(pos + (four ? i / 2 : i));
                put(four ? (i % 2 == 0 ? byte >> 4 : byte & 15) : byte);
            }
            // Advances by the full run even if it was cut at the edge, so that the next code is
            // read from the right place; the limit keeps pos within the data when the final
            // padding byte is absent.
            pos += std::min(padded, end - pos);
        }
    }
}

}  // namespace orbasel::detail
