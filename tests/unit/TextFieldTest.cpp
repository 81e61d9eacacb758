// The search box's line of text: caret movement, selection with Shift and Ctrl+A, deletion and
// typing over a selection, surrogate pairs kept whole.
#include "ui/TextField.h"

#include <gtest/gtest.h>

using namespace Quillmere;

namespace {

TextField Typed(const std::u16string& text) {
    TextField field;
    for (char16_t c : text)
        field.Insert(c);
    return field;
}

} // namespace

TEST(TextField, TheCaretMovesAndTypingGoesWhereItIs) {
    TextField field = Typed(u"cat");
    EXPECT_EQ(field.Caret(), 3);
    struct Step {
        int key;
        KeyModifiers mods;
        int caret;
    };
    for (const Step s :
         {Step{kKeyHome, kModNone, 0}, Step{kKeyLeft, kModNone, 0}, Step{kKeyRight, kModNone, 1},
          Step{kKeyEnd, kModNone, 3}, Step{kKeyRight, kModNone, 3}, Step{kKeyLeft, kModNone, 2}}) {
        const TextField::KeyResult r = field.OnKey(s.key, s.mods);
        EXPECT_TRUE(r.taken);
        EXPECT_FALSE(r.textChanged);
        EXPECT_EQ(field.Caret(), s.caret) << s.key;
        EXPECT_FALSE(field.HasSelection());
    }
    EXPECT_TRUE(field.Insert(u'r'));
    EXPECT_EQ(field.Text(), u"cart");
    EXPECT_EQ(field.Caret(), 3);
    EXPECT_FALSE(field.Insert(u'\t')); // control characters are not text
    EXPECT_TRUE(field.OnKey(kKeyBackspace, kModNone).textChanged);
    EXPECT_EQ(field.Text(), u"cat");
    field.OnKey(kKeyHome, kModNone);
    EXPECT_FALSE(field.OnKey(kKeyBackspace, kModNone).textChanged); // nothing before the caret
    EXPECT_TRUE(field.OnKey(kKeyDelete, kModNone).textChanged);
    EXPECT_EQ(field.Text(), u"at");
    EXPECT_FALSE(field.OnKey(kKeyUp, kModNone).taken);
    EXPECT_FALSE(field.OnKey('A', kModNone).taken); // only Ctrl+A is the field's
}

TEST(TextField, ShiftSelectsAndTypingReplacesTheSelection) {
    TextField field = Typed(u"hello world");
    field.OnKey(kKeyLeft, kModShift);
    field.OnKey(kKeyLeft, kModShift);
    EXPECT_EQ(field.SelectionStart(), 9);
    EXPECT_EQ(field.SelectionEnd(), 11);
    field.OnKey(kKeyHome, kModShift);
    EXPECT_EQ(field.SelectionStart(), 0);
    EXPECT_EQ(field.SelectionEnd(), 11);
    EXPECT_EQ(field.Anchor(), 11);
    // Without Shift a selection collapses to the side the arrow points to.
    field.OnKey(kKeyRight, kModNone);
    EXPECT_FALSE(field.HasSelection());
    EXPECT_EQ(field.Caret(), 11);

    // Ctrl+A selects everything; a typed character replaces it, Backspace removes it.
    EXPECT_TRUE(field.OnKey('A', kModCtrl).taken);
    EXPECT_EQ(field.SelectionStart(), 0);
    EXPECT_EQ(field.SelectionEnd(), 11);
    field.Insert(u'x');
    EXPECT_EQ(field.Text(), u"x");
    EXPECT_FALSE(field.HasSelection());
    field.OnKey('A', kModCtrl | kModShift);
    EXPECT_TRUE(field.OnKey(kKeyBackspace, kModNone).textChanged);
    EXPECT_EQ(field.Text(), u"");
    EXPECT_EQ(field.Caret(), 0);
}

TEST(TextField, ACharacterOutsideTheBasicPlaneIsOneStep) {
    // "a😀b": the emoji is the surrogate pair D83D DE00.
    TextField field = Typed(u"a\xD83D\xDE00"
                            u"b");
    ASSERT_EQ(field.Text().size(), 4u);
    field.OnKey(kKeyLeft, kModNone);
    field.OnKey(kKeyLeft, kModNone);
    EXPECT_EQ(field.Caret(), 1); // over both halves
    field.OnKey(kKeyRight, kModShift);
    EXPECT_EQ(field.SelectionEnd(), 3);
    field.OnKey(kKeyEnd, kModNone);
    field.OnKey(kKeyLeft, kModNone);
    EXPECT_TRUE(field.OnKey(kKeyBackspace, kModNone).textChanged);
    EXPECT_EQ(field.Text(), u"ab");
    field.OnKey(kKeyHome, kModNone);
    field.Clear();
    EXPECT_EQ(field.Text(), u"");
    EXPECT_EQ(field.Caret(), 0);
    EXPECT_EQ(field.Anchor(), 0);
}
