// MessageBar: the failure band over the top of the page view (see MessageBar.h). UI thread.
#include "ui/MessageBar.h"

#include "render/D2DContext.h"
#include "render/DeviceContext.h"

#include <algorithm>

namespace Quillmere {

// Keeps a short stack of failure messages and paints the newest as a band, with the others counted
// behind it. Show and Dismiss change the stack and ask for a repaint; Draw and OnLButtonDown both
// take their rectangles from BandRect and CloseRect, so the button is clicked where it is painted.
// Init comes before any drawing and again after a DPI change, because it sets the scale and makes
// the text formats; given a null context it leaves both formats null and Draw returns early.
void MessageBar::Init(D2DContext* ctx) {
    context = ctx;
    format.reset();
    closeFormat.reset();
    if (!context) return;
    dpr = context->Dpr() > 0.0f ? context->Dpr() : 1.0f;
    format = context->MakeTextFormat({.size = 12.5f, .wrapping = WordWrapping::Wrap});
    closeFormat = context->MakeTextFormat({.size = 14.0f, .alignment = TextAlignment::Center});
}

void MessageBar::Invalidate() {
    if (onInvalidate) onInvalidate();
}

// A text already further down moves to the top instead of appearing twice: with A, B, C kept,
// showing A gives B, C, A. A ninth different message pushes out the oldest.
void MessageBar::Show(std::u16string text) {
    if (text.empty()) return;
    if (!messages.empty() && messages.back() == text) return;
    std::erase(messages, text);
    messages.push_back(std::move(text));
    if (messages.size() > kMaxKept) messages.erase(messages.begin());
    Invalidate();
}

bool MessageBar::Dismiss() {
    if (messages.empty()) return false;
    messages.pop_back();
    Invalidate();
    return true;
}

RectF MessageBar::BandRect(const RectF& area) const {
    if (messages.empty()) return RectF{};
    return RectF{area.left, area.top, area.right, std::min(area.bottom, area.top + kHeight * dpr)};
}

// At a scale of 1 the button starts 14 below the top of the 56 high band and ends 12 short of its
// right edge. With no message the band is empty and this place means nothing, so Draw and
// OnLButtonDown test for that first.
RectF MessageBar::CloseRect(const RectF& area) const {
    const RectF band = BandRect(area);
    const float size = kCloseSize * dpr;
    const float right = band.right - 12.0f * dpr;
    const float top = band.top + (band.bottom - band.top - size) * 0.5f;
    return RectF{right - size, top, right, top + size};
}

void MessageBar::Draw(DeviceContext* dc, const RectF& area) {
    if (!dc || !context || messages.empty()) return;
    const float s = dpr;
    D2DContext& ctx = *context;
    const RectF band = BandRect(area);
    dc->FillRectangle(band, ctx.GetBrush(ctx.BackgroundColor()));
    dc->FillRectangle(band, ctx.GetBrush(ctx.AccentTintColor()));
    dc->FillRectangle(RectF{band.left, band.top, band.left + 4.0f * s, band.bottom},
                      ctx.GetBrush(ctx.AccentColor()));
    dc->DrawLine({band.left, band.bottom}, {band.right, band.bottom},
                 ctx.GetBrush(ctx.BorderColor()), 1.0f);

    const RectF close = CloseRect(area);
    std::u16string text = u"\u26A0 " + messages.back();
    if (messages.size() > 1) {
        // The text is plain ASCII, so it widens unit by unit without a conversion; three kept
        // messages give "(2 more)".
        const std::string more = "  (" + std::to_string(messages.size() - 1) + " more)";
        text += std::u16string(more.begin(), more.end());
    }
    const RectF textRect{band.left + 16.0f * s, band.top + 4.0f * s, close.left - 12.0f * s,
                         band.bottom - 4.0f * s};
    dc->DrawText(text, format.get(), textRect, ctx.GetBrush(ctx.TextColor()),
                 DrawTextOptions::Clip);
    dc->FillRoundedRectangle(RoundedRectF{close, 4.0f * s, 4.0f * s},
                             ctx.GetBrush(ctx.HoverColor()));
    dc->DrawText(u"\u2715", closeFormat.get(), close, ctx.GetBrush(ctx.TextColor()),
                 DrawTextOptions::Clip);
}

bool MessageBar::OnLButtonDown(PointF point, const RectF& area) {
    if (messages.empty() || !BandRect(area).Contains(point)) return false;
    if (CloseRect(area).Contains(point)) Dismiss();
    return true;
}

} // namespace Quillmere
