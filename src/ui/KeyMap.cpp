// KeyMap: the key table, its reading by DecideKey, and the labels, help and Markdown made from
// it (see KeyMap.h). Plain data; any thread.
#include "ui/KeyMap.h"

#include "base/StringConv.h"

#include <algorithm>
#include <iterator>

namespace Quillmere {

namespace {

// These names fill two neighbouring columns of kBindings: the modifiers a row wants, then the
// modifiers DecideKey compares. kNone in the second column means modifiers make no difference to
// the row; kNone in the first with kCtrl in the second means Ctrl must be up.
constexpr KeyModifiers kNone = kModNone;
constexpr KeyModifiers kShift = kModShift;
constexpr KeyModifiers kCtrl = kModCtrl;
// Flag value 3 (Shift 1, Ctrl 2). As a comparison mask it tells Ctrl+B from Ctrl+Shift+B, while
// Alt (4) falls outside it and is ignored.
constexpr KeyModifiers kCtrlShift = kModCtrl | kModShift;

using S = KeyScope;
using C = Command;

// Overlays first (each takes every key while open), then the focused fields, then the keys of the
// page. Ctrl is compared for the letter keys only; the page keys work with or without it, and Alt
// is never looked at.
constexpr KeyBinding kBindings[] = {
    {S::Prompt, kKeyReturn, kNone, kNone, C::PromptKey, u"Enter",
     u"open with the password, or go to the page"},
    {S::Prompt, kKeyEscape, kNone, kNone, C::PromptKey, u"Escape", u"cancel"},
    {S::Prompt, kKeyAny, kNone, kNone, C::PromptKey, nullptr, nullptr},

    {S::Palette, kKeyUp, kNone, kNone, C::PaletteKey, u"Up", u"choose a command"},
    {S::Palette, kKeyDown, kNone, kNone, C::PaletteKey, u"Down", u"choose a command"},
    {S::Palette, kKeyReturn, kNone, kNone, C::PaletteKey, u"Enter", u"run the chosen command"},
    {S::Palette, kKeyBackspace, kNone, kNone, C::PaletteKey, u"Backspace",
     u"delete the last character typed"},
    {S::Palette, kKeyEscape, kNone, kNone, C::PaletteKey, u"Escape", u"close the palette"},
    {S::Palette, kKeyAny, kNone, kNone, C::PaletteKey, nullptr, nullptr},

    {S::Help, kKeyEscape, kNone, kNone, C::CloseHelp, u"Escape", u"close this help"},
    {S::Help, kKeyF1, kNone, kNone, C::CloseHelp, u"F1", u"close this help"},
    {S::Help, kKeyAny, kNone, kNone, C::HelpKey, nullptr, nullptr},

    {S::Picker, kKeyEscape, kNone, kNone, C::ClosePicker, u"Escape", u"close the picker"},

    {S::SearchBox, kKeyEscape, kNone, kNone, C::SearchClear, u"Escape",
     u"clear the search and leave the box"},
    {S::SearchBox, kKeyBackspace, kNone, kNone, C::SearchKey, u"Backspace",
     u"delete before the caret, or the selection"},
    {S::SearchBox, kKeyDelete, kNone, kNone, C::SearchKey, u"Delete",
     u"delete after the caret, or the selection"},
    {S::SearchBox, kKeyHome, kNone, kCtrlShift, C::SearchKey, u"Home", u"caret to the start / end"},
    {S::SearchBox, kKeyEnd, kNone, kCtrlShift, C::SearchKey, u"End", u"caret to the start / end"},
    {S::SearchBox, kKeyLeft, kNone, kCtrlShift, C::SearchKey, u"Left",
     u"caret one character left / right"},
    {S::SearchBox, kKeyRight, kNone, kCtrlShift, C::SearchKey, u"Right",
     u"caret one character left / right"},
    {S::SearchBox, kKeyHome, kShift, kCtrlShift, C::SearchKey, u"Shift+Home",
     u"select to the start / end"},
    {S::SearchBox, kKeyEnd, kShift, kCtrlShift, C::SearchKey, u"Shift+End",
     u"select to the start / end"},
    {S::SearchBox, kKeyLeft, kShift, kCtrlShift, C::SearchKey, u"Shift+Left",
     u"select one character more left / right"},
    {S::SearchBox, kKeyRight, kShift, kCtrlShift, C::SearchKey, u"Shift+Right",
     u"select one character more left / right"},
    {S::SearchBox, 'A', kCtrl, kCtrl, C::SearchKey, u"Ctrl+A", u"select the whole query"},
    {S::SearchBox, kKeySpace, kNone, kCtrl, C::TypeText, u"Space",
     u"a space in the query (the page does not turn)"},

    {S::NoteEditor, kKeyTab, kNone, kNone, C::NoteEditKey, u"Tab",
     u"keep the text and stop typing"},
    {S::NoteEditor, kKeyEscape, kNone, kNone, C::NoteEditKey, u"Escape",
     u"drop the changes and stop typing"},
    {S::NoteEditor, kKeyHome, kNone, kNone, C::NoteEditKey, u"Home", u"caret to the start / end"},
    {S::NoteEditor, kKeyEnd, kNone, kNone, C::NoteEditKey, u"End", u"caret to the start / end"},
    {S::NoteEditor, kKeyLeft, kNone, kNone, C::NoteEditKey, u"Left",
     u"caret one character left / right"},
    {S::NoteEditor, kKeyRight, kNone, kNone, C::NoteEditKey, u"Right",
     u"caret one character left / right"},
    {S::NoteEditor, kKeyDelete, kNone, kNone, C::NoteEditKey, u"Delete", u"delete after the caret"},
    {S::NoteEditor, kKeySpace, kNone, kCtrl, C::TypeText, u"Space",
     u"a space in the note (the page does not turn)"},

    // The digits choose a recent document only while the start screen lists them.
    {S::StartScreen, '1', kNone, kCtrl | kModAlt, C::OpenRecent, u"1 \u2026 9, 0",
     u"open that recent document"},
    {S::StartScreen, '2', kNone, kCtrl | kModAlt, C::OpenRecent, nullptr, nullptr},
    {S::StartScreen, '3', kNone, kCtrl | kModAlt, C::OpenRecent, nullptr, nullptr},
    {S::StartScreen, '4', kNone, kCtrl | kModAlt, C::OpenRecent, nullptr, nullptr},
    {S::StartScreen, '5', kNone, kCtrl | kModAlt, C::OpenRecent, nullptr, nullptr},
    {S::StartScreen, '6', kNone, kCtrl | kModAlt, C::OpenRecent, nullptr, nullptr},
    {S::StartScreen, '7', kNone, kCtrl | kModAlt, C::OpenRecent, nullptr, nullptr},
    {S::StartScreen, '8', kNone, kCtrl | kModAlt, C::OpenRecent, nullptr, nullptr},
    {S::StartScreen, '9', kNone, kCtrl | kModAlt, C::OpenRecent, nullptr, nullptr},
    {S::StartScreen, '0', kNone, kCtrl | kModAlt, C::OpenRecent, nullptr, nullptr},

    {S::Anywhere, kKeyPageDown, kNone, kShift, C::NextPage, u"PgDn", u"next page"},
    {S::Anywhere, kKeySpace, kNone, kShift, C::NextPage, u"Space", u"next page"},
    {S::Anywhere, kKeyPageUp, kNone, kNone, C::PreviousPage, u"PgUp", u"previous page"},
    {S::Anywhere, kKeySpace, kShift, kShift, C::PreviousPage, u"Shift+Space", u"previous page"},
    // Taken so that it reaches nothing else; it does nothing.
    {S::Anywhere, kKeyPageDown, kShift, kShift, C::Consumed, nullptr, nullptr},
    {S::Anywhere, kKeyHome, kNone, kNone, C::FirstPage, u"Home", u"first / last page"},
    {S::Anywhere, kKeyEnd, kNone, kNone, C::LastPage, u"End", u"first / last page"},
    {S::Anywhere, kKeyLeft, kModAlt, kModAlt | kCtrl, C::NavigateBack, u"Alt+Left",
     u"back / forward through the places jumps left"},
    {S::Anywhere, kKeyRight, kModAlt, kModAlt | kCtrl, C::NavigateForward, u"Alt+Right",
     u"back / forward through the places jumps left"},
    {S::Anywhere, kKeyLeft, kNone, kNone, C::ScrollLeft, u"Left", u"scroll 80 px"},
    {S::Anywhere, kKeyRight, kNone, kNone, C::ScrollRight, u"Right", u"scroll 80 px"},
    {S::Anywhere, kKeyUp, kNone, kNone, C::ScrollUp, u"Up", u"scroll 80 px"},
    {S::Anywhere, kKeyDown, kNone, kNone, C::ScrollDown, u"Down", u"scroll 80 px"},
    {S::Anywhere, '0', kCtrl, kCtrl, C::FitWidth, u"Ctrl+0", u"fit the page width"},
    {S::Anywhere, '9', kCtrl, kCtrl, C::FitPage, u"Ctrl+9", u"fit the whole page"},
    {S::Anywhere, 'G', kCtrl, kCtrl, C::GoToPage, u"Ctrl+G",
     u"go to a page: its number or its label (Enter goes, Escape cancels)"},
    {S::Anywhere, kKeyPlus, kCtrl, kCtrl, C::ZoomIn, u"Ctrl++", u"zoom in ×1.25"},
    {S::Anywhere, kKeyNumpadAdd, kCtrl, kCtrl, C::ZoomIn, u"Ctrl+Keypad +", u"zoom in ×1.25"},
    {S::Anywhere, kKeyMinus, kCtrl, kCtrl, C::ZoomOut, u"Ctrl+-", u"zoom out ×0.8"},
    {S::Anywhere, kKeyNumpadSubtract, kCtrl, kCtrl, C::ZoomOut, u"Ctrl+Keypad -", u"zoom out ×0.8"},
    {S::Anywhere, 'D', kCtrl, kCtrl, C::CycleMode, u"Ctrl+D", u"next reading mode"},
    {S::Anywhere, 'B', kCtrl, kCtrlShift, C::ToggleSidebar, u"Ctrl+B", u"show or hide the sidebar"},
    {S::Anywhere, 'B', kCtrlShift, kCtrlShift, C::ToggleBookmark, u"Ctrl+Shift+B",
     u"bookmark the current page, or remove its bookmark"},
    {S::Anywhere, 'F', kCtrl, kCtrl, C::FocusSearch, u"Ctrl+F",
     u"search the document (in the background, as you type)"},
    {S::Anywhere, kKeyF3, kNone, kShift, C::NextHit, u"F3", u"next / previous search hit"},
    {S::Anywhere, kKeyF3, kShift, kShift, C::PreviousHit, u"Shift+F3",
     u"next / previous search hit"},
    {S::Anywhere, 'C', kCtrl, kCtrl, C::Copy, u"Ctrl+C", u"copy the selected text"},
    {S::Anywhere, 'N', kCtrlShift, kCtrlShift, C::AddNote, u"Ctrl+Shift+N",
     u"new note from the selection (or \"Note on page N\"), opened for typing"},
    {S::Anywhere, 'S', kCtrl, kCtrl, C::Save, u"Ctrl+S", u"save notes and bookmarks"},
    {S::Anywhere, 'E', kCtrlShift, kCtrlShift, C::ExportNotes, u"Ctrl+Shift+E",
     u"export the notes to a text file"},
    {S::Anywhere, 'K', kCtrl, kCtrl, C::OpenPalette, u"Ctrl+K", u"command palette"},
    {S::Anywhere, 'O', kCtrl, kCtrl, C::Open, u"Ctrl+O", u"open a file"},
    {S::Anywhere, 'P', kCtrl, kCtrl, C::Print, u"Ctrl+P", u"print, in the pages' own colours"},
    {S::Anywhere, 'W', kCtrl, kCtrl, C::CloseDocument, u"Ctrl+W",
     u"close the document, its notes saved"},
    {S::Anywhere, 'Q', kCtrl, kCtrl, C::Quit, u"Ctrl+Q", u"quit"},
    {S::Anywhere, kKeyF11, kNone, kNone, C::Fullscreen, u"F11", u"fullscreen"},
    {S::Anywhere, kKeyF1, kNone, kNone, C::ShowHelp, u"F1", u"this help"},
    // Keys that type text somewhere act only when no field or overlay has the keyboard.
    {S::Page, kKeyQuestion, kNone, kCtrl | kModAlt, C::ShowHelp, u"?", u"this help"},
    {S::Page, kKeyPlus, kNone, kCtrl | kModAlt, C::ZoomIn, u"+", u"zoom in ×1.25"},
    {S::Page, kKeyNumpadAdd, kNone, kCtrl | kModAlt, C::ZoomIn, u"Keypad +", u"zoom in ×1.25"},
    {S::Page, kKeyMinus, kNone, kCtrl | kModAlt, C::ZoomOut, u"-", u"zoom out ×0.8"},
    {S::Page, kKeyNumpadSubtract, kNone, kCtrl | kModAlt, C::ZoomOut, u"Keypad -",
     u"zoom out ×0.8"},
    {S::Page, kKeyGrave, kNone, kCtrl | kModAlt, C::Peek, u"Hold `",
     u"the pages in their original colours while held"},
    {S::Anywhere, kKeyEscape, kNone, kNone, C::Escape, u"Escape",
     u"close the first there: message band, notes panel, fullscreen, selection, search hits"},

    {S::Pointer, kKeyNone, kNone, kNone, C::None, u"Wheel", u"scroll 360 px per notch"},
    {S::Pointer, kKeyNone, kNone, kNone, C::None, u"Ctrl+wheel", u"zoom ×1.15 about the pointer"},
    {S::Pointer, kKeyNone, kNone, kNone, C::None, u"Shift+wheel", u"scroll sideways"},
    {S::Pointer, kKeyNone, kNone, kNone, C::None, u"Drag over text", u"select it"},
    {S::Pointer, kKeyNone, kNone, kNone, C::None, u"Click a link",
     u"go to its page, or open a web or mail link in the desktop's handler"},
    {S::Pointer, kKeyNone, kNone, kNone, C::None, u"Click a note marker", u"show the notes panel"},
    {S::Pointer, kKeyNone, kNone, kNone, C::None, u"Mouse back or forward button",
     u"back / forward through the places jumps left"},
    {S::Pointer, kKeyNone, kNone, kNone, C::None, u"Drag the top band", u"move the window"},
    {S::Pointer, kKeyNone, kNone, kNone, C::None, u"Double-click the top band",
     u"maximise or restore"},
    {S::Pointer, kKeyNone, kNone, kNone, C::None, u"Drag an edge", u"resize the window"},
};

// The two commands of a row are equal except for peek_original, which pairs PeekHint with Peek. No
// key is bound to PeekHint, so only Peek gives ShortcutLabel something to find. ToggleNotes,
// RecolourPictures and OpenRecentList have no key either and get an empty label. The ids must stay
// distinct, and CommandPaletteModel::RemoveCommands works by prefix: "open" would match both open
// and open_recent.
constexpr PaletteEntry kPalette[] = {
    {u"open", u"Open Document...", u"\uE8E5", C::Open, C::Open},
    {u"dark_mode", u"Toggle Dark Mode", u"\uE793", C::CycleMode, C::CycleMode},
    {u"fit_width", u"Fit to Width", u"\uE9E9", C::FitWidth, C::FitWidth},
    {u"zoom_in", u"Zoom In", u"\uE1A3", C::ZoomIn, C::ZoomIn},
    {u"zoom_out", u"Zoom Out", u"\uE1D6", C::ZoomOut, C::ZoomOut},
    {u"sidebar", u"Toggle Sidebar", u"\uE70B", C::ToggleSidebar, C::ToggleSidebar},
    {u"notes", u"Toggle Notes Panel", u"\uE70D", C::ToggleNotes, C::ToggleNotes},
    {u"find", u"Find in Document", u"\uE721", C::FocusSearch, C::FocusSearch},
    {u"bookmark", u"Toggle Bookmark on Page", u"\uE734", C::ToggleBookmark, C::ToggleBookmark},
    {u"save", u"Save Notes & Bookmarks", u"\uE74E", C::Save, C::Save},
    {u"export_notes", u"Export Notes to Text File", u"\uE74B", C::ExportNotes, C::ExportNotes},
    {u"next_page", u"Next Page", u"\uE76C", C::NextPage, C::NextPage},
    {u"prev_page", u"Previous Page", u"\uE76B", C::PreviousPage, C::PreviousPage},
    {u"fullscreen", u"Toggle Fullscreen", u"\uE740", C::Fullscreen, C::Fullscreen},
    {u"recolour_pictures", u"Recolour Pictures", u"\uEB9F", C::RecolourPictures,
     C::RecolourPictures},
    {u"peek_original", u"Peek at Original Colours", u"\uE706", C::PeekHint, C::Peek},
    {u"key_help", u"Keys and Mouse", u"\uE765", C::ShowHelp, C::ShowHelp},
    {u"go_to_page", u"Go to Page...", u"\uE8AD", C::GoToPage, C::GoToPage},
    {u"fit_page", u"Fit Page", u"\uE9A6", C::FitPage, C::FitPage},
    {u"print", u"Print...", u"\uE749", C::Print, C::Print},
    {u"open_recent", u"Open Recent...", u"\uE81C", C::OpenRecentList, C::OpenRecentList},
    {u"close_document", u"Close Document", u"\uE8BB", C::CloseDocument, C::CloseDocument},
    {u"quit", u"Quit", u"\uE7E9", C::Quit, C::Quit},
};

// Tells whether rows of `scope` may act while `focus` holds the keyboard. Several focus bits can
// be set at once, so this only admits rows; which admitted row wins is settled by their order in
// kBindings.
bool ScopeHeld(KeyScope scope, KeyFocusSet focus) {
    switch (scope) {
    case S::Anywhere:
        // True even while a field or an overlay has the keyboard. An overlay keeps these rows from
        // acting through its kKeyAny row higher up; the search box has no such row, so PgDn still
        // turns the page from there.
        return true;
    case S::Page:
        // The start screen's bit is masked out because that screen takes digits, not text, so ?
        // and + keep working on it. Any other bit turns the page's typing keys off: with the
        // search box focused, a plain + is no zoom.
        return (focus & ~FocusBit(KeyFocus::StartScreen)) == 0;
    case S::Pointer:
        // Pointer rows exist for the help alone. Their key and command are kKeyNone and None,
        // which must not be taken for a binding.
        return false;
    default:
        // Relies on KeyScope and KeyFocus giving the same number to the same place. A new scope
        // without a KeyFocus of equal value needs a case of its own above, or the cast tests the
        // wrong bit.
        return (focus & FocusBit(static_cast<KeyFocus>(scope))) != 0;
    }
}

// The help's sections, in the order it shows them; the page's two scopes share one.
struct Section {
    // Compared with what SectionOf returns, never with a row's raw scope, so S::Page would gather
    // nothing here.
    KeyScope scope;
    const char16_t* title;
};
// A scope without an entry here loses its rows from the help without any error, although DecideKey
// still obeys them. Add a section together with a new scope.
constexpr Section kSections[] = {
    {S::Anywhere, u"Reading"},
    {S::Pointer, u"Mouse"},
    {S::SearchBox, u"In the search box"},
    {S::NoteEditor, u"While typing a note"},
    {S::Palette, u"Command palette"},
    {S::Picker, u"Reading-mode picker"},
    {S::StartScreen, u"On the start screen"},
    {S::Help, u"This help"},
    {S::Prompt, u"Password or page prompt"},
};

// Folding Page into Anywhere lets KeyHelp join their keys on one line: F1 and ? share the action
// "this help" and come out as "F1 / ?".
KeyScope SectionOf(KeyScope scope) {
    return scope == S::Page ? S::Anywhere : scope;
}

} // namespace

// The span views a constant table that lives as long as the program, so callers may keep it. Its
// order is the precedence DecideKey uses.
std::span<const KeyBinding> KeyBindings() {
    return kBindings;
}

std::span<const PaletteEntry> PaletteEntries() {
    return kPalette;
}

// Returns the command of the first row that passes three tests: scope, key, modifiers. Order
// therefore decides between overlapping rows: Alt+Left must stand before plain Left, whose row
// ignores modifiers and would otherwise scroll. In the search box Alt+Left meets that scope's own
// Left row first, which ignores Alt, and moves the caret.
Command DecideKey(int key, KeyModifiers mods, KeyFocusSet focus) {
    for (const KeyBinding& row : kBindings) {
        if (!ScopeHeld(row.scope, focus)) continue;
        // kKeyAny takes every key, so such a row must come last in its scope; the named keys above
        // it would otherwise never be reached.
        if (row.key != kKeyAny && row.key != key) continue;
        // Only the compared bits count. Ctrl+Shift+B is 3: the sidebar row masks with 3 and wants
        // 2, so it fails, and the bookmark row wants 3 and matches. Ctrl+0 on the start screen is
        // 2, masked with Ctrl and Alt still 2 and not 0, so the digit row lets it through to fit
        // width. A row wanting a bit outside its mask could never match.
        if ((mods & row.compared) != row.mods) continue;
        return row.command;
    }
    // Reached when no row claims the key, such as a plain J on the page. With the prompt, palette
    // or help focused it is not reached, since their kKeyAny rows ignore modifiers and match
    // first.
    return Command::None;
}

// Takes the first labelled row in table order, whatever the focus, so the order also picks which
// shortcut is shown: ZoomIn gives "Ctrl++" rather than "+", and ShowHelp gives "F1" rather than
// "?". Without the pointer test, Command::None would be labelled "Wheel".
std::u16string ShortcutLabel(Command command) {
    for (const KeyBinding& row : kBindings)
        if (row.command == command && row.label && row.scope != S::Pointer) return row.label;
    // An empty label means that no labelled key runs the command, as for ToggleNotes.
    return {};
}

// Walks the whole key table once per section, so sections follow kSections and lines follow the
// table. Each KeyHelpOverlay calls it when constructed and keeps the result.
std::vector<KeyHelpSection> KeyHelp() {
    std::vector<KeyHelpSection> sections;
    for (const Section& section : kSections) {
        KeyHelpSection out{section.title, {}};
        for (const KeyBinding& row : kBindings) {
            // Rows without a label work but stay out of the help: the kKeyAny rows, Shift+PgDn,
            // and the digits after 1, which the label of the 1 row already covers. A row with a
            // label needs an action too, since the action is what lines are joined by.
            if (!row.label || SectionOf(row.scope) != section.scope) continue;
            // Rows with the same action share a line even when their commands differ: Home
            // (FirstPage) and End (LastPage) become "Home / End" for "first / last page".
            // Rewording the action of just one of them splits the line in two.
            auto same = std::find_if(out.lines.begin(), out.lines.end(),
                                     [&](const KeyHelpLine& l) { return l.action == row.action; });
            // The first row with an action fixes the line's place; later keys are appended to it,
            // so zooming in reads "Ctrl++ / Ctrl+Keypad + / + / Keypad +".
            if (same == out.lines.end())
                out.lines.push_back({row.label, row.action});
            else
                same->keys += u" / " + std::u16string(row.label);
        }
        // A section without lines is dropped, so no heading stands alone. Moving is fine because
        // `out` is made anew for each section.
        if (!out.lines.empty()) sections.push_back(std::move(out));
    }
    return sections;
}

// Built from KeyHelp, so its sections, joined keys and order are those of the overlay.
std::string KeyHelpMarkdown() {
    std::string md;
    for (const KeyHelpSection& section : KeyHelp()) {
        // Puts a blank line between one table and the next heading, and none before the first.
        if (!md.empty()) md += "\n";
        // The blank line after the heading and the dashed row under the column names are what make
        // Markdown read the following lines as a table.
        md += "#### " + ToUtf8(section.title) + "\n\n| keys | action |\n|---|---|\n";
        // Cells are written as they are, without escaping, so a label or action in kBindings must
        // not contain a | character: it would start another column.
        for (const KeyHelpLine& line : section.lines)
            md += "| " + ToUtf8(line.keys) + " | " + ToUtf8(line.action) + " |\n";
    }
    return md;
}

} // namespace Quillmere
