// One libFuzzer target per picture format; FUZZ_EXTENSION picks its row of the format table.
// A format that also reads straight from an open file (uncompressed BMP, as the window and the
// batch tool load it) gets the same input through that path as well, from a memory file.
#include <QGuiApplication>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <stdexcept>

#include "picture/readers.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);  // fonts for metafile text
    return 0;
}

namespace {

// The input as an open file of exactly its length; -1 when it cannot be written.
int InputFile(const std::uint8_t* data, std::size_t size) {
    static const int fd = memfd_create("fuzz-input", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, 0) != 0) return -1;
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = pwrite(fd, data + done, size - done, static_cast<off_t>(done));
        if (n <= 0) return -1;
        done += static_cast<std::size_t>(n);
    }
    return fd;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const orbasel::detail::PictureFormat* format = [] {
        const auto* f = orbasel::detail::FindPictureFormat("fuzz." FUZZ_EXTENSION);
        if (f == nullptr) std::abort();
        return f;
    }();
    orbasel::PictureOptions options;
    // A small pixel cap keeps each run fast; the header and record paths are the same.
    options.max_pixels = std::size_t{1} << 20;
    {
        orbasel::TBitmap32 out;
        try {
            format->read(orbasel::detail::Bytes(data, size), out, options);
        } catch (const std::runtime_error&) {
            // PictureError and failed allocations are the clean way out
        }
    }
    if (format->read_file != nullptr) {
        const int fd = InputFile(data, size);
        if (fd < 0) std::abort();
        orbasel::TBitmap32 out;
        try {
            format->read_file(fd, size, out, options);
        } catch (const std::runtime_error&) {
        }
    }
    return 0;
}
