// In-place note editing without a panel: typing at the caret, line breaks, Backspace and Delete
// at both ends of the buffer, caret keys, ignored control characters, the caret blink clock and
// characters outside the Basic Multilingual Plane.
#include "ui/NoteEditor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Quillmere;
using Command = NoteEditor::Command;
using CharResult = NoteEditor::CharResult;

namespace {

void Type(NoteEditor& editor, std::u16string_view text) {
    for (char16_t c : text)
        ASSERT_EQ(editor.OnChar(c), CharResult::Taken);
}

} // namespace

TEST(NoteEditor, NothingIsTakenWhileNotEditing) {
    NoteEditor editor;
    EXPECT_FALSE(editor.IsEditing());
    EXPECT_EQ(editor.OnChar(u'a'), CharResult::NotEditing);
    EXPECT_EQ(editor.OnChar(0x1B), CharResult::NotEditing);
    EXPECT_FALSE(editor.Apply(Command::Delete));
    EXPECT_FALSE(editor.AdvanceCaretClock(600));
    EXPECT_EQ(editor.Buffer(), u"");
}

TEST(NoteEditor, BeginPutsTheCaretAtTheEndAndEndClearsEverything) {
    NoteEditor editor;
    editor.Begin(2, u"abc");
    EXPECT_TRUE(editor.IsEditing());
    EXPECT_EQ(editor.Index(), 2);
    EXPECT_EQ(editor.Buffer(), u"abc");
    EXPECT_EQ(editor.Caret(), 3);
    EXPECT_TRUE(editor.CaretVisible());
    EXPECT_EQ(editor.CaretClockMs(), 0u);

    editor.End();
    EXPECT_EQ(editor.Index(), -1);
    EXPECT_EQ(editor.Buffer(), u"");
    EXPECT_EQ(editor.Caret(), 0);
}

TEST(NoteEditor, TypingAndCaretKeys) {
    struct Step {
        enum { Char, Key } kind;
        char16_t c;
        Command command;
        std::u16string buffer;
        int caret;
    };
    const std::vector<Step> steps = {
        {Step::Char, u'x', {}, u"abcx", 4},
        {Step::Key, 0, Command::Home, u"abcx", 0},
        {Step::Char, u'>', {}, u">abcx", 1},
        {Step::Key, 0, Command::Left, u">abcx", 0},
        {Step::Key, 0, Command::Left, u">abcx", 0},  // not below 0
        {Step::Char, 0x08, {}, u">abcx", 0},         // Backspace at the start: nothing
        {Step::Key, 0, Command::Delete, u"abcx", 0}, // Delete at the start removes the first
        {Step::Key, 0, Command::Right, u"abcx", 1},
        {Step::Key, 0, Command::Delete, u"acx", 1},
        {Step::Char, 0x08, {}, u"cx", 0},
        {Step::Key, 0, Command::End, u"cx", 2},
        {Step::Key, 0, Command::Right, u"cx", 2},  // not past the end
        {Step::Key, 0, Command::Delete, u"cx", 2}, // Delete at the end: nothing
        {Step::Char, 0x08, {}, u"c", 1},           // Backspace at the end
        {Step::Char, 0x0D, {}, u"c\n", 2},         // Enter (carriage return) inserts a line feed
        {Step::Char, 0x0A, {}, u"c\n\n", 3},       // so does a line feed
        {Step::Char, 0x09, {}, u"c\n\n", 3},       // Tab as a character: ignored
        {Step::Char, 0x7F, {}, u"c\n\n", 3},       // DEL (the Delete key's character): ignored
        {Step::Char, 0x01, {}, u"c\n\n", 3},       // other control characters: ignored
        {Step::Char, u' ', {}, u"c\n\n ", 4},
        {Step::Char, u'\u00E9', {}, u"c\n\n \u00E9", 5},
    };
    NoteEditor editor;
    editor.Begin(0, u"abc");
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const Step& step = steps[i];
        if (step.kind == Step::Char)
            EXPECT_EQ(editor.OnChar(step.c), CharResult::Taken) << "step " << i;
        else
            EXPECT_TRUE(editor.Apply(step.command)) << "step " << i;
        EXPECT_EQ(editor.Buffer(), step.buffer) << "step " << i;
        EXPECT_EQ(editor.Caret(), step.caret) << "step " << i;
    }
}

TEST(NoteEditor, BackspaceOnAnEmptyBufferAndEscape) {
    NoteEditor editor;
    editor.Begin(0, u"");
    EXPECT_EQ(editor.OnChar(0x08), CharResult::Taken);
    EXPECT_EQ(editor.Buffer(), u"");
    EXPECT_EQ(editor.Caret(), 0);
    Type(editor, u"ok");
    EXPECT_EQ(editor.OnChar(0x1B), CharResult::Cancel);
    // Cancelling is the owner's decision; the editor itself keeps its state until End.
    EXPECT_EQ(editor.Buffer(), u"ok");
}

TEST(NoteEditor, CaretBlinksWithA500MillisecondPhaseAndInputRestartsIt) {
    NoteEditor editor;
    editor.Begin(0, u"a");
    EXPECT_FALSE(editor.AdvanceCaretClock(499));
    EXPECT_TRUE(editor.CaretVisible());
    EXPECT_TRUE(editor.AdvanceCaretClock(1)); // 500 ms: hidden
    EXPECT_FALSE(editor.CaretVisible());
    EXPECT_FALSE(editor.AdvanceCaretClock(499));
    EXPECT_TRUE(editor.AdvanceCaretClock(1)); // 1000 ms: shown again
    EXPECT_TRUE(editor.CaretVisible());
    EXPECT_TRUE(editor.AdvanceCaretClock(700)); // 1700 ms: hidden
    EXPECT_FALSE(editor.CaretVisible());

    // A key or a character shows the caret and restarts the clock.
    EXPECT_TRUE(editor.Apply(Command::Home));
    EXPECT_TRUE(editor.CaretVisible());
    EXPECT_EQ(editor.CaretClockMs(), 0u);
    EXPECT_TRUE(editor.AdvanceCaretClock(600));
    EXPECT_EQ(editor.OnChar(0x02), CharResult::Taken); // even an ignored control character
    EXPECT_TRUE(editor.CaretVisible());
    EXPECT_EQ(editor.CaretClockMs(), 0u);
}

TEST(NoteEditor, CharactersOutsideTheBasicPlaneAreNeverSplit) {
    const std::u16string smile = u"\U0001F600"; // two UTF-16 units
    ASSERT_EQ(smile.size(), 2u);
    NoteEditor editor;
    editor.Begin(0, u"a" + smile + u"b");
    EXPECT_EQ(editor.Caret(), 4);
    editor.Apply(Command::Left); // before b
    EXPECT_EQ(editor.Caret(), 3);
    editor.Apply(Command::Left); // over the whole pair
    EXPECT_EQ(editor.Caret(), 1);
    editor.Apply(Command::Right);
    EXPECT_EQ(editor.Caret(), 3);
    EXPECT_EQ(editor.OnChar(0x08), CharResult::Taken); // Backspace removes both units
    EXPECT_EQ(editor.Buffer(), u"ab");
    EXPECT_EQ(editor.Caret(), 1);

    editor.Begin(0, u"a" + smile);
    editor.Apply(Command::Home);
    editor.Apply(Command::Right);
    editor.Apply(Command::Delete); // Delete removes both units
    EXPECT_EQ(editor.Buffer(), u"a");
}

TEST(NoteEditor, CaretColumnCountsFromTheLastLineBreak) {
    NoteEditor editor;
    editor.Begin(0, u"abc\nde");
    EXPECT_EQ(editor.CaretColumn(), 2);
    editor.Apply(Command::Left);
    editor.Apply(Command::Left);
    EXPECT_EQ(editor.CaretColumn(), 0); // just after the line feed
    editor.Apply(Command::Left);
    EXPECT_EQ(editor.CaretColumn(), 3); // end of the first line
    editor.Apply(Command::Home);
    EXPECT_EQ(editor.CaretColumn(), 0);
    editor.Begin(0, u"\n");
    EXPECT_EQ(editor.CaretColumn(), 0);
}
