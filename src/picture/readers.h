#pragma once
// One reader per format. Each decodes the whole file into `out` (a fresh buffer) or throws
// PictureError; sizes are checked against options.max_pixels and the data's length first.

#include <cstdint>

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

}  // namespace orbasel::detail
