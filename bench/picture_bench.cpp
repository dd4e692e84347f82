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

#include "bench_pictures.h"
#include "fileio/atomic_file.h"
#include "jpeg_writer.h"
#include "picture/picture_file.h"

namespace {

namespace bench = orbasel::bench;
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

// Atomically, as a save does; returns the path.
std::string WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    orbasel::AtomicFile f(path.string());
    f.Write(bytes);
    f.Commit();
    return path.string();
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

        const std::size_t stride = (std::size_t{kWidth} * 3 + 3) / 4 * 4;
        std::string pixels(stride * kHeight, '\0');
        for (int y = 0; y < kHeight; ++y) {
            char* dst = &pixels[stride * static_cast<std::size_t>(kHeight - 1 - y)];
            for (int x = 0; x < kWidth; ++x) std::memcpy(dst + 3 * x, &picture.Row(y)[x], 3);
        }
        bmp24 = WriteFile(dir / "art24.bmp", bench::BmpHeader(kWidth, kHeight, 24, 0, pixels.size()) + pixels);

        jpeg_bytes = bench::EncodeJpeg({.width = kWidth, .height = kHeight, .components = 4, .given = JCS_EXT_BGRX},
                                       [&](int y) { return reinterpret_cast<const unsigned char*>(picture.Row(y)); });
        jpeg = WriteFile(dir / "art.jpg", jpeg_bytes);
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

// A new picture read from the file each time.
void MeasureLoad(benchmark::State& state, const std::string& path, double megapixels) {
    for (auto _ : state) {
        TBitmap32 b;
        orbasel::LoadPictureFile(b, path);
        benchmark::DoNotOptimize(b.Row(0));
    }
    state.counters["MP/s"] = benchmark::Counter(megapixels, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_LoadBmp32(benchmark::State& state) { MeasureLoad(state, Shared().bmp32, kMegapixels); }
BENCHMARK(BM_LoadBmp32)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadBmp24(benchmark::State& state) { MeasureLoad(state, Shared().bmp24, kMegapixels); }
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

void BM_LoadJpeg(benchmark::State& state) { MeasureLoad(state, Shared().jpeg, kMegapixels); }
BENCHMARK(BM_LoadJpeg)->Unit(benchmark::kMillisecond)->UseRealTime();

// Palette and run-length BMP at 36 megapixels (7360 x 4912, a full-frame camera), beside a 32-bit
// file of the same size: the palette readers should stay within twice its time.
constexpr double kPalMegapixels = bench::kLineArtWidth * double{bench::kLineArtHeight} / 1e6;

struct PaletteFiles {
    std::string bits1, bits4, bits8, rle8, bits32;
    PaletteFiles() {
        const std::filesystem::path& dir = Shared().dir;
        bits1 = WriteFile(dir / "pal1.bmp", bench::UncompressedBmp(1));
        bits4 = WriteFile(dir / "pal4.bmp", bench::UncompressedBmp(4));
        bits8 = WriteFile(dir / "pal8.bmp", bench::UncompressedBmp(8));
        rle8 = WriteFile(dir / "rle8.bmp", bench::RleBmp(8));
        bits32 = WriteFile(dir / "same32.bmp", bench::UncompressedBmp(32));
    }
};

const PaletteFiles& Palettes() {
    static PaletteFiles files;
    return files;
}

void LoadPalette(benchmark::State& state, const std::string PaletteFiles::*file) {
    MeasureLoad(state, Palettes().*file, kPalMegapixels);
}
BENCHMARK_CAPTURE(LoadPalette, Bmp32_36MP, &PaletteFiles::bits32)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(LoadPalette, Bmp1_36MP, &PaletteFiles::bits1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(LoadPalette, Bmp4_36MP, &PaletteFiles::bits4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(LoadPalette, Bmp8_36MP, &PaletteFiles::bits8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(LoadPalette, Rle8_36MP, &PaletteFiles::rle8)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
