#include "passes/colour_list.h"

namespace orbasel {

long ColorList::IndexOf(TColor color) const noexcept {
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (items_[i].color == color) return static_cast<long>(i);
    return -1;
}

}  // namespace orbasel
