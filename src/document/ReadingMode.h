// Reading modes: the fourteen-mode catalogue (page, ink and interface colours), the
// process-wide current mode the interface draws with (UI thread only), and the per-pixel
// recolouring applied by render workers to every tile and thumbnail. The transforms are pure
// and run on any thread; they never read the current mode: the mode travels with each request.
#pragma once

#include "document/Color.h"

#include <cstdint>

namespace Quillmere {

// Values are also the cycling order: next = (current + 1) % kReadingModeCount.
enum class ReadingMode : std::uint8_t {
    Forest = 0,
    Campfire,
    Hunter,
    Savanna,
    Ocean,
    Predator,
    Autumn,
    Glacier,
    Twilight,
    Synapse,
    SmartInvert,
    FullInvert,
    Sepia,
    Original,
};

constexpr int kReadingModeCount = 14;

struct ReadingModeInfo {
    const char16_t* name;
    const char16_t* icon;        // one glyph of the icon font (private-use code point)
    const char16_t* description; // one line, shown by the picker
    Color pageColor;             // page fill; palette modes map white to it
    Color inkColor;              // palette modes map black to it
    Color accentColor;           // with its own alpha
    Color backgroundColor;
    Color borderColor;
    Color textColor;
    Color hoverColor;
    Color activeColor;
    Color canvasColor;
    bool isClassic; // fixed formula instead of the palette ramp; listed under "Classic Modes"
};

// The record of `mode`; any value outside 0..13 gives the Smart Invert record.
const ReadingModeInfo& GetReadingModeInfo(ReadingMode mode);

// The active mode's record (initially Smart Invert). UI thread only.
const ReadingModeInfo& CurrentModeInfo();
ReadingMode CurrentReadingMode();
// Replaces the active record before anything is redrawn in the new mode. UI thread only.
void SetCurrentReadingMode(ReadingMode mode);

struct ColorF4 {
    float r, g, b, a;
};

// Transforms an un-premultiplied sRGB colour; alpha is returned unchanged. A null record or
// Original returns the input.
ColorF4 TransformColor(ColorF4 source, const ReadingModeInfo* info, ReadingMode mode);

// Recolours a block of BGRA premultiplied pixels in place. No-op for null pointers or Original.
void ApplyReadingMode(std::uint8_t* pixels, int width, int height, int stride,
                      const ReadingModeInfo* info, ReadingMode mode);

// What `mode` makes of opaque white paper, exactly as a rendered tile holds it (each channel a
// whole byte over 255): the fill drawn under a page until its pixels arrive, so a page turn
// shows no lighter or darker flash. Original gives white.
Color PaperColor(ReadingMode mode);

float SrgbToLinear(float c);
float LinearToSrgb(float c);

} // namespace Quillmere
