// Tooltip: the rest-then-show rule and the drawing of the tip box. UI thread; physical
// client pixels.
#include "ui/Tooltip.h"

#include "render/D2DContext.h"
#include "render/DeviceContext.h"

#include <algorithm>

namespace Quillmere {

namespace {

// Text is not measured: each UTF-16 unit is taken as 6.5 DIPs at the tip's 12-DIP size, a
// little more than the interface font's average, and the text is centred in the box.
constexpr float kCharWidth = 6.5f;
constexpr float kPadding = 10.0f; // each side
constexpr float kBoxHeight = 24.0f;
constexpr float kGap = 8.0f;
constexpr float kEdge = 4.0f;

} // namespace

void Tooltip::Init(D2DContext* ctx) {
    context = ctx;
    format.reset();
    if (!context) return;
    SetScale(context->Dpr());
    format = context->MakeTextFormat({.size = 12.0f, .alignment = TextAlignment::Center});
}

void Tooltip::SetScale(float s) {
    scale = s > 0.0f ? s : 1.0f;
}

bool Tooltip::Hover(int newTarget, std::u16string_view newText, const RectF& newAnchor,
                    std::uint64_t nowMs) {
    if (newTarget < 0) return Clear();
    if (newTarget == target) return false;
    const bool wasVisible = visible;
    target = newTarget;
    text.assign(newText);
    anchor = newAnchor;
    since = nowMs;
    visible = false;
    suppressed = false;
    return wasVisible;
}

bool Tooltip::Clear() {
    const bool wasVisible = visible;
    target = -1;
    visible = false;
    suppressed = false;
    return wasVisible;
}

bool Tooltip::Suppress() {
    const bool wasVisible = visible;
    visible = false;
    suppressed = target >= 0;
    return wasVisible;
}

bool Tooltip::Tick(std::uint64_t nowMs) {
    if (visible || suppressed || target < 0) return false;
    if (nowMs < since || nowMs - since < kDelayMs) return false;
    visible = true;
    return true;
}

std::int64_t Tooltip::RemainingMs(std::uint64_t nowMs) const {
    if (visible || suppressed || target < 0) return -1;
    if (nowMs < since) return static_cast<std::int64_t>(kDelayMs);
    const std::uint64_t waited = nowMs - since;
    return waited >= kDelayMs ? 0 : static_cast<std::int64_t>(kDelayMs - waited);
}

RectF Tooltip::Bounds(float clientWidth) const {
    const float w = static_cast<float>(text.size()) * kCharWidth * scale + 2.0f * kPadding * scale;
    const float centre = (anchor.left + anchor.right) * 0.5f;
    float left = centre - w * 0.5f;
    left = std::min(left, clientWidth - kEdge * scale - w);
    left = std::max(left, kEdge * scale);
    const float top = anchor.bottom + kGap * scale;
    return RectF{left, top, left + w, top + kBoxHeight * scale};
}

void Tooltip::Draw(DeviceContext* dc, float clientWidth) {
    if (!visible || !dc || !context || text.empty()) return;
    const RectF box = Bounds(clientWidth);
    const float radius = 4.0f * scale;
    // A soft drop shadow so the tip stands off the page below it.
    const RectF shadow{box.left, box.top + 2.0f * scale, box.right, box.bottom + 2.0f * scale};
    dc->FillRoundedRectangle(RoundedRectF{shadow, radius, radius},
                             context->GetBrush(Color{0.0f, 0.0f, 0.0f, 0.25f}));
    dc->FillRoundedRectangle(RoundedRectF{box, radius, radius},
                             context->GetBrush(context->BackgroundColor()));
    dc->DrawRoundedRectangle(RoundedRectF{box, radius, radius},
                             context->GetBrush(context->BorderColor()), 1.0f);
    dc->DrawText(text, format.get(), box, context->GetBrush(context->TextColor()),
                 DrawTextOptions::Clip);
}

} // namespace Quillmere
