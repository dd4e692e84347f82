/*
 * Loads a picture into a bitmap and saves a bitmap as a 32-bit BMP. Loading picks the format by
 * file extension, opens the file through a class that accepts regular files alone, and lets the
 * format decode from the descriptor or, failing that, from the whole file in memory. The caller's
 * bitmap is replaced only after decoding succeeds. Saving builds the header by hand, writes the
 * rows bottom-up through AtomicFile and commits last. Errors carry German text, with system error
 * numbers translated here.
 */
#include "picture/picture_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>

#include "fileio/atomic_file.h"
#include "picture/readers.h"

namespace orbasel {

namespace {

// Why a system call failed, in the program's language: strerror speaks English.
std::string SystemReason(int error) {
    switch (error) {
        case ENOENT: return "Datei oder Ordner nicht gefunden";
        case EACCES:
        case EPERM: return "Zugriff verweigert";
        case EISDIR: return "ist ein Ordner";
        case ENOTDIR: return "ein Teil des Pfades ist kein Ordner";
        case ENAMETOOLONG: return "Dateiname zu lang";
        case ELOOP: return "zu viele symbolische Verknüpfungen";
        case EMFILE:
        case ENFILE: return "zu viele offene Dateien";
        case ENOMEM: return "nicht genügend Arbeitsspeicher";
        case EIO: return "Ein-/Ausgabefehler";
        case ENXIO:
        case ENODEV: return "Gerät nicht vorhanden";
        case EOVERFLOW:
        case EFBIG: return "Datei zu groß";
        case EBUSY:
        case ETXTBSY: return "Datei wird gerade benutzt";
        // Keeps the number, so an error not listed above can still be identified.
        default: return "Systemfehler " + std::to_string(error);
    }
}

// Returns a sentence fragment that completes "sie ..." in the constructor's message. It is called
// once the file is known not to be regular, so the last line covers whatever kinds remain.
std::string KindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "ist ein Ordner";
    if (S_ISFIFO(mode)) return "ist eine Pipe";
    if (S_ISSOCK(mode)) return "ist ein Socket";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "ist ein Gerät";
    return "ist keine gewöhnliche Datei";
}

// An open picture file; reads that come short fail, since the file changed under us.
class PictureFile {
public:
    // Without O_NONBLOCK, opening a FIFO waits for a writer that may never come; the flag is
    // cleared again once the file is known to be a regular one.
    explicit PictureFile(const std::string& path)
        : path_(path), fd_(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY)) {
        if (fd_ < 0) {
            // Saved at once, because building the message may itself change errno.
            const int e = errno;
            throw PictureError("Datei " + path + " kann nicht geöffnet werden: " + SystemReason(e));
        }
        struct stat st {};
        if (fstat(fd_, &st) != 0) {
            const int e = errno;
            // A constructor that throws never runs the destructor, so each failure path from here
            // on closes the descriptor itself.
            close(fd_);
            throw PictureError("Datei " + path + " kann nicht geöffnet werden: " + SystemReason(e));
        }
        if (!S_ISREG(st.st_mode)) {
            close(fd_);
            throw PictureError("Datei " + path + " kann nicht geöffnet werden: sie " + KindOf(st.st_mode) +
                               ", keine Bilddatei");
        }
        const int flags = fcntl(fd_, F_GETFL);
        if (flags == -1 || fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK) == -1) {
            const int e = errno;
            close(fd_);
            throw PictureError("Datei " + path + " kann nicht geöffnet werden: " + SystemReason(e));
        }
        // The size at opening. ReadAll reads exactly this many bytes, so data appended later is
        // left out.
        size_ = static_cast<std::uint64_t>(st.st_size);
    }
    ~PictureFile() { close(fd_); }
    // A copy would close the same descriptor twice.
    PictureFile(const PictureFile&) = delete;
    PictureFile& operator=(const PictureFile&) = delete;

    int fd() const noexcept { return fd_; }
    std::uint64_t size() const noexcept { return size_; }

    // The whole file in memory. Big files go into memory advised for huge pages: otherwise each
    // 4 KiB of a large file costs a page fault before the first pixel is decoded.
    struct Bytes {
        // The memory comes from malloc or aligned_alloc, so it must go back through free and not
        // delete[].
        struct Free {
            void operator()(std::uint8_t* p) const noexcept { std::free(p); }
        };
        std::unique_ptr<std::uint8_t[], Free> data;
        std::size_t size = 0;
    };
    // Reads with pread at explicit offsets, so it starts at byte 0 even if a format's read_file
    // has already moved the file position.
    Bytes ReadAll() const {
        Bytes bytes;
        bytes.size = static_cast<std::size_t>(size_);
        constexpr std::size_t kHugePage = std::size_t{2} << 20;
        // An empty file still asks for one byte, since malloc(0) may return null and that would
        // look like a lack of memory.
        const std::size_t capacity = std::max<std::size_t>(bytes.size, 1);
        void* memory = nullptr;
        if (capacity >= 2 * kHugePage) {
            // Rounded up because aligned_alloc expects a multiple of the alignment: 5 MiB becomes
            // 6 MiB. madvise is only a hint, so its result is ignored and ordinary pages serve as
            // well.
            memory = std::aligned_alloc(kHugePage, (capacity + kHugePage - 1) / kHugePage * kHugePage);
            if (memory != nullptr) madvise(memory, capacity, MADV_HUGEPAGE);
        } else {
            memory = std::malloc(capacity);
        }
        if (memory == nullptr)
            throw PictureError("Datei " + path_ + " kann nicht gelesen werden: nicht genügend Arbeitsspeicher");
        // Handed to the owner before reading starts, so the throws below free it.
        bytes.data.reset(static_cast<std::uint8_t*>(memory));
        std::size_t got = 0;
        // pread may deliver less than asked for, hence the loop; a call interrupted by a signal is
        // simply repeated.
        while (got < bytes.size) {
            const ssize_t n = pread(fd_, bytes.data.get() + got, bytes.size - got, static_cast<off_t>(got));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                const int e = errno;
                throw PictureError("Datei " + path_ + " kann nicht gelesen werden: " + SystemReason(e));
            }
            if (n == 0) throw PictureError("Datei " + path_ + " kann nicht gelesen werden: sie wurde beim Lesen kürzer");
            got += static_cast<std::size_t>(n);
        }
        return bytes;
    }

private:
    std::string path_;
    int fd_;
    std::uint64_t size_ = 0;
};

constexpr const char* kOutOfMemory = "nicht genügend Arbeitsspeicher für das Bild";

// Writes byte by byte, low byte first, so the result depends neither on alignment nor on the
// machine's byte order.
void PutLe16(unsigned char* p, std::uint16_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}
void PutLe32(unsigned char* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

}  // namespace

void LoadPictureFile(TBitmap32& buffer, const std::string& file_name, const PictureOptions& options) {
    // Looked up before the file is opened, so an unknown extension is reported even when the file
    // does not exist.
    const detail::PictureFormat* format = detail::FindPictureFormat(file_name);
    if (format == nullptr)
        throw PictureError("Unbekannte Bilddateierweiterung (." + std::string(detail::Extension(file_name)) + ")");

    const PictureFile file(file_name);
    TBitmap32 decoded;
    try {
        // A format may lack read_file, or return false from it; both lead to reading the whole
        // file into memory.
        if (format->read_file == nullptr || !format->read_file(file.fd(), file.size(), decoded, options)) {
            const PictureFile::Bytes data = file.ReadAll();
            format->read(detail::Bytes(data.data.get(), data.size), decoded, options);
        }
    } catch (const PictureError&) {
        // Already a finished message, so it passes unchanged. Handlers are tried in order, so the
        // general one must stay last or it would take std::bad_alloc too.
        throw;
    } catch (const std::bad_alloc&) {
        throw PictureError(file_name + ": " + kOutOfMemory);
    } catch (const BitmapAllocError&) {
        // Its text is the platform's English words; say it in ours.
        throw PictureError(file_name + ": " + kOutOfMemory);
    } catch (const std::exception& e) {
        throw PictureError(file_name + ": " + e.what());
    }
    buffer.TakeFrom(decoded);
}

void SavePictureFile(const TBitmap32& buffer, const std::string& file_name) {
    const auto w = static_cast<std::uint32_t>(buffer.Width());
    const auto h = static_cast<std::uint32_t>(buffer.Height());
    // Computed in 64 bits: 40000 by 40000 pixels need 6.4 billion bytes, which would wrap in 32.
    // The test below runs before AtomicFile is constructed.
    const std::uint64_t data_size = std::uint64_t{4} * w * h;
    // The header's size fields are 32 bits wide.
    if (54 + data_size > 0xFFFFFFFFu)
        throw FileError(FileError::Stage::Create, EFBIG, "Datei " + file_name + " kann nicht erstellt werden");
    // Zeroed first, so fields not set below are written as 0.
    unsigned char header[54] = {};
    header[0] = 'B';
    header[1] = 'M';
    PutLe32(header + 2, static_cast<std::uint32_t>(54 + data_size));
    // The pixels start after the 14-byte file header and the 40-byte info header.
    PutLe32(header + 10, 54);
    PutLe32(header + 14, 40);
    PutLe32(header + 18, w);
    // A positive height in a BMP means the bottom row comes first, which is why the loop below
    // counts down from the last row.
    PutLe32(header + 22, h);
    PutLe16(header + 26, 1);
    // At 32 bits a row is always a multiple of 4 bytes, so the row padding BMP requires never
    // arises.
    PutLe16(header + 28, 32);
    PutLe32(header + 34, static_cast<std::uint32_t>(data_size));

    AtomicFile file(file_name);
    file.Write(header, sizeof header);
    static_assert(sizeof(TColor32) == 4 && std::endian::native == std::endian::little);
    // In memory a TColor32 is already the bytes blue, green, red, alpha on this little-endian platform.
    for (int y = buffer.Height() - 1; y >= 0; --y) file.Write(buffer.Row(y), std::size_t{4} * w);
    // Reached only when the header and every row were written; an exception on the way leaves the
    // file uncommitted.
    file.Commit();
}

}  // namespace orbasel
