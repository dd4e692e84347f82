// Metafiles: size from the header, two renderings (over white and over red), then the comparison
// that marks what the picture leaves uncovered.

#include <QCoreApplication>
#include <QGuiApplication>

#include "picture/metafile/metafile.h"
#include "picture/readers.h"

namespace orbasel::metafile {

namespace {

constexpr std::uint32_t kEmfSignature = 0x464D4520;  // " EMF"
constexpr std::uint32_t kPlaceableKey = 0x9AC6CDD7;

// Nearest integer of n / d for d > 0, halves away from zero.
long long RoundDiv(long long n, long long d) { return n >= 0 ? (n + d / 2) / d : -((-n + d / 2) / d); }

}  // namespace

// Recognises the format by its signature and derives the picture size in pixels. Data that is not
// an enhanced metafile must pass as a placeable one, or PictureError is thrown. A size of zero or
// less is returned as it is, and the caller has to handle it.
Layout ReadLayout(Bytes data, int screen_dpi) {
    const Record file(data);
    Layout layout;
    // The length test covers the header fields read below, the last of which ends at byte 88.
    if (data.size() > 100 && file.U32(0) == 1 && file.U32(40) == kEmfSignature) {
        layout.enhanced = true;
        const long long left = file.I32(24), top = file.I32(28), right = file.I32(32), bottom = file.I32(36);
        const long long dev_x = file.I32(72), dev_y = file.I32(76), mm_x = file.I32(80), mm_y = file.I32(84);
        // These values become divisors, and RoundDiv expects a positive one.
        if (dev_x <= 0 || dev_y <= 0 || mm_x <= 0 || mm_y <= 0) throw PictureError("Ungültiges Referenzgerät in der Metadatei");
        // The frame is in hundredths of a millimetre. A width of 10000 on a device of 1920 pixels
        // and 320 mm gives 10000 * 1920 / 32000 = 600 pixels.
        layout.width = RoundDiv((right - left) * dev_x, mm_x * 100);
        layout.height = RoundDiv((bottom - top) * dev_y, mm_y * 100);
        layout.px_per_mm_x = static_cast<double>(dev_x) / static_cast<double>(mm_x);
        layout.px_per_mm_y = static_cast<double>(dev_y) / static_cast<double>(mm_y);
        layout.device_mm_x = static_cast<double>(mm_x);
        layout.device_mm_y = static_cast<double>(mm_y);
        // The frame, in reference-device pixels, fills the picture.
        const double frame_left = static_cast<double>(left) * layout.px_per_mm_x / 100;
        const double frame_top = static_cast<double>(top) * layout.px_per_mm_y / 100;
        const double frame_width = static_cast<double>(right - left) * layout.px_per_mm_x / 100;
        const double frame_height = static_cast<double>(bottom - top) * layout.px_per_mm_y / 100;
        if (layout.width > 0 && layout.height > 0) {
            // The scale absorbs the rounding of the size: a frame of 600.4 device pixels is fitted
            // to exactly 600. The translation then puts the frame's top left corner at 0, 0.
            const double sx = static_cast<double>(layout.width) / frame_width;
            const double sy = static_cast<double>(layout.height) / frame_height;
            layout.device_to_output = QTransform(sx, 0, 0, sy, -frame_left * sx, -frame_top * sy);
        }
        return layout;
    }
    if (data.size() < 22 || file.U32(0) != kPlaceableKey) throw PictureError("Keine Metadatei");
    std::uint16_t checksum = 0;
    // The checksum is the XOR of the ten 16-bit words in front of it, bytes 0 to 19.
    for (std::size_t i = 0; i < 10; ++i) checksum ^= file.U16(2 * i);
    if (checksum != file.U16(20)) throw PictureError("Prüfsumme der Metadatei falsch");
    const long long left = file.I16(6), top = file.I16(8), right = file.I16(10), bottom = file.I16(12);
    const long long inch = file.U16(14);
    if (inch == 0) throw PictureError("Ungültige Auflösung in der Metadatei");
    const long long dpi = screen_dpi > 0 ? screen_dpi : 96;
    // Converts to hundredths of a millimetre first and to pixels second, rounding both times. At
    // 1440 units per inch, 720 units give 1270 and then 48 pixels at 96 dpi.
    const long long w1 = RoundDiv((right - left) * 2540, inch), h1 = RoundDiv((bottom - top) * 2540, inch);
    layout.width = RoundDiv(w1 * dpi, 2540);
    layout.height = RoundDiv(h1 * dpi, 2540);
    layout.bbox_left = static_cast<int>(left);
    layout.bbox_top = static_cast<int>(top);
    // Keeps the box from having a zero side, while a reversed box keeps its negative extent.
    layout.bbox_width = right == left ? 1 : static_cast<int>(right - left);
    layout.bbox_height = bottom == top ? 1 : static_cast<int>(bottom - top);
    return layout;
}

}  // namespace orbasel::metafile

namespace orbasel::detail {

// Finds transparency by playing the picture twice over different backgrounds. Where both results
// agree the picture covers the pixel, and where they differ the background shows through. `out` is
// assigned only at the end or for an empty picture, so an exception leaves it untouched.
void ReadMetafile(Bytes data, TBitmap32& out, const PictureOptions& options) {
    const metafile::Layout layout = metafile::ReadLayout(data, options.screen_dpi);
    TBitmap32 result;
    if (layout.width <= 0 || layout.height <= 0) {
        out.TakeFrom(result);  // an empty picture: nothing to draw
        return;
    }
    const std::size_t max_pixels = options.max_pixels;
    if (static_cast<unsigned long long>(layout.width) > max_pixels ||
        static_cast<unsigned long long>(layout.height) > max_pixels ||
        static_cast<unsigned long long>(layout.width) * static_cast<unsigned long long>(layout.height) > max_pixels)
        throw PictureError("Metadatei zu groß");
    const int w = static_cast<int>(layout.width), h = static_cast<int>(layout.height);
    // Fonts need the GUI application; without one (a command-line tool) text is left out.
    const bool draw_text = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
    const auto play = [&](QImage& target) {
        if (layout.enhanced)
            metafile::PlayEmf(data, layout, target, draw_text);
        else
            metafile::PlayWmf(data, layout, target, draw_text);
    };

    // Over white straight into the result's memory; TColor32 is 0xAARRGGBB like Format_RGB32.
    result.SetSize(w, h);
    const qsizetype stride = static_cast<qsizetype>(w) * 4;
    {
        // This image borrows the memory of `result` and does not own it, so it must be gone before
        // `result` is handed over. The explicit stride relies on the rows lying one after another
        // without padding.
        QImage white(reinterpret_cast<uchar*>(result.Row(0)), w, h, stride, QImage::Format_RGB32);
        white.fill(0xFFFFFFFFu);
        play(white);
    }
    {
        QImage red(w, h, QImage::Format_RGB32);
        if (red.isNull()) throw PictureError("Kein Speicher für die Metadatei");
        red.fill(0xFFFF0000u);
        play(red);
        for (int y = 0; y < h; ++y) {
            TColor32* row = result.Row(y);
            const auto* other = reinterpret_cast<const std::uint32_t*>(red.constScanLine(y));
            for (int x = 0; x < w; ++x) {
                const std::uint32_t over_white = row[x].value & 0xFFFFFFu;
                // Black over both backgrounds becomes 0xFF000000. An untouched pixel is FFFFFF
                // against FF0000 and becomes 0x00FFFFFF. A partly covered pixel also differs, so
                // it gets alpha 0 but keeps its colour as mixed with white.
                row[x].value = over_white == (other[x] & 0xFFFFFFu) ? 0xFF000000u | over_white : over_white;
            }
        }
    }
    out.TakeFrom(result);
}

}  // namespace orbasel::detail
