#include "picture/readers.h"

namespace orbasel::detail {

void ReadMetafile(Bytes, TBitmap32&, const PictureOptions&) { throw PictureError("Metadateien werden noch nicht unterstützt"); }

}  // namespace orbasel::detail
