// The four note colours offered by the notes panel and the labels the notes export gives them.
// Plain constants and a pure function, used on the UI thread; colours are straight-alpha sRGB.
#pragma once

#include "document/Color.h"

#include <array>
#include <string>

namespace Quillmere {

// Yellow, green, blue and lavender: four hues that stay apart on every reading mode's
// background, and whose red or green components differ by at least 0.125 between any two, so
// the panel's swatch match (red and green each within 0.05) rings exactly one swatch.
// ColorLabel names them "Yellow", "Green", "Blue" and "Note". A new note gets the first.
inline constexpr std::array<Color, 4> noteColorPalette = {
    Color{1.0f, 0.875f, 0.25f, 1.0f},  // yellow #FFDF40
    Color{0.5f, 0.9375f, 0.5f, 1.0f},  // green  #80EF80
    Color{0.375f, 0.625f, 1.0f, 1.0f}, // blue   #60A0FF
    Color{0.75f, 0.5f, 0.875f, 1.0f},  // lavender #BF80DF
};

// The label the export prints after a note's page. Alpha is never looked at. In order:
// 1. red, green and blue all within 0.1 of 1 (white: the translucent whites that notes carried
//    before the palette had hues) -> "Note";
// 2. red within 0.1 of 1 -> "Yellow";
// 3. blue within 0.1 of 1 -> "Blue";
// 4. green within 0.1 of 1 -> "Green";
// 5. anything else -> "Note".
std::u16string ColorLabel(const Color& color);

} // namespace Quillmere
