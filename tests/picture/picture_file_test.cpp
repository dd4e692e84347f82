// LoadPictureFile's choice of reader and failure rules, and SavePictureFile's file.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>

#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "fileio/atomic_file.h"
#include "picture/picture_file.h"
#include "support.h"

namespace orbasel::test {
namespace {

// Exercises loading and saving through real files in temporary folders: the exact bytes written,
// the choice of reader by extension, the error texts, and what remains on disk or in the caller's
// bitmap after a failure. FillPattern gives the pixels of the small bitmaps used here distinct
// values, alpha included, so a moved or altered pixel shows up in a comparison. Two cases need a
// child process, because they give up user rights or limit memory and neither can be undone for
// the tests that follow.
void FillPattern(TBitmap32& b, int w, int h) {
    b.SetSize(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            b.WritePixel(x, y, TColor32{static_cast<std::uint32_t>(0x01000000u * (x * 37 + y * 11) + 0x00010203u * (x + 1) + 0x00100000u * y)});
}

// Two red pixels stored as blue, green, red: six bytes, padded with two zeros to the four-byte row
// boundary.
const std::string kRed24 = MakeBmp(2, 1, 24, 0, "", std::string("\x00\x00\xff\x00\x00\xff\x00\x00", 8));

TEST(SavePictureFile, WritesTheUncompressed32BitBottomUpFile) {
    TBitmap32 b;
    b.SetSize(2, 2);
    b.WritePixel(0, 0, TColor32{0x11223344});
    b.WritePixel(1, 0, TColor32{0x00FFFFFF});
    b.WritePixel(0, 1, TColor32{0xFF000000});
    b.WritePixel(1, 1, TColor32{0x80A0B0C0});
    TempDir dir;
    SavePictureFile(b, dir.File("out.bmp"));
    // 14 bytes of file header and 40 of info header put the pixels at 54; four pixels of four
    // bytes make 70 in all. The positive height is what marks the rows as bottom-up.
    const std::string expected = ByteWriter()
                                     .Raw("BM").U32(54 + 16).U32(0).U32(54)
                                     .U32(40).U32(2).U32(2).U16(1).U16(32).U32(0).U32(16).U32(0).U32(0).U32(0).U32(0)
                                     // bottom row first, bytes blue green red alpha
                                     .U32(0xFF000000).U32(0x80A0B0C0)
                                     .U32(0x11223344).U32(0x00FFFFFF)
                                     .bytes;
    EXPECT_EQ(ReadBytes(dir.File("out.bmp")), expected);
}

TEST(SavePictureFile, ReopeningGivesTheSameValuesAlphaIncluded) {
    TempDir dir;
    struct Source {
        const char* name;
        std::string bytes;
    };
    // The palette is red, green. The stream is a run of three of index 1, end of line, three
    // literal indexes 0, 1, 1 with a padding byte, and end of bitmap: the bottom row is green, the
    // top row red, green, green.
    const std::string rle8 = MakeBmp(3, 2, 8, 1, std::string("\x00\x00\xff\x00\x00\xff\x00\x00", 8),
                                     std::string("\x03\x01\x00\x00\x00\x03\x00\x01\x01\x00\x00\x01", 12), 2);
    const std::vector<Source> sources = {
        {"bits24.bmp", kRed24},
        {"rle8.bmp", rle8},
        {"jpeg.jpg", ReadBytes(FixtureDir() / "jpeg/progressive.jpg")},
    };
    for (const auto& s : sources) {
        WriteBytes(dir.path() / s.name, s.bytes);
        TBitmap32 loaded, reopened;
        LoadPictureFile(loaded, dir.File(s.name));
        // The same name is used in each round, so from the second on this also replaces an
        // existing file.
        SavePictureFile(loaded, dir.File("again.bmp"));
        LoadPictureFile(reopened, dir.File("again.bmp"));
        EXPECT_EQ(Pixels(reopened), Pixels(loaded)) << s.name;
        // None of these sources carries alpha, so the loader has to supply 0xFF.
        for (TColor32 p : Pixels(loaded)) EXPECT_EQ(p.value >> 24, 0xFFu) << s.name;
    }
    // 32 bits with every alpha value survive a save and reopen.
    TBitmap32 b, reopened;
    FillPattern(b, 16, 17);
    SavePictureFile(b, dir.File("alpha.bmp"));
    LoadPictureFile(reopened, dir.File("alpha.bmp"));
    EXPECT_EQ(Pixels(reopened), Pixels(b));
}

TEST(SavePictureFile, FailureKeepsTheOldFileAndNamesTheFile) {
    TempDir dir;
    TBitmap32 b;
    FillPattern(b, 3, 3);

    const std::string missing_folder = dir.File("no such folder/bild.bmp");
    try {
        SavePictureFile(b, missing_folder);
        ADD_FAILURE() << "no error";
    } catch (const FileError& e) {
        EXPECT_EQ(std::string(e.what()), "Datei " + missing_folder + " kann nicht erstellt werden");
    }

    // A folder in the file's place cannot be replaced; it stays, and no temporary file is left.
    std::filesystem::create_directory(dir.path() / "taken.bmp");
    // The file inside keeps the folder from being empty, so it cannot simply be removed or renamed
    // over, and it shows afterwards that the contents survived.
    WriteBytes(dir.path() / "taken.bmp" / "inside", "keep");
    EXPECT_THROW(SavePictureFile(b, dir.File("taken.bmp")), FileError);
    EXPECT_EQ(ReadBytes(dir.path() / "taken.bmp" / "inside"), "keep");
    // The one entry is taken.bmp. A leftover temporary file would raise the count, and so would
    // "no such folder" if the first save had created it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

// A read-only file in a read-only folder: no temporary file beside it, no rewrite in place.
// Root may write anywhere, so the save runs as nobody in a child.
TEST(SavePictureFile, ReadOnlyFolderKeepsTheOldFile) {
    TempDir dir;
    TBitmap32 b;
    FillPattern(b, 3, 3);
    const auto locked = dir.path() / "locked";
    std::filesystem::create_directory(locked);
    WriteBytes(locked / "old.bmp", "old content");
    ASSERT_EQ(chmod((locked / "old.bmp").c_str(), 0444), 0);
    ASSERT_EQ(chmod(locked.c_str(), 0555), 0);
    // The unprivileged user has to pass through the outer folder to reach the locked one; without
    // this the save could fail there instead.
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    const std::string target = (locked / "old.bmp").string();
    const pid_t pid = fork();
    if (pid == 0) {
        // Groups go first and the user last, since after setuid the process may no longer change
        // its groups. 255 tells the parent that the rights could not be dropped. A run without
        // root rights skips all three calls.
        if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)) _exit(255);
        try {
            SavePictureFile(b, target);
            // _exit ends the child without running destructors, so its copy of dir does not delete
            // the folder the parent still examines.
            _exit(1);
        } catch (const FileError& e) {
            // Both the stage and the error number are checked: the save must fail on creating its
            // file, for lack of permission.
            _exit(e.stage() == FileError::Stage::Create && e.error_number() == EACCES &&
                          std::string(e.what()) == "Datei " + target + " kann nicht erstellt werden"
                      ? 0
                      : 2);
        } catch (...) {
            _exit(3);
        }
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // Comes before the assertions, because they may leave the test early and the folder has to be
    // writable again for its contents to be deleted.
    chmod(locked.c_str(), 0755);
    // An exit status exists only if the child ended by itself; one killed by a signal fails here.
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 255) GTEST_SKIP() << "cannot drop root's rights here";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: saved, 2: another error, 3: not a FileError";
    EXPECT_EQ(ReadBytes(locked / "old.bmp"), "old content");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(locked), {}), 1);
}

TEST(LoadPictureFile, ExtensionIsMatchedWithoutCase) {
    TempDir dir;
    for (const char* name : {"BILD.BMP", "bild.Bmp"}) {
        WriteBytes(dir.path() / name, kRed24);
        TBitmap32 b;
        LoadPictureFile(b, dir.File(name));
        EXPECT_EQ(Pixels(b), (std::vector<TColor32>{TColor32{0xFFFF0000}, TColor32{0xFFFF0000}})) << name;
    }
    WriteBytes(dir.path() / "FOTO.JPEG", ReadBytes(FixtureDir() / "jpeg/grey.jpg"));
    TBitmap32 b;
    LoadPictureFile(b, dir.File("FOTO.JPEG"));
    // The fixture's width is enough to show that ".JPEG" reached the JPEG reader.
    EXPECT_EQ(b.Width(), 33);
}

TEST(LoadPictureFile, EveryFailureLeavesTheBufferUntouched) {
    TempDir dir;
    // The content is a valid BMP, so the refusal must come from the name: the extension decides,
    // not the bytes.
    WriteBytes(dir.path() / "bild.png", kRed24);
    WriteBytes(dir.path() / "bild", kRed24);
    std::filesystem::create_directory(dir.path() / "ordner.bmp");
    // The dot belongs to the folder, not the file. Searching the whole path for the last dot would
    // wrongly find ".bmp/bild".
    WriteBytes(dir.path() / "ordner.bmp" / "bild", kRed24);
    // Leaves three of the eight pixel bytes, so the header is intact and the row is not.
    WriteBytes(dir.path() / "kaputt.bmp", kRed24.substr(0, kRed24.size() - 5));
    WriteBytes(dir.path() / "bmp-inhalt.jpg", kRed24);

    struct Case {
        std::string file, message;  // empty message: any text
    };
    const std::vector<Case> cases = {
        {dir.File("bild.png"), "Unbekannte Bilddateierweiterung (.png)"},
        {dir.File("bild"), "Unbekannte Bilddateierweiterung (.)"},
        {dir.File("ordner.bmp/bild"), "Unbekannte Bilddateierweiterung (.)"},
        {dir.File("fehlt.bmp"), ""},
        {dir.File("ordner.bmp"), ""},
        {dir.File("kaputt.bmp"), ""},
        {dir.File("bmp-inhalt.jpg"), ""},
    };
    // One bitmap goes through all cases, so damage done by any of them shows in the comparison
    // with the first snapshot.
    TBitmap32 b;
    FillPattern(b, 5, 4);
    const auto before = Pixels(b);
    for (const auto& c : cases) {
        try {
            LoadPictureFile(b, c.file);
            ADD_FAILURE() << c.file << " loaded";
        } catch (const PictureError& e) {
            if (!c.message.empty()) {
                EXPECT_EQ(std::string(e.what()), c.message);
            }
            EXPECT_STRNE(e.what(), "") << c.file;
        }
        // Twenty equal pixels could also be a 4 x 5 picture, so the width is compared as well.
        EXPECT_EQ(b.Width(), 5);
        EXPECT_EQ(Pixels(b), before) << c.file;
    }
}

// Opening a FIFO would wait for a writer that never comes; it and the other special files are
// refused at once, saying what they are.
TEST(LoadPictureFile, SpecialFilesAreRefusedWithoutWaiting) {
    TempDir dir;
    ASSERT_EQ(mkfifo(dir.File("pipe.bmp").c_str(), 0600), 0);
    std::filesystem::create_directory(dir.path() / "ordner.jpg");
    // A link to /dev/null provides a device without the rights needed to create one. The loader
    // has to judge the link's target, not the link.
    std::filesystem::create_symlink("/dev/null", dir.path() / "geraet.ico");
    const auto refused = [&](const std::string& name, const std::string& why) {
        return "Datei " + dir.File(name) + " kann nicht geöffnet werden: " + why;
    };
    const struct {
        std::string file, message;
    } cases[] = {
        {"pipe.bmp", refused("pipe.bmp", "sie ist eine Pipe, keine Bilddatei")},
        {"ordner.jpg", refused("ordner.jpg", "sie ist ein Ordner, keine Bilddatei")},
        {"geraet.ico", refused("geraet.ico", "sie ist ein Gerät, keine Bilddatei")},
        {"fehlt.bmp", refused("fehlt.bmp", "Datei oder Ordner nicht gefunden")},
    };
    for (const auto& c : cases) {
        TBitmap32 b;
        try {
            LoadPictureFile(b, dir.File(c.file));
            ADD_FAILURE() << c.file << " loaded";
        } catch (const PictureError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

// An icon's PNG image is walked chunk by chunk before Qt's reader sees it: a chunk longer than
// the data, or a stated size over the cap, is refused without the reader allocating for it.
TEST(LoadPictureFile, DamagedPngIconsAreRefusedBeforeDecoding) {
    // PNG stores its numbers with the highest byte first; each cast keeps the low eight bits of
    // the shifted value.
    const auto be32 = [](std::uint32_t v) {
        return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                           static_cast<char>(v)};
    };
    // Type, data and a check sum nobody reads before the walk: only lengths and names count there.
    const auto chunk = [&](const std::string& type, const std::string& data, std::uint32_t length) {
        // The length is passed in rather than taken from data, so that a chunk can claim more than
        // it holds.
        return be32(length) + type + data + std::string(4, '\0');
    };
    const auto ihdr = [&](const char* type, std::uint32_t w, std::uint32_t h) {
        // Width and height take eight bytes, the remaining fields five: 13 in all.
        return chunk(type, be32(w) + be32(h) + std::string("\x08\x06\x00\x00\x00", 5), 13);
    };
    const std::string signature("\x89PNG\r\n\x1a\n", 8);
    // The long chunk's data begins at 8 + 25 + 8 = 41. Adding 0xFFFFFFF0 in 32 bits would wrap
    // round to 25, back inside the file, so the length has to be compared without overflow.
    // Likewise 0x10000 x 0x10000 is 2^32 pixels, which is 0 in 32 bits.
    const struct {
        const char* name;
        std::string png, message;
    } cases[] = {
        {"no IEND", signature + ihdr("IHDR", 16, 16), "PNG-Symbolbild abgeschnitten"},
        {"chunk longer than the data", signature + ihdr("IHDR", 16, 16) + chunk("IDAT", "abcd", 0xFFFFFFF0u),
         "PNG-Symbolbild abgeschnitten"},
        {"length cut off", signature + ihdr("IHDR", 16, 16) + "\0\0", "PNG-Symbolbild abgeschnitten"},
        {"no IHDR first", signature + ihdr("IHDX", 16, 16) + chunk("IEND", "", 0), "PNG-Symbolbild nicht lesbar"},
        {"over the cap", signature + ihdr("IHDR", 0x10000, 0x10000) + chunk("IEND", "", 0), "Symbol zu groß"},
    };
    TempDir dir;
    for (const auto& c : cases) {
        ByteWriter icon;
        icon.U16(0).U16(1).U16(1);                                   // icon, one image
        icon.U8(16).U8(16).U8(0).U8(0).U16(1).U16(32);               // 16 × 16, 32 bits
        // The image begins at 22: six bytes of header and one entry of 16. The entry says 16 x 16
        // in each case, so the oversized picture can be recognised only from the PNG's own header.
        icon.U32(static_cast<std::uint32_t>(c.png.size())).U32(22);  // right after the directory
        icon.Raw(c.png);
        WriteBytes(dir.path() / "symbol.ico", icon.bytes);
        TBitmap32 b;
        try {
            LoadPictureFile(b, dir.File("symbol.ico"));
            ADD_FAILURE() << c.name << " loaded";
        } catch (const PictureError& e) {
            EXPECT_EQ(std::string(e.what()), c.message) << c.name;
        }
    }
}

// In a child process: 96 MB of address space beyond what it uses, then the load. Exits 0 when the
// load fails without calling the file invalid.
[[noreturn]] void LoadWithLittleAddressSpace(const std::string& file) {
    long pages = 0;
    // The first number in statm is the size of the whole address space in pages, hence the
    // multiplication by the page size.
    std::ifstream("/proc/self/statm") >> pages;
    const rlim_t limit = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (rlim_t{96} << 20);
    const rlimit cap{limit, limit};
    // Set as late as possible, so that the allowance is left for the load. Soft and hard limit are
    // equal.
    setrlimit(RLIMIT_AS, &cap);
    TBitmap32 b;
    try {
        LoadPictureFile(b, file);
        std::fputs("loaded", stderr);
        std::exit(2);
    } catch (const PictureError& e) {
        std::fputs(e.what(), stderr);
        // Exit code 1 means that the message blamed the file, 2 above that the load succeeded. The
        // text goes to stderr because the death test matches it there.
        std::exit(std::strstr(e.what(), "Ungültig") == nullptr ? 0 : 1);
    }
}

// A picture the machine cannot hold is reported as lack of memory, not as a broken file. The
// address space is limited in a child process, below what an 8192 x 8192 picture needs.
TEST(LoadPictureFileDeathTest, OutOfMemoryIsNotAnInvalidFile) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit allows";
#else
    std::string stream;
    for (int row = 0; row < 8192; ++row) {
        // 32 runs of 255 pixels make 8160; the run of 0x20 = 32 below completes the 8192 and is
        // followed by the end-of-line mark. A row takes 68 bytes, so the file stays near 557 kB
        // yet describes every pixel and cannot be refused as too short.
        for (int run = 0; run < 32; ++run) stream += std::string("\xff\x01", 2);
        stream += std::string("\x20\x01\x00\x00", 4);
    }
    stream += std::string("\x00\x01", 2);
    TempDir dir;
    // Decoded at four bytes a pixel this needs 256 MB, well over the 96 MB the child is allowed.
    WriteBytes(dir.path() / "gross.bmp", MakeBmp(8192, 8192, 8, 1, std::string(8, '\x40'), stream, 2));
    const std::string file = dir.File("gross.bmp");
    // This style starts the test program afresh for the child instead of continuing from a plain
    // fork, so the child runs the lines above again before it sets its limit.
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    // Needs both the exit code 0 and the memory message on stderr; either alone would not tell
    // this failure from another.
    EXPECT_EXIT(LoadWithLittleAddressSpace(file), testing::ExitedWithCode(0), "nicht genügend Arbeitsspeicher");
#endif
}

}  // namespace
}  // namespace orbasel::test
