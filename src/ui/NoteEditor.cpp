// NoteEditor: in-place editing of one note's text (see NoteEditor.h). UI thread; positions are
// UTF-16 units of the edit buffer.
#include "ui/NoteEditor.h"

#include "base/StringConv.h"

#include <utility>

namespace Quillmere {

namespace {

// Holds the text of one note while it is edited and turns characters and caret commands into
// changes of that buffer. An index of zero or more means an edit is running: Begin sets it and End
// clears it, and outside an edit OnChar, Apply and AdvanceCaretClock refuse. Nothing here writes
// back to the note, so the owner must read the buffer before calling End, which empties it.
constexpr char16_t kBackspace = 0x08;
constexpr char16_t kLineFeed = 0x0A;
constexpr char16_t kCarriageReturn = 0x0D;
constexpr char16_t kEscape = 0x1B;
constexpr char16_t kDel = 0x7F;

} // namespace

void NoteEditor::Begin(int cardIndex, std::u16string text) {
    index = cardIndex;
    buffer = std::move(text);
    caret = static_cast<int>(buffer.size());
    RestartBlink();
}

void NoteEditor::End() {
    index = -1;
    buffer.clear();
    caret = 0;
}

void NoteEditor::RestartBlink() {
    caretVisible = true;
    caretClockMs = 0;
}

// For a letter followed by a surrogate pair, position 3 steps back to 1 and not to 2, the middle
// of the pair.
int NoteEditor::PreviousBoundary(int pos) const {
    if (pos <= 0) return 0;
    --pos;
    if (pos > 0 && IsLowSurrogate(buffer[pos]) && IsHighSurrogate(buffer[pos - 1])) --pos;
    return pos;
}

int NoteEditor::NextBoundary(int pos) const {
    const int length = static_cast<int>(buffer.size());
    if (pos >= length) return length;
    ++pos;
    if (pos < length && IsLowSurrogate(buffer[pos]) && IsHighSurrogate(buffer[pos - 1])) ++pos;
    return pos;
}

NoteEditor::CharResult NoteEditor::OnChar(char16_t c) {
    if (!IsEditing()) return CharResult::NotEditing;
    if (c == kEscape) return CharResult::Cancel;
    if (c == kCarriageReturn || c == kLineFeed) {
        buffer.insert(buffer.begin() + caret, kLineFeed);
        ++caret;
    } else if (c == kBackspace) {
        if (caret > 0 && !buffer.empty()) {
            const int from = PreviousBoundary(caret);
            buffer.erase(static_cast<std::size_t>(from), static_cast<std::size_t>(caret - from));
            caret = from;
        }
    } else if (c >= 0x20 && c != kDel) {
        buffer.insert(buffer.begin() + caret, c);
        ++caret;
    }
    RestartBlink();
    return CharResult::Taken;
}

bool NoteEditor::Apply(Command command) {
    if (!IsEditing()) return false;
    const int length = static_cast<int>(buffer.size());
    switch (command) {
    case Command::Home:
        caret = 0;
        break;
    case Command::End:
        caret = length;
        break;
    case Command::Left:
        caret = PreviousBoundary(caret);
        break;
    case Command::Right:
        caret = NextBoundary(caret);
        break;
    case Command::Delete:
        if (caret < length) {
            const int to = NextBoundary(caret);
            buffer.erase(static_cast<std::size_t>(caret), static_cast<std::size_t>(to - caret));
        }
        break;
    }
    RestartBlink();
    return true;
}

// Visibility follows from the clock's phase: 499 ms plus 1 enters phase 1 and hides the caret. A
// step of two whole phases ends as it began and reports no change.
bool NoteEditor::AdvanceCaretClock(std::uint64_t ms) {
    if (!IsEditing()) return false;
    caretClockMs += ms;
    const bool visible = (caretClockMs / kBlinkPhaseMs) % 2 == 0;
    if (visible == caretVisible) return false;
    caretVisible = visible;
    return true;
}

int NoteEditor::CaretColumn() const {
    // The search starts one unit before the caret, so a line feed right after the caret does not
    // count. In "ab", line feed, "cd" with the caret at 4, the line feed is at 2 and the column is
    // 1.
    const std::size_t lineFeed = buffer.rfind(kLineFeed, caret > 0 ? caret - 1 : 0);
    // With the caret at 0 the search can still find a line feed at unit 0, which would give column
    // -1.
    if (caret == 0 || lineFeed == std::u16string::npos) return caret;
    return caret - static_cast<int>(lineFeed) - 1;
}

} // namespace Quillmere
