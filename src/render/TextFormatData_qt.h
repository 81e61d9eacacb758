// Private to the drawing surface: the Qt fonts behind a TextFormat, resolved for the logical
// resolution of the target drawn on (a QImage or the window), so that a size in physical
// pixels comes out as that many pixels. UI thread only.
#pragma once

#include "render/TextFormat.h"

#include <QFont>

class QPaintDevice;

namespace Quillmere {

struct TextFormatData {
    int dpi = 0;     // logical DPI the fonts below were resolved for; 0 before first use
    QFont mainFont;  // lays the lines out: the text font, or the icon font for icon formats
    QFont otherFont; // the other kind of run: icon glyphs in text, or text in icon formats
};

// The fonts of `format` for `device`, made again only when the device's DPI differs.
const TextFormatData& ResolveTextFormatFonts(const TextFormat& format, const QPaintDevice& device);

} // namespace Quillmere
