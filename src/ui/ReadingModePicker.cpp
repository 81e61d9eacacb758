// ReadingModePicker: layout of the mode rows and the classic section, opening under the
// anchor, hover, click, wheel and drawing through a clipped, scrolled layer. UI thread;
// physical client pixels outside, content coordinates inside the layer.
#include "ui/ReadingModePicker.h"

#include "base/Logger.h"
#include "render/Brush.h"
#include "render/D2DContext.h"
#include "render/DeviceContext.h"
#include "render/IconFont.h"
#include "ui/KeyCodes.h"

#include <algorithm>

namespace Quillmere {

namespace {

constexpr char16_t kSystemUiFamily[] = u"Segoe UI";
// Mode ids below this are main rows and the rest go under the header. Layout relies on it: in the
// item list a main row's index equals its mode id, the header is item 10, and a classic row's
// index is its id plus one.
constexpr int kMainModeCount = 10;
constexpr char16_t kChevronExpanded[] = u"\uE70D";
constexpr char16_t kChevronCollapsed[] = u"\uE76C";
constexpr char16_t kCheckMark[] = u"\uE73E";
constexpr Color kSwatchOutline{0.5f, 0.5f, 0.5f, 0.5f};

// Replaces the alpha rather than scaling it.
Color WithAlpha(Color c, float a) {
    c.a = a;
    return c;
}

} // namespace

// Everything made for the former context is released before the early return, so a failed Init
// leaves no stale format or brush. The pixel ratio is not read here but in ToggleAt, at each
// opening.
void ReadingModePicker::Init(D2DContext* ctx) {
    context = ctx;
    nameFormat.reset();
    descriptionFormat.reset();
    iconFormat.reset();
    headerFormat.reset();
    brush.reset();
    DeviceContext* dc = context ? context->GetDeviceContext() : nullptr;
    if (!dc) return;
    // Names and descriptions are single lines: the row has room for nothing more.
    nameFormat = context->MakeTextFormat(
        {.size = 13.0f, .weight = kFontWeightSemiBold, .family = kSystemUiFamily});
    descriptionFormat = context->MakeTextFormat({.size = 11.5f, .family = kSystemUiFamily});
    headerFormat = context->MakeTextFormat(
        {.size = 12.0f, .weight = kFontWeightSemiBold, .family = kSystemUiFamily});
    // Without the icon font every glyph would be a missing-glyph box: icons are left out.
    if (DeviceContext::HasFontFamily(kIconFontFamily))
        iconFormat = context->MakeTextFormat({.size = 14.0f,
                                              .alignment = TextAlignment::Center,
                                              .icon = true,
                                              .family = kSystemUiFamily});
    // The starting colour does not matter, since BrushFor sets one before each use.
    if (Failed(dc->CreateSolidColorBrush(Color{0.0f, 0.0f, 0.0f, 1.0f}, &brush))) brush.reset();
    if (!nameFormat || !descriptionFormat || !headerFormat || !iconFormat || !brush)
        LogWarn("ReadingModePicker: some text formats or the brush could not be created");
}

// Rebuilds all items from the pixel ratio and classicExpanded, so indices and references into the
// list do not survive it. Each row's bottom is computed by the same expression as the next row's
// top, so rows meet without gaps. At dpr 1 the main rows fill 0 to 520 and the header 520 to 560;
// four classic rows of 36 would bring the end to 704.
void ReadingModePicker::Layout() {
    items.clear();
    const float s = dpr;
    const float w = kWidth * s;
    for (int i = 0; i < kMainModeCount; ++i) {
        items.push_back(PickerItem{0.0f, kMainRowHeight * s * static_cast<float>(i), w,
                                   kMainRowHeight * s * static_cast<float>(i + 1),
                                   static_cast<std::uint8_t>(i), false});
    }
    const float headerTop = kMainRowHeight * s * kMainModeCount;
    const float headerBottom = headerTop + kHeaderHeight * s;
    items.push_back(PickerItem{0.0f, headerTop, w, headerBottom, 0, true});
    if (classicExpanded) {
        for (int j = 0; j < kReadingModeCount - kMainModeCount; ++j) {
            items.push_back(
                PickerItem{0.0f, headerBottom + kClassicRowHeight * s * static_cast<float>(j), w,
                           headerBottom + kClassicRowHeight * s * static_cast<float>(j + 1),
                           static_cast<std::uint8_t>(kMainModeCount + j), false});
        }
    }
    // The header is always added, so the list is never empty here.
    contentHeight = items.back().bottom;
}

void ReadingModePicker::ToggleAt(const RectF& anchor, float clientWidth, float clientHeight) {
    if (open) {
        Close();
        return;
    }
    // Must be set before Layout, which scales every row by it.
    dpr = context && context->Dpr() > 0.0f ? context->Dpr() : 1.0f;
    open = true;
    hovered = -1;
    scroll = 0.0f;
    Layout();
    const float s = dpr;
    const float top = anchor.bottom + kGapBelowAnchor * s;
    // kRightMargin also serves as the gap at the bottom. At dpr 1, an anchor bottom of 40 and a
    // client height of 400 give top = 44 and room = 346, so the list shows 346 pixels and scrolls.
    // One main row is the least room allowed, even if the client is shorter.
    const float room = std::max(kMainRowHeight * s, clientHeight - kRightMargin - top);
    rect = RectF{anchor.left, top, anchor.left + kWidth * s,
                 top + std::min({kMaxHeight * s, contentHeight, room})};
    // Both edges move together, so the width is kept. At dpr 1, with an anchor left of 700 and a
    // client width of 1000, the right edge is 1040, the limit 990, and the left edge becomes 650.
    const float excess = rect.right - (clientWidth - kRightMargin);
    if (excess > 0.0f) {
        rect.left -= excess;
        rect.right -= excess;
    }
    Invalidate();
}

void ReadingModePicker::Close() {
    if (!open) return;
    open = false;
    hovered = -1;
    Invalidate();
}

void ReadingModePicker::Invalidate() {
    if (onInvalidate) onInvalidate();
}

bool ReadingModePicker::Contains(PointF p) const {
    return p.x >= rect.left && p.x <= rect.right && p.y >= rect.top && p.y <= rect.bottom;
}

int ReadingModePicker::HitTest(PointF p) const {
    if (!open || !Contains(p)) return -1;
    // Undoes the offset used in Draw, turning a client y into a content y. Rows are half-open, so
    // at dpr 1 y = 52 belongs to the second row alone. The picker's own bottom edge is inclusive,
    // so a point on it can lie past the last row and give -1.
    const float y = p.y - rect.top + scroll;
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i].top <= y && y < items[i].bottom) return static_cast<int>(i);
    return -1;
}

float ReadingModePicker::MaxScroll() const {
    return std::max(0.0f, contentHeight - rect.Height());
}

void ReadingModePicker::SetHovered(int index) {
    // Mouse moves within one row cause no repaint.
    if (index == hovered) return;
    hovered = index;
    Invalidate();
}

bool ReadingModePicker::OnMouseMove(PointF p) {
    if (!open) return false;
    if (Contains(p)) {
        SetHovered(HitTest(p));
        return true;
    }
    SetHovered(-1);
    return false;
}

bool ReadingModePicker::OnLButtonDown(PointF p) {
    if (!open) return false;
    if (!Contains(p)) {
        Close();
        return true;
    }
    const int index = HitTest(p);
    if (index < 0) return true;
    // A copy, because Layout rebuilds the list and would leave a reference dangling.
    const PickerItem item = items[static_cast<std::size_t>(index)];
    if (item.sectionHeader) {
        // The picker's rectangle keeps the height chosen at opening. Expanding only lengthens the
        // content, and MaxScroll grows with it.
        classicExpanded = !classicExpanded;
        Layout();
        // The hovered index may now name another item or none: it follows the pointer again.
        hovered = HitTest(p);
        Invalidate();
        return true;
    }
    // The picker closes itself first, so the window's handler sees a closed picker whether or
    // not it closes it again.
    Close();
    if (onModeSelected) onModeSelected(static_cast<ReadingMode>(item.mode));
    return true;
}

bool ReadingModePicker::OnMouseWheel(PointF p, float delta) {
    if (!open || !Contains(p)) return false;
    // A positive delta moves the list towards its top. The event is consumed even at either end of
    // the range, so the wheel does not pass through to what lies beneath.
    scroll = std::clamp(scroll - delta * 0.5f, 0.0f, MaxScroll());
    Invalidate();
    return true;
}

bool ReadingModePicker::OnKeyDown(int key) {
    if (!open || key != kKeyEscape) return false;
    Close();
    return true;
}

// The result is one shared brush: the next call recolours it, so use it at once and never hold two
// results together. The fallback needs a bound context, which Draw checks before any drawing.
Brush* ReadingModePicker::BrushFor(const Color& color) {
    if (brush) {
        brush->SetColor(color);
        return brush.get();
    }
    return context->GetBrush(color);
}

void ReadingModePicker::Draw(DeviceContext* dc) {
    if (!open || !dc || !context) return;
    const float s = dpr;
    const RoundedRectF frame{rect, 6.0f * s, 6.0f * s};
    dc->FillRoundedRectangle(frame, BrushFor(context->BackgroundColor()));
    dc->DrawRoundedRectangle(frame, BrushFor(context->BorderColor()), 1.0f);

    // The clip is set before the transform changes, because the rectangle is in client coordinates
    // and not in content coordinates.
    dc->PushLayer(rect);
    const Matrix3x2F saved = dc->GetTransform();
    // Rows are drawn in content coordinates: offset by the picker's corner and the scroll,
    // applied before whatever transform the frame had.
    const float ox = rect.left;
    const float oy = rect.top - scroll;
    Matrix3x2F shifted = saved;
    // Only the translation changes. If the saved transform doubles x and adds 5, an ox of 100
    // gives dx = 100 * 2 + 5 = 205.
    shifted.dx = ox * saved.m11 + oy * saved.m21 + saved.dx;
    shifted.dy = ox * saved.m12 + oy * saved.m22 + saved.dy;
    dc->SetTransform(shifted);

    for (std::size_t i = 0; i < items.size(); ++i) {
        const bool isHovered = static_cast<int>(i) == hovered;
        if (items[i].sectionHeader)
            DrawHeader(dc, items[i], isHovered);
        else
            DrawModeRow(dc, items[i], isHovered);
    }

    // Undone in reverse order, so whatever is drawn next finds the frame's own transform and clip.
    dc->SetTransform(saved);
    dc->PopLayer();
}

void ReadingModePicker::DrawHeader(DeviceContext* dc, const PickerItem& item, bool isHovered) {
    const float s = dpr;
    const RectF row{item.left, item.top, item.right, item.bottom};
    if (isHovered) dc->FillRectangle(row, BrushFor(context->HoverColor()));
    dc->DrawText(classicExpanded ? kChevronExpanded : kChevronCollapsed, iconFormat.get(),
                 RectF{item.left + 16.0f * s, item.top, item.left + 36.0f * s, item.bottom},
                 BrushFor(context->TextColor()));
    dc->DrawText(u"Classic Modes", headerFormat.get(),
                 RectF{item.left + 40.0f * s, item.top, item.right, item.bottom},
                 BrushFor(context->TextColor()));
}

void ReadingModePicker::DrawModeRow(DeviceContext* dc, const PickerItem& item, bool isHovered) {
    const float s = dpr;
    const ReadingMode mode = static_cast<ReadingMode>(item.mode);
    const ReadingModeInfo& info = GetReadingModeInfo(mode);
    // The picker stores no selection; asking at each draw keeps the mark right when the mode
    // changes elsewhere.
    const bool selected = mode == CurrentReadingMode();
    const float x0 = item.left, y0 = item.top, x1 = item.right, y1 = item.bottom;
    const float cy = (y0 + y1) * 0.5f;

    if (isHovered) dc->FillRectangle(RectF{x0, y0, x1, y1}, BrushFor(context->HoverColor()));
    if (selected) dc->FillRectangle(RectF{x0, y0, x0 + 3.0f * s, y1}, BrushFor(info.hoverColor));

    // A square of 16 DIPs centred on the row: page colour above the middle, ink colour below.
    const RectF swatch{x0 + 12.0f * s, cy - 8.0f * s, x0 + 28.0f * s, cy + 8.0f * s};
    dc->FillRectangle(RectF{swatch.left, swatch.top, swatch.right, cy}, BrushFor(info.pageColor));
    dc->FillRectangle(RectF{swatch.left, cy, swatch.right, swatch.bottom}, BrushFor(info.inkColor));
    dc->DrawRectangle(swatch, BrushFor(kSwatchOutline), 1.0f);

    const Color text = context->TextColor();
    dc->DrawText(info.icon, iconFormat.get(), RectF{x0 + 36.0f * s, y0, x0 + 60.0f * s, y1},
                 BrushFor(text));
    if (info.isClassic) {
        dc->DrawText(info.name, nameFormat.get(), RectF{x0 + 64.0f * s, y0, x1 - 36.0f * s, y1},
                     BrushFor(text));
    } else {
        // In a row of 52 DIPs the name's box spans 0 to 38 and the description's 16 to 52, which
        // puts their middles at 19 and 34. The last 36 DIPs stay free for the check mark, selected
        // or not, so the text never shifts.
        dc->DrawText(info.name, nameFormat.get(),
                     RectF{x0 + 64.0f * s, y0, x1 - 36.0f * s, y1 - 14.0f * s}, BrushFor(text));
        dc->DrawText(info.description, descriptionFormat.get(),
                     RectF{x0 + 64.0f * s, y0 + 16.0f * s, x1 - 36.0f * s, y1},
                     BrushFor(WithAlpha(text, 0.7f)));
    }
    if (selected)
        dc->DrawText(kCheckMark, iconFormat.get(), RectF{x1 - 36.0f * s, y0, x1 - 12.0f * s, y1},
                     BrushFor(text));
}

} // namespace Quillmere
