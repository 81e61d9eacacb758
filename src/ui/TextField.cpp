// TextField: caret, selection and editing of a one-line text (see TextField.h). UI thread.
#include "ui/TextField.h"

#include "base/StringConv.h"

namespace Quillmere {

void TextField::Clear() {
    text.clear();
    caret = 0;
    anchor = 0;
}

bool TextField::Insert(char16_t c) {
    if (c < 0x20) return false;
    DeleteSelection();
    text.insert(text.begin() + caret, c);
    ++caret;
    anchor = caret;
    return true;
}

void TextField::DeleteSelection() {
    if (!HasSelection()) return;
    const int start = SelectionStart();
    text.erase(static_cast<std::size_t>(start), static_cast<std::size_t>(SelectionEnd() - start));
    caret = start;
    anchor = start;
}

// A character outside the Basic Multilingual Plane is two units: the caret steps over both and
// deletions take both, so no half of a pair is ever searched for.
int TextField::PreviousBoundary(int pos) const {
    if (pos <= 0) return 0;
    const auto at = [&](int i) { return text[static_cast<std::size_t>(i)]; };
    if (pos >= 2 && IsLowSurrogate(at(pos - 1)) && IsHighSurrogate(at(pos - 2))) return pos - 2;
    return pos - 1;
}

int TextField::NextBoundary(int pos) const {
    const int size = static_cast<int>(text.size());
    if (pos >= size) return size;
    const auto at = [&](int i) { return text[static_cast<std::size_t>(i)]; };
    if (pos + 1 < size && IsHighSurrogate(at(pos)) && IsLowSurrogate(at(pos + 1))) return pos + 2;
    return pos + 1;
}

void TextField::MoveCaret(int to, bool extend) {
    caret = to;
    if (!extend) anchor = caret;
}

TextField::KeyResult TextField::OnKey(int key, KeyModifiers mods) {
    const bool shift = (mods & kModShift) != 0;
    const bool ctrl = (mods & kModCtrl) != 0;
    const int size = static_cast<int>(text.size());
    const std::u16string before = text;
    switch (key) {
    case kKeyBackspace:
        if (HasSelection())
            DeleteSelection();
        else if (caret > 0) {
            const int from = PreviousBoundary(caret);
            text.erase(static_cast<std::size_t>(from), static_cast<std::size_t>(caret - from));
            MoveCaret(from, false);
        }
        break;
    case kKeyDelete:
        if (HasSelection())
            DeleteSelection();
        else if (caret < size)
            text.erase(static_cast<std::size_t>(caret),
                       static_cast<std::size_t>(NextBoundary(caret) - caret));
        break;
    case kKeyHome:
        MoveCaret(0, shift);
        break;
    case kKeyEnd:
        MoveCaret(size, shift);
        break;
    case kKeyLeft:
        // Without Shift a selection collapses to its left end; with it the caret moves on.
        MoveCaret(HasSelection() && !shift ? SelectionStart() : PreviousBoundary(caret), shift);
        break;
    case kKeyRight:
        MoveCaret(HasSelection() && !shift ? SelectionEnd() : NextBoundary(caret), shift);
        break;
    case 'A':
        if (!ctrl) return {};
        anchor = 0;
        caret = size;
        break;
    default:
        return {};
    }
    return {true, text != before};
}

} // namespace Quillmere
