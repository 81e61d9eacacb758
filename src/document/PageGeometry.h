// PageGeometry: page sizes in points, the render zoom the page view asks for, and the tile grid
// that cuts a page rendered at (render zoom) × 380/72 pixels per point into 512-pixel squares.
// Pure arithmetic for any thread; all in single precision and truncating, so the renderer and
// the page view agree pixel for pixel.
#pragma once

#include <cmath>

namespace Quillmere {

// One page's size in PDF points (1/72 inch) as MuPDF bounds it: crop box and rotation applied.
struct PageSize {
    int index = 0; // 0-based page index
    float width = 0.0f;
    float height = 0.0f;
};

constexpr int kTileSize = 512;       // render pixels per tile side
constexpr float kRenderDpi = 380.0f; // render pixels per inch at zoom 1.0

// Render pixels per point at `zoom` (5.2777777 at zoom 1.0).
inline float RenderScale(float zoom) {
    return zoom * kRenderDpi / 72.0f;
}

constexpr float kScreenDpi = 96.0f; // device pixels per inch at zoom 1 and ratio 1
// Oversampling value meaning "the fixed 380-dpi render": render zoom = view zoom.
constexpr float kOversampleMax = 0.0f;
constexpr float kMaxOversample = 8.0f; // the largest factor the command line accepts

// The render zoom (the zoom of the tile keys) for a view shown at `viewZoom` on a screen of
// ratio `dpr`: the device pixels the view shows (viewZoom × dpr × 96/72 per point) times
// `oversample`, expressed in units of 380/72 pixels per point. With kOversampleMax (or any
// value not above 0) it is `viewZoom` itself, the 380-dpi render, whatever the screen.
inline float RenderZoomFor(float viewZoom, float dpr, float oversample) {
    if (!(oversample > 0.0f)) return viewZoom;
    return viewZoom * dpr * oversample * (kScreenDpi / kRenderDpi);
}

// Size in render pixels of one tile, or of a thumbnail.
struct PixelSize {
    int width = 0;
    int height = 0;
};

// Tile (tileX, tileY) of a page of `width` × `height` points at `zoom`: at most 512 pixels,
// ending at the page edge, and at least 1 pixel even when the tile lies beyond the edge.
inline PixelSize TilePixelSize(float width, float height, float zoom, int tileX, int tileY) {
    const float scale = RenderScale(zoom);
    const float ox = static_cast<float>(tileX * kTileSize);
    const float oy = static_cast<float>(tileY * kTileSize);
    auto clampSide = [](float v) {
        if (v > static_cast<float>(kTileSize)) v = static_cast<float>(kTileSize);
        if (v < 1.0f) v = 1.0f;
        return static_cast<int>(v);
    };
    return {clampSide(scale * width - ox), clampSide(scale * height - oy)};
}

// Number of tile columns and rows covering the page at `zoom`: the page's render size divided
// by 512 and rounded up, as the page view cuts its grid.
inline PixelSize TileGridSize(float width, float height, float zoom) {
    const float scale = RenderScale(zoom);
    const float perTile = 1.0f / static_cast<float>(kTileSize);
    return {static_cast<int>(std::ceil(scale * width * perTile)),
            static_cast<int>(std::ceil(scale * height * perTile))};
}

// The whole page fitted so that its longer side is `maxSize` pixels (each side at least 1).
// A page with a non-positive longer side gives {0, 0}.
inline PixelSize ThumbnailPixelSize(float width, float height, float maxSize) {
    const float d = height > width ? height : width;
    if (d <= 0.0f) return {0, 0};
    const float s = maxSize / d;
    const float w = s * width;
    const float h = s * height;
    return {static_cast<int>(w < 1.0f ? 1.0f : w), static_cast<int>(h < 1.0f ? 1.0f : h)};
}

} // namespace Quillmere
