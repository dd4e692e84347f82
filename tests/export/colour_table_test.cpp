/*
 * Checks the exported colour table at two levels: the text ColourTableText builds, byte for byte
 * in Windows-1252 with CRLF line ends, and the file WriteColourTable puts on disk. The file tests
 * get a fresh temporary folder each and hold the writer to one rule: it replaces the old table
 * whole or leaves it unchanged, with no stray file beside it. Failures arrive as ColourTableError
 * with a code and a message. Where rights or limits must be lowered, the export runs in a forked
 * child that reports through its exit status.
 */
#include "export/colour_table.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

namespace orbasel {
namespace {

namespace fs = std::filesystem;

// The first line break ends the row of '=' under the title, the second leaves a blank line.
const std::string kHeader = "\r\n\r\nDezimale Farbwerte\t\tBedeutung\r\n" + std::string(64, '-') + "\r\n";

// An empty name means SetText is not called, so the colour stays unnamed.
ColorList List(const std::vector<std::pair<std::int32_t, std::string>>& items) {
    ColorList list;
    for (const auto& [colour, name] : items) {
        list.Append(TColor{colour});
        if (!name.empty()) list.SetText(list.size() - 1, name);
    }
    return list;
}

TEST(ColourTable, KatzeExample) {
    const ColorList list = List({{0xFFFFFF, ""}, {0x000000, "Linien"}});
    const std::string title = "FARBTABELLE F\xDCR KATZE.BMP";
    // 16 bytes up to the file name plus 9 for KATZE.BMP make 25; the umlaut is one byte in
    // Windows-1252, so the underline matches the title's visible length.
    ASSERT_EQ(title.size(), 25u);
    EXPECT_EQ(ColourTableText("C:\\Bilder\\katze.bmp", list),
              title + "\r\n" + std::string(25, '=') + kHeader +
                  "R=255 G=255 B=255\t\t\r\n"
                  "R=000 G=000 B=000\t\tLinien\r\n");
}

TEST(ColourTable, TitleNamesTheFileInCapitalsOfAsciiLettersOnly) {
    struct Case {
        std::string path, name;  // name in Windows-1252
    };
    // The name starts after the last slash, backslash or colon. A valid character without a
    // counterpart gives one '?', here for three bytes, while the two bytes that are not UTF-8 give
    // one each. A path ending in a slash leaves the name empty, and the title then ends in a
    // blank.
    const Case cases[] = {
        {"b\xC3\xA4r.bmp", "B\xE4R.BMP"},  // bär.bmp: 23 bytes in all
        {"/home/anna/Bilder/katze.bmp", "KATZE.BMP"},
        {"C:katze.bmp", "KATZE.BMP"},
        {"/srv/a:b\\c/d\\x-1_y.jpeg", "X-1_Y.JPEG"},
        {"/tmp/\xE2\x86\x92pfeil.bmp", "?PFEIL.BMP"},   // no arrow in the code page
        {"/tmp/\xFF\xC3.bmp", "??.BMP"},                 // not UTF-8 at all
        {"/tmp/ordner/", ""},
    };
    for (const Case& c : cases) {
        const std::string text = ColourTableText(c.path, ColorList{});
        const std::string title = "FARBTABELLE F\xDCR " + c.name;
        EXPECT_EQ(text, title + "\r\n" + std::string(title.size(), '=') + kHeader) << c.path;
    }
    EXPECT_EQ(("FARBTABELLE F\xDCR " + cases[0].name).size(), 23u);
}

TEST(ColourTable, ItemLines) {
    struct Case {
        const char* what;
        std::string name;      // UTF-8, empty: not named
        std::string expected;  // after the values and the two TABs, in Windows-1252
    };
    // The colour 0x302010 holds red 0x10, green 0x20 and blue 0x30, hence 16, 32 and 48. A name
    // equal to that value text counts as no name.
    const Case cases[] = {
        {"not named", "", ""},
        {"named with its own value text", "R=016 G=032 B=048", ""},
        {"umlauts and euro", "Gr\xC3\xBCn \xE2\x82\xAC", "Gr\xFCn \x80"},
        {"a character the code page lacks", "Linie \xE2\x9C\x93 \xF0\x9F\x98\x80", "Linie ? ?"},
        {"a broken sequence", "a\xC3", "a?"},
    };
    for (const Case& c : cases) {
        const ColorList list = List({{0x302010, c.name}});
        const std::string text = ColourTableText("x.bmp", list);
        const std::string line = "R=016 G=032 B=048\t\t" + c.expected + "\r\n";
        // Stops before the subtraction below, which would wrap round for a text shorter than the
        // line.
        ASSERT_GE(text.size(), line.size());
        EXPECT_EQ(text.substr(text.size() - line.size()), line) << c.what;
    }
}

class ColourTableFile : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = testing::TempDir() + "colour_table_XXXXXX";
        // mkdtemp writes the folder's real name over the X's, so it needs the string's own buffer.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        std::error_code ec;
        // The rights come back first, because entries cannot be removed from a folder without
        // write permission.
        fs::permissions(dir_, fs::perms::owner_all, ec);
        fs::remove_all(dir_, ec);
    }
    static std::string Read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static void WriteText(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

    // Runs the export without root's right to write anywhere; returns the error code, or 0.
    static int ExportUnprivileged(const std::function<void()>& export_call) {
        auto run = [&]() {
            try {
                export_call();
                return 0;
            } catch (const ColourTableError& e) {
                return e.code();
            }
        };
        // Root is not held back by file modes, so the call then runs in a child that gives up
        // root. The group goes first: after setuid the process may no longer change it.
        if (geteuid() != 0) return run();
        const pid_t pid = fork();
        if (pid == 0) {
            if (setgid(65534) != 0 || setuid(65534) != 0) _exit(255);
            const int code = run();
            // An exit status carries 8 bits, so 1117 would come back as 93. Only 0 and 5 pass
            // through, other codes become 254, and 255 means the rights could not be dropped,
            // which the callers see as -1 and skip.
            _exit(code == 5 ? 5 : code == 0 ? 0 : 254);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) == 255) return -1;
        return WEXITSTATUS(status);
    }

    fs::path dir_;
};

TEST_F(ColourTableFile, WritesTheBytesAndReplacesAnOldFileWhole) {
    const fs::path path = dir_ / "tabelle.txt";
    // Longer than the new table, so old bytes left at the end would show in the comparison.
    WriteText(path, std::string(10000, 'x'));
    const ColorList list = List({{0x0000FF, "Rot"}});
    WriteColourTable(path.string(), "/bilder/katze.bmp", list);
    EXPECT_EQ(Read(path), ColourTableText("/bilder/katze.bmp", list));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator{}), 1);
}

// The old table is read-only too: a writable file in a read-only folder is rewritten in place.
TEST_F(ColourTableFile, ReadOnlyFolderKeepsTheOldFile) {
    const fs::path path = dir_ / "tabelle.txt";
    WriteText(path, "alte Tabelle\r\n");
    fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    // Others keep read and search rights so that the child, under another user, can reach the
    // file; nobody may write.
    fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                              fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    const int code = ExportUnprivileged([&] { WriteColourTable(path.string(), "katze.bmp", List({{0, ""}})); });
    if (code == -1) GTEST_SKIP() << "cannot drop root rights here";
    EXPECT_EQ(code, 5);
    EXPECT_EQ(Read(path), "alte Tabelle\r\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator{}), 1);
}

TEST_F(ColourTableFile, WriteProtectedFileIsNotReplaced) {
    const fs::path path = dir_ / "tabelle.txt";
    WriteText(path, "alte Tabelle\r\n");
    fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::permissions(dir_, fs::perms::all);  // the folder itself may be written
    // In a writable folder a rename over the file would succeed, so the refusal has to come from
    // the file's own mode.
    const int code = ExportUnprivileged([&] { WriteColourTable(path.string(), "katze.bmp", List({{0, ""}})); });
    if (code == -1) GTEST_SKIP() << "cannot drop root rights here";
    EXPECT_EQ(code, 5);
    EXPECT_EQ(Read(path), "alte Tabelle\r\n");
}

TEST_F(ColourTableFile, WriteFailingHalfWayKeepsTheOldFile) {
    const fs::path path = dir_ / "tabelle.txt";
    WriteText(path, "alte Tabelle\r\n");
    ColorList list;
    // Each line takes 21 bytes, so the table comes to about 2.1 MB against a limit of 4096 bytes.
    for (std::int32_t c = 0; c < 100000; ++c) list.Append(TColor{c});
    // In a child: files may not grow beyond 4 KB, as on a full disk the write stops short.
    const pid_t pid = fork();
    if (pid == 0) {
        // Left at its default, the signal would kill the child at the limit; ignored, it lets the
        // write return an error.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(255);
        try {
            WriteColourTable(path.string(), "katze.bmp", list);
            _exit(0);
        } catch (const ColourTableError& e) {
            // The message is compared in the child, since only a number gets back: 254 stands for
            // a wrong code or message, 255 for a limit that could not be set.
            _exit(e.code() == 101 && std::string(e.what()) == "Zu wenig Speicherplatz" ? 101 : 254);
        }
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 101);
    EXPECT_EQ(Read(path), "alte Tabelle\r\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator{}), 1);
}

TEST_F(ColourTableFile, FailuresCarryTheirCodeAndMessage) {
    struct Case {
        std::string path;
        int code;
        const char* message;
    };
    // The first path lies in a folder that does not exist; the 300-character name exceeds the
    // usual limit of 255 bytes.
    const Case cases[] = {
        {(dir_ / "fehlt" / "tabelle.txt").string(), 2, "Datei nicht gefunden"},
        {"", 3, "Ung\xC3\xBCltiger Dateiname"},
        {(dir_ / std::string(300, 'n')).string(), 3, "Ung\xC3\xBCltiger Dateiname"},
    };
    for (const Case& c : cases) {
        try {
            WriteColourTable(c.path, "katze.bmp", ColorList{});
            ADD_FAILURE() << "no error for " << c.path;
        } catch (const ColourTableError& e) {
            EXPECT_EQ(e.code(), c.code) << c.path;
            EXPECT_STREQ(e.what(), c.message) << c.path;
        }
    }
    // A folder in the file's place: nothing written there.
    fs::create_directory(dir_ / "ordner.txt");
    try {
        WriteColourTable((dir_ / "ordner.txt").string(), "katze.bmp", ColorList{});
        ADD_FAILURE() << "no error for a folder";
    } catch (const ColourTableError& e) {
        EXPECT_EQ(e.code(), 5);
    }
    // The folder just made is the only entry, so the failed exports left nothing behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator{}), 1);
}

TEST(ColourTableError, MessagesByErrno) {
    struct Case {
        int error_number, code;
        const char* message;
    };
    // Several error numbers share one code. EIO and EBADF get the general message, EIO under 1117
    // and EBADF under its own number 9. The two f's are written as \x66 because a hex escape takes
    // in every hex digit after it, so a plain f would be read as part of \xB6.
    const Case cases[] = {
        {ENOENT, 2, "Datei nicht gefunden"},
        {EINVAL, 3, "Ung\xC3\xBCltiger Dateiname"},
        {ENAMETOOLONG, 3, "Ung\xC3\xBCltiger Dateiname"},
        {EMFILE, 4, "Zu viele ge\xC3\xB6\x66\x66nete Dateien"},
        {ENFILE, 4, "Zu viele ge\xC3\xB6\x66\x66nete Dateien"},
        {EACCES, 5, "Dateizugriff verweigert"},
        {EPERM, 5, "Dateizugriff verweigert"},
        {EROFS, 5, "Dateizugriff verweigert"},
        {ENOSPC, 101, "Zu wenig Speicherplatz"},
        {EDQUOT, 101, "Zu wenig Speicherplatz"},
        {EIO, 1117, "E/A-Fehler 1117"},
        {EBADF, EBADF, "E/A-Fehler 9"},
    };
    for (const Case& c : cases) {
        const ColourTableError e = ColourTableErrorFor(c.error_number);
        EXPECT_EQ(e.code(), c.code) << c.error_number;
        EXPECT_STREQ(e.what(), c.message) << c.error_number;
    }
}

}  // namespace
}  // namespace orbasel
