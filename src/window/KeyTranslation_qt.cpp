// KeyTranslation: Qt's keys to the program's key codes (see KeyTranslation_qt.h).
#include "window/KeyTranslation_qt.h"

namespace Quillmere {

// Turns Qt modifier flags and key values into the program's own codes; both functions keep no
// state and depend only on their arguments. Flags other than Shift, Control and Alt are dropped
// here, so the keypad flag shows only in the key code that TranslateKey picks for plus and minus.
KeyModifiers TranslateModifiers(Qt::KeyboardModifiers m) {
    KeyModifiers out = kModNone;
    if (m & Qt::ShiftModifier) out |= kModShift;
    if (m & Qt::ControlModifier) out |= kModCtrl;
    if (m & Qt::AltModifier) out |= kModAlt;
    return out;
}

int TranslateKey(int key, Qt::KeyboardModifiers m) {
    // The offsets rely on both sides numbering digits, letters and function keys consecutively:
    // Qt::Key_C gives kKeyA + 2.
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return kKey0 + (key - Qt::Key_0);
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return kKeyA + (key - Qt::Key_A);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12) return kKeyF1 + (key - Qt::Key_F1);
    const bool keypad = (m & Qt::KeypadModifier) != 0;
    switch (key) {
    case Qt::Key_Backspace:
        return kKeyBackspace;
    case Qt::Key_Tab:
        return kKeyTab;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return kKeyReturn;
    case Qt::Key_Escape:
        return kKeyEscape;
    case Qt::Key_Space:
        return kKeySpace;
    case Qt::Key_PageUp:
        return kKeyPageUp;
    case Qt::Key_PageDown:
        return kKeyPageDown;
    case Qt::Key_End:
        return kKeyEnd;
    case Qt::Key_Home:
        return kKeyHome;
    case Qt::Key_Left:
        return kKeyLeft;
    case Qt::Key_Up:
        return kKeyUp;
    case Qt::Key_Right:
        return kKeyRight;
    case Qt::Key_Down:
        return kKeyDown;
    case Qt::Key_Delete:
        return kKeyDelete;
    case Qt::Key_Plus:
        return keypad ? kKeyNumpadAdd : kKeyPlus;
    // The keypad flag is not consulted here, so = gives kKeyPlus wherever it is typed.
    case Qt::Key_Equal:
        return kKeyPlus;
    case Qt::Key_Minus:
        return keypad ? kKeyNumpadSubtract : kKeyMinus;
    case Qt::Key_QuoteLeft:
        return kKeyGrave;
    case Qt::Key_Question:
        return kKeyQuestion;
    default:
        return kKeyNone;
    }
}

} // namespace Quillmere
