/*
 * Picks the address behind each web button and turns guide paths into file addresses. Both pages
 * go through WebLinkUrl, which tries the address set at build time, then the guide beside the
 * program, then the fallback folder. The versions without a program folder skip the second step
 * and keep their result for the life of the program.
 */
#include "settings/web_links.h"

#include <filesystem>
#include <system_error>

#include "web_links_config.h"

namespace orbasel {

std::string WebLinkUrl(std::string_view configured, std::string_view program_dir, std::string_view fallback_guide_dir,
                       std::string_view guide_file) {
    namespace fs = std::filesystem;
    if (!configured.empty()) return std::string(configured);
    if (!program_dir.empty()) {
        std::error_code error;
        // For a program in "/opt/x/bin" this leads to "/opt/x/share/doc/orbasel".
        const fs::path beside = fs::path(program_dir) / ".." / "share" / "doc" / "orbasel" / fs::path(guide_file);
        if (fs::is_regular_file(beside, error)) {
            fs::path resolved = fs::weakly_canonical(beside, error);
            // If links cannot be resolved, the ".." is still removed from the text alone.
            if (error) resolved = beside.lexically_normal();
            // A relative path has no meaning in a file address, so it goes on to the fallback.
            if (resolved.is_absolute()) return FileUrl(resolved.string());
        }
    }
    return FileUrl(std::string(fallback_guide_dir) + "/" + std::string(guide_file));
}

std::string HomePageUrl(std::string_view program_dir) {
    return WebLinkUrl(ORBASEL_HOME_URL, program_dir, ORBASEL_GUIDE_DIR, "index.html");
}

std::string TutorialUrl(std::string_view program_dir) {
    return WebLinkUrl(ORBASEL_TUTORIAL_URL, program_dir, ORBASEL_GUIDE_DIR, "files/tutorial.html");
}

const std::string& HomePageUrl() {
    // No program folder: the address set when building, else the guide's build-time place.
    static const std::string url = HomePageUrl(std::string_view());
    return url;
}

const std::string& TutorialUrl() {
    static const std::string url = TutorialUrl(std::string_view());
    return url;
}

std::string FileUrl(std::string_view absolute_path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string url = "file://";
    for (const char ch : absolute_path) {
        // A negative char would give a negative index into kHex below. A space (0x20) becomes
        // "%20".
        const auto c = static_cast<unsigned char>(ch);
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                           std::string_view("/-._~!$&'()*+,;=:@").find(ch) != std::string_view::npos;
        if (plain) {
            url += ch;
        } else {
            url += '%';
            url += kHex[c >> 4];
            url += kHex[c & 0xF];
        }
    }
    return url;
}

}  // namespace orbasel
