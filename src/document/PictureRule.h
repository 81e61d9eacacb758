// PictureRule: whether a render shows raster pictures and pages that are dark of their own in
// their natural colours (dimmed to sit on the mode's page) or runs every pixel through the
// reading mode's formula. A plain value carried with each render request, like the mode.
#pragma once

#include <cstdint>

namespace Quillmere {

enum class PictureRule : std::uint8_t {
    Natural,  // pictures and dark pages keep their colours (the reader's default)
    Recolour, // every pixel through the mode's formula
};

} // namespace Quillmere
