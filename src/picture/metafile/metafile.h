#pragma once
// The two metafile front ends and their headers. Both play their records through one Player.

#include <QImage>
#include <QTransform>

#include "picture/metafile/record.h"

namespace orbasel::metafile {

struct Layout {
    bool enhanced = false;
    long long width = 0, height = 0;  // picture size in pixels
    QTransform device_to_output;       // the front end's device space → picture pixels
    double px_per_mm_x = 96 / 25.4, px_per_mm_y = 96 / 25.4;
    double device_mm_x = 320, device_mm_y = 240;  // enhanced: the reference device's size
    // Placeable WMF: bounding box in metafile units, mapped onto the whole picture.
    int bbox_left = 0, bbox_top = 0, bbox_width = 1, bbox_height = 1;
};

// Reads the header (enhanced or placeable) or throws PictureError.
Layout ReadLayout(Bytes data, int screen_dpi);

// Play every record into `target`. A record that runs past the file throws PictureError;
// records that are malformed inside are skipped.
void PlayEmf(Bytes data, const Layout& layout, QImage& target, bool draw_text);
void PlayWmf(Bytes data, const Layout& layout, QImage& target, bool draw_text);

}  // namespace orbasel::metafile

namespace orbasel::metafile {

inline QRgb ColourRef(std::uint32_t c) { return qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

}  // namespace orbasel::metafile
