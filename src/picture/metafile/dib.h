#pragma once
// Device-independent bitmaps inside metafile records, decoded to a QImage (Format_ARGB32).

#include <QImage>

#include "picture/metafile/record.h"

namespace orbasel::metafile {

// `info` is the BITMAPINFO (header and colour table), `bits` the pixel rows. Returns a null
// image for what it cannot decode (compressed or malformed bitmaps); never reads outside the spans.
// `keep_alpha` keeps the fourth byte of 32-bit pixels (alpha blending); otherwise pixels are opaque.
QImage DecodeDib(Bytes info, Bytes bits, bool keep_alpha = false);

// A packed DIB (header, colour table and rows in one block), as WMF records and pattern brushes hold it.
QImage DecodePackedDib(Bytes packed);

}  // namespace orbasel::metafile
