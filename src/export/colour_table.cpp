#include "export/colour_table.h"

namespace orbasel {

std::string ColourTableText(const std::string&, const ColorList&) { throw ColourTableError(0, "not built yet"); }
void WriteColourTable(const std::string&, const std::string&, const ColorList&) { throw ColourTableError(0, "not built yet"); }

}  // namespace orbasel
