#include "picture/readers.h"

namespace orbasel::detail {

void ReadIcon(Bytes, TBitmap32&, const PictureOptions&) { throw PictureError("Symboldateien werden noch nicht unterstützt"); }

}  // namespace orbasel::detail
