#pragma once
// Reading pictures into a TBitmap32 (reader chosen by extension) and writing them as 32-bit BMP.

#include <cstddef>
#include <stdexcept>
#include <string>

#include "colour/bitmap32.h"

namespace orbasel {

// A 600 dpi A2 scan fits; anything a header claims beyond this is refused before allocating.
inline constexpr std::size_t kMaxPicturePixels = std::size_t{1} << 28;

class PictureError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct PictureOptions {
    int screen_bits_per_pixel = 32;  // icon image choice: most colours the screen can show
    int screen_dpi = 96;             // logical pixels per inch, for placeable metafiles
    std::size_t max_pixels = kMaxPicturePixels;  // width × height every reader refuses beyond
};

// Fills `buffer` from the file or throws PictureError; on failure the buffer is untouched.
void LoadPictureFile(TBitmap32& buffer, const std::string& file_name, const PictureOptions& options = {});

// Writes the buffer as an uncompressed 32-bit bottom-up BMP, replacing the file atomically.
// Throws FileError ("Datei %s kann nicht erstellt werden" and write errors).
void SavePictureFile(const TBitmap32& buffer, const std::string& file_name);

}  // namespace orbasel
