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

}  // namespace

BENCHMARK_MAIN();
