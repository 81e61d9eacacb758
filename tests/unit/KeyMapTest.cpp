// The key map as data: DecideKey driven by a table of (focus, key, modifiers) cases, every
// labelled row reachable with the key it shows, the palette's labels and the help made from the
// same rows, and the README's key section equal to the table.
#include "ui/KeyMap.h"

#include "base/StringConv.h"

#include <gtest/gtest.h>

#include <fstream>
#include <ostream>
#include <sstream>
#include <string>

using namespace Quillmere;

namespace Quillmere {
// Commands print as their number in failure messages.
void PrintTo(Command c, std::ostream* out) {
    *out << "Command " << static_cast<int>(c);
}
} // namespace Quillmere

namespace {

constexpr KeyFocusSet kPage = 0;
constexpr KeyFocusSet kSearch = FocusBit(KeyFocus::SearchBox);
constexpr KeyFocusSet kNote = FocusBit(KeyFocus::NoteEditor);
constexpr KeyFocusSet kPicker = FocusBit(KeyFocus::Picker);
constexpr KeyFocusSet kPalette = FocusBit(KeyFocus::Palette);
constexpr KeyFocusSet kPrompt = FocusBit(KeyFocus::Prompt);
constexpr KeyFocusSet kHelp = FocusBit(KeyFocus::Help);
constexpr KeyFocusSet kStart = FocusBit(KeyFocus::StartScreen);

struct Case {
    KeyFocusSet focus;
    int key;
    KeyModifiers mods;
    Command expected;
};

// One row per decision that matters: each overlay takes what it should, the fields keep their
// editing keys and let the rest through, and the page keys with their modifiers.
constexpr Case kCases[] = {
    // Overlays.
    {kPalette, 'O', kModCtrl, Command::PaletteKey},
    {kPalette, kKeyF11, kModNone, Command::PaletteKey},
    {kPalette | kSearch, kKeyEscape, kModNone, Command::PaletteKey},
    {kPrompt | kPalette, kKeyEscape, kModNone, Command::PromptKey},
    {kPrompt, kKeyF1, kModNone, Command::PromptKey},
    {kHelp, kKeyEscape, kModNone, Command::CloseHelp},
    {kHelp, kKeyF1, kModNone, Command::CloseHelp},
    {kHelp, kKeyPageDown, kModNone, Command::HelpKey},
    {kHelp, 'D', kModCtrl, Command::HelpKey},
    {kPicker, kKeyEscape, kModNone, Command::ClosePicker},
    {kPicker, kKeyPageDown, kModNone, Command::NextPage},
    {kPicker | kSearch, kKeyEscape, kModNone, Command::ClosePicker},
    {kPicker | kSearch, kKeyBackspace, kModNone, Command::SearchKey},
    {kPicker, kKeyGrave, kModNone, Command::None}, // no peek with an overlay open
    // The focused search box keeps its editing keys.
    {kSearch, kKeyEscape, kModNone, Command::SearchClear},
    {kSearch, kKeyBackspace, kModNone, Command::SearchKey},
    {kSearch, kKeyDelete, kModNone, Command::SearchKey},
    {kSearch, kKeyHome, kModNone, Command::SearchKey},
    {kSearch, kKeyEnd, kModNone, Command::SearchKey},
    {kSearch, kKeyLeft, kModNone, Command::SearchKey},
    {kSearch, kKeyRight, kModNone, Command::SearchKey},
    {kSearch, kKeyHome, kModShift, Command::SearchKey},
    {kSearch, kKeyRight, kModShift, Command::SearchKey},
    {kSearch, 'A', kModCtrl, Command::SearchKey},
    {kSearch, kKeySpace, kModNone, Command::TypeText},
    {kSearch, kKeyGrave, kModNone, Command::None},     // typed, not a peek
    {kSearch, kKeyQuestion, kModShift, Command::None}, // typed, not the help
    // ... and lets the rest through to the page.
    {kSearch, kKeyHome, kModCtrl, Command::FirstPage},
    {kSearch, kKeySpace, kModCtrl, Command::NextPage},
    {kSearch, kKeyUp, kModNone, Command::ScrollUp},
    {kSearch, 'B', kModCtrl, Command::ToggleSidebar},
    {kSearch, kKeyF1, kModNone, Command::ShowHelp},
    // A note being typed.
    {kNote, kKeyTab, kModNone, Command::NoteEditKey},
    {kNote, kKeyEscape, kModNone, Command::NoteEditKey},
    {kNote, kKeyHome, kModCtrl, Command::NoteEditKey},
    {kNote, kKeyLeft, kModNone, Command::NoteEditKey},
    {kNote, kKeyDelete, kModNone, Command::NoteEditKey},
    {kNote, kKeySpace, kModNone, Command::TypeText},
    {kNote, kKeySpace, kModCtrl, Command::NextPage},
    {kNote, kKeyPageUp, kModNone, Command::PreviousPage},
    {kNote | kSearch, kKeyHome, kModNone, Command::SearchKey},
    // The page.
    {kPage, kKeySpace, kModNone, Command::NextPage},
    {kPage, kKeySpace, kModShift, Command::PreviousPage},
    {kPage, kKeyPageDown, kModNone, Command::NextPage},
    {kPage, kKeyPageDown, kModShift, Command::Consumed},
    {kPage, kKeyPageUp, kModShift, Command::PreviousPage},
    {kPage, kKeyHome, kModNone, Command::FirstPage},
    {kPage, kKeyEnd, kModShift, Command::LastPage},
    {kPage, kKeyLeft, kModNone, Command::ScrollLeft},
    {kPage, kKeyDown, kModCtrl, Command::ScrollDown},
    {kPage, kKeyF3, kModNone, Command::NextHit},
    {kPage, kKeyF3, kModShift, Command::PreviousHit},
    {kPage, kKeyF3, kModCtrl | kModShift, Command::PreviousHit},
    {kPage, kKeyF11, kModNone, Command::Fullscreen},
    {kPage, kKeyF1, kModNone, Command::ShowHelp},
    {kPage, kKeyQuestion, kModShift, Command::ShowHelp},
    {kPage, kKeyQuestion, kModCtrl, Command::None},
    {kPage, kKeyGrave, kModNone, Command::Peek},
    {kPage, kKeyGrave, kModShift, Command::Peek},
    {kPage, kKeyGrave, kModCtrl, Command::None},
    {kPage, kKeyEscape, kModNone, Command::Escape},
    {kPage, '0', kModCtrl | kModShift, Command::FitWidth},
    {kPage, '0', kModNone, Command::None},
    {kPage, kKeyPlus, kModCtrl, Command::ZoomIn},
    {kPage, kKeyNumpadAdd, kModCtrl, Command::ZoomIn},
    {kPage, kKeyMinus, kModCtrl, Command::ZoomOut},
    {kPage, kKeyNumpadSubtract, kModCtrl, Command::ZoomOut},
    {kPage, kKeyPlus, kModShift, Command::ZoomIn}, // + alone, as most layouts type it
    {kPage, kKeyPlus, kModNone, Command::ZoomIn},  // the same key unshifted, =
    {kPage, kKeyNumpadAdd, kModNone, Command::ZoomIn},
    {kPage, kKeyMinus, kModNone, Command::ZoomOut},
    {kPage, kKeyNumpadSubtract, kModNone, Command::ZoomOut},
    {kPage, kKeyPlus, kModAlt, Command::None},
    {kSearch, kKeyPlus, kModShift, Command::None}, // typed into the query, not a zoom
    {kNote, kKeyMinus, kModNone, Command::None},   // typed into the note
    {kSearch, kKeyPlus, kModCtrl, Command::ZoomIn},
    {kPage, 'B', kModCtrl, Command::ToggleSidebar},
    {kPage, 'B', kModCtrl | kModShift, Command::ToggleBookmark},
    {kPage, 'C', kModCtrl, Command::Copy},
    {kPage, 'D', kModCtrl | kModAlt, Command::CycleMode},
    {kPage, 'E', kModCtrl, Command::None},
    {kPage, 'E', kModCtrl | kModShift, Command::ExportNotes},
    {kPage, 'F', kModCtrl, Command::FocusSearch},
    {kPage, 'K', kModCtrl, Command::OpenPalette},
    {kPage, 'N', kModCtrl, Command::None},
    {kPage, 'N', kModCtrl | kModShift, Command::AddNote},
    {kPage, 'O', kModCtrl, Command::Open},
    {kPage, 'P', kModCtrl, Command::Print},
    {kPage, 'P', kModNone, Command::None},
    {kPage, 'S', kModCtrl, Command::Save},
    {kPage, 'A', kModCtrl, Command::None},
    {kPage, 'Q', kModNone, Command::None},
    {kPage, 'D', kModNone, Command::None},
    {kPage, 'W', kModCtrl, Command::CloseDocument},
    {kPage, 'Q', kModCtrl, Command::Quit},
    {kPage, '1', kModNone, Command::None}, // the digits open recent documents ...
    // ... only on the start screen, where the page keys still work.
    {kStart, '1', kModNone, Command::OpenRecent},
    {kStart, '0', kModShift, Command::OpenRecent},
    {kStart, '0', kModCtrl, Command::FitWidth},
    {kStart, '5', kModAlt, Command::None},
    {kStart, kKeyQuestion, kModShift, Command::ShowHelp},
    {kStart, 'O', kModCtrl, Command::Open},
    {kStart | kPalette, '1', kModNone, Command::PaletteKey},
    {kStart | kHelp, '1', kModNone, Command::HelpKey},
};

std::string Describe(const Case& c) {
    std::ostringstream out;
    out << "focus " << int(c.focus) << " key 0x" << std::hex << c.key << " mods " << c.mods;
    return out.str();
}

// "A / B / C" into its parts.
std::vector<std::u16string> Keys(const std::u16string& joined) {
    std::vector<std::u16string> out;
    std::size_t from = 0;
    for (;;) {
        const std::size_t at = joined.find(u" / ", from);
        out.push_back(joined.substr(from, at == std::u16string::npos ? at : at - from));
        if (at == std::u16string::npos) return out;
        from = at + 3;
    }
}

} // namespace

TEST(KeyMap, DecidesEachCaseOfTheTable) {
    for (const Case& c : kCases)
        EXPECT_EQ(DecideKey(c.key, c.mods, c.focus), c.expected) << Describe(c);
}

// A row no key can reach (shadowed by an earlier row) would show a key that does something
// else: every labelled row is what its own key and modifiers decide where it applies.
TEST(KeyMap, EveryLabelledRowIsWhatItsKeyDoes) {
    int checked = 0;
    for (const KeyBinding& row : KeyBindings()) {
        if (!row.label || row.scope == KeyScope::Pointer) continue;
        KeyFocusSet focus = 0;
        if (row.scope != KeyScope::Page && row.scope != KeyScope::Anywhere)
            focus = FocusBit(static_cast<KeyFocus>(row.scope));
        EXPECT_EQ(DecideKey(row.key, row.mods, focus), row.command) << ToUtf8(row.label);
        ++checked;
    }
    EXPECT_GT(checked, 50);
}

TEST(KeyMap, PaletteShowsTheKeyThatRunsItsCommandOrNone) {
    for (const PaletteEntry& entry : PaletteEntries()) {
        const std::u16string label = ShortcutLabel(entry.keyOf);
        if (label.empty()) {
            // No row runs it: no key to show.
            for (const KeyBinding& row : KeyBindings())
                EXPECT_NE(row.command, entry.keyOf) << ToUtf8(entry.id);
            continue;
        }
        // The label belongs to a row of that command whose key decides that command.
        bool found = false;
        for (const KeyBinding& row : KeyBindings()) {
            if (!row.label || label != row.label || row.command != entry.keyOf) continue;
            found = true;
            EXPECT_EQ(DecideKey(row.key, row.mods, 0), entry.keyOf) << ToUtf8(entry.id);
        }
        EXPECT_TRUE(found) << ToUtf8(entry.id);
    }
    EXPECT_EQ(ShortcutLabel(Command::ToggleNotes), u""); // Ctrl+Shift+N adds a note instead
    EXPECT_EQ(ShortcutLabel(Command::AddNote), u"Ctrl+Shift+N");
    EXPECT_EQ(ShortcutLabel(Command::NextPage), u"PgDn");
    EXPECT_EQ(ShortcutLabel(Command::ZoomIn), u"Ctrl++");
    EXPECT_EQ(ShortcutLabel(Command::Peek), u"Hold `");
    EXPECT_EQ(ShortcutLabel(Command::ShowHelp), u"F1");
}

TEST(KeyMap, EveryRowAppearsInTheHelpOnce) {
    const std::vector<KeyHelpSection> help = KeyHelp();
    ASSERT_FALSE(help.empty());
    EXPECT_EQ(help.front().title, u"Reading");
    int rows = 0;
    for (const KeyBinding& row : KeyBindings()) {
        if (!row.label) continue;
        ++rows;
        int seen = 0;
        for (const KeyHelpSection& section : help)
            for (const KeyHelpLine& line : section.lines)
                for (const std::u16string& key : Keys(line.keys))
                    if (key == row.label && line.action == row.action) ++seen;
        // Rows of two scopes may share a label and an action (Left in the note and the search
        // box); each scope's line holds it once.
        EXPECT_GE(seen, 1) << ToUtf8(row.label) << " / " << ToUtf8(row.action);
    }
    int shown = 0;
    for (const KeyHelpSection& section : help)
        for (const KeyHelpLine& line : section.lines)
            shown += static_cast<int>(Keys(line.keys).size());
    EXPECT_EQ(shown, rows); // nothing in the help that the table does not have
}

TEST(KeyMap, ReadmeKeySectionIsTheTable) {
    std::ifstream in(std::string(QM_SOURCE_DIR) + "/README.md");
    ASSERT_TRUE(in) << "README.md not found beside the sources";
    std::stringstream text;
    text << in.rdbuf();
    const std::string expected = KeyHelpMarkdown();
    EXPECT_NE(text.str().find(expected), std::string::npos)
        << "The README's key section differs from the key table; it should read:\n"
        << expected;
}
