#include "settings/web_links.h"

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

namespace orbasel {
namespace {

// The build of the tests leaves the addresses at their defaults: the installed user guide.
TEST(WebLinks, DefaultsOpenTheInstalledUserGuide) {
    EXPECT_TRUE(HomePageUrl().starts_with("file:///")) << HomePageUrl();
    EXPECT_TRUE(HomePageUrl().ends_with("/share/doc/orbasel/index.html")) << HomePageUrl();
    EXPECT_TRUE(TutorialUrl().starts_with("file:///")) << TutorialUrl();
    EXPECT_TRUE(TutorialUrl().ends_with("/share/doc/orbasel/files/tutorial.html")) << TutorialUrl();
}

TEST(WebLinks, FileUrlEncodesWhatAnAddressCannotHold) {
    EXPECT_EQ(FileUrl("/usr/local/share/doc/orbasel/index.html"), "file:///usr/local/share/doc/orbasel/index.html");
    EXPECT_EQ(FileUrl("/opt/mein Ordner/gr\xC3\xBC\xC3\x9F" "e#1%?.html"),
              "file:///opt/mein%20Ordner/gr%C3%BC%C3%9Fe%231%25%3F.html");
}

// The guide of a package under any prefix: beside the program when it is there, else the
// build-time place; an address set when building wins over both.
TEST(WebLinks, TheGuideBesideTheProgramWins) {
    namespace fs = std::filesystem;
    const fs::path root = fs::temp_directory_path() / ("orbasel_links_" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "usr/bin");
    fs::create_directories(root / "usr/share/doc/orbasel/files");
    std::ofstream(root / "usr/share/doc/orbasel/index.html") << "<html></html>";
    const std::string bin = (root / "usr/bin").string();
    const std::string prefix = "file://" + root.string();

    struct Case {
        const char* configured;
        std::string program_dir;
        const char* file;
        std::string url;
    } cases[] = {
        {"", bin, "index.html", prefix + "/usr/share/doc/orbasel/index.html"},
        // Not installed beside the program: the place chosen at build time.
        {"", bin, "files/tutorial.html", "file:///usr/local/share/doc/orbasel/files/tutorial.html"},
        {"", (root / "elsewhere").string(), "index.html", "file:///usr/local/share/doc/orbasel/index.html"},
        {"", "", "index.html", "file:///usr/local/share/doc/orbasel/index.html"},
        {"https://example.org/", bin, "index.html", "https://example.org/"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WebLinkUrl(c.configured, c.program_dir, "/usr/local/share/doc/orbasel", c.file), c.url)
            << c.program_dir << " " << c.file;

    std::ofstream(root / "usr/share/doc/orbasel/files/tutorial.html") << "<html></html>";
    EXPECT_EQ(WebLinkUrl("", bin, "/usr/local/share/doc/orbasel", "files/tutorial.html"),
              prefix + "/usr/share/doc/orbasel/files/tutorial.html");
    fs::remove_all(root);
}

}  // namespace
}  // namespace orbasel
