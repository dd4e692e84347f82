#pragma once
// The program's window icon, drawn rather than shipped as a file.

#include <QIcon>

namespace orbasel {

QIcon ApplicationIcon();

}  // namespace orbasel
