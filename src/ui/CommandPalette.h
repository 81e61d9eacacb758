// CommandPalette: the modal overlay (Ctrl+K) that lists the registered commands, filters them
// as the user types and runs the chosen one after closing itself. Holds the model (commands,
// query, filter, selection) and draws the dimmed backdrop, the shadowed panel, the query line
// and the rows. UI thread only; physical client pixels.
//
// The window calls: Init (creation, before the commands are added; DPI change); AddCommand for
// each command; SetOpen(true) for Ctrl+K and the toolbar's settings button; Draw near the end
// of its paint while IsOpen (after the panels, before the reading-mode picker); and while open,
// first of all handlers: OnKeyDown (true for every key), OnChar (every character), and
// OnLButtonDown (a true result ends the click; repaint at once). Repaints are asked for
// through onInvalidate.
#pragma once

#include "render/Geometry.h"
#include "render/TextFormat.h"
#include "ui/CommandPaletteModel.h"

#include <functional>
#include <memory>
#include <vector>

namespace Quillmere {

class D2DContext;
class DeviceContext;

inline constexpr char16_t kPalettePlaceholder[] = u"Type a command or search...";

class CommandPalette {
  public:
    std::function<void()> onInvalidate;

    // Binds the context (not owned), copies `dpr`, makes the four formats (query 18, label 15,
    // shortcut 13 right-aligned, icon 18) and refilters.
    void Init(D2DContext* context);
    void AddCommand(PaletteCommand command);
    // See CommandPaletteModel::RemoveCommands and SetQuery; both repaint.
    void RemoveCommands(std::u16string_view idPrefix);
    void SetQuery(std::u16string text);
    // A new label for the command `id` (a toggle showing its state); false when there is none.
    bool SetCommandLabel(std::u16string_view id, std::u16string label);
    // Opening empties the query, selects the first row and refilters; repaints either way.
    void SetOpen(bool open);
    void Refilter();

    // Panel of a W × H client: 45 % of W within [520, 750] DIPs, 48 % of H within [380, 600]
    // DIPs, centred horizontally, 12 % of H from the top.
    RectF GetPanelRect(float clientWidth, float clientHeight) const;
    // Row `row` of the filtered list inside `panel`: from 8 DIPs inside each side, 38 DIPs
    // high, every 40 DIPs from 54 DIPs below the panel's top.
    RectF RowRect(int row, const RectF& panel) const;
    // How many rows fit (the last must end 4 DIPs above the panel's bottom); no scrolling.
    int VisibleRowCapacity(const RectF& panel) const;
    // The drawn row under a client point, or -1.
    int RowAt(PointF client, float clientWidth, float clientHeight) const;

    void Draw(DeviceContext* dc, float clientWidth, float clientHeight);

    // Input while open (each returns false when the palette is closed). A chosen command's
    // action runs, from a copy, after the palette has closed and asked for a repaint.
    bool OnKeyDown(int key);
    bool OnChar(char16_t c);
    // Outside the panel: closes. On a drawn row: runs it. Elsewhere inside: nothing.
    bool OnLButtonDown(PointF client, float clientWidth, float clientHeight);

    bool IsOpen() const { return model.IsOpen(); }
    float Dpr() const { return dpr; }
    const CommandPaletteModel& Model() const { return model; }

    // The text formats the panel made at its last Init (null where one could not be made), in
    // a fixed order: a DPI change must remake every one of them at the new scale.
    std::vector<const TextFormat*> TextFormats() const {
        return {queryFormat.get(), labelFormat.get(), shortcutFormat.get(), iconFormat.get()};
    }

  private:
    bool Apply(PaletteOutcome outcome);
    void DrawRow(DeviceContext* dc, int row, const RectF& panel);

    D2DContext* context = nullptr;
    float dpr = 1.0f;
    std::unique_ptr<TextFormat> queryFormat;
    std::unique_ptr<TextFormat> labelFormat;
    std::unique_ptr<TextFormat> shortcutFormat;
    std::unique_ptr<TextFormat> iconFormat;
    CommandPaletteModel model;
};

} // namespace Quillmere
