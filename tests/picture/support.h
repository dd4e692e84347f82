#pragma once
// Helpers of the picture tests: md5, temporary folders, the shared test pictures and small
// hand-made BMP files.

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "colour/bitmap32.h"

namespace orbasel::test {

std::string Md5Hex(const void* data, std::size_t size);
inline std::string Md5Hex(const std::string& bytes) { return Md5Hex(bytes.data(), bytes.size()); }

std::string ReadBytes(const std::filesystem::path& path);
void WriteBytes(const std::filesystem::path& path, const std::string& bytes);

// The folder of shared test pictures, or empty when it is not there.
std::filesystem::path SharedTestData();
std::filesystem::path FixtureDir();  // tests/data/picture

// A fresh folder below the system's temporary folder, removed with the object.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::string File(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

// One row of an expected-results table: columns by their header names.
struct ExpectedRow {
    std::string file, size, verdict, md5_saved_bmp, notes;
};
inline void PrintTo(const ExpectedRow& row, std::ostream* os) { *os << row.file; }
std::vector<ExpectedRow> ReadExpectedTable(const std::string& tsv_name);

// Little-endian byte builder for hand-made files.
struct ByteWriter {
    std::string bytes;
    ByteWriter& U8(unsigned v) { bytes.push_back(static_cast<char>(v)); return *this; }
    ByteWriter& U16(unsigned v) { return U8(v & 0xFF).U8(v >> 8 & 0xFF); }
    ByteWriter& U32(std::uint32_t v) { return U16(v & 0xFFFF).U16(v >> 16); }
    ByteWriter& Raw(const std::string& s) { bytes += s; return *this; }
};

// A BMP with a 40-byte (or larger, zero-filled) info header. `extra` follows the header
// (masks, palette); `pixels` follows at the data offset.
std::string MakeBmp(int width, int height, int bpp, std::uint32_t compression, const std::string& extra,
                    const std::string& pixels, std::uint32_t colours_used = 0, std::uint32_t info_size = 40);

std::vector<TColor32> Pixels(const TBitmap32& b);

}  // namespace orbasel::test
