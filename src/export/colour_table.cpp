#include "export/colour_table.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <string_view>

#include "fileio/atomic_file.h"
#include "resources/strings.h"

namespace orbasel {

namespace {

constexpr const char* kCrLf = "\r\n";

// Code points 0x80..0x9F of Windows-1252 in byte order; 0 where the byte is unassigned.
constexpr std::uint16_t kHighControls[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

char ToCp1252(std::uint32_t code_point) {
    if (code_point < 0x80 || (code_point >= 0xA0 && code_point <= 0xFF)) return static_cast<char>(code_point);
    for (int i = 0; i < 32; ++i)
        if (kHighControls[i] != 0 && kHighControls[i] == code_point) return static_cast<char>(0x80 + i);
    return '?';
}

// UTF-8 to Windows-1252; what the code page cannot hold, and every byte of a broken sequence, is "?".
std::string Cp1252(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        int length = 0;
        std::uint32_t cp = 0;
        if (b < 0x80) {
            length = 1;
            cp = b;
        } else if (b >= 0xC2 && b <= 0xDF) {
            length = 2;
            cp = b & 0x1Fu;
        } else if (b >= 0xE0 && b <= 0xEF) {
            length = 3;
            cp = b & 0x0Fu;
        } else if (b >= 0xF0 && b <= 0xF4) {
            length = 4;
            cp = b & 0x07u;
        }
        bool valid = length > 0 && i + static_cast<std::size_t>(length) <= utf8.size();
        for (int k = 1; valid && k < length; ++k) {
            const auto c = static_cast<unsigned char>(utf8[i + static_cast<std::size_t>(k)]);
            valid = (c & 0xC0u) == 0x80u;
            cp = cp << 6 | (c & 0x3Fu);
        }
        // Overlong forms, surrogates and values beyond Unicode are broken sequences too.
        if (valid && ((length == 3 && cp < 0x800) || (length == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
                      (cp >= 0xD800 && cp <= 0xDFFF)))
            valid = false;
        if (!valid) {
            out += '?';
            ++i;
            continue;
        }
        out += ToCp1252(cp);
        i += static_cast<std::size_t>(length);
    }
    return out;
}

// The text after the last "/", "\" or ":", with only the ASCII letters in capitals.
std::string TitleName(const std::string& picture_path) {
    const auto cut = picture_path.find_last_of("/\\:");
    std::string name = cut == std::string::npos ? picture_path : picture_path.substr(cut + 1);
    for (char& c : name)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return name;
}

// The title's resource text with its "%s" replaced by the name, all in Windows-1252.
std::string Title(const std::string& picture_path) {
    const std::string_view format = ResourceString(kResColourTableTitle);
    const auto at = format.find("%s");
    if (at == std::string_view::npos) return Cp1252(format);
    return Cp1252(format.substr(0, at)) + Cp1252(TitleName(picture_path)) + Cp1252(format.substr(at + 2));
}

ColourTableError ErrorFor(const FileError& e) {
    // A short write (no errno) means the disk is full.
    return ColourTableErrorFor(e.error_number() == 0 ? ENOSPC : e.error_number());
}

}  // namespace

ColourTableError ColourTableErrorFor(int error_number) {
    switch (error_number) {
        case ENOENT:
            return ColourTableError(2, "Datei nicht gefunden");
        case EINVAL:
        case ENAMETOOLONG:
        case ENOTDIR:
        case ELOOP:
            return ColourTableError(3, "Ungültiger Dateiname");
        case EMFILE:
        case ENFILE:
            return ColourTableError(4, "Zu viele geöffnete Dateien");
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR:
            return ColourTableError(5, "Dateizugriff verweigert");
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return ColourTableError(101, "Zu wenig Speicherplatz");
        default: {
            // EIO would read as code 5, which the table gives to a denied access: take the
            // platform's code for a device I/O error instead.
            const int code = error_number == EIO ? 1117 : error_number;
            return ColourTableError(code, "E/A-Fehler " + std::to_string(code));
        }
    }
}

std::string ColourTableText(const std::string& picture_path, const ColorList& list) {
    const std::string title = Title(picture_path);
    std::string text;
    text.reserve(title.size() * 2 + 100 + list.size() * 24);
    text += title + kCrLf;
    text += std::string(title.size(), '=') + kCrLf;
    text += kCrLf;
    text += Cp1252(ResourceString(kResDecimalValues)) + "\t\t" + Cp1252(ResourceString(kResBedeutung)) + kCrLf;
    text += std::string(64, '-') + kCrLf;
    for (const ColorItem& item : list.items()) {
        const std::string values = ColorToText(item.color);
        text += values;
        text += "\t\t";
        if (item.text != values) text += Cp1252(item.text);
        text += kCrLf;
    }
    return text;
}

void WriteColourTable(const std::string& path, const std::string& picture_path, const ColorList& list) {
    if (path.empty()) throw ColourTableErrorFor(EINVAL);
    // The file is replaced by a rename, which would go through a write-protected file; honour it.
    if (access(path.c_str(), F_OK) == 0 && access(path.c_str(), W_OK) != 0) throw ColourTableErrorFor(errno);
    const std::string text = ColourTableText(picture_path, list);
    try {
        AtomicFile file(path);
        file.Write(text);
        file.Commit();
    } catch (const FileError& e) {
        throw ErrorFor(e);
    }
}

}  // namespace orbasel
