// Windows and OS/2 bitmap files: the 14-byte file header, then the shared bitmap decoder. Every
// size a header states is checked against the file's length before anything is allocated.

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "picture/dib_decoder.h"
#include "picture/readers.h"

namespace orbasel::detail {

namespace {

[[noreturn]] void Fail(const std::string& why) { throw PictureError("Ungültige BMP-Datei: " + why); }

DibRules BmpRules(const PictureOptions& options) {
    DibRules rules;
    rules.max_pixels = options.max_pixels;
    rules.depths = DibSet({1, 2, 4, 8, 16, 24, 32});
    rules.compressions = DibSet({kDibRgb, kDibRle8, kDibRle4, kDibBitFields, kDibAlphaBitFields});
    rules.file_header = true;
    rules.alpha = DibAlpha::Uncompressed32;
    rules.short_last_row = true;
    return rules;
}

struct BmpHeaders {
    Dib dib;
    std::size_t data_offset = 0;
};

// `file` holds at least everything before the pixel data.
BmpHeaders ReadHeaders(const ByteReader& file, const PictureOptions& options) {
    if (file.size() < 2 || file.U8(0) != 'B' || file.U8(1) != 'M') Fail("keine Bitmap-Signatur");
    BmpHeaders h;
    h.data_offset = file.U32(10);
    h.dib = ReadDibHeader(file, 14, BmpRules(options), h.data_offset);
    // The colour table ends where the pixels begin.
    ReadDibPalette(h.dib, file, h.data_offset);
    return h;
}

// Runs `read` and turns the decoder's complaints into this reader's message.
template <class Read>
auto Checked(Read read) {
    try {
        return read();
    } catch (const DibError& e) {
        Fail(e.what());
    } catch (const OutOfBytes&) {
        Fail("Datei ist abgeschnitten");
    }
}

DibTarget Target(TBitmap32& out) { return DibTarget{out.Row(0), static_cast<std::size_t>(out.Width())}; }

// Sizes the picture for uncompressed data of file_size bytes in all; false for an empty picture.
bool SizeUncompressed(const BmpHeaders& h, std::uint64_t file_size, TBitmap32& out) {
    if (h.dib.Empty()) {
        out.SetSize(0, 0);
        return false;
    }
    // The last row's padding may be missing; its pixels may not.
    if (h.dib.PixelBytes() > file_size - h.data_offset) Fail("Bilddaten sind abgeschnitten");
    out.SetSize(static_cast<int>(h.dib.width), static_cast<int>(h.dib.height));
    return true;
}

// Rows read from the file a chunk at a time, so that the file's bytes never sit in memory beside
// the whole picture.
class FileRows final : public RowSource {
public:
    FileRows(int fd, std::uint64_t offset, std::uint64_t file_size, const Dib& dib)
        : fd_(fd), offset_(offset), file_size_(file_size), stride_(dib.Stride()), row_bytes_(dib.RowBytes()),
          rows_left_(static_cast<std::uint64_t>(dib.height)) {
        constexpr std::uint64_t kChunk = std::uint64_t{1} << 20;
        chunk_rows_ = std::max<std::uint64_t>(1, std::min<std::uint64_t>(rows_left_, kChunk / stride_));
        buffer_.resize(chunk_rows_ * stride_);
    }
    Bytes Next() override {
        if (in_buffer_ == 0) Fill();
        const std::uint64_t at = (filled_rows_ - in_buffer_) * stride_;
        --in_buffer_;
        return Bytes(buffer_).subspan(at, row_bytes_);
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
        std::fill(buffer_.begin() + static_cast<std::ptrdiff_t>(want),
                  buffer_.begin() + static_cast<std::ptrdiff_t>(rows * stride_), 0);
        offset_ += rows * stride_;
        rows_left_ -= rows;
        filled_rows_ = in_buffer_ = rows;
    }

    int fd_;
    std::uint64_t offset_, file_size_, stride_, row_bytes_, rows_left_;
    std::uint64_t chunk_rows_ = 0, filled_rows_ = 0, in_buffer_ = 0;
    std::vector<std::uint8_t> buffer_;
};

}  // namespace

void ReadBmp(Bytes data, TBitmap32& out, const PictureOptions& options) {
    const ByteReader file(data);
    const BmpHeaders h = Checked([&] { return ReadHeaders(file, options); });
    if (h.dib.Rle()) {
        const std::uint64_t available = data.size() - h.data_offset;
        const std::uint64_t pixels = static_cast<std::uint64_t>(h.dib.width) * static_cast<std::uint64_t>(h.dib.height);
        if (pixels == 0) {
            out.SetSize(0, 0);
            return;
        }
        // A two-byte run gives at most 255 pixels; a stream far too short for the stated size is a lie.
        if (pixels > available * 128 + 65536) Fail("RLE-Daten sind zu kurz für die angegebene Bildgröße");
        out.SetSize(static_cast<int>(h.dib.width), static_cast<int>(h.dib.height));
        Checked([&] { DecodeDibRle(h.dib, ByteReader(file.Rest(h.data_offset)), Target(out)); });
        return;
    }
    if (!SizeUncompressed(h, data.size(), out)) return;
    MemoryRows rows(file.Sub(h.data_offset, h.dib.PixelBytes()), h.dib);
    DecodeDibRows(h.dib, rows, Target(out));
}

bool ReadBmpFile(int fd, std::uint64_t file_size, TBitmap32& out, const PictureOptions& options) {
    // Headers, masks and palette are everything before the pixel data.
    constexpr std::uint64_t kMaxPrefix = std::uint64_t{1} << 20;
    std::uint8_t start[14];
    if (file_size < sizeof start || pread(fd, start, sizeof start, 0) != static_cast<ssize_t>(sizeof start)) return false;
    const std::uint64_t data_offset = ByteReader(start).U32(10);
    if (data_offset > file_size || data_offset > kMaxPrefix) return false;
    std::vector<std::uint8_t> prefix(data_offset);
    if (pread(fd, prefix.data(), prefix.size(), 0) != static_cast<ssize_t>(prefix.size())) return false;
    const ByteReader headers(prefix);
    const BmpHeaders h = Checked([&] { return ReadHeaders(headers, options); });
    if (h.dib.Rle()) return false;
    if (!SizeUncompressed(h, file_size, out)) return true;
    FileRows rows(fd, data_offset, file_size, h.dib);
    DecodeDibRows(h.dib, rows, Target(out));
    return true;
}

}  // namespace orbasel::detail
