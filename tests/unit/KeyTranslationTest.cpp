// Qt's keys into the program's key codes: the one table the host uses for presses and releases.
#include "window/KeyTranslation_qt.h"

#include <gtest/gtest.h>

using namespace Quillmere;

// TranslateKey is given the modifiers as well as the key because Qt reports the keypad's plus and
// minus with the same key values as the main block's; KeypadModifier is what tells them apart.
TEST(KeyTranslation, QtKeysBecomeTheProgramsCodes) {
    struct Case {
        int qtKey;
        Qt::KeyboardModifiers mods;
        int expected;
    };
    // Key_Plus with Shift and Key_Equal without it both give kKeyPlus, so one physical key keeps
    // one code whether shifted or not, while Key_Plus with KeypadModifier gives kKeyNumpadAdd.
    // Both Return and the keypad's Enter give kKeyReturn. A bare Shift, the slash and F13 have no
    // code and must come out as kKeyNone.
    const Case cases[] = {
        {Qt::Key_A, Qt::NoModifier, 'A'},
        {Qt::Key_Z, Qt::ShiftModifier, 'Z'},
        {Qt::Key_0, Qt::ControlModifier, '0'},
        {Qt::Key_9, Qt::NoModifier, '9'},
        {Qt::Key_F1, Qt::NoModifier, kKeyF1},
        {Qt::Key_F3, Qt::ShiftModifier, kKeyF3},
        {Qt::Key_F11, Qt::NoModifier, kKeyF11},
        {Qt::Key_Backspace, Qt::NoModifier, kKeyBackspace},
        {Qt::Key_Tab, Qt::NoModifier, kKeyTab},
        {Qt::Key_Return, Qt::NoModifier, kKeyReturn},
        {Qt::Key_Enter, Qt::KeypadModifier, kKeyReturn},
        {Qt::Key_Escape, Qt::NoModifier, kKeyEscape},
        {Qt::Key_Space, Qt::NoModifier, kKeySpace},
        {Qt::Key_PageUp, Qt::NoModifier, kKeyPageUp},
        {Qt::Key_PageDown, Qt::ShiftModifier, kKeyPageDown},
        {Qt::Key_Home, Qt::NoModifier, kKeyHome},
        {Qt::Key_End, Qt::NoModifier, kKeyEnd},
        {Qt::Key_Left, Qt::NoModifier, kKeyLeft},
        {Qt::Key_Right, Qt::NoModifier, kKeyRight},
        {Qt::Key_Up, Qt::NoModifier, kKeyUp},
        {Qt::Key_Down, Qt::NoModifier, kKeyDown},
        {Qt::Key_Delete, Qt::NoModifier, kKeyDelete},
        {Qt::Key_Plus, Qt::ShiftModifier, kKeyPlus},
        {Qt::Key_Plus, Qt::KeypadModifier, kKeyNumpadAdd},
        {Qt::Key_Equal, Qt::NoModifier, kKeyPlus},
        {Qt::Key_Minus, Qt::NoModifier, kKeyMinus},
        {Qt::Key_Minus, Qt::KeypadModifier, kKeyNumpadSubtract},
        {Qt::Key_QuoteLeft, Qt::NoModifier, kKeyGrave},
        {Qt::Key_Question, Qt::ShiftModifier, kKeyQuestion},
        {Qt::Key_Shift, Qt::ShiftModifier, kKeyNone},
        {Qt::Key_Slash, Qt::NoModifier, kKeyNone},
        {Qt::Key_F13, Qt::NoModifier, kKeyNone},
    };
    // The Qt key is printed in hex on failure, to match the way Qt's key enumeration is written.
    for (const Case& c : cases)
        EXPECT_EQ(TranslateKey(c.qtKey, c.mods), c.expected) << std::hex << c.qtKey;
}

TEST(KeyTranslation, ModifiersBecomeTheProgramsFlags) {
    EXPECT_EQ(TranslateModifiers(Qt::NoModifier), kModNone);
    EXPECT_EQ(TranslateModifiers(Qt::ShiftModifier), kModShift);
    EXPECT_EQ(TranslateModifiers(Qt::ControlModifier | Qt::ShiftModifier), kModCtrl | kModShift);
    // KeypadModifier adds no flag here: it matters when the key is translated, and a stray bit
    // would spoil exact comparisons of the modifiers.
    EXPECT_EQ(TranslateModifiers(Qt::AltModifier | Qt::KeypadModifier), kModAlt);
    EXPECT_EQ(TranslateModifiers(Qt::MetaModifier), kModNone);
}
