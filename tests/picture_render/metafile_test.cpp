#include <QImage>

#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "metafile_builder.h"
#include "picture/metafile/metafile.h"
#include "render_test_util.h"

namespace orbasel {
namespace {

using test::TestData;

constexpr std::uint32_t kClear = 0x00FFFFFF;  // nothing drawn
constexpr std::uint32_t kNullPen = 0x80000008, kBlackPen = 0x80000007, kNullBrush = 0x80000005;

std::unique_ptr<TBitmap32> Load(const std::vector<std::uint8_t>& bytes, const char* ext = "emf") {
    const auto file = test::UniqueTempPath(std::string(".") + ext);
    test::WriteBytes(file, bytes);
    auto b = std::make_unique<TBitmap32>();
    try {
        LoadPictureFile(*b, file.string());
    } catch (...) {
        std::filesystem::remove(file);
        throw;
    }
    std::filesystem::remove(file);
    return b;
}

// Solid brush of a COLORREF (0x00BBGGRR) in handle 1, selected, with the given stock pen.
void SolidBrush(test::EmfBuilder& emf, std::uint32_t colour_ref, std::uint32_t pen) {
    emf.Record(39, {1, 0, colour_ref, 0});
    emf.Record(37, {1});
    emf.Record(37, {pen});
}

TEST(MetafileDrawing, FilledRectangleLeavesOutRightAndBottomEdges) {
    test::EmfBuilder emf(12, 12);
    SolidBrush(emf, 0x0000FF, kNullPen);
    emf.Record(43, {2, 3, 8, 9});
    const auto loaded = Load(emf.Finish());
    const TBitmap32& b = *loaded;
    ASSERT_EQ(b.Width(), 12);
    ASSERT_EQ(b.Height(), 12);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x) {
            const bool inside = x >= 2 && x < 8 && y >= 3 && y < 9;
            ASSERT_EQ(b.ReadPixel(x, y).value, inside ? 0xFFFF0000u : kClear) << x << "," << y;
        }
}

TEST(MetafileDrawing, OnePixelPenOutlinesTheRectangleInside) {
    test::EmfBuilder emf(12, 12);
    emf.Record(37, {kNullBrush});
    emf.Record(37, {kBlackPen});
    emf.Record(43, {2, 3, 8, 9});
    const auto loaded = Load(emf.Finish());
    const TBitmap32& b = *loaded;
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x) {
            const bool inside = x >= 2 && x < 8 && y >= 3 && y < 9;
            const bool edge = inside && (x == 2 || x == 7 || y == 3 || y == 8);
            ASSERT_EQ(b.ReadPixel(x, y).value, edge ? 0xFF000000u : kClear) << x << "," << y;
        }
}

TEST(MetafileDrawing, PolygonFillModeDecidesTheOverlap) {
    struct Case {
        std::uint32_t mode;
        std::uint32_t overlap;
    };
    for (const Case c : {Case{1, kClear}, Case{2, 0xFF0000FFu}}) {
        SCOPED_TRACE(c.mode);
        test::EmfBuilder emf(20, 20);
        SolidBrush(emf, 0xFF0000, kNullPen);
        emf.Record(19, {c.mode});
        // Two squares in one POLYPOLYGON, both clockwise, overlapping in 6..11.
        emf.Record(8, {0, 0, 20, 20, 2, 8, 4, 4, 2, 2, 12, 2, 12, 12, 2, 12, 6, 6, 16, 6, 16, 16, 6, 16});
        const auto loaded = Load(emf.Finish());
    const TBitmap32& b = *loaded;
        EXPECT_EQ(b.ReadPixel(4, 4).value, 0xFF0000FFu);
        EXPECT_EQ(b.ReadPixel(14, 14).value, 0xFF0000FFu);
        EXPECT_EQ(b.ReadPixel(9, 9).value, c.overlap);
        EXPECT_EQ(b.ReadPixel(1, 1).value, kClear);
    }
}

TEST(MetafileDrawing, WidePenCoversItsWidth) {
    test::EmfBuilder emf(20, 20);
    emf.Record(38, {1, 0, 5, 0, 0x000000});
    emf.Record(37, {1});
    emf.Record(27, {2, 10});
    emf.Record(54, {18, 10});
    const auto loaded = Load(emf.Finish());
    const TBitmap32& b = *loaded;
    int rows = 0;
    for (int y = 0; y < 20; ++y) rows += b.ReadPixel(10, y).value == 0xFF000000u;
    EXPECT_EQ(rows, 5);
    EXPECT_EQ(b.ReadPixel(10, 10).value, 0xFF000000u);
    EXPECT_EQ(b.ReadPixel(10, 5).value, kClear);
}

TEST(MetafileDrawing, OnePixelLineLeavesOutItsLastPixel) {
    struct Case {
        std::uint32_t from, to;
        int first, last;  // drawn columns
    };
    for (const Case c : {Case{2, 10, 2, 9}, Case{2, 2, 2, 1}}) {
        SCOPED_TRACE(c.from);
        test::EmfBuilder emf(20, 20);
        emf.Record(37, {kBlackPen});
        emf.Record(27, {c.from, 5});
        emf.Record(54, {c.to, 5});
        const auto loaded = Load(emf.Finish());
        const TBitmap32& b = *loaded;
        for (int x = 0; x < 20; ++x)
            EXPECT_EQ(b.ReadPixel(x, 5).value, x >= c.first && x <= c.last ? 0xFF000000u : kClear) << x;
    }
}

TEST(MetafileDrawing, ClipRectangleLimitsDrawing) {
    test::EmfBuilder emf(20, 20);
    SolidBrush(emf, 0x00FF00, kNullPen);
    emf.Record(30, {0, 0, 10, 20});
    emf.Record(43, {0, 0, 20, 20});
    emf.Record(33, {});
    const auto loaded = Load(emf.Finish());
    const TBitmap32& b = *loaded;
    EXPECT_EQ(b.ReadPixel(9, 5).value, 0xFF00FF00u);
    EXPECT_EQ(b.ReadPixel(10, 5).value, kClear);
}

TEST(MetafileDrawing, SaveAndRestoreBringBackTheClip) {
    test::EmfBuilder emf(20, 20);
    SolidBrush(emf, 0x00FF00, kNullPen);
    emf.Record(33, {});
    emf.Record(30, {0, 0, 10, 20});
    emf.Record(34, {0xFFFFFFFF});
    emf.Record(43, {0, 0, 20, 20});
    const auto loaded = Load(emf.Finish());
    const TBitmap32& b = *loaded;
    EXPECT_EQ(b.ReadPixel(15, 5).value, 0xFF00FF00u);
}

TEST(MetafileDrawing, PlaceableWmfDrawsInItsBoundingBox) {
    test::WmfBuilder wmf(12, 12);
    wmf.Record(0x02FC, {0, 0x00FF, 0x0000, 0});  // solid red brush → slot 0
    wmf.Record(0x012D, {0});
    wmf.Record(0x02FA, {5, 0, 0, 0, 0});          // null pen → slot 1
    wmf.Record(0x012D, {1});
    wmf.Record(0x041B, {9, 8, 3, 2});             // bottom, right, top, left
    const auto loaded = Load(wmf.Finish(), "wmf");
    const TBitmap32& b = *loaded;
    ASSERT_EQ(b.Width(), 12);
    EXPECT_EQ(b.ReadPixel(2, 3).value, 0xFFFF0000u);
    EXPECT_EQ(b.ReadPixel(7, 8).value, 0xFFFF0000u);
    EXPECT_EQ(b.ReadPixel(8, 8).value, kClear);
    EXPECT_EQ(b.ReadPixel(7, 9).value, kClear);
}

// Every pixel of a w x h picture: red inside [left, right) x [top, bottom), nothing drawn elsewhere.
void ExpectRedBox(const TBitmap32& b, int w, int h, int left, int top, int right, int bottom) {
    ASSERT_EQ(b.Width(), w);
    ASSERT_EQ(b.Height(), h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool inside = x >= left && x < right && y >= top && y < bottom;
            ASSERT_EQ(b.ReadPixel(x, y).value, inside ? 0xFFFF0000u : kClear) << x << "," << y;
        }
}

// Window origin (100, 200) and viewport origin (3, 1): x and y differ, so a swapped pair or an
// origin added instead of subtracted puts the box elsewhere. Anisotropic: extents 200 → 20, a tenth.
// MM_TEXT ignores the extents that the records try to set.
struct Mapping {
    const char* name;
    std::uint32_t map_mode;
    int box[4];      // logical left, top, right, bottom
    int expect[4];   // pixels
};

const Mapping kMappings[] = {
    {"anisotropic", 8, {140, 230, 180, 290}, {7, 4, 11, 10}},
    {"text_ignores_extents", 1, {104, 204, 108, 210}, {7, 5, 11, 11}},
};

TEST(MetafileMapping, EmfWindowAndViewportOriginsAndExtents) {
    for (const Mapping& m : kMappings) {
        SCOPED_TRACE(m.name);
        test::EmfBuilder emf(20, 20);
        SolidBrush(emf, 0x0000FF, kNullPen);
        emf.Record(17, {m.map_mode});  // SetMapMode
        emf.Record(10, {100, 200});    // SetWindowOrgEx x, y
        emf.Record(9, {200, 200});     // SetWindowExtEx
        emf.Record(12, {3, 1});        // SetViewportOrgEx
        emf.Record(11, {20, 20});      // SetViewportExtEx
        emf.Record(43, {static_cast<std::uint32_t>(m.box[0]), static_cast<std::uint32_t>(m.box[1]),
                        static_cast<std::uint32_t>(m.box[2]), static_cast<std::uint32_t>(m.box[3])});
        ExpectRedBox(*Load(emf.Finish()), 20, 20, m.expect[0], m.expect[1], m.expect[2], m.expect[3]);
    }
}

// The same pictures as placeable WMFs, whose records store y before x.
TEST(MetafileMapping, WmfWindowAndViewportOriginsAndExtents) {
    for (const Mapping& m : kMappings) {
        SCOPED_TRACE(m.name);
        test::WmfBuilder wmf(20, 20);
        wmf.Record(0x02FC, {0, 0x00FF, 0x0000, 0});  // solid red brush → slot 0
        wmf.Record(0x012D, {0});
        wmf.Record(0x02FA, {5, 0, 0, 0, 0});          // null pen → slot 1
        wmf.Record(0x012D, {1});
        wmf.Record(0x0103, {static_cast<std::uint16_t>(m.map_mode)});  // META_SETMAPMODE
        wmf.Record(0x020B, {200, 100});                // META_SETWINDOWORG y, x
        wmf.Record(0x020C, {200, 200});                // META_SETWINDOWEXT y, x
        wmf.Record(0x020D, {1, 3});                    // META_SETVIEWPORTORG y, x
        wmf.Record(0x020E, {20, 20});                  // META_SETVIEWPORTEXT y, x
        wmf.Record(0x041B, {static_cast<std::uint16_t>(m.box[3]), static_cast<std::uint16_t>(m.box[2]),
                            static_cast<std::uint16_t>(m.box[1]), static_cast<std::uint16_t>(m.box[0])});
        ExpectRedBox(*Load(wmf.Finish(), "wmf"), 20, 20, m.expect[0], m.expect[1], m.expect[2], m.expect[3]);
    }
}

// A metric mode brings its own extents and anisotropic keeps them: after MM_LOMETRIC (a tenth of a
// millimetre, here one pixel, y upwards) only the window origin moves the box.
TEST(MetafileMapping, AnisotropicKeepsTheExtentsOfTheMetricModeBefore) {
    test::EmfBuilder emf(20, 20);
    SolidBrush(emf, 0x0000FF, kNullPen);
    emf.Record(17, {2});
    emf.Record(17, {8});
    emf.Record(10, {100, 200});
    emf.Record(43, {104, 196, 110, 190});  // y upwards: 196 → row 4, 190 → row 10
    ExpectRedBox(*Load(emf.Finish()), 20, 20, 4, 4, 10, 10);
}

TEST(MetafileHeader, WrongChecksumOrSignatureFails) {
    auto bytes = test::WmfBuilder(12, 12).Finish();
    bytes[20] ^= 1;
    EXPECT_THROW(Load(bytes, "wmf"), PictureError);
    auto emf = test::EmfBuilder(12, 12).Finish();
    emf[40] = 'X';  // no longer " EMF": read as a WMF, which it is not
    EXPECT_THROW(Load(emf, "emf"), PictureError);
}

TEST(MetafileHeader, SizeFormulasRoundToNearest) {
    struct Case {
        int bbox_w, inch, dpi;
        long long want;
    };
    // 14031 units at 1200/inch: 29699.05 → 29699 hundredths of a mm → 1122.48 → 1122 px at 96 dpi.
    for (const Case c : {Case{14031, 1200, 96, 1122}, Case{1000, 1000, 96, 96}, Case{1000, 1000, 120, 120},
                         Case{15, 1440, 96, 1}}) {
        test::WmfBuilder wmf(c.bbox_w, 10);
        auto bytes = wmf.Finish();
        bytes[14] = static_cast<std::uint8_t>(c.inch), bytes[15] = static_cast<std::uint8_t>(c.inch >> 8);
        std::uint16_t sum = 0;
        for (std::size_t i = 0; i < 20; i += 2) sum ^= static_cast<std::uint16_t>(bytes[i] | bytes[i + 1] << 8);
        bytes[20] = sum & 0xFF, bytes[21] = sum >> 8;
        EXPECT_EQ(metafile::ReadLayout(bytes, c.dpi).width, c.want) << c.bbox_w << " " << c.inch;
    }
}

TEST(MetafileFiles, SizeKindAndCoverage) {
    SKIP_WITHOUT_TESTDATA();
    const auto rows = test::ReadTsv(TestData() / "expected/metafile_expected.tsv");
    ASSERT_FALSE(rows.empty());
    for (const auto& row : rows) {
        const std::string name = row.at("file");
        SCOPED_TRACE(name);
        const auto bytes = test::ReadBytes(TestData() / name);
        const auto layout = metafile::ReadLayout(bytes, 96);
        EXPECT_EQ(layout.enhanced, row.at("kind").find("EMF") != std::string::npos);
        EXPECT_EQ(std::to_string(layout.width) + "x" + std::to_string(layout.height), row.at("size_by_spec"));
        TBitmap32 b;
        try {
            LoadPictureFile(b, (TestData() / name).string());
        } catch (const PictureError& e) {
            EXPECT_NE(name.find("bad_corrupted"), std::string::npos) << e.what();
            continue;
        }
        ASSERT_EQ(std::to_string(b.Width()) + "x" + std::to_string(b.Height()), row.at("size_by_spec"));
        std::size_t opaque = 0, clear = 0;
        for (int y = 0; y < b.Height(); ++y) {
            const TColor32* p = b.Row(y);
            for (int x = 0; x < b.Width(); ++x) {
                opaque += (p[x].value >> 24) == 0xFF;
                clear += p[x].value == kClear;
            }
        }
        const std::size_t total = b.PixelCount();
        EXPECT_EQ(opaque + clear, total) << "every pixel is drawn opaquely or left clear";
        if (name.find("_p_ref") != std::string::npos || name.find("test-030") != std::string::npos) {
            EXPECT_EQ(clear, total) << "nothing to draw for a GDI player";
        } else {
            EXPECT_GT(opaque, 0u);
        }
    }
}

// Where a reference rendering of another player has ink, so does ours, and the other way round:
// both pictures are cut into a 16 x 16 grid of cells, a cell counts as drawn when more than 2 % of
// it is clearly darker than the paper (a channel below 200), and most cells must agree. Fonts,
// antialiasing and the odd record the other player draws differently keep it from being all of
// them. Left out: EA-test-file-001, whose drawing lies above its frame (the display shows only the
// caption, the other player the whole drawing), and test-014, drawn by us where its header's
// bounds say (rows 76 to 492) and by the other player moved up to the top; and test-075, the same
// chart at a slightly larger scale there, which shifts too many cells.
struct Reference {
    const char* file;
    const char* png;
    double min_agreement;
};

std::array<bool, 256> InkCells(int w, int h, const std::function<bool(int, int)>& inked) {
    std::array<int, 256> ink{}, total{};
    const int step = std::max(1, static_cast<int>(std::sqrt(static_cast<double>(w) * h / 1e6)));
    for (int y = 0; y < h; y += step)
        for (int x = 0; x < w; x += step) {
            const int cell = (y * 16 / h) * 16 + x * 16 / w;
            ++total[static_cast<std::size_t>(cell)];
            ink[static_cast<std::size_t>(cell)] += inked(x, y);
        }
    std::array<bool, 256> cells{};
    for (std::size_t i = 0; i < 256; ++i) cells[i] = total[i] > 0 && ink[i] * 50 > total[i];
    return cells;
}

TEST(MetafileFiles, DrawnWhereTheReferenceDraws) {
    SKIP_WITHOUT_TESTDATA();
    const Reference references[] = {
        {"libUEMF/test_libuemf_ref.wmf", "libUEMF/test_libuemf_ref.wmf.inkscape-rgba.png", 0.85},
        {"libUEMF/test_libuemf_ref.emf", "libUEMF/test_libuemf_ref.emf.inkscape-rgba-at-one-tenth.png", 0.85},
        {"libemf2svg/test-001.emf", "libemf2svg/reference-inkscape/test-001.emf.inkscape-rgba.png", 0.85},
        {"libemf2svg/test-023.emf", "libemf2svg/reference-inkscape/test-023.emf.inkscape-rgba.png", 0.85},
        {"libemf2svg/test-166.emf", "libemf2svg/reference-inkscape/test-166.emf.inkscape-rgba.png", 0.85},
        {"libemf2svg/test-184.emf", "libemf2svg/reference-inkscape/test-184.emf.inkscape-rgba.png", 0.85},
    };
    for (const Reference& r : references) {
        SCOPED_TRACE(r.file);
        TBitmap32 b;
        LoadPictureFile(b, (TestData() / r.file).string());
        QImage png((TestData() / r.png).string().c_str());
        ASSERT_FALSE(png.isNull());
        png = png.convertToFormat(QImage::Format_ARGB32);
        const auto ours = InkCells(b.Width(), b.Height(), [&](int x, int y) {
            const std::uint32_t v = b.ReadPixel(x, y).value;
            return v != kClear && ((v >> 16 & 0xFF) < 200 || (v >> 8 & 0xFF) < 200 || (v & 0xFF) < 200);
        });
        const auto theirs = InkCells(png.width(), png.height(), [&](int x, int y) {
            const QRgb v = png.pixel(x, y);
            return qAlpha(v) >= 128 && (qRed(v) < 200 || qGreen(v) < 200 || qBlue(v) < 200);
        });
        int agree = 0, inked = 0;
        for (std::size_t i = 0; i < 256; ++i) {
            agree += ours[i] == theirs[i];
            inked += theirs[i];
        }
        std::printf("%s: %d of 256 cells agree, %d drawn in the reference\n", r.file, agree, inked);
        EXPECT_GT(inked, 0);
        EXPECT_GE(agree, r.min_agreement * 256) << agree << " of 256 cells agree";
    }
}

}  // namespace
}  // namespace orbasel
