// PictureLook: how a reading mode shows what keeps its own colours (raster pictures, pages that
// are dark of their own). In a dark mode hue and saturation stay and the light is scaled, in
// linear light, so the picture's white is no brighter than the mode's text; in a light mode
// and in Original the pixels stay as they are. Pure functions of their arguments and the
// constant catalogue: any thread.
#pragma once

#include "document/ReadingMode.h"

#include <cstdint>

namespace Quillmere {

// True when the mode makes white paper darker than black ink (Campfire, Predator, Twilight,
// Synapse, Smart Invert, Full Invert).
bool IsDarkMode(ReadingMode mode);

// The factor pictures' linear light is multiplied by: the luminance of what the mode makes of
// black ink in a dark mode, 1 otherwise.
float PictureLightScale(ReadingMode mode);

// Shows a block of BGRA premultiplied pixels as pictures are shown in `mode`, in place.
void ApplyPictureLook(std::uint8_t* pixels, int width, int height, int stride, ReadingMode mode);

} // namespace Quillmere
