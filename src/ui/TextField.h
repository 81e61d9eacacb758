// TextField: a one-line text being typed (the sidebar's search query): the text, the caret and
// the selection's other end, and what typed characters and the editing keys do to them.
// Positions count UTF-16 units; the caret never stands inside a surrogate pair. Pure state on
// the UI thread, no drawing.
#pragma once

#include "ui/KeyCodes.h"

#include <string>

namespace Quillmere {

class TextField {
  public:
    const std::u16string& Text() const { return text; }
    int Caret() const { return caret; }
    // The selection runs between the anchor and the caret; empty when they meet.
    int Anchor() const { return anchor; }
    bool HasSelection() const { return anchor != caret; }
    int SelectionStart() const { return anchor < caret ? anchor : caret; }
    int SelectionEnd() const { return anchor < caret ? caret : anchor; }

    // Empties the text; caret and anchor at 0.
    void Clear();

    // A typed unit from U+0020 up replaces the selection, or goes in at the caret. Control
    // characters are refused (false).
    bool Insert(char16_t c);

    struct KeyResult {
        bool taken = false;       // the key is one of the field's
        bool textChanged = false; // the text is different now
    };
    // Backspace and Delete remove the selection, else the character before / after the caret;
    // Home, End, Left and Right move the caret (with Shift held they move it and keep the
    // anchor, growing or shrinking the selection; without, a selection collapses); Ctrl+A
    // selects everything. Other keys are not the field's.
    KeyResult OnKey(int key, KeyModifiers mods);

  private:
    void DeleteSelection();
    int PreviousBoundary(int pos) const;
    int NextBoundary(int pos) const;
    void MoveCaret(int to, bool extend);

    std::u16string text;
    int caret = 0;
    int anchor = 0;
};

} // namespace Quillmere
