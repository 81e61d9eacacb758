// Window layout and frame: the six panel rectangles for window widths and device pixel ratios,
// fullscreen, a hidden sidebar and a sliding notes panel; the frame hit test's resize border,
// caption band and title-bar buttons; the outline rows.
#include "window/WindowLayout.h"
#include "ui/OutlineRows.h"

#include <gtest/gtest.h>

using namespace Quillmere;

// Runs fixed window sizes through ComputeWindowLayout and HitTestFrame and compares the results
// with literal numbers, so a changed band height, bound or border width fails here. Rectangles and
// window sizes are in pixels, while the lengths behind the bars, the sidebar bounds and the grip
// are multiplied by the dpr. SidebarWidthForEdge and OnSidebarEdge are checked against the layout
// just computed, so that layout and dragging agree on where the edge is. The outline test stands
// apart: it builds a small tree and checks the rows FlattenOutline makes of it.
TEST(WindowLayout, SidebarWidthFollowsTheWindowWithinItsBounds) {
    struct Case {
        float width, dpr, sidebar;
    };
    // The expected widths fit a fifth of the window, held between 280 × dpr and 380 × dpr. At dpr
    // 1, 1600 gives 320, 1000 would give 200 and is raised to 280, and 2000 would give 400 and is
    // cut to 380. For 1500 at dpr 1.5 the lower bound is 420, above the fifth of 300.
    for (const Case c : {Case{1000, 1.0f, 280}, Case{2000, 1.0f, 380}, Case{1600, 1.0f, 320},
                         Case{1500, 1.5f, 420}, Case{3000, 2.0f, 600}, Case{4000, 2.0f, 760}}) {
        LayoutInput in;
        in.width = c.width;
        in.height = 900;
        in.dpr = c.dpr;
        const WindowLayout l = ComputeWindowLayout(in);
        EXPECT_FLOAT_EQ(l.sidebarRect.right, c.sidebar) << c.width << " at " << c.dpr;
        EXPECT_FLOAT_EQ(l.pageViewRect.left, c.sidebar);
    }
}

// A width dragged to stays, within the smallest sidebar and half the window (or the widest
// automatic width, for a narrow window), and the edge is found within its grip.
TEST(WindowLayout, ADraggedSidebarWidthIsKeptWithinBounds) {
    struct Case {
        float width, dpr, dragged, sidebar;
    };
    // The dragged width is in units before scaling, the window and the result in pixels: at dpr
    // 1.5, 500 becomes 750, and 1000 becomes 1500, cut to 1152, half of 2304. For the 700 window
    // half is 350, less than the widest automatic width, so 380 is the limit.
    for (const Case c :
         {Case{1536, 1.0f, 500, 500}, Case{1536, 1.0f, 900, 768}, Case{1536, 1.0f, 100, 280},
          Case{700, 1.0f, 600, 380}, Case{2304, 1.5f, 500, 750}, Case{2304, 1.5f, 1000, 1152}}) {
        LayoutInput in;
        in.width = c.width;
        in.height = 900;
        in.dpr = c.dpr;
        in.sidebarWidth = c.dragged;
        const WindowLayout l = ComputeWindowLayout(in);
        EXPECT_FLOAT_EQ(l.sidebarRect.right, c.sidebar) << c.width << " " << c.dragged;
        EXPECT_FLOAT_EQ(l.pageViewRect.left, c.sidebar);
        // Dragging the edge to where it is gives the same width back.
        EXPECT_FLOAT_EQ(SidebarWidthForEdge(l.sidebarRect.right, c.width, c.dpr) * c.dpr,
                        c.sidebar);
        const float mid = (l.sidebarRect.top + l.sidebarRect.bottom) / 2;
        // The grip reaches to both sides of the edge and grows with the dpr: 2.5 units away is in,
        // 4 is out.
        EXPECT_TRUE(OnSidebarEdge(l, {c.sidebar + 2.5f * c.dpr, mid}, c.dpr));
        EXPECT_TRUE(OnSidebarEdge(l, {c.sidebar - 2.5f * c.dpr, mid}, c.dpr));
        EXPECT_FALSE(OnSidebarEdge(l, {c.sidebar + 4.0f * c.dpr, mid}, c.dpr));
        // The x is exactly on the edge, so only the height can rule this point out: the grip does
        // not run up into the toolbar.
        EXPECT_FALSE(OnSidebarEdge(l, {c.sidebar, l.toolbarRect.top + 2}, c.dpr));
    }
    // A remembered width must not bring a hidden sidebar back, nor leave an edge to grab at x 0.
    LayoutInput hidden;
    hidden.width = 1536;
    hidden.height = 900;
    hidden.sidebarVisible = false;
    hidden.sidebarWidth = 500;
    const WindowLayout l = ComputeWindowLayout(hidden);
    EXPECT_FLOAT_EQ(l.pageViewRect.left, 0.0f);
    EXPECT_FALSE(OnSidebarEdge(l, {0.0f, 400.0f}, 1.0f));
}

TEST(WindowLayout, BandsOfANormalWindow) {
    LayoutInput in;
    in.width = 1500;
    in.height = 1200;
    in.dpr = 1.5f;
    const WindowLayout l = ComputeWindowLayout(in);
    // RectF holds left, top, right, bottom. At dpr 1.5 bars of 40, 52 and 30 units come to 60, 78
    // and 45 pixels, so the middle runs from 138 to 1200 - 45 = 1155.
    EXPECT_EQ(l.titleBarRect, (RectF{0, 0, 1500, 60}));
    EXPECT_EQ(l.toolbarRect, (RectF{0, 60, 1500, 138}));
    EXPECT_EQ(l.sidebarRect, (RectF{0, 138, 420, 1155}));
    EXPECT_EQ(l.pageViewRect, (RectF{420, 138, 1500, 1155}));
    // A closed notes panel still has a rectangle, with no width, at the window's right edge.
    EXPECT_EQ(l.notesRect, (RectF{1500, 138, 1500, 1155}));
    EXPECT_EQ(l.statusBarRect, (RectF{0, 1155, 1500, 1200}));
}

TEST(WindowLayout, FullscreenHiddenSidebarAndNotesSlide) {
    LayoutInput in;
    in.width = 1920;
    in.height = 1080;
    in.dpr = 1.0f;
    in.fullscreen = true;
    WindowLayout l = ComputeWindowLayout(in);
    EXPECT_EQ(l.titleBarRect.Height(), 0.0f);
    // In fullscreen the toolbar moves up into the title bar's place and lies over the page view,
    // which keeps the whole height.
    EXPECT_EQ(l.toolbarRect, (RectF{0, 0, 1920, 52}));
    EXPECT_EQ(l.pageViewRect.top, 0.0f);
    EXPECT_EQ(l.pageViewRect.bottom, 1080.0f);
    EXPECT_EQ(l.statusBarRect, (RectF{0, 1050, 1920, 1080})); // drawn only when revealed

    // The same input is changed step by step, so the hidden sidebar also holds for the slide
    // checks below.
    in.fullscreen = false;
    in.sidebarVisible = false;
    l = ComputeWindowLayout(in);
    EXPECT_EQ(l.sidebarRect.Width(), 0.0f);
    EXPECT_EQ(l.pageViewRect, (RectF{0, 92, 1920, 1050}));

    // The page view's right edge follows the notes panel as it slides in.
    for (float slide : {0.0f, 0.5f, 1.0f}) {
        in.notesSlide = slide;
        in.dpr = 2.0f;
        l = ComputeWindowLayout(in);
        // The panel is 340 units wide, 680 pixels at dpr 2; half slid in, the page view ends at
        // 1920 - 340 = 1580.
        EXPECT_FLOAT_EQ(l.pageViewRect.right, 1920 - 680 * slide);
        EXPECT_FLOAT_EQ(l.notesRect.left, l.pageViewRect.right);
    }
}

TEST(WindowFrame, HitTestTable) {
    struct Case {
        PointF p;
        bool maximized;
        bool fullscreen;
        float dpr;
        FrameHit hit;
    };
    const float w = 1536, h = 885;
    // Order matters where areas overlap: the border wins over the caption, and a corner over its
    // two edges. At dpr 1 the border is 6 pixels, so x 1530 of 1536 is Right and 1529 is Client.
    // The title-bar buttons count as Client and widen with the dpr, which is why w - 157 is
    // Caption at dpr 1 but not at 2.
    for (const Case c : {
             Case{{3, 3}, false, false, 1, FrameHit::TopLeft},
             Case{{3, 3}, true, false, 1, FrameHit::Caption}, // no border when maximised
             Case{{w - 2, 2}, false, false, 1, FrameHit::TopRight},
             Case{{700, 2}, false, false, 1, FrameHit::Top},
             Case{{2, h - 1}, false, false, 1, FrameHit::BottomLeft},
             Case{{w - 1, h - 1}, false, false, 1, FrameHit::BottomRight},
             Case{{700, h - 6}, false, false, 1, FrameHit::Bottom},
             Case{{0, 400}, false, false, 1, FrameHit::Left},
             Case{{w - 6, 400}, false, false, 1, FrameHit::Right},
             Case{{w - 7, 400}, false, false, 1, FrameHit::Client},
             Case{{100, 20}, false, false, 1, FrameHit::Caption},
             Case{{100, 45}, false, false, 1, FrameHit::Client},
             Case{{100, 70}, false, false, 2, FrameHit::Caption}, // the band is 40 × dpr
             Case{{100, 85}, false, false, 2, FrameHit::Client},
             Case{{w - 100, 20}, false, false, 1, FrameHit::Client}, // title-bar buttons
             Case{{w - 157, 20}, false, false, 1, FrameHit::Caption},
             Case{{w - 157, 20}, false, false, 2, FrameHit::Client},
             Case{{3, 3}, false, true, 1, FrameHit::Client}, // fullscreen: no frame
             Case{{100, 20}, false, true, 1, FrameHit::Client},
         }) {
        FrameInput in;
        in.width = w;
        in.height = h;
        in.dpr = c.dpr;
        in.maximized = c.maximized;
        in.fullscreen = c.fullscreen;
        EXPECT_EQ(HitTestFrame(in, c.p), c.hit) << c.p.x << "," << c.p.y << " dpr " << c.dpr;
    }
}

TEST(WindowRecords, OutlineFlattensDepthFirst) {
    std::vector<OutlineItem> tree(2);
    tree[0].title = u"A";
    tree[0].page = 0;
    tree[0].children.resize(2);
    tree[0].children[0].title = u"A1";
    tree[0].children[0].page = 1;
    tree[0].children[1].title = u"A2";
    tree[0].children[1].page = 2;
    tree[0].children[1].children.resize(1);
    tree[0].children[1].children[0].title = u"A2a";
    tree[1].title = u"B";
    tree[1].page = 5;
    const auto rows = FlattenOutline(tree);
    // Stops the test on a wrong count, as the loop below indexes the five expected rows by the
    // rows returned.
    ASSERT_EQ(rows.size(), 5u);
    const std::pair<std::u16string, int> expected[] = {
        {u"A", 0}, {u"A1", 1}, {u"A2", 1}, {u"A2a", 2}, {u"B", 0}};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].title, expected[i].first);
        EXPECT_EQ(rows[i].depth, expected[i].second);
    }
    // A2a was given no page above, and its row says so with -1 instead of taking its parent's
    // page.
    EXPECT_EQ(rows[3].page, -1);
    EXPECT_EQ(rows[4].page, 5);
}
