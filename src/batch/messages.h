#pragma once
// The batch tool's messages: every failure names its file once and gives the reason in German,
// whatever language the system or a library would have used.

#include <exception>
#include <stdexcept>
#include <string>

#include "colour/bitmap32.h"

namespace orbasel::batch {

// A failure of one file: what() is "FILE: REASON".
class Failure : public std::runtime_error {
public:
    Failure(const std::string& file, const std::string& reason)
        : std::runtime_error(file + ": " + reason), file_(file), reason_(reason) {}
    const std::string& file() const noexcept { return file_; }
    const std::string& reason() const noexcept { return reason_; }

private:
    std::string file_, reason_;
};

inline constexpr const char* kOutOfMemory = "Zu wenig Arbeitsspeicher";

// The German reason for an errno of opening or creating `path`; a missing folder is told apart
// from a missing file.
std::string ErrnoReason(int error_number, const std::string& path);

// The reason of a failed read of `path`, from what LoadPictureFile threw.
std::string ReadReason(const std::string& path, const std::exception& error);

// The reason of a failed write of `path`, from what SavePictureFile or AtomicFile threw.
std::string WriteReason(const std::string& path, const std::exception& error);

// LoadPictureFile and SavePictureFile with these messages: both throw Failure.
void LoadPicture(TBitmap32& buffer, const std::string& path);
void SavePicture(const TBitmap32& buffer, const std::string& path);

}  // namespace orbasel::batch
