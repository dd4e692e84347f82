/*
 * Turns errno values and exceptions into short German reasons and wraps loading and saving so that
 * their failures come out as Failure. LoadPicture probes the path with open and fstat before the
 * reader runs, then sends what the reader throws through ReadReason and the text matching in
 * ReaderText. SavePicture has no such probe: WriteReason works from the stage and errno a
 * FileError carries, and both directions share ErrnoReason.
 */
#include "batch/messages.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>
#include <string_view>

#include "fileio/atomic_file.h"
#include "fileio/folder.h"
#include "picture/picture_file.h"

namespace orbasel::batch {

namespace {

// Follows symbolic links, so a link to a folder counts. A failing stat, even for denied access,
// gives false.
bool IsFolder(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// What a reader says after the file's name, in the words of this tool.
std::string ReaderText(const std::string& path, std::string text) {
    // The readers give their reasons in German; lack of memory is named as everywhere.
    if (text.find("nicht genügend Arbeitsspeicher") != std::string::npos) return kOutOfMemory;
    // For "a.bmp" the text "Datei a.bmp kann nicht geöffnet werden: ..." leaves "kann nicht
    // geöffnet werden: ...", and the tail after the known words is dropped.
    if (const std::string named = "Datei " + path + " "; text.starts_with(named)) {
        const std::string_view rest = std::string_view(text).substr(named.size());
        if (rest.starts_with("kann nicht geöffnet werden")) return "Datei kann nicht geöffnet werden";
        if (rest.find("kürzer") != std::string_view::npos) return "Datei wurde beim Lesen kürzer";
        if (rest.starts_with("kann nicht gelesen werden")) return "Datei kann nicht gelesen werden";
        return std::string(rest);
    }
    // The other form, "a.bmp: REASON". Failure puts the name in front again, so it would otherwise
    // appear twice.
    if (const std::string named = path + ": "; text.starts_with(named)) text.erase(0, named.size());

    return text;
}

}  // namespace

std::string ErrnoReason(int error_number, const std::string& path) {
    switch (error_number) {
        case ENOENT:
            // Also when creating: a file that is missing is no reason not to create it.
            return IsFolder(FolderOf(path)) ? "Datei nicht gefunden" : "Ordner nicht gefunden";
        case ENOTDIR: return "Ordner nicht gefunden";
        case EACCES:
        case EPERM: return "Zugriff verweigert";
        case EISDIR: return "Ist ein Ordner";
        case EROFS: return "Schreibgeschütztes Dateisystem";
        case ENOSPC:
        case EDQUOT: return "Zu wenig Speicherplatz";
        case EFBIG: return "Datei zu groß";
        case ENOMEM: return kOutOfMemory;
        case EMFILE:
        case ENFILE: return "Zu viele geöffnete Dateien";
        case ENAMETOOLONG: return "Dateiname zu lang";
        case ELOOP: return "Zu viele symbolische Verknüpfungen";
        case EINVAL: return "Ungültiger Dateiname";
        case EIO: return "Ein-/Ausgabefehler des Geräts";
        case EBUSY:
        case ETXTBSY: return "Datei wird gerade benutzt";
        default: return "E/A-Fehler " + std::to_string(error_number);
    }
}

std::string ReadReason(const std::string& path, const std::exception& error) {
    if (dynamic_cast<const std::bad_alloc*>(&error) != nullptr) return kOutOfMemory;
    // Derived from std::runtime_error, not std::bad_alloc, so it needs its own test; its text is
    // English.
    if (dynamic_cast<const BitmapAllocError*>(&error) != nullptr) return kOutOfMemory;
    return ReaderText(path, error.what());
}

std::string WriteReason(const std::string& path, const std::exception& error) {
    if (dynamic_cast<const std::bad_alloc*>(&error) != nullptr) return kOutOfMemory;
    const auto* file_error = dynamic_cast<const FileError*>(&error);
    if (file_error == nullptr) return error.what();
    const int e = file_error->error_number();
    switch (file_error->stage()) {
        case FileError::Stage::Create:
            // Tested before ErrnoReason, which would only give the general "Datei zu groß".
            if (e == EFBIG) return "Datei kann nicht erstellt werden: Bild zu groß für eine BMP-Datei";
            return "Datei kann nicht erstellt werden: " + ErrnoReason(e, path);
        case FileError::Stage::Write:
            // AtomicFile reports errno 0 when a write accepts no bytes; ErrnoReason would turn
            // that into "E/A-Fehler 0".
            return "Fehler beim Schreiben: " + (e == 0 ? std::string("Zu wenig Speicherplatz") : ErrnoReason(e, path));
        case FileError::Stage::Close:
            break;
    }
    return "Fehler beim Schließen: " + ErrnoReason(e, path);
}

// O_NONBLOCK keeps the probe from hanging on a FIFO that has no writer; the file type test below
// then rejects it.
void LoadPicture(TBitmap32& buffer, const std::string& path) {
    // The reader's messages carry the system's English text of a failed open: open it here first.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    // errno is passed by value, so the stat inside ErrnoReason cannot change the number being
    // reported.
    if (fd < 0) throw Failure(path, ErrnoReason(errno, path));
    struct stat st {};
    // If fstat fails, both type tests are skipped and the reader decides. The descriptor serves
    // only this probe, as the reader is given the path.
    const bool ok = fstat(fd, &st) == 0;
    close(fd);
    if (ok && S_ISDIR(st.st_mode)) throw Failure(path, "Ist ein Ordner");
    if (ok && !S_ISREG(st.st_mode)) throw Failure(path, "Keine gewöhnliche Datei");
    try {
        LoadPictureFile(buffer, path);
    } catch (const std::exception& e) {
        throw Failure(path, ReadReason(path, e));
    }
}

void SavePicture(const TBitmap32& buffer, const std::string& path) {
    try {
        SavePictureFile(buffer, path);
    } catch (const std::exception& e) {
        throw Failure(path, WriteReason(path, e));
    }
}

}  // namespace orbasel::batch
