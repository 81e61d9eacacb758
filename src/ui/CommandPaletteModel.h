// CommandPaletteModel: the command palette without its drawing: the registered commands, the
// open flag, the query, case-insensitive substring filtering in registration order, the
// selection with wrapping Up/Down, and which command a key or a row click runs. UI thread;
// no coordinates (rows are indices into the filtered list).
#pragma once

#include "ui/PaletteCommand.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace Quillmere {

// What an input did. `consumed`: nothing else may handle the input. `changed`: the palette
// must be repainted. `run`: a copy of the chosen command's action, to be run by the caller
// after the palette has closed (it may be empty when the command has none).
struct PaletteOutcome {
    bool consumed = false;
    bool changed = false;
    std::function<void()> run;
};

class CommandPaletteModel {
  public:
    // Appends the command (moved in) and refilters.
    void AddCommand(PaletteCommand command);
    // Gives the command `id` a new label (a toggle showing its state) and refilters; false when
    // no command has that id.
    bool SetLabel(std::u16string_view id, std::u16string label);
    // Drops every command whose id starts with `idPrefix` (a list made afresh) and refilters.
    void RemoveCommands(std::u16string_view idPrefix);
    // The query typed so far becomes `text` (an open palette narrowed for the user), the first
    // row selected.
    void SetQuery(std::u16string text);
    // Opening empties the query, selects the first row and refilters; closing keeps the query.
    void SetOpen(bool open);
    // Rebuilds the filtered list: every command for an empty query, otherwise the commands
    // whose lower-cased label contains the lower-cased query, in registration order; then the
    // selection is clamped into the list.
    void Refilter();

    // Keys while open (always consumed): Backspace, Enter, Escape, Up, Down as the palette's
    // rules say; any other key does nothing. Closed: not consumed.
    PaletteOutcome KeyDown(int key);
    // Printable characters (not below U+0020, not U+007F) extend the query while open.
    PaletteOutcome Char(char16_t c);
    // A click on row `row` of the filtered list (-1: inside the panel but on no row), or
    // outside the panel: closes. Always consumed while open.
    PaletteOutcome ClickRow(int row);
    PaletteOutcome ClickOutside();

    bool IsOpen() const { return open; }
    const std::u16string& Query() const { return query; }
    int SelectedIndex() const { return selected; }
    const std::vector<PaletteCommand>& Commands() const { return commands; }
    const std::vector<int>& Filtered() const { return filtered; }
    // The command shown at row `row` of the filtered list; null outside it.
    const PaletteCommand* CommandAtRow(int row) const;

    // Lower-cases each UTF-16 unit with the C library's wide-character lower-casing.
    static std::u16string LowerCase(std::u16string_view text);

  private:
    PaletteOutcome RunRow(int row);

    bool open = false;
    std::u16string query;
    int selected = 0;
    std::vector<PaletteCommand> commands;
    std::vector<int> filtered;
};

} // namespace Quillmere
