// PromptBox: the one-line modal question (see PromptBox.h). UI thread.
#include "ui/PromptBox.h"

#include "render/D2DContext.h"
#include "render/DeviceContext.h"
#include "ui/KeyCodes.h"

#include <algorithm>

namespace Quillmere {

namespace {

constexpr float kWidth = 420.0f;  // DIPs
constexpr float kHeight = 150.0f; // DIPs

} // namespace

// The old formats go before the null check, so binding a null context leaves none behind and Draw
// then does nothing. A pixel ratio that is not positive counts as 1.
void PromptBox::Init(D2DContext* ctx) {
    context = ctx;
    titleFormat.reset();
    fieldFormat.reset();
    errorFormat.reset();
    if (!context) return;
    dpr = context->Dpr() > 0.0f ? context->Dpr() : 1.0f;
    titleFormat = context->MakeTextFormat({.size = 15.0f, .weight = kFontWeightSemiBold});
    fieldFormat = context->MakeTextFormat({.size = 16.0f});
    errorFormat = context->MakeTextFormat({.size = 12.0f});
}

void PromptBox::Invalidate() {
    if (onInvalidate) onInvalidate();
}

// Opening a box that is already open starts the question afresh: the typed text and the error go,
// and onCancel is not raised.
void PromptBox::Open(std::u16string newTitle, bool hide) {
    title = std::move(newTitle);
    masked = hide;
    text.clear();
    error.clear();
    open = true;
    Invalidate();
}

void PromptBox::Close() {
    // A closed box asks for no repaint. Close never raises onCancel itself, so the owner can call
    // it after a submit without that counting as a cancel.
    if (!open) return;
    open = false;
    text.clear();
    error.clear();
    Invalidate();
}

void PromptBox::SetError(std::u16string message) {
    error = std::move(message);
    text.clear();
    Invalidate();
}

RectF PromptBox::BoxRect(float W, float H) const {
    // In a narrow client the box shrinks to leave 8 DIPs on each side. At dpr 1, W = 1000 gives w
    // = 420 and left = 290; W = 300 gives w = 284 and left = 8.
    const float w = std::min(kWidth * dpr, W - 16.0f * dpr);
    const float left = (W - w) * 0.5f;
    const float top = H * 0.18f;
    return RectF{left, top, left + w, top + kHeight * dpr};
}

void PromptBox::Draw(DeviceContext* dc, float W, float H) {
    if (!open || !dc || !context) return;
    const float s = dpr;
    D2DContext& ctx = *context;
    const RectF box = BoxRect(W, H);
    dc->FillRectangle(RectF{0.0f, 0.0f, W, H}, ctx.GetBrush(Color{0.0f, 0.0f, 0.0f, 0.55f}));
    const RoundedRectF frame{box, 8.0f * s, 8.0f * s};
    dc->FillRoundedRectangle(frame, ctx.GetBrush(ctx.BackgroundColor()));
    dc->DrawRoundedRectangle(frame, ctx.GetBrush(ctx.AccentColor()), 1.5f * s);

    Brush* ink = ctx.GetBrush(ctx.TextColor());
    const float x0 = box.left + 20.0f * s, x1 = box.right - 20.0f * s;
    dc->DrawText(title, titleFormat.get(), RectF{x0, box.top + 12.0f * s, x1, box.top + 44.0f * s},
                 ink, DrawTextOptions::Clip);
    const RectF field{x0, box.top + 54.0f * s, x1, box.top + 94.0f * s};
    dc->FillRoundedRectangle(RoundedRectF{field, 4.0f * s, 4.0f * s},
                             ctx.GetBrush(ctx.HoverColor()));
    dc->DrawRoundedRectangle(RoundedRectF{field, 4.0f * s, 4.0f * s},
                             ctx.GetBrush(ctx.BorderColor()), 1.0f);
    // The bar drawn after the text stands for the caret. It can stay at the end because OnChar
    // edits only there.
    const std::u16string shown = masked ? std::u16string(text.size(), u'\u2022') : text;
    const RectF inner{field.left + 10.0f * s, field.top, field.right - 10.0f * s, field.bottom};
    dc->DrawText(shown + u"|", fieldFormat.get(), inner, ink, DrawTextOptions::Clip);
    const std::u16string hint = error.empty() ? u"Enter to confirm, Escape to cancel" : error;
    dc->DrawText(hint, errorFormat.get(), RectF{x0, box.top + 102.0f * s, x1, box.top + 134.0f * s},
                 ctx.GetBrush(error.empty() ? ctx.MutedTextColor() : ctx.AccentColor()),
                 DrawTextOptions::Clip);
}

bool PromptBox::OnKeyDown(int key) {
    if (!open) return false;
    if (key == kKeyEscape) {
        // Closed before the callback, so the handler sees a closed box and may open it again.
        Close();
        if (onCancel) onCancel();
    } else if (key == kKeyReturn) {
        // A copy, because the handler may call Close or SetError, and both clear the text while
        // the handler still holds its argument.
        const std::u16string submitted = text;
        if (onSubmit) onSubmit(submitted);
    }
    return true;
}

bool PromptBox::OnChar(char16_t c) {
    if (!open) return false;
    if (c == 0x08) {
        // This removes one UTF-16 unit. For U+1F600, stored as D83D DE00, it takes DE00 and leaves
        // D83D last, which the next check removes.
        if (!text.empty()) text.pop_back();
        // A surrogate pair goes whole.
        if (!text.empty() && text.back() >= 0xD800 && text.back() <= 0xDBFF) text.pop_back();
    } else if (c >= 0x20 && c != 0x7F) {
        text.push_back(c);
    } else {
        // Other control characters, such as the 0x0D of Enter, are taken but change nothing, so no
        // repaint is needed.
        return true;
    }
    Invalidate();
    return true;
}

bool PromptBox::OnLButtonDown(PointF point, float W, float H) {
    if (!open) return false;
    // W and H must be the sizes given to Draw, or the tested box is not the one on screen.
    if (!BoxRect(W, H).Contains(point)) {
        Close();
        if (onCancel) onCancel();
    }
    return true;
}

} // namespace Quillmere
