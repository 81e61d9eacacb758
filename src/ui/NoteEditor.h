// NoteEditor: the in-place edit of one note card in the notes panel: which card, the edit
// buffer, the caret and its blink clock, and what characters and edit keys do to them.
// Pure state on the UI thread, no drawing; positions count UTF-16 units of the buffer.
#pragma once

#include <cstdint>
#include <string>

namespace Quillmere {

class NoteEditor {
  public:
    // Caret blink phase: the caret shows while (clock / kBlinkPhaseMs) is even.
    static constexpr std::uint64_t kBlinkPhaseMs = 500;

    // What a character did.
    enum class CharResult : std::uint8_t {
        NotEditing, // no card is being edited; the character is not taken
        Taken,      // taken (inserted, deleted before the caret, or ignored as a control)
        Cancel,     // Escape: the owner ends the edit without keeping the buffer
    };

    // The keys the editor acts on, whatever key codes the window uses for them.
    enum class Command : std::uint8_t { Home, End, Left, Right, Delete };

    bool IsEditing() const { return index >= 0; }
    // The card being edited, −1 for none.
    int Index() const { return index; }
    const std::u16string& Buffer() const { return buffer; }
    int Caret() const { return caret; }
    bool CaretVisible() const { return caretVisible; }
    std::uint64_t CaretClockMs() const { return caretClockMs; }

    // Starts editing card `cardIndex` with `text`: caret after the last unit, visible, clock 0.
    void Begin(int cardIndex, std::u16string text);
    // The card being edited moved to `cardIndex` (the list changed around it); buffer and
    // caret stay.
    void MoveTo(int cardIndex) { index = cardIndex; }
    // Ends editing: index −1, buffer emptied, caret 0.
    void End();

    // Carriage return or line feed inserts a line feed; Backspace (0x08) removes the character
    // before the caret; Escape (0x1B) asks for a cancel; other units from U+0020 up, except
    // DEL (0x7F, which the Delete key also produces on some systems), are inserted at the
    // caret; other control characters are ignored. Anything taken restarts the blink with the
    // caret visible.
    CharResult OnChar(char16_t c);
    // Moves the caret or deletes after it, then restarts the blink. False when not editing.
    bool Apply(Command command);

    // Advances the blink clock by `ms` while editing; true when the caret's visibility changed.
    bool AdvanceCaretClock(std::uint64_t ms);

    // The caret's column: units between the last line feed before the caret and the caret.
    int CaretColumn() const;

  private:
    void RestartBlink();
    // Characters outside the Basic Multilingual Plane are two units; the caret steps over
    // both and deletions remove both, so the buffer never holds half a character.
    int PreviousBoundary(int pos) const;
    int NextBoundary(int pos) const;

    int index = -1;
    std::u16string buffer;
    int caret = 0;
    bool caretVisible = true;
    std::uint64_t caretClockMs = 0;
};

} // namespace Quillmere
