#pragma once
// One reader per format and the table that chooses among them. Each reader decodes the whole
// file into `out` (a fresh buffer) or throws PictureError; sizes are checked against
// options.max_pixels and the data's length first.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "picture/byte_reader.h"
#include "picture/picture_file.h"

namespace orbasel::detail {

void ReadBmp(Bytes data, TBitmap32& out, const PictureOptions& options = {});
// Reads an uncompressed bitmap straight from an open file, a chunk of rows at a time. Returns false,
// having changed nothing, for a file it leaves to ReadBmp (run-length data, odd layouts).
bool ReadBmpFile(int fd, std::uint64_t file_size, TBitmap32& out, const PictureOptions& options = {});
void ReadJpeg(Bytes data, TBitmap32& out, const PictureOptions& options = {});
void ReadIcon(Bytes data, TBitmap32& out, const PictureOptions& options = {});
void ReadMetafile(Bytes data, TBitmap32& out, const PictureOptions& options = {});

struct PictureFormat {
    std::array<std::string_view, 2> extensions;  // lower case, without the dot; an empty one is unused
    std::string_view label;                      // its entry in the picture dialogs
    void (*read)(Bytes data, TBitmap32& out, const PictureOptions& options);
    // Optional: reads straight from the open file; false leaves the file to `read`.
    bool (*read_file)(int fd, std::uint64_t file_size, TBitmap32& out, const PictureOptions& options) = nullptr;
    bool needs_gui_application = false;  // metafile text needs Qt's font database
    bool written = false;                // what SavePictureFile writes: named first where all are listed
};

std::span<const PictureFormat> PictureFormats();

// The text after the last "." of the file name, empty when there is none.
std::string_view Extension(std::string_view file_name);

// The format the file name's extension selects, without regard to letter case; null for none.
const PictureFormat* FindPictureFormat(std::string_view file_name);

}  // namespace orbasel::detail
