// The table of picture formats: what it tells the dialogs and the batch tool, and the pixel cap
// that every reader takes from the load options.

#include <gtest/gtest.h>

#include "picture/formats.h"
#include "picture/picture_file.h"
#include "support.h"

namespace orbasel::test {
namespace {

TEST(PictureFormats, DialogFilterAndExtensionList) {
    EXPECT_EQ(PictureDialogFilter(),
              "Alle (*.bmp;*.jpg;*.jpeg;*.ico;*.emf;*.wmf)|*.bmp;*.jpg;*.jpeg;*.ico;*.emf;*.wmf|"
              "JPEG-Grafikdatei (*.jpg)|*.jpg|JPEG-Grafikdatei (*.jpeg)|*.jpeg|Bitmaps (*.bmp)|*.bmp|"
              "Symbole (*.ico)|*.ico|Erweiterte Metadateien (*.emf)|*.emf|Metadateien (*.wmf)|*.wmf");
    EXPECT_EQ(PictureExtensionList(), "bmp, jpg, jpeg, ico, emf, wmf");
}

TEST(PictureFormats, OnlyMetafilesNeedTheGuiApplication) {
    const struct {
        const char* name;
        bool needs;
    } cases[] = {{"a.emf", true},  {"ORDNER/B.WMF", true}, {".Emf", true},     {"a.bmp", false},
                 {"a.ico", false}, {"a.jpeg", false},      {"emf", false},     {"a.emf/bild", false},
                 {"--sw", false},  {"#FF0000", false},     {"a.emf.bmp", false}, {"", false}};
    for (const auto& c : cases) EXPECT_EQ(NeedsGuiApplication(c.name), c.needs) << c.name;
}

// Each file loads with a cap of exactly its pixels and fails with one pixel less.
TEST(PictureOptions, EveryReaderHonoursThePixelCap) {
    TempDir dir;
    WriteBytes(dir.path() / "rgb.bmp", MakeBmp(3, 2, 24, 0, "", std::string(2 * 12, '\x40')));
    const std::string rle("\x03\x00\x00\x00\x03\x00\x00\x01", 8);  // two rows of three, end of bitmap
    WriteBytes(dir.path() / "rle.bmp", MakeBmp(3, 2, 8, 1, std::string(4, '\0'), rle));
    WriteBytes(dir.path() / "grau.jpg", ReadBytes(FixtureDir() / "jpeg/grey.jpg"));
    for (const char* name : {"rgb.bmp", "rle.bmp", "grau.jpg"}) {
        TBitmap32 b;
        LoadPictureFile(b, dir.File(name));
        ASSERT_FALSE(b.Empty()) << name;
        PictureOptions options;
        options.max_pixels = b.PixelCount();
        TBitmap32 c;
        EXPECT_NO_THROW(LoadPictureFile(c, dir.File(name), options)) << name;
        options.max_pixels = b.PixelCount() - 1;
        EXPECT_THROW(LoadPictureFile(c, dir.File(name), options), PictureError) << name;
    }
}

}  // namespace
}  // namespace orbasel::test
