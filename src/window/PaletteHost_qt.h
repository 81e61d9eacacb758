// PaletteHost: the toolkit's own widgets (file dialogs, message boxes, questions) in the
// reading mode's colours: the application palette is made from the mode's interface colours
// and replaced at every mode change, so no bright dialog opens at night. Platform layer (Qt);
// UI thread only.
#pragma once

#include "document/ReadingMode.h"

// Declared, not included: Qt's keyword macros must not reach the program's headers included
// after this one.
class QPalette;

namespace Quillmere {

// The palette for `mode`: window and panels in the mode's background, text in its text colour,
// fields in its hover colour, buttons in its active colour, selection in its accent laid over
// the background, disabled text in the muted text colour.
QPalette PaletteForMode(ReadingMode mode);

// Makes it the application's palette (QGuiApplication::setPalette).
void ApplyApplicationPalette(ReadingMode mode);

} // namespace Quillmere
