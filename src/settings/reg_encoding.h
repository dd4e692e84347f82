#pragma once
// The encodings of registry editor export files, converted to and from UTF-8.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace orbasel::reg {

enum class Encoding { Windows1252, Utf8, Utf8Bom, Utf16Le };

// The byte order mark the encoding starts a file with ("" for none).
std::string_view ByteOrderMark(Encoding encoding);

// Text after any byte order mark, as UTF-8; nullopt when the bytes are invalid in the encoding.
// Windows-1252 reads every byte: its five unassigned bytes become the C1 controls of their number.
std::optional<std::string> DecodeText(std::string_view bytes, Encoding encoding);

// Valid UTF-8 in the encoding, without byte order mark; nullopt when a character has no place in it.
std::optional<std::string> EncodeText(std::string_view utf8, Encoding encoding);

// The length of valid UTF-8 text in UTF-16 code units.
std::size_t Utf16Units(std::string_view utf8);

}  // namespace orbasel::reg
