/*
 * Hashes bytes with MD5, reads and writes whole files, locates the shared test pictures and
 * assembles small BMP files in memory. Md5Hex feeds 64-byte blocks to the transform below,
 * ReadExpectedTable finds its table through SharedTestData, and MakeBmp appends its fields through
 * ByteWriter. TempDir ties a folder on disk to the lifetime of an object. A file that cannot be
 * opened by ReadBytes or written by WriteBytes throws, while absent shared data gives an empty
 * path or an empty table.
 */
#include "support.h"

#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace orbasel::test {

namespace {

// RFC 1321.
struct Md5 {
    std::uint32_t h[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};

    static std::uint32_t Rotl(std::uint32_t x, int c) { return x << c | x >> (32 - c); }

    void Block(const unsigned char* p) {
        static constexpr int s[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                                      5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                                      4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                                      6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};
        // Entry i is the whole part of |sin(i + 1)| · 2^32. The table is filled on the first call
        // and then shared by later ones.
        static const std::array<std::uint32_t, 64> k = [] {
            std::array<std::uint32_t, 64> t{};
            for (int i = 0; i < 64; ++i)
                t[i] = static_cast<std::uint32_t>(static_cast<std::uint64_t>(std::fabs(std::sin(i + 1.0)) * 4294967296.0));
            return t;
        }();
        std::uint32_t m[16];
        // Joining the bytes by hand, low byte first, makes the words independent of the host's
        // byte order and of the alignment of p.
        for (int i = 0; i < 16; ++i)
            m[i] = std::uint32_t{p[4 * i]} | std::uint32_t{p[4 * i + 1]} << 8 | std::uint32_t{p[4 * i + 2]} << 16 |
                   std::uint32_t{p[4 * i + 3]} << 24;
        std::uint32_t a = h[0], b = h[1], c = h[2], d = h[3];
        for (int i = 0; i < 64; ++i) {
            std::uint32_t f;
            int g;
            if (i < 16) f = (b & c) | (~b & d), g = i;
            else if (i < 32) f = (d & b) | (~d & c), g = (5 * i + 1) % 16;
            else if (i < 48) f = b ^ c ^ d, g = (3 * i + 5) % 16;
            else f = c ^ (b | ~d), g = (7 * i) % 16;
            const std::uint32_t t = d;
            d = c;
            c = b;
            b = b + Rotl(a + f + k[i] + m[g], s[i]);
            a = t;
        }
        // The result is added to the state rather than stored over it, so the blocks of a message
        // must be passed in order.
        h[0] += a, h[1] += b, h[2] += c, h[3] += d;
    }
};

}  // namespace

// Full blocks are hashed straight from the input and the remainder from a padded copy. Empty input
// skips the loop and hashes one block of padding.
std::string Md5Hex(const void* data, std::size_t size) {
    Md5 md5;
    const auto* p = static_cast<const unsigned char*>(data);
    std::size_t i = 0;
    for (; i + 64 <= size; i += 64) md5.Block(p + i);
    unsigned char tail[128] = {};
    const std::size_t rest = size - i;
    std::memcpy(tail, p + i, rest);
    tail[rest] = 0x80;
    // The 0x80 marker and the 8-byte bit count need nine bytes after the remainder: 55 left-over
    // bytes still fit one block (55 + 1 + 8 = 64), 56 need a second.
    const std::size_t tail_len = rest < 56 ? 64 : 128;
    const std::uint64_t bits = std::uint64_t{size} * 8;
    for (int b = 0; b < 8; ++b) tail[tail_len - 8 + b] = static_cast<unsigned char>(bits >> (8 * b));
    md5.Block(tail);
    if (tail_len == 128) md5.Block(tail + 64);
    // Every snprintf writes two digits and a terminator that the next pair overwrites. The last
    // terminator lands in out[32], hence 33 bytes.
    char out[33];
    for (int w = 0; w < 4; ++w)
        for (int b = 0; b < 4; ++b) std::snprintf(out + 8 * w + 2 * b, 3, "%02x", (md5.h[w] >> (8 * b)) & 0xFF);
    return std::string(out, 32);
}

std::string ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    std::ostringstream s;
    // For an empty file this insertion sets the fail bit of s, but str() still returns the empty
    // string.
    s << in.rdbuf();
    return s.str();
}

void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // One check after the write also covers a failed open, because the stream stays in its failed
    // state.
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::filesystem::path SharedTestData() {
    const char* env = std::getenv("ORBASEL_TESTDATA");
    // A variable that is set but empty counts as not set.
    std::filesystem::path dir = env != nullptr && *env != '\0' ? env : ORBASEL_TESTDATA_DEFAULT;
    std::error_code ec;
    // The error_code form returns false for a missing path instead of throwing. A folder without
    // "expected" in it counts as absent.
    if (!std::filesystem::is_directory(dir / "expected", ec)) return {};
    return dir;
}

std::filesystem::path FixtureDir() { return ORBASEL_PICTURE_DATA_DIR; }

TempDir::TempDir() {
    // mkdtemp replaces the X characters in place, so it needs a writable buffer, which afterwards
    // holds the real name.
    std::string pattern = (std::filesystem::temp_directory_path() / "orbasel-picture-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    // A test may have made a folder read-only; give it back before removing.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    // The iterator enters a folder only when it advances, so the permissions set in the body are
    // in force before the folder's contents are listed.
    for (const auto& e : std::filesystem::recursive_directory_iterator(path_, ec))
        if (e.is_directory(ec))
            std::filesystem::permissions(e.path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
}

// The first non-empty line names the columns, so their order in the file does not matter. Unknown
// columns are ignored and missing ones leave their field empty.
std::vector<ExpectedRow> ReadExpectedTable(const std::string& tsv_name) {
    std::vector<ExpectedRow> rows;
    const auto dir = SharedTestData();
    if (dir.empty()) return rows;
    std::ifstream in(dir / "expected" / tsv_name);
    std::string line;
    std::vector<std::string> header;
    // Empty cells are kept to hold the columns in step with the header: "a", two tabs and "b" give
    // three cells.
    const auto split = [](const std::string& l) {
        std::vector<std::string> cells;
        std::size_t start = 0;
        for (;;) {
            const auto tab = l.find('\t', start);
            cells.push_back(l.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
            if (tab == std::string::npos) break;
            start = tab + 1;
        }
        return cells;
    };
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        auto cells = split(line);
        if (header.empty()) {
            header = cells;
            continue;
        }
        ExpectedRow row;
        for (std::size_t i = 0; i < header.size() && i < cells.size(); ++i) {
            if (header[i] == "file") row.file = cells[i];
            else if (header[i] == "size") row.size = cells[i];
            else if (header[i] == "verdict") row.verdict = cells[i];
            else if (header[i] == "md5_saved_bmp") row.md5_saved_bmp = cells[i];
            else if (header[i] == "notes") row.notes = cells[i];
        }
        rows.push_back(row);
    }
    return rows;
}

std::string MakeBmp(int width, int height, int bpp, std::uint32_t compression, const std::string& extra,
                    const std::string& pixels, std::uint32_t colours_used, std::uint32_t info_size) {
    // The pixel data starts after the 14-byte file header, the info header and the extra bytes:
    // with 40 and a palette of 8 bytes, at 62.
    const std::uint32_t offset = 14 + info_size + static_cast<std::uint32_t>(extra.size());
    ByteWriter w;
    w.Raw("BM").U32(offset + static_cast<std::uint32_t>(pixels.size())).U32(0).U32(offset);
    w.U32(info_size).U32(static_cast<std::uint32_t>(width)).U32(static_cast<std::uint32_t>(height));
    w.U16(1).U16(static_cast<unsigned>(bpp)).U32(compression).U32(static_cast<std::uint32_t>(pixels.size()));
    w.U32(2835).U32(2835).U32(colours_used).U32(0);
    // The fields above take 54 bytes. An info_size of 108 pads them with zeros to 122, and one
    // below 40 would cut fields off.
    w.bytes.resize(14 + info_size, '\0');
    return w.Raw(extra).Raw(pixels).bytes;
}

// Rows follow one another from y = 0, so pixel (x, y) is at index y · width + x.
std::vector<TColor32> Pixels(const TBitmap32& b) {
    std::vector<TColor32> v;
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x) v.push_back(b.ReadPixel(x, y));
    return v;
}

}  // namespace orbasel::test
