/*
 * Keeps the texts in a constant table and finds one by comparing identifiers from the top. The
 * views returned point at string literals, so they stay valid for the whole run and need no
 * freeing.
 */
#include "resources/strings.h"

namespace orbasel {

namespace {

struct Entry {
    int id;
    std::string_view text;
};

// Texts exactly as the users know them, typos included.
constexpr Entry kStrings[] = {
    {kResBedeutung, "Bedeutung"},
    {kResAntiLineHint, "Linienfarbe zum Entfernen"},
    {kResAntiLineDoneSuffix, " (Keine weiteren Vorkommnisse)"},
    {kResWarnAntiEscape,
     "Achtung! Das automatische Antiescaping ist relativ uneffektiv und daher sollte stattdessen das "
     "verbesserte konventielle Escaping mit einfachen Linien mittels radikaler (Linienüberschreibender) "
     "Technik angewandt werden werden."},
    {kResWarnBlackWhite,
     "Achtung! Die einfache SW-Matrizzenerstellung verfügt über keinerlei Dithering-Möglichkeit. Beim "
     "konventionellem Kolorieren und besonders beim AntiLine-Koloieren sollten Sie ein professionelles "
     "Bildbearbeitungsprogramm mit Dithering-Funktion vorziehen (z.B. PhotoShop Pro)."},
    {kResNameCaption, "Namen geben"},
    {kResNamePrompt, "Bitte geben Sie einen Bezeichner für diese Farbe ein."},
    {kResColourTableTitle, "FARBTABELLE FÜR %s"},
    {kResDecimalValues, "Dezimale Farbwerte"},
};

}  // namespace

// The identifiers have gaps (65300 is followed by 65323), so the table is searched rather than
// indexed. A text comes back as stored: the colour table title still contains its %s for the
// caller to fill.
std::string_view ResourceString(int id) noexcept {
    for (const auto& e : kStrings)
        if (e.id == id) return e.text;
    return {};
}

}  // namespace orbasel
