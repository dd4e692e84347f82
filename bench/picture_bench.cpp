// Loading and saving a scan-sized picture (4960 x 5280, A4 at 600 dpi) beside the floor of the
// same work: copying its bytes in memory, and libjpeg decoding with our settings by itself.

#include <cstdio>
#include <benchmark/benchmark.h>

#include <jpeglib.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "fileio/atomic_file.h"
#include "picture/picture_file.h"

namespace {

using orbasel::TBitmap32;
using orbasel::TColor32;

constexpr int kWidth = 4960;
constexpr int kHeight = 5280;
constexpr double kMegapixels = kWidth * double{kHeight} / 1e6;

// White paper, black strokes of a few pixels, flat colour areas: what the tools work on.
void DrawLineArt(TBitmap32& b) {
    b.SetSize(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y) {
        TColor32* row = b.Row(y);
        for (int x = 0; x < kWidth; ++x) {
            std::uint32_t v = 0xFFFFFFFF;
            const int cx = x - kWidth / 2, cy = y - kHeight / 2;
            const long r2 = static_cast<long>(cx) * cx + static_cast<long>(cy) * cy;
            if ((x / 620 + y / 660) % 3 == 0) v = 0xFFE8C090;
            if (r2 < 1200L * 1200L) v = 0xFF5080D0;
            if ((x + 2 * y) % 397 < 4 || (3 * x - y + 100000) % 523 < 3 || std::labs(r2 - 1200L * 1200L) < 4000)
                v = 0xFF000000;
            row[x] = TColor32{v};
        }
    }
}

std::string EncodeJpeg(const TBitmap32& b) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &out, &size);
    cinfo.image_width = static_cast<JDIMENSION>(b.Width());
    cinfo.image_height = static_cast<JDIMENSION>(b.Height());
    cinfo.input_components = 4;
    cinfo.in_color_space = JCS_EXT_BGRX;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 90, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = reinterpret_cast<JSAMPROW>(const_cast<TColor32*>(b.Row(static_cast<int>(cinfo.next_scanline))));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::string file(reinterpret_cast<char*>(out), size);
    std::free(out);
    return file;
}

// The pictures are made once, in a folder removed at exit.
struct Files {
    std::filesystem::path dir;
    std::string bmp32, bmp24, jpeg, jpeg_bytes;
    TBitmap32 picture;

    Files() {
        std::string pattern = (std::filesystem::temp_directory_path() / "orbasel-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        dir = pattern;
        DrawLineArt(picture);
        bmp32 = (dir / "art32.bmp").string();
        orbasel::SavePictureFile(picture, bmp32);

        bmp24 = (dir / "art24.bmp").string();
        const std::uint32_t stride = (kWidth * 3 + 3) / 4 * 4;
        std::string bytes(54 + std::size_t{stride} * kHeight, '\0');
        const auto put32 = [&](std::size_t at, std::uint32_t v) { std::memcpy(&bytes[at], &v, 4); };
        bytes[0] = 'B', bytes[1] = 'M';
        put32(2, static_cast<std::uint32_t>(bytes.size()));
        put32(10, 54), put32(14, 40), put32(18, kWidth), put32(22, kHeight), put32(26, 1 | 24 << 16);
        for (int y = 0; y < kHeight; ++y) {
            char* dst = &bytes[54 + std::size_t{stride} * static_cast<std::size_t>(kHeight - 1 - y)];
            for (int x = 0; x < kWidth; ++x) std::memcpy(dst + 3 * x, &picture.Row(y)[x], 3);
        }
        orbasel::AtomicFile f(bmp24);
        f.Write(bytes);
        f.Commit();

        jpeg_bytes = EncodeJpeg(picture);
        jpeg = (dir / "art.jpg").string();
        orbasel::AtomicFile j(jpeg);
        j.Write(jpeg_bytes);
        j.Commit();
    }
    ~Files() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

Files& Shared() {
    static Files files;
    return files;
}

void SetRate(benchmark::State& state) {
    state.counters["MP/s"] = benchmark::Counter(kMegapixels, benchmark::Counter::kIsIterationInvariantRate);
}

// The floor for BMP load and save: the picture's bytes copied once, into memory already touched ...
void BM_CopyPixels(benchmark::State& state) {
    const TBitmap32& src = Shared().picture;
    std::vector<TColor32> dst(src.PixelCount());
    for (auto _ : state) {
        std::memcpy(dst.data(), src.Row(0), src.PixelCount() * sizeof(TColor32));
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    SetRate(state);
}
BENCHMARK(BM_CopyPixels)->Unit(benchmark::kMillisecond)->UseRealTime();

// ... and into fresh memory, as a load must produce a new buffer.
void BM_CopyPixelsToNewMemory(benchmark::State& state) {
    const TBitmap32& src = Shared().picture;
    for (auto _ : state) {
        TBitmap32 dst;
        dst.SetSize(src.Width(), src.Height());
        std::memcpy(dst.Row(0), src.Row(0), src.PixelCount() * sizeof(TColor32));
        benchmark::DoNotOptimize(dst.Row(0));
        benchmark::ClobberMemory();
    }
    SetRate(state);
}
BENCHMARK(BM_CopyPixelsToNewMemory)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadBmp32(benchmark::State& state) {
    for (auto _ : state) {
        TBitmap32 b;
        orbasel::LoadPictureFile(b, Shared().bmp32);
        benchmark::DoNotOptimize(b.Row(0));
    }
    SetRate(state);
}
BENCHMARK(BM_LoadBmp32)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadBmp24(benchmark::State& state) {
    for (auto _ : state) {
        TBitmap32 b;
        orbasel::LoadPictureFile(b, Shared().bmp24);
        benchmark::DoNotOptimize(b.Row(0));
    }
    SetRate(state);
}
BENCHMARK(BM_LoadBmp24)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SaveBmp(benchmark::State& state) {
    const std::string target = (Shared().dir / "saved.bmp").string();
    for (auto _ : state) orbasel::SavePictureFile(Shared().picture, target);
    SetRate(state);
}
BENCHMARK(BM_SaveBmp)->Unit(benchmark::kMillisecond)->UseRealTime();

// A new file: no sync is owed to an older version, so this is the cost of the bytes themselves.
void BM_SaveBmpNewFile(benchmark::State& state) {
    const std::string target = (Shared().dir / "new.bmp").string();
    for (auto _ : state) {
        state.PauseTiming();
        std::remove(target.c_str());
        state.ResumeTiming();
        orbasel::SavePictureFile(Shared().picture, target);
    }
    SetRate(state);
}
BENCHMARK(BM_SaveBmpNewFile)->Unit(benchmark::kMillisecond)->UseRealTime();

// libjpeg by itself with our settings, from memory into a new buffer: the floor for a JPEG load.
void BM_LibjpegDecode(benchmark::State& state) {
    const std::string& file = Shared().jpeg_bytes;
    for (auto _ : state) {
        jpeg_decompress_struct cinfo;
        jpeg_error_mgr err;
        cinfo.err = jpeg_std_error(&err);
        jpeg_create_decompress(&cinfo);
        jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(file.data()), file.size());
        jpeg_read_header(&cinfo, TRUE);
        cinfo.out_color_space = JCS_EXT_BGRX;
        cinfo.dct_method = JDCT_FLOAT;
        jpeg_start_decompress(&cinfo);
        const std::size_t stride = std::size_t{cinfo.output_width} * 4;
        std::unique_ptr<unsigned char, decltype(&std::free)> out(
            static_cast<unsigned char*>(std::malloc(stride * cinfo.output_height)), &std::free);
        while (cinfo.output_scanline < cinfo.output_height) {
            JSAMPROW row = out.get() + stride * cinfo.output_scanline;
            jpeg_read_scanlines(&cinfo, &row, 1);
        }
        jpeg_finish_decompress(&cinfo);
        jpeg_destroy_decompress(&cinfo);
        benchmark::DoNotOptimize(out.get());
    }
    SetRate(state);
}
BENCHMARK(BM_LibjpegDecode)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadJpeg(benchmark::State& state) {
    for (auto _ : state) {
        TBitmap32 b;
        orbasel::LoadPictureFile(b, Shared().jpeg);
        benchmark::DoNotOptimize(b.Row(0));
    }
    SetRate(state);
}
BENCHMARK(BM_LoadJpeg)->Unit(benchmark::kMillisecond)->UseRealTime();

// Palette and run-length BMP at 36 megapixels (7360 x 4912, a full-frame camera), beside a 32-bit
// file of the same size: the palette readers should stay within twice its time.
constexpr int kPalWidth = 7360;
constexpr int kPalHeight = 4912;
constexpr double kPalMegapixels = kPalWidth * double{kPalHeight} / 1e6;

// The line art above as palette indexes: 0 paper, 1 stroke, and flat areas in the other colours.
unsigned PaletteIndex(int x, int y, unsigned colours) {
    if ((x + 2 * y) % 397 < 4 || (3 * x - y + 100000) % 523 < 3) return 1;
    if (colours > 2 && (x / 620 + y / 660) % 3 == 0) return 2 + static_cast<unsigned>(x / 620 + 3 * (y / 660)) % (colours - 2);
    return 0;
}

std::string BmpHeader(int bpp, std::uint32_t compression, std::size_t pixel_bytes) {
    const unsigned colours = bpp <= 8 ? 1u << bpp : 0u;
    std::string bytes(54 + 4 * std::size_t{colours}, '\0');
    const auto put32 = [&](std::size_t at, std::uint32_t v) { std::memcpy(&bytes[at], &v, 4); };
    bytes[0] = 'B', bytes[1] = 'M';
    put32(2, static_cast<std::uint32_t>(bytes.size() + pixel_bytes));
    put32(10, static_cast<std::uint32_t>(bytes.size())), put32(14, 40), put32(18, kPalWidth), put32(22, kPalHeight);
    put32(26, 1u | static_cast<std::uint32_t>(bpp) << 16), put32(30, compression);
    put32(34, static_cast<std::uint32_t>(pixel_bytes)), put32(46, colours);
    for (unsigned i = 0; i < colours; ++i) put32(54 + 4 * i, i == 0 ? 0xFFFFFF : i == 1 ? 0 : 0x10305070u * i);
    return bytes;
}

std::string PaletteBmp(int bpp) {
    const std::size_t stride = (std::size_t{kPalWidth} * static_cast<std::size_t>(bpp) + 31) / 32 * 4;
    std::string pixels(stride * kPalHeight, '\0');
    const unsigned colours = bpp == 32 ? 256 : 1u << bpp;
    for (int y = 0; y < kPalHeight; ++y) {
        auto* row = reinterpret_cast<unsigned char*>(&pixels[stride * static_cast<std::size_t>(kPalHeight - 1 - y)]);
        for (int x = 0; x < kPalWidth; ++x) {
            const unsigned i = PaletteIndex(x, y, colours);
            if (bpp == 32) {
                const std::uint32_t v = i == 0 ? 0xFFFFFFFF : i == 1 ? 0xFF000000 : 0xFF000000 | 0x10305070u * i;
                std::memcpy(row + 4 * x, &v, 4);
            } else {
                const int per_byte = 8 / bpp;
                row[x / per_byte] |= static_cast<unsigned char>(i << (8 - bpp * (x % per_byte + 1)));
            }
        }
    }
    return BmpHeader(bpp, 0, pixels.size()) + pixels;
}

std::string Rle8Bmp() {
    std::string data;
    for (int y = kPalHeight - 1; y >= 0; --y) {
        int x = 0;
        while (x < kPalWidth) {
            const unsigned i = PaletteIndex(x, y, 256);
            int n = 1;
            while (x + n < kPalWidth && n < 255 && PaletteIndex(x + n, y, 256) == i) ++n;
            data += static_cast<char>(n), data += static_cast<char>(i);
            x += n;
        }
        data += std::string("\0\0", 2);
    }
    data += std::string("\0\1", 2);
    return BmpHeader(8, 1, data.size()) + data;
}

struct PaletteFiles {
    std::string bits1, bits4, bits8, rle8, bits32;
    PaletteFiles() {
        const auto write = [](const std::string& name, const std::string& bytes) {
            const std::string path = (Shared().dir / name).string();
            orbasel::AtomicFile f(path);
            f.Write(bytes);
            f.Commit();
            return path;
        };
        bits1 = write("pal1.bmp", PaletteBmp(1));
        bits4 = write("pal4.bmp", PaletteBmp(4));
        bits8 = write("pal8.bmp", PaletteBmp(8));
        rle8 = write("rle8.bmp", Rle8Bmp());
        bits32 = write("same32.bmp", PaletteBmp(32));
    }
};

const PaletteFiles& Palettes() {
    static PaletteFiles files;
    return files;
}

void LoadPalette(benchmark::State& state, const std::string PaletteFiles::*file) {
    const std::string& path = Palettes().*file;
    for (auto _ : state) {
        TBitmap32 b;
        orbasel::LoadPictureFile(b, path);
        benchmark::DoNotOptimize(b.Row(0));
    }
    state.counters["MP/s"] = benchmark::Counter(kPalMegapixels, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK_CAPTURE(LoadPalette, Bmp32_36MP, &PaletteFiles::bits32)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(LoadPalette, Bmp1_36MP, &PaletteFiles::bits1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(LoadPalette, Bmp4_36MP, &PaletteFiles::bits4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(LoadPalette, Bmp8_36MP, &PaletteFiles::bits8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(LoadPalette, Rle8_36MP, &PaletteFiles::rle8)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
