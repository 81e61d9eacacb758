// PageShadow: the page's shadow as two bitmaps (see the header).
#include "ui/PageShadow.h"

#include "render/Bitmap.h"
#include "render/DeviceContext.h"

#include <algorithm>
#include <cmath>

namespace Quillmere {

namespace {

// How much of [a, a + 1) lies in [lo, hi).
float Overlap(float a, float lo, float hi) {
    return std::max(0.0f, std::min(a + 1.0f, hi) - std::max(a, lo));
}

} // namespace

float PageShadow::Coverage(int x, int y, int width, int height) {
    const float px = static_cast<float>(x), py = static_cast<float>(y);
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    float clear = 1.0f; // what the layers let through
    for (int n = 1; n <= kLayers; ++n) {
        const float reach = static_cast<float>(n) * kLayerStep;
        const float strength = static_cast<float>(kLayers + 1 - n) * 0.06f;
        // Layer n: a strip right of the page, from `reach` below its top to its bottom, and
        // one below it, from `reach` right of its left edge to `reach` beyond its right edge.
        const float covered = Overlap(px, w, w + reach) * Overlap(py, reach, h) +
                              Overlap(px, reach, w + reach) * Overlap(py, h, h + reach);
        clear *= 1.0f - strength * covered;
    }
    return 1.0f - clear;
}

std::shared_ptr<Bitmap> PageShadow::MakeBitmap(int left, int top, int w, int h) const {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * h * 4, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float a = Coverage(left + x, top + y, width, height);
            // Black, premultiplied: only the alpha is not zero.
            pixels[(static_cast<std::size_t>(y) * w + x) * 4 + 3] =
                static_cast<std::uint8_t>(std::lround(a * 255.0f));
        }
    return std::make_shared<Bitmap>(w, h, w * 4, std::move(pixels), 1.0f, false);
}

void PageShadow::Draw(DeviceContext* dc, const RectF& page) {
    const int w = static_cast<int>(std::lround(page.Width()));
    const int h = static_cast<int>(std::lround(page.Height()));
    if (!dc || w <= 0 || h <= 0) return;
    if (w != width || h != height || !right || !below) {
        width = w;
        height = h;
        right = MakeBitmap(w, 0, kDepth, h);
        below = MakeBitmap(0, h, w + kDepth, kDepth);
        made += 2;
    }
    const float depth = static_cast<float>(kDepth);
    dc->DrawBitmap(right.get(), {page.right, page.top, page.right + depth, page.bottom}, 1.0f,
                   InterpolationMode::HighQuality);
    dc->DrawBitmap(below.get(), {page.left, page.bottom, page.right + depth, page.bottom + depth},
                   1.0f, InterpolationMode::HighQuality);
}

} // namespace Quillmere
