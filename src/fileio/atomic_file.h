#pragma once
// Writes a file beside its final name and renames it into place only when every byte is on disk,
// so a failed write never leaves a half-written file where a good one was.

#include <cstddef>
#include <stdexcept>
#include <string>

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
    // Creates the temporary file in the target's folder. Throws FileError(Create) when it cannot.
    explicit AtomicFile(std::string target_path);
    ~AtomicFile();  // discards the temporary file unless Commit succeeded
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    void Write(const void* data, std::size_t size);  // buffered; throws FileError(Write)
    void Write(const std::string& text) { Write(text.data(), text.size()); }
    void Commit();  // flushes, closes and renames; throws FileError(Write or Close)

    const std::string& target_path() const noexcept { return target_; }

private:
    void Flush();
    void Discard() noexcept;

    std::string target_;
    std::string temp_;
    int fd_ = -1;
    std::string buffer_;
    bool replaces_ = false;  // the target existed when writing began
    bool committed_ = false;
};


}  // namespace orbasel
