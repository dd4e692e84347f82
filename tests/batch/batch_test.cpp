// The batch tool end to end: real files in a temporary folder, the real binary for exit codes.
#include "batch/batch.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

#include "colour/bitmap32.h"
#include "passes/directions.h"
#include "picture/picture_file.h"

namespace fs = std::filesystem;

namespace orbasel {
namespace {

class BatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("orbasel-batch-" + std::to_string(getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

    int Run(std::vector<std::string> args) {
        std::ostringstream out, err;
        const int rc = RunBatch(args, out, err, false);
        out_ = out.str();
        err_ = err.str();
        return rc;
    }

    static std::string Bytes(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static void WriteBytes(const std::string& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }

    // A W x H picture from a list of pixel values, row by row.
    std::string MakePicture(const std::string& name, int w, int h, std::initializer_list<std::uint32_t> px) {
        TBitmap32 b;
        b.SetSize(w, h);
        auto it = px.begin();
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) b.WritePixel(x, y, TColor32{*it++});
        SavePictureFile(b, Path(name));
        return Path(name);
    }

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

std::string Le16(unsigned v) { return {static_cast<char>(v), static_cast<char>(v >> 8)}; }
std::string Le32(unsigned v) { return Le16(v & 0xFFFF) + Le16(v >> 16); }

TEST_F(BatchTest, HelpPrintsUsageAndSucceeds) {
    EXPECT_EQ(Run({"--help"}), 0);
    EXPECT_NE(out_.find("--anti-line"), std::string::npos);
    EXPECT_TRUE(err_.empty());
}

TEST_F(BatchTest, UsageErrorsNameTheProblemAndWriteNothing) {
    const std::string in = MakePicture("in.bmp", 1, 1, {0xFF000000});
    const std::string out = Path("out.bmp");
    struct Case {
        std::vector<std::string> args;
        const char* names;
    };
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
        {{in, "--multiply", Path("missing.bmp"), out}, "missing.bmp"},
        {{in, "--frobnicate", out}, "--frobnicate"},
        {{in, "extra", out}, "extra"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Run(c.args), 2) << c.names;
        EXPECT_NE(err_.find(c.names), std::string::npos) << err_;
        EXPECT_NE(err_.find("Aufruf:"), std::string::npos);
        EXPECT_FALSE(fs::exists(out)) << c.names;
    }
}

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

TEST_F(BatchTest, UnwritableOutputFailsWithExitOne) {
    const std::string in = MakePicture("in.bmp", 1, 1, {0xFF000000});
    EXPECT_EQ(Run({in, Path("no/such/folder/out.bmp")}), 1);
    EXPECT_NE(err_.find("kann nicht erstellt werden"), std::string::npos) << err_;
}

TEST_F(BatchTest, ConvertsA24BitBitmapWithOpaqueAlpha) {
    // 2 x 2, 24 bits, bottom-up, rows padded to 8 bytes.
    std::string bmp = "BM" + Le32(54 + 16) + Le32(0) + Le32(54) + Le32(40) + Le32(2) + Le32(2) + Le16(1) + Le16(24) +
                      Le32(0) + Le32(16) + Le32(0) + Le32(0) + Le32(0) + Le32(0);
    bmp += std::string("\x00\x00\xFF" "\x00\xFF\x00" "\x00\x00", 8);  // bottom row: red, green
    bmp += std::string("\xFF\x00\x00" "\xFF\xFF\xFF" "\x00\x00", 8);  // top row: blue, white
    WriteBytes(Path("in.bmp"), bmp);
    ASSERT_EQ(Run({Path("in.bmp"), Path("out.bmp")}), 0) << err_;
    EXPECT_EQ(Pixels(Path("out.bmp")), (std::vector<std::uint32_t>{0xFF0000FF, 0xFFFFFFFF, 0xFFFF0000, 0xFF00FF00}));
}

TEST_F(BatchTest, ConvertsAn8BitRunLengthBitmap) {
    // 4 x 2, RLE8: palette black, red; bottom row "0 0 1 1", top row "1 1 1 1".
    const std::string palette = Le32(0x000000) + Le32(0xFF0000);
    const std::string data = std::string("\x02\x00\x02\x01\x00\x00\x04\x01\x00\x01", 10);
    std::string bmp = "BM" + Le32(54 + 8 + 10) + Le32(0) + Le32(54 + 8) + Le32(40) + Le32(4) + Le32(2) + Le16(1) +
                      Le16(8) + Le32(1) + Le32(10) + Le32(0) + Le32(0) + Le32(2) + Le32(0) + palette + data;
    WriteBytes(Path("in.bmp"), bmp);
    ASSERT_EQ(Run({Path("in.bmp"), Path("out.bmp")}), 0) << err_;
    EXPECT_EQ(Pixels(Path("out.bmp")), (std::vector<std::uint32_t>{0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 0xFFFF0000,
                                                                   0xFF000000, 0xFF000000, 0xFFFF0000, 0xFFFF0000}));
}

TEST_F(BatchTest, KeepsTheAlphaOfA32BitBitmap) {
    const std::string in = MakePicture("in.bmp", 3, 1, {0x00FFFFFF, 0x80102030, 0xFF000000});
    ASSERT_EQ(Run({in, Path("out.bmp")}), 0) << err_;
    EXPECT_EQ(Bytes(Path("out.bmp")), Bytes(in));
}

TEST_F(BatchTest, ConvertsAJpegLikeTheReader) {
    const char* data = std::getenv("ORBASEL_TESTDATA");
    const fs::path jpeg = fs::path(data ? data : "") / "libjpeg-turbo-history/testimgp.jpg";
    if (!data || !fs::exists(jpeg)) GTEST_SKIP() << "shared test pictures not found (ORBASEL_TESTDATA)";
    ASSERT_EQ(Run({jpeg.string(), Path("out.bmp")}), 0) << err_;
    const auto out = Pixels(Path("out.bmp"));
    EXPECT_EQ(out, Pixels(jpeg.string()));
    EXPECT_EQ(out.size(), 227u * 149u);
    for (auto p : out) ASSERT_EQ(p >> 24, 0xFFu);
}

TEST_F(BatchTest, StepsRunInOrder) {
    // Red becomes white, then white and black swap: the order decides the result.
    const std::string in = MakePicture("in.bmp", 3, 1, {0xFFFF0000, 0xFF000000, 0xFFFFFFFF});
    ASSERT_EQ(Run({in, "--replace", "#FF0000", "#FFFFFF", "--swap", "#FFFFFF", "#000000", Path("out.bmp")}), 0) << err_;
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
        args.push_back(Path("out.bmp"));
        ASSERT_EQ(Run(args), 0) << args[1] << ": " << err_;
        EXPECT_EQ(Pixels(Path("out.bmp")), c.expected) << args[1] << " " << args[2];
    }
}

TEST_F(BatchTest, EveryAntiLineDirectionIsNamedInTheHelpAndTakesTheColourTheArrowComesFrom) {
    // A black centre in eight distinct colours; one pass gives it the colour of one neighbour.
    const std::string in = MakePicture("in.bmp", 3, 3,
                                       {0xFF000010, 0xFF000020, 0xFF000030,  //
                                        0xFF000040, 0xFF000000, 0xFF000060,  //
                                        0xFF000070, 0xFF000080, 0xFF000090});
    const std::pair<const char*, std::uint32_t> cases[] = {
        {"right", 0xFF000040},     {"left", 0xFF000060},     {"down", 0xFF000020},     {"up", 0xFF000080},
        {"down-right", 0xFF000010}, {"down-left", 0xFF000030}, {"up-right", 0xFF000070}, {"up-left", 0xFF000090},
    };
    ASSERT_EQ(Run({"--help"}), 0);
    std::istringstream help(out_);
    const std::set<std::string> words{std::istream_iterator<std::string>(help), {}};
    ASSERT_EQ(std::size(cases), kAntiLineDirections.size());
    for (const auto& [name, centre] : cases) {
        EXPECT_TRUE(FindAntiLineDirection(name)) << name;
        EXPECT_TRUE(words.count(name)) << name;
        ASSERT_EQ(Run({in, "--anti-line", name, "#000000", Path("out.bmp")}), 0) << name << ": " << err_;
        EXPECT_EQ(Pixels(Path("out.bmp"))[4], centre) << name;
    }
}

TEST_F(BatchTest, ColourTableNamesTheInputAndGoesToStandardOutput) {
    const std::string in = MakePicture("katze.bmp", 2, 1, {0xFFFFFFFF, 0xFF000000});
    const std::string expected = "FARBTABELLE F\xDCR KATZE.BMP\r\n" + std::string(25, '=') +
                                 "\r\n\r\nDezimale Farbwerte\t\tBedeutung\r\n" + std::string(64, '-') +
                                 "\r\nR=255 G=255 B=255\t\t\r\nR=000 G=000 B=000\t\t\r\n";
    ASSERT_EQ(Run({in, "--colour-table", "-", Path("out.bmp")}), 0) << err_;
    EXPECT_EQ(out_, expected);
    ASSERT_EQ(Run({in, "--colour-table", Path("table.txt"), Path("out.bmp")}), 0) << err_;
    EXPECT_EQ(Bytes(Path("table.txt")), expected);
    EXPECT_TRUE(out_.empty());
}

TEST_F(BatchTest, TheProgramReportsExitCodes) {
    const std::string in = MakePicture("in.bmp", 1, 1, {0xFF000000});
    auto status = [](const std::string& cmd) {
        const int rc = std::system((cmd + " >/dev/null 2>&1").c_str());
        return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    };
    const std::string exe = ORBASEL_BATCH_EXE;
    EXPECT_EQ(status(exe + " --help"), 0);
    EXPECT_EQ(status(exe + " '" + in + "' '" + Path("out.bmp") + "'"), 0);
    EXPECT_EQ(status(exe + " '" + Path("none.bmp") + "' '" + Path("out2.bmp") + "'"), 1);
    EXPECT_EQ(status(exe + " '" + in + "' --sw 999 '" + Path("out3.bmp") + "'"), 2);
    EXPECT_EQ(Bytes(Path("out.bmp")), Bytes(in));
}

}  // namespace
}  // namespace orbasel
