// BMP reader: the rules the shared files leave open, on small hand-made files, and the format
// author's own reference renderings.

#include <gtest/gtest.h>

#include <QImage>

#include <cctype>

#include "picture/picture_file.h"
#include "picture/readers.h"
#include "support.h"

namespace orbasel::test {
namespace {

// Hands the bytes straight to the decoder, without a file on disk. Tests that need the path
// through a real file call LoadPictureFile instead.
void Read(const std::string& file, TBitmap32& out) {
    detail::ReadBmp(detail::Bytes(reinterpret_cast<const std::uint8_t*>(file.data()), file.size()), out);
}

std::string Le32(std::uint32_t v) { return ByteWriter().U32(v).bytes; }

// Palette entries are stored blue, green, red, reserved.
std::string Palette(std::initializer_list<std::uint32_t> rgb) {
    ByteWriter w;
    // The reserved byte is 0x7F, so a reader that took it for alpha would miss the opaque colours
    // expected below.
    for (auto c : rgb) w.U8(c & 0xFF).U8(c >> 8 & 0xFF).U8(c >> 16 & 0xFF).U8(0x7F);
    return w.bytes;
}

// kP0 is palette index 0. Its three channels differ, which reveals swapped bytes, and it is not
// black, which keeps a skipped pixel (index 0) apart from an index beyond the palette (black).
constexpr TColor32 kP0{0xFF0A141E}, kRed{0xFFFF0000}, kGreen{0xFF00FF00}, kBlue{0xFF0000FF}, kBlack{0xFF000000};
const std::string kPalette = Palette({0x0A141E, 0xFF0000, 0x00FF00, 0x0000FF});

// One pixel in its stored form and the value it must decode to. Compression 0 is uncompressed, 3
// means three channel masks follow the header and 6 means a fourth mask for alpha follows as well.
struct PixelCase {
    const char* name;
    int bpp;
    std::uint32_t compression;
    std::string masks;  // follows the 40-byte header
    std::uint32_t stored;
    std::uint32_t expected;
};

// BMP rows occupy a multiple of four bytes, so the single pixel is filled up to four. For 24 bits
// the low byte goes first, which gives the order blue, green, red.
std::string Stored(int bpp, std::uint32_t v) {
    ByteWriter w;
    if (bpp == 16) w.U16(v & 0xFFFF).U16(0);
    else if (bpp == 24) w.U16(v & 0xFFFF).U8(v >> 16 & 0xFF).U8(0);
    else w.U32(v);
    return w.bytes;
}

class DirectPixel : public testing::TestWithParam<PixelCase> {};

TEST_P(DirectPixel, WidensEachChannelAndSetsAlphaByTheRule) {
    const PixelCase& c = GetParam();
    TBitmap32 out;
    Read(MakeBmp(1, 1, c.bpp, c.compression, c.masks, Stored(c.bpp, c.stored)), out);
    ASSERT_EQ(out.Width(), 1);
    EXPECT_EQ(out.ReadPixel(0, 0).value, c.expected) << std::hex << out.ReadPixel(0, 0).value;
}

const std::string k565 = Le32(0xF800) + Le32(0x07E0) + Le32(0x001F);

// Channels are widened as v * 255 / max, rounded to nearest; alpha is the stored fourth byte only
// for 32 bits without compression.
INSTANTIATE_TEST_SUITE_P(
    Bmp, DirectPixel,
    testing::Values(
        PixelCase{"bits16_555_without_masks", 16, 0, "", 16u << 10 | 1u << 5 | 31u, 0xFF8408FF},
        PixelCase{"bits16_565", 16, 3, k565, 1u << 11 | 32u << 5 | 15u, 0xFF08827B},
        PixelCase{"bits16_231", 16, 3, Le32(0x30) + Le32(0x0E) + Le32(0x01), 1u << 4 | 3u << 1 | 1u, 0xFF556DFF},
        PixelCase{"bits16_444_alpha_bits_ignored", 16, 3, Le32(0x0F00) + Le32(0x00F0) + Le32(0x000F), 0xAF83,
                  0xFFFF8833},
        PixelCase{"bits32_11_11_10", 32, 3, Le32(0xFFE00000) + Le32(0x001FFC00) + Le32(0x3FF),
                  1024u << 21 | 2047u << 10 | 1u, 0xFF80FF00},
        PixelCase{"bits32_bitfields_alpha_opaque", 32, 3, Le32(0xFF0000) + Le32(0xFF00) + Le32(0xFF), 0x12345678,
                  0xFF345678},
        PixelCase{"bits32_zero_mask_gives_zero", 32, 3, Le32(0xFF0000) + Le32(0) + Le32(0xFF), 0x00ABCDEF,
                  0xFFAB00EF},
        PixelCase{"bits32_alphabitfields_alpha_opaque", 32, 6,
                  Le32(0xFF0000) + Le32(0xFF00) + Le32(0xFF) + Le32(0xFF000000), 0x40123456, 0xFF123456},
        PixelCase{"bits32_uncompressed_keeps_alpha_0", 32, 0, "", 0x00FFFFFF, 0x00FFFFFF},
        PixelCase{"bits32_uncompressed_keeps_alpha_80", 32, 0, "", 0x80123456, 0x80123456},
        PixelCase{"bits24_opaque", 24, 0, "", 0xFF0000, 0xFFFF0000}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BmpPalette, IndexesBeyondTheColoursUsedAreOpaqueBlack) {
    TBitmap32 out;
    // The length is passed explicitly because the data contains zero bytes, at which a plain
    // literal would end. Indexes 4 and 255 lie past the four colours.
    Read(MakeBmp(4, 1, 8, 0, kPalette, std::string("\x00\x01\x04\xff", 4), 4), out);
    EXPECT_EQ(Pixels(out), (std::vector<TColor32>{kP0, kRed, kBlack, kBlack}));

    // 4 bits, odd width: the row is padded and the low nibble of the last byte unused.
    Read(MakeBmp(3, 2, 4, 0, kPalette, std::string("\x12\x30\x00\x00\x33\x21\x00\x00", 8), 4), out);
    // The first stored row, 12 30, is the bottom one with indexes 1 2 3; 33 21 is the top one with
    // 3 3 2. Pixels lists the top row first.
    EXPECT_EQ(Pixels(out), (std::vector<TColor32>{kBlue, kBlue, kGreen, kRed, kGreen, kBlue}));
}

// Two colours declared, four stored: only the declared ones count, so index 2 and 3 are opaque
// black, in memory and on the row-by-row path that loads every uncompressed file.
TEST(BmpPalette, OnlyTheDeclaredColoursCountWhenMoreAreStored) {
    // The last argument is the number of colours declared in the header, here fewer than the
    // palette holds.
    const std::string file = MakeBmp(4, 1, 8, 0, kPalette, std::string("\x00\x01\x02\x03", 4), 2);
    const std::vector<TColor32> expected{kP0, kRed, kBlack, kBlack};
    TBitmap32 out;
    Read(file, out);
    EXPECT_EQ(Pixels(out), expected);
    TempDir dir;
    WriteBytes(dir.path() / "zwei.bmp", file);
    TBitmap32 loaded;
    LoadPictureFile(loaded, dir.File("zwei.bmp"));
    EXPECT_EQ(Pixels(loaded), expected);
}

TEST(BmpPalette, OneBitRowsAreReadFromTheHighBit) {
    TBitmap32 out;
    // A0 is 1010 0000 and supplies the first eight pixels. Of 40, which is 0100 0000, only the two
    // highest bits belong to the row, giving index 0 and then 1.
    Read(MakeBmp(10, 1, 1, 0, Palette({0xFFFFFF, 0x000000}), std::string("\xA0\x40\x00\x00", 4)), out);
    const TColor32 w{0xFFFFFFFF};
    EXPECT_EQ(Pixels(out), (std::vector<TColor32>{kBlack, w, kBlack, w, w, w, w, w, w, kBlack}));
}

TEST(BmpRle, EscapesSkipToIndexZeroAndRunsPastTheRowAreCut) {
    // Rows are stored bottom first.
    const std::string stream = std::string("\x02\x01", 2)              // two red at the bottom row
                               + std::string("\x00\x02\x01\x01", 4)    // jump one right, one up
                               + std::string("\x01\x02", 2)            // one green
                               + std::string("\x00\x00", 2)            // end of line
                               + std::string("\x00\x03\x01\x02\x03\x00", 6)  // red green blue, padded
                               + std::string("\x05\x02", 2)            // five green, one fits
                               + std::string("\x00\x01", 2);           // end of bitmap
    TBitmap32 out;
    Read(MakeBmp(4, 3, 8, 1, kPalette, stream, 4), out);
    // After two reds x is 2, and the jump leads to x = 3 in the middle row. Everything passed
    // over, two pixels at the bottom and three in the middle, becomes index 0. In the top row the
    // literal run ends at x = 3, so one of the five greens is kept and the rest must not spill
    // into another row.
    EXPECT_EQ(Pixels(out), (std::vector<TColor32>{kRed, kGreen, kBlue, kGreen,  //
                                                  kP0, kP0, kP0, kGreen,        //
                                                  kRed, kRed, kP0, kP0}));
}

TEST(BmpRle, FourBitRunsAlternateNibblesAndAbsoluteRunsArePadded) {
    // Five nibbles take three bytes, and the low nibble of the third is unused. Literal runs are
    // padded to an even byte count, so the pad byte must be skipped or the end marker 00 01 would
    // be read one byte off.
    const std::string stream = std::string("\x03\x12", 2)                      // 1 2 1
                               + std::string("\x00\x05\x31\x23\x10\x00", 6)    // 3 1 2 3 1, one pad byte
                               + std::string("\x00\x01", 2);
    TBitmap32 out;
    Read(MakeBmp(8, 1, 4, 2, kPalette, stream, 4), out);
    EXPECT_EQ(Pixels(out), (std::vector<TColor32>{kRed, kGreen, kRed, kBlue, kRed, kGreen, kBlue, kRed}));
}

TEST(BmpRle, EndOfBitmapBeforeTheLastRowLeavesIndexZero) {
    TBitmap32 out;
    // One blue pixel is written at the bottom left before the bitmap ends. The rest of that row
    // and the whole row above were never reached and still need a defined colour, that of index 0.
    Read(MakeBmp(2, 2, 8, 1, kPalette, std::string("\x01\x03\x00\x01", 4), 4), out);
    EXPECT_EQ(Pixels(out), (std::vector<TColor32>{kP0, kP0, kBlue, kP0}));
}

TEST(BmpHeader, OlderAndNewerHeadersReadTheSamePixels) {
    // OS/2 2.x header cut after the bit count (16 bytes) and a V4 header with no masks used.
    const std::string pixels = std::string("\x00\x00\xff\x00\xff\x00\x00\x00", 8);  // red, green + padding
    // The number is the size of the info header, from which the reader has to tell the fields
    // present. At 16 bytes there is no compression field and no colour count, so both need
    // defaults.
    for (std::uint32_t info : {16u, 40u, 64u, 108u, 124u}) {
        TBitmap32 out;
        Read(MakeBmp(2, 1, 24, 0, "", pixels, 0, info), out);
        EXPECT_EQ(Pixels(out), (std::vector<TColor32>{kRed, kGreen})) << info;
    }
}

TEST(BmpHeader, ZeroWidthGivesAnEmptyPicture) {
    TBitmap32 out;
    Read(MakeBmp(0, 5, 24, 0, "", ""), out);
    EXPECT_TRUE(out.Empty());
}

TEST(BmpHeader, MissingPaddingOfTheLastRowIsAccepted) {
    TBitmap32 out;
    // A row has three bytes of pixel and one of padding, so two rows would take eight bytes; seven
    // are given. The last stored row is the top one, hence blue comes first.
    Read(MakeBmp(1, 2, 24, 0, "", std::string("\x00\x00\xff\x00\xff\x00\x00", 7)), out);
    EXPECT_EQ(Pixels(out), (std::vector<TColor32>{kBlue, kRed}));
}

// The format author's reference renderings: exact scaling of odd bit fields, RLE skips as index 0.
struct AuthorReference {
    const char* bmp;
    const char* png;
};

class BmpAuthorReference : public testing::TestWithParam<AuthorReference> {};

TEST_P(BmpAuthorReference, SameColoursAsTheReferenceRendering) {
    const auto shared = SharedTestData();
    // Without the shared pictures the test is skipped. Once the folder is found, a missing or
    // unreadable reference fails it at the isNull check.
    if (shared.empty()) GTEST_SKIP() << "shared test pictures not found (set ORBASEL_TESTDATA)";
    TBitmap32 picture;
    LoadPictureFile(picture, (shared / "image-rs/bmp" / GetParam().bmp).string());
    QImage reference((shared / "bmpsuite-2.8-reference/html" / GetParam().png).string().c_str());
    ASSERT_FALSE(reference.isNull());
    // RGB32 has no alpha of its own, so the comparison rests on colour, with alpha set to FF on
    // the reference side. The loaded picture must therefore be opaque.
    reference = reference.convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(picture.Width(), reference.width());
    ASSERT_EQ(picture.Height(), reference.height());
    // Every differing pixel is counted, but only the first three are printed. The increment stands
    // behind the &&, so it runs for mismatches alone.
    int mismatches = 0;
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x)
            if (picture.ReadPixel(x, y).value != (reference.pixel(x, y) | 0xFF000000u) && ++mismatches <= 3)
                ADD_FAILURE() << "(" << x << ", " << y << ") " << std::hex << picture.ReadPixel(x, y).value
                              << " != " << reference.pixel(x, y);
    EXPECT_EQ(mismatches, 0);
}

INSTANTIATE_TEST_SUITE_P(Bmp, BmpAuthorReference,
                         testing::Values(AuthorReference{"rgb16.bmp", "rgb16.png"},
                                         AuthorReference{"rgb16-565.bmp", "rgb16-565.png"},
                                         AuthorReference{"rgb16-231.bmp", "rgb16-231.png"},
                                         AuthorReference{"pal2color.bmp", "pal2color.png"},
                                         AuthorReference{"pal4rle.bmp", "pal4.png"},
                                         AuthorReference{"pal4rlecut.bmp", "pal4rlecut-0.png"},
                                         AuthorReference{"pal4rletrns.bmp", "pal4rletrns-0.png"}),
                         [](const auto& info) {
                             // Test names may contain only letters, digits and underscores, so
                             // rgb16-565.bmp becomes rgb16_565_bmp. The cast is needed because
                             // isalnum is undefined for negative char values.
                             std::string n = info.param.bmp;
                             for (char& c : n)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return n;
                         });

}  // namespace
}  // namespace orbasel::test
