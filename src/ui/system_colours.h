#pragma once
// The system colour table of the platform, taken from the application's palette.

#include "colour/colour.h"

namespace orbasel {

// The colour of a system colour index (8 window text, 15 button face, ...); black for unknown indexes.
TColor PaletteSystemColor(int index);

}  // namespace orbasel
