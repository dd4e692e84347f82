#include "fileio/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string_view>

#include "fileio/folder.h"

namespace orbasel {

namespace {

constexpr std::size_t kBufferSize = 1 << 20;
constexpr std::string_view kTag = ".orbasel-";
constexpr std::size_t kRandomLength = 6;
constexpr int kMaxLinks = 40;  // as the kernel allows in one path

// File times come from the coarse clock; reading the same clock keeps a file written just after
// the start from looking older than it.
const timespec kProcessStart = [] {
    timespec t{};
    clock_gettime(CLOCK_REALTIME_COARSE, &t);
    return t;
}();

bool ReadLink(const std::string& path, std::string& link) {
    link.assign(PATH_MAX, '\0');
    for (;;) {
        const ssize_t n = readlink(path.c_str(), link.data(), link.size());
        if (n < 0) return false;
        if (static_cast<std::size_t>(n) < link.size()) {
            link.resize(static_cast<std::size_t>(n));
            return true;
        }
        link.resize(link.size() * 2);
    }
}

// Follows a chain of symbolic links to the name the content finally goes to; `exists` tells
// whether something is there, `st` what. Returns the errno of a failure, or 0.
int FollowLinks(std::string& path, struct stat& st, bool& exists) {
    for (int hops = 0;; ++hops) {
        if (lstat(path.c_str(), &st) != 0) {
            exists = false;
            return errno == ENOENT ? 0 : errno;
        }
        exists = true;
        if (!S_ISLNK(st.st_mode)) return 0;
        if (hops == kMaxLinks) return ELOOP;
        std::string link;
        if (!ReadLink(path, link)) return errno;
        const std::string folder = FolderOf(path);
        path = link[0] == '/' ? link : folder == "/" ? "/" + link : folder + "/" + link;
    }
}

// ".NAME.orbasel-": a name too long for the whole temporary name to fit NAME_MAX is cut, and
// given a hash of the full name so that two long names with the same beginning keep apart.
std::string TempPrefix(const std::string& name) {
    const std::size_t room = NAME_MAX - 1 - kTag.size() - kRandomLength;
    if (name.size() <= room) return "." + name + std::string(kTag);
    std::uint32_t hash = 2166136261u;
    for (const char c : name) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    char mark[10];
    std::snprintf(mark, sizeof mark, "~%08x", hash);
    std::size_t keep = room - (sizeof mark - 1);
    while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;  // whole UTF-8 characters
    return "." + name.substr(0, keep) + mark + std::string(kTag);
}

constexpr std::string_view kRandomChars = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

std::string RandomPart() {
    unsigned char bytes[kRandomLength];
    if (getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
        static std::atomic<std::uint64_t> counter{0};
        timespec t{};
        clock_gettime(CLOCK_MONOTONIC, &t);
        std::uint64_t x = static_cast<std::uint64_t>(t.tv_nsec) ^ (static_cast<std::uint64_t>(getpid()) << 32) ^
                          counter.fetch_add(0x9E3779B97F4A7C15u);
        for (unsigned char& b : bytes) {
            x = (x ^ (x >> 31)) * 0xBF58476D1CE4E5B9u;
            b = static_cast<unsigned char>(x >> 56);
        }
    }
    std::string s;
    for (const unsigned char b : bytes) s += kRandomChars[b % kRandomChars.size()];
    return s;
}

bool IsTemporaryOf(std::string_view entry, std::string_view prefix) {
    return entry.size() == prefix.size() + kRandomLength && entry.starts_with(prefix) &&
           entry.find_first_not_of(kRandomChars, prefix.size()) == std::string_view::npos;
}

bool Before(const timespec& a, const timespec& b) {
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

// Temporary files a killed process left for this target: our pattern, regular, ours, and older
// than this process, so no live writer of ours can own them.
void RemoveStaleTemporaries(int dir_fd, const std::string& prefix) {
    const int fd = openat(dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;  // a folder we may not list is left as it is
    DIR* dir = fdopendir(fd);
    if (dir == nullptr) {
        close(fd);
        return;
    }
    const uid_t me = geteuid();
    while (const dirent* entry = readdir(dir)) {
        if (!IsTemporaryOf(entry->d_name, prefix)) continue;
        struct stat st {};
        if (fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) && st.st_uid == me &&
            Before(st.st_mtim, kProcessStart))
            unlinkat(fd, entry->d_name, 0);
    }
    closedir(dir);
}

// The temporary files being written, for the signal handler: fixed buffers claimed by atomic
// state changes, so the handler neither allocates nor reads a slot while it is rewritten.
enum SlotState : int { kFree, kFilling, kHeld, kCleaning };
struct Slot {
    std::atomic<int> state{kFree};
    int dir_fd = -1;
    char name[NAME_MAX + 1] = {};
};
static_assert(std::atomic<int>::is_always_lock_free);
Slot g_slots[256];

int Register(int dir_fd, const std::string& name) {
    if (name.size() > NAME_MAX) return -1;
    for (int i = 0; i < static_cast<int>(std::size(g_slots)); ++i) {
        Slot& slot = g_slots[i];
        int expected = kFree;
        if (!slot.state.compare_exchange_strong(expected, kFilling, std::memory_order_acquire)) continue;
        slot.dir_fd = dir_fd;
        std::memcpy(slot.name, name.c_str(), name.size() + 1);
        slot.state.store(kHeld, std::memory_order_release);
        return i;
    }
    return -1;  // more files at once than slots: these go without the cleanup
}

void Unregister(int i) noexcept {
    if (i < 0) return;
    // A slot the handler has claimed stays claimed: the process is ending.
    int expected = kHeld;
    g_slots[i].state.compare_exchange_strong(expected, kFree, std::memory_order_release);
}

extern "C" void RemoveTemporariesAndDie(int signal_number) {
    for (Slot& slot : g_slots) {
        int expected = kHeld;
        if (slot.state.compare_exchange_strong(expected, kCleaning, std::memory_order_acquire))
            unlinkat(slot.dir_fd, slot.name, 0);
    }
    // Blocked while the handler runs, the signal arrives again on return, with its default action.
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
}

constexpr int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP};

}  // namespace

void AtomicFile::Fd::Close() noexcept {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
}

void AtomicFile::Fail(FileError::Stage stage, int error_number) const {
    switch (stage) {
        case FileError::Stage::Create:
            throw FileError(stage, error_number, "Datei " + target_ + " kann nicht erstellt werden");
        case FileError::Stage::Write:
            if (error_number == 0) throw FileError(stage, 0, "Zu wenig Speicherplatz für " + target_);
            throw FileError(stage, error_number,
                            "Fehler beim Schreiben der Datei " + target_ + ": " + std::strerror(error_number));
        case FileError::Stage::Close:
            break;
    }
    throw FileError(stage, error_number,
                    "Fehler beim Schließen der Datei " + target_ + ": " + std::strerror(error_number));
}

AtomicFile::AtomicFile(std::string target_path) : target_(std::move(target_path)) {
    buffer_.reserve(kBufferSize);
    std::string real = target_;
    bool exists = false;
    if (const int e = FollowLinks(real, old_, exists)) Fail(FileError::Stage::Create, e);
    if (exists && !S_ISREG(old_.st_mode)) Fail(FileError::Stage::Create, S_ISDIR(old_.st_mode) ? EISDIR : EPERM);
    name_ = real.substr(real.rfind('/') == std::string::npos ? 0 : real.rfind('/') + 1);
    if (name_.empty()) Fail(FileError::Stage::Create, EISDIR);
    dir_ = open(FolderOf(real).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dir_.get() < 0) Fail(FileError::Stage::Create, errno);
    replaces_ = exists;
    // The rename would go through a write-protected file; honour the protection.
    if (replaces_ && faccessat(dir_.get(), name_.c_str(), W_OK, AT_EACCESS) != 0) Fail(FileError::Stage::Create, errno);

    const std::string prefix = TempPrefix(name_);
    RemoveStaleTemporaries(dir_.get(), prefix);
    int e = EEXIST;
    for (int attempt = 0; attempt < 100 && e == EEXIST; ++attempt) {
        std::string temp = prefix + RandomPart();
        // Registered before it exists, so that no moment has the file without its cleanup.
        slot_ = Register(dir_.get(), temp);
        // A replacement stays private until Commit gives it the old file's mode; a new file gets
        // the mode a plain create gives (the kernel applies the umask and any default ACL).
        fd_ = openat(dir_.get(), temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                     replaces_ ? 0600 : 0666);
        if (fd_.get() >= 0) {
            temp_ = std::move(temp);
            return;
        }
        e = errno;
        Unregister(slot_);
        slot_ = -1;
    }
    if (replaces_ && (e == EACCES || e == EPERM)) {
        // The folder may not be written but the file may: rewrite it in place at Commit.
        target_fd_ = openat(dir_.get(), name_.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (target_fd_.get() < 0) Fail(FileError::Stage::Create, errno);
        struct stat now {};
        if (fstat(target_fd_.get(), &now) != 0 || !S_ISREG(now.st_mode)) Fail(FileError::Stage::Create, EPERM);
        in_place_ = true;
        return;
    }
    Fail(FileError::Stage::Create, e);
}

AtomicFile::~AtomicFile() {
    if (!committed_) Discard();
}

void AtomicFile::Discard() noexcept {
    fd_.Close();
    if (!temp_.empty()) unlinkat(dir_.get(), temp_.c_str(), 0);
    Unregister(slot_);
    slot_ = -1;
    temp_.clear();
}

void AtomicFile::Emit(const char* data, std::size_t size) {
    if (in_place_) {
        // Nothing may touch the old file before the whole content is known.
        chunks_.emplace_back(data, size);
        return;
    }
    while (size > 0) {
        const ssize_t n = ::write(fd_.get(), data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            Fail(FileError::Stage::Write, errno);
        }
        if (n == 0) Fail(FileError::Stage::Write, 0);
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

void AtomicFile::Flush() {
    if (buffer_.empty()) return;
    if (in_place_) {
        chunks_.push_back(std::move(buffer_));
        buffer_ = std::string();
        buffer_.reserve(kBufferSize);
        return;
    }
    Emit(buffer_.data(), buffer_.size());
    buffer_.clear();
}

void AtomicFile::Write(const void* data, std::size_t size) {
    const char* bytes = static_cast<const char*>(data);
    if (buffer_.size() + size > kBufferSize) Flush();
    if (size >= kBufferSize) {
        Emit(bytes, size);
        return;
    }
    buffer_.append(bytes, size);
}

void AtomicFile::Commit() {
    Flush();
    if (in_place_) {
        CommitInPlace();
        return;
    }
    if (replaces_) {
        // Keep who owns the file and who may use it, as far as this process may. A set-ID bit
        // is kept only with the owner it was given for.
        mode_t mode = old_.st_mode & 07777;
        if (fchown(fd_.get(), old_.st_uid, old_.st_gid) != 0) mode &= ~mode_t{S_ISUID | S_ISGID};
        fchmod(fd_.get(), mode);
        // Only a replacement risks what the user had: after a power cut the rename may be on
        // disk before the data. A new file has nothing to lose, and the sync costs most of a big save.
        if (fsync(fd_.get()) != 0 && errno != EINVAL) Fail(FileError::Stage::Write, errno);
    }
    if (close(fd_.release()) != 0) Fail(FileError::Stage::Close, errno);
    // Whatever took the target's place meanwhile must be a regular file to be replaced.
    struct stat now {};
    if (fstatat(dir_.get(), name_.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(now.st_mode))
        Fail(FileError::Stage::Create, S_ISDIR(now.st_mode) ? EISDIR : EPERM);
    // The name gets a new file: another hard link to the old one keeps the old content.
    if (renameat(dir_.get(), temp_.c_str(), dir_.get(), name_.c_str()) != 0) Fail(FileError::Stage::Create, errno);
    temp_.clear();
    Unregister(slot_);
    slot_ = -1;
    committed_ = true;
}

// Rewriting in place is not atomic: a failure or a crash half way leaves a mix of old and new
// content, and there is no temporary file to fall back on. It is taken only when the folder
// forbids a file beside the target, and starts only once the whole content is in memory and
// the room for it is reserved, so it fails before the old content is touched wherever it can.
void AtomicFile::CommitInPlace() {
    const int fd = target_fd_.get();
    off_t size = 0;
    for (const std::string& chunk : chunks_) size += static_cast<off_t>(chunk.size());
    rlimit limit{};
    if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        static_cast<rlim_t>(size) > limit.rlim_cur)
        Fail(FileError::Stage::Write, EFBIG);
    if (size > 0 && fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, size) != 0 &&
        (errno == ENOSPC || errno == EDQUOT || errno == EFBIG))
        Fail(FileError::Stage::Write, errno);
    off_t at = 0;
    for (const std::string& chunk : chunks_) {
        for (std::size_t done = 0; done < chunk.size();) {
            const ssize_t n = pwrite(fd, chunk.data() + done, chunk.size() - done, at);
            if (n < 0) {
                if (errno == EINTR) continue;
                Fail(FileError::Stage::Write, errno);
            }
            if (n == 0) Fail(FileError::Stage::Write, 0);
            done += static_cast<std::size_t>(n);
            at += n;
        }
    }
    if (ftruncate(fd, size) != 0) Fail(FileError::Stage::Write, errno);
    if (fsync(fd) != 0 && errno != EINVAL) Fail(FileError::Stage::Write, errno);
    if (close(target_fd_.release()) != 0) Fail(FileError::Stage::Close, errno);
    chunks_.clear();
    committed_ = true;
}

void InstallTemporaryFileCleanup() {
    struct sigaction action {};
    action.sa_handler = RemoveTemporariesAndDie;
    sigemptyset(&action.sa_mask);
    for (const int s : kCleanupSignals) sigaddset(&action.sa_mask, s);
    for (const int s : kCleanupSignals) {
        struct sigaction old {};
        // A signal ignored by whoever started us (nohup) stays ignored.
        if (sigaction(s, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
        sigaction(s, &action, nullptr);
    }
}

}  // namespace orbasel
