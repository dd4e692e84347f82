#pragma once
// The pixel tools that change the working picture in place. Every pass runs in the row and column
// order of its tool, its own row handed over by the row driver and every other cell read and
// written through ReadPixel/WritePixel, and reports what it did.

#include <cstddef>

#include "colour/bitmap32.h"
#include "passes/pass_frame.h"

namespace orbasel {

// Color Changer. Whole 32-bit values are compared; no terminate tests: a pass always covers the picture.
PassResult ReplaceColor(TBitmap32& picture, TColor32 source, TColor32 dest, PassFrame& frame);
PassResult SwapColors(TBitmap32& picture, TColor32 source, TColor32 dest, PassFrame& frame);

// S/W Maker: intensity < threshold gives 0x00000000, otherwise 0x00FFFFFF. Every visited pixel counts as written.
PassResult MakeBlackWhite(TBitmap32& picture, int threshold, PassFrame& frame);

// Multiplier.
TColor32 MultiplyColors(TColor32 a, TColor32 b) noexcept;
PassResult MultiplyPictures(TBitmap32& picture, const TBitmap32& second, PassFrame& frame);

// Anti Escape: the eight gap patterns, in place.
PassResult AntiEscape(TBitmap32& picture, TColor32 line, TColor32 escape, PassFrame& frame);

// Anti Line. (dx, dy): each pixel of the line colour takes the colour of its neighbour at (x+dx, y+dy).
PassResult AntiLinePass(TBitmap32& picture, int dx, int dy, TColor32 line, PassFrame& frame);
std::size_t CountLineColorPixels(const TBitmap32& picture, TColor32 line) noexcept;
bool LineColorPresent(const TBitmap32& picture, TColor32 line) noexcept;

enum class AntiLineAuto { A, B };  // the cycles kAutoCycleA and kAutoCycleB
struct AutoResult {
    PassResult total;       // pixels written over all passes; terminated if a terminate test ended it
    int passes = 0;         // AntiLinePass runs
    bool line_left = true;  // LineColorPresent at the end
};
// The AUTO loops; frame.PassDone() after every pass.
AutoResult RunAntiLineAuto(TBitmap32& picture, AntiLineAuto mode, TColor32 line, PassFrame& frame);

}  // namespace orbasel
