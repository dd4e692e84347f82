#pragma once
// The chart of the Anti Escape panel: the twelve small matrices the pass knows, 23 x 17 pixels.

#include <QImage>

namespace orbasel {

QImage AntiEscapeChart();

}  // namespace orbasel
