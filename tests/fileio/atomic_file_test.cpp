// What a file replacement may touch: links, special files, permissions, modes, long names, and
// the temporary files a stopped or killed writer leaves.

#include "fileio/atomic_file.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

namespace orbasel {
namespace {

namespace fs = std::filesystem;

// The user the permission tests run as: as root, nobody; otherwise the user running them.
constexpr uid_t kNobody = 65534;
// Evaluated once at start-up in the parent, so it still says root inside a child of AsTestUser
// after that child has given the rights up.
const bool kRoot = geteuid() == 0;

// A file that cannot be opened gives an empty string, not an error, so an empty result does not
// prove that the file exists.
std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The temporary stream is closed at the end of the statement, so the next line of a test already
// sees the whole content. Existing content is cut off first.
void WriteText(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

// One whole replacement. A writer dropped before Commit leaves the target as it was, so Commit is
// the step that makes the content count. A FileError from any of the three steps passes through to
// the caller.
void Save(const fs::path& p, const std::string& content) {
    AtomicFile file(p.string());
    file.Write(content);
    file.Commit();
}

// The iterator leaves out only "." and "..", so the temporary files, whose names begin with a dot,
// are listed too. A set makes comparisons independent of the folder's order.
std::set<std::string> Entries(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

struct stat Lstat(const fs::path& p) {
    struct stat st {};
    // lstat does not follow a link, so the type seen is that of the name itself. On failure the
    // expectation is recorded and the zeroed struct is returned.
    EXPECT_EQ(lstat(p.c_str(), &st), 0) << p;
    return st;
}

// Runs `body` in a child process as the test user; returns its exit code, or -1 when the child
// could not drop root's rights or did not end normally.
int AsTestUser(const std::function<int()>& body) {
    // The child works on a copy of the memory: `body` may read what it captured, but changes it
    // makes, and expectations that fail in it, never reach the parent. Only the exit code comes
    // back.
    const pid_t pid = fork();
    if (pid == 0) {
        // The user must change last, because setgroups and setgid need the rights that setuid
        // gives up. Code 255 is kept for this failure, so `body` must not return it.
        if (kRoot && (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0)) _exit(255);
        // Stays the exit code when `body` lets an exception out.
        int code = 253;
        try {
            code = body();
        } catch (...) {
        }
        // _exit runs neither exit handlers nor the fixture's TearDown, which in the child would
        // delete the folder the parent still needs.
        _exit(code);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) == 255) return -1;
    return WEXITSTATUS(status);
}

// The errno of a failed save (0 for success), 254 when its message is not the create message.
int SaveErrno(const fs::path& p, const std::string& content) {
    // Linux errno values lie well below 254, so the result also fits the exit code of a child in
    // AsTestUser. Exceptions other than FileError pass through.
    try {
        Save(p, content);
        return 0;
    } catch (const FileError& e) {
        if (e.stage() == FileError::Stage::Create && e.what() != "Datei " + p.string() + " kann nicht erstellt werden")
            return 254;
        return e.error_number();
    }
}

std::string Pattern(std::size_t size) {
    std::string s(size, '\0');
    // The term i / 4096 shifts the letters by one more step in each 4096-byte block, so a block
    // left out, doubled or misplaced shows up. Byte 0 is 'a' and byte 1 is 'h'; byte 4096 is 'v',
    // where the first term alone would give 'u'.
    for (std::size_t i = 0; i < size; ++i) s[i] = static_cast<char>('a' + (i * 7 + i / 4096) % 26);
    return s;
}

// Gives each test a fresh folder of its own, so a test can compare the complete list of entries
// and notice any temporary file left behind.
class AtomicFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = testing::TempDir() + "atomic_file_XXXXXX";
        // mkdtemp overwrites the six X in the buffer itself, so `pattern` holds the real name only
        // after this call.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        // The test user owns the folder, so that only the permissions a test sets stand in its way.
        ASSERT_EQ(chmod(dir_.c_str(), 0755), 0);
        if (kRoot) {
            ASSERT_EQ(chown(dir_.c_str(), kNobody, kNobody), 0);
        }
    }
    void TearDown() override {
        std::error_code ec;
        // Some tests leave folders at mode 0555, from which a user other than root cannot remove
        // entries. The owner's rights must therefore come back before remove_all.
        for (const auto& e : fs::recursive_directory_iterator(dir_, ec))
            if (e.is_directory(ec)) fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(dir_, ec);
    }
    // A file of the test user.
    void MakeFile(const fs::path& p, const std::string& content, mode_t mode) {
        // The mode is set after writing: 0444 would otherwise stop a user other than root from
        // filling the file, and chmod is not subject to the umask.
        WriteText(p, content);
        ASSERT_EQ(chmod(p.c_str(), mode), 0);
        if (kRoot) {
            ASSERT_EQ(chown(p.c_str(), kNobody, kNobody), 0);
        }
    }

    fs::path dir_;
};

TEST_F(AtomicFileTest, WritesThroughSymbolicLinksToTheFileTheyName) {
    fs::create_directory(dir_ / "real");
    fs::create_directory(dir_ / "links");
    WriteText(dir_ / "real" / "bild.bmp", "old");
    // `first` reaches the file over two links, one relative and one absolute, while `dangling`
    // names a file that does not exist yet. A relative target counts from the folder of the link,
    // not from the working directory.
    fs::create_symlink("second", dir_ / "links" / "first");
    fs::create_symlink(dir_ / "real" / "bild.bmp", dir_ / "links" / "second");
    fs::create_symlink("../real/neu.bmp", dir_ / "links" / "dangling");

    Save(dir_ / "links" / "first", "new content");
    Save(dir_ / "links" / "dangling", "made");

    EXPECT_EQ(Read(dir_ / "real" / "bild.bmp"), "new content");
    EXPECT_EQ(Read(dir_ / "real" / "neu.bmp"), "made");
    // A rename onto the link's own name would have turned it into a regular file.
    for (const char* link : {"first", "second", "dangling"}) EXPECT_TRUE(fs::is_symlink(dir_ / "links" / link)) << link;
    EXPECT_EQ(Entries(dir_ / "links"), (std::set<std::string>{"dangling", "first", "second"}));
    EXPECT_EQ(Entries(dir_ / "real"), (std::set<std::string>{"bild.bmp", "neu.bmp"}));

    // A loop names no file at all.
    fs::create_symlink("loop-b", dir_ / "loop-a");
    fs::create_symlink("loop-a", dir_ / "loop-b");
    EXPECT_EQ(SaveErrno(dir_ / "loop-a", "x"), ELOOP);
    EXPECT_TRUE(fs::is_symlink(dir_ / "loop-a"));
}

TEST_F(AtomicFileTest, NeverReplacesWhatIsNotARegularFile) {
    fs::create_directory(dir_ / "ordner.bmp");
    WriteText(dir_ / "ordner.bmp" / "inside", "keep");
    ASSERT_EQ(mkfifo((dir_ / "fifo.bmp").c_str(), 0644), 0);
    const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socket_path = (dir_ / "socket.bmp").string();
    // Strictly less leaves room for the closing zero, which the zeroed struct already supplies.
    ASSERT_LT(socket_path.size(), sizeof address.sun_path);
    socket_path.copy(address.sun_path, socket_path.size());
    ASSERT_EQ(bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    // The name made by bind stays in the folder after the socket is closed.
    close(sock);
    fs::create_symlink("fifo.bmp", dir_ / "link-to-fifo.bmp");
    // A device like /dev/null; only root may make one.
    const bool device = mknod((dir_ / "null.bmp").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;

    struct Case {
        const char* name;
        mode_t type;  // of the name itself, which must stay
        int error_number;
    };
    // For link-to-fifo.bmp the error is about the FIFO it names, while the type checked afterwards
    // is that of the link.
    const Case cases[] = {
        {"ordner.bmp", S_IFDIR, EISDIR},
        {"fifo.bmp", S_IFIFO, EPERM},
        {"socket.bmp", S_IFSOCK, EPERM},
        {"link-to-fifo.bmp", S_IFLNK, EPERM},
        {"null.bmp", S_IFCHR, EPERM},
    };
    const std::set<std::string> before = Entries(dir_);
    for (const Case& c : cases) {
        // Even root may be refused mknod, for instance in a container, so its result decides here
        // and not kRoot.
        if (c.type == S_IFCHR && !device) continue;
        // Opening a FIFO for writing normally waits for a reader, so a save that simply opened its
        // target would hang here.
        EXPECT_EQ(SaveErrno(dir_ / c.name, "x"), c.error_number) << c.name;
        EXPECT_EQ(Lstat(dir_ / c.name).st_mode & S_IFMT, c.type) << c.name;
    }
    // Checked again after the loop because the FIFO was also a target by way of the link.
    EXPECT_EQ(Lstat(dir_ / "fifo.bmp").st_mode & S_IFMT, mode_t{S_IFIFO});
    EXPECT_EQ(Read(dir_ / "ordner.bmp" / "inside"), "keep");
    EXPECT_EQ(Entries(dir_), before);
}

TEST_F(AtomicFileTest, WriteProtectedFileIsRefused) {
    MakeFile(dir_ / "alt.bmp", "old", 0444);
    // The folder is writable for the test user, so the system would allow a rename over the file;
    // the refusal has to follow from the file's own mode. A child is needed because root is not
    // bound by mode bits.
    const int code = AsTestUser([&] { return SaveErrno(dir_ / "alt.bmp", "new"); });
    if (code == -1) GTEST_SKIP() << "cannot drop root's rights here";
    EXPECT_EQ(code, EACCES);
    EXPECT_EQ(Read(dir_ / "alt.bmp"), "old");
    EXPECT_EQ(Entries(dir_), std::set<std::string>{"alt.bmp"});
}

// A file the user may write in a folder the user may not: rewritten in place, and only once
// the whole content is there.
TEST_F(AtomicFileTest, WritableFileInAFolderThatIsNotIsRewrittenInPlace) {
    struct Case {
        std::size_t old_size, new_size;
    };
    // The odd 17 bytes keep the size from being a multiple of a round buffer size. In the second
    // case 3 MB of old bytes must be cut off after the 5 new ones.
    const Case cases[] = {
        {10, 3 * 1024 * 1024 + 17},  // grows over several buffers
        {3 * 1024 * 1024, 5},        // shrinks
    };
    for (const Case& c : cases) {
        // The size in the name keeps the cases apart: locked3145745 and locked5.
        const fs::path folder = dir_ / ("locked" + std::to_string(c.new_size));
        fs::create_directory(folder);
        if (kRoot) {
            ASSERT_EQ(chown(folder.c_str(), kNobody, kNobody), 0);
        }
        const fs::path path = folder / "bild.bmp";
        const std::string old_content(c.old_size, 'o');
        const std::string new_content = Pattern(c.new_size);
        MakeFile(path, old_content, 0640);
        // Locked only now, since a user other than root could not create the file in a folder of
        // mode 0555.
        ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
        const ino_t inode = Lstat(path).st_ino;

        const int code = AsTestUser([&] {
            try {
                {
                    // Leaves its block without Commit, so the old content must still be there;
                    // exit code 1 says it is not.
                    AtomicFile dropped(path.string());
                    dropped.Write(new_content);
                }
                if (Read(path) != old_content) return 1;
                AtomicFile file(path.string());
                // The large case is split into 4096 and 3141649 bytes. With 5 bytes the first call
                // takes them all and the second gets a length of zero, which must do no harm.
                const std::size_t first = std::min<std::size_t>(4096, new_content.size());
                file.Write(new_content.data(), first);
                file.Write(new_content.data() + first, new_content.size() - first);
                // All content has been handed over but not committed, so the target must still be
                // untouched.
                if (Read(path) != old_content) return 2;
                file.Commit();
                return 0;
            } catch (const FileError& e) {
                // Keeps error numbers apart from the codes 1 and 2 above: EACCES, 13, arrives as
                // 113.
                return 100 + e.error_number();
            }
        });
        if (code == -1) GTEST_SKIP() << "cannot drop root's rights here";
        EXPECT_EQ(code, 0) << c.new_size;
        // A plain comparison in EXPECT_TRUE keeps a failure from printing megabytes of text.
        EXPECT_TRUE(Read(path) == new_content) << c.new_size;
        const struct stat st = Lstat(path);
        // The same inode shows that the file was rewritten and not replaced by another one of the
        // same name.
        EXPECT_EQ(st.st_ino, inode);
        EXPECT_EQ(st.st_mode & 07777, 0640u);
        EXPECT_EQ(Entries(folder), std::set<std::string>{"bild.bmp"});
    }
}

TEST_F(AtomicFileTest, InPlaceRewriteThatCannotFitTouchesNothing) {
    const fs::path folder = dir_ / "locked";
    fs::create_directory(folder);
    if (kRoot) {
        ASSERT_EQ(chown(folder.c_str(), kNobody, kNobody), 0);
    }
    MakeFile(folder / "bild.bmp", "old", 0644);
    ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
    // Files may not grow beyond 4 KB, as on a full disk.
    const int code = AsTestUser([&] {
        // By default SIGXFSZ ends the process; ignored, it lets the write fail with an error that
        // can be reported. The limit itself holds for the child alone.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 1;
        try {
            Save(folder / "bild.bmp", Pattern(100000));
            return 0;
        } catch (const FileError& e) {
            // Exit codes: 0 the save went through, 1 the limit could not be set, 2 the failure
            // came in the write stage, 3 in another stage.
            return e.stage() == FileError::Stage::Write ? 2 : 3;
        }
    });
    if (code == -1) GTEST_SKIP() << "cannot drop root's rights here";
    EXPECT_EQ(code, 2);
    // The 100000 bytes must fail to fit before the first old byte is overwritten; otherwise the
    // start of the new content would stand here.
    EXPECT_EQ(Read(folder / "bild.bmp"), "old");
}

TEST_F(AtomicFileTest, NewFileTakesTheUmaskAndAReplacedFileKeepsItsModeAndOwner) {
    struct Case {
        const char* name;
        mode_t umask, old_mode;  // old_mode 0: no file before
        uid_t owner;             // of the old file
        mode_t expected;
    };
    // A new file gets 0666 without the umask bits: 0644 under 022, 0600 under 077. For a replaced
    // file the umask must not count: 0604 under 077 would otherwise become 0600.
    const Case cases[] = {
        {"new under 022", 022, 0, 0, 0644},
        {"new under 077", 077, 0, 0, 0600},
        {"replaced 0640", 022, 0640, geteuid(), 0640},
        {"replaced 0604 under 077", 077, 0604, geteuid(), 0604},
        {"replaced 0640 of another user", 022, 0640, kNobody, 0640},
    };
    for (const Case& c : cases) {
        if (c.owner != geteuid() && !kRoot) continue;  // only root may give a file away
        const fs::path path = dir_ / (std::string(c.name) + ".bmp");
        if (c.old_mode != 0) {
            WriteText(path, "old");
            ASSERT_EQ(chmod(path.c_str(), c.old_mode), 0);
            ASSERT_EQ(chown(path.c_str(), c.owner, c.owner == kNobody ? kNobody : getegid()), 0);
        }
        // The umask belongs to the whole process, so the former value is put back right after the
        // save.
        const mode_t saved = umask(c.umask);
        Save(path, "new");
        umask(saved);
        const struct stat st = Lstat(path);
        EXPECT_EQ(st.st_mode & 07777, c.expected) << c.name;
        if (c.old_mode != 0) {
            EXPECT_EQ(st.st_uid, c.owner) << c.name;
            EXPECT_EQ(st.st_gid, c.owner == kNobody ? kNobody : getegid()) << c.name;
        }
        EXPECT_EQ(Read(path), "new") << c.name;
    }
}

// The one entry in `dir` besides `except` while a write is open.
std::string TemporaryName(const fs::path& dir, const std::string& except = "") {
    // The default "" matches no entry, so nothing is taken out. With no entry left the expectation
    // fails and an empty name is returned.
    std::set<std::string> names = Entries(dir);
    names.erase(except);
    EXPECT_EQ(names.size(), 1u);
    return names.empty() ? "" : *names.begin();
}

TEST_F(AtomicFileTest, TemporaryNameFitsNameMaxForLongNames) {
    // The loop ends at 254 bytes, 127 characters of two bytes each; the 'x' makes it 255, the
    // longest name allowed.
    std::string multibyte;
    while (multibyte.size() < 253) multibyte += "\xC3\xA4";  // ä, so a cut may fall inside a character
    multibyte += "x";
    // A leading dot, ".orbasel-" and six random characters add 16 bytes to a name: 239 then gives
    // exactly 255, and 240 is the first that needs cutting.
    const std::string names[] = {std::string(239, 'a'), std::string(240, 'b'), std::string(248, 'c'),
                                 std::string(255, 'd'), multibyte};
    for (const std::string& name : names) {
        ASSERT_LE(name.size(), 255u);
        const fs::path path = dir_ / name;
        std::string temp;
        try {
            AtomicFile file(path.string());
            file.Write("content");
            // Must be read before Commit, after which only the target is left in the folder.
            temp = TemporaryName(dir_);
            file.Commit();
        } catch (const FileError& e) {
            ADD_FAILURE() << name.size() << ": " << e.what();
        }
        EXPECT_LE(temp.size(), 255u) << name.size();
        EXPECT_EQ(temp.substr(0, 1), ".") << name.size();
        EXPECT_NE(temp.find(".orbasel-"), std::string::npos) << temp;
        EXPECT_EQ(Read(path), "content") << name.size();
        EXPECT_EQ(Entries(dir_), std::set<std::string>{name});
        fs::remove(path);
    }

    // Two long names alike in their beginning get temporary names apart in more than the random part.
    const std::string first = std::string(250, 'e') + "1.bmp", second = std::string(250, 'e') + "2.bmp";
    AtomicFile a((dir_ / first).string());
    const std::string temp_a = TemporaryName(dir_);
    // `a` is still open, so both temporary files exist together and the name of the first has to
    // be excluded.
    AtomicFile b((dir_ / second).string());
    const std::string temp_b = TemporaryName(dir_, temp_a);
    ASSERT_EQ(temp_a.size(), temp_b.size());
    // Without the six random characters the names must still differ, since stale files are matched
    // to their target by that fixed part.
    EXPECT_NE(temp_a.substr(0, temp_a.size() - 6), temp_b.substr(0, temp_b.size() - 6));
}

TEST_F(AtomicFileTest, StaleTemporariesOfTheSameTargetAreRemoved) {
    std::string prefix, other_prefix;
    {
        // A writer that is opened and dropped shows the real temporary name, so the test need not
        // build it. The end of the block removes the file.
        AtomicFile probe((dir_ / "bild.bmp").string());
        prefix = TemporaryName(dir_);
    }
    {
        AtomicFile probe((dir_ / "andere.bmp").string());
        other_prefix = TemporaryName(dir_);
    }
    ASSERT_TRUE(Entries(dir_).empty());
    prefix.resize(prefix.size() - 6);
    other_prefix.resize(other_prefix.size() - 6);

    enum Kind { kFile, kFolder, kLink };
    // `removed` is true only where everything fits: a regular file, old, of the same user, and
    // named by the target's prefix plus exactly six letters or digits. Each other row breaks one
    // of these conditions.
    struct Case {
        std::string name;
        Kind kind;
        bool old, ours, removed;
    };
    const Case cases[] = {
        {prefix + "Stale1", kFile, true, true, true},
        {prefix + "Fresh1", kFile, false, true, false},     // may be another writer's, still at work
        {prefix + "Stale12", kFile, true, true, false},     // not our pattern
        {prefix + "Sta-e1", kFile, true, true, false},      // not our pattern
        {other_prefix + "Stale1", kFile, true, true, false},  // another target's
        {prefix + "Fold01", kFolder, true, true, false},
        {prefix + "Link01", kLink, true, true, false},
        {prefix + "Other1", kFile, true, false, false},     // another user's
    };
    const timespec hour_ago[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
    std::set<std::string> expected = {"bild.bmp"};
    for (const Case& c : cases) {
        if (!c.ours && !kRoot) continue;
        const fs::path p = dir_ / c.name;
        if (c.kind == kFile) WriteText(p, "stale");
        if (c.kind == kFolder) fs::create_directory(p);
        if (c.kind == kLink) fs::create_symlink("bild.bmp", p);
        if (!c.ours) {
            ASSERT_EQ(lchown(p.c_str(), kNobody, kNobody), 0);
        }
        if (c.old) {
            // The time is set last because writing the file would renew it. The link itself must
            // be aged: bild.bmp does not exist yet, so following the link would fail.
            ASSERT_EQ(utimensat(AT_FDCWD, p.c_str(), hour_ago, AT_SYMLINK_NOFOLLOW), 0);
        }
        if (!c.removed) expected.insert(c.name);
    }
    // An ordinary save of the target does the clearing; nothing else is called for it.
    Save(dir_ / "bild.bmp", "new");
    EXPECT_EQ(Entries(dir_), expected);
}

// The parameter is the number of the signal sent to the child.
class TemporaryFileCleanup : public AtomicFileTest, public ::testing::WithParamInterface<int> {};

// A child writes a big file slowly and is stopped by the signal half way.
TEST_P(TemporaryFileCleanup, StoppingSignalRemovesTheTemporaryFile) {
    const int signal_number = GetParam();
    const fs::path path = dir_ / "gross.bmp";
    WriteText(path, "old");
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        close(ready[0]);
        // The tests may have been started with one of these ignored, as nohup does with SIGHUP,
        // and fork hands that on. The child has to start from the default action.
        for (const int s : {SIGINT, SIGTERM, SIGHUP}) std::signal(s, SIG_DFL);
        InstallTemporaryFileCleanup();
        const std::string chunk(1 << 20, 'x');
        AtomicFile file(path.string());
        // 420 rounds of 10 ms last at least 4.2 seconds, so the signal arrives while the file is
        // still being written.
        for (int i = 0; i < 420; ++i) {
            file.Write(chunk);
            // Reports after the second chunk, so the temporary file exists and 2 MB were written
            // before the parent acts.
            if (i == 1 && write(ready[1], "w", 1) != 1) _exit(2);
            usleep(10000);
        }
        _exit(1);  // the signal should have ended it before
    }
    // With the parent's copy of the write end closed, read returns 0 instead of waiting for ever
    // if the child dies early.
    close(ready[1]);
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    close(ready[0]);
    EXPECT_EQ(Entries(dir_).size(), 2u);  // the temporary file is there
    kill(pid, signal_number);
    int status = 0;
    waitpid(pid, &status, 0);
    // The child must die of the signal itself, not exit from a handler, so that its parent sees
    // the true cause.
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), signal_number);
    EXPECT_EQ(Entries(dir_), std::set<std::string>{"gross.bmp"});
    EXPECT_EQ(Read(path), "old");
}

// The suffix becomes INT, TERM or HUP, made only of characters that a test name may contain.
INSTANTIATE_TEST_SUITE_P(Signals, TemporaryFileCleanup, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

}  // namespace
}  // namespace orbasel
