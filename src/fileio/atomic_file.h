#pragma once
// Replaces a file so that a failed write never leaves a half-written file where a good one was:
// the content goes to a hidden temporary file beside the real target, which is renamed into
// place only when every byte is on disk.
//
// - A symbolic link is followed to the file it finally names; the link stays a link.
// - Anything that is not a regular file (a folder, device, FIFO, socket) is never replaced, and
//   neither is a file this process may not write.
// - A replaced file keeps its mode and, where the process may set them, its owner and group.
//   A new file gets 0666 less the umask.
// - Renaming gives the name a new file: another hard link to the old file keeps the old content.
// - A file that may be written in a folder that may not falls back to rewriting it in place,
//   which is not atomic (see Commit).
// - Temporary files are named ".NAME.orbasel-XXXXXX" (NAME shortened to fit NAME_MAX); ones a
//   killed process left for the same target are removed by the next write of that target.

#include <sys/stat.h>

#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

namespace orbasel {

class FileError : public std::runtime_error {
public:
    enum class Stage { Create, Write, Close };
    FileError(Stage stage, int error_number, const std::string& message)
        : std::runtime_error(message), stage_(stage), errno_(error_number) {}
    Stage stage() const noexcept { return stage_; }
    int error_number() const noexcept { return errno_; }  // errno; 0 for a short write

private:
    Stage stage_;
    int errno_;
};

class AtomicFile {
public:
    // Creates the temporary file beside the real target. Throws FileError(Create) when it cannot,
    // when the target is not a regular file (EISDIR for a folder, EPERM otherwise) or may not be
    // written (EACCES).
    explicit AtomicFile(std::string target_path);
    ~AtomicFile();  // discards the temporary file unless Commit succeeded
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    void Write(const void* data, std::size_t size);  // buffered; throws FileError(Write)
    void Write(const std::string& text) { Write(text.data(), text.size()); }
    void Commit();  // flushes, syncs a replacement, closes and renames; throws FileError

    const std::string& target_path() const noexcept { return target_; }

private:
    class Fd {
    public:
        Fd() = default;
        ~Fd() { Close(); }
        Fd(const Fd&) = delete;
        Fd& operator=(const Fd&) = delete;
        Fd& operator=(int fd) noexcept { Close(); fd_ = fd; return *this; }
        int get() const noexcept { return fd_; }
        int release() noexcept { const int fd = fd_; fd_ = -1; return fd; }
        void Close() noexcept;

    private:
        int fd_ = -1;
    };

    [[noreturn]] void Fail(FileError::Stage stage, int error_number) const;
    void Emit(const char* data, std::size_t size);
    void Flush();
    void CommitInPlace();
    void Discard() noexcept;

    std::string target_;  // as given: the name errors report
    std::string name_;    // of the real target in its folder
    Fd dir_;              // the real target's folder
    Fd fd_;               // the temporary file, or none when rewriting in place
    Fd target_fd_;        // the target itself, open only when rewriting in place
    std::string temp_;    // the temporary file's name in the folder
    int slot_ = -1;       // in the registry the signal cleanup reads
    std::string buffer_;
    std::vector<std::string> chunks_;  // everything written, when rewriting in place
    struct stat old_ {};               // the replaced file
    bool replaces_ = false;            // the target existed when writing began
    bool in_place_ = false;
    bool committed_ = false;
};

// Lets SIGINT, SIGTERM and SIGHUP remove the temporary files being written before the process
// ends as the signal would end it. Call once at program start; a signal ignored then stays ignored.
void InstallTemporaryFileCleanup();

}  // namespace orbasel
