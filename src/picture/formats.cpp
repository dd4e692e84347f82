/*
 * Answers questions about picture files from one constant table, whose rows tie extensions to a
 * label, reader functions and flags. A file name is reduced to its extension and matched against
 * the rows; the queries at the end turn the row found, or its absence, into a yes or no. The
 * dialog texts are built from the same rows, so a new row shows up in lookup, filter and list
 * together. File contents are not looked at here.
 */
#include "picture/formats.h"

#include <algorithm>
#include <vector>

#include "picture/readers.h"

namespace orbasel {

namespace detail {

namespace {

// In the order of the dialogs' single entries; one row per format.
constexpr PictureFormat kFormats[] = {
    {.extensions = {"jpg", "jpeg"}, .label = "JPEG-Grafikdatei", .read = ReadJpeg},
    {.extensions = {"bmp"}, .label = "Bitmaps", .read = ReadBmp, .read_file = ReadBmpFile, .written = true},
    {.extensions = {"ico"}, .label = "Symbole", .read = ReadIcon},
    {.extensions = {"emf"}, .label = "Erweiterte Metadateien", .read = ReadMetafile, .needs_gui_application = true},
    {.extensions = {"wmf"}, .label = "Metadateien", .read = ReadMetafile, .needs_gui_application = true},
};

// The size test must come first: std::equal takes its length from `a` alone and would read past a
// shorter `b`.
bool EqualNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // Folds ASCII letters only, independent of the locale; other bytes must match
               // exactly.
               const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
               return lower(x) == lower(y);
           });
}

// Every extension, the written format's first, then in table order.
std::vector<std::string_view> AllExtensions() {
    std::vector<const PictureFormat*> formats;
    for (const PictureFormat& format : kFormats) formats.push_back(&format);
    // The table is constant, so pointers are reordered instead. The partition has to be stable to
    // keep table order within both groups: bmp, then jpg, jpeg, ico, emf, wmf.
    std::stable_partition(formats.begin(), formats.end(), [](const PictureFormat* f) { return f->written; });
    std::vector<std::string_view> all;
    for (const PictureFormat* format : formats)
        for (std::string_view ext : format->extensions)
            if (!ext.empty()) all.push_back(ext);
    return all;
}

}  // namespace

std::span<const PictureFormat> PictureFormats() { return kFormats; }

std::string_view Extension(std::string_view file_name) {
    const auto dot = file_name.rfind('.');
    const auto slash = file_name.rfind('/');
    // A dot before the last slash belongs to a directory: "a.b/c" has no extension, while
    // "a.b/c.jpg" gives "jpg".
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
    return file_name.substr(dot + 1);
}

const PictureFormat* FindPictureFormat(std::string_view file_name) {
    const std::string_view ext = Extension(file_name);
    // Also reached by a name ending in a dot.
    if (ext.empty()) return nullptr;
    for (const PictureFormat& format : kFormats)
        for (std::string_view candidate : format.extensions)
            if (!candidate.empty() && EqualNoCase(ext, candidate)) return &format;
    return nullptr;
}

}  // namespace detail

std::string PictureDialogFilter() {
    std::string patterns;
    for (std::string_view ext : detail::AllExtensions())
        patterns.append(patterns.empty() ? "" : ";").append("*.").append(ext);
    std::string filter = "Alle (" + patterns + ")|" + patterns;
    // One pair per extension, so jpg and jpeg each get an entry under the same label.
    for (const detail::PictureFormat& format : detail::PictureFormats())
        for (std::string_view ext : format.extensions)
            if (!ext.empty())
                filter.append("|").append(format.label).append(" (*.").append(ext).append(")|*.").append(ext);
    return filter;
}

std::string PictureExtensionList() {
    std::string list;
    for (std::string_view ext : detail::AllExtensions()) list.append(list.empty() ? "" : ", ").append(ext);
    return list;
}

bool HasPictureExtension(std::string_view file_name) { return detail::FindPictureFormat(file_name) != nullptr; }

bool NeedsGuiApplication(std::string_view file_name) {
    const detail::PictureFormat* format = detail::FindPictureFormat(file_name);
    // An unknown extension gives false.
    return format != nullptr && format->needs_gui_application;
}

}  // namespace orbasel
