#pragma once
// A metafile record is read with the shared byte reader. A read past the record's end throws
// BadRecord, which the players catch to skip that record.

#include "picture/byte_reader.h"

namespace orbasel::metafile {

using Bytes = detail::Bytes;
using Record = detail::ByteReader;
using BadRecord = detail::OutOfBytes;

}  // namespace orbasel::metafile
