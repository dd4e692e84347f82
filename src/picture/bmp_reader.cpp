// Windows and OS/2 bitmap reader. Every size a header states is checked against the file's
// length before anything is allocated; all offsets are computed in 64 bits.

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <unistd.h>

#include <cerrno>

#include "picture/readers.h"

namespace orbasel::detail {

namespace {

constexpr std::uint32_t kRgb = 0;
constexpr std::uint32_t kRle8 = 1;
constexpr std::uint32_t kRle4 = 2;
constexpr std::uint32_t kBitFields = 3;
constexpr std::uint32_t kAlphaBitFields = 6;

constexpr std::uint32_t kOpaque = 0xFF000000u;

[[noreturn]] void Fail(const std::string& why) { throw PictureError("Ungültige BMP-Datei: " + why); }

std::uint16_t Le16(Bytes d, std::uint64_t at) {
    if (at + 2 > d.size()) Fail("Datei ist abgeschnitten");
    return static_cast<std::uint16_t>(d[at] | d[at + 1] << 8);
}
std::uint32_t Le32(Bytes d, std::uint64_t at) {
    if (at + 4 > d.size()) Fail("Datei ist abgeschnitten");
    return static_cast<std::uint32_t>(d[at]) | static_cast<std::uint32_t>(d[at + 1]) << 8 |
           static_cast<std::uint32_t>(d[at + 2]) << 16 | static_cast<std::uint32_t>(d[at + 3]) << 24;
}

// One colour channel of a bit-field pixel, widened to 8 bits by v * 255 / max, rounded to nearest.
struct Channel {
    std::uint32_t mask = 0;
    int shift = 0;
    std::uint64_t max = 0;

    explicit Channel(std::uint32_t m = 0) : mask(m) {
        if (m != 0) {
            shift = std::countr_zero(m);
            max = m >> shift;
        }
    }
    std::uint32_t Get(std::uint32_t pixel) const noexcept {
        if (max == 0) return 0;
        const std::uint64_t v = (pixel & mask) >> shift;
        if (max == 255) return static_cast<std::uint32_t>(v);
        return static_cast<std::uint32_t>((v * 255 + max / 2) / max);
    }
};

struct Header {
    std::uint64_t info_size = 0;
    bool core = false;      // OS/2 1.x: 16-bit sizes, 3-byte palette entries
    bool os2v2 = false;     // OS/2 2.x header of a size no Windows header has
    std::int64_t width = 0;
    std::int64_t height = 0;
    bool top_down = false;
    unsigned bpp = 0;
    std::uint32_t compression = kRgb;
    std::uint32_t colours_used = 0;
    std::uint32_t masks[3] = {};
    std::uint64_t masks_end = 0;  // end of the headers and any masks that follow them
    std::uint64_t data_offset = 0;
    std::uint64_t size_image = 0;
};

Header ReadHeaders(Bytes d) {
    if (d.size() < 2 || d[0] != 'B' || d[1] != 'M') Fail("keine Bitmap-Signatur");
    Header h;
    h.data_offset = Le32(d, 10);
    h.info_size = Le32(d, 14);
    const std::uint64_t info = 14;
    if (h.info_size == 12) {
        h.core = true;
        h.width = Le16(d, info + 4);
        h.height = Le16(d, info + 6);
        if (Le16(d, info + 8) != 1) Fail("Anzahl der Ebenen ist nicht 1");
        h.bpp = Le16(d, info + 10);
        h.masks_end = info + 12;
    } else if (h.info_size >= 16 && h.info_size <= 124 + 1024) {
        h.os2v2 = h.info_size != 40 && h.info_size != 52 && h.info_size != 56 && h.info_size < 108;
        if (info + h.info_size > d.size()) Fail("Datei ist abgeschnitten");
        // OS/2 2.x headers may stop after any field; what they leave out counts as zero.
        const auto field = [&](std::uint64_t at, int size) -> std::uint32_t {
            if (at + static_cast<std::uint64_t>(size) > h.info_size) return 0;
            return size == 2 ? Le16(d, info + at) : Le32(d, info + at);
        };
        const auto w = static_cast<std::int32_t>(field(4, 4));
        const auto ht = static_cast<std::int32_t>(field(8, 4));
        if (field(12, 2) != 1) Fail("Anzahl der Ebenen ist nicht 1");
        h.bpp = field(14, 2);
        h.compression = field(16, 4);
        h.size_image = field(20, 4);
        h.colours_used = field(32, 4);
        if (w < 0) Fail("negative Breite");
        if (ht == std::numeric_limits<std::int32_t>::min()) Fail("ungültige Höhe");
        h.width = w;
        h.top_down = ht < 0;
        h.height = ht < 0 ? -static_cast<std::int64_t>(ht) : ht;
        h.masks_end = info + h.info_size;
        if (h.os2v2 && h.compression >= kBitFields) Fail("OS/2-Kompression wird nicht unterstützt");
        if (h.compression == kBitFields || h.compression == kAlphaBitFields) {
            if (h.info_size >= 52) {
                for (int i = 0; i < 3; ++i) h.masks[i] = Le32(d, info + 40 + 4 * i);
            } else {
                // The masks follow a 40-byte header, before the palette.
                for (int i = 0; i < 3; ++i) h.masks[i] = Le32(d, h.masks_end + 4 * i);
                h.masks_end += h.compression == kAlphaBitFields ? 16 : 12;
            }
        }
    } else {
        Fail("unbekannte Kopfgröße " + std::to_string(h.info_size));
    }

    switch (h.compression) {
        case kRgb: break;
        case kRle8: if (h.bpp != 8) Fail("RLE8 ohne 8 Bit je Pixel"); break;
        case kRle4: if (h.bpp != 4) Fail("RLE4 ohne 4 Bit je Pixel"); break;
        case kBitFields:
        case kAlphaBitFields: if (h.bpp != 16 && h.bpp != 32) Fail("Bitfelder ohne 16 oder 32 Bit je Pixel"); break;
        default: Fail("Kompression " + std::to_string(h.compression) + " wird nicht unterstützt");
    }
    switch (h.bpp) {
        case 1: case 2: case 4: case 8: case 16: case 24: case 32: break;
        default: Fail("nicht unterstützte Farbtiefe " + std::to_string(h.bpp));
    }
    if ((h.compression == kRle8 || h.compression == kRle4) && h.top_down) Fail("RLE-Bitmap von oben nach unten");
    if (h.data_offset < h.masks_end || h.data_offset > d.size()) Fail("ungültiger Offset der Bilddaten");
    if (static_cast<std::uint64_t>(h.width) * static_cast<std::uint64_t>(h.height) > kMaxPicturePixels)
        Fail("Bild ist zu groß (" + std::to_string(h.width) + " x " + std::to_string(h.height) + ")");
    return h;
}

// Entries beyond the file's palette read as opaque black.
std::array<TColor32, 256> ReadPalette(Bytes d, const Header& h) {
    std::array<TColor32, 256> palette;
    palette.fill(TColor32{kOpaque});
    if (h.bpp > 8) return palette;
    const std::uint64_t entry = h.core ? 3 : 4;
    const std::uint64_t start = h.masks_end;
    std::uint64_t count = std::uint64_t{1} << h.bpp;
    if (!h.core && h.colours_used != 0) count = std::min<std::uint64_t>(count, h.colours_used);
    // A palette shorter than its nominal size ends where the pixels begin.
    count = std::min(count, (h.data_offset - start) / entry);
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint64_t at = start + i * entry;
        palette[i] = PackColor32(d[at + 2], d[at + 1], d[at], 0xFF);
    }
    return palette;
}

// The rows of uncompressed pixel data, in file order: from memory, or read from the file a
// chunk at a time so that the file's bytes never sit in memory beside the whole picture.
class RowSource {
public:
    virtual ~RowSource() = default;
    virtual const std::uint8_t* Next() = 0;
};

class MemoryRows final : public RowSource {
public:
    MemoryRows(const std::uint8_t* first, std::uint64_t stride) : at_(first), stride_(stride) {}
    const std::uint8_t* Next() override {
        const std::uint8_t* row = at_;
        at_ += stride_;
        return row;
    }

private:
    const std::uint8_t* at_;
    std::uint64_t stride_;
};

class FileRows final : public RowSource {
public:
    FileRows(int fd, std::uint64_t offset, std::uint64_t file_size, std::uint64_t stride, std::uint64_t rows)
        : fd_(fd), offset_(offset), file_size_(file_size), stride_(stride), rows_left_(rows) {
        constexpr std::uint64_t kChunk = std::uint64_t{1} << 20;
        chunk_rows_ = std::max<std::uint64_t>(1, std::min<std::uint64_t>(rows, kChunk / stride));
        buffer_.resize(chunk_rows_ * stride);
    }
    const std::uint8_t* Next() override {
        if (in_buffer_ == 0) Fill();
        const std::uint8_t* row = buffer_.data() + (filled_rows_ - in_buffer_) * stride_;
        --in_buffer_;
        return row;
    }

private:
    void Fill() {
        const std::uint64_t rows = std::min(chunk_rows_, rows_left_);
        // The last row's padding may be missing from the file; it is never read as pixels.
        const std::uint64_t want = std::min(rows * stride_, file_size_ - std::min(file_size_, offset_));
        std::uint64_t got = 0;
        while (got < want) {
            const ssize_t n = pread(fd_, buffer_.data() + got, want - got, static_cast<off_t>(offset_ + got));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) Fail("Datei wurde beim Lesen kürzer");
            got += static_cast<std::uint64_t>(n);
        }
        std::fill(buffer_.begin() + static_cast<std::ptrdiff_t>(want), buffer_.begin() + static_cast<std::ptrdiff_t>(rows * stride_), 0);
        offset_ += rows * stride_;
        rows_left_ -= rows;
        filled_rows_ = in_buffer_ = rows;
    }

    int fd_;
    std::uint64_t offset_, file_size_, stride_, rows_left_;
    std::uint64_t chunk_rows_ = 0, filled_rows_ = 0, in_buffer_ = 0;
    std::vector<std::uint8_t> buffer_;
};

void ReadIndexed(Bytes d, const Header& h, RowSource& rows, TBitmap32& out) {
    const auto palette = ReadPalette(d, h);
    const int w = out.Width();
    const unsigned bpp = h.bpp;
    const unsigned per_byte = 8 / bpp;
    const unsigned mask = (1u << bpp) - 1;
    for (int row = 0; row < out.Height(); ++row) {
        const std::uint8_t* src = rows.Next();
        TColor32* dst = out.Row(h.top_down ? row : out.Height() - 1 - row);
        if (bpp == 8) {
            for (int x = 0; x < w; ++x) dst[x] = palette[src[x]];
            continue;
        }
        for (int x = 0; x < w; ++x) {
            const unsigned byte = src[static_cast<unsigned>(x) / per_byte];
            const unsigned shift = 8 - bpp * (static_cast<unsigned>(x) % per_byte + 1);
            dst[x] = palette[(byte >> shift) & mask];
        }
    }
}

void ReadDirect(const Header& h, RowSource& rows, TBitmap32& out) {
    const int w = out.Width();
    const auto row_of = [&](int row) { return std::pair{rows.Next(), out.Row(h.top_down ? row : out.Height() - 1 - row)}; };
    if (h.bpp == 24) {
        for (int row = 0; row < out.Height(); ++row) {
            auto [src, dst] = row_of(row);
            // Four bytes at a time (blue, green, red and the next pixel's blue) while they stay in the row.
            int x = 0;
            for (; x + 1 < w; ++x, src += 3) {
                std::uint32_t v;
                std::memcpy(&v, src, 4);
                dst[x] = TColor32{v | kOpaque};
            }
            if (x < w) dst[x] = TColor32{kOpaque | std::uint32_t{src[2]} << 16 | std::uint32_t{src[1]} << 8 | src[0]};
        }
        return;
    }
    if (h.bpp == 32 && h.compression == kRgb) {
        // Blue, green, red and the fourth byte are a TColor32 in memory on this little-endian platform.
        static_assert(std::endian::native == std::endian::little && sizeof(TColor32) == 4);
        for (int row = 0; row < out.Height(); ++row) {
            auto [src, dst] = row_of(row);
            std::memcpy(dst, src, std::size_t{4} * static_cast<std::size_t>(w));
        }
        return;
    }
    std::uint32_t masks[3] = {0x7C00, 0x03E0, 0x001F};
    if (h.compression != kRgb) std::copy(std::begin(h.masks), std::end(h.masks), masks);
    else if (h.bpp == 32) masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF;
    const Channel r(masks[0]), g(masks[1]), b(masks[2]);
    if (h.bpp == 16) {
        // Every 16-bit value widened once, not once per pixel.
        std::vector<TColor32> table(65536);
        for (std::uint32_t v = 0; v < 65536; ++v) table[v] = PackColor32(r.Get(v), g.Get(v), b.Get(v), 0xFF);
        for (int row = 0; row < out.Height(); ++row) {
            auto [src, dst] = row_of(row);
            for (int x = 0; x < w; ++x, src += 2) dst[x] = table[src[0] | src[1] << 8];
        }
        return;
    }
    for (int row = 0; row < out.Height(); ++row) {
        auto [src, dst] = row_of(row);
        for (int x = 0; x < w; ++x, src += 4) {
            const std::uint32_t v = static_cast<std::uint32_t>(src[0]) | static_cast<std::uint32_t>(src[1]) << 8 |
                                    static_cast<std::uint32_t>(src[2]) << 16 | static_cast<std::uint32_t>(src[3]) << 24;
            dst[x] = PackColor32(r.Get(v), g.Get(v), b.Get(v), 0xFF);
        }
    }
}

// Pixels that the escapes skip, and everything after an early end of the bitmap, keep palette index 0.
// Runs that reach past the row's end are cut at the edge (real files have them); a jump out of the
// picture is invalid; data after the last row is ignored.
void ReadRle(Bytes d, const Header& h, TBitmap32& out) {
    const auto palette = ReadPalette(d, h);
    out.Fill(palette[0]);
    const bool four = h.compression == kRle4;
    const std::uint64_t w = static_cast<std::uint64_t>(out.Width());
    const std::uint64_t height = static_cast<std::uint64_t>(out.Height());
    std::uint64_t pos = h.data_offset;
    const std::uint64_t end = d.size();
    std::uint64_t x = 0, y = 0;  // y counts rows from the bottom, as stored
    const auto put = [&](unsigned index) {
        if (x < w) out.Row(static_cast<int>(height - 1 - y))[x] = palette[index];
        ++x;
    };
    while (y < height) {
        if (pos + 2 > end) Fail("RLE-Daten sind abgeschnitten");
        const unsigned count = d[pos], value = d[pos + 1];
        pos += 2;
        if (count > 0) {
            for (unsigned i = 0; i < count && x < w; ++i) put(four ? (i % 2 == 0 ? value >> 4 : value & 15) : value);
            continue;
        }
        if (value == 0) {  // end of line
            x = 0;
            ++y;
        } else if (value == 1) {  // end of bitmap
            return;
        } else if (value == 2) {  // delta
            if (pos + 2 > end) Fail("RLE-Daten sind abgeschnitten");
            x += d[pos];
            y += d[pos + 1];
            pos += 2;
            if (x > w || y > height) Fail("RLE-Sprung aus dem Bild hinaus");
        } else {  // absolute run, padded to a 16-bit boundary
            const std::uint64_t bytes = four ? (value + 1) / 2 : value;
            const std::uint64_t padded = (bytes + 1) & ~std::uint64_t{1};
            if (pos + bytes > end) Fail("RLE-Daten sind abgeschnitten");
            for (unsigned i = 0; i < value && x < w; ++i) {
                const unsigned byte = d[pos + (four ? i / 2 : i)];
                put(four ? (i % 2 == 0 ? byte >> 4 : byte & 15) : byte);
            }
            pos += std::min(padded, end - pos);
        }
    }
}

bool Compressed(const Header& h) { return h.compression == kRle8 || h.compression == kRle4; }

std::uint64_t Stride(const Header& h) { return (static_cast<std::uint64_t>(h.width) * h.bpp + 31) / 32 * 4; }

// Sizes the picture for uncompressed data of file_size bytes in all; false for an empty picture.
bool SizeUncompressed(const Header& h, std::uint64_t file_size, TBitmap32& out) {
    if (h.width == 0 || h.height == 0) {
        out.SetSize(0, 0);
        return false;
    }
    const std::uint64_t available = file_size - h.data_offset;
    const std::uint64_t last_row = (static_cast<std::uint64_t>(h.width) * h.bpp + 7) / 8;
    // The last row's padding may be missing; its pixels may not.
    if (Stride(h) * (static_cast<std::uint64_t>(h.height) - 1) + last_row > available) Fail("Bilddaten sind abgeschnitten");
    out.SetSize(static_cast<int>(h.width), static_cast<int>(h.height));
    return true;
}

void ReadUncompressed(Bytes headers, const Header& h, RowSource& rows, TBitmap32& out) {
    if (h.bpp <= 8) ReadIndexed(headers, h, rows, out);
    else ReadDirect(h, rows, out);
}

}  // namespace

void ReadBmp(Bytes data, TBitmap32& out) {
    const Header h = ReadHeaders(data);
    if (Compressed(h)) {
        const std::uint64_t available = data.size() - h.data_offset;
        const std::uint64_t pixels = static_cast<std::uint64_t>(h.width) * static_cast<std::uint64_t>(h.height);
        if (pixels == 0) {
            out.SetSize(0, 0);
            return;
        }
        // A two-byte run gives at most 255 pixels; a stream far too short for the stated size is a lie.
        if (pixels > available * 128 + 65536) Fail("RLE-Daten sind zu kurz für die angegebene Bildgröße");
        out.SetSize(static_cast<int>(h.width), static_cast<int>(h.height));
        ReadRle(data, h, out);
        return;
    }
    if (!SizeUncompressed(h, data.size(), out)) return;
    MemoryRows rows(data.data() + h.data_offset, Stride(h));
    ReadUncompressed(data, h, rows, out);
}

bool ReadBmpFile(int fd, std::uint64_t file_size, TBitmap32& out) {
    // Headers, masks and palette are everything before the pixel data.
    constexpr std::uint64_t kMaxPrefix = std::uint64_t{1} << 20;
    std::uint8_t start[14];
    if (file_size < sizeof start || pread(fd, start, sizeof start, 0) != static_cast<ssize_t>(sizeof start)) return false;
    const std::uint64_t data_offset = Le32(Bytes(start, sizeof start), 10);
    if (data_offset > file_size || data_offset > kMaxPrefix) return false;
    std::vector<std::uint8_t> prefix(data_offset);
    if (pread(fd, prefix.data(), prefix.size(), 0) != static_cast<ssize_t>(prefix.size())) return false;
    const Header h = ReadHeaders(prefix);
    if (Compressed(h)) return false;
    if (!SizeUncompressed(h, file_size, out)) return true;
    FileRows rows(fd, data_offset, file_size, Stride(h), static_cast<std::uint64_t>(h.height));
    ReadUncompressed(prefix, h, rows, out);
    return true;
}

}  // namespace orbasel::detail
