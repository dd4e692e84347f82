/*
 * Paints the same four-colour motif at four pixel sizes and collects the pixmaps in one QIcon,
 * which lets Qt pick a fitting size.
 */
#include "resources/icons.h"

#include <algorithm>

#include <QPainter>
#include <QPixmap>

namespace orbasel {

QIcon ApplicationIcon() {
    QIcon icon;
    for (int size : {16, 32, 48, 64}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::black);
        QPainter p(&pixmap);
        const int cell = size / 2;
        // Four flat colour areas divided by a black line: what the program produces.
        p.fillRect(0, 0, cell, cell, QColor(230, 60, 50));
        p.fillRect(cell, 0, size - cell, cell, QColor(250, 200, 60));
        p.fillRect(0, cell, cell, size - cell, QColor(60, 120, 220));
        p.fillRect(cell, cell, size - cell, size - cell, QColor(80, 180, 90));
        // The line grows with the icon: 1 pixel at size 16, 4 at size 64.
        p.setPen(QPen(Qt::black, std::max(1, size / 16)));
        p.drawLine(cell, 0, cell, size);
        p.drawLine(0, cell, size, cell);
        // Painting must end before the pixmap is handed on.
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

}  // namespace orbasel
