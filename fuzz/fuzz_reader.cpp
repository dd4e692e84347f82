// One libFuzzer target per picture format; FUZZ_EXTENSION picks its row of the format table.
#include <QGuiApplication>

#include <cstdint>
#include <cstdlib>
#include <stdexcept>

#include "picture/readers.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);  // fonts for metafile text
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const orbasel::detail::PictureFormat* format = [] {
        const auto* f = orbasel::detail::FindPictureFormat("fuzz." FUZZ_EXTENSION);
        if (f == nullptr) std::abort();
        return f;
    }();
    orbasel::PictureOptions options;
    // A small pixel cap keeps each run fast; the header and record paths are the same.
    options.max_pixels = std::size_t{1} << 20;
    orbasel::TBitmap32 out;
    try {
        format->read(orbasel::detail::Bytes(data, size), out, options);
    } catch (const std::runtime_error&) {
        // PictureError and failed allocations are the clean way out
    }
    return 0;
}
