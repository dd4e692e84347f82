#pragma once
// The addresses the two web buttons open, chosen when the program is built (ORBASEL_HOME_URL,
// ORBASEL_TUTORIAL_URL); by default the German user guide installed with the program.

#include <string>
#include <string_view>

namespace orbasel {

// The home page: <prefix>/share/doc/orbasel/index.html unless set otherwise.
const std::string& HomePageUrl();

// The tutorial: <prefix>/share/doc/orbasel/files/tutorial.html unless set otherwise.
const std::string& TutorialUrl();

// A file:// address of an absolute path; bytes that an address cannot hold as they are
// (space, '%', '#', '?', non-ASCII, ...) are percent-encoded.
std::string FileUrl(std::string_view absolute_path);

}  // namespace orbasel
