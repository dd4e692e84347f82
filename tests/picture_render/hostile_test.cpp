/*
 * Feeds damaged, shortened and randomly altered icons and metafiles to the readers and expects a
 * PictureError or a picture of a size that the file's own headers state. TryRead is the common
 * check for the shortened and altered files, with the permitted sizes coming from HeaderSizes,
 * which parses the headers separately from the load. SmallFiles chooses the inputs for those two
 * tests. Another type of exception is not caught here and so fails the test. The remaining tests
 * use kept files, a hand-made header and an exact pixel cap.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "picture/byte_reader.h"
#include "picture/metafile/metafile.h"

#include "picture/readers.h"
#include "render_test_util.h"

namespace orbasel {
namespace {

using test::TestData;

// Every file that ever broke a reader stays here; each must fail with a message and leave the
// buffer as it was.
TEST(HostileFiles, CrashersFailCleanly) {
    // This folder belongs to the source tree, so the test runs without the shared test data and
    // has no skip.
    const std::filesystem::path dir = std::filesystem::path(ORBASEL_TEST_SOURCE_DIR) / "../data/picture_render/crashers";
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        const std::string ext = entry.path().extension().string();
        if (ext == ".ico" || ext == ".emf" || ext == ".wmf") files.push_back(entry.path());
    }
    // If files were removed or renamed, the loop below could pass without having tested anything.
    ASSERT_GE(files.size(), 7u) << "the crashers are missing from " << dir;
    for (const auto& file : files) {
        SCOPED_TRACE(file.filename().string());
        TBitmap32 b;
        // The 2 x 1 buffer has a known size and content, so a reader that resizes or draws before
        // it has accepted the file is noticed below.
        b.SetSize(2, 1);
        b.Clear();
        try {
            LoadPictureFile(b, file.string());
            ADD_FAILURE() << "loaded as " << b.Width() << " x " << b.Height();
        } catch (const PictureError& e) {
            EXPECT_STRNE(e.what(), "");
        }
        EXPECT_EQ(b.Width(), 2);
        EXPECT_EQ(b.ReadPixel(1, 0).value, 0xFF000000u);
    }
}

// The planes and the bit count are 65535 each; their product overflowed an int.
TEST(HostileFiles, IconWhosePlanesTimesBitsOverflowIsRefused) {
    TBitmap32 b;
    try {
        LoadPictureFile(b, (std::filesystem::path(ORBASEL_TEST_SOURCE_DIR) /
                            "../data/picture_render/crashers/icon-planes-times-bits-overflow.ico")
                               .string());
        ADD_FAILURE() << "loaded";
    } catch (const PictureError& e) {
        // Comparing the whole text shows that the colour depth check refused the file, not some
        // other one. The true product, 65535 · 65535 = 4294836225, is about twice the largest
        // 32-bit int.
        EXPECT_STREQ(e.what(), "Nicht unterstützte Farbtiefe im Symbol");
    }
}

// The picture size a damaged file may still claim: the header's, for a metafile; for an icon, that
// of one of the images its directory points to (PNG or bitmap, whose height counts the mask).
std::vector<std::pair<long long, long long>> HeaderSizes(const std::string& ext, const std::vector<std::uint8_t>& bytes) {
    std::vector<std::pair<long long, long long>> sizes;
    if (ext != ".ico") {
        // If the layout itself is refused, the list stays empty, and TryRead then reports a
        // successful load as a failure.
        try {
            const auto layout = metafile::ReadLayout(detail::Bytes(bytes.data(), bytes.size()), 96);
            // A layout with a side of zero or less becomes 0 x 0, so such a file may load only as
            // a bitmap with both sides 0.
            if (layout.width > 0 && layout.height > 0) sizes.emplace_back(layout.width, layout.height);
            else sizes.emplace_back(0, 0);  // nothing to draw
        } catch (const PictureError&) {
        }
        return sizes;
    }
    const detail::ByteReader r(detail::Bytes(bytes.data(), bytes.size()));
    if (!r.Has(0, 6)) return sizes;
    // The count may be damaged too, so the loop also ends at the first entry that does not fit: a
    // count of 65535 in a 40-byte file gives two entries, ending at 22 and 38.
    for (std::size_t i = 0; i < r.U16(4) && r.Has(6 + 16 * i, 16); ++i) {
        const std::size_t offset = r.U32(6 + 16 * i + 12);
        // This is the start of the PNG signature, bytes 89 50 4E 47, read low byte first. PNG
        // stores its width and height high byte first at 16 and 20, so the 24 bytes asked for just
        // cover them.
        if (r.Has(offset, 24) && r.U32(offset) == 0x474E5089u) {
            const auto be = [&](std::size_t at) {
                return std::uint32_t{r.U8(at)} << 24 | std::uint32_t{r.U8(at + 1)} << 16 | std::uint32_t{r.U8(at + 2)} << 8 | r.U8(at + 3);
            };
            sizes.emplace_back(be(offset + 16), be(offset + 20));
        } else if (r.Has(offset, 12)) {
            // A stored height of 64 means 32 rows of picture. An entry whose offset leaves no room
            // for these fields adds no size.
            sizes.emplace_back(r.I32(offset + 4), r.I32(offset + 8) / 2);
        }
    }
    return sizes;
}

// A damaged file either fails with PictureError or loads at the size its header states.
void TryRead(const std::string& ext, const std::vector<std::uint8_t>& bytes) {
    TBitmap32 b;
    PictureOptions options;
    try {
        if (ext == ".ico")
            detail::ReadIcon(detail::Bytes(bytes.data(), bytes.size()), b, options);
        else
            detail::ReadMetafile(detail::Bytes(bytes.data(), bytes.size()), b, options);
    } catch (const PictureError& e) {
        EXPECT_STRNE(e.what(), "");
        return;
    }
    const auto sizes = HeaderSizes(ext, bytes);
    const std::pair<long long, long long> got{b.Width(), b.Height()};
    // Any image of an icon's directory will do, since the check does not know which one the reader
    // chose.
    if (std::find(sizes.begin(), sizes.end(), got) == sizes.end()) {
        std::string stated;
        for (const auto& [w, h] : sizes) stated += " " + std::to_string(w) + " x " + std::to_string(h);
        ADD_FAILURE() << "loaded as " << b.Width() << " x " << b.Height() << "; the headers state" << stated;
    }
}

// Small files only: the big EMFs render 139 M pixels per attempt.
std::vector<std::filesystem::path> SmallFiles() {
    std::vector<std::filesystem::path> files;
    for (const char* dir : {"image-rs/ico", "libemf2svg", "libUEMF"}) {
        for (const auto& entry : std::filesystem::directory_iterator(TestData() / dir)) {
            const std::string ext = entry.path().extension().string();
            if (ext != ".ico" && ext != ".emf" && ext != ".wmf") continue;
            if (entry.path().filename().string().find("test-039") != std::string::npos) continue;
            const auto bytes = test::ReadBytes(entry.path());
            // The length test keeps the read at 72 to 75 inside the file. Shorter EMFs stay in the
            // list, as they still serve as damaged input.
            if (ext == ".emf" && bytes.size() > 100) {
                const auto at = [&](std::size_t i) {
                    return std::uint32_t{bytes[i]} | std::uint32_t{bytes[i + 1]} << 8 | std::uint32_t{bytes[i + 2]} << 16 |
                           std::uint32_t{bytes[i + 3]} << 24;
                };
                if (at(72) >= 4000) continue;  // 1200-dpi reference device: a giant picture
            }
            files.push_back(entry.path());
        }
    }
    return files;
}

TEST(HostileFiles, TruncatedAtManyLengths) {
    SKIP_WITHOUT_TESTDATA();
    for (const auto& file : SmallFiles()) {
        SCOPED_TRACE(file.string());
        const auto bytes = test::ReadBytes(file);
        // Every length below 128 is tried, then about 64 more spread over the rest: a file of 6400
        // bytes is cut at 128, 228, 328 and so on. The full length is not among them.
        const std::size_t step = std::max<std::size_t>(1, bytes.size() / 64);
        for (std::size_t n = 0; n < bytes.size(); n += (n < 128 ? 1 : step))
            TryRead(file.extension().string(), std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n)));
    }
}

TEST(HostileFiles, FlippedBytes) {
    SKIP_WITHOUT_TESTDATA();
    // One generator with a fixed seed serves all files, so adding or removing a file changes the
    // damage done to those after it.
    std::mt19937 random(12345);
    for (const auto& file : SmallFiles()) {
        SCOPED_TRACE(file.string());
        const auto bytes = test::ReadBytes(file);
        // An empty file would make the modulo below divide by zero.
        if (bytes.empty()) continue;
        for (int round = 0; round < 40; ++round) {
            auto copy = bytes;
            // Positions may repeat and a new byte may equal the old one, so a round can leave the
            // file intact. TryRead accepts that, as a load at the stated size passes.
            for (int k = 0; k < 4; ++k) {
                const std::size_t at = random() % copy.size();
                copy[at] = static_cast<std::uint8_t>(random());
            }
            TryRead(file.extension().string(), copy);
        }
    }
}

TEST(HostileFiles, AbsurdSizesAndRecordLengthsFail) {
    // EMF header claiming a frame far beyond the pixel cap.
    std::vector<std::uint8_t> emf(108, 0);
    const auto put = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) emf[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    // The frame's right and bottom edges are in hundredths of a millimetre, and the device has
    // 1000 pixels on 1 mm. Each side thus comes to 21474836470 pixels, more than 32 bits hold.
    put(0, 1), put(4, 108), put(32, 0x7FFFFFFF), put(36, 0x7FFFFFFF), put(40, 0x464D4520);
    put(72, 1000), put(76, 1000), put(80, 1), put(84, 1);
    TBitmap32 b;
    EXPECT_THROW(detail::ReadMetafile(detail::Bytes(emf.data(), emf.size()), b, {}), PictureError);
    // A reasonable size, then a record of length 0 and one not a multiple of 4.
    put(32, 100), put(36, 100), put(80, 100), put(84, 100);
    // The frame is now 1 mm at 10 pixels per millimetre, so 10 x 10 pixels, and the refusal has to
    // come from the record. Length 1000 runs past the end of the 116 bytes.
    for (std::uint32_t length : {0u, 10u, 1000u}) {
        auto bad = emf;
        bad.insert(bad.end(), {0x2B, 0, 0, 0, 0, 0, 0, 0});
        // The length field follows the 108 bytes of the header and the 4 bytes of the record type.
        for (int i = 0; i < 4; ++i) bad[112 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(length >> (8 * i));
        EXPECT_THROW(detail::ReadMetafile(detail::Bytes(bad.data(), bad.size()), b, {}), PictureError) << length;
    }
}

// Each file loads with a cap of exactly its pixels and fails with one pixel less.
TEST(HostileFiles, PixelCapFromTheOptions) {
    SKIP_WITHOUT_TESTDATA();
    for (const char* file : {"image-rs/ico/smile.ico", "image-rs/ico/png_rgb8.ico", "libUEMF/test_libuemf_ref.wmf",
                             "libemf2svg/test-023.emf"}) {
        SCOPED_TRACE(file);
        TBitmap32 b;
        LoadPictureFile(b, (TestData() / file).string());
        ASSERT_FALSE(b.Empty());
        PictureOptions options;
        // The first load supplies the pixel count, so the limit is tested on both sides: a picture
        // of 1024 pixels must pass with 1024 and fail with 1023. The check for an empty picture
        // keeps the lower cap from going below zero.
        options.max_pixels = b.PixelCount();
        TBitmap32 c;
        EXPECT_NO_THROW(LoadPictureFile(c, (TestData() / file).string(), options));
        options.max_pixels = b.PixelCount() - 1;
        EXPECT_THROW(LoadPictureFile(c, (TestData() / file).string(), options), PictureError);
    }
}

}  // namespace
}  // namespace orbasel
