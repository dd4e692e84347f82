#pragma once
// The program's string resources as Qt text.

#include <QString>

#include "resources/strings.h"

namespace orbasel {

inline QString ResourceText(int id) {
    const std::string_view text = ResourceString(id);
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace orbasel
