// CommandPalette: geometry and drawing of the overlay, and the glue between the window's input
// and the model (repaint requests, running the chosen action after closing). UI thread;
// physical client pixels.
#include "ui/CommandPalette.h"

#include "render/D2DContext.h"
#include "render/DeviceContext.h"
#include "ui/OverlayFrame.h"

#include <algorithm>
#include <cmath>

namespace Quillmere {

namespace {

// Turns the client size and display scale into panel and row rectangles, paints the open palette
// from them and passes input on to the model. Painting and hit testing share the same geometry
// methods, so a click finds the row that was drawn as long as both get the same client size. The
// model's answer to a key, character or click goes through Apply, which asks for the repaint and
// runs the chosen action. Draw paints nothing until Init has supplied a context.
constexpr char16_t kSearchGlyph[] = u"\uE721";
constexpr float kQueryHeight = 48.0f; // DIPs
constexpr float kFirstRowTop = 54.0f; // DIPs below the panel's top
constexpr float kRowPitch = 40.0f;    // DIPs
constexpr float kRowHeight = 38.0f;   // DIPs
constexpr float kBottomMargin = 4.0f; // DIPs

} // namespace

void CommandPalette::Init(D2DContext* ctx) {
    context = ctx;
    queryFormat.reset();
    labelFormat.reset();
    shortcutFormat.reset();
    iconFormat.reset();
    if (context) {
        // The scale must be positive: at zero the panel and its rows would have no height, and the
        // loop in VisibleRowCapacity would never end.
        dpr = context->Dpr() > 0.0f ? context->Dpr() : 1.0f;
        queryFormat = context->MakeTextFormat({.size = 18.0f});
        labelFormat = context->MakeTextFormat({.size = 15.0f});
        shortcutFormat =
            context->MakeTextFormat({.size = 13.0f, .alignment = TextAlignment::Trailing});
        iconFormat = context->MakeTextFormat(
            {.size = 18.0f, .alignment = TextAlignment::Center, .icon = true});
    }
    model.Refilter();
}

// Asks for no repaint, unlike the other changes to the command list, so a command added while the
// palette is open appears with the next paint.
void CommandPalette::AddCommand(PaletteCommand command) {
    model.AddCommand(std::move(command));
}

void CommandPalette::RemoveCommands(std::u16string_view idPrefix) {
    model.RemoveCommands(idPrefix);
    if (onInvalidate) onInvalidate();
}

void CommandPalette::SetQuery(std::u16string text) {
    model.SetQuery(std::move(text));
    if (onInvalidate) onInvalidate();
}

bool CommandPalette::SetCommandLabel(std::u16string_view id, std::u16string label) {
    // An unknown id changes nothing, so no repaint is asked for.
    if (!model.SetLabel(id, std::move(label))) return false;
    if (onInvalidate) onInvalidate();
    return true;
}

void CommandPalette::SetOpen(bool open) {
    model.SetOpen(open);
    if (onInvalidate) onInvalidate();
}

void CommandPalette::Refilter() {
    model.Refilter();
}

// At scale 1, a 1000 × 800 client gives a width of 520 (450 raised to the minimum), a height of
// 384, left 240 and top 96. The minimum holds even in a narrower client: at width 400, left is -60
// and the panel overhangs both sides.
RectF CommandPalette::GetPanelRect(float W, float H) const {
    const float s = dpr;
    const float w = std::clamp(0.45f * W, 520.0f * s, 750.0f * s);
    const float h = std::clamp(0.48f * H, 380.0f * s, 600.0f * s);
    const float left = (W - w) * 0.5f;
    const float top = 0.12f * H;
    return RectF{left, top, left + w, top + h};
}

RectF CommandPalette::RowRect(int row, const RectF& panel) const {
    const float s = dpr;
    const float t = panel.top + kFirstRowTop * s + kRowPitch * s * static_cast<float>(row);
    return RectF{panel.left + 8.0f * s, t, panel.right - 8.0f * s, t + kRowHeight * s};
}

// At scale 1 a 384-high panel must end its last row by 380. Row n ends at 92 + 40n, so rows 0 to 7
// fit and the result is 8.
int CommandPalette::VisibleRowCapacity(const RectF& panel) const {
    int n = 0;
    while (RowRect(n, panel).bottom <= panel.bottom - kBottomMargin * dpr)
        ++n;
    return n;
}

// Returns -1 for the 2-DIP gaps between rows, the side margins, the query line and matches beyond
// the last drawn row.
int CommandPalette::RowAt(PointF p, float W, float H) const {
    const RectF panel = GetPanelRect(W, H);
    const int drawn =
        std::min(VisibleRowCapacity(panel), static_cast<int>(model.Filtered().size()));
    for (int i = 0; i < drawn; ++i)
        if (RowRect(i, panel).Contains(p)) return i;
    return -1;
}

// The repaint is requested before the action runs, because the action may itself change the
// palette. The outcome is held by value, so the action stays alive even if it removes its own
// command.
bool CommandPalette::Apply(PaletteOutcome outcome) {
    if (outcome.changed && onInvalidate) onInvalidate();
    if (outcome.run) outcome.run();
    return outcome.consumed;
}

bool CommandPalette::OnKeyDown(int key) {
    return Apply(model.KeyDown(key));
}

bool CommandPalette::OnChar(char16_t c) {
    return Apply(model.Char(c));
}

bool CommandPalette::OnLButtonDown(PointF p, float W, float H) {
    if (!model.IsOpen()) return false;
    if (!GetPanelRect(W, H).Contains(p)) return Apply(model.ClickOutside());
    // A point on no row passes -1, which the model consumes without closing.
    return Apply(model.ClickRow(RowAt(p, W, H)));
}

void CommandPalette::Draw(DeviceContext* dc, float W, float H) {
    if (!model.IsOpen() || !dc || !context) return;
    const float s = dpr;
    const RectF panel = GetPanelRect(W, H);
    const float x0 = panel.left, y0 = panel.top, x1 = panel.right;

    // Goes first, because everything after it is painted on top.
    DrawOverlayFrame(*dc, *context, panel, W, H, s);

    Brush* text = context->GetBrush(context->TextColor());
    dc->DrawText(kSearchGlyph, iconFormat.get(),
                 RectF{x0 + 12.0f * s, y0, x0 + 36.0f * s, y0 + kQueryHeight * s}, text);
    const RectF queryRect{x0 + 42.0f * s, y0, x1 - 12.0f * s, y0 + kQueryHeight * s};
    if (model.Query().empty())
        dc->DrawText(kPalettePlaceholder, queryFormat.get(), queryRect,
                     context->GetBrush(context->MutedTextColor()), DrawTextOptions::Clip);
    else
        dc->DrawText(model.Query(), queryFormat.get(), queryRect, text, DrawTextOptions::Clip);
    dc->DrawLine(PointF{x0, y0 + kQueryHeight * s}, PointF{x1, y0 + kQueryHeight * s},
                 context->GetBrush(context->BorderColor()), 1.0f);

    // Must stay the same bound as in RowAt, or clicks would reach rows that are not drawn.
    const int drawn =
        std::min(VisibleRowCapacity(panel), static_cast<int>(model.Filtered().size()));
    for (int i = 0; i < drawn; ++i)
        DrawRow(dc, i, panel);
}

void CommandPalette::DrawRow(DeviceContext* dc, int row, const RectF& panel) {
    const PaletteCommand* command = model.CommandAtRow(row);
    if (!command) return;
    const float s = dpr;
    const float x0 = panel.left, x1 = panel.right;
    const RectF r = RowRect(row, panel);
    const float t = r.top, b = r.bottom;
    Brush* text = context->GetBrush(context->TextColor());

    // The highlight is filled before the texts so that it lies behind them. The second rectangle
    // is a 3-DIP bar at its left edge, in the text colour.
    if (row == model.SelectedIndex()) {
        dc->FillRoundedRectangle(
            RoundedRectF{RectF{x0 + 8.0f * s, t, x1 - 8.0f * s, b}, 4.0f * s, 4.0f * s},
            context->GetBrush(context->ActiveColor()));
        dc->FillRoundedRectangle(
            RoundedRectF{RectF{x0 + 8.0f * s, t + 4.0f * s, x0 + 11.0f * s, b - 4.0f * s}, 1.5f * s,
                         1.5f * s},
            text);
    }
    if (command->icon)
        dc->DrawText(command->icon, iconFormat.get(), RectF{x0 + 16.0f * s, t, x0 + 36.0f * s, b},
                     text);
    // The label stops 98 DIPs from the right edge and the shortcut starts at 92, leaving a 6-DIP
    // gap. Clipping keeps a long label out of the shortcut column, which stays reserved even when
    // there is no shortcut.
    dc->DrawText(command->label, labelFormat.get(), RectF{x0 + 42.0f * s, t, x1 - 98.0f * s, b},
                 text, DrawTextOptions::Clip);
    if (!command->shortcut.empty())
        dc->DrawText(command->shortcut, shortcutFormat.get(),
                     RectF{x1 - 92.0f * s, t, x1 - 16.0f * s, b},
                     context->GetBrush(context->MutedTextColor()), DrawTextOptions::Clip);
}

} // namespace Quillmere
