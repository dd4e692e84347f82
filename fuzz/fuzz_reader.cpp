// One libFuzzer target per reader; READER picks which (set by the build).
#include <QGuiApplication>

#include <cstdint>
#include <stdexcept>

#include "picture/readers.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);  // fonts for metafile text
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    orbasel::TBitmap32 out;
    const orbasel::detail::Bytes bytes(data, size);
    orbasel::PictureOptions options;
    // A small pixel cap keeps each run fast; the header and record paths are the same.
    options.max_pixels = std::size_t{1} << 20;
    try {
#if defined(FUZZ_ICON)
        orbasel::detail::ReadIcon(bytes, out, options);
#elif defined(FUZZ_EMF) || defined(FUZZ_WMF)
        orbasel::detail::ReadMetafile(bytes, out, options);
#elif defined(FUZZ_BMP)
        orbasel::detail::ReadBmp(bytes, out, options);
#elif defined(FUZZ_JPEG)
        orbasel::detail::ReadJpeg(bytes, out, options);
#endif
    } catch (const std::runtime_error&) {
        // PictureError and failed allocations are the clean way out
    }
    return 0;
}
