// CommandPaletteModel: filtering, selection and the key, character and click rules of the
// command palette. UI thread.
#include "ui/CommandPaletteModel.h"

#include "ui/KeyCodes.h"

#include <algorithm>
#include <cwctype>

namespace Quillmere {

// Holds the commands, the query and a filtered list of positions in the command list, and answers
// each key, character or click with an outcome for the caller to act on. It neither runs an action
// nor repaints. Because the filtered list stores positions, a change to the commands or the query
// must be followed by Refilter, which also brings the selection back into range.
std::u16string CommandPaletteModel::LowerCase(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (char16_t c : text)
        out.push_back(static_cast<char16_t>(std::towlower(static_cast<std::wint_t>(c))));
    return out;
}

void CommandPaletteModel::AddCommand(PaletteCommand command) {
    commands.push_back(std::move(command));
    Refilter();
}

bool CommandPaletteModel::SetLabel(std::u16string_view id, std::u16string label) {
    for (PaletteCommand& command : commands) {
        // Only the first command with this id is relabelled. The new label may start or stop
        // matching the query, hence the refilter.
        if (command.id != id) continue;
        command.label = std::move(label);
        Refilter();
        return true;
    }
    return false;
}

// An empty prefix matches every id and so removes all commands.
void CommandPaletteModel::RemoveCommands(std::u16string_view idPrefix) {
    std::erase_if(commands,
                  [&](const PaletteCommand& command) { return command.id.starts_with(idPrefix); });
    Refilter();
}

void CommandPaletteModel::SetQuery(std::u16string text) {
    query = std::move(text);
    selected = 0;
    Refilter();
}

void CommandPaletteModel::SetOpen(bool value) {
    open = value;
    // Closing leaves query and selection alone; the next opening resets them.
    if (open) {
        query.clear();
        selected = 0;
        Refilter();
    }
}

// Matches the query anywhere in the label, ignoring case, and keeps the order in which commands
// were added.
void CommandPaletteModel::Refilter() {
    filtered.clear();
    if (query.empty()) {
        for (std::size_t i = 0; i < commands.size(); ++i)
            filtered.push_back(static_cast<int>(i));
    } else {
        const std::u16string needle = LowerCase(query);
        for (std::size_t i = 0; i < commands.size(); ++i) {
            const std::u16string label = LowerCase(commands[i].label);
            if (label.size() >= needle.size() && label.find(needle) != std::u16string::npos)
                filtered.push_back(static_cast<int>(i));
        }
    }
    // With 3 matches a selection of 5 becomes 2. With no matches it becomes 0, so a selection of 0
    // does not prove that a row exists.
    const int last = std::max(0, static_cast<int>(filtered.size()) - 1);
    selected = std::clamp(selected, 0, last);
}

// The pointer is into the command list and holds only until that list changes.
const PaletteCommand* CommandPaletteModel::CommandAtRow(int row) const {
    if (row < 0 || row >= static_cast<int>(filtered.size())) return nullptr;
    return &commands[static_cast<std::size_t>(filtered[static_cast<std::size_t>(row)])];
}

PaletteOutcome CommandPaletteModel::RunRow(int row) {
    PaletteOutcome outcome{true, true, {}};
    // The action is copied before the palette closes: running it may change the palette.
    if (const PaletteCommand* command = CommandAtRow(row)) outcome.run = command->action;
    open = false;
    return outcome;
}

PaletteOutcome CommandPaletteModel::KeyDown(int key) {
    if (!open) return {};
    const int n = static_cast<int>(filtered.size());
    switch (key) {
    case kKeyBackspace:
        if (query.empty()) return {true, false, {}};
        query.pop_back();
        Refilter();
        return {true, true, {}};
    case kKeyReturn:
        if (n == 0 || selected < 0 || selected >= n) return {true, false, {}};
        return RunRow(selected);
    case kKeyEscape:
        open = false;
        return {true, true, {}};
    case kKeyUp:
        if (n == 0) return {true, false, {}};
        // Adding n keeps the remainder from going negative: from row 0 of 5, (0 + 5 - 1) % 5
        // selects row 4.
        selected = (selected + n - 1) % n;
        return {true, true, {}};
    case kKeyDown:
        if (n == 0) return {true, false, {}};
        selected = (selected + 1) % n;
        return {true, true, {}};
    default:
        // Other keys are consumed too, so they do not act on the window behind the open palette.
        return {true, false, {}};
    }
}

PaletteOutcome CommandPaletteModel::Char(char16_t c) {
    // Control characters stay out of the query; Backspace, Return and Escape take effect through
    // KeyDown instead.
    if (!open || c < 0x20 || c == 0x7F) return {};
    query.push_back(c);
    Refilter();
    return {true, true, {}};
}

PaletteOutcome CommandPaletteModel::ClickRow(int row) {
    if (!open) return {};
    // A click on no row must be caught here, since RunRow closes the palette even without a
    // command.
    if (!CommandAtRow(row)) return {true, false, {}};
    return RunRow(row);
}

PaletteOutcome CommandPaletteModel::ClickOutside() {
    if (!open) return {};
    open = false;
    return {true, true, {}};
}

} // namespace Quillmere
