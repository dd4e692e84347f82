// Hostile and broken files fail with PictureError: every file kept in crashers/, and every
// shortened copy of small valid files.

#include <gtest/gtest.h>

#include "picture/picture_file.h"
#include "picture/readers.h"
#include "support.h"

namespace orbasel::test {
namespace {

// Feeds damaged picture data to the loaders and requires a PictureError in return. One suite takes
// its parameters from the sorted listing of crashers/, so a file dropped into that folder becomes
// a test without a code change; a second test pins the exact message for some of those files. The
// last suite builds or reads small valid files and hands each shorter prefix straight to the
// reader, without going through the disk.
std::vector<std::string> Crashers() {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(FixtureDir() / "crashers"))
        files.push_back(entry.path().filename().string());
    std::sort(files.begin(), files.end());
    return files;
}

class Crasher : public testing::TestWithParam<std::string> {};

TEST_P(Crasher, FailsCleanly) {
    // A cleared 2 x 2 bitmap is four opaque black pixels. The same four must still be there after
    // the failed load, so a reader may not resize or fill the caller's bitmap before it has
    // succeeded.
    TBitmap32 b;
    b.SetSize(2, 2);
    b.Clear();
    try {
        LoadPictureFile(b, (FixtureDir() / "crashers" / GetParam()).string());
        ADD_FAILURE() << "loaded as " << b.Width() << " x " << b.Height();
    } catch (const PictureError& e) {
        EXPECT_STRNE(e.what(), "");
    }
    EXPECT_EQ(Pixels(b), std::vector<TColor32>(4, TColor32{0xFF000000}));
}

INSTANTIATE_TEST_SUITE_P(Picture, Crasher, testing::ValuesIn(Crashers()), [](const auto& info) {
    std::string name = info.param;
    // gtest accepts letters, digits and underscores here, so "a-b.jpg" becomes "a_b_jpg". Names
    // that differ in punctuation alone would collide, and gtest stops on duplicate test names.
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
});

// Why a file was refused, in German with the reason: none of libjpeg's English texts.
TEST(CrasherMessage, SaysWhyInGerman) {
    const struct {
        const char* file;
        const char* message;
    } cases[] = {
        {"jpeg-not-jpeg.jpg", "Ungültige JPEG-Datei: keine JPEG-Datei (Anfangsmarke fehlt)"},
        {"jpeg-cut-half.jpg", "Ungültige JPEG-Datei: Datei ist abgeschnitten"},
        {"jpeg-cut-with-eoi.jpg", "Ungültige JPEG-Datei: Bilddaten enden vorzeitig"},
        {"jpeg-arithmetic-restart-cut-with-eoi.jpg",
         "Ungültige JPEG-Datei: Bilddaten enden vorzeitig oder sind beschädigt (Neustartmarke fehlt)"},
        {"jpeg-arithmetic-lying-frame.jpg",
         "Ungültige JPEG-Datei: Datei zu kurz für die angegebene Bildgröße (16384 x 16384)"},
        {"jpeg-lying-frame-below-cap.jpg",
         "Ungültige JPEG-Datei: Datei zu kurz für die angegebene Bildgröße (16000 x 16000)"},
        {"bmp-row-stride-overflow.bmp", "Ungültige BMP-Datei: Bilddaten sind abgeschnitten"},
        {"bmp-lying-size-below-cap.bmp", "Ungültige BMP-Datei: Bilddaten sind abgeschnitten"},
        {"bmp-rle4-lying-size.bmp", "Ungültige BMP-Datei: RLE-Daten sind zu kurz für die angegebene Bildgröße"},
    };
    for (const auto& c : cases) {
        TBitmap32 b;
        try {
            LoadPictureFile(b, (FixtureDir() / "crashers" / c.file).string());
            ADD_FAILURE() << c.file << " loaded";
        } catch (const PictureError& e) {
            EXPECT_STREQ(e.what(), c.message) << c.file;
        }
    }
}

std::string Grey(int n) {
    std::string p;
    // One palette entry is blue, green, red and a zero byte. The braces build the string from
    // single characters, so zeros are kept; Grey(4) is 16 bytes.
    for (int i = 0; i < n; ++i) p += std::string{static_cast<char>(i), static_cast<char>(i), static_cast<char>(i), 0};
    return p;
}

// Row lengths without padding, so that every byte of these files is needed.
struct Whole {
    // Names the test, and its ending also selects the reader: ".jpg" means ReadJpeg, anything else
    // ReadBmp.
    const char* name;
    std::string bytes;
};

void PrintTo(const Whole& whole, std::ostream* os) { *os << whole.name; }

class CutShort : public testing::TestWithParam<Whole> {};

// In memory, straight to the reader: thousands of lengths per file.
TEST_P(CutShort, AtEveryLengthFails) {
    const Whole& whole = GetParam();
    const bool jpeg = std::string(whole.name).ends_with(".jpg");
    const auto read = [&](std::size_t length, TBitmap32& out) {
        const detail::Bytes bytes(reinterpret_cast<const std::uint8_t*>(whole.bytes.data()), length);
        jpeg ? detail::ReadJpeg(bytes, out) : detail::ReadBmp(bytes, out);
    };
    TBitmap32 b;
    // The full file has to load first, or the cuts below could fail for a reason unrelated to
    // their length.
    ASSERT_NO_THROW(read(whole.bytes.size(), b));
    // Runs from the empty input up to one byte short of the full file.
    for (std::size_t length = 0; length < whole.bytes.size(); ++length) {
        TBitmap32 cut;
        EXPECT_THROW(read(length, cut), PictureError) << "cut at " << length;
    }
}

std::string Core1Bit() {
    ByteWriter w;
    // 32 pixels at 1 bit fill exactly four bytes, so two rows take 8 and the file is 14 + 12 + 6 +
    // 8 = 40 bytes.
    w.Raw("BM").U32(14 + 12 + 6 + 8).U32(0).U32(14 + 12 + 6).U32(12).U16(32).U16(2).U16(1).U16(1);
    // The explicit length keeps the leading zero bytes, which would otherwise end the literal at
    // once.
    w.Raw(std::string("\x00\x00\x00\xff\xff\xff", 6)).U32(0x0F0F0F0F).U32(0xF0F0F0F0);
    return w.bytes;
}

std::string V5BitFields() {
    ByteWriter info;
    info.U32(124).U32(2).U32(2).U16(1).U16(16).U32(3).U32(8).U32(0).U32(0).U32(0).U32(0);
    info.U32(0xF800).U32(0x07E0).U32(0x001F).U32(0);
    // The fields so far take 40 bytes and the four masks 16; zeros fill the other 68 of the
    // 124-byte header.
    info.bytes.resize(124, '\0');
    return ByteWriter().Raw("BM").U32(14 + 124 + 8).U32(0).U32(14 + 124).Raw(info.bytes).U32(0x12345678).U32(0x9ABCDEF0).bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Picture, CutShort,
    testing::Values(
        Whole{"pal8.bmp", MakeBmp(4, 2, 8, 0, Grey(256), std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8))},
        Whole{"rle8.bmp", MakeBmp(4, 2, 8, 1, Grey(4), std::string("\x04\x01\x00\x00\x00\x03\x01\x02\x03\x00\x00\x01", 12))},
        Whole{"rgb24.bmp", MakeBmp(4, 1, 24, 0, "", std::string(12, '\x7f'))},
        Whole{"core1.bmp", Core1Bit()},
        Whole{"v5bitfields.bmp", V5BitFields()},
        Whole{"baseline.jpg", ReadBytes(FixtureDir() / "jpeg/baseline-420.jpg")},
        Whole{"progressive.jpg", ReadBytes(FixtureDir() / "jpeg/progressive.jpg")},
        Whole{"grey.jpg", ReadBytes(FixtureDir() / "jpeg/grey.jpg")}),
    [](const auto& info) {
        std::string name = info.param.name;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return name;
    });

}  // namespace
}  // namespace orbasel::test
