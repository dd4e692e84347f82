#pragma once
// The colour table: Windows-1252 text with CR LF line ends, written from the colour list.

#include <stdexcept>
#include <string>

#include "passes/colour_list.h"

namespace orbasel {

// A failed export: code is one of the table's codes (2, 3, 4, 5, 100, 101, 106 or another I/O code);
// what() is the message shown to the user, without the full stop.
class ColourTableError : public std::runtime_error {
public:
    ColourTableError(int code, const std::string& message) : std::runtime_error(message), code_(code) {}
    int code() const noexcept { return code_; }

private:
    int code_;
};

// The error for an errno of a failed create, write or close (0 is not passed: a short write is ENOSPC).
ColourTableError ColourTableErrorFor(int error_number);

// The file's bytes. picture_path is the picture file last chosen for opening (any separators).
std::string ColourTableText(const std::string& picture_path, const ColorList& list);

// Writes the table to path, replacing the file atomically. Throws ColourTableError.
void WriteColourTable(const std::string& path, const std::string& picture_path, const ColorList& list);

}  // namespace orbasel
