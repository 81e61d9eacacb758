// Scroll bars: when each shows, where its thumb lies for a scroll offset, which bar a point is
// on, and the offset a dragged thumb stands for; then the page view's bars driven by the pointer
// on a real document wider and taller than the view.
#include "ui/ScrollBars.h"
#include "support/DocumentTestSupport.h"
#include "ui/PageView.h"

#include <gtest/gtest.h>

using namespace Quillmere;
using namespace QuillmereTest;

TEST(ScrollBars, WhenEachShowsAndWhereItsThumbLies) {
    const RectF view{0, 0, 400, 300};
    struct Case {
        const char* name;
        float contentWidth, contentHeight, scrollX, scrollY;
        bool vertical, horizontal;
    };
    const Case cases[] = {
        {"everything fits", 400, 300, 0, 0, false, false},
        {"a pixel of rounding is no overflow", 401, 300, 0, 0, false, false},
        {"taller", 400, 1200, 0, 0, true, false},
        {"wider", 800, 300, 0, 0, false, true},
        {"both", 800, 1200, 0, 0, true, true},
    };
    for (const Case& c : cases) {
        const ScrollBars bars(view, c.contentWidth, c.contentHeight, c.scrollX, c.scrollY, 1.0f);
        EXPECT_EQ(bars.Vertical().shown, c.vertical) << c.name;
        EXPECT_EQ(bars.Horizontal().shown, c.horizontal) << c.name;
    }
    // Both: each stops short of the other's corner; thumbs in proportion to the view.
    const ScrollBars both(view, 800, 1200, 0, 0, 1.0f);
    EXPECT_EQ(both.Vertical().track, (RectF{392, 0, 400, 292}));
    EXPECT_EQ(both.Horizontal().track, (RectF{0, 292, 392, 300}));
    EXPECT_FLOAT_EQ(both.Vertical().thumb.Height(), 292.0f * 300 / 1200);
    EXPECT_FLOAT_EQ(both.Horizontal().thumb.Width(), 392.0f * 400 / 800);
    EXPECT_FLOAT_EQ(both.Vertical().thumb.top, 0.0f);
    // At the end of the content each thumb meets its track's end.
    const ScrollBars end(view, 800, 1200, 400, 900, 1.0f);
    EXPECT_FLOAT_EQ(end.Vertical().thumb.bottom, 292.0f);
    EXPECT_FLOAT_EQ(end.Horizontal().thumb.right, 392.0f);
    // A very long document keeps a thumb that can be caught: 24 DIPs, scaled.
    const ScrollBars tall(view, 400, 1e6f, 0, 0, 2.0f);
    EXPECT_FLOAT_EQ(tall.Vertical().thumb.Height(), 48.0f);
    EXPECT_FLOAT_EQ(tall.Vertical().track.left, 384.0f);

    EXPECT_EQ(both.BarAt({395, 100}), ScrollAxis::Vertical);
    EXPECT_EQ(both.BarAt({100, 295}), ScrollAxis::Horizontal);
    EXPECT_EQ(both.BarAt({395, 295}), ScrollAxis::None); // the corner
    EXPECT_EQ(both.BarAt({100, 100}), ScrollAxis::None);
    // A thumb dragged to the middle of its travel stands for the middle of the content;
    // dragged past either end it is held there.
    const float verticalTravel = both.Vertical().travel;
    EXPECT_FLOAT_EQ(both.ScrollForThumbAt(ScrollAxis::Vertical, verticalTravel / 2), 450.0f);
    EXPECT_FLOAT_EQ(both.ScrollForThumbAt(ScrollAxis::Horizontal, -50), 0.0f);
    EXPECT_FLOAT_EQ(both.ScrollForThumbAt(ScrollAxis::Horizontal, 1000), 400.0f);
}

TEST(ScrollBars, ThePageViewsBarsFollowThePointer) {
    auto doc = OpenFixture("search.pdf"); // six pages, the last wider than the first
    ASSERT_TRUE(doc);
    PageView view;
    const RectF rect{0, 0, 400, 600};
    view.Resize(rect, 1.0f);
    view.SetDocument(doc);
    Viewport& viewport = view.GetViewport();
    viewport.SetZoom(2.0f); // every page wider than the view
    ASSERT_GT(viewport.ContentWidth(), 401.0f);
    const ScrollBars bars = view.Bars();
    ASSERT_TRUE(bars.Horizontal().shown);
    ASSERT_TRUE(bars.Vertical().shown);

    // Hovering a bar marks it; a press beside the thumb moves one screen towards the press.
    view.OnMouseMove(200, 596);
    EXPECT_TRUE(view.IsScrollbarHot());
    EXPECT_TRUE(view.OnLButtonDown(380, 596)); // right of the horizontal thumb
    view.OnLButtonUp(380, 596);
    EXPECT_NEAR(viewport.ScrollX(), std::min(0.9f * 400, viewport.ContentWidth() - 400), 0.5f);
    EXPECT_FALSE(view.HasSelection());

    // The vertical thumb, held and dragged down half its travel, scrolls half the content on.
    const ScrollBar v = view.Bars().Vertical();
    const float startY = viewport.ScrollY();
    ASSERT_LT(startY, v.maxScroll / 2);
    const float grabY = v.thumb.top + 5;
    ASSERT_TRUE(view.OnLButtonDown(396, grabY));
    EXPECT_TRUE(view.IsDraggingScrollbar());
    EXPECT_TRUE(view.OnMouseMove(300, grabY + v.travel / 2)); // the pointer may leave the bar
    EXPECT_NEAR(viewport.ScrollY(), startY + v.maxScroll / 2, 1.0f);
    view.OnMouseMove(300, 1e5f);
    EXPECT_NEAR(viewport.ScrollY(), v.maxScroll, 0.5f);
    view.OnLButtonUp(300, 1e5f);
    EXPECT_FALSE(view.IsDraggingScrollbar());
    EXPECT_GT(viewport.CurrentPage(), 3); // the page shown follows
}
