// KeyHelpOverlay: the key and mouse help drawn like the palette (see KeyHelpOverlay.h).
#include "ui/KeyHelpOverlay.h"

#include "base/StringConv.h"
#include "render/D2DContext.h"
#include "render/DeviceContext.h"
#include "ui/OverlayFrame.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace Quillmere {

namespace {

constexpr float kTitleHeight = 48.0f;   // DIPs, as the palette's query line
constexpr float kMargin = 20.0f;        // DIPs inside the panel
constexpr float kColumnGap = 28.0f;     // DIPs between columns
constexpr float kHeadingHeight = 28.0f; // DIPs, a section's heading with the space above it
constexpr float kLinePitch = 19.0f;     // DIPs, one line of help
constexpr float kWrapPitch = 16.0f;     // DIPs, each further line of a wrapped action
constexpr float kKeysShare = 0.36f;     // of a column, for the keys
constexpr int kMostColumns = 4;
constexpr float kNarrowestColumn = 260.0f; // DIPs: narrower, keys and actions break mid-word

// One thing to draw in the flow: a heading, or a line of keys and action.
struct Item {
    const KeyHelpSection* section = nullptr;
    const KeyHelpLine* line = nullptr;
};

} // namespace

void KeyHelpOverlay::Init(D2DContext* ctx) {
    context = ctx;
    titleFormat.reset();
    headingFormat.reset();
    keysFormat.reset();
    actionFormat.reset();
    hintFormat.reset();
    if (!context) return;
    dpr = context->Dpr() > 0.0f ? context->Dpr() : 1.0f;
    titleFormat = context->MakeTextFormat({18.0f, kFontWeightNormal});
    headingFormat = context->MakeTextFormat({15.0f, kFontWeightSemiBold});
    keysFormat = context->MakeTextFormat({13.0f, kFontWeightSemiBold, TextAlignment::Leading,
                                          ParagraphAlignment::Near, WordWrapping::Wrap});
    actionFormat = context->MakeTextFormat({13.0f, kFontWeightNormal, TextAlignment::Leading,
                                            ParagraphAlignment::Near, WordWrapping::Wrap});
    hintFormat = context->MakeTextFormat({13.0f, kFontWeightNormal, TextAlignment::Trailing});
}

void KeyHelpOverlay::Invalidate() {
    if (onInvalidate) onInvalidate();
}

void KeyHelpOverlay::Open() {
    if (open) return;
    open = true;
    Invalidate();
}

void KeyHelpOverlay::Close() {
    if (!open) return;
    open = false;
    Invalidate();
}

bool KeyHelpOverlay::OnLButtonDown() {
    if (!open) return false;
    Close();
    return true;
}

RectF KeyHelpOverlay::PanelRect(float W, float H) const {
    const float w = std::min(0.92f * W, 1500.0f * dpr);
    const float h = std::min(0.92f * H, 1000.0f * dpr);
    const float left = (W - w) * 0.5f;
    const float top = (H - h) * 0.5f;
    return RectF{left, top, left + w, top + h};
}

void KeyHelpOverlay::Draw(DeviceContext* dc, float W, float H) {
    if (!open || !dc || !context) return;
    const float s = dpr;
    const RectF panel = PanelRect(W, H);
    DrawOverlayFrame(*dc, *context, panel, W, H, s);

    Brush* text = context->GetBrush(context->TextColor());
    Brush* muted = context->GetBrush(context->MutedTextColor());
    Brush* accent = context->GetBrush(context->AccentColor());
    const float x0 = panel.left + kMargin * s, x1 = panel.right - kMargin * s;
    const RectF titleRect{x0, panel.top, x1, panel.top + kTitleHeight * s};
    dc->DrawText(kKeyHelpTitle, titleFormat.get(), titleRect, text, DrawTextOptions::Clip);
    dc->DrawLine(PointF{panel.left, titleRect.bottom}, PointF{panel.right, titleRect.bottom},
                 context->GetBrush(context->BorderColor()), 1.0f);

    std::vector<Item> items;
    for (const KeyHelpSection& section : sections) {
        items.push_back({&section, nullptr});
        for (const KeyHelpLine& line : section.lines)
            items.push_back({&section, &line});
    }
    const float top = titleRect.bottom + 8.0f * s;
    const float bottom = panel.bottom - kMargin * s;

    // The fewest columns that hold everything; an action too long for its column wraps.
    struct Placed {
        RectF rect;
        float keysWidth;
    };
    std::vector<Placed> placed;
    const int mostColumns = std::clamp(
        static_cast<int>((x1 - x0 + kColumnGap * s) / ((kNarrowestColumn + kColumnGap) * s)), 1,
        kMostColumns);
    int columns = 1;
    for (; columns <= mostColumns; ++columns) {
        placed.clear();
        const float width = (x1 - x0 - kColumnGap * s * static_cast<float>(columns - 1)) /
                            static_cast<float>(columns);
        const float keysWidth = width * kKeysShare;
        const float actionWidth = width - keysWidth;
        int column = 0;
        float y = top;
        for (const Item& item : items) {
            float h = kHeadingHeight * s;
            if (item.line) {
                // Lines a text takes in `room` pixels (wrapping loses a little at word ends).
                const auto lines = [&](const std::u16string& text, const TextFormat* format,
                                       float room) {
                    const float reach = dc->TextAdvance(text, format);
                    if (reach <= room || room <= 0.0f) return 1;
                    return static_cast<int>(std::ceil(reach / (room * 0.85f)));
                };
                const int wraps =
                    std::max(lines(item.line->keys, keysFormat.get(), keysWidth - 8.0f * s),
                             lines(item.line->action, actionFormat.get(), actionWidth)) -
                    1;
                h = (kLinePitch + kWrapPitch * static_cast<float>(wraps)) * s;
            }
            // A heading never ends a column: it goes with its first line.
            const float need = item.line ? h : h + kLinePitch * s;
            if (y + need > bottom && y > top) {
                ++column;
                y = top;
                if (!item.line) h -= 8.0f * s; // no space above a heading at a column's top
            }
            const float left = x0 + (width + kColumnGap * s) * static_cast<float>(column);
            placed.push_back({RectF{left, y, left + width, y + h}, keysWidth});
            y += h;
        }
        if (column < columns || columns == mostColumns) break;
    }

    linesLeftOut = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const RectF& r = placed[i].rect;
        if (r.right > x1 + 1.0f || r.bottom > bottom + 1.0f) {
            if (items[i].line) ++linesLeftOut;
            continue;
        }
        if (!items[i].line) {
            dc->DrawText(items[i].section->title, headingFormat.get(),
                         RectF{r.left, r.bottom - 24.0f * s, r.right, r.bottom}, accent,
                         DrawTextOptions::Clip);
            continue;
        }
        const float split = r.left + placed[i].keysWidth;
        dc->DrawText(items[i].line->keys, keysFormat.get(),
                     RectF{r.left, r.top + 2.0f * s, split - 8.0f * s, r.bottom}, text,
                     DrawTextOptions::Clip);
        dc->DrawText(items[i].line->action, actionFormat.get(),
                     RectF{split, r.top + 2.0f * s, r.right, r.bottom}, muted,
                     DrawTextOptions::Clip);
    }
    // A window too small for everything says so rather than hiding lines without a word.
    std::u16string hint = u"Escape or F1 closes";
    if (linesLeftOut > 0)
        hint = FromUtf8(std::to_string(linesLeftOut)) + u" more lines in a larger window \u00B7 " +
               hint;
    dc->DrawText(hint, hintFormat.get(), titleRect, linesLeftOut > 0 ? accent : muted,
                 DrawTextOptions::Clip);
}

} // namespace Quillmere
