/*
 * Tests a settings store that keeps registry keys in a .reg export file, and the default path of
 * that file. Most tests put a file into a fresh temporary folder, open a key through the store,
 * read or write integers, and compare the resulting file byte for byte. Writes reach the file only
 * when the key is closed, so the tests close a key before they look at the disk. Others check
 * modes, inodes, links and the folder listing, to show that a save neither damages the old file
 * nor leaves extra files behind.
 */
#include "settings/reg_file_store.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>

namespace orbasel {
namespace {

namespace fs = std::filesystem;

const fs::path kData = fs::path(ORBASEL_TEST_SOURCE_DIR) / "data";
// The section line as it stands in the file. Paths given to the store leave out the
// HKEY_CURRENT_USER root, as "Software\\Quenlar" does below.
const std::string kKey = "[HKEY_CURRENT_USER\\Software\\Quenlar\\Vetrix-Studio\\Settings]";

// Binary mode keeps CR LF and NUL bytes as they are, which the exact comparisons need. A file that
// cannot be opened reads as "".
std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Write(const fs::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Changes the first match only. A missing pattern fails the test but returns the text unchanged,
// so an expectation can't silently equal the original.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// ASCII text as UTF-16LE or as it is.
std::string Ascii(std::string_view text, bool utf16) {
    std::string out;
    for (const char c : text) {
        out += c;
        // The high byte of an ASCII code unit is zero, so "A" becomes 41 00. This holds for ASCII
        // only.
        if (utf16) out += '\0';
    }
    return out;
}

// What reading a value as an integer should lead to. TooLong and Missing share one error message;
// they differ in that a value that is too long still exists.
enum class Outcome { Value, WrongType, TooLong, Missing };

struct Expect {
    std::string name;
    Outcome outcome;
    std::int32_t value = 0;
};

// Checks each name twice, by ValueExists and by ReadInteger. A read that succeeds must have been
// expected as Value, and one that throws must carry the exact message for its outcome, with the
// name spelled as the caller asked for it.
void CheckValues(const SettingsKey& key, const std::vector<Expect>& expects, const std::string& context) {
    for (const Expect& e : expects) {
        SCOPED_TRACE(context + " " + e.name);
        EXPECT_EQ(key.ValueExists(e.name), e.outcome != Outcome::Missing);
        try {
            const std::int32_t value = key.ReadInteger(e.name);
            EXPECT_EQ(e.outcome, Outcome::Value);
            EXPECT_EQ(value, e.value);
        } catch (const SettingsError& error) {
            const std::string text = e.outcome == Outcome::WrongType
                                         ? "Ung\xC3\xBCltiger Datentyp f\xC3\xBCr '" + e.name + "'"
                                         : "Fehler beim Holen der Daten f\xC3\xBCr '" + e.name + "'";
            // Catches a value that should have been readable; the text comparison alone would not
            // say which outcome was expected.
            EXPECT_NE(e.outcome, Outcome::Value) << error.what();
            EXPECT_EQ(error.what(), text);
        }
    }
}

class SettingsFile : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X characters, so the pattern has to be a writable
        // array and not a pointer to a literal.
        char pattern[] = "/tmp/orbasel-settings-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        file_ = dir_ / "Vetrix-Studio.reg";
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Full paths of everything below the test folder, subfolders included. Comparing two listings
    // shows any temporary or backup file a save left behind.
    std::set<std::string> Listing() const {
        std::set<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(dir_)) names.insert(entry.path().string());
        return names;
    }

    fs::path dir_, file_;
};

TEST_F(SettingsFile, ReadsEveryValueTypeAsTheRegistryHoldsIt) {
    fs::copy_file(kData / "types.reg", file_);
    // The table below also fixes that names match without regard to case (dWORD finds Dword), that
    // the empty name reads the default value, and that a dword with its top bit set comes back
    // negative: 0xFF00000F is -16777201.
    RegFileStore store(file_.string());
    const auto key = store.OpenKeyReadOnly(kSettingsKeyPath);
    ASSERT_NE(key, nullptr);
    // Data longer than 4 bytes fails before its type is looked at; strings count as UTF-16 with
    // their NUL, and REGEDIT4 strings in hex lines widen to UTF-16 too.
    CheckValues(*key,
                {{"Dword", Outcome::Value, 10},
                 {"dWORD", Outcome::Value, 10},
                 {"Negative", Outcome::Value, static_cast<std::int32_t>(0xFF00000F)},
                 {"Short", Outcome::Value, 7},
                 {"Hex4", Outcome::Value, 0x10A},
                 {"Hex4Short", Outcome::Value, 0x10A},
                 {"Hex4Long", Outcome::TooLong},
                 {"Empty", Outcome::WrongType},
                 {"OneChar", Outcome::WrongType},
                 {"TwoChars", Outcome::TooLong},
                 {"Umlaut", Outcome::WrongType},
                 {"Binary4", Outcome::WrongType},
                 {"Binary5", Outcome::TooLong},
                 {"BinaryEmpty", Outcome::WrongType},
                 {"Qword", Outcome::TooLong},
                 {"Expand2", Outcome::WrongType},
                 {"Expand3", Outcome::TooLong},
                 {"Deleted", Outcome::Missing},
                 {"Twice", Outcome::Value, 2},
                 {"Broken", Outcome::Missing},
                 {"Esc\"aped\\Name", Outcome::Value, 7},
                 {"", Outcome::Value, 5},
                 {"Nirgends", Outcome::Missing}},
                "types.reg");

    // Key paths ignore case too, and a path must match whole components: "Vetrix" is not found
    // although "Vetrix-Studio" exists.
    const struct {
        const char* path;
        bool exists;
    } keys[] = {
        {"software\\quenlar\\vetrix-studio\\settings", true},
        {"Software\\Quenlar", true},  // a parent exists through its child
        {"Software\\Quenlar\\Vetrix", false},
        {"Software\\Quenlar\\Gone", false},
        {"Software\\Quenlar\\Gone\\Sub", false},  // deleted with its parent
    };
    for (const auto& k : keys) EXPECT_EQ(store.OpenKeyReadOnly(k.path) != nullptr, k.exists) << k.path;
}

TEST_F(SettingsFile, ReadsVersion5ExportsInUtf16AndUtf8AndKeepsTheirEncoding) {
    for (const char* name : {"v5_utf16.reg", "v5_utf8_bom.reg", "v5_utf8.reg"}) {
        SCOPED_TRACE(name);
        const std::string original = Read(kData / name);
        Write(file_, original);
        RegFileStore store(file_.string());
        {
            const auto key = store.OpenKeyReadOnly(kSettingsKeyPath);
            ASSERT_NE(key, nullptr);
            // Version 5.00 hex lines hold UTF-16 already: "A" and its NUL are 4 bytes.
            CheckValues(*key,
                        {{"ActRate", Outcome::Value, 10},
                         {"Smiley", Outcome::TooLong},
                         {"Eins", Outcome::WrongType},
                         {"Expand", Outcome::WrongType},
                         {"Multi", Outcome::TooLong}},
                        name);
        }
        // Saving must keep the encoding the file came in. ActRate goes from 10 to 20, and Neu is
        // not in the file yet, so one line is replaced and one is added.
        const auto key = store.CreateKey(kSettingsKeyPath);
        ASSERT_NE(key, nullptr);
        key->WriteInteger("ActRate", 20);
        key->WriteInteger("Neu", 1);
        key->Close();

        const bool wide = std::string_view(name) == "v5_utf16.reg";
        // Search patterns and replacements must be in the file's own encoding, or they would not
        // be found in the UTF-16 file.
        const auto encode = [wide](std::string_view text) { return Ascii(text, wide); };
        std::string expected = Replaced(original, encode("\"ActRate\"=dword:0000000a"), encode("\"ActRate\"=dword:00000014"));
        // The new value is expected directly after the line ending in "  00,00", so an insertion
        // must not split a hex value that runs over several lines.
        expected = Replaced(expected, encode("  00,00\r\n"), encode("  00,00\r\n\"Neu\"=dword:00000001\r\n"));
        EXPECT_EQ(Read(file_), expected);
    }
}

TEST_F(SettingsFile, AStringUnderColorMarkSelectStopsLoadingThere) {
    fs::copy_file(kData / "colour_string.reg", file_);
    RegFileStore store(file_.string());
    const auto key = store.OpenKeyReadOnly(kSettingsKeyPath);
    ASSERT_NE(key, nullptr);
    std::vector<std::int32_t> loaded;
    std::string error;
    // One try surrounds the whole loop, so the first failing read ends it. The eight names before
    // ColorMarkSelect are loaded, and the two after it are never asked for.
    try {
        for (const char* name : {"ProgressPanel", "ActRate", "SWGrenze", "CrossPuls", "ColorEscapeColor",
                                 "ColorEscapeLinie", "ColorAntiLine", "ColorBorderSelect", "ColorMarkSelect",
                                 "ColorChangerDest", "ColorChangerSource"})
            if (key->ValueExists(name)) loaded.push_back(key->ReadInteger(name));
    } catch (const SettingsError& e) {
        error = e.what();
    }
    // ColorMarkSelect exists, or it would have been skipped; the message is the one for data that
    // is too long, not for a wrong type.
    EXPECT_EQ(loaded, (std::vector<std::int32_t>{0, 5000, -5, 300, 0xFF0000, 0, 0xFFFFFF, 0xFF00}));
    EXPECT_EQ(error, "Fehler beim Holen der Daten f\xC3\xBCr 'ColorMarkSelect'");
}

TEST_F(SettingsFile, RewriteKeepsEveryOtherByte) {
    fs::copy_file(kData / "keep.reg", file_);
    RegFileStore store(file_.string());
    {
        const auto key = store.CreateKey(kSettingsKeyPath);
        ASSERT_NE(key, nullptr);
        key->WriteInteger("ActRate", 20);          // replaces its line
        key->WriteInteger("SWGrenze", 128);        // replaces the line that deleted it
        key->WriteInteger("ColorSave01", 0x123456);  // replaces a value of another type
        key->WriteInteger("CrossPuls", 1);         // new: after the key's last value
        key->WriteInteger("ColorWindows", static_cast<std::int32_t>(0xFF000005));
        key->Close();
    }
    // The expected file is stored whole, so a change to any comment, blank line or foreign key
    // shows up here, not only one to the written values.
    EXPECT_EQ(Read(file_), Read(kData / "keep_rewritten.reg"));

    // Reading again through the same store must give the saved values, and an untouched value such
    // as Fenster must still be too long.
    const auto key = store.OpenKeyReadOnly(kSettingsKeyPath);
    ASSERT_NE(key, nullptr);
    CheckValues(*key,
                {{"ActRate", Outcome::Value, 20},
                 {"SWGrenze", Outcome::Value, 128},
                 {"ColorWindows", Outcome::Value, static_cast<std::int32_t>(0xFF000005)},
                 {"Fenster", Outcome::TooLong},
                 {"Unbekannt", Outcome::Value, 1}},
                "rewritten");
    // A subkey and a neighbouring key have to survive the rewrite as well.
    EXPECT_NE(store.OpenKeyReadOnly("Software\\Quenlar\\Vetrix-Studio\\Settings\\Unterschl\xC3\xBCssel"), nullptr);
    EXPECT_NE(store.OpenKeyReadOnly("Software\\Quenlar\\Andere"), nullptr);
}

TEST_F(SettingsFile, WhereAWrittenValueGoes) {
    const std::string key = kKey + "\r\n";
    // Each case writes A=3 and then C=4. In the first, "a" in the second section is the later
    // entry for A, so that line changes and keeps its lower-case name, while the earlier "A" line
    // stays. C follows the last value, ahead of the comment. In the second, the deletion of a
    // parent key voids the old section, so both values go into a new one at the end. The third has
    // bare LF line ends and no final one.
    const struct {
        const char* what;
        std::string before, after;
    } cases[] = {
        {"the entry that set it last, and the key's last section for a new one",
         "REGEDIT4\r\n\r\n" + key + "\"A\"=dword:00000001\r\n\r\n[HKEY_CURRENT_USER\\X]\r\n\r\n" + key +
             "\"B\"=dword:00000002\r\n\"a\"=hex:01\r\n; Kommentar\r\n",
         "REGEDIT4\r\n\r\n" + key + "\"A\"=dword:00000001\r\n\r\n[HKEY_CURRENT_USER\\X]\r\n\r\n" + key +
             "\"B\"=dword:00000002\r\n\"a\"=dword:00000003\r\n\"C\"=dword:00000004\r\n; Kommentar\r\n"},
        {"a new section after the key was deleted, the last line ended first",
         "REGEDIT4\r\n\r\n" + key + "\"A\"=dword:00000001\r\n\r\n[-HKEY_CURRENT_USER\\Software\\Quenlar]",
         "REGEDIT4\r\n\r\n" + key + "\"A\"=dword:00000001\r\n\r\n[-HKEY_CURRENT_USER\\Software\\Quenlar]\r\n\r\n" +
             key + "\"A\"=dword:00000003\r\n\"C\"=dword:00000004\r\n\r\n"},
        {"new lines end as the file's first line, the last line ended first",
         "REGEDIT4\n\n" + kKey + "\n\"B\"=dword:00000002",
         "REGEDIT4\n\n" + kKey + "\n\"B\"=dword:00000002\n\"A\"=dword:00000003\n\"C\"=dword:00000004\n"},
    };
    for (const auto& c : cases) {
        Write(file_, c.before);
        RegFileStore store(file_.string());
        const auto k = store.CreateKey(kSettingsKeyPath);
        ASSERT_NE(k, nullptr);
        k->WriteInteger("A", 3);
        k->WriteInteger("C", 4);
        k->Close();
        EXPECT_EQ(Read(file_), c.after) << c.what;
    }
}

TEST_F(SettingsFile, NewFileIsRegedit4InNewPrivateFolders) {
    // A fixed mask makes the modes checked below predictable: 0666 without 022 gives 0644 for the
    // file. The mask belongs to the whole process, hence the restore after writing.
    const mode_t old_mask = umask(022);
    const fs::path file = dir_ / "config" / "Quenlar" / "Vetrix-Studio.reg";
    RegFileStore store(file.string());
    EXPECT_EQ(store.OpenKeyReadOnly(kSettingsKeyPath), nullptr);
    // Written the way the main window and then the colour dialog do it.
    for (const auto& values : {std::vector<std::pair<const char*, std::int32_t>>{
                                   {"ProgressPanel", 1}, {"ActRate", 10}, {"ColorAntiLine", -2147483633}},
                               std::vector<std::pair<const char*, std::int32_t>>{{"ColorSave01", 0}}}) {
        // The second round must find the section made by the first and add ColorSave01 inside it,
        // before the closing blank line, instead of starting another section.
        const auto key = store.CreateKey(kSettingsKeyPath);
        ASSERT_NE(key, nullptr);
        for (const auto& [name, value] : values) key->WriteInteger(name, value);
        key->Close();
    }
    umask(old_mask);
    // Negative numbers are stored as their 32-bit pattern: -2147483633 is -2147483648 + 15, thus
    // 8000000f.
    EXPECT_EQ(Read(file), "REGEDIT4\r\n\r\n" + kKey +
                              "\r\n\"ProgressPanel\"=dword:00000001\r\n\"ActRate\"=dword:0000000a\r\n"
                              "\"ColorAntiLine\"=dword:8000000f\r\n\"ColorSave01\"=dword:00000000\r\n\r\n");
    EXPECT_EQ(fs::status(file).permissions(), fs::perms(0644));
    // New folders are open to the owner alone, although the mask would have allowed 0755.
    EXPECT_EQ(fs::status(dir_ / "config").permissions(), fs::perms(0700));
    EXPECT_EQ(fs::status(file.parent_path()).permissions(), fs::perms(0700));
    const auto key = store.OpenKeyReadOnly(kSettingsKeyPath);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->ReadInteger("ColorAntiLine"), -2147483633);
}

TEST_F(SettingsFile, ReplacementIsAtomicKeepsTheModeAndNeedsClose) {
    fs::copy_file(kData / "types.reg", file_);
    // 0640 differs from the usual default of 0644, so a replacement that ignored the old file's
    // mode would be noticed.
    fs::permissions(file_, fs::perms(0640));
    const std::string original = Read(file_);
    struct stat before {};
    ASSERT_EQ(stat(file_.c_str(), &before), 0);
    RegFileStore store(file_.string());

    {  // Refused on a key for reading, dropped without Close, or after Close: nothing changes.
        const auto reader = store.OpenKeyReadOnly(kSettingsKeyPath);
        ASSERT_NE(reader, nullptr);
        EXPECT_THROW(reader->WriteInteger("ActRate", 1), SettingsError);
        reader->Close();
        EXPECT_FALSE(reader->ValueExists("Dword"));
        auto writer = store.CreateKey(kSettingsKeyPath);
        ASSERT_NE(writer, nullptr);
        writer->WriteInteger("ActRate", 1);
        // Destroying a key that was not closed discards its pending value; the file and the
        // listing must both be as before.
        writer.reset();
        EXPECT_EQ(Read(file_), original);
        EXPECT_EQ(Listing(), std::set<std::string>{file_.string()});
    }
    const auto key = store.CreateKey(kSettingsKeyPath);
    ASSERT_NE(key, nullptr);
    key->WriteInteger("ActRate", 1);
    // A pending value is already visible through the key that wrote it, before Close puts it on
    // disk.
    EXPECT_EQ(key->ReadInteger("ActRate"), 1);
    key->Close();
    try {
        key->WriteInteger("ActRate", 2);
        // Reached only if the write did not throw; without it a key that still accepts values
        // after Close would pass unnoticed.
        ADD_FAILURE() << "a closed key took a value";
    } catch (const SettingsError& e) {
        EXPECT_STREQ(e.what(), "Fehler beim Setzen der Daten f\xC3\xBCr 'ActRate'");
    }

    struct stat after {};
    ASSERT_EQ(stat(file_.c_str(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino);  // a new file renamed into place, not rewritten in it
    // The mask drops the file type bits from st_mode and leaves the permission bits.
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    // ActRate is new here, so its line goes after the key's last value, which is the default value
    // "@".
    EXPECT_EQ(Read(file_), Replaced(original, "@=dword:00000005\r\n", "@=dword:00000005\r\n\"ActRate\"=dword:00000001\r\n"));
    EXPECT_EQ(Listing(), std::set<std::string>{file_.string()});
}

TEST_F(SettingsFile, UnchangedValuesLeaveTheFileAlone) {
    const std::string original = "REGEDIT4\r\n\r\n" + kKey + "\r\n\"ActRate\"=dword:00000005\r\n\r\n";
    Write(file_, original);
    struct stat before {};
    ASSERT_EQ(stat(file_.c_str(), &before), 0);
    RegFileStore store(file_.string());
    const auto key = store.CreateKey(kSettingsKeyPath);
    ASSERT_NE(key, nullptr);
    // Writes the number the file already holds. The unchanged inode after Close shows that no new
    // file was put in its place.
    key->WriteInteger("ActRate", 5);
    key->Close();
    struct stat after {};
    ASSERT_EQ(stat(file_.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(Read(file_), original);
    EXPECT_EQ(Listing(), std::set<std::string>{file_.string()});
}

TEST_F(SettingsFile, AFileThatIsNoExportIsKeptAsBackup) {
    const std::string fresh = "REGEDIT4\r\n\r\n" + kKey + "\r\n\"ActRate\"=dword:0000000a\r\n\r\n";
    // Contents that can't be taken as an export: the store must act as if no key existed, start a
    // fresh file on writing, and keep the old bytes under ".bak".
    const struct {
        const char* what;
        // Lengths are given where the bytes contain NULs. The odd UTF-16 text has 2 + 14 + 2 + 1 =
        // 19 bytes, and its literal is split before the 4 because "\04" would be a single octal
        // escape. 00 D8 is the high surrogate D800, followed by a plain R instead of a low one. In
        // the UTF-8 case, 28 cannot continue the sequence begun by C3.
        std::string bytes;
    } cases[] = {
        {"settings of another kind", "[Settings]\r\nActRate=10\r\n"},
        {"empty", ""},
        {"another header", "REGEDIT5\r\n\r\n" + kKey + "\r\n"},
        {"UTF-16 of odd length", std::string("\xFF\xFER\0E\0G\0E\0D\0I\0T\0" "4\0\r", 19)},
        {"UTF-16 with a lone surrogate",
         "\xFF\xFE" + Ascii("Windows Registry Editor Version 5.00\r\n", true) + std::string("\x00\xD8R\0", 4)},
        {"UTF-8 that is not", "\xEF\xBB\xBFWindows Registry Editor Version 5.00\r\n\xC3\x28\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes the backup of the previous case; otherwise this one would not get the plain
        // ".bak" name.
        for (const auto& entry : fs::directory_iterator(dir_)) fs::remove(entry.path());
        Write(file_, c.bytes);
        // Both the backup and the fresh file must take over this mode, so settings that were
        // private stay private.
        fs::permissions(file_, fs::perms(0600));
        RegFileStore store(file_.string());
        EXPECT_EQ(store.OpenKeyReadOnly(kSettingsKeyPath), nullptr);
        const auto key = store.CreateKey(kSettingsKeyPath);
        ASSERT_NE(key, nullptr);
        key->WriteInteger("ActRate", 10);
        key->Close();
        EXPECT_EQ(Read(file_), fresh);
        EXPECT_EQ(Read(file_.string() + ".bak"), c.bytes);
        EXPECT_EQ(fs::status(file_.string() + ".bak").permissions(), fs::perms(0600));
        EXPECT_EQ(fs::status(file_).permissions(), fs::perms(0600));
    }
    // An older backup is never replaced.
    Write(file_, "zweiter Fehler");
    RegFileStore store(file_.string());
    const auto key = store.CreateKey(kSettingsKeyPath);
    ASSERT_NE(key, nullptr);
    key->WriteInteger("ActRate", 10);
    key->Close();
    // The loop clears the folder only at the start of a round, so the last case's backup is still
    // there. The second one therefore moves on to ".bak.1".
    EXPECT_EQ(Read(file_.string() + ".bak"), cases[std::size(cases) - 1].bytes);
    EXPECT_EQ(Read(file_.string() + ".bak.1"), "zweiter Fehler");
}

TEST_F(SettingsFile, KeyCannotBeCreatedWhereNoFileCanBeOrOneWouldBeLost) {
    // Four obstacles: a regular file where a folder is needed, a folder and a FIFO in the file's
    // place, and a link whose target folder does not exist. Opening a FIFO to read normally blocks
    // until a writer comes, so a store that did so would hang here.
    Write(dir_ / "datei", "x");
    fs::create_directory(dir_ / "ordner.reg");
    ASSERT_EQ(mkfifo((dir_ / "fifo.reg").c_str(), 0600), 0);
    fs::create_symlink(dir_ / "fehlt" / "Vetrix-Studio.reg", dir_ / "link.reg");
    const std::set<std::string> listing = Listing();
    for (const fs::path& path : {dir_ / "datei" / "Quenlar" / "Vetrix-Studio.reg", dir_ / "ordner.reg",
                                 dir_ / "fifo.reg", dir_ / "link.reg"}) {
        RegFileStore store(path.string());
        EXPECT_EQ(store.OpenKeyReadOnly(kSettingsKeyPath), nullptr) << path;
        EXPECT_EQ(store.CreateKey(kSettingsKeyPath), nullptr) << path;
    }
    // The failed attempts must leave nothing behind and replace nothing, neither the FIFO nor the
    // link.
    EXPECT_EQ(Listing(), listing);
    EXPECT_TRUE(fs::is_fifo(dir_ / "fifo.reg"));
    // An empty path stands for no file at all, and creating a key then fails with a null pointer
    // as well.
    RegFileStore nowhere("");
    EXPECT_EQ(nowhere.CreateKey(kSettingsKeyPath), nullptr);
}

TEST_F(SettingsFile, ALinkedFileStaysLinked) {
    fs::create_directory(dir_ / "dotfiles");
    const fs::path target = dir_ / "dotfiles" / "Vetrix-Studio.reg";
    fs::copy_file(kData / "colour_string.reg", target);
    fs::create_symlink(target, file_);
    RegFileStore store(file_.string());
    const auto key = store.CreateKey(kSettingsKeyPath);
    ASSERT_NE(key, nullptr);
    // The save has to go to the link's target. Renaming a new file over the link itself would turn
    // it into a regular file and leave the target with its old text.
    key->WriteInteger("ColorMarkSelect", 0xFF);
    key->Close();
    EXPECT_TRUE(fs::is_symlink(file_));
    EXPECT_EQ(Read(target), Replaced(Read(kData / "colour_string.reg"), "\"rot\"", "dword:000000ff"));
}

// A disk that fills up while the new file is written: the error names the first value written
// whose line did not fully reach it, and the old file stays as it was.
TEST_F(SettingsFile, FullDiskNamesTheFirstValueNotWrittenAndKeepsTheOldFile) {
    const std::string head = "REGEDIT4\r\n\r\n" + kKey + "\r\n";
    const std::string original = head + "\"ActRate\"=dword:00000005\r\n\r\n";
    // File sizes at which each line is complete, used as limits below. A dword always takes eight
    // digits, so the new ActRate line is as long as the old one.
    const std::size_t act_rate_end = head.size() + std::string("\"ActRate\"=dword:00000014\r\n").size();
    const std::size_t progress_end = act_rate_end + std::string("\"ProgressPanel\"=dword:00000001\r\n").size();
    // room is the largest size the new file may reach. At act_rate_end the first line fits exactly
    // and ProgressPanel is named; one byte short of progress_end it still is. At progress_end both
    // lines fit, but the closing blank line does not.
    const struct {
        std::size_t room;
        const char* named;
    } cases[] = {
        {0, "ActRate"},
        {head.size() + 5, "ActRate"},
        {act_rate_end, "ProgressPanel"},
        {progress_end - 1, "ProgressPanel"},
        {progress_end, "ActRate"},  // every value, not the whole file: the first one is named
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.room);
        Write(file_, original);
        // The size limit applies to a whole process and a lowered hard limit can't normally be
        // raised again, so the save runs in a child.
        const pid_t pid = fork();
        if (pid == 0) {
            // Going over the limit raises SIGXFSZ, which ends the process by default. When it is
            // ignored, the write fails with an error that the store can report.
            signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{c.room, c.room};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(10);
            RegFileStore store(file_.string());
            const auto key = store.CreateKey(kSettingsKeyPath);
            if (!key) _exit(11);
            key->WriteInteger("ActRate", 20);
            key->WriteInteger("ProgressPanel", 1);
            try {
                key->Close();
                // Close had to throw. The child leaves through _exit with a separate code for each
                // failure, so it never returns into the test runner or runs its exit handlers.
                _exit(12);
            } catch (const SettingsError& e) {
                _exit(e.what() == "Fehler beim Setzen der Daten f\xC3\xBCr '" + std::string(c.named) + "'" ? 0 : 13);
            }
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        // Checked before the exit code is read, since WEXITSTATUS means something only for a child
        // that exited by itself.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_EQ(Read(file_), original);
        EXPECT_EQ(Listing(), std::set<std::string>{file_.string()});
    }
}

TEST(SettingsPath, FollowsXdgConfigHome) {
    // Keeps unset apart from empty, and copies the text because the pointer from getenv may not
    // outlast a later setenv.
    const auto saved = [](const char* name) -> std::optional<std::string> {
        const char* value = getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
    };
    const std::optional<std::string> config = saved("XDG_CONFIG_HOME"), home = saved("HOME");
    // A null config means the variable is unset. Unset, empty and relative values all fall back to
    // .config under HOME.
    const struct {
        const char* config;
        std::string expected;
    } cases[] = {
        {"/srv/konfig", "/srv/konfig/Quenlar/Vetrix-Studio.reg"},
        {nullptr, "/home/anna/.config/Quenlar/Vetrix-Studio.reg"},
        {"", "/home/anna/.config/Quenlar/Vetrix-Studio.reg"},
        {"konfig", "/home/anna/.config/Quenlar/Vetrix-Studio.reg"},  // relative: not valid
    };
    setenv("HOME", "/home/anna", 1);
    for (const auto& c : cases) {
        if (c.config) setenv("XDG_CONFIG_HOME", c.config, 1);
        else unsetenv("XDG_CONFIG_HOME");
        EXPECT_EQ(DefaultSettingsFilePath(), c.expected) << (c.config ? c.config : "(unset)");
    }
    // A variable that was unset before is removed again, not set to empty, so later tests in this
    // process see the environment they started with.
    const auto restore = [](const char* name, const std::optional<std::string>& value) {
        if (value) setenv(name, value->c_str(), 1);
        else unsetenv(name);
    };
    restore("XDG_CONFIG_HOME", config);
    restore("HOME", home);
}

}  // namespace
}  // namespace orbasel
