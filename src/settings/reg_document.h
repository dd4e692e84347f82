#pragma once
// A registry editor export file held as its entries, so that a rewrite changes only the values set
// and keeps every other byte: other keys, values of any type, comments and lines it cannot parse.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "settings/reg_encoding.h"

namespace orbasel::reg {

inline constexpr std::uint32_t kTypeDword = 4;

// What a reader of the registry sees of a value.
struct ValueData {
    std::uint32_t type = 0;   // the registry's type number
    std::size_t size = 0;     // data bytes as the registry holds them
    std::uint32_t dword = 0;  // REG_DWORD data, shorter data zero-extended
};

class Document {
public:
    // nullopt when the bytes are no export file: no known first line, or not readable in the
    // encoding their byte order mark names.
    static std::optional<Document> Parse(std::string_view bytes);
    // An empty REGEDIT4 file with CR LF line ends.
    static Document NewFile();

    // Full key names ("HKEY_CURRENT_USER\Software\..."), compared without regard to ASCII case.
    bool KeyExists(std::string_view key) const;
    const ValueData* Find(std::string_view key, std::string_view name) const;

    // Makes name a REG_DWORD under key, replacing the entry that last set or deleted it, else adding
    // a line to the key's last section, else a new section at the end. tag marks the changed entry
    // for Serialize. False, with nothing changed, when the name cannot be written in this file.
    bool SetDword(std::string_view key, std::string_view name, std::uint32_t value, int tag);

    // The file's bytes in its own encoding. tag_ends receives (tag, end offset) of each tagged entry.
    std::string Serialize(std::vector<std::pair<int, std::size_t>>* tag_ends = nullptr) const;

    Encoding encoding() const { return encoding_; }

private:
    enum class Kind { Other, Section, DeleteSection, Value, DeleteValue };
    struct Entry {
        explicit Entry(std::string line_text, Kind entry_kind = Kind::Other)
            : kind(entry_kind), text(std::move(line_text)) {}
        Kind kind;
        std::string text;  // UTF-8, every physical line with its line end
        std::string key;   // Section, DeleteSection: the key, lower case
        std::string name;  // Value, DeleteValue: the name as written
        ValueData data;
        int tag = -1;
    };
    using Values = std::map<std::string, ValueData>;  // by lower-case name

    static Entry ParseEntry(const std::vector<std::string_view>& lines, std::size_t& i, bool ansi);
    void Apply(const Entry& e, std::string& section, bool& live);
    void EndLastLine();

    Encoding encoding_ = Encoding::Windows1252;
    bool ansi_ = true;         // REGEDIT4: string data in hex lines is one byte a character
    std::string eol_ = "\r\n";  // the first line's end, for new lines
    std::vector<Entry> entries_;
    std::map<std::string, Values> keys_;  // by lower-case key; the state after every entry
};

}  // namespace orbasel::reg
