#pragma once
// The device-independent bitmap layout: the info header and its kin, bit-field masks, the colour
// table, pixel rows and run-length data. BMP files, icon images and bitmaps inside metafiles all
// decode through here; they differ only in the DibRules they pass.

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string>

#include "colour/colour.h"
#include "picture/byte_reader.h"

namespace orbasel::detail {

inline constexpr std::uint32_t kDibRgb = 0;
inline constexpr std::uint32_t kDibRle8 = 1;
inline constexpr std::uint32_t kDibRle4 = 2;
inline constexpr std::uint32_t kDibBitFields = 3;
inline constexpr std::uint32_t kDibAlphaBitFields = 6;

// Which pixels carry an alpha of their own; all others get DibRules::colour_alpha.
enum class DibAlpha {
    None,
    Uncompressed32,  // the fourth byte of 32-bit pixels without bit fields
    AlphaMask,       // the alpha mask: the fourth byte of 32-bit pixels, or the header's mask with bit fields
};

// A bit-field channel of another width than 8 becomes 8 bits. BMP files scale every width as
// v × 255 / max, rounded, as the format author's reference renderings do. Bitmaps in metafiles
// have no such reference; they keep the top 8 bits of a wider channel, so that what existing
// metafiles draw does not change.
enum class DibWidening { Round, KeepTopBits };

constexpr std::uint64_t DibSet(std::initializer_list<unsigned> members) {
    std::uint64_t set = 0;
    for (unsigned m : members) set |= std::uint64_t{1} << m;
    return set;
}

struct DibRules {
    std::size_t max_pixels = 0;             // width × height; more is refused before anything is allocated
    std::int64_t max_side = 0x7FFFFFFF;     // width and height each
    std::uint64_t depths = 0;               // DibSet of the bits per pixel accepted
    std::uint64_t compressions = 0;         // DibSet of the compression codes accepted
    // BMP files: OS/2 2.x header lengths too (their own compressions refused), one plane, and the
    // whole header present. Elsewhere a header is 12 bytes or at least the 40 bytes read.
    bool file_header = false;
    bool bitfield_masks = true;             // false: a 32-bit bit-field image is read as blue, green, red, alpha
    DibAlpha alpha = DibAlpha::None;
    std::uint32_t colour_alpha = 0xFF;      // icons: 0, their AND mask decides what shows
    DibWidening widening = DibWidening::Round;
    bool double_height = false;             // icons: the stated height counts the AND mask below the rows
    bool short_last_row = false;            // the last row's padding may be missing
};

enum class DibFault { Header, Size, TooBig, Depth, Compression, Data };

// The message says what is wrong in the BMP reader's words; other readers choose by `fault`.
struct DibError : std::runtime_error {
    DibError(DibFault f, const std::string& why) : std::runtime_error(why), fault(f) {}
    DibFault fault;
};

// One channel of a 16- or 32-bit pixel, widened to 8 bits by the rules.
struct DibChannel {
    std::uint32_t mask = 0;
    int shift = 0;
    int drop = 0;            // used when max is 0: the value shifted right by this
    std::uint64_t max = 0;   // otherwise the value scaled from 0..max to 0..255, rounded

    DibChannel() = default;
    DibChannel(std::uint32_t m, DibWidening widening);
    std::uint32_t Get(std::uint32_t pixel) const noexcept {
        const std::uint64_t v = (pixel & mask) >> shift;
        return static_cast<std::uint32_t>(max == 0 ? v >> drop : (v * 255 + max / 2) / max);
    }
};

struct Dib {
    std::int64_t width = 0;
    std::int64_t height = 0;  // colour rows only (an icon's AND mask not counted)
    bool top_down = false;
    unsigned bpp = 0;
    std::uint32_t compression = kDibRgb;
    bool core = false;              // OS/2 1.x: 3-byte colour table entries, no colours-used field
    std::uint32_t colours_used = 0;
    std::size_t header_end = 0;     // end of the header and any masks after it: the colour table starts here
    std::uint32_t colour_alpha = 0xFF;
    bool short_last_row = false;
    DibChannel red, green, blue, alpha;  // 16 and 32 bits; an alpha without mask gives colour_alpha
    std::array<TColor32, 256> palette{};  // filled by ReadDibPalette

    bool Rle() const noexcept { return compression == kDibRle8 || compression == kDibRle4; }
    bool Empty() const noexcept { return width == 0 || height == 0; }
    std::uint64_t RowBytes() const noexcept { return (static_cast<std::uint64_t>(width) * bpp + 7) / 8; }
    std::uint64_t Stride() const noexcept { return (static_cast<std::uint64_t>(width) * bpp + 31) / 32 * 4; }
    // Bytes of uncompressed rows: every row padded to 4 bytes, the last one perhaps not.
    std::uint64_t PixelBytes() const noexcept {
        if (Empty()) return 0;
        return Stride() * static_cast<std::uint64_t>(height - 1) + (short_last_row ? RowBytes() : Stride());
    }
};

// Reads the header that starts at `at`, with its masks, and checks it by the rules. Throws
// DibError, or OutOfBytes for a header that runs past the bytes. With rules.file_header,
// `rows_at` is where the file header says the rows begin: after this header, within the bytes.
Dib ReadDibHeader(const ByteReader& bytes, std::size_t at, const DibRules& rules, std::size_t rows_at = 0);

// Where the rows start when the colour table fills exactly its stated size (icon images and packed
// bitmaps in metafiles keep header, table and rows in one block).
std::size_t PackedDibRowsOffset(const Dib& dib);

// The colour table runs from the header's end to `table_end`; entries beyond it, or beyond the
// colours used, are black with the rules' colour alpha.
void ReadDibPalette(Dib& dib, const ByteReader& bytes, std::size_t table_end);

// Where decoded pixels go: row y (top first) starts at top + y × stride.
struct DibTarget {
    TColor32* top;
    std::size_t stride;
    TColor32* Row(std::int64_t y) const noexcept { return top + static_cast<std::size_t>(y) * stride; }
};

// Uncompressed rows in file order, each Dib::RowBytes long.
class RowSource {
public:
    virtual ~RowSource() = default;
    virtual Bytes Next() = 0;
};

class MemoryRows final : public RowSource {
public:
    // `pixels` must hold dib.PixelBytes().
    MemoryRows(Bytes pixels, const Dib& dib) : pixels_(pixels), stride_(dib.Stride()), row_bytes_(dib.RowBytes()) {}
    Bytes Next() override {
        const Bytes row = pixels_.Sub(at_, row_bytes_);
        at_ += stride_;
        return row;
    }

private:
    ByteReader pixels_;
    std::size_t stride_, row_bytes_;
    std::size_t at_ = 0;
};

void DecodeDibRows(const Dib& dib, RowSource& rows, DibTarget out);

// Run-length data from the start of `data`. Pixels that the escapes skip, and everything after an
// early end of the bitmap, keep palette index 0. Throws DibError (DibFault::Data).
void DecodeDibRle(const Dib& dib, const ByteReader& data, DibTarget out);

}  // namespace orbasel::detail
