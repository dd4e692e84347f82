#include "picture/readers.h"

namespace orbasel::detail {

void ReadJpeg(Bytes, TBitmap32&) { throw PictureError("Jpeg reader not built yet"); }

}  // namespace orbasel::detail
