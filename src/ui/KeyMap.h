// KeyMap: every key the reader answers, as one table of (where the focus is, key, modifiers) →
// command, and DecideKey, the pure function that reads it in its order of precedence. The
// palette's shortcut labels, the key help overlay and the README's key table are all made from
// the same rows, so a key shown is a key that works. No state, no drawing; any thread.
#pragma once

#include "ui/KeyCodes.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace Quillmere {

// Who holds the keyboard. Several can at once: the reading-mode picker stays open over a focused
// search box, and takes only Escape from it.
enum class KeyFocus : std::uint8_t {
    Prompt,      // the password prompt: every key
    Palette,     // the command palette: every key
    Help,        // the key help overlay: every key
    Picker,      // the reading-mode picker: Escape
    SearchBox,   // the sidebar's focused search box
    NoteEditor,  // a note being typed
    StartScreen, // no document is open: the digits open recent documents
    Page,        // none of the above (the start screen aside)
};
using KeyFocusSet = std::uint8_t;
constexpr KeyFocusSet FocusBit(KeyFocus f) {
    return f == KeyFocus::Page ? 0 : static_cast<KeyFocusSet>(1u << static_cast<unsigned>(f));
}

// Where a row of the table applies: while that focus is held, only on the page (nothing else
// holds the keyboard), or anywhere a row before it did not take the key.
enum class KeyScope : std::uint8_t {
    Prompt,
    Palette,
    Help,
    Picker,
    SearchBox,
    NoteEditor,
    StartScreen,
    Page,
    Anywhere,
    Pointer, // a mouse action: shown in the help, never matched by a key
};

// What the window does. Commands run by the palette come from the same list.
enum class Command : std::uint8_t {
    None,       // no row took the key: it goes on to whoever is next (the toolkit)
    TypeText,   // the key is not a command here: its text is typed into the focused field
    PromptKey,  // handed to the password prompt
    PaletteKey, // handed to the command palette
    HelpKey,    // eaten by the key help overlay
    CloseHelp,
    ClosePicker,
    SearchKey,   // handed to the search box's own editing (caret, selection, deletion)
    SearchClear, // Escape in the search box: query, results and hits go, the box lets go
    NoteEditKey, // handed to the note being typed
    Open,
    Print,
    CycleMode,
    FitWidth,
    FitPage,
    GoToPage,
    NavigateBack,
    NavigateForward,
    ZoomIn,
    ZoomOut,
    ToggleSidebar,
    ToggleNotes,
    FocusSearch,
    ToggleBookmark,
    Save,
    ExportNotes,
    NextPage,
    PreviousPage,
    FirstPage,
    LastPage,
    ScrollLeft,
    ScrollRight,
    ScrollUp,
    ScrollDown,
    NextHit,
    PreviousHit,
    Fullscreen,
    Copy,
    AddNote,
    OpenPalette,
    Escape,   // message band, notes panel, fullscreen, selection, hits: the first that is there
    Consumed, // taken, nothing done (Shift+Page Down)
    Peek,     // held: the pages in their original colours
    ShowHelp,
    RecolourPictures,
    PeekHint,       // the palette's entry for the peek: says which key to hold
    OpenRecent,     // a digit on the start screen: that recent document
    OpenRecentList, // the palette's "Open Recent...": the palette, listing them
    CloseDocument,
    Quit,
};

struct KeyBinding {
    KeyScope scope;
    int key;               // kKeyAny: every key
    KeyModifiers mods;     // the modifiers that must be held, among `compared`
    KeyModifiers compared; // the modifiers looked at; the others may be held or not
    Command command;
    const char16_t* label;  // the key as people read it ("Ctrl+Shift+B"); null: not shown
    const char16_t* action; // what it does, as the help and the README say it
};

// The table in its order of precedence: the first row that matches takes the key.
std::span<const KeyBinding> KeyBindings();

// The command for `key` with `mods` held while `focus` holds the keyboard: the first row whose
// scope is held (or is the page with nothing held, or anywhere) and whose key and compared
// modifiers match. None when no row does.
Command DecideKey(int key, KeyModifiers mods, KeyFocusSet focus);

// The label of the first row that runs `command` with a key ("" when no key does): what the
// palette shows beside a command.
std::u16string ShortcutLabel(Command command);

// One entry of the command palette: its id, label and icon, and the command it runs. `keyOf`
// names the command whose key the palette shows (the peek's entry shows the key to hold).
struct PaletteEntry {
    const char16_t* id;
    const char16_t* label;
    const char16_t* icon;
    Command command;
    Command keyOf;
};
std::span<const PaletteEntry> PaletteEntries();

// The help as sections of (keys, action) lines, in table order: rows of one scope with the same
// action share a line ("PgDn / Space"). Every row with a label appears in exactly one line.
struct KeyHelpLine {
    std::u16string keys;
    std::u16string action;
};
struct KeyHelpSection {
    std::u16string title;
    std::vector<KeyHelpLine> lines;
};
std::vector<KeyHelpSection> KeyHelp();

// The help as Markdown: for each section a "#### title" heading and a two-column table. The
// README's key section holds exactly this text (a test compares them).
std::string KeyHelpMarkdown();

} // namespace Quillmere
