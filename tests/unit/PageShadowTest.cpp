// Page shadow: the coverage of each pixel by the four layers (a table around the page's
// corners), and the two bitmaps, made once per page size and drawn beside the page: the same
// pixels the painter gives for the layers filled one by one as rectangles.
#include "ui/PageShadow.h"

#include "render/D2DContext.h"
#include "unit/SurfaceTestSupport.h"

#include <gtest/gtest.h>

using namespace Quillmere;
using namespace QuillmereTest;

namespace {

// What the layers let through where each covers the given share of the pixel.
float Through(float l1, float l2, float l3, float l4) {
    return (1.0f - 0.24f * l1) * (1.0f - 0.18f * l2) * (1.0f - 0.12f * l3) * (1.0f - 0.06f * l4);
}

} // namespace

TEST(PageShadow, CoverageAroundThePageTable) {
    const int w = 100, h = 200;
    struct Case {
        int x, y;
        float coverage;
    };
    const Case cases[] = {
        {50, 50, 0.0f},                                 // on the page
        {w - 1, h - 1, 0.0f},                           // its last pixel
        {w, 50, 1.0f - Through(1, 1, 1, 1)},            // next to the right edge
        {w + 1, 50, 1.0f - Through(0.5f, 1, 1, 1)},     // layer 1 ends half way
        {w + 4, 50, 1.0f - Through(0, 0, 0.5f, 1)},     // layer 3 ends half way
        {w + 5, 50, 1.0f - Through(0, 0, 0, 1)},        // only the last layer
        {w + 6, 50, 0.0f},                              // beyond the shadow
        {w, 0, 0.0f},                                   // the layers start lower
        {w, 1, 1.0f - Through(0.5f, 0, 0, 0)},          // layer 1 from 1.5 down
        {w, 3, 1.0f - Through(1, 1, 0, 0)},             // layers 1 and 2
        {0, h, 0.0f},                                   // below: the layers start right
        {1, h, 1.0f - Through(0.5f, 0, 0, 0)},          // layer 1 from 1.5 right
        {50, h, 1.0f - Through(1, 1, 1, 1)},            // right under the page
        {50, h + 2, 1.0f - Through(0, 1, 1, 1)},        // layer 1 is 1.5 deep
        {w + 5, h + 5, 1.0f - Through(0, 0, 0, 1)},     // the far corner
        {w + 1, h + 1, 1.0f - Through(0.25f, 1, 1, 1)}, // quarter of layer 1's corner
    };
    for (const Case& c : cases)
        EXPECT_NEAR(PageShadow::Coverage(c.x, c.y, w, h), c.coverage, 1e-5f) << c.x << "," << c.y;
}

TEST(PageShadow, BitmapsMadeOncePerSizeMatchTheLayersFilledOneByOne) {
    D2DContext ctx;
    ASSERT_EQ(ctx.InitOffscreen(400, 300, 96), kOk);
    DeviceContext* dc = ctx.GetDeviceContext();
    Brush* canvas = ctx.GetBrush(ColorFromHex(0x3A5070));
    const RectF page{40, 30, 240, 250};

    // The reference: each layer's two strips filled as rectangles, darkest nearest the page.
    ctx.BeginFrame();
    dc->FillRectangle({0, 0, 400, 300}, canvas);
    for (int n = 4; n >= 1; --n) {
        const float o = static_cast<float>(n) * 1.5f;
        Brush* shade = ctx.GetBrush(Color{0.0f, 0.0f, 0.0f, static_cast<float>(5 - n) * 0.06f});
        dc->FillRectangle({page.right, page.top + o, page.right + o, page.bottom}, shade);
        dc->FillRectangle({page.left + o, page.bottom, page.right + o, page.bottom + o}, shade);
    }
    ASSERT_EQ(ctx.EndFrame(), kOk);
    std::vector<std::uint32_t> expected;
    for (int y = 20; y < 270; ++y)
        for (int x = 30; x < 260; ++x)
            expected.push_back(dc->PixelAt(x, y));

    PageShadow shadow;
    for (int round = 0; round < 2; ++round) {
        ctx.BeginFrame();
        dc->FillRectangle({0, 0, 400, 300}, canvas);
        shadow.Draw(dc, page);
        ASSERT_EQ(ctx.EndFrame(), kOk);
        std::size_t i = 0, differ = 0;
        for (int y = 20; y < 270; ++y)
            for (int x = 30; x < 260; ++x)
                if (Diff(dc->PixelAt(x, y), expected[i++]) > 1) ++differ;
        EXPECT_EQ(differ, 0u) << round;
        EXPECT_EQ(shadow.Made(), 2); // the second frame draws the same bitmaps
    }
    // The darkest pixel is beside the page; the shadow ends six pixels out.
    EXPECT_NE(dc->PixelAt(240, 100), Opaque(ColorFromHex(0x3A5070)));
    EXPECT_EQ(dc->PixelAt(246, 100), Opaque(ColorFromHex(0x3A5070)));
    // Another page size makes both bitmaps again.
    ctx.BeginFrame();
    shadow.Draw(dc, RectF{40, 30, 200, 250});
    ASSERT_EQ(ctx.EndFrame(), kOk);
    EXPECT_EQ(shadow.Made(), 4);
}
