// Toolbar: button geometry, drawing, hit test, the press/release rule with its callbacks and
// the hover tooltip. UI thread; physical client pixels.
#include "ui/Toolbar.h"

#include "ui/StatusBar.h"

#include "document/ReadingMode.h"
#include "render/D2DContext.h"
#include "render/DeviceContext.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace Quillmere {

namespace {

constexpr std::array<ToolbarButtonInfo, Toolbar::kButtonCount> kButtons{{
    {0xE8E5, u"Open File (Ctrl+O)", false, false},
    {0xE76B, u"Previous Page", false, true},
    {0xE76C, u"Next Page", false, false},
    {0xE71F, u"Zoom Out (Ctrl+-)", false, true},
    {0xE8A3, u"Zoom In (Ctrl++)", false, false},
    {0xE73F, u"Fit Width (Ctrl+0)", false, false},
    {0xE9A6, u"Fit Page (Ctrl+9)", false, false},
    {0xE793, u"Reading Modes", false, true}, // drawn as the current mode's icon
    {0xE70B, u"Toggle Sidebar", true, true},
    {0xE7C3, u"Notes Panel", true, false},
    {0xE713, u"Settings", false, true},
}};

Color WithAlpha(Color c, float a) {
    c.a = a;
    return c;
}

} // namespace

const ToolbarButtonInfo& Toolbar::ButtonInfo(int index) {
    static constexpr ToolbarButtonInfo kNoButton{0, u"", false, false};
    if (index < 0 || index >= kButtonCount) return kNoButton;
    return kButtons[static_cast<std::size_t>(index)];
}

bool Toolbar::IsActive(int index, const ToolbarState& state) {
    switch (index) {
    case kReadingModes:
        return state.mode != ReadingMode::Original;
    case kToggleSidebar:
        return state.sidebarOn;
    case kToggleNotes:
        return state.notesOn;
    case kFitWidth:
        return state.hasDocument && state.zoomMode == ZoomMode::FitWidth;
    case kFitPage:
        return state.hasDocument && state.zoomMode == ZoomMode::FitPage;
    default:
        return false;
    }
}

std::u16string Toolbar::ZoomLabel(float zoom) {
    // Rounded like the status bar's zoom, so the two never disagree (a fitted width of
    // 143.75 % reads 144 % in both places).
    return StatusBar::ZoomText(zoom);
}

void Toolbar::Init(D2DContext* ctx) {
    context = ctx;
    iconFormat.reset();
    labelFormat.reset();
    tooltip.Init(ctx);
    if (!context) return;
    dpr = context->Dpr() > 0.0f ? context->Dpr() : 1.0f;
    width = static_cast<float>(context->PhysicalWidth());
    iconFormat =
        context->MakeTextFormat({.size = 18.0f, .alignment = TextAlignment::Center, .icon = true});
    labelFormat = context->MakeTextFormat({.size = 11.0f, .alignment = TextAlignment::Center});
}

void Toolbar::SetSize(float w, float scale) {
    width = w;
    dpr = scale > 0.0f ? scale : 1.0f;
    tooltip.SetScale(dpr);
}

RectF Toolbar::ButtonRect(int index, float t) const {
    int separators = 0;
    for (int i = 1; i <= index && i < kButtonCount; ++i)
        if (kButtons[static_cast<std::size_t>(i)].separatorBefore) ++separators;
    const float x0 = 4.0f * dpr + 46.0f * dpr * static_cast<float>(index) +
                     13.0f * dpr * static_cast<float>(separators);
    const float y0 = t + 5.0f * dpr;
    return RectF{x0, y0, x0 + kButtonSize * dpr, y0 + kButtonSize * dpr};
}

RectF Toolbar::ZoomLabelRect(float t) const {
    const float s = dpr;
    const float half = 50.0f * s;
    const float left =
        std::max(width * 0.5f - half, ButtonRect(kButtonCount - 1, t).right + 12.0f * s);
    return RectF{left, t, left + 2.0f * half, t + kHeight * s};
}

int Toolbar::HitTest(PointF p) const {
    for (int i = 0; i < kButtonCount; ++i)
        if (ButtonRect(i).Contains(p)) return i;
    return -1;
}

bool Toolbar::OnMouseMove(PointF p, std::uint64_t nowMs) {
    const int b = HitTest(p);
    bool repaint = b != hovered;
    hovered = b;
    if (b < 0) {
        repaint |= tooltip.Clear();
    } else if (b != tooltip.Target()) {
        repaint |= tooltip.Hover(b, ButtonInfo(b).description, ButtonRect(b), nowMs);
        if (onScheduleTick) onScheduleTick(static_cast<int>(Tooltip::kDelayMs));
    }
    return repaint;
}

bool Toolbar::OnLButtonDown(PointF p) {
    pressed = HitTest(p);
    if (pressed < 0) return false;
    tooltip.Suppress();
    return true;
}

bool Toolbar::OnLButtonUp(PointF p, const ToolbarState& state) {
    const int b = HitTest(p);
    if (pressed < 0 || b != pressed) {
        pressed = -1;
        return false;
    }
    pressed = -1;
    switch (b) {
    case kOpen:
        if (onOpen) onOpen();
        break;
    case kPreviousPage:
        if (onPreviousPage) onPreviousPage();
        break;
    case kNextPage:
        if (onNextPage) onNextPage();
        break;
    case kZoomOut:
        if (onZoom) onZoom(state.zoom * 0.8f);
        break;
    case kZoomIn:
        if (onZoom) onZoom(state.zoom * 1.25f);
        break;
    case kFitWidth:
        if (onZoom) onZoom(-1.0f);
        break;
    case kFitPage:
        if (onFitPage) onFitPage();
        break;
    case kReadingModes:
        if (onReadingModes) onReadingModes(ButtonRect(kReadingModes));
        break;
    case kToggleSidebar:
        if (onToggleSidebar) onToggleSidebar();
        break;
    case kToggleNotes:
        if (onToggleNotes) onToggleNotes();
        break;
    case kSettings:
        if (onSettings) onSettings();
        break;
    default:
        break;
    }
    return true;
}

bool Toolbar::OnMouseLeave() {
    bool repaint = hovered != -1;
    hovered = -1;
    repaint |= tooltip.Clear();
    return repaint;
}

bool Toolbar::Tick(std::uint64_t nowMs) {
    if (hovered < 0 || pressed >= 0) return false;
    if (tooltip.Tick(nowMs)) return true;
    // Woken early (another timer, a late hover change): ask again for the rest of the wait.
    const std::int64_t remaining = tooltip.RemainingMs(nowMs);
    if (remaining > 0 && onScheduleTick) onScheduleTick(static_cast<int>(remaining));
    return false;
}

void Toolbar::Draw(DeviceContext* dc, float t, const ToolbarState& state) {
    top = t;
    if (!dc || !context) return;
    const float s = dpr;
    const float h = kHeight * s;
    Brush* border = context->GetBrush(context->BorderColor());

    dc->FillRectangle(RectF{0.0f, t, width, t + h}, context->GetBrush(context->BackgroundColor()));
    dc->DrawLine(PointF{0.0f, t + h - 1.0f}, PointF{width, t + h - 1.0f}, border, 1.0f);

    for (int i = 1; i < kButtonCount; ++i) {
        if (!kButtons[static_cast<std::size_t>(i)].separatorBefore) continue;
        const float x = ButtonRect(i, t).left - 7.0f * s;
        dc->DrawLine(PointF{x, t + 9.0f * s}, PointF{x, t + 43.0f * s}, border, 1.0f);
    }

    for (int i = 0; i < kButtonCount; ++i)
        DrawButton(dc, i, state);

    if (state.hasDocument) {
        dc->DrawText(ZoomLabel(state.zoom), labelFormat.get(), ZoomLabelRect(t),
                     context->GetBrush(WithAlpha(context->TextColor(), 0.6f)),
                     DrawTextOptions::Clip);
    }

    // Last, so that the tip lies over whatever was drawn below the strip.
    tooltip.Draw(dc, width);
}

void Toolbar::DrawButton(DeviceContext* dc, int i, const ToolbarState& state) {
    const float s = dpr;
    const RectF r = ButtonRect(i, top);
    const bool isHovered = i == hovered;
    const bool active = IsActive(i, state);

    if (isHovered || active) {
        const Color fill = (isHovered && !active) ? context->HoverColor() : context->ActiveColor();
        const RectF inner{r.left + s, r.top + s, r.right - s, r.bottom - s};
        dc->FillRoundedRectangle(RoundedRectF{inner, 4.0f * s, 4.0f * s}, context->GetBrush(fill));
    }
    if (active) {
        const RectF bar{r.left + 4.0f * s, r.bottom - 3.0f * s, r.right - 4.0f * s, r.bottom};
        dc->FillRoundedRectangle(RoundedRectF{bar, 1.5f * s, 1.5f * s},
                                 context->GetBrush(context->TextColor()));
    }

    char16_t glyph[2] = {ButtonInfo(i).glyph, 0};
    std::u16string_view text(glyph, 1);
    if (i == kReadingModes) text = GetReadingModeInfo(state.mode).icon;
    dc->DrawText(
        text, iconFormat.get(), r,
        context->GetBrush(WithAlpha(context->TextColor(), isHovered || active ? 1.0f : 0.6f)));
}

} // namespace Quillmere
