#include "settings/web_links.h"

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

}  // namespace
}  // namespace orbasel
