#include "picture/readers.h"

namespace orbasel::detail {

void ReadBmp(Bytes, TBitmap32&) { throw PictureError("Bmp reader not built yet"); }

}  // namespace orbasel::detail
