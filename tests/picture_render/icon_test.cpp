/*
 * Checks icon decoding against tables of expected results, a hand-made icon and single blend
 * calculations. The table tests load each picture with LoadPictureFile and compare hashes for rows
 * marked exact; other rows are held to the size and, unless they have XOR pixels, to nearly equal
 * colours. TinyIcon supplies the bytes for the mask rule, which pass through a temporary file,
 * while the blend test calls the drawing functions directly. Tests that need the shared pictures
 * skip without them.
 */
#include <QImage>

#include <gtest/gtest.h>

#include "picture/icon_image.h"
#include "render_test_util.h"

namespace orbasel {
namespace {

using test::TestData;

TEST(IconFiles, DecodeToTheExpectedPicture) {
    SKIP_WITHOUT_TESTDATA();
    const auto rows = test::ReadTsv(TestData() / "expected/ico_expected.tsv");
    // A table without rows would let the loop pass with nothing compared.
    ASSERT_FALSE(rows.empty());
    for (const auto& row : rows) {
        SCOPED_TRACE(row.at("file"));
        TBitmap32 b;
        ASSERT_NO_THROW(LoadPictureFile(b, (TestData() / row.at("file")).string()));
        EXPECT_EQ(std::to_string(b.Width()) + "x" + std::to_string(b.Height()), row.at("size"));
        if (row.at("exactness") == "exact") {
            EXPECT_EQ(test::Md5RgbaTopDown(b), row.at("md5_rgba_topdown"));
            continue;
        }
        // The reference does not emulate the XOR of masked coloured pixels: only the size is compared.
        if (row.at("exactness").rfind("has XOR", 0) == 0) continue;
        // Blended pixels depend on rounding: alpha must match, colours within one step.
        const QImage expected = QImage((TestData() / "expected/ico_png" /
                                        (std::filesystem::path(row.at("file")).filename().string() + ".expected.png"))
                                           .string()
                                           .c_str())
                                    .convertToFormat(QImage::Format_ARGB32);
        // The sizes must agree before pixels are read by the same coordinates. A missing PNG gives
        // a null image of size 0 x 0 and fails here as well.
        ASSERT_EQ(expected.size(), QSize(b.Width(), b.Height()));
        int worst = 0;
        for (int y = 0; y < b.Height(); ++y)
            for (int x = 0; x < b.Width(); ++x) {
                // Both values are laid out as 0xAARRGGBB with colours not multiplied by alpha, so
                // they can be compared channel by channel.
                const std::uint32_t got = b.ReadPixel(x, y).value, want = expected.pixel(x, y);
                ASSERT_EQ(got >> 24, want >> 24) << x << "," << y;
                // Shifts 0, 8 and 16 pick blue, green and red. Only the largest difference is
                // kept, which gives one result per picture instead of one per pixel.
                for (int s = 0; s <= 16; s += 8)
                    worst = std::max(worst, std::abs(static_cast<int>((got >> s) & 0xFF) - static_cast<int>((want >> s) & 0xFF)));
            }
        EXPECT_LE(worst, 1);
    }
}

TEST(IconFiles, SavedBmpMatchesTheExpectedFile) {
    SKIP_WITHOUT_TESTDATA();
    for (const auto& row : test::ReadTsv(TestData() / "expected/ico_expected.tsv")) {
        // The hash covers the whole saved file, headers included, so one differing pixel would
        // change it. Rows with tolerated differences are therefore left out.
        if (row.at("exactness") != "exact") continue;
        SCOPED_TRACE(row.at("file"));
        TBitmap32 b;
        LoadPictureFile(b, (TestData() / row.at("file")).string());
        const auto out = test::UniqueTempPath(".bmp");
        SavePictureFile(b, out.string());
        const auto bytes = test::ReadBytes(out);
        const QByteArray md5 = QCryptographicHash::hash(
            QByteArrayView(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())),
            QCryptographicHash::Md5);
        EXPECT_EQ(md5.toHex().toStdString(), row.at("md5_saved_bmp"));
        std::filesystem::remove(out);
    }
}

// A hand-made icon: 2 × 2, 24-bit, with a mask, to pin the display rule
// dst = (background AND mask) XOR colour and the white/red comparison.
std::vector<std::uint8_t> TinyIcon(std::uint32_t c00, std::uint32_t c10, std::uint32_t c01, std::uint32_t c11,
                                   std::uint8_t mask_top, std::uint8_t mask_bottom, std::uint16_t bpp = 24) {
    std::vector<std::uint8_t> d;
    const auto u16 = [&](std::uint32_t v) { d.push_back(v & 0xFF), d.push_back((v >> 8) & 0xFF); };
    const auto u32 = [&](std::uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); };
    // Rows are padded to a multiple of four bytes: two 24-bit pixels take 6 and become 8, two
    // 32-bit pixels fill 8 already.
    const std::size_t stride = bpp == 24 ? 8 : 8;
    // Header, two colour rows and two mask rows of 4 bytes make 40 + 16 + 8 = 64 bytes.
    const std::size_t image = 40 + 2 * stride + 2 * 4;
    u16(0), u16(1), u16(1);
    // The image starts at 22, after the 6-byte directory head and this one 16-byte entry.
    d.push_back(2), d.push_back(2), d.push_back(0), d.push_back(0), u16(1), u16(bpp), u32(static_cast<std::uint32_t>(image)), u32(22);
    // The height is 4 for a picture of 2 rows because the header counts the mask rows too.
    u32(40), u32(2), u32(4), u16(1), u16(bpp), u32(0), u32(0), u32(0), u32(0), u32(0), u32(0);
    const auto pixel = [&](std::uint32_t c) {
        d.push_back(c & 0xFF), d.push_back((c >> 8) & 0xFF), d.push_back((c >> 16) & 0xFF);
        if (bpp == 32) d.push_back(c >> 24);
    };
    pixel(c01), pixel(c11);  // bottom row first
    if (bpp == 24) u16(0);
    pixel(c00), pixel(c10);
    if (bpp == 24) u16(0);
    // The mask is stored bottom row first, like the colours. The highest bit of a row's first byte
    // is its left pixel, so 0x40 masks the right pixel and 0x80 the left one.
    u32(mask_bottom), u32(mask_top);
    return d;
}

TEST(IconRule, MaskAndXorGiveOpaqueTransparentAndInvertedPixels) {
    // top row: opaque green, transparent (mask 1, colour 0); bottom row: inverted (mask 1, colour 0x00FF00), opaque black
    const auto bytes = TinyIcon(0x00FF00, 0, 0x00FF00, 0, 0x40, 0x80);
    const auto file = test::UniqueTempPath(".ico");
    test::WriteBytes(file, bytes);
    TBitmap32 b;
    LoadPictureFile(b, file.string());
    ASSERT_EQ(b.Width(), 2);
    EXPECT_EQ(b.ReadPixel(0, 0).value, 0xFF00FF00u);
    // With mask 1 and colour 0 the background comes through unchanged. White and red then give
    // different results, which makes alpha 0, and the colour kept is the one over white.
    EXPECT_EQ(b.ReadPixel(1, 0).value, 0x00FFFFFFu);
    EXPECT_EQ(b.ReadPixel(0, 1).value, 0x00FF00FFu);  // white XOR green, differs over red
    EXPECT_EQ(b.ReadPixel(1, 1).value, 0xFF000000u);
    std::filesystem::remove(file);
}

TEST(IconRule, AlphaBlendRoundsToNearest) {
    detail::IconImage image;
    image.width = image.height = 1;
    image.has_alpha = true;
    // Mask 1 with colour 0 would leave the background white, so the grey expected below shows that
    // alpha decides here and not the mask.
    image.mask = {1};
    image.colour = {0x80000000u};  // black at alpha 128: 255·127/255 = 127 over white
    EXPECT_EQ(detail::DrawIconPixel(image, 0, 0xFFFFFF), 0x7F7F7Fu);
    // The third argument weights the first value against the second: (first · w + second · (255 −
    // w)) / 255. At 255 the first comes back unchanged, at 0 the second.
    EXPECT_EQ(detail::BlendChannel(200, 0, 255), 200u);
    EXPECT_EQ(detail::BlendChannel(200, 255, 0), 255u);
    EXPECT_EQ(detail::BlendChannel(0, 255, 1), 254u);  // 254.0 exactly
    EXPECT_EQ(detail::BlendChannel(255, 0, 1), 1u);    // 1.0
    EXPECT_EQ(detail::BlendChannel(100, 0, 128), 50u);  // 50.2 → 50
}

TEST(IconChoice, PrefersMoreColoursThenSizeNearest32) {
    SKIP_WITHOUT_TESTDATA();
    TBitmap32 b;
    LoadPictureFile(b, (TestData() / "image-rs/ico/multiple_entries_with_different_bit_depth.ico").string());
    EXPECT_EQ(b.Width(), 32);
    // With a 4-bit screen the 32 × 32 4-bit image wins over the larger depths it cannot show.
    PictureOptions four_bit;
    // This limit is the one difference between the two loads of the same file.
    four_bit.screen_bits_per_pixel = 4;
    TBitmap32 c;
    LoadPictureFile(c, (TestData() / "image-rs/ico/multiple_entries_with_different_bit_depth.ico").string(), four_bit);
    EXPECT_EQ(c.Width(), 32);
    // Both chosen images are 32 wide, so the width cannot tell them apart; different pixels show
    // that another image was taken.
    EXPECT_NE(test::Md5RgbaTopDown(b), test::Md5RgbaTopDown(c));
}

}  // namespace
}  // namespace orbasel
