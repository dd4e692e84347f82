/*
 * Converts between the byte encodings of an export file and the UTF-8 used in memory, with code
 * points as the step between. Decoding is strict and gives nullopt for malformed input, which lets
 * a caller try UTF-8 first and fall back to the code page. What decodes also encodes back to the
 * same bytes, so untouched text survives a rewrite. Byte order marks are kept apart: the caller
 * strips one before decoding and puts it back after encoding.
 */
#include "settings/reg_encoding.h"

#include <array>
#include <cstdint>

namespace orbasel::reg {

namespace {

// Windows-1252 bytes 0x80 to 0x9F; the unassigned ones map to themselves, so every byte survives.
constexpr std::array<char32_t, 32> kHigh1252 = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Picks the shortest form for c and does no checking; callers pass valid code points. U+20AC takes
// three bytes, E2 82 AC.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The code point at bytes[i], moving i past it; nullopt for anything that is not UTF-8
// (overlong forms, surrogates, beyond U+10FFFF, cut sequences).
std::optional<char32_t> NextUtf8(std::string_view bytes, std::size_t& i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
    const unsigned char b0 = byte(i);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    // n is the number of continuation bytes and min the smallest code point that needs this
    // length.
    std::size_t n;
    char32_t c, min;
    if ((b0 & 0xE0) == 0xC0) {
        n = 1, c = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        n = 2, c = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        n = 3, c = b0 & 0x07, min = 0x10000;
    } else {
        return std::nullopt;
    }
    // The lead byte and n more must be left. E2 with one byte after it gives 2 <= 2 and is refused
    // before anything is read past the end.
    if (bytes.size() - i <= n) return std::nullopt;
    for (std::size_t k = 1; k <= n; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return std::nullopt;
        c = (c << 6) | (byte(i + k) & 0x3F);
    }
    // C0 AF would yield 0x2F, below the minimum of 0x80, so this overlong form is refused. i moves
    // only on success.
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) return std::nullopt;
    i += n + 1;
    return c;
}

// U+0080 to U+009F go through the table, as most of these bytes mean something else there: U+20AC
// becomes 0x80, while U+0080 itself has no byte and gives nullopt.
std::optional<char> To1252(char32_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<char>(c);
    for (std::size_t k = 0; k < kHigh1252.size(); ++k)
        if (kHigh1252[k] == c) return static_cast<char>(0x80 + k);
    return std::nullopt;
}

}  // namespace

std::string_view ByteOrderMark(Encoding encoding) {
    switch (encoding) {
        case Encoding::Utf8Bom: return "\xEF\xBB\xBF";
        case Encoding::Utf16Le: return "\xFF\xFE";
        default: return "";
    }
}

// A mark left in bytes would be decoded as a character of the text.
std::optional<std::string> DecodeText(std::string_view bytes, Encoding encoding) {
    std::string out;
    out.reserve(bytes.size());
    switch (encoding) {
        case Encoding::Windows1252:
            // Cannot fail, since each byte has a code point.
            for (const char ch : bytes) {
                const auto b = static_cast<unsigned char>(ch);
                AppendUtf8(out, b >= 0x80 && b < 0xA0 ? kHigh1252[b - 0x80] : b);
            }
            return out;
        case Encoding::Utf8:
        case Encoding::Utf8Bom:
            for (std::size_t i = 0; i < bytes.size();)
                if (!NextUtf8(bytes, i)) return std::nullopt;
            return std::string(bytes);
        case Encoding::Utf16Le: {
            if (bytes.size() % 2 != 0) return std::nullopt;
            const auto unit = [&](std::size_t k) {
                return static_cast<char32_t>(static_cast<unsigned char>(bytes[k]) |
                                             static_cast<unsigned char>(bytes[k + 1]) << 8);
            };
            for (std::size_t i = 0; i < bytes.size(); i += 2) {
                char32_t c = unit(i);
                // A low surrogate is valid only as the second half of a pair, which the branch
                // below consumes, so one met here stands alone.
                if (c >= 0xDC00 && c < 0xE000) return std::nullopt;
                if (c >= 0xD800 && c < 0xDC00) {
                    i += 2;
                    if (i == bytes.size()) return std::nullopt;
                    const char32_t low = unit(i);
                    if (low < 0xDC00 || low >= 0xE000) return std::nullopt;
                    // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
                    c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                }
                AppendUtf8(out, c);
            }
            return out;
        }
    }
    return std::nullopt;
}

std::optional<std::string> EncodeText(std::string_view utf8, Encoding encoding) {
    // Copied without a check, so the caller must pass valid UTF-8.
    if (encoding == Encoding::Utf8 || encoding == Encoding::Utf8Bom) return std::string(utf8);
    std::string out;
    out.reserve(encoding == Encoding::Utf16Le ? utf8.size() * 2 : utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const std::optional<char32_t> c = NextUtf8(utf8, i);
        if (!c) return std::nullopt;
        if (encoding == Encoding::Windows1252) {
            const std::optional<char> b = To1252(*c);
            if (!b) return std::nullopt;
            out += *b;
            continue;
        }
        const auto put = [&](char32_t u) {
            out += static_cast<char>(u & 0xFF);
            out += static_cast<char>(u >> 8);
        };
        if (*c < 0x10000) {
            put(*c);
        } else {
            // The reverse of the pair decoding: U+1F600 less 0x10000 is 0xF600, whose upper ten
            // bits give D83D and lower ten DE00.
            put(0xD800 + ((*c - 0x10000) >> 10));
            put(0xDC00 + ((*c - 0x10000) & 0x3FF));
        }
    }
    return out;
}

// Counts without decoding, which is right only for valid UTF-8: three bytes of U+20AC count 1,
// four bytes of U+1F600 count 2.
std::size_t Utf16Units(std::string_view utf8) {
    std::size_t units = 0;
    for (const char ch : utf8) {
        const auto b = static_cast<unsigned char>(ch);
        if ((b & 0xC0) != 0x80) ++units;  // a lead byte
        if ((b & 0xF8) == 0xF0) ++units;  // four bytes: a surrogate pair
    }
    return units;
}

}  // namespace orbasel::reg
