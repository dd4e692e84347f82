// Every shared BMP and JPEG test picture loads with the expected size and saved bytes, or fails
// cleanly where the table leaves no expected result.

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>

#include "picture/picture_file.h"
#include "support.h"

namespace orbasel::test {
namespace {

std::vector<ExpectedRow> Rows() {
    std::vector<ExpectedRow> rows;
    for (const char* table : {"bmp_expected.tsv", "jpeg_expected.tsv"}) {
        auto part = ReadExpectedTable(table);
        rows.insert(rows.end(), part.begin(), part.end());
    }
    if (rows.empty()) rows.push_back(ExpectedRow{});  // stands for the missing folder, and skips
    return rows;
}

std::string TestName(const testing::TestParamInfo<ExpectedRow>& info) {
    if (info.param.file.empty()) return "SharedFolderMissing";
    std::string name;
    for (char c : info.param.file) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

// Where the table's reference is a single decoder's guess, our result differs by design:
// - bit fields narrower or wider than 8 bits are widened as v * 255 / max rounded to nearest, as the
//   format author's own reference renderings do (checked in bmp_reader_test); the table holds
//   Pillow's truncation or ImageMagick's bit replication (which turns a full 4-bit channel into 240).
//   The 4-bit files decode to exactly the same pixels as the 8-bit version of the same picture.
// - pal8badindex: indexes beyond the palette are black, not whatever follows the palette.
// - pal4rlecut: pixels the escapes skip keep palette index 0 (Pillow misreads RLE4).
const std::map<std::string, std::string>& OurDecisions() {
    static const std::map<std::string, std::string> md5 = {
        {"image-rs/bmp/V3_A4_R4_G4_B4.bmp", "5b5a719d06bb898dcdbe605b6c6a22ed"},
        {"image-rs/bmp/V3_A4_R4_G4_B4_Top_Down.bmp", "5b5a719d06bb898dcdbe605b6c6a22ed"},
        {"image-rs/bmp/V3_X4_R4_G4_B4.bmp", "5b5a719d06bb898dcdbe605b6c6a22ed"},
        {"image-rs/bmp/V3_X4_R4_G4_B4_Top_Down.bmp", "5b5a719d06bb898dcdbe605b6c6a22ed"},
        {"image-rs/bmp/V4_R5_G6_B5.bmp", "30642a2ecefff70366aa34e9fdf765c6"},
        {"image-rs/bmp/V5_A1_R5_G5_B5.bmp", "cacd3497bfbcdbdcf2d3eaa5eaf3ee1f"},
        {"image-rs/bmp/rgb16.bmp", "58efb115b3a57569ce78bd9e8fba4296"},
        {"image-rs/bmp/rgb16-231.bmp", "f9eefb571976b09d03d23615006dae70"},
        {"image-rs/bmp/rgb16-565.bmp", "7b72e5c50ec5fccefd7250f79a3fb981"},
        {"image-rs/bmp/rgba16-1924.bmp", "7d385d146eb93097faefc3ba8ea126a7"},
        {"image-rs/bmp/rgb32-111110.bmp", "ec20643781c54fd003c9987e05c96333"},
        {"image-rs/bmp/rgba32-61754.bmp", "569daba08727e99b2f6bc1dde77b5a32"},
        {"image-rs/bmp/pal8badindex.bmp", "03a876aadf0c872e5a9d4e10bc3d5b64"},
        {"image-rs/bmp/pal4rlecut.bmp", "7bcaf81c9ac2a6c3ff4b780fdf9c2bcd"},
    };
    return md5;
}

class ExpectedPicture : public testing::TestWithParam<ExpectedRow> {};

TEST_P(ExpectedPicture, LoadsToTheExpectedSavedBmp) {
    const ExpectedRow& row = GetParam();
    const auto shared = SharedTestData();
    if (shared.empty() || row.file.empty())
        GTEST_SKIP() << "shared test pictures not found (set ORBASEL_TESTDATA to the testdata folder)";

    TBitmap32 picture;
    // Our rule for files the table gives no result for (no decoder reads them): they fail cleanly.
    if (row.md5_saved_bmp.empty()) {
        EXPECT_THROW(LoadPictureFile(picture, (shared / row.file).string()), PictureError) << row.notes;
        EXPECT_TRUE(picture.Empty());
        return;
    }
    ASSERT_NO_THROW(LoadPictureFile(picture, (shared / row.file).string())) << row.verdict << ": " << row.notes;
    EXPECT_EQ(std::to_string(picture.Width()) + "x" + std::to_string(picture.Height()), row.size);
    TempDir dir;
    SavePictureFile(picture, dir.File("saved.bmp"));
    const auto ours = OurDecisions().find(row.file);
    const std::string& expected = ours != OurDecisions().end() ? ours->second : row.md5_saved_bmp;
    EXPECT_EQ(Md5Hex(ReadBytes(dir.File("saved.bmp"))), expected) << row.verdict << ": " << row.notes;
}

INSTANTIATE_TEST_SUITE_P(SharedFiles, ExpectedPicture, testing::ValuesIn(Rows()), TestName);

// The rows above whose checksum is our own output, held against an independent rendering: the
// format author's where the suite has one, image-rs's otherwise.
struct OwnRow {
    const char* file;       // below image-rs/bmp
    const char* reference;  // below the shared folder
    int tolerance;          // largest difference of a red, green or blue byte allowed
    const char* why;
    bool skip_clear = false;  // the reference has no colour where its alpha is 0
};

void PrintTo(const OwnRow& row, std::ostream* os) { *os << row.file; }

const OwnRow kOwnRows[] = {
    {"V3_A4_R4_G4_B4.bmp", "image-rs/bmp-reference/V3_A4_R4_G4_B4.bmp.png", 0, "4 bits: v * 17 either way"},
    {"V3_A4_R4_G4_B4_Top_Down.bmp", "image-rs/bmp-reference/V3_A4_R4_G4_B4.bmp.png", 0, "the same picture"},
    {"V3_X4_R4_G4_B4.bmp", "image-rs/bmp-reference/V3_X4_R4_G4_B4.bmp.png", 0, "4 bits: v * 17 either way"},
    {"V3_X4_R4_G4_B4_Top_Down.bmp", "image-rs/bmp-reference/V3_X4_R4_G4_B4.bmp.png", 0, "the same picture"},
    {"V4_R5_G6_B5.bmp", "image-rs/bmp-reference/V4_R5_G6_B5.bmp.png", 1, "5 and 6 bits: bit copy vs rounding"},
    {"V5_A1_R5_G5_B5.bmp", "image-rs/bmp-reference/V5_A1_R5_G5_B5.bmp.png", 1, "5 bits: bit copy vs rounding"},
    {"rgb16.bmp", "bmpsuite-2.8-reference/html/rgb16.png", 0, "the author scales as we do"},
    {"rgb16-231.bmp", "bmpsuite-2.8-reference/html/rgb16-231.png", 0, "the author scales as we do"},
    {"rgb16-565.bmp", "bmpsuite-2.8-reference/html/rgb16-565.png", 0, "the author scales as we do"},
    {"rgba16-1924.bmp", "bmpsuite-2.8-reference/html/rgba16-1924.png", 1, "the author scales as we do", true},
    {"rgba32-61754.bmp", "bmpsuite-2.8-reference/html/rgba32-61754.png", 0, "the author scales as we do"},
    {"rgb32-111110.bmp", "image-rs/bmp-reference/rgb32-111110.bmp.png", 1, "10 and 11 bits: top bits vs rounding"},
    {"pal4rlecut.bmp", "bmpsuite-2.8-reference/html/pal4rlecut-0.png", 0, "skipped pixels as index 0"},
    {"pal8badindex.bmp", "image-rs/bmp-reference/pal8badindex.bmp.png", 0, "indexes past the palette: black"},
};

class OwnChecksum : public testing::TestWithParam<OwnRow> {};

TEST_P(OwnChecksum, AgreesWithAnIndependentRendering) {
    const OwnRow& row = GetParam();
    const auto shared = SharedTestData();
    if (shared.empty()) GTEST_SKIP() << "shared test pictures not found (set ORBASEL_TESTDATA)";
    const std::string file = std::string("image-rs/bmp/") + row.file;
    ASSERT_TRUE(OurDecisions().count(file)) << "not one of our own checksums";
    TBitmap32 picture;
    LoadPictureFile(picture, (shared / file).string());
    QImage reference((shared / row.reference).string().c_str());
    ASSERT_FALSE(reference.isNull()) << row.reference;
    reference = reference.convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(picture.Width(), reference.width());
    ASSERT_EQ(picture.Height(), reference.height());
    // Alpha is left out: these files get 0xFF by the reading rules, while the references keep the
    // file's alpha (their colour stays, unassociated, where it is 0, except in one of them).
    int worst[3] = {};
    const auto diff = [](unsigned a, int b) { return std::abs(static_cast<int>(a) - b); };
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x) {
            const QRgb want = reference.pixel(x, y);
            if (row.skip_clear && qAlpha(want) == 0) continue;
            const TColor32 got = picture.ReadPixel(x, y);
            worst[0] = std::max(worst[0], diff(Color32Red(got), qRed(want)));
            worst[1] = std::max(worst[1], diff(Color32Green(got), qGreen(want)));
            worst[2] = std::max(worst[2], diff(Color32Blue(got), qBlue(want)));
        }
    EXPECT_LE(*std::max_element(worst, worst + 3), row.tolerance)
        << row.why << "; red, green, blue differ by up to " << worst[0] << ", " << worst[1] << ", " << worst[2];
}

INSTANTIATE_TEST_SUITE_P(SharedFiles, OwnChecksum, testing::ValuesIn(kOwnRows), [](const auto& info) {
    std::string name;
    for (const char* c = info.param.file; *c != '\0'; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
});

}  // namespace
}  // namespace orbasel::test
