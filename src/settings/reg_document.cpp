/*
 * Parses an export file into a list of entries holding the original text, and replays them in
 * order into a map of the keys and values that result. Lookups use only the map, and writing joins
 * only the entry texts, so SetDword has to change both together. Entry 0 is the header line and is
 * never a value, which lets SetDword use index 0 for "not found". Text is UTF-8 in memory; the
 * file's encoding matters only when reading, when writing and when checking that a new line can be
 * written.
 */
#include "settings/reg_document.h"

#include <cstdio>

namespace orbasel::reg {

namespace {

constexpr std::string_view kHeader4 = "REGEDIT4";
constexpr std::string_view kHeader5 = "Windows Registry Editor Version 5.00";
constexpr std::uint32_t kTypeString = 1, kTypeExpandString = 2, kTypeBinary = 3, kTypeMultiString = 7;

// Carriage return counts as space, so a stray one before the line end does not spoil a comparison.
// Line feed does not, as Content removes it.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view TrimLeft(std::string_view s) {
    while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
    return s;
}

std::string_view TrimRight(std::string_view s) {
    while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
    return s;
}

// A physical line without its end.
std::string_view Content(std::string_view line) {
    if (line.ends_with('\n')) line.remove_suffix(1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    return line;
}

// Returns a view of a literal, not of the argument, so the result outlives the text it was taken
// from.
std::string_view LineEnd(std::string_view text) {
    if (text.ends_with("\r\n")) return "\r\n";
    if (text.ends_with('\n')) return "\n";
    return "";
}

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = LowerAscii(c);
    return out;
}

// Only s is lowered, so prefix must be given in lower case.
bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (std::size_t k = 0; k < prefix.size(); ++k)
        if (LowerAscii(s[k]) != prefix[k]) return false;
    return true;
}

// A key name for comparing: lower case, without the backslashes a caller may put around it.
std::string KeyOf(std::string_view key) {
    while (key.starts_with('\\')) key.remove_prefix(1);
    while (key.ends_with('\\')) key.remove_suffix(1);
    return Lower(key);
}

// Whether key is inside (or is) the key named by ancestor; both as KeyOf gives them.
bool IsWithin(std::string_view key, std::string_view ancestor) {
    return key.starts_with(ancestor) && (key.size() == ancestor.size() || key[ancestor.size()] == '\\');
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = LowerAscii(c);
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// 1 to 8 hex digits.
std::optional<std::uint32_t> ParseHexNumber(std::string_view s) {
    // Eight digits are the most that fit 32 bits, so the shift below cannot lose any.
    if (s.empty() || s.size() > 8) return std::nullopt;
    std::uint32_t n = 0;
    for (const char c : s) {
        const int d = HexDigit(c);
        if (d < 0) return std::nullopt;
        n = n << 4 | static_cast<std::uint32_t>(d);
    }
    return n;
}

// A quoted name or string from s[0] == '"' with the \\ and \" escapes; p ends after the closing quote.
std::optional<std::string> ParseQuoted(std::string_view s, std::size_t& p) {
    std::string out;
    for (p = 1; p < s.size(); ++p) {
        if (s[p] == '"') {
            ++p;
            return out;
        }
        // A backslash before any other character stands for itself: \n in the file stays two
        // characters. Skipping the escape here also keeps an escaped quote from ending the string.
        if (s[p] == '\\' && p + 1 < s.size() && (s[p + 1] == '\\' || s[p + 1] == '"')) ++p;
        out += s[p];
    }
    return std::nullopt;
}

// The reverse of ParseQuoted: a"b\c becomes "a\"b\\c", which parses back to the same text.
std::string Quoted(std::string_view s) {
    std::string out = "\"";
    for (const char c : s) {
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    return out + '"';
}

// Comma-separated two-digit bytes, a trailing comma allowed; fills data (little end first) with the
// first four. nullopt when anything else is there.
std::optional<std::size_t> CountHexBytes(std::string_view list, std::uint32_t& data) {
    // For "01,02," the count is 2 and data 0x0201; the trailing comma leaves an empty list, which
    // ends the loop. In "01,,02" the empty token fails as a number. An empty list is valid and
    // counts 0 bytes.
    list = TrimLeft(TrimRight(list));
    std::size_t count = 0;
    data = 0;
    while (!list.empty()) {
        const std::size_t comma = list.find(',');
        const std::string_view token = TrimLeft(TrimRight(list.substr(0, comma)));
        if (token.size() > 2) return std::nullopt;
        const std::optional<std::uint32_t> byte = ParseHexNumber(token);
        if (!byte) return std::nullopt;
        if (count < 4) data |= *byte << (8 * count);
        ++count;
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
    return count;
}

// Tells a continuation of hex data from an unrelated line after a dangling backslash. A quote,
// bracket or semicolon rules the line out, so the next value, section or comment is not swallowed.
bool LooksLikeHexLines(std::string_view s) {
    if (s.empty()) return false;
    for (const char c : s)
        if (HexDigit(c) < 0 && c != ',' && c != '\\' && !IsSpace(c)) return false;
    return true;
}

// An empty name is the key's default value, written as @ without quotes. The number always takes
// eight digits, 255 giving 000000ff, so nine characters hold it with its NUL.
std::string DwordLine(std::string_view name, std::uint32_t value) {
    char digits[9];
    std::snprintf(digits, sizeof digits, "%08x", value);
    return (name.empty() ? std::string("@") : Quoted(name)) + "=dword:" + digits;
}

}  // namespace

std::optional<Document> Document::Parse(std::string_view bytes) {
    Document doc;
    std::optional<std::string> text;
    if (bytes.starts_with(ByteOrderMark(Encoding::Utf16Le))) {
        doc.encoding_ = Encoding::Utf16Le;
        text = DecodeText(bytes.substr(2), doc.encoding_);
    } else if (bytes.starts_with(ByteOrderMark(Encoding::Utf8Bom))) {
        doc.encoding_ = Encoding::Utf8Bom;
        text = DecodeText(bytes.substr(3), doc.encoding_);
    } else {
        // Without a mark the registry editor reads the code page; a version 5.00 file may be UTF-8.
        doc.encoding_ = Encoding::Windows1252;
        // A REGEDIT4 file goes straight to the code page, even if its bytes would also pass as
        // UTF-8. Other files try UTF-8 first, since the code page accepts any bytes and would hide
        // a UTF-8 file.
        if (!bytes.starts_with(kHeader4)) {
            text = DecodeText(bytes, Encoding::Utf8);
            if (text) doc.encoding_ = Encoding::Utf8;
        }
        if (!text) text = DecodeText(bytes, Encoding::Windows1252);
    }
    if (!text) return std::nullopt;

    std::vector<std::string_view> lines;
    // Lines keep their line ends, so the entries joined together give back the whole text. The
    // views point into text, which must live until the entries have copied them.
    for (std::string_view rest = *text; !rest.empty();) {
        const std::size_t end = rest.find('\n');
        const std::size_t length = end == std::string_view::npos ? rest.size() : end + 1;
        lines.push_back(rest.substr(0, length));
        rest.remove_prefix(length);
    }
    if (lines.empty()) return std::nullopt;
    const std::string_view header = TrimRight(Content(lines[0]));
    if (header != kHeader4 && header != kHeader5) return std::nullopt;
    doc.ansi_ = header == kHeader4;
    // A header without a line end leaves the default CR LF for new lines.
    if (!LineEnd(lines[0]).empty()) doc.eol_ = LineEnd(lines[0]);
    doc.entries_.push_back(Entry(std::string(lines[0])));

    std::string section;
    bool live = false;
    // ParseEntry moves i past at least one line, and past several when hex data continues, so the
    // loop has no step of its own.
    for (std::size_t i = 1; i < lines.size();) {
        Entry e = ParseEntry(lines, i, doc.ansi_);
        doc.Apply(e, section, live);
        doc.entries_.push_back(std::move(e));
    }
    return doc;
}

Document Document::NewFile() {
    Document doc;
    doc.entries_.push_back(Entry(std::string(kHeader4) + doc.eol_));
    return doc;
}

Document::Entry Document::ParseEntry(const std::vector<std::string_view>& lines, std::size_t& i, bool ansi) {
    // The entry starts as Kind::Other with its raw text. Each early return below therefore keeps
    // an unparsable line for writing, while Apply ignores it.
    Entry e(std::string(lines[i]));
    const std::string_view s = TrimLeft(Content(lines[i]));
    ++i;
    if (s.starts_with('[')) {
        const std::string_view t = TrimRight(s);
        if (t.size() < 3 || !t.ends_with(']')) return e;
        std::string_view inner = t.substr(1, t.size() - 2);
        const bool deletion = inner.starts_with('-');
        if (deletion) inner.remove_prefix(1);
        e.key = KeyOf(inner);
        // "[-]" is long enough for the check above but leaves no key once the minus is gone.
        // Treating it as Other matters because an empty key would be a prefix of all the others.
        e.kind = e.key.empty() ? Kind::Other : deletion ? Kind::DeleteSection : Kind::Section;
        return e;
    }
    if (!s.starts_with('"') && !s.starts_with('@')) return e;  // blank, comment or unknown

    // For @ the name is this one character and stays empty; for a quoted name ParseQuoted moves p
    // behind the closing quote.
    std::size_t p = 1;
    std::string name;
    if (s[0] == '"') {
        std::optional<std::string> quoted = ParseQuoted(s, p);
        if (!quoted) return e;
        name = std::move(*quoted);
    }
    std::string_view rest = TrimLeft(s.substr(p));
    if (!rest.starts_with('=')) return e;
    rest = TrimLeft(rest.substr(1));

    ValueData data;
    if (TrimRight(rest) == "-") {
        e.kind = Kind::DeleteValue;
    } else if (rest.starts_with('"')) {
        std::optional<std::string> string = ParseQuoted(rest, p);
        if (!string || !TrimRight(rest.substr(p)).empty()) return e;
        // Held as UTF-16 with its terminating NUL.
        data = {kTypeString, (Utf16Units(*string) + 1) * 2, 0};
    } else if (StartsWithNoCase(rest, "dword:")) {
        const std::optional<std::uint32_t> n = ParseHexNumber(TrimRight(rest.substr(6)));
        if (!n) return e;
        data = {kTypeDword, 4, *n};
    } else if (StartsWithNoCase(rest, "hex")) {
        rest.remove_prefix(3);
        std::uint32_t type = kTypeBinary;
        if (rest.starts_with('(')) {
            const std::size_t close = rest.find(')');
            if (close == std::string_view::npos) return e;
            const std::optional<std::uint32_t> n = ParseHexNumber(rest.substr(1, close - 1));
            if (!n) return e;
            type = *n;
            rest.remove_prefix(close + 1);
        }
        if (!rest.starts_with(':')) return e;
        std::string list;
        // Joins the physical lines of one hex list. Each line taken is also added to the entry's
        // text, so replacing the value later replaces all its lines. If the next line is not hex
        // data, the list ends there, and the comma left before the backslash is accepted by
        // CountHexBytes.
        for (std::string_view part = TrimRight(rest.substr(1));;) {
            const bool more = part.ends_with('\\');
            if (more) part.remove_suffix(1);
            list += part;
            if (!more || i == lines.size()) break;
            const std::string_view next = TrimLeft(TrimRight(Content(lines[i])));
            if (!LooksLikeHexLines(next)) break;
            e.text += lines[i++];
            part = next;
        }
        std::uint32_t first4 = 0;
        const std::optional<std::size_t> count = CountHexBytes(list, first4);
        if (!count) return e;
        // A REGEDIT4 file gives strings in the code page; the registry holds them as UTF-16.
        const bool widened =
            ansi && (type == kTypeString || type == kTypeExpandString || type == kTypeMultiString);
        // Three code page bytes, as in hex(2):41,42,00, are reported as 6 bytes.
        data = {type, widened ? *count * 2 : *count, first4};
    } else {
        return e;
    }
    if (e.kind != Kind::DeleteValue) e.kind = Kind::Value;
    e.name = std::move(name);
    e.data = data;
    return e;
}

// Replays one entry on the map. section and live carry over from call to call, so entries must
// come in file order; live is false before the first section and after a deletion, and value lines
// there have no effect.
void Document::Apply(const Entry& e, std::string& section, bool& live) {
    switch (e.kind) {
        case Kind::Section:
            section = e.key;
            live = true;
            // Creates the key even if no value follows, so that KeyExists finds an empty section.
            keys_[section];
            break;
        case Kind::DeleteSection:
            section.clear();
            live = false;
            // Keys with a common prefix are neighbours in the map, but not all are subkeys:
            // deleting a\b must pass over a\bc and still reach a\b\c. So the loop skips what is
            // not within the key instead of stopping.
            for (auto it = keys_.lower_bound(e.key); it != keys_.end() && it->first.starts_with(e.key);)
                it = IsWithin(it->first, e.key) ? keys_.erase(it) : std::next(it);
            break;
        case Kind::Value:
            if (live) keys_[section][Lower(e.name)] = e.data;
            break;
        case Kind::DeleteValue:
            if (live) keys_[section].erase(Lower(e.name));
            break;
        case Kind::Other:
            break;
    }
}

// A key also exists when only a subkey of it is listed, as in the registry, where a key cannot
// exist without its parents.
bool Document::KeyExists(std::string_view key) const {
    const std::string k = KeyOf(key);
    for (auto it = keys_.lower_bound(k); it != keys_.end() && it->first.starts_with(k); ++it)
        if (IsWithin(it->first, k)) return true;
    return false;
}

// Null when key or value is absent. The pointer leads into the map, so a later SetDword on the
// same value changes what it shows.
const ValueData* Document::Find(std::string_view key, std::string_view name) const {
    const auto k = keys_.find(KeyOf(key));
    if (k == keys_.end()) return nullptr;
    const auto v = k->second.find(Lower(name));
    return v == k->second.end() ? nullptr : &v->second;
}

// Without this, text added after a last line that lacks its line end would run into it.
void Document::EndLastLine() {
    if (!entries_.back().text.ends_with('\n')) entries_.back().text += eol_;
}

bool Document::SetDword(std::string_view key, std::string_view name, std::uint32_t value, int tag) {
    // A line break in the name would split the entry in two. The cast keeps UTF-8 bytes from 0x80
    // up from comparing as negative where char is signed.
    for (const char c : name)
        if (static_cast<unsigned char>(c) < 0x20) return false;
    const std::string k = KeyOf(key), n = Lower(name);

    // The entry that last set or deleted the value, and where the key's last section ends.
    std::size_t last_entry = 0, insert_at = 0;
    std::string section;
    bool live = false;
    for (std::size_t i = 1; i < entries_.size(); ++i) {
        const Entry& e = entries_[i];
        switch (e.kind) {
            case Kind::Section:
                section = e.key;
                live = true;
                if (section == k) insert_at = i + 1;
                break;
            case Kind::DeleteSection:
                section.clear();
                live = false;
                // Deleting the key or one of its parents cancels what came before it. Changing an
                // earlier entry would then have no effect, so the value needs a place after the
                // deletion.
                if (IsWithin(k, e.key)) last_entry = insert_at = 0;
                break;
            case Kind::Value:
            case Kind::DeleteValue:
                if (live && section == k) {
                    // Moves on only past value lines, so a new line lands directly below the last
                    // value and above the blank lines or comments that precede the next section.
                    insert_at = i + 1;
                    if (Lower(e.name) == n) last_entry = i;
                }
                break;
            case Kind::Other:
                break;
        }
    }

    const ValueData data{kTypeDword, 4, value};
    const auto encodable = [&](const std::string& text) { return EncodeText(text, encoding_).has_value(); };
    if (last_entry != 0) {
        Entry& old = entries_[last_entry];
        // Keeps the name's spelling and the old line end, even if there was none on the file's
        // last line. A value of several lines shrinks to one.
        std::string text = DwordLine(old.name, value) + std::string(LineEnd(old.text));
        if (!encodable(text)) return false;
        old.kind = Kind::Value;
        old.text = std::move(text);
        old.data = data;
        // The first tag stays when a value is set again with another.
        if (old.tag < 0) old.tag = tag;
    } else {
        Entry line(DwordLine(name, value) + eol_, Kind::Value);
        line.name = std::string(name);
        line.data = data;
        line.tag = tag;
        if (!encodable(line.text)) return false;
        if (insert_at != 0) {
            if (insert_at == entries_.size()) EndLastLine();
            entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(insert_at), std::move(line));
        } else {
            // The header is written with the caller's spelling; only the map and the comparisons
            // use the lower-case form.
            std::string_view full = key;
            while (full.starts_with('\\')) full.remove_prefix(1);
            while (full.ends_with('\\')) full.remove_suffix(1);
            Entry header("[" + std::string(full) + "]" + eol_, Kind::Section);
            header.key = k;
            // The last check that can fail. The existing entries are touched only after it, which
            // keeps a refused call free of side effects.
            if (!encodable(header.text)) return false;
            EndLastLine();
            if (!TrimRight(Content(entries_.back().text)).empty())
                entries_.push_back(Entry(eol_));
            entries_.push_back(std::move(header));
            entries_.push_back(std::move(line));
            entries_.push_back(Entry(eol_));
        }
    }
    // Brings the map in line with the entries without replaying them.
    keys_[k][n] = data;
    return true;
}

std::string Document::Serialize(std::vector<std::pair<int, std::size_t>>* tag_ends) const {
    std::string out(ByteOrderMark(encoding_));
    for (const Entry& e : entries_) {
        out += EncodeText(e.text, encoding_).value();  // decoded from this encoding or checked when set
        // Offsets count encoded bytes from the start of the file, including a byte order mark. In
        // a new file, setting "a" under K with tag 7 gives (7, 37): 10 bytes of header, 2 of blank
        // line, 5 of [K] and 20 of value, line ends included.
        if (tag_ends && e.tag >= 0) tag_ends->emplace_back(e.tag, out.size());
    }
    return out;
}

}  // namespace orbasel::reg
