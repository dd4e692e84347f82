// The batch tool end to end: real files in a temporary folder, the real binary for exit codes.
#include "batch/batch.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

#include "../../bench/flatten_page.h"
#include "colour/bitmap32.h"
#include "passes/directions.h"
#include "picture/formats.h"
#include "picture/picture_file.h"

namespace fs = std::filesystem;

namespace orbasel {
namespace {

// Gives each test an empty folder of its own and runs the batch tool inside the test process. Run
// leaves the tool's two output texts in out_ and err_; the helpers write small pictures and read
// results back as bytes or as pixel values.
class BatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep tests that run at the same time in separate
        // folders.
        dir_ = fs::temp_directory_path() / ("orbasel-batch-" + std::to_string(getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that was killed leaves its folder behind, and process ids come round again, so old
        // contents are cleared before the test starts.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

    // Every call replaces out_ and err_, so a test has to check them before its next Run. The
    // final false says that standard error is no terminal, which keeps the progress line out of
    // err_.
    int Run(std::vector<std::string> args) {
        std::ostringstream out, err;
        const int rc = RunBatch(args, out, err, false);
        out_ = out.str();
        err_ = err.str();
        return rc;
    }

    // A file that cannot be opened reads as an empty string, so tests that depend on a file being
    // there compare with known contents or check that it exists.
    static std::string Bytes(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static void WriteBytes(const std::string& path, const std::string& bytes) {
        // The stream is a temporary: it is closed at the end of this statement, so the bytes are
        // in the file before the caller goes on.
        std::ofstream(path, std::ios::binary) << bytes;
    }

    // A W x H picture from a list of pixel values, row by row.
    std::string MakePicture(const std::string& name, int w, int h, std::initializer_list<std::uint32_t> px) {
        // The list must hold at least w times h values, since the iterator is not checked against
        // its end. Values are 0xAARRGGBB: 0xFFFF0000 is opaque red.
        TBitmap32 b;
        b.SetSize(w, h);
        auto it = px.begin();
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) b.WritePixel(x, y, TColor32{*it++});
        SavePictureFile(b, Path(name));
        return Path(name);
    }

    // Top row first, each from left to right, in the same form MakePicture takes. The file goes
    // through the program's own reader, so tests of exact file contents use Bytes instead.
    static std::vector<std::uint32_t> Pixels(const std::string& path) {
        TBitmap32 b;
        LoadPictureFile(b, path);
        std::vector<std::uint32_t> v;
        for (int y = 0; y < b.Height(); ++y)
            for (int x = 0; x < b.Width(); ++x) v.push_back(b.ReadPixel(x, y).value);
        return v;
    }

    fs::path dir_;
    std::string out_, err_;
};

// Low byte first, as BMP headers store numbers: Le16(0x1234) gives 34 12 and Le32(54) gives 36 00
// 00 00. The braces make a string of exactly two characters, so zero bytes are kept.
std::string Le16(unsigned v) { return {static_cast<char>(v), static_cast<char>(v >> 8)}; }
std::string Le32(unsigned v) { return Le16(v & 0xFFFF) + Le16(v >> 16); }

// Help is a result, not an error: it goes to standard output and leaves standard error empty.
TEST_F(BatchTest, HelpPrintsUsageAndSucceeds) {
    EXPECT_EQ(Run({"--help"}), 0);
    EXPECT_NE(out_.find("--anti-line"), std::string::npos);
    EXPECT_TRUE(err_.empty());
}

// Exit code 2 stands for a command line that cannot be carried out, 1 for a run that failed on a
// file. A missing second picture for --multiply is found with the command line, so it counts as 2,
// unlike a missing input.
TEST_F(BatchTest, UsageErrorsNameTheProblemAndWriteNothing) {
    const std::string in = MakePicture("in.bmp", 1, 1, {0xFF000000});
    const std::string out = Path("out.bmp");
    struct Case {
        std::vector<std::string> args;
        // Part of the message that has to appear: the offending argument, or the name of the one
        // that is absent.
        const char* names;
    };
    // With "--sw" directly before the output, the output path is taken for the threshold, so the
    // message has to name the option. "12x" shows that a number followed by other characters is
    // refused as a whole.
    const Case cases[] = {
        {{}, "EINGABE"},
        {{in}, "AUSGABE"},
        {{in, "--sw", "256", out}, "256"},
        {{in, "--sw", "-1", out}, "-1"},
        {{in, "--sw", "12x", out}, "12x"},
        {{in, "--sw", out}, "--sw"},
        {{in, "--replace", "#00000", "#FFFFFF", out}, "#00000"},
        {{in, "--swap", "red", "#FFFFFF", out}, "red"},
        {{in, "--anti-line", "sideways", "#000000", out}, "sideways"},
        {{in, "--anti-escape", "#000000", out}, "ESCAPE"},
        {{in, "--multiply", Path("missing.bmp"), out}, "missing.bmp: Datei nicht gefunden"},
        {{in, "--multiply", Path("kein/linien.bmp"), out}, "kein/linien.bmp: Ordner nicht gefunden"},
        {{in, "--frobnicate", out}, "--frobnicate"},
        {{in, "extra", out}, "extra"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Run(c.args), 2) << c.names;
        EXPECT_NE(err_.find(c.names), std::string::npos) << err_;
        EXPECT_NE(err_.find("Aufruf:"), std::string::npos);
        // No case may create the output, so a file left by one case would make all later ones fail
        // too.
        EXPECT_FALSE(fs::exists(out)) << c.names;
    }
}

// Three ways to fail while reading: broken contents, no file, and an absent file with the
// extension .png. The output that was there before must survive each of them. The two files
// written here are the only ones allowed in the folder at the end.
TEST_F(BatchTest, UnreadableInputFailsWithExitOneAndKeepsTheOldOutput) {
    const std::string out = Path("out.bmp");
    WriteBytes(out, "old content");
    WriteBytes(Path("broken.bmp"), "BM this is not a bitmap");
    for (const std::string& input : {Path("broken.bmp"), Path("absent.bmp"), Path("picture.png")}) {
        EXPECT_EQ(Run({input, out}), 1) << input;
        EXPECT_NE(err_.find(input), std::string::npos) << err_;
        EXPECT_EQ(Bytes(out), "old content");
    }
    // No temporary file is left behind either.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2);
}

// The input is readable, so the failure comes from creating the output in a folder that does not
// exist. That is exit code 1, not a usage error.
TEST_F(BatchTest, UnwritableOutputFailsWithExitOne) {
    const std::string in = MakePicture("in.bmp", 1, 1, {0xFF000000});
    EXPECT_EQ(Run({in, Path("no/such/folder/out.bmp")}), 1);
    EXPECT_NE(err_.find("kann nicht erstellt werden"), std::string::npos) << err_;
}

TEST_F(BatchTest, ConvertsA24BitBitmapWithOpaqueAlpha) {
    // 2 x 2, 24 bits, bottom-up, rows padded to 8 bytes.
    std::string bmp = "BM" + Le32(54 + 16) + Le32(0) + Le32(54) + Le32(40) + Le32(2) + Le32(2) + Le16(1) + Le16(24) +
                      Le32(0) + Le32(16) + Le32(0) + Le32(0) + Le32(0) + Le32(0);
    // The length 8 is given because the literal contains zero bytes, at which a plain conversion
    // to a string would stop. Each pixel is blue, green, red: 00 00 FF is red. Two pixels take 6
    // bytes and two more fill the row up to 8.
    bmp += std::string("\x00\x00\xFF" "\x00\xFF\x00" "\x00\x00", 8);  // bottom row: red, green
    bmp += std::string("\xFF\x00\x00" "\xFF\xFF\xFF" "\x00\x00", 8);  // top row: blue, white
    WriteBytes(Path("in.bmp"), bmp);
    ASSERT_EQ(Run({Path("in.bmp"), Path("out.bmp")}), 0) << err_;
    // The file stores the bottom row first but the picture is read from the top, so blue and white
    // come before red and green. The format has no alpha, and each pixel gets 0xFF.
    EXPECT_EQ(Pixels(Path("out.bmp")), (std::vector<std::uint32_t>{0xFF0000FF, 0xFFFFFFFF, 0xFFFF0000, 0xFF00FF00}));
}

TEST_F(BatchTest, ConvertsAn8BitRunLengthBitmap) {
    // 4 x 2, RLE8: palette black, red; bottom row "0 0 1 1", top row "1 1 1 1".
    const std::string palette = Le32(0x000000) + Le32(0xFF0000);
    // Pairs of count and palette index: 02 00 is two black pixels and 02 01 two red ones, 00 00
    // ends the row, 04 01 is four red pixels and 00 01 ends the picture. These 10 bytes follow 54
    // bytes of headers and 8 bytes of palette, hence the offset 54 + 8.
    const std::string data = std::string("\x02\x00\x02\x01\x00\x00\x04\x01\x00\x01", 10);
    std::string bmp = "BM" + Le32(54 + 8 + 10) + Le32(0) + Le32(54 + 8) + Le32(40) + Le32(4) + Le32(2) + Le16(1) +
                      Le16(8) + Le32(1) + Le32(10) + Le32(0) + Le32(0) + Le32(2) + Le32(0) + palette + data;
    WriteBytes(Path("in.bmp"), bmp);
    ASSERT_EQ(Run({Path("in.bmp"), Path("out.bmp")}), 0) << err_;
    EXPECT_EQ(Pixels(Path("out.bmp")), (std::vector<std::uint32_t>{0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 0xFFFF0000,
                                                                   0xFF000000, 0xFF000000, 0xFFFF0000, 0xFFFF0000}));
}

// Alpha 0x00, 0x80 and 0xFF cover clear, partial and opaque. With no step on the command line, the
// output must be the input byte for byte, as both were written by the same writer.
TEST_F(BatchTest, KeepsTheAlphaOfA32BitBitmap) {
    const std::string in = MakePicture("in.bmp", 3, 1, {0x00FFFFFF, 0x80102030, 0xFF000000});
    ASSERT_EQ(Run({in, Path("out.bmp")}), 0) << err_;
    EXPECT_EQ(Bytes(Path("out.bmp")), Bytes(in));
}

// The reference decoder with the same settings: floating-point inverse DCT, fancy upsampling.
// Both sides use the system's libjpeg-turbo, so they agree exactly.
TEST_F(BatchTest, ConvertsAJpegLikeDjpegWithTheFloatingPointTransform) {
    // The largest difference allowed for one colour value; 0 demands equality. The loop still
    // gathers the worst difference, so a failure tells how far apart the two decoders are.
    constexpr int kTolerance = 0;
    const char* data = std::getenv("ORBASEL_TESTDATA");
    if (!data) GTEST_SKIP() << "shared test pictures not found (ORBASEL_TESTDATA)";
    if (std::system("command -v djpeg >/dev/null 2>&1") != 0) GTEST_SKIP() << "djpeg not installed";
    for (const char* name : {"testimgp.jpg", "testimggray.jpg", "testimgfst100.jpg"}) {
        const fs::path jpeg = fs::path(data) / "libjpeg-turbo-history" / name;
        // A picture missing from the collection is passed over, and the others are still compared.
        if (!fs::exists(jpeg)) continue;
        ASSERT_EQ(Run({jpeg.string(), Path("out.bmp")}), 0) << err_;
        const std::string pnm = Path("ref.pnm");
        // With -pnm, djpeg writes P6 for a colour picture and P5 for a grey one, which gives three
        // samples or one for each pixel.
        ASSERT_EQ(std::system(("djpeg -dct float -pnm '" + jpeg.string() + "' > '" + pnm + "'").c_str()), 0);
        // P6 or P5, width, height, 255, one white-space byte, then the samples.
        std::istringstream head(Bytes(pnm));
        std::string magic;
        int w = 0, h = 0, max = 0;
        head >> magic >> w >> h >> max;
        // After the last number the stream stands on the single white-space byte, and + 1 steps
        // over it. Skipping white space in general would be wrong, because the first samples may
        // have the same values as blanks or line ends.
        const std::string samples = head.str().substr(static_cast<std::size_t>(head.tellg()) + 1);
        const int channels = magic == "P6" ? 3 : 1;
        ASSERT_EQ(samples.size(), std::size_t(w) * h * channels) << name;
        const auto out = Pixels(Path("out.bmp"));
        ASSERT_EQ(out.size(), std::size_t(w) * h) << name;
        int worst = 0;
        for (std::size_t i = 0; i < out.size(); ++i) {
            ASSERT_EQ(out[i] >> 24, 0xFFu) << name;
            for (int c = 0; c < 3; ++c) {
                // The shift is 16, 8 and 0 for c = 0, 1 and 2, so red, green and blue come in the
                // order of the samples. For a grey picture all three are compared with the one
                // grey sample.
                const int ours = static_cast<int>(out[i] >> (16 - 8 * c) & 0xFF);
                const int ref = static_cast<unsigned char>(samples[i * channels + (channels == 3 ? c : 0)]);
                worst = std::max(worst, std::abs(ours - ref));
            }
        }
        EXPECT_LE(worst, kTolerance) << name;
    }
}

TEST_F(BatchTest, StepsRunInOrder) {
    // Red becomes white, then white and black swap: the order decides the result.
    const std::string in = MakePicture("in.bmp", 3, 1, {0xFFFF0000, 0xFF000000, 0xFFFFFFFF});
    ASSERT_EQ(Run({in, "--replace", "#FF0000", "#FFFFFF", "--swap", "#FFFFFF", "#000000", Path("out.bmp")}), 0) << err_;
    // The other order would give another result: swapping first makes red, white, black, and
    // replacing red then gives white, white, black.
    EXPECT_EQ(Pixels(Path("out.bmp")), (std::vector<std::uint32_t>{0xFF000000, 0xFFFFFFFF, 0xFF000000}));
}

TEST_F(BatchTest, EachStepChangesThePicture) {
    // A black vertical line between red and blue, one white gap pixel in a black row below.
    const std::string in = MakePicture("in.bmp", 3, 1, {0xFFFF0000, 0xFF000000, 0xFF0000FF});
    const std::string white = MakePicture("white.bmp", 3, 1, {0xFF808080, 0xFFFFFFFF, 0xFFFFFFFF});
    const std::string gap = MakePicture("gap.bmp", 3, 1, {0xFF000000, 0xFFFFFFFF, 0xFF000000});
    struct Case {
        std::vector<std::string> args;
        std::vector<std::uint32_t> expected;
    };
    // Multiplying red 0xFF by grey 0x80 gives 0x80, and white leaves a pixel as it was. Marking
    // turns the pixels of other colours grey with alpha 0: red becomes 0x3C and blue 0x14.
    // Anti-line to the right gives the black pixel the red at its left, and to the left the blue
    // at its right.
    const Case cases[] = {
        {{in, "--sw", "128"}, {0x00000000, 0x00000000, 0x00000000}},
        {{in, "--anti-line", "right", "#000000"}, {0xFFFF0000, 0xFFFF0000, 0xFF0000FF}},
        {{in, "--anti-line", "left", "#000000"}, {0xFFFF0000, 0xFF0000FF, 0xFF0000FF}},
        {{in, "--anti-line", "auto-a", "#000000"}, {0xFFFF0000, 0xFFFF0000, 0xFF0000FF}},
        {{in, "--multiply", white}, {0xFF800000, 0xFF000000, 0xFF0000FF}},
        {{in, "--mark", "#000000", "#00FF00"}, {0x003C3C3C, 0xFF00FF00, 0x00141414}},
        {{gap, "--anti-escape", "#000000", "#FF0000"}, {0xFF000000, 0xFFFF0000, 0xFF000000}},
    };
    for (const auto& c : cases) {
        auto args = c.args;
        // The output path is added here, so the rows above hold only the input and the step.
        // args[1] is then the option, which names the failing row.
        args.push_back(Path("out.bmp"));
        ASSERT_EQ(Run(args), 0) << args[1] << ": " << err_;
        EXPECT_EQ(Pixels(Path("out.bmp")), c.expected) << args[1] << " " << args[2];
    }
}

// The colour moves the way the name says, so the centre takes the neighbour on the opposite side:
// "right" takes 0x40 from the left and "down-right" takes 0x10 from the top left corner.
TEST_F(BatchTest, EveryAntiLineNameIsInTheHelpAndHasItsOwnEffect) {
    // A black centre in eight distinct colours: one pass gives it the colour of one neighbour.
    const std::string ring = MakePicture("ring.bmp", 3, 3,
                                         {0xFF000010, 0xFF000020, 0xFF000030,  //
                                          0xFF000040, 0xFF000000, 0xFF000060,  //
                                          0xFF000070, 0xFF000080, 0xFF000090});
    // Two black pixels right of red: one pass to the right fills one, AUTO A runs on until both
    // are gone; the diagonal cycle of AUTO B finds no neighbour in a single row.
    const std::string strip = MakePicture("strip.bmp", 3, 1, {0xFFFF0000, 0xFF000000, 0xFF000000});
    // The ring as it should look afterwards: the eight outer pixels unchanged, only the centre
    // filled.
    auto ring_with_centre = [](std::uint32_t centre) {
        return std::vector<std::uint32_t>{0xFF000010, 0xFF000020, 0xFF000030, 0xFF000040, centre,
                                          0xFF000060, 0xFF000070, 0xFF000080, 0xFF000090};
    };
    struct Case {
        const char* name;
        std::string picture;
        std::vector<std::uint32_t> expected;
    };
    // On the ring, auto-a ends like "right" and auto-b like "down-right". The strip rows tell
    // these pairs apart, as one pass leaves the last pixel black and auto-a fills it.
    const Case cases[] = {
        {"right", ring, ring_with_centre(0xFF000040)},
        {"left", ring, ring_with_centre(0xFF000060)},
        {"down", ring, ring_with_centre(0xFF000020)},
        {"up", ring, ring_with_centre(0xFF000080)},
        {"down-right", ring, ring_with_centre(0xFF000010)},
        {"down-left", ring, ring_with_centre(0xFF000030)},
        {"up-right", ring, ring_with_centre(0xFF000070)},
        {"up-left", ring, ring_with_centre(0xFF000090)},
        {"auto-a", ring, ring_with_centre(0xFF000040)},
        {"auto-b", ring, ring_with_centre(0xFF000010)},
        {"right", strip, {0xFFFF0000, 0xFFFF0000, 0xFF000000}},
        {"auto-a", strip, {0xFFFF0000, 0xFFFF0000, 0xFFFF0000}},
        {"auto-b", strip, {0xFFFF0000, 0xFF000000, 0xFF000000}},
    };
    ASSERT_EQ(Run({"--help"}), 0);
    std::istringstream help(out_);
    // Split at white space, so a name counts only when it stands alone in the help: "right" inside
    // "down-right" does not match.
    const std::set<std::string> words{std::istream_iterator<std::string>(help), {}};
    std::set<std::string> names;
    for (const auto& c : cases) {
        names.insert(c.name);
        EXPECT_TRUE(words.count(c.name)) << c.name;
        ASSERT_EQ(Run({c.picture, "--anti-line", c.name, "#000000", Path("out.bmp")}), 0) << c.name << ": " << err_;
        EXPECT_EQ(Pixels(Path("out.bmp")), c.expected) << c.name << " on " << c.picture;
    }
    // The set counts a name once, however many rows use it: thirteen rows give ten names. The sum
    // is the table of directions plus the two automatic modes, so a direction added to the table
    // without a row here fails the test.
    EXPECT_EQ(names.size(), kAntiLineDirections.size() + 2);
}

TEST_F(BatchTest, ColourTableNamesTheInputAndGoesToStandardOutput) {
    const std::string in = MakePicture("katze.bmp", 2, 1, {0xFFFFFFFF, 0xFF000000});
    // The table is written with one byte for the Ü, 0xDC, and not as UTF-8. The input's name
    // appears in capitals and without its folder. The line of 25 equals signs is as long as the
    // title, 16 characters plus the 9 of KATZE.BMP, and each colour number is filled up to three
    // digits.
    const std::string expected = "FARBTABELLE F\xDCR KATZE.BMP\r\n" + std::string(25, '=') +
                                 "\r\n\r\nDezimale Farbwerte\t\tBedeutung\r\n" + std::string(64, '-') +
                                 "\r\nR=255 G=255 B=255\t\t\r\nR=000 G=000 B=000\t\t\r\n";
    // A single "-" sends the table to standard output. With a path, as in the second run, standard
    // output stays empty and the file holds the same bytes.
    ASSERT_EQ(Run({in, "--colour-table", "-", Path("out.bmp")}), 0) << err_;
    EXPECT_EQ(out_, expected);
    ASSERT_EQ(Run({in, "--colour-table", Path("table.txt"), Path("out.bmp")}), 0) << err_;
    EXPECT_EQ(Bytes(Path("table.txt")), expected);
    EXPECT_TRUE(out_.empty());
}

// Starts the built program through the shell, because RunBatch returning a number does not show
// that the process ends with it.
TEST_F(BatchTest, TheProgramReportsExitCodes) {
    const std::string in = MakePicture("in.bmp", 1, 1, {0xFF000000});
    auto status = [](const std::string& cmd) {
        const int rc = std::system((cmd + " >/dev/null 2>&1").c_str());
        // system returns a wait status, not the exit code. A program ended by a signal has no exit
        // code and gives -1, which matches none of the expected values.
        return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    };
    const std::string exe = ORBASEL_BATCH_EXE;
    EXPECT_EQ(status(exe + " --help"), 0);
    EXPECT_EQ(status(exe + " '" + in + "' '" + Path("out.bmp") + "'"), 0);
    EXPECT_EQ(status(exe + " '" + Path("none.bmp") + "' '" + Path("out2.bmp") + "'"), 1);
    EXPECT_EQ(status(exe + " '" + in + "' --sw 999 '" + Path("out3.bmp") + "'"), 2);
    EXPECT_EQ(Bytes(Path("out.bmp")), Bytes(in));
}


// Standard error of the real program; the exit status in `rc`.
std::string ProgramErrors(const std::string& args, int& rc, const std::string& before = "") {
    // The order of the redirections matters. Standard error is first sent to the pipe, and only
    // then does standard output go to /dev/null; the other way round both would vanish. The text
    // in before is put in front of the command, for example to set a limit or remove variables.
    const std::string cmd = before + " '" + std::string(ORBASEL_BATCH_EXE) + "' " + args + " 2>&1 >/dev/null";
    FILE* pipe = popen(cmd.c_str(), "r");
    std::string text;
    char buffer[4096];
    while (const std::size_t n = fread(buffer, 1, sizeof buffer, pipe)) text.append(buffer, n);
    // The pipe has to be read to its end before this call, which waits for the program. Its result
    // is a wait status, to be unpacked like that of system.
    const int status = pclose(pipe);
    rc = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return text;
}

// Each page has its own number in the blue of the second pixel, so a result written under another
// page's name is noticed. Page 3, for example, must end as white and 0xFF000003.
TEST_F(BatchTest, ChapterWritesEveryResultUnderItsOwnNameWithAnyNumberOfWorkers) {
    fs::create_directories(dir_ / "a");
    fs::create_directories(dir_ / "fertig");
    std::vector<std::string> inputs;
    for (int i = 0; i < 5; ++i)
        inputs.push_back(MakePicture("a/seite" + std::to_string(i) + ".bmp", 2, 1,
                                     {0xFFFF0000, 0xFF000000 + static_cast<std::uint32_t>(i)}));
    // One worker, fewer workers than the five files, and more workers than files.
    for (const char* jobs : {"1", "3", "8"}) {
        std::vector<std::string> args{"--replace", "FF0000", "#FFFFFF", "--jobs", jobs, "--output-dir", Path("fertig")};
        args.insert(args.end(), inputs.begin(), inputs.end());
        ASSERT_EQ(Run(args), 0) << err_;
        EXPECT_EQ(err_, "");
        for (int i = 0; i < 5; ++i) {
            const std::string out = Path("fertig/seite" + std::to_string(i) + ".bmp");
            EXPECT_EQ(Pixels(out), (std::vector<std::uint32_t>{0xFFFFFFFF, 0xFF000000 + static_cast<std::uint32_t>(i)}))
                << jobs << " " << out;
            // Removed so that the next number of workers cannot pass on results of the round
            // before.
            fs::remove(out);
        }
    }
    // A JPEG's result is a .bmp of its name; without --jobs every core works.
    const char* data = std::getenv("ORBASEL_TESTDATA");
    const fs::path jpeg = fs::path(data ? data : "") / "libjpeg-turbo-history/testimgp.jpg";
    if (data && fs::exists(jpeg)) {
        ASSERT_EQ(Run({"--output-dir", Path("fertig"), jpeg.string(), inputs[0]}), 0) << err_;
        // No step is given, so the result must have exactly the pixels read from the JPEG itself.
        EXPECT_EQ(Pixels(Path("fertig/testimgp.bmp")), Pixels(jpeg.string()));
    }
}

TEST_F(BatchTest, ChapterShowsOneProgressLineOnATerminalOnly) {
    fs::create_directories(dir_ / "fertig");
    const std::string a = MakePicture("a.bmp", 1, 1, {0xFF000000});
    const std::string b = MakePicture("b.bmp", 1, 1, {0xFF000000});
    std::ostringstream out, err;
    // Calls RunBatch directly, because Run always passes false for the terminal flag.
    ASSERT_EQ(RunBatch({"--sw", "5", "--output-dir", Path("fertig"), a, b}, out, err, true), 0);
    const std::string shown = err.str();
    EXPECT_NE(shown.find("2 von 2 Dateien fertig"), std::string::npos) << shown;
    EXPECT_NE(shown.find(a), std::string::npos) << shown;
    EXPECT_EQ(shown.find('\n'), std::string::npos) << "one line, redrawn";
    // The carriage return goes back to the start of the line and the escape sequence erases to its
    // end, so the progress text does not stay on the screen.
    EXPECT_TRUE(shown.ends_with("\r\x1b[K")) << "cleared at the end";
    ASSERT_EQ(RunBatch({"--quiet", "--sw", "5", "--output-dir", Path("fertig"), a, b}, out, err, true), 0);
    // The same work without a terminal: nothing may be written, or a log file would fill with
    // progress text.
    ASSERT_EQ(Run({"--sw", "5", "--output-dir", Path("fertig"), a, b}), 0);
    EXPECT_EQ(err_, "");
}

// The failing files stand between two good ones, so the last result shows that the run went on
// after them. One failure is enough for exit code 1, though the good results are kept.
TEST_F(BatchTest, ChapterGoesOnPastFailingFilesAndNamesEveryOne) {
    fs::create_directories(dir_ / "fertig");
    const std::string good1 = MakePicture("gut1.bmp", 1, 1, {0xFF000000});
    const std::string good2 = MakePicture("gut2.bmp", 1, 1, {0xFF000000});
    WriteBytes(Path("kaputt.bmp"), "BM kein Bild");
    const std::string missing = Path("fehlt.bmp");
    ASSERT_EQ(Run({"--jobs", "2", "--output-dir", Path("fertig"), good1, Path("kaputt.bmp"), missing, good2}), 1);
    EXPECT_EQ(Bytes(Path("fertig/gut1.bmp")), Bytes(good1));
    EXPECT_EQ(Bytes(Path("fertig/gut2.bmp")), Bytes(good2));
    EXPECT_FALSE(fs::exists(Path("fertig/kaputt.bmp")));
    EXPECT_NE(err_.find("orbasel-batch: " + missing + ": Datei nicht gefunden\n"), std::string::npos) << err_;
    // The text ends in a line break at size - 1, so the search starts one character before it and
    // finds the break that ends the line above. If there is only one line, npos + 1 wraps to 0 and
    // the whole text is taken.
    const std::string last = err_.substr(err_.rfind('\n', err_.size() - 2) + 1);
    // The summary lists the failed files in the order of the command line, even though two workers
    // may finish them in another order.
    EXPECT_EQ(last, "orbasel-batch: 2 von 4 Dateien fehlgeschlagen: " + Path("kaputt.bmp") + ", " + missing + "\n");
}

// The second picture of --multiply serves every file of a chapter; when it cannot be read, every
// file fails alike and none is written.
TEST_F(BatchTest, ChapterMultipliesEveryFileWithTheOneSecondPicture) {
    fs::create_directories(dir_ / "fertig");
    const std::string second = MakePicture("linien.bmp", 2, 1, {0xFF808080, 0xFF000000});
    std::vector<std::string> pages;
    for (int i = 0; i < 3; ++i)
        pages.push_back(MakePicture("seite" + std::to_string(i) + ".bmp", 2, 1, {0xFFFFFFFF, 0xFF102030 + static_cast<std::uint32_t>(i)}));
    std::vector<std::string> args{"--multiply", second, "--jobs", "3", "--output-dir", Path("fertig")};
    args.insert(args.end(), pages.begin(), pages.end());
    ASSERT_EQ(Run(args), 0) << err_;
    for (int i = 0; i < 3; ++i) {
        // The same page run alone is the reference, so this test needs no multiplied values of its
        // own and checks only that sharing the second picture changes nothing.
        ASSERT_EQ(Run({pages[static_cast<std::size_t>(i)], "--multiply", second, Path("einzeln.bmp")}), 0) << err_;
        EXPECT_EQ(Bytes(Path("fertig/seite" + std::to_string(i) + ".bmp")), Bytes(Path("einzeln.bmp"))) << i;
        // Cleared because the failing run below is checked for leaving no result in this folder.
        fs::remove(Path("fertig/seite" + std::to_string(i) + ".bmp"));
    }
    // The path stays the same and only the contents break, so the arguments from above can be used
    // again. The file exists, so this is a failed run with exit code 1 and not a usage error.
    WriteBytes(second, "BM kein Bild");
    ASSERT_EQ(Run(args), 1);
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(fs::exists(Path("fertig/seite" + std::to_string(i) + ".bmp"))) << i;
    EXPECT_NE(err_.find("3 von 3 Dateien fehlgeschlagen"), std::string::npos) << err_;
}

// Everything here has to be refused before the first file is written. Otherwise a chapter could
// lose a page halfway through, with some results already in place.
TEST_F(BatchTest, ChapterRunsThatWouldOverwriteAFileAreUsageErrors) {
    fs::create_directories(dir_ / "a");
    fs::create_directories(dir_ / "b");
    fs::create_directories(dir_ / "fertig");
    const std::string ax = MakePicture("a/x.bmp", 1, 1, {0xFF000000});
    const std::string bx = MakePicture("b/x.bmp", 1, 1, {0xFF000000});
    const std::string ay = MakePicture("a/y.bmp", 1, 1, {0xFF000000});
    // The contents need not be a JPEG: the run is refused by the names alone, as x.jpg and x.bmp
    // would both become x.bmp.
    WriteBytes(Path("a/x.jpg"), "jpeg");
    // A link that points to itself, so following it never reaches a folder. It must get its own
    // message and not be reported as missing.
    fs::create_symlink("schleife", dir_ / "schleife");
    const std::string ax_bytes = Bytes(ax);
    struct Case {
        std::vector<std::string> args;
        std::string names;
    };
    // "b/../a/." is the folder a in another spelling, so folders have to be compared by what they
    // are and not by their text. In the --multiply row the input b/x.bmp would be written to
    // a/x.bmp, which is the second picture itself.
    const Case cases[] = {
        {{"--output-dir", Path("fertig"), ax, bx}, "fertig/x.bmp"},
        {{"--output-dir", Path("fertig"), ax, Path("a/x.jpg")}, "fertig/x.bmp"},
        {{"--sw", "5", "--output-dir", Path("a"), ax}, "Eingabe"},
        {{"--sw", "5", "--output-dir", Path("b/../a/."), ay}, "Eingabe"},
        {{"--multiply", ax, "--output-dir", Path("a"), Path("b/x.bmp")}, "--multiply"},
        {{"--colour-table", Path("t.txt"), "--output-dir", Path("fertig"), ax}, "--colour-table"},
        {{"--output-dir", Path("nirgends"), ax}, "Ordner \"" + Path("nirgends") + "\" nicht gefunden"},
        {{"--output-dir", Path("a/y.bmp/b"), ax}, "Ordner \"" + Path("a/y.bmp/b") + "\" nicht gefunden"},
        // Something is there, but no folder to write into.
        {{"--output-dir", ay, ax}, "\"" + ay + "\" ist kein Ordner"},
        {{"--output-dir", Path("schleife"), ax}, "Ordner \"" + Path("schleife") + "\": Zu viele symbolische Verknüpfungen"},
        {{"--output-dir", Path("fertig")}, "DATEI"},
        {{"--jobs", "0", "--output-dir", Path("fertig"), ax}, "--jobs"},
        {{"--jobs", "2", ax, Path("out.bmp")}, "--jobs"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Run(c.args), 2) << c.names << ": " << err_;
        EXPECT_NE(err_.find(c.names), std::string::npos) << err_;
        // No row may leave a file in this folder, not even those that use it as a proper output
        // folder, so the check holds after each of them.
        EXPECT_TRUE(fs::is_empty(dir_ / "fertig")) << c.names;
        EXPECT_EQ(Bytes(ax), ax_bytes) << c.names;
    }
}

// A table written in the middle of a run must not destroy what the run still reads or writes.
TEST_F(BatchTest, ATableOverAFileOfTheRunIsAUsageError) {
    const std::string in = MakePicture("in.bmp", 1, 1, {0xFF000000});
    const std::string second = MakePicture("linien.bmp", 1, 1, {0xFFFFFFFF});
    const std::string in_bytes = Bytes(in), second_bytes = Bytes(second);
    // A relative link target is looked up from the link's own folder, so this leads to in.bmp
    // beside it.
    fs::create_symlink("in.bmp", dir_ / "verweis.bmp");
    fs::create_directories(dir_ / "sub");
    const std::string out = Path("out.bmp");
    // The clashing file is reached by the same text, through "sub/..", through "./" and through a
    // link. The output and t.txt do not exist yet, so a comparison that works only for existing
    // files would miss them.
    const std::vector<std::vector<std::string>> cases = {
        {in, "--colour-table", in, "--sw", "5", out},
        {in, "--colour-table", Path("sub/../in.bmp"), out},
        {in, "--colour-table", Path("./in.bmp"), out},
        {in, "--colour-table", Path("verweis.bmp"), out},
        {in, "--colour-table", Path("sub/../out.bmp"), out},
        {in, "--colour-table", Path("t.txt"), "--sw", "5", "--colour-table", Path("sub/../t.txt"), out},
        {in, "--colour-table", second, "--multiply", second, out},
    };
    for (const auto& args : cases) {
        // args[2] is the path of the first table in each row, which names the failing case.
        EXPECT_EQ(Run(args), 2) << args[2] << ": " << err_;
        EXPECT_NE(err_.find("überschreiben"), std::string::npos) << err_;
        EXPECT_EQ(Bytes(in), in_bytes);
        EXPECT_EQ(Bytes(second), second_bytes);
        EXPECT_FALSE(fs::exists(out));
        EXPECT_FALSE(fs::exists(Path("t.txt")));
    }
    // Two tables to standard output are no clash.
    EXPECT_EQ(Run({in, "--colour-table", "-", "--colour-table", "-", out}), 0) << err_;
}

// Two rooms, a one-pixel hole in the wall between them: --flatten 1 closes it and --closures lists it.
TEST_F(BatchTest, FlattenClosesGapsAndListsTheClosures) {
    TBitmap32 b;
    b.SetSize(41, 20);
    b.Fill(TColor32{0xFFFFFFFF});
    // The black rows at the top and bottom bound both rooms; the wall at x = 20 leaves out y = 9,
    // the hole.
    for (int x = 0; x < 41; ++x) b.WritePixel(x, 0, TColor32{0xFF000000}), b.WritePixel(x, 19, TColor32{0xFF000000});
    for (int y = 0; y < 20; ++y)
        if (y != 9) b.WritePixel(20, y, TColor32{0x00000000});  // black with alpha 0 is still line
    const std::string in = Path("raeume.bmp");
    SavePictureFile(b, in);
    ASSERT_EQ(Run({in, "--flatten", "#000000", "1", "--closures", "-", "--closures", Path("schluss.txt"), Path("out.bmp")}), 0) << err_;
    // One closure in one line, with tabs between the numbers: from wall pixel 20, 8 to wall pixel
    // 20, 10, with a gap of 1. Both --closures options get the same list, one on standard output
    // and one in a file.
    EXPECT_EQ(out_, "20\t8\t20\t10\t1\n");
    EXPECT_EQ(Bytes(Path("schluss.txt")), out_);
    const auto px = Pixels(Path("out.bmp"));
    // The index is y * 41 + x, so this is row 5. The wall pixel keeps its alpha of 0, which shows
    // that lines are not rewritten.
    EXPECT_EQ(px[5 * 41 + 20], 0x00000000u);
    EXPECT_EQ(px[5 * 41 + 3], 0xFFFFFFFFu);
    // Different colours left and right of the wall show that the hole was treated as closed:
    // joined rooms would be one area with one colour.
    EXPECT_NE(px[5 * 41 + 30], px[5 * 41 + 3]);
    EXPECT_EQ(px[5 * 41 + 30] >> 24, 0xFFu);
    // A wider gap closes the narrower hole too, with the same bytes.
    ASSERT_EQ(Run({in, "--flatten", "000000", "2", "--closures", "-", Path("out2.bmp")}), 0) << err_;
    EXPECT_EQ(out_, "20\t8\t20\t10\t1\n");
    EXPECT_EQ(Bytes(Path("out2.bmp")), Bytes(Path("out.bmp")));
}

// Flattening a chapter gives each page the bytes of a single run, whatever the number of workers.
TEST_F(BatchTest, FlattenGivesTheSameBytesWithAnyNumberOfWorkers) {
    fs::create_directories(dir_ / "a");
    std::vector<std::string> inputs;
    for (std::uint32_t seed = 1; seed <= 3; ++seed) {
        flatten_page::Options o;
        // The seed makes each page different, so that pages exchanged between workers would not
        // compare equal.
        o.seed = seed;
        flatten_page::Page page;
        flatten_page::Make(page, o);
        inputs.push_back(Path("a/seite" + std::to_string(seed) + ".bmp"));
        SavePictureFile(page.picture, inputs.back());
    }
    std::vector<std::string> single;
    for (const std::string& in : inputs) {
        // The single run is the reference for every page. All of them use one output name, which
        // is why the bytes are kept in memory before the next run replaces the file.
        ASSERT_EQ(Run({in, "--flatten", "#000000", "8", Path("einzeln.bmp")}), 0) << err_;
        single.push_back(Bytes(Path("einzeln.bmp")));
    }
    for (const char* jobs : {"1", "3"}) {
        // A folder for each number of workers, so results of one round cannot stand in for those
        // of the other.
        const std::string folder = Path(std::string("fertig") + jobs);
        fs::create_directories(folder);
        std::vector<std::string> args{"--flatten", "#000000", "8", "--jobs", jobs, "--output-dir", folder};
        args.insert(args.end(), inputs.begin(), inputs.end());
        ASSERT_EQ(Run(args), 0) << err_;
        for (std::size_t i = 0; i < inputs.size(); ++i)
            EXPECT_EQ(Bytes(folder + "/seite" + std::to_string(i + 1) + ".bmp"), single[i]) << jobs << " " << i;
    }
}

TEST_F(BatchTest, FlattenAndClosuresUsageErrors) {
    const std::string in = MakePicture("in.bmp", 1, 1, {0xFF000000});
    const std::string in_bytes = Bytes(in);
    fs::create_directories(dir_ / "fertig");
    const std::string out = Path("out.bmp");
    struct Case {
        std::vector<std::string> args;
        const char* says;
    };
    // The gap width runs from 1 to 32, and the rows try 0 and 33, just outside. The closures
    // belong to the flattening before them, so "--closures" in front of any "--flatten" is
    // refused. A chapter takes no --closures, since all its pages would write to the same file.
    const Case cases[] = {
        {{in, "--flatten", "#000000", "0", out}, "1..32"},
        {{in, "--flatten", "#000000", "33", out}, "1..32"},
        {{in, "--flatten", "#000000", "8x", out}, "Lückenbreite"},
        {{in, "--flatten", "#000000", out}, "Lückenbreite"},
        {{in, "--flatten", "schwarz", "8", out}, "#RRGGBB"},
        {{in, "--closures", "-", "--flatten", "#000000", "8", out}, "nach einem --flatten"},
        {{in, "--flatten", "#000000", "8", "--closures", in, out}, "überschreiben"},
        {{in, "--flatten", "#000000", "8", "--closures", Path("./out.bmp"), out}, "überschreiben"},
        {{in, "--flatten", "#000000", "8", "--closures", Path("t.txt"), "--colour-table", Path("t.txt"), out}, "überschreiben"},
        {{"--flatten", "#000000", "8", "--closures", Path("t.txt"), "--output-dir", Path("fertig"), in}, "--closures"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Run(c.args), 2) << c.says << ": " << err_;
        EXPECT_NE(err_.find(c.says), std::string::npos) << err_;
        EXPECT_EQ(Bytes(in), in_bytes);
        EXPECT_FALSE(fs::exists(out));
        EXPECT_FALSE(fs::exists(Path("t.txt")));
        // Also checked for rows that do not name this folder, where it simply stays empty.
        EXPECT_TRUE(fs::is_empty(dir_ / "fertig"));
    }
}

// Each message names its file once and gives a German reason: none of the system's or
// libjpeg's English, a missing folder called a missing folder.
TEST_F(BatchTest, MessagesNameTheFileOnceWithAGermanReason) {
    const std::string in = MakePicture("in.bmp", 1, 1, {0xFF000000});
    // The extension says JPEG and the contents do not, so the message comes from the reader and
    // has to be translated.
    WriteBytes(Path("text.jpg"), "hello, not a JPEG");
    WriteBytes(Path("kaputt.bmp"), "BM kein Bild");
    // A folder with the name of a picture: it exists, so neither "not found" message would be
    // true, for reading or for writing.
    fs::create_directories(dir_ / "ordner.bmp");
    const std::string out = Path("out.bmp");
    struct Case {
        std::vector<std::string> args;
        std::string file, reason;
    };
    // In the row with in + "/x.bmp" a file stands where a folder is needed, and this counts as a
    // missing folder. "BM kein Bild" has only 12 bytes, fewer than a BMP file header, so it is
    // reported as cut off.
    const Case cases[] = {
        {{Path("fehlt.bmp"), out}, Path("fehlt.bmp"), "Datei nicht gefunden"},
        {{Path("kein/fehlt.bmp"), out}, Path("kein/fehlt.bmp"), "Ordner nicht gefunden"},
        {{in + "/x.bmp", out}, in + "/x.bmp", "Ordner nicht gefunden"},
        {{Path("ordner.bmp"), out}, Path("ordner.bmp"), "Ist ein Ordner"},
        {{Path("text.jpg"), out}, Path("text.jpg"), "Ungültige JPEG-Datei: keine JPEG-Datei (Anfangsmarke fehlt)"},
        {{in, Path("kein/out.bmp")}, Path("kein/out.bmp"), "Datei kann nicht erstellt werden: Ordner nicht gefunden"},
        {{in, Path("ordner.bmp")}, Path("ordner.bmp"), "Datei kann nicht erstellt werden: Ist ein Ordner"},
        {{in, "--colour-table", Path("kein/t.txt"), out}, Path("kein/t.txt"),
         "Datei kann nicht erstellt werden: Ordner nicht gefunden"},
        {{in, "--multiply", Path("kaputt.bmp"), out}, Path("kaputt.bmp"), "Ungültige BMP-Datei: Datei ist abgeschnitten"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Run(c.args), 1) << c.file;
        // The whole text is compared, so a second mention of the file, an added system message or
        // another line makes the test fail.
        EXPECT_EQ(err_, "orbasel-batch: " + c.file + ": " + c.reason + "\n");
    }
}

TEST_F(BatchTest, OutOfMemoryIsCalledOutOfMemory) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer reserves more address space than the limit allows";
#endif
    // A JPEG frame of 12000 x 12000 needs 576 MB of pixels; the process may have 300 MB.
    const char* data = std::getenv("ORBASEL_TESTDATA");
    const fs::path small = fs::path(data ? data : "") / "libjpeg-turbo-history/testimgfst100.jpg";
    if (!data || !fs::exists(small)) GTEST_SKIP() << "shared test pictures not found (ORBASEL_TESTDATA)";
    std::string jpeg = Bytes(small.string());
    // Walks the JPEG's segments to the one that holds the picture's size. It starts at 2, behind
    // the start marker. A segment's length is stored high byte first and includes its own two
    // bytes but not the marker, so the next one lies 2 + length further on.
    for (std::size_t i = 2; i + 9 < jpeg.size();) {
        const auto marker = static_cast<unsigned char>(jpeg[i + 1]);
        const std::size_t length = static_cast<unsigned char>(jpeg[i + 2]) << 8 | static_cast<unsigned char>(jpeg[i + 3]);
        if (marker == 0xC0 || marker == 0xC1 || marker == 0xC2) {
            // The size stands behind marker, length and one byte of precision, at i + 5: two bytes
            // of height and two of width. 0x2EE0 is 12000. The length 4 is given to build the
            // string from exactly these bytes.
            jpeg.replace(i + 5, 4, std::string("\x2E\xE0\x2E\xE0", 4));
            break;
        }
        i += 2 + length;
    }
    jpeg += std::string(300000, '\0');  // long enough to claim that size
    WriteBytes(Path("gross.jpg"), jpeg);
    int rc = 0;
    // ulimit counts in units of 1024 bytes and applies to the shell that popen starts and to the
    // program under it, so the test process keeps its own memory.
    const std::string err = ProgramErrors("'" + Path("gross.jpg") + "' '" + Path("out.bmp") + "'", rc, "ulimit -v 300000;");
    EXPECT_EQ(rc, 1);
    EXPECT_EQ(err, "orbasel-batch: " + Path("gross.jpg") + ": Zu wenig Arbeitsspeicher\n");
}

// Checks the real program, because libraries write to the process's standard error and not to the
// stream that RunBatch is given.
TEST_F(BatchTest, NormalRunsPrintNothingFromLibrariesOnStandardError) {
    const char* data = std::getenv("ORBASEL_TESTDATA");
    const fs::path emf = fs::path(data ? data : "") / "libUEMF/test_mm_text_ref.emf";
    const fs::path jpeg = fs::path(data ? data : "") / "libjpeg-turbo-history/testimgp.jpg";
    if (!data || !fs::exists(emf) || !fs::exists(jpeg)) GTEST_SKIP() << "shared test pictures not found";
    fs::create_directories(dir_ / "fertig");
    int rc = 0;
    // Qt reports a missing XDG_RUNTIME_DIR on standard error, and without QT_QPA_PLATFORM it
    // chooses a display platform by itself. Both are removed to show that the program stays silent
    // without such a setup.
    const std::string err = ProgramErrors("'" + emf.string() + "' '" + Path("out.bmp") + "'", rc,
                                          "env -u XDG_RUNTIME_DIR -u QT_QPA_PLATFORM");
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(err, "");
    // A chapter with an EMF and a JPEG takes both kinds of reader through one run, and it must be
    // as quiet as the single file.
    const std::string chapter = ProgramErrors("--output-dir '" + Path("fertig") + "' '" + emf.string() + "' '" +
                                                  jpeg.string() + "'",
                                              rc, "env -u XDG_RUNTIME_DIR");
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(chapter, "");
}

// A picture of 2 x 1 and one of 1 x 2 share only the top left pixel. There 0x80 times 0x80 gives
// 0x40 and 0x80 times 0 gives 0. The pixel outside keeps its value with its alpha of 0x12. The
// different size is a warning, so the exit code stays 0.
TEST_F(BatchTest, MultiplyWithADifferentSizeWarnsAndDoesTheOverlap) {
    const std::string in = MakePicture("in.bmp", 2, 1, {0xFF808080, 0x12345678});
    const std::string second = MakePicture("linien.bmp", 1, 2, {0xFF800000, 0xFF000000});
    ASSERT_EQ(Run({in, "--multiply", second, Path("out.bmp")}), 0) << err_;
    EXPECT_EQ(err_, "orbasel-batch: " + in +
                        ": Warnung! Die Bilder sind unterschiedlich groß. Das Ergebnis könnte unerwünscht sein.\n");
    EXPECT_EQ(Pixels(Path("out.bmp")), (std::vector<std::uint32_t>{0xFF400000, 0x12345678}));
    const std::string same = MakePicture("gleich.bmp", 2, 1, {0xFFFFFFFF, 0xFFFFFFFF});
    // Pictures of the same size must give no warning, which shows that the text above depends on
    // the sizes.
    ASSERT_EQ(Run({in, "--multiply", same, Path("out.bmp")}), 0) << err_;
    EXPECT_EQ(err_, "");
}

// Colours compare with their alpha: the S/W Maker's black has alpha 0, a swatch's black 0xFF.
TEST_F(BatchTest, ColoursWithoutHashAndTheAlphaOfTheSwMaker) {
    const std::string in = MakePicture("in.bmp", 2, 1, {0xFF000000, 0xFFFFFFFF});
    ASSERT_EQ(Run({in, "--sw", "128", "--replace", "#000000", "#FF0000", Path("out.bmp")}), 0) << err_;
    // After --sw, black is 0x00000000, while the option's #000000 means 0xFF000000, so nothing is
    // replaced. In the run below there is no --sw, the black still has alpha 0xFF and turns red.
    EXPECT_EQ(Pixels(Path("out.bmp")), (std::vector<std::uint32_t>{0x00000000, 0x00FFFFFF}));
    ASSERT_EQ(Run({in, "--replace", "000000", "ff0000", Path("out.bmp")}), 0) << err_;
    EXPECT_EQ(Pixels(Path("out.bmp")), (std::vector<std::uint32_t>{0xFFFF0000, 0xFFFFFFFF}));
}

TEST_F(BatchTest, NewResultsTakeTheUmaskAndReplacedOnesKeepTheirMode) {
    const std::string in = MakePicture("in.bmp", 1, 1, {0xFF000000});
    // The mask belongs to the whole process. It is put back before the first ASSERT, which could
    // leave the test early; until then only EXPECT is used, which goes on after a failure.
    const mode_t saved = umask(022);
    EXPECT_EQ(Run({in, "--colour-table", Path("neu.txt"), Path("neu.bmp")}), 0) << err_;
    WriteBytes(Path("alt.bmp"), "old");
    WriteBytes(Path("alt.txt"), "old");
    // 0640 differs from the 0644 that a new file gets under mask 022, so a result written to a new
    // file and moved over the old one shows unless the mode is carried across.
    chmod(Path("alt.bmp").c_str(), 0640);
    chmod(Path("alt.txt").c_str(), 0640);
    EXPECT_EQ(Run({in, "--colour-table", Path("alt.txt"), Path("alt.bmp")}), 0) << err_;
    umask(saved);
    for (const auto& [name, mode] : {std::pair{"neu.bmp", 0644u}, {"neu.txt", 0644u}, {"alt.bmp", 0640u}, {"alt.txt", 0640u}}) {
        struct stat st {};
        ASSERT_EQ(stat(Path(name).c_str(), &st), 0);
        // st_mode also holds the file type; the mask leaves the permission bits and the three
        // special bits above them.
        EXPECT_EQ(st.st_mode & 07777, mode) << name;
    }
}

TEST_F(BatchTest, HelpListsTheReadableExtensionsAndWhatTheWindowDoesDifferently) {
    ASSERT_EQ(Run({"--help"}), 0);
    // The extensions come from the function the program offers for them, so a newly readable
    // format has to appear in the help as well. The other texts are fixed phrases that the help
    // must keep.
    for (const std::string& text : {"(" + PictureExtensionList() + ")", std::string("--output-dir ORDNER"),
                                    std::string("--jobs N"), std::string("96 dpi"), std::string("32 Bit Farbtiefe"),
                                    std::string("ohne die Randmarken"), std::string("Alpha 0"),
                                    std::string("'#000000'"), std::string("RRGGBB")})
        EXPECT_NE(out_.find(text), std::string::npos) << text;
}

// Every option of the help has its place in the manual page.
TEST_F(BatchTest, TheManualPageNamesEveryOptionOfTheHelp) {
    ASSERT_EQ(Run({"--help"}), 0);
    const std::string page = Bytes(ORBASEL_BATCH_MAN_PAGE);
    ASSERT_FALSE(page.empty());
    std::istringstream help(out_);
    std::set<std::string> options;
    // A word counts as an option when a letter follows the two dashes. It is cut at the first
    // character that is neither a dash nor a small letter, so "--jobs," is kept as "--jobs".
    for (std::string word; help >> word;)
        if (word.rfind("--", 0) == 0 && word.size() > 2 && std::isalpha(static_cast<unsigned char>(word[2])))
            options.insert(word.substr(0, word.find_first_not_of("-abcdefghijklmnopqrstuvwxyz")));
    // A lower bound, so that a help text from which no options could be read does not let the loop
    // below pass without checking anything.
    EXPECT_GE(options.size(), 12u);
    for (const std::string& option : options) {
        // groff writes a minus as \- in a manual page.
        std::string escaped;
        for (const char c : option) escaped += c == '-' ? std::string("\\-") : std::string(1, c);
        EXPECT_NE(page.find(escaped), std::string::npos) << option;
    }
}

TEST_F(BatchTest, TheManualPageRendersWithoutWarnings) {
    if (std::system("command -v groff >/dev/null 2>&1") != 0) GTEST_SKIP() << "groff not installed";
    int rc = 0;
    // -ww turns on all warnings and -z drops the formatted page, so with standard error joined in
    // the pipe carries nothing but complaints.
    const std::string cmd = "groff -man -Tutf8 -ww -z '" + std::string(ORBASEL_BATCH_MAN_PAGE) + "' 2>&1";
    FILE* pipe = popen(cmd.c_str(), "r");
    std::string warnings;
    char buffer[4096];
    while (const std::size_t n = fread(buffer, 1, sizeof buffer, pipe)) warnings.append(buffer, n);
    rc = pclose(pipe);
    // This is the wait status as pclose gives it; 0 means that groff ended normally with exit code
    // 0.
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(warnings, "");
}

}  // namespace
}  // namespace orbasel
