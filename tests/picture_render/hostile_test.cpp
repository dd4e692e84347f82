#include <gtest/gtest.h>

#include <random>

#include "picture/readers.h"
#include "render_test_util.h"

namespace orbasel {
namespace {

using test::TestData;

// Every file that ever broke a reader stays here; each must load or fail cleanly.
TEST(HostileFiles, CrashersFailCleanly) {
    const std::filesystem::path dir = std::filesystem::path(ORBASEL_TEST_SOURCE_DIR) / "../data/picture_render/crashers";
    if (!std::filesystem::is_directory(dir)) GTEST_SKIP() << "no crashers folder";
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.path().extension() == ".md") continue;
        SCOPED_TRACE(entry.path().filename().string());
        TBitmap32 b;
        try {
            LoadPictureFile(b, entry.path().string());
        } catch (const PictureError&) {
        }
    }
}

void TryRead(const std::string& ext, const std::vector<std::uint8_t>& bytes) {
    TBitmap32 b;
    PictureOptions options;
    try {
        if (ext == ".ico")
            detail::ReadIcon(detail::Bytes(bytes.data(), bytes.size()), b, options);
        else
            detail::ReadMetafile(detail::Bytes(bytes.data(), bytes.size()), b, options);
    } catch (const PictureError&) {
    } catch (const std::runtime_error&) {  // a failed allocation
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
        const std::size_t step = std::max<std::size_t>(1, bytes.size() / 64);
        for (std::size_t n = 0; n < bytes.size(); n += (n < 128 ? 1 : step))
            TryRead(file.extension().string(), std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n)));
    }
}

TEST(HostileFiles, FlippedBytes) {
    SKIP_WITHOUT_TESTDATA();
    std::mt19937 random(12345);
    for (const auto& file : SmallFiles()) {
        SCOPED_TRACE(file.string());
        const auto bytes = test::ReadBytes(file);
        if (bytes.empty()) continue;
        for (int round = 0; round < 40; ++round) {
            auto copy = bytes;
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
    put(0, 1), put(4, 108), put(32, 0x7FFFFFFF), put(36, 0x7FFFFFFF), put(40, 0x464D4520);
    put(72, 1000), put(76, 1000), put(80, 1), put(84, 1);
    TBitmap32 b;
    EXPECT_THROW(detail::ReadMetafile(detail::Bytes(emf.data(), emf.size()), b, {}), PictureError);
    // A reasonable size, then a record of length 0 and one not a multiple of 4.
    put(32, 100), put(36, 100), put(80, 100), put(84, 100);
    for (std::uint32_t length : {0u, 10u, 1000u}) {
        auto bad = emf;
        bad.insert(bad.end(), {0x2B, 0, 0, 0, 0, 0, 0, 0});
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
        options.max_pixels = b.PixelCount();
        TBitmap32 c;
        EXPECT_NO_THROW(LoadPictureFile(c, (TestData() / file).string(), options));
        options.max_pixels = b.PixelCount() - 1;
        EXPECT_THROW(LoadPictureFile(c, (TestData() / file).string(), options), PictureError);
    }
}

}  // namespace
}  // namespace orbasel
