// PaletteCommand: one entry of the command palette: id, label (shown and searched), shortcut
// text (display only), icon glyph and the action the window installs. Plain value, created
// and run on the UI thread.
#pragma once

#include <functional>
#include <string>

namespace Quillmere {

struct PaletteCommand {
    std::u16string id;              // stable identifier, e.g. "open"
    std::u16string label;           // e.g. "Open Document..."
    std::u16string shortcut;        // e.g. "Ctrl+O"; may be empty
    const char16_t* icon = nullptr; // one icon-font glyph (static text), or null for none
    std::function<void()> action;
};

} // namespace Quillmere
