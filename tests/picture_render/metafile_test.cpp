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

}  // namespace
}  // namespace orbasel
