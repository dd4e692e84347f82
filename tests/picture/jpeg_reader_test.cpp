// JPEG reader against libjpeg's own djpeg (floating-point inverse DCT), on the shared pictures and
// on our fixtures of the layouts real files use; CMYK and YCCK made here with libjpeg.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

#include "../../bench/jpeg_writer.h"
#include "picture/picture_file.h"
#include "picture/readers.h"
#include "support.h"

namespace orbasel::test {
namespace {

// Decodes each JPEG twice, with djpeg in a child process and with LoadPictureFile, and compares
// the two pixel by pixel. Djpeg parses the tool's output into a Pnm, which the comparison then
// indexes by the tool's channel count. Two further tests call ReadJpeg on bytes in memory: one on
// four-component pictures compressed on the spot, one on a file with stray bytes between its
// segments.
struct Pnm {
    int width = 0, height = 0, channels = 0;
    std::string pixels;
};

// Runs djpeg and reads its PPM (colour) or PGM (grey) output; false when djpeg is not there.
bool Djpeg(const std::string& file, Pnm& out) {
    // The DCT method matters: libjpeg's variants round differently, and the comparison below
    // allows no difference at all.
    const std::string command = "djpeg -dct float -ppm '" + file + "' 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return false;
    std::string data;
    char chunk[65536];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) data.append(chunk, n);
    // A non-zero exit status counts as failure even if some output arrived. The size check also
    // protects the read of data[1].
    if (pclose(pipe) != 0 || data.size() < 2) return false;
    // "P6" marks colour with three bytes a pixel; otherwise the output is taken as grey with one.
    out.channels = data[1] == '6' ? 3 : 1;
    std::size_t pos = 2;
    int fields[3];
    // Width, height and maximum value, as in "P6 33 20 255". The third is not used, but reading it
    // moves pos to the end of the header.
    for (int& f : fields) {
        while (pos < data.size() && std::isspace(static_cast<unsigned char>(data[pos]))) ++pos;
        f = std::atoi(data.c_str() + pos);
        while (pos < data.size() && std::isdigit(static_cast<unsigned char>(data[pos]))) ++pos;
    }
    out.width = fields[0];
    out.height = fields[1];
    // Exactly one whitespace byte separates header and pixels. Skipping more would swallow pixels
    // whose value happens to be that of a space or line feed.
    out.pixels = data.substr(pos + 1);
    return true;
}

// Asked separately from Djpeg, so that a missing tool skips the test while a file djpeg cannot
// decode fails it.
bool HaveDjpeg() { return std::system("djpeg -version >/dev/null 2>&1") == 0; }

std::vector<std::string> JpegFiles() {
    std::vector<std::string> files;
    for (const auto& row : ReadExpectedTable("jpeg_expected.tsv")) files.push_back((SharedTestData() / row.file).string());
    for (const auto& entry : std::filesystem::directory_iterator(FixtureDir() / "jpeg")) files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    return files;
}

class SameAsDjpeg : public testing::TestWithParam<std::string> {};

TEST_P(SameAsDjpeg, EveryByteAndOpaque) {
    if (!HaveDjpeg()) GTEST_SKIP() << "djpeg not installed (libjpeg-turbo-progs)";
    Pnm reference;
    ASSERT_TRUE(Djpeg(GetParam(), reference));
    TBitmap32 picture;
    LoadPictureFile(picture, GetParam());
    ASSERT_EQ(picture.Width(), reference.width);
    ASSERT_EQ(picture.Height(), reference.height);
    // Must stop the test on a mismatch, because the loop below reads through a raw pointer without
    // checking bounds.
    ASSERT_EQ(reference.pixels.size(), picture.PixelCount() * static_cast<std::size_t>(reference.channels));
    int mismatches = 0;
    for (int y = 0; y < picture.Height(); ++y) {
        for (int x = 0; x < picture.Width(); ++x) {
            const auto* p = reinterpret_cast<const unsigned char*>(reference.pixels.data()) +
                            (static_cast<std::size_t>(y) * picture.Width() + x) * reference.channels;
            const TColor32 expected = reference.channels == 3 ? PackColor32(p[0], p[1], p[2], 0xFF)
                                                              : PackColor32(p[0], p[0], p[0], 0xFF);
            // The counter goes up for each differing pixel, but just the first three are printed,
            // so a wholly wrong picture does not flood the log.
            if (picture.ReadPixel(x, y) != expected && ++mismatches <= 3)
                ADD_FAILURE() << "(" << x << ", " << y << ") " << std::hex << picture.ReadPixel(x, y).value
                              << " != " << expected.value;
        }
    }
    EXPECT_EQ(mismatches, 0);
}

INSTANTIATE_TEST_SUITE_P(Jpeg, SameAsDjpeg, testing::ValuesIn(JpegFiles()), [](const auto& info) {
    // The folder is dropped from the name, so file names have to be unique across the shared
    // pictures and the fixtures.
    std::string name = std::filesystem::path(info.param).filename().string();
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
});

// Each scanline request returns the same row, giving a picture of one colour. Flat areas at
// quality 100 lose almost nothing, which lets the caller check with a tolerance of 1. The input is
// always CMYK; stored_as decides whether libjpeg converts it to YCCK.
std::string CompressFlat(J_COLOR_SPACE stored_as, const unsigned char (&cmyk)[4], int width, int height) {
    std::vector<unsigned char> row(static_cast<std::size_t>(width) * 4);
    for (int x = 0; x < width; ++x) std::copy(std::begin(cmyk), std::end(cmyk), row.begin() + 4 * x);
    return bench::EncodeJpeg(
        {.width = width, .height = height, .components = 4, .given = JCS_CMYK, .quality = 100, .stored = stored_as},
        [&](int) { return static_cast<const unsigned char*>(row.data()); });
}

TEST(JpegCmyk, AdobeInvertedInkBecomesRgbScaledByK) {
    // Stored (inverted) C, M, Y, K = 200, 100, 50, 128: R = round(200 * 128 / 255) = 100, G = 50, B = 25.
    const unsigned char cmyk[4] = {200, 100, 50, 128};
    for (J_COLOR_SPACE space : {JCS_CMYK, JCS_YCCK}) {
        const std::string file = CompressFlat(space, cmyk, 24, 16);
        TBitmap32 out;
        detail::ReadJpeg(detail::Bytes(reinterpret_cast<const std::uint8_t*>(file.data()), file.size()), out);
        ASSERT_EQ(out.Width(), 24);
        ASSERT_EQ(out.Height(), 16);
        for (const TColor32 p : Pixels(out)) {
            ASSERT_EQ(p.value >> 24, 0xFFu);
            ASSERT_NEAR(Color32Red(p), 100, 1) << space;
            // 100 * 128 / 255 = 50.2 and, for blue, 50 * 128 / 255 = 25.1; the margin of 1 covers
            // rounding in compression and conversion.
            ASSERT_NEAR(Color32Green(p), 50, 1) << space;
            ASSERT_NEAR(Color32Blue(p), 25, 1) << space;
        }
    }
}

TEST(JpegWarnings, ExtraneousBytesLoadQuietly) {
    const std::string clean = ReadBytes(FixtureDir() / "jpeg/baseline-420.jpg");
    std::string noisy = clean;
    // FF DA starts the scan. Bytes inserted before it fall between two segments and leave the
    // compressed data as it was.
    const auto sos = noisy.find("\xff\xda");
    ASSERT_NE(sos, std::string::npos);
    noisy.insert(sos, std::string("\x12\x34\x56", 3));  // libjpeg warns: extraneous bytes before marker
    TBitmap32 a, b;
    const auto bytes = [](const std::string& s) {
        return detail::Bytes(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
    };
    // libjpeg's default handler prints warnings to stderr, so the captured text must stay empty.
    testing::internal::CaptureStderr();
    detail::ReadJpeg(bytes(noisy), a);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    detail::ReadJpeg(bytes(clean), b);
    EXPECT_EQ(Pixels(a), Pixels(b));
}

}  // namespace
}  // namespace orbasel::test
