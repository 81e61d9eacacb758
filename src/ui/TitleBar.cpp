// TitleBar: drawing of the caption strip (mark, title, window buttons), its hit test and the
// press-and-release rule of the window buttons. UI thread; physical client pixels.
#include "ui/TitleBar.h"

#include "render/D2DContext.h"
#include "render/DeviceContext.h"

namespace Quillmere {

namespace {

constexpr Color kClosePressed{0.6f, 0.1f, 0.1f, 1.0f};
constexpr Color kCloseHovered{0.8f, 0.2f, 0.2f, 1.0f};

} // namespace

std::u16string ComposeWindowTitle(std::u16string_view documentName) {
    if (documentName.empty()) return kAppTitle;
    std::u16string text(documentName);
    text += u" \u2014 ";
    text += kAppTitle;
    return text;
}

void TitleBar::Init(D2DContext* ctx) {
    context = ctx;
    titleFormat.reset();
    if (!context) return;
    scale = context->Dpr() > 0.0f ? context->Dpr() : 1.0f;
    width = static_cast<float>(context->PhysicalWidth());
    height = kHeight * scale;
    titleFormat = context->MakeTextFormat({.size = 15.0f, .weight = kFontWeightSemiBold});
}

void TitleBar::SetSize(float w, float s) {
    width = w;
    scale = s > 0.0f ? s : 1.0f;
    height = kHeight * scale;
}

void TitleBar::SetTitle(std::u16string text) {
    title = std::move(text);
}

RectF TitleBar::ButtonRect(TitleBarButton button) const {
    const float bw = kButtonWidth * scale;
    switch (button) {
    case TitleBarButton::Close:
        return RectF{width - bw, 0.0f, width, height};
    case TitleBarButton::Maximize:
        return RectF{width - 2.0f * bw, 0.0f, width - bw, height};
    case TitleBarButton::Minimize:
        return RectF{width - 3.0f * bw, 0.0f, width - 2.0f * bw, height};
    case TitleBarButton::None:
        break;
    }
    return RectF{};
}

RectF TitleBar::TitleRect() const {
    return RectF{46.0f * scale, 0.0f, width - 3.0f * kButtonWidth * scale, height};
}

TitleBarButton TitleBar::HitTest(PointF p) const {
    if (p.y < 0.0f || p.y >= height) return TitleBarButton::None;
    for (TitleBarButton b :
         {TitleBarButton::Close, TitleBarButton::Maximize, TitleBarButton::Minimize}) {
        const RectF r = ButtonRect(b);
        if (p.x >= r.left && p.x < r.right) return b;
    }
    return TitleBarButton::None;
}

bool TitleBar::OnMouseMove(PointF p) {
    const TitleBarButton b = HitTest(p);
    if (b == hovered) return false;
    hovered = b;
    return true;
}

bool TitleBar::OnLButtonDown(PointF p) {
    pressed = HitTest(p);
    return pressed != TitleBarButton::None;
}

bool TitleBar::OnLButtonUp(PointF p) {
    const TitleBarButton was = pressed;
    if (was == TitleBarButton::None) return false;
    pressed = TitleBarButton::None;
    if (HitTest(p) != was) return true;
    const std::function<void()>* action = nullptr;
    switch (was) {
    case TitleBarButton::Minimize:
        action = &onMinimize;
        break;
    case TitleBarButton::Maximize:
        action = &onMaximizeRestore;
        break;
    case TitleBarButton::Close:
        action = &onClose;
        break;
    case TitleBarButton::None:
        break;
    }
    if (action && *action) (*action)();
    return true;
}

bool TitleBar::OnMouseLeave() {
    if (hovered == TitleBarButton::None) return false;
    hovered = TitleBarButton::None;
    return true;
}

void TitleBar::Draw(DeviceContext* dc, float w) {
    if (!dc || !context) return;
    width = w;
    const float s = scale;
    const float h = height;
    const Color background = context->BackgroundColor();

    dc->FillRectangle(RectF{0.0f, 0.0f, w, h}, context->GetBrush(background));
    dc->DrawLine(PointF{0.0f, h - 1.0f}, PointF{w, h - 1.0f},
                 context->GetBrush(context->BorderColor()), 1.0f);

    // The crescent: an accent disc with a background disc laid over its upper right.
    const float r = 9.0f * s;
    dc->FillEllipse(EllipseF{PointF{23.0f * s, h * 0.5f}, r, r},
                    context->GetBrush(context->AccentColor()));
    dc->FillEllipse(
        EllipseF{PointF{23.0f * s + 0.4f * r, h * 0.5f - 0.1f * r}, 0.85f * r, 0.85f * r},
        context->GetBrush(background));

    dc->DrawText(title, titleFormat.get(), TitleRect(), context->GetBrush(context->TextColor()),
                 DrawTextOptions::Clip);

    for (TitleBarButton b :
         {TitleBarButton::Minimize, TitleBarButton::Maximize, TitleBarButton::Close})
        DrawButton(dc, b);
}

void TitleBar::DrawButton(DeviceContext* dc, TitleBarButton b) {
    const RectF rect = ButtonRect(b);
    const bool close = b == TitleBarButton::Close;
    if (pressed == b) {
        dc->FillRectangle(rect, context->GetBrush(close ? kClosePressed : context->ActiveColor()));
    } else if (hovered == b) {
        dc->FillRectangle(rect, context->GetBrush(close ? kCloseHovered : context->HoverColor()));
    }

    Brush* ink = context->GetBrush(context->TextColor());
    const float stroke = 1.2f * scale;
    const float cx = (rect.left + rect.right) * 0.5f;
    const float cy = (rect.top + rect.bottom) * 0.5f;
    const float r = 4.5f * scale;
    switch (b) {
    case TitleBarButton::Minimize:
        dc->DrawLine(PointF{cx - r, cy}, PointF{cx + r, cy}, ink, stroke);
        break;
    case TitleBarButton::Maximize:
        dc->DrawRectangle(RectF{cx - r, cy - r, cx + r, cy + r}, ink, stroke);
        break;
    case TitleBarButton::Close:
        dc->DrawLine(PointF{cx - r, cy - r}, PointF{cx + r, cy + r}, ink, stroke);
        dc->DrawLine(PointF{cx - r, cy + r}, PointF{cx + r, cy - r}, ink, stroke);
        break;
    case TitleBarButton::None:
        break;
    }
}

} // namespace Quillmere
