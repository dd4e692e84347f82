#pragma once
// The program's longer German texts, looked up by their resource identifier.

#include <string_view>

namespace orbasel {

enum ResourceId : int {
    kResBedeutung = 65296,
    kResAntiLineHint = 65297,
    kResAntiLineDoneSuffix = 65298,
    kResWarnAntiEscape = 65299,
    kResWarnBlackWhite = 65300,
    kResNameCaption = 65323,
    kResNamePrompt = 65324,
    kResColourTableTitle = 65326,
    kResDecimalValues = 65327,
};

// UTF-8 text of the resource; empty for an identifier the program does not carry.
std::string_view ResourceString(int id) noexcept;

}  // namespace orbasel
