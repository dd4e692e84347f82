/*
 * Checks the size, pixel access, copying and moving of TBitmap32 through its public calls. Clear
 * fills with opaque black, 0xFF000000, while a read outside the picture gives 0, so the two
 * results can be told apart. Each test builds its own buffers, so the tests share no state and can
 * run in any order.
 */
#include "colour/bitmap32.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>

namespace orbasel {
namespace {

TEST(Bitmap32, NewBufferIsEmpty) {
    TBitmap32 b;
    EXPECT_EQ(b.Width(), 0);
    EXPECT_EQ(b.Height(), 0);
    EXPECT_EQ(b.OuterColor().value, 0u);
    EXPECT_EQ(b.ReadPixel(0, 0).value, 0u);
    b.Clear();  // nothing happens
    EXPECT_TRUE(b.Empty());
}

TEST(Bitmap32, ReadsAndWritesOutsideThePictureAreHarmless) {
    TBitmap32 b;
    b.SetSize(3, 2);
    b.Clear();
    // With width 3, a bare y * width + x index would put (3, 0) on pixel (0, 1), so x and y need
    // separate range checks. The last two pairs use the int limits.
    const std::pair<int, int> outside[] = {{-1, 0}, {3, 0}, {0, -1}, {0, 2}, {-2147483647 - 1, 0}, {2147483647, 1}};
    for (auto [x, y] : outside) {
        EXPECT_EQ(b.ReadPixel(x, y).value, 0u) << x << "," << y;
        b.WritePixel(x, y, TColor32{0x12345678});
    }
    // The writes above must not have landed on any of the six real pixels.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(b.ReadPixel(x, y).value, 0xFF000000u);
    EXPECT_EQ(b.ClipRect(), (TRect{0, 0, 3, 2}));
}

TEST(Bitmap32, SameSizeKeepsPixels) {
    TBitmap32 b;
    b.SetSize(2, 2);
    b.WritePixel(1, 1, TColor32{0x00ABCDEF});
    b.SetSize(2, 2);
    EXPECT_EQ(b.ReadPixel(1, 1).value, 0x00ABCDEFu);
    b.SetWidth(3);
    b.SetHeight(3);
    EXPECT_EQ(b.Width(), 3);
    EXPECT_EQ(b.Height(), 3);
    // Only the negative side becomes 0; the height stays 4, yet no pixel is readable.
    b.SetSize(-5, 4);  // negative counts as 0
    EXPECT_EQ(b.Width(), 0);
    EXPECT_EQ(b.Height(), 4);
    EXPECT_EQ(b.ReadPixel(0, 0).value, 0u);
}

TEST(Bitmap32, CopyFromKeepsAlphaExactly) {
    TBitmap32 a, b;
    a.SetSize(2, 1);
    a.WritePixel(0, 0, TColor32{0x00FFFFFF});
    a.WritePixel(1, 0, TColor32{0x80102030});
    b.CopyFrom(a);
    EXPECT_EQ(b.Width(), 2);
    EXPECT_EQ(b.ReadPixel(0, 0).value, 0x00FFFFFFu);
    EXPECT_EQ(b.ReadPixel(1, 0).value, 0x80102030u);
    TBitmap32 empty;
    b.CopyFrom(empty);
    EXPECT_TRUE(b.Empty());
}

TEST(Bitmap32, FailedAllocationLeavesTheBufferEmpty) {
    TBitmap32 b;
    // Starts from a real picture, so the zero sizes below show that a failed resize drops the old
    // one too.
    b.SetSize(4, 4);
    try {
        b.SetSize(2147483647, 2147483647);  // 16 EiB
        FAIL() << "expected an allocation failure";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Can't allocate the DIB handle");
    }
    EXPECT_EQ(b.Width(), 0);
    EXPECT_EQ(b.Height(), 0);
    EXPECT_EQ(b.ReadPixel(0, 0).value, 0u);
}

TEST(Bitmap32, TakeFromMovesThePixels) {
    TBitmap32 a, b;
    a.SetSize(2, 3);
    a.Clear();
    b.TakeFrom(a);
    EXPECT_EQ(b.Width(), 2);
    EXPECT_EQ(b.Height(), 3);
    // The last pixel of a 2 by 3 picture; with the sides swapped it would be outside and read 0.
    EXPECT_EQ(b.ReadPixel(1, 2).value, 0xFF000000u);
    EXPECT_TRUE(a.Empty());
}

}  // namespace
}  // namespace orbasel
