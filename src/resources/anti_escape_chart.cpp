/*
 * Paints the chart pixel by pixel from a constant table: on a white 23 x 17 image each matrix gets
 * a one-pixel grey frame, then one coloured pixel per letter inside it.
 */
#include "resources/anti_escape_chart.h"

#include <QColor>

#include <string>

namespace orbasel {

namespace {

struct Matrix {
    int left, top;
    const char* rows[3];  // K line pixel, B the pixel the pass fills, W other
};

// The numbers place the top left cell, not the frame, so both must be at least 1. The furthest
// frames end at 19 + 3 = 22 and 13 + 3 = 16, just inside the image.
constexpr Matrix kMatrices[] = {
    {1, 1, {"KBK", "WWW", "WWW"}},   {7, 1, {"KWW", "BWW", "KWW"}},   {13, 1, {"KWW", "WBW", "WWK"}},
    {19, 1, {"WWK", "WBW", "KWW"}},  {1, 7, {"WWW", "KWK", "WKW"}},   {7, 7, {"WKW", "KWK", "WWW"}},
    {13, 7, {"WKW", "KWW", "WKW"}},  {19, 7, {"WKW", "WWK", "WKW"}},  {1, 13, {"KBW", "WWK", nullptr}},
    {7, 13, {"WWK", "KBW", nullptr}}, {13, 13, {"KW", "BW", "WK"}},   {19, 13, {"WK", "WB", "KW"}},
};

QRgb CellColour(char c) {
    switch (c) {
        case 'K': return qRgb(0, 0, 0);
        case 'B': return qRgb(0, 0, 255);
        default: return qRgb(255, 255, 255);
    }
}

}  // namespace

QImage AntiEscapeChart() {
    QImage image(23, 17, QImage::Format_RGB888);
    image.fill(Qt::white);
    const QRgb grey = qRgb(128, 128, 128);
    for (const auto& m : kMatrices) {
        // A null third row marks a matrix two cells high. The width is taken from the first row
        // alone, so the rows of one matrix must be equally long.
        const int h = m.rows[2] != nullptr ? 3 : 2;
        const int w = static_cast<int>(std::char_traits<char>::length(m.rows[0]));
        // One-pixel grey frame around the cells.
        for (int x = m.left - 1; x <= m.left + w; ++x) {
            image.setPixel(x, m.top - 1, grey);
            image.setPixel(x, m.top + h, grey);
        }
        for (int y = m.top - 1; y <= m.top + h; ++y) {
            image.setPixel(m.left - 1, y, grey);
            image.setPixel(m.left + w, y, grey);
        }
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) image.setPixel(m.left + x, m.top + y, CellColour(m.rows[y][x]));
    }
    return image;
}

}  // namespace orbasel
