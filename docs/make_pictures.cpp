// Makes the pictures of the user guide with the program's own passes, so that the guide shows
// what the program really does. Draws a small line drawing as it would come from a scanner,
// runs the tutorial's steps on it and writes each stage as a PNG, scaled up so that single
// pixels can be seen. Every stage is checked: if a pass ever stops doing what the guide
// says, the build fails here instead of the guide silently showing something else.
//
// Usage: orbasel_make_pictures PICTURE_FOLDER SCRATCH_FOLDER

#include <QImage>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "passes/colour_list.h"
#include "passes/flatten.h"
#include "passes/passes.h"
#include "picture/picture_file.h"
#include "resources/anti_escape_chart.h"

namespace orbasel {

namespace {

constexpr int kWidth = 72;
constexpr int kHeight = 52;
constexpr int kScale = 4;

constexpr TColor32 kBlack{0xFF000000};
constexpr TColor32 kWhite{0xFFFFFFFF};
constexpr TColor32 kEscape{0xFFFF0000};  // the default escape colour, red

struct Point {
    int x, y;
};

struct Region {
    const char* name;
    Point seed;
    TColor32 colour;
};

// Flat colours a colourist might choose; none is the escape colour.
constexpr Region kRegions[] = {
    {"Himmel", {1, 1}, {0xFFAAD2F0}},    {"Wand", {8, 24}, {0xFFF5D78C}},     {"Dach", {18, 15}, {0xFFC84632}},
    {"Tür", {13, 40}, {0xFF825532}},     {"Fenster", {24, 28}, {0xFFDCF0FF}}, {"Sonne", {55, 13}, {0xFFFFC828}},
    {"Drachen", {52, 38}, {0xFF78BE5A}},
};

struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

void Check(bool ok, const std::string& what) {
    if (!ok) throw Failure(what);
}

// The drawing as the artist meant it: one-pixel lines, before the scanner lost parts of them.
class Drawing {
public:
    Drawing() : ink_(static_cast<std::size_t>(kWidth) * kHeight, false) {}

    void Set(int x, int y) { ink_.at(Index(x, y)) = true; }
    bool Ink(int x, int y) const { return x >= 0 && y >= 0 && x < kWidth && y < kHeight && ink_[Index(x, y)]; }

    void Line(Point a, Point b) {
        const int dx = std::abs(b.x - a.x), sx = a.x < b.x ? 1 : -1;
        const int dy = -std::abs(b.y - a.y), sy = a.y < b.y ? 1 : -1;
        int err = dx + dy;
        for (;;) {
            Set(a.x, a.y);
            if (a.x == b.x && a.y == b.y) break;
            const int e2 = 2 * err;
            if (e2 >= dy) {
                err += dy;
                a.x += sx;
            }
            if (e2 <= dx) {
                err += dx;
                a.y += sy;
            }
        }
    }
    void Rect(int left, int top, int right, int bottom) {
        Line({left, top}, {right, top});
        Line({right, top}, {right, bottom});
        Line({right, bottom}, {left, bottom});
        Line({left, bottom}, {left, top});
    }
    void Circle(Point c, int r) {
        int x = r, y = 0, err = 1 - r;
        while (x >= y) {
            for (const auto& [px, py] :
                 {std::pair{x, y}, {y, x}, {-y, x}, {-x, y}, {-x, -y}, {-y, -x}, {y, -x}, {x, -y}})
                Set(c.x + px, c.y + py);
            ++y;
            if (err < 0) {
                err += 2 * y + 1;
            } else {
                --x;
                err += 2 * (y - x) + 1;
            }
        }
    }

private:
    static std::size_t Index(int x, int y) {
        return static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x);
    }
    std::vector<bool> ink_;
};

// A house with a door and a window, the sun and a kite. The gaps are places where the scanner
// caught the line only faintly; each is of a kind that Anti Escape closes: vertical, horizontal,
// diagonal and a knight's move.
struct Scene {
    Drawing drawing;
    std::vector<Point> gaps;
};

Scene MakeScene() {
    Scene s;
    Drawing& d = s.drawing;
    d.Line({5, 20}, {18, 7});
    d.Line({18, 7}, {31, 20});
    d.Rect(5, 20, 31, 46);
    d.Rect(10, 32, 17, 46);
    d.Rect(22, 26, 27, 31);
    d.Circle({55, 13}, 8);
    d.Line({40, 38}, {52, 32});
    d.Line({52, 32}, {64, 38});
    d.Line({64, 38}, {52, 44});
    d.Line({52, 44}, {40, 38});
    s.gaps = {{5, 38}, {25, 46}, {11, 14}, {55, 5}, {56, 34}};
    for (const Point g : s.gaps)
        Check(d.Ink(g.x, g.y), "gap outside the lines at " + std::to_string(g.x) + "," + std::to_string(g.y));
    return s;
}

// Small fixed noise, so that the scan looks scanned and the pictures come out the same every build.
unsigned Noise(int x, int y) {
    std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u + static_cast<std::uint32_t>(y) * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return (h ^ (h >> 16)) & 0xFFu;
}

bool IsGap(const Scene& s, int x, int y) {
    for (const Point g : s.gaps)
        if (g.x == x && g.y == y) return true;
    return false;
}

// The scan: dark line pixels, grey anti-aliasing beside them, the gaps as faint grey strokes.
// Every grey stays on its side of the default threshold 128, so the S/W Maker gives exactly the
// drawing minus its gaps.
void MakeScan(const Scene& s, TBitmap32& scan) {
    scan.SetSize(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            unsigned grey;
            if (IsGap(s, x, y)) {
                grey = 160 + Noise(x, y) % 16;
            } else if (s.drawing.Ink(x, y)) {
                grey = 20 + Noise(x, y) % 60;
            } else {
                int side = 0, corner = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        if ((dx != 0 || dy != 0) && s.drawing.Ink(x + dx, y + dy))
                            ++(dx == 0 || dy == 0 ? side : corner);
                const int shade = 38 * side + 14 * corner;
                grey = static_cast<unsigned>(std::max(150, 255 - shade));
                if (shade == 0 && Noise(x, y) < 6) grey = 236;  // paper grain
            }
            scan.WritePixel(x, y, GrayColor32(grey, 0xFF));
        }
}

std::size_t CountValue(const TBitmap32& b, TColor32 v) {
    std::size_t n = 0;
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x) n += b.ReadPixel(x, y) == v;
    return n;
}

// A paint program's bucket fill without tolerance: the four-connected area of the seed's colour.
void FloodFill(TBitmap32& b, Point seed, TColor32 colour) {
    const TColor32 old = b.ReadPixel(seed.x, seed.y);
    if (old == colour) return;
    std::vector<Point> stack{seed};
    while (!stack.empty()) {
        const Point p = stack.back();
        stack.pop_back();
        if (p.x < 0 || p.y < 0 || p.x >= b.Width() || p.y >= b.Height() || b.ReadPixel(p.x, p.y) != old) continue;
        b.WritePixel(p.x, p.y, colour);
        stack.push_back({p.x + 1, p.y});
        stack.push_back({p.x - 1, p.y});
        stack.push_back({p.x, p.y + 1});
        stack.push_back({p.x, p.y - 1});
    }
}

// What the window shows: alpha never changes the look, so it is forced opaque for the browser.
void WritePng(const TBitmap32& b, const std::filesystem::path& folder, const char* name, int scale = kScale) {
    QImage image(b.Width(), b.Height(), QImage::Format_RGB32);
    for (int y = 0; y < b.Height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < b.Width(); ++x) row[x] = b.ReadPixel(x, y).value | 0xFF000000u;
    }
    const QImage big =
        image.scaled(b.Width() * scale, b.Height() * scale, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    const std::string path = (folder / name).string();
    Check(big.save(QString::fromStdString(path), "PNG"), "cannot write " + path);
}

void Run(const std::filesystem::path& out, const std::filesystem::path& scratch) {
    std::filesystem::create_directories(out);
    std::filesystem::create_directories(scratch);
    NullFrame frame;
    const Scene scene = MakeScene();

    TBitmap32 scan;
    MakeScan(scene, scan);
    WritePng(scan, out, "scan.png");

    // S/W Maker at the default threshold.
    TBitmap32 sw;
    sw.CopyFrom(scan);
    MakeBlackWhite(sw, 128, frame);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const bool line = scene.drawing.Ink(x, y) && !IsGap(scene, x, y);
            Check(sw.ReadPixel(x, y) == TColor32{line ? 0x00000000u : 0x00FFFFFFu},
                  "S/W result differs from the drawing");
        }
    WritePng(sw, out, "sw.png");

    // The guide warns that the S/W pixels (alpha 0) are found by no colour swatch.
    {
        TBitmap32 probe;
        probe.CopyFrom(sw);
        Check(AntiEscape(probe, kBlack, kEscape, frame).pixels_written == 0,
              "Anti Escape found S/W pixels with a black swatch; the guide says it does not");
    }

    // Without Anti Escape a fill runs out through the gaps.
    {
        TBitmap32 leak;
        leak.CopyFrom(sw);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) leak.WritePixel(x, y, TColor32{leak.ReadPixel(x, y).value | 0xFF000000u});
        FloodFill(leak, kRegions[1].seed, kRegions[1].colour);
        Check(leak.ReadPixel(kRegions[0].seed.x, kRegions[0].seed.y) == kRegions[1].colour,
              "the wall's fill does not leak");
        WritePng(leak, out, "ausgelaufen.png");
    }

    // The guide's remedy: save the S/W picture and multiply it with that very file.
    TBitmap32 opaque;
    opaque.CopyFrom(sw);
    {
        const std::filesystem::path file = scratch / "linien-sw.bmp";
        SavePictureFile(sw, file.string());
        TBitmap32 second;
        LoadPictureFile(second, file.string());
        std::filesystem::remove(file);
        MultiplyPictures(opaque, second, frame);
    }
    Check(CountValue(opaque, kBlack) + CountValue(opaque, kWhite) == std::size_t{kWidth} * kHeight,
          "multiplying the S/W picture with itself does not give opaque black and white");

    // Anti Escape with the default swatches: black lines, red escape colour.
    TBitmap32 closed;
    closed.CopyFrom(opaque);
    AntiEscape(closed, kBlack, kEscape, frame);
    for (const Point g : scene.gaps)
        Check(closed.ReadPixel(g.x, g.y) == kEscape,
              "Anti Escape left the gap at " + std::to_string(g.x) + "," + std::to_string(g.y) + " open");
    WritePng(closed, out, "escape.png");

    // The colourist's bucket fills, as in a paint program; afterwards no white is left.
    TBitmap32 filled;
    filled.CopyFrom(closed);
    for (const Region& r : kRegions) {
        Check(filled.ReadPixel(r.seed.x, r.seed.y) == kWhite, std::string("seed of ") + r.name + " is not white");
        FloodFill(filled, r.seed, r.colour);
    }
    Check(CountValue(filled, kWhite) == 0, "white pixels left after the fills");
    WritePng(filled, out, "gefuellt.png");

    // Color Changer: the escape pixels become line pixels.
    TBitmap32 lines;
    lines.CopyFrom(filled);
    ReplaceColor(lines, kEscape, kBlack, frame);
    Check(CountValue(lines, kEscape) == 0, "escape pixels left after the replace");
    WritePng(lines, out, "ersetzt.png");

    // Color Changer, swap: the wall and the roof exchange their colours.
    {
        TBitmap32 swapped;
        swapped.CopyFrom(lines);
        SwapColors(swapped, kRegions[1].colour, kRegions[2].colour, frame);
        WritePng(swapped, out, "getauscht.png");
    }

    // Color Analyzer: the marked view of the window's colour, in its black frame with the ticks.
    {
        TBitmap32 work;
        TBitmap32 frame_buffer;
        work.CopyFrom(lines);
        frame_buffer.SetSize(kWidth + 4, kHeight + 4);
        MarkColor(work, frame_buffer, lines, Color32ToWinColor(kRegions[4].colour), WinColorToColor32(clRed),
                  WinColorToColor32(clLime), frame);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) frame_buffer.WritePixel(x + 2, y + 2, work.ReadPixel(x, y));
        WritePng(frame_buffer, out, "markiert.png");
    }

    // Anti Line: one pass with the button whose arrow points right, then AUTO A.
    {
        TBitmap32 one;
        one.CopyFrom(lines);
        AntiLinePass(one, -1, 0, kBlack, frame);
        Check(LineColorPresent(one, kBlack), "one Anti Line pass removed every line");
        WritePng(one, out, "antiline-rechts.png");
    }
    TBitmap32 flat;
    flat.CopyFrom(lines);
    const AutoResult autoA = RunAntiLineAuto(flat, AntiLineAuto::A, kBlack, frame);
    Check(!autoA.line_left && !LineColorPresent(flat, kBlack), "AUTO A left line pixels");
    WritePng(flat, out, "flach.png");

    // Multiplizierer: the flat colours times the original scan.
    TBitmap32 result;
    result.CopyFrom(flat);
    MultiplyPictures(result, scan, frame);
    WritePng(result, out, "ergebnis.png");

    // Flächen füllen on the black-and-white drawing: every gap closed by one closure, every region
    // its own colour, the lines as they were. The preview's picture draws the closures in red.
    {
        TBitmap32 page;
        page.CopyFrom(opaque);
        std::vector<Closure> closures;
        FlattenRegions(page, kBlack, kFlattenGapDefault, frame, &closures);
        Check(closures.size() == scene.gaps.size(), "Flächen füllen found " + std::to_string(closures.size()) +
                                                        " closures for " + std::to_string(scene.gaps.size()) + " gaps");
        std::vector<std::uint32_t> colours;
        for (const Region& r : kRegions) colours.push_back(page.ReadPixel(r.seed.x, r.seed.y).value);
        std::sort(colours.begin(), colours.end());
        Check(std::adjacent_find(colours.begin(), colours.end()) == colours.end(), "Flächen füllen joined two regions");
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                Check((opaque.ReadPixel(x, y) == kBlack) == (page.ReadPixel(x, y) == kBlack), "Flächen füllen changed a line");
        TBitmap32 shown;
        shown.CopyFrom(opaque);
        for (const Closure& c : closures) {
            const int steps = std::max(std::abs(c.x1 - c.x0), std::abs(c.y1 - c.y0));
            for (int i = 0; i <= steps; ++i) {
                const int x = c.x0 + (steps ? (c.x1 - c.x0) * i / steps : 0);
                const int y = c.y0 + (steps ? (c.y1 - c.y0) * i / steps : 0);
                shown.WritePixel(x, y, kEscape);
            }
        }
        WritePng(shown, out, "flaechen-vorschau.png");
        WritePng(page, out, "flaechen.png");
    }

    // The panel's pattern chart as a test picture: the gap cells (blue in the chart) left open,
    // then one Anti Escape run. The red cells are what the pass filled.
    {
        const QImage chart = AntiEscapeChart().convertToFormat(QImage::Format_RGB32);
        TBitmap32 before;
        before.SetSize(chart.width(), chart.height());
        std::vector<Point> blue;
        for (int y = 0; y < chart.height(); ++y)
            for (int x = 0; x < chart.width(); ++x) {
                TColor32 p{chart.pixel(x, y) | 0xFF000000u};
                if (p == TColor32{0xFF0000FF}) {
                    blue.push_back({x, y});
                    p = kWhite;
                }
                before.WritePixel(x, y, p);
            }
        TBitmap32 after;
        after.CopyFrom(before);
        AntiEscape(after, kBlack, kEscape, frame);
        Check(CountValue(after, kEscape) == blue.size(),
              "Anti Escape on the chart fills other cells than the blue ones");
        for (const Point b : blue) Check(after.ReadPixel(b.x, b.y) == kEscape, "Anti Escape leaves a chart gap open");
        WritePng(before, out, "matrizen-vorher.png", 8);
        WritePng(after, out, "matrizen-nachher.png", 8);
    }
}

}  // namespace

}  // namespace orbasel

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s PICTURE_FOLDER SCRATCH_FOLDER\n", argv[0]);
        return 2;
    }
    try {
        orbasel::Run(argv[1], argv[2]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "orbasel_make_pictures: %s\n", e.what());
        return 1;
    }
    return 0;
}
