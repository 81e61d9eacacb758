// OverlayFrame: backdrop, shadow and frame of a modal overlay (see OverlayFrame.h).
#include "ui/OverlayFrame.h"

#include "render/D2DContext.h"
#include "render/DeviceContext.h"

namespace Quillmere {

void DrawOverlayFrame(DeviceContext& dc, D2DContext& context, const RectF& panel, float W, float H,
                      float s) {
    const float x0 = panel.left, y0 = panel.top, x1 = panel.right, y1 = panel.bottom;
    dc.FillRectangle(RectF{0.0f, 0.0f, W, H}, context.GetBrush(Color{0.0f, 0.0f, 0.0f, 0.55f}));

    // Six stacked shadows, widest and faintest first, reaching further down than sideways.
    for (int n = 6; n >= 1; --n) {
        const float a = static_cast<float>(n) * s;
        const RectF r{x0 - a, y0 + a, x1 + a, y1 + 2.0f * a};
        dc.FillRoundedRectangle(
            RoundedRectF{r, 10.0f * s, 10.0f * s},
            context.GetBrush(Color{0.0f, 0.0f, 0.0f, 0.04f * static_cast<float>(7 - n)}));
    }

    const RoundedRectF frame{panel, 8.0f * s, 8.0f * s};
    dc.FillRoundedRectangle(frame, context.GetBrush(context.BackgroundColor()));
    dc.DrawRoundedRectangle(frame, context.GetBrush(context.AccentColor()), 1.5f * s);
}

} // namespace Quillmere
