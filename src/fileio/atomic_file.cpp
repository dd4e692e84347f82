#include "fileio/atomic_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace orbasel {

namespace {

constexpr std::size_t kBufferSize = 1 << 20;

std::string FolderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

mode_t CurrentUmask() {
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
}

}  // namespace

AtomicFile::AtomicFile(std::string target_path) : target_(std::move(target_path)) {
    const std::string name = target_.substr(target_.rfind('/') == std::string::npos ? 0 : target_.rfind('/') + 1);
    std::string pattern = FolderOf(target_) + "/." + name + ".XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    fd_ = mkstemp(buf.data());
    if (fd_ < 0) {
        const int e = errno;
        throw FileError(FileError::Stage::Create, e, "Datei " + target_ + " kann nicht erstellt werden");
    }
    temp_.assign(buf.data());
    // mkstemp makes the file private; give it the mode a plain create would, or the old file's.
    struct stat st {};
    replaces_ = stat(target_.c_str(), &st) == 0;
    const mode_t mode = replaces_ ? (st.st_mode & 07777) : (0666 & ~CurrentUmask());
    fchmod(fd_, mode);
    buffer_.reserve(kBufferSize);
}

AtomicFile::~AtomicFile() {
    if (!committed_) Discard();
}

void AtomicFile::Discard() noexcept {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    if (!temp_.empty()) unlink(temp_.c_str());
    temp_.clear();
}

void AtomicFile::Write(const void* data, std::size_t size) {
    if (buffer_.size() + size > kBufferSize) Flush();
    if (size >= kBufferSize) {
        buffer_.assign(static_cast<const char*>(data), size);
        Flush();
        return;
    }
    buffer_.append(static_cast<const char*>(data), size);
}

void AtomicFile::Flush() {
    const char* p = buffer_.data();
    std::size_t left = buffer_.size();
    while (left > 0) {
        const ssize_t n = ::write(fd_, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int e = errno;
            throw FileError(FileError::Stage::Write, e,
                            "Fehler beim Schreiben der Datei " + target_ + ": " + std::strerror(e));
        }
        if (n == 0) throw FileError(FileError::Stage::Write, 0, "Zu wenig Speicherplatz für " + target_);
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    buffer_.clear();
}

void AtomicFile::Commit() {
    Flush();
    // Only a replacement risks what the user had: after a power cut the rename may be on disk
    // before the data. A new file has nothing to lose, and the sync costs most of a big save.
    if (replaces_ && fsync(fd_) != 0 && errno != EINVAL) {
        const int e = errno;
        throw FileError(FileError::Stage::Write, e, "Fehler beim Schreiben der Datei " + target_ + ": " + std::strerror(e));
    }
    const int fd = fd_;
    fd_ = -1;
    if (close(fd) != 0) {
        const int e = errno;
        throw FileError(FileError::Stage::Close, e, "Fehler beim Schließen der Datei " + target_ + ": " + std::strerror(e));
    }
    if (std::rename(temp_.c_str(), target_.c_str()) != 0) {
        const int e = errno;
        throw FileError(FileError::Stage::Create, e, "Datei " + target_ + " kann nicht erstellt werden");
    }
    temp_.clear();
    committed_ = true;
}

}  // namespace orbasel
