/*
 * Keeps settings keys in one registry export file that is read whole and replaced whole. Opening a
 * key parses the file's bytes into a document, and the key then reads and sets values in that
 * document alone. CreateKey also makes a temporary file beside the target at once, so a folder
 * that refuses it shows at opening rather than at Close. Close writes the document to that file,
 * syncs it and renames it over the target; a key given up before that removes it through Discard.
 */
#include "settings/reg_file_store.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

#include "fileio/folder.h"
#include "settings/reg_document.h"

namespace orbasel {

SettingsError InvalidTypeError(std::string_view name) {
    return SettingsError("Ung\xC3\xBCltiger Datentyp f\xC3\xBCr '" + std::string(name) + "'");
}

SettingsError GetDataError(std::string_view name) {
    return SettingsError("Fehler beim Holen der Daten f\xC3\xBCr '" + std::string(name) + "'");
}

SettingsError SetDataError(std::string_view name) {
    return SettingsError("Fehler beim Setzen der Daten f\xC3\xBCr '" + std::string(name) + "'");
}

namespace {

// Far beyond any settings file; a bigger one is left alone rather than read into memory.
constexpr off_t kMaxFileSize = off_t{64} << 20;

// CreateKey starts a new document on Missing but refuses on Unreadable, so the two must not be
// mixed up.
enum class FileState { Missing, Read, Unreadable };

struct FileContent {
    // Starts as a failure, so that each early exit from ReadFile reports one unless the end of the
    // file was reached.
    FileState state = FileState::Unreadable;
    std::string bytes;
    mode_t mode = 0;
};

FileContent ReadFile(const std::string& path) {
    // Non-blocking, so that a pipe in the file's place cannot hang the program.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    FileContent file;
    if (fd < 0) {
        if (errno == ENOENT) file.state = FileState::Missing;
        return file;
    }
    struct stat st {};
    // Checks the open descriptor rather than the path, so the file tested is the one that is read.
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kMaxFileSize) {
        file.mode = st.st_mode & 07777;
        // One byte of spare room lets the read that finds the end run without growing the buffer:
        // 100 bytes get a buffer of 101, the first read fills 100 and the next returns 0. It also
        // keeps the doubling below from starting at 0.
        file.bytes.resize(static_cast<std::size_t>(st.st_size) + 1);
        std::size_t size = 0;
        for (;;) {
            // A read into no space would return 0 and pass for the end of the file.
            if (size == file.bytes.size()) file.bytes.resize(size * 2);
            const ssize_t n = read(fd, file.bytes.data() + size, file.bytes.size() - size);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                if (n == 0) file.state = FileState::Read;
                break;
            }
            size += static_cast<std::size_t>(n);
            // The file grew past the limit while being read; the state stays Unreadable.
            if (size > static_cast<std::size_t>(kMaxFileSize)) break;
        }
        file.bytes.resize(size);
    }
    close(fd);
    return file;
}

// Makes the missing parents first, from the top down. The recursion ends at a folder that exists
// or one that is its own parent. An existing path that is no folder counts as failure.
bool MakeFolders(const std::string& folder) {
    struct stat st {};
    if (stat(folder.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    if (errno != ENOENT) return false;
    const std::string parent = FolderOf(folder);
    if (parent != folder && !MakeFolders(parent)) return false;
    if (mkdir(folder.c_str(), 0700) == 0) return true;
    // Another process may have made the folder since the stat above, which is as good as making it
    // here.
    return errno == EEXIST && stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The mask can only be read by setting it, so the second call puts the old one back.
mode_t CurrentUmask() {
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
}

// Counts in written even when it fails, which lets Close work out whose line was cut off.
bool WriteAll(int fd, std::string_view bytes, std::size_t& written) {
    while (written < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        written += static_cast<std::size_t>(n);
    }
    return true;
}

// Writes bytes under the first free name of path.bak, path.bak.1, ...; never replaces a file.
bool WriteBackup(const std::string& path, std::string_view bytes, mode_t mode) {
    // Tries .bak, then .bak.1 up to .bak.999. O_EXCL makes open fail with EEXIST on a taken name,
    // and only that error moves on to the next.
    for (int n = 0; n < 1000; ++n) {
        const std::string name = path + ".bak" + (n == 0 ? "" : "." + std::to_string(n));
        const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return false;
        }
        std::size_t written = 0;
        const bool ok = WriteAll(fd, bytes, written) && fsync(fd) == 0;
        if (close(fd) == 0 && ok) return true;
        unlink(name.c_str());
        return false;
    }
    return false;
}

// A rename is sure to outlast a power cut only once its folder is synced. Failure is ignored
// because the new file is already in place.
void SyncFolder(const std::string& folder) {
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

// Outer backslashes are dropped to match the section names: "\Software\Quenlar\" becomes
// "HKEY_CURRENT_USER\Software\Quenlar".
std::string FullKeyName(std::string_view key_path) {
    while (key_path.starts_with('\\')) key_path.remove_prefix(1);
    while (key_path.ends_with('\\')) key_path.remove_suffix(1);
    return "HKEY_CURRENT_USER\\" + std::string(key_path);
}

// Where a key opened for writing puts the file.
struct Replacement {
    std::string target;                 // the file, behind any symbolic link
    std::string temp;                   // the temporary file beside it, open as fd
    int fd = -1;
    std::optional<std::string> backup;  // an unreadable file's bytes, to keep
    std::optional<std::string> before;  // a readable file's bytes, as they were
    mode_t mode = 0;
};

// A key over its own parsed copy of the file. Without a Replacement it is read-only: WriteInteger
// throws and Close has nothing to store.
class RegFileKey final : public SettingsKey {
public:
    RegFileKey(reg::Document document, std::string key, std::optional<Replacement> replacement = std::nullopt)
        : document_(std::move(document)), key_(std::move(key)), replacement_(std::move(replacement)) {}

    ~RegFileKey() override { Discard(); }

    bool ValueExists(std::string_view name) const override {
        return open_ && document_.Find(key_, name) != nullptr;
    }

    std::int32_t ReadInteger(std::string_view name) const override {
        const reg::ValueData* value = open_ ? document_.Find(key_, name) : nullptr;
        // The registry fails to copy longer data into 4 bytes before the type is looked at.
        if (value == nullptr || value->size > 4) throw GetDataError(name);
        if (value->type != reg::kTypeDword) throw InvalidTypeError(name);
        // The stored bits are read as signed, so dword 0xFFFFFFFF gives -1; WriteInteger does the
        // reverse.
        return static_cast<std::int32_t>(value->dword);
    }

    void WriteInteger(std::string_view name, std::int32_t value) override {
        // The tag is the index the name is about to get in written_, so the name may be added only
        // after SetDword succeeds. Close uses the tags to find the name again.
        if (!open_ || !replacement_ ||
            !document_.SetDword(key_, name, static_cast<std::uint32_t>(value), static_cast<int>(written_.size())))
            throw SetDataError(name);
        written_.emplace_back(name);
    }

    void Close() override {
        if (!open_) return;
        // Set before anything can throw, so a second Close after a failure does nothing.
        open_ = false;
        if (!replacement_ || written_.empty()) return Discard();
        Replacement& r = *replacement_;

        std::vector<std::pair<int, std::size_t>> ends;
        const std::string bytes = document_.Serialize(&ends);
        // Nothing changed: leave the file alone, and spare the close the disk's syncs.
        if (r.before && *r.before == bytes) return Discard();
        std::size_t on_disk = 0;
        // The data must be on disk before the rename, or a crash could leave the target's name on
        // an incomplete file.
        bool ok = WriteAll(r.fd, bytes, on_disk) && fsync(r.fd) == 0;
        // The descriptor is given up even when close fails, so Discard cannot close it a second
        // time.
        if (close(std::exchange(r.fd, -1)) != 0) ok = false;
        // Comes before the rename, which takes the old file away; if the backup fails, the old
        // file stays.
        if (ok && r.backup) ok = WriteBackup(r.target, *r.backup, r.mode);
        if (ok) ok = std::rename(r.temp.c_str(), r.target.c_str()) == 0;
        if (!ok) {
            Discard();
            // The first value written whose line did not fully reach the disk; when all did, the
            // file as a whole did not, and the first value names that.
            std::size_t first = written_.size();
            // With line ends 40, 80 and 120 for tags 0, 1 and 2 and 90 bytes written, only 120
            // lies beyond, so the third name is reported.
            for (const auto& [tag, end] : ends)
                if (end > on_disk) first = std::min(first, static_cast<std::size_t>(tag));
            throw SetDataError(written_[first < written_.size() ? first : 0]);
        }
        // The temporary name no longer exists after the rename, so the destructor must not try to
        // unlink it.
        r.temp.clear();
        SyncFolder(FolderOf(r.target));
    }

private:
    // Can run repeatedly, as it does when Close is followed by the destructor: the descriptor
    // becomes -1 and the name empty.
    void Discard() noexcept {
        if (!replacement_) return;
        if (replacement_->fd >= 0) close(std::exchange(replacement_->fd, -1));
        if (!replacement_->temp.empty()) unlink(replacement_->temp.c_str());
        replacement_->temp.clear();
    }

    reg::Document document_;
    std::string key_;
    std::optional<Replacement> replacement_;  // only on a key opened for writing
    std::vector<std::string> written_;        // value names in the order written
    bool open_ = true;
};

}  // namespace

std::string DefaultSettingsFilePath() {
    std::string base;
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config != nullptr && config[0] == '/') {
        base = config;
    } else {
        const char* home = std::getenv("HOME");
        if (home == nullptr || home[0] == '\0') {
            const passwd* user = getpwuid(getuid());
            home = user != nullptr ? user->pw_dir : nullptr;
        }
        // Both opening methods answer an empty path with nullptr.
        if (home == nullptr || home[0] == '\0') return "";
        base = std::string(home) + "/.config";
    }
    return base + "/Quenlar/Vetrix-Studio.reg";
}

RegFileStore::RegFileStore(std::string file_path) : path_(std::move(file_path)) {}

std::unique_ptr<SettingsKey> RegFileStore::OpenKeyReadOnly(std::string_view key_path) {
    if (path_.empty()) return nullptr;
    FileContent file = ReadFile(path_);
    if (file.state != FileState::Read) return nullptr;
    std::optional<reg::Document> document = reg::Document::Parse(file.bytes);
    const std::string key = FullKeyName(key_path);
    if (!document || !document->KeyExists(key)) return nullptr;
    return std::make_unique<RegFileKey>(std::move(*document), key);
}

std::unique_ptr<SettingsKey> RegFileStore::CreateKey(std::string_view key_path) {
    if (path_.empty()) return nullptr;
    Replacement r;
    r.target = path_;
    struct stat st {};
    // Renaming over a link would replace the link itself, so the file behind it becomes the
    // target.
    if (lstat(path_.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        char* real = realpath(path_.c_str(), nullptr);
        if (real == nullptr) return nullptr;  // a dangling link: where the user wants the file is unclear
        r.target = real;
        std::free(real);
    }
    FileContent file = ReadFile(r.target);
    if (file.state == FileState::Unreadable) return nullptr;  // replacing it could lose it
    std::optional<reg::Document> document;
    // Text that does not parse is kept for the backup, and text that does is kept to detect an
    // unchanged result. A missing file sets neither.
    if (file.state == FileState::Read) {
        document = reg::Document::Parse(file.bytes);
        if (!document)
            r.backup = std::move(file.bytes);
        else
            r.before = std::move(file.bytes);
    }
    if (!document) document = reg::Document::NewFile();
    // A new file gets the mode that a plain open with 0666 would give it.
    r.mode = file.state == FileState::Read ? file.mode : (0666 & ~CurrentUmask());

    const std::string folder = FolderOf(r.target);
    if (!MakeFolders(folder)) return nullptr;
    const std::size_t slash = r.target.rfind('/');
    // Stays in the target's folder because rename cannot cross file systems. For "/a/x.reg" the
    // pattern is "/a/.x.reg.XXXXXX".
    std::string pattern = folder + "/." + r.target.substr(slash == std::string::npos ? 0 : slash + 1) + ".XXXXXX";
    r.fd = mkostemp(pattern.data(), O_CLOEXEC);
    if (r.fd < 0) return nullptr;
    // Copied only now, when mkostemp has put the real name in place of the X's.
    r.temp = pattern;
    // mkostemp creates the file with mode 0600, so the wanted mode has to be set separately.
    fchmod(r.fd, r.mode);
    return std::make_unique<RegFileKey>(std::move(*document), FullKeyName(key_path), std::move(r));
}

}  // namespace orbasel
