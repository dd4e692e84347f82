// Placeholders until the passes land; each throws so that nothing pretends to work.
#include <stdexcept>

#include "passes/colour_list.h"
#include "passes/passes.h"

namespace orbasel {
namespace {
// Because of [[noreturn]], the callers below need no return statement after the call; none of them
// is noexcept, so the exception reaches whoever ran the pass.
[[noreturn]] void NotBuilt() { throw std::logic_error("pass not built yet"); }
}  // namespace
PassResult ReplaceColor(TBitmap32&, TColor32, TColor32, PassFrame&) { NotBuilt(); }
PassResult SwapColors(TBitmap32&, TColor32, TColor32, PassFrame&) { NotBuilt(); }
PassResult MakeBlackWhite(TBitmap32&, int, PassFrame&) { NotBuilt(); }
// Returns a value because an exception leaving a noexcept function ends the program through
// std::terminate. multiplier.cpp defines the same signature, and a program can link only one of
// the two.
TColor32 MultiplyColors(TColor32, TColor32) noexcept { return TColor32{0}; }
PassResult MultiplyPictures(TBitmap32&, const TBitmap32&, PassFrame&) { NotBuilt(); }
PassResult AntiEscape(TBitmap32&, TColor32, TColor32, PassFrame&) { NotBuilt(); }
PassResult AntiLinePass(TBitmap32&, int, int, TColor32, PassFrame&) { NotBuilt(); }
// Also noexcept, hence a plain zero, which agrees with the false from LineColorPresent.
std::size_t CountLineColorPixels(const TBitmap32&, TColor32) noexcept { return 0; }
bool LineColorPresent(const TBitmap32&, TColor32) noexcept { return false; }
AutoResult RunAntiLineAuto(TBitmap32&, AntiLineAuto, TColor32, PassFrame&) { NotBuilt(); }
PassResult AnalyzeColors(const TBitmap32&, ColorList&, PassFrame&) { NotBuilt(); }
// Shares its signature with the definition in marking.cpp, so linking both breaks the
// one-definition rule.
PassResult MarkColor(TBitmap32&, TBitmap32&, const TBitmap32&, TColor, TColor32, TColor32, PassFrame&) { NotBuilt(); }
}  // namespace orbasel
