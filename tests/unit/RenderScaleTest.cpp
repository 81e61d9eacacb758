// The render scale the page view asks for, as tables: render zoom and device pixels per point
// for ratios 1, 1.25 and 2, zooms 0.1 to 8 and the oversampling factors (1, 2, max), the page's
// render width against its width on screen (the --oversample option is read in
// CommandLineTest).
#include "document/PageGeometry.h"
#include "ui/Viewport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Quillmere;

TEST(RenderScale, DevicePixelsPerPointForEveryRatioZoomAndOversampling) {
    struct Case {
        float dpr, zoom, oversample;
        float pixelsPerPoint; // render pixels per page point
    };
    const Case cases[] = {
        // Oversampling 1: exactly what the view shows, zoom × dpr × 96/72.
        {1.0f, 0.1f, 1.0f, 0.13333334f},
        {1.0f, 1.0f, 1.0f, 1.3333334f},
        {1.0f, 1.44f, 1.0f, 1.92f},
        {1.0f, 8.0f, 1.0f, 10.666667f},
        {1.25f, 0.1f, 1.0f, 0.16666667f},
        {1.25f, 1.0f, 1.0f, 1.6666666f},
        {1.25f, 8.0f, 1.0f, 13.333333f},
        {2.0f, 0.1f, 1.0f, 0.26666668f},
        {2.0f, 1.0f, 1.0f, 2.6666667f},
        {2.0f, 4.0f, 1.0f, 10.666667f},
        {2.0f, 8.0f, 1.0f, 21.333334f},
        // Oversampling 2 doubles it.
        {1.0f, 1.0f, 2.0f, 2.6666667f},
        {1.25f, 4.0f, 2.0f, 13.333333f},
        {2.0f, 8.0f, 2.0f, 42.666668f},
        // max: the fixed 380 dpi per unit of zoom, whatever the ratio.
        {1.0f, 0.1f, kOversampleMax, 0.52777779f},
        {1.0f, 1.0f, kOversampleMax, 5.2777777f},
        {1.25f, 1.0f, kOversampleMax, 5.2777777f},
        {2.0f, 8.0f, kOversampleMax, 42.222222f},
    };
    for (const Case& c : cases) {
        const float renderZoom = RenderZoomFor(c.zoom, c.dpr, c.oversample);
        EXPECT_NEAR(RenderScale(renderZoom), c.pixelsPerPoint, c.pixelsPerPoint * 1e-5f)
            << "dpr " << c.dpr << " zoom " << c.zoom << " oversample " << c.oversample;
        if (c.oversample == kOversampleMax) {
            EXPECT_EQ(renderZoom, c.zoom);
        }
    }
}

TEST(RenderScale, PageRendersAtItsWidthOnScreenWithinOnePixel) {
    // A page laid out by the viewport and the same page rendered at the render zoom: the tile
    // grid then covers the page on screen pixel for pixel (1:1, unfiltered).
    for (const float dpr : {1.0f, 1.25f, 2.0f}) {
        for (const float zoom : {0.1f, 0.37f, 1.0f, 1.44f, 2.5f, 4.0f, 8.0f}) {
            Viewport v;
            v.Resize(RectF{0, 0, 1536, 885}, dpr);
            v.SetPages({PageSize{0, 612.0f, 792.0f}});
            v.SetZoom(zoom);
            const PageLayout& p = v.Pages()[0];
            const float renderZoom = RenderZoomFor(v.Zoom(), dpr, 1.0f);
            const PixelSize grid = TileGridSize(612.0f, 792.0f, renderZoom);
            const float renderWidth = 612.0f * RenderScale(renderZoom);
            EXPECT_NEAR(renderWidth, p.right - p.left, 1.0f) << dpr << " " << zoom;
            EXPECT_NEAR(792.0f * RenderScale(renderZoom), p.bottom - p.top, 1.0f);
            EXPECT_EQ(grid.width, static_cast<int>(std::ceil(renderWidth / 512.0f)));
        }
    }
}
