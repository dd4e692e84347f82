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

// The same, for a program running from program_dir: the guide installed beside it
// (<program_dir>/../share/doc/orbasel) when it is there, so that a package under any prefix
// opens its own guide; otherwise as above. An address set when building always wins.
std::string HomePageUrl(std::string_view program_dir);
std::string TutorialUrl(std::string_view program_dir);

// configured when it is not empty; else guide_file of the guide beside program_dir when that file
// exists; else guide_file under fallback_guide_dir.
std::string WebLinkUrl(std::string_view configured, std::string_view program_dir, std::string_view fallback_guide_dir,
                       std::string_view guide_file);

// A file:// address of an absolute path; bytes that an address cannot hold as they are
// (space, '%', '#', '?', non-ASCII, ...) are percent-encoded.
std::string FileUrl(std::string_view absolute_path);

}  // namespace orbasel
