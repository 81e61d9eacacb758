// Title bar: geometry at two pixel ratios, the hit test's edges, the press-and-release rule of
// the window buttons, hover, the drawn title, and frames checked at known pixels.
#include "ui/TitleBar.h"

#include "unit/PanelTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Quillmere;
using namespace QuillmereTest;

namespace {

TEST(TitleBar, GeometryFollowsThePixelRatio) {
    struct Case {
        std::uint32_t dpi;
        float height, buttonWidth;
    };
    for (const Case c : {Case{96, 40, 52}, Case{144, 60, 78}, Case{192, 80, 104}}) {
        OffscreenFrame frame(1200, 300, c.dpi);
        ASSERT_TRUE(frame.Ok());
        TitleBar bar;
        bar.Init(&frame.Context());
        EXPECT_FLOAT_EQ(bar.Height(), c.height) << c.dpi;
        EXPECT_FLOAT_EQ(bar.Width(), 1200.0f);
        const RectF close = bar.ButtonRect(TitleBarButton::Close);
        const RectF max = bar.ButtonRect(TitleBarButton::Maximize);
        const RectF min = bar.ButtonRect(TitleBarButton::Minimize);
        EXPECT_EQ(close, (RectF{1200 - c.buttonWidth, 0, 1200, c.height}));
        EXPECT_EQ(max, (RectF{1200 - 2 * c.buttonWidth, 0, 1200 - c.buttonWidth, c.height}));
        EXPECT_EQ(min, (RectF{1200 - 3 * c.buttonWidth, 0, 1200 - 2 * c.buttonWidth, c.height}));
        EXPECT_FLOAT_EQ(bar.TitleRect().left, 46.0f * c.dpi / 96.0f);
        EXPECT_FLOAT_EQ(bar.TitleRect().right, min.left);
    }
    // After a DPI change the window runs Init again: the bar takes the new ratio.
    {
        OffscreenFrame frame(1000, 200, 96);
        TitleBar bar;
        bar.Init(&frame.Context());
        EXPECT_FLOAT_EQ(bar.Height(), 40.0f);
        frame.Context().SetDpi(192);
        frame.Context().Resize(2000, 400);
        bar.Init(&frame.Context());
        EXPECT_FLOAT_EQ(bar.Height(), 80.0f);
        EXPECT_EQ(bar.ButtonRect(TitleBarButton::Close), (RectF{1896, 0, 2000, 80}));
    }
    // A resize keeps the buttons at the right edge; the height follows the scale.
    OffscreenFrame frame(800, 200, 96);
    TitleBar bar;
    bar.Init(&frame.Context());
    bar.SetSize(1000, 2.0f);
    EXPECT_FLOAT_EQ(bar.Height(), 80.0f);
    EXPECT_EQ(bar.ButtonRect(TitleBarButton::Close), (RectF{896, 0, 1000, 80}));
}

TEST(TitleBar, HitTestEdges) {
    TitleBar bar;
    bar.SetSize(1000, 1.0f); // close [948, 1000), maximise [896, 948), minimise [844, 896)
    struct Case {
        PointF p;
        TitleBarButton expected;
    };
    for (const Case c :
         {Case{{948, 20}, TitleBarButton::Close}, Case{{999.5f, 39.5f}, TitleBarButton::Close},
          Case{{947.9f, 20}, TitleBarButton::Maximize}, Case{{896, 0}, TitleBarButton::Maximize},
          Case{{895.9f, 20}, TitleBarButton::Minimize}, Case{{844, 20}, TitleBarButton::Minimize},
          Case{{843.9f, 20}, TitleBarButton::None}, // the title area
          Case{{20, 20}, TitleBarButton::None},
          Case{{960, 40}, TitleBarButton::None},     // below the bar
          Case{{960, -1}, TitleBarButton::None},     // above it
          Case{{1000, 20}, TitleBarButton::None}}) { // right of the window
        EXPECT_EQ(bar.HitTest(c.p), c.expected) << c.p.x << "," << c.p.y;
    }
}

TEST(TitleBar, ButtonsActOnlyOnPressAndReleaseOverTheSameButton) {
    TitleBar bar;
    bar.SetSize(1000, 1.0f);
    std::vector<std::string> log;
    bar.onMinimize = [&] { log.push_back("min"); };
    bar.onMaximizeRestore = [&] { log.push_back("max"); };
    bar.onClose = [&] { log.push_back("close"); };
    const PointF minP{870, 20}, maxP{920, 20}, closeP{970, 20}, titleP{300, 20};

    struct Case {
        PointF down, up;
        bool downTaken, upTaken;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {closeP, closeP, true, true, {"close"}},
        {closeP, maxP, true, true, {}},      // released elsewhere: nothing
        {closeP, {970, 60}, true, true, {}}, // released below the bar
        {maxP, maxP, true, true, {"max"}},
        {minP, minP, true, true, {"min"}},
        {minP, closeP, true, true, {}},
        {titleP, closeP, false, false, {}}, // pressed on no button
    };
    for (const Case& c : cases) {
        log.clear();
        EXPECT_EQ(bar.OnLButtonDown(c.down), c.downTaken);
        EXPECT_EQ(bar.OnLButtonUp(c.up), c.upTaken);
        EXPECT_EQ(log, c.expected) << c.down.x << " -> " << c.up.x;
        EXPECT_EQ(bar.Pressed(), TitleBarButton::None);
    }
    // Without callbacks a press and release is still taken and changes nothing else.
    TitleBar bare;
    bare.SetSize(1000, 1.0f);
    EXPECT_TRUE(bare.OnLButtonDown(closeP));
    EXPECT_TRUE(bare.OnLButtonUp(closeP));
}

TEST(TitleBar, HoverFollowsThePointerAndLeaves) {
    TitleBar bar;
    bar.SetSize(1000, 1.0f);
    EXPECT_TRUE(bar.OnMouseMove({970, 10}));
    EXPECT_EQ(bar.Hovered(), TitleBarButton::Close);
    EXPECT_FALSE(bar.OnMouseMove({980, 30})); // same button: no repaint
    EXPECT_TRUE(bar.OnMouseMove({870, 10}));
    EXPECT_EQ(bar.Hovered(), TitleBarButton::Minimize);
    EXPECT_TRUE(bar.OnMouseLeave());
    EXPECT_EQ(bar.Hovered(), TitleBarButton::None);
    EXPECT_FALSE(bar.OnMouseLeave());
}

TEST(TitleBar, WindowTitleText) {
    EXPECT_EQ(ComposeWindowTitle(u""), u"Quillmere PDF Reader");
    EXPECT_EQ(ComposeWindowTitle(u"report.pdf"), u"report.pdf \u2014 Quillmere PDF Reader");
    TitleBar bar;
    EXPECT_EQ(bar.Title(), u"Quillmere PDF Reader");
    bar.SetTitle(ComposeWindowTitle(u"Über.pdf"));
    EXPECT_EQ(bar.Title(), u"Über.pdf \u2014 Quillmere PDF Reader");
}

Color HalfAlpha(Color c) {
    c.a *= 0.5f;
    return c;
}

// Draws the bar on a marker-coloured frame so that everything it leaves shows.
void DrawBar(OffscreenFrame& frame, TitleBar& bar, float width, const std::string& name) {
    frame.Begin(&kMarker);
    bar.Draw(frame.Dc(), width);
    frame.End(name);
}

TEST(TitleBar, FrameAtKnownPixels) {
    ModeGuard guard;
    SetCurrentReadingMode(ReadingMode::Ocean);
    const ReadingModeInfo& mode = CurrentModeInfo();
    OffscreenFrame frame(800, 120, 96);
    ASSERT_TRUE(frame.Ok());
    TitleBar bar;
    bar.Init(&frame.Context());
    bar.SetTitle(ComposeWindowTitle(u"report.pdf"));
    bar.OnMouseMove({770, 20});   // close hovered
    bar.OnLButtonDown({720, 20}); // maximise pressed
    DrawBar(frame, bar, 800, "titlebar_ocean_dpr1");

    const std::uint32_t bg = OpaqueOf(mode.backgroundColor);
    EXPECT_EQ(frame.Px(400, 5), bg);
    // The bottom line is centred on y = 39, so it covers rows 38 and 39 by half each.
    EXPECT_LE(Diff(frame.Px(400, 39), Over(HalfAlpha(mode.borderColor), bg)), 2);
    EXPECT_LE(Diff(frame.Px(400, 38), Over(HalfAlpha(mode.borderColor), bg)), 2);
    EXPECT_EQ(frame.Px(400, 40), OpaqueOf(kMarker)); // nothing below the bar
    // Crescent: the accent disc shows on its left, the background disc covers its centre-right.
    EXPECT_LE(Diff(frame.Px(16, 20), Over(mode.accentColor, bg)), 2);
    EXPECT_EQ(frame.Px(27, 19), bg);
    // Hovered close and pressed maximise backgrounds, away from their glyphs.
    EXPECT_EQ(frame.Px(752, 3), OpaqueOf(Color{0.8f, 0.2f, 0.2f, 1.0f}));
    EXPECT_EQ(frame.Px(700, 3), OpaqueOf(mode.activeColor));
    EXPECT_EQ(frame.Px(650, 3), bg); // minimise: neither
    // Glyphs in the text colour: the minimise line through the centre, the maximise square's
    // left edge, the close cross's centre.
    const std::uint32_t ink = OpaqueOf(mode.textColor);
    EXPECT_LT(Diff(frame.Px(670, 20), ink), Diff(bg, ink) / 2);
    EXPECT_LT(Diff(frame.Px(717, 20), ink), Diff(OpaqueOf(mode.activeColor), ink) / 2);
    EXPECT_LT(Diff(frame.Px(774, 20), ink), 60);
    // The title is drawn, in the text colour, starting at 46 pixels.
    const PixelBox title = InkBox(*frame.Dc(), PixelBox{36, 0, 644, 37}, bg);
    EXPECT_GE(title.left, 46);
    EXPECT_LT(title.left, 52);
    EXPECT_GT(title.right, 200); // "report.pdf — Quillmere PDF Reader" is long

    // A shorter title ends further left: the bar draws the title it was given.
    bar.SetTitle(u"Quillmere PDF Reader");
    DrawBar(frame, bar, 800, "titlebar_ocean_short");
    const PixelBox shorter = InkBox(*frame.Dc(), PixelBox{36, 0, 644, 37}, bg);
    EXPECT_LT(shorter.right, title.right - 40);
}

TEST(TitleBar, FrameAtPixelRatioTwo) {
    ModeGuard guard;
    SetCurrentReadingMode(ReadingMode::SmartInvert);
    const ReadingModeInfo& mode = CurrentModeInfo();
    OffscreenFrame frame(1000, 160, 192);
    ASSERT_TRUE(frame.Ok());
    TitleBar bar;
    bar.Init(&frame.Context());
    bar.OnMouseMove({950, 10}); // close hovered: its 104-pixel background shows the button
    DrawBar(frame, bar, 1000, "titlebar_smartinvert_dpr2");
    const std::uint32_t red = OpaqueOf(Color{0.8f, 0.2f, 0.2f, 1.0f});
    const std::uint32_t bg = OpaqueOf(mode.backgroundColor);
    EXPECT_EQ(frame.Px(79, 77), bg);
    EXPECT_LE(Diff(frame.Px(79, 79), Over(HalfAlpha(mode.borderColor), bg)), 2);
    EXPECT_EQ(frame.Px(79, 80), OpaqueOf(kMarker));
    EXPECT_EQ(frame.Px(896, 2), red);
    EXPECT_EQ(frame.Px(999, 2), red);
    EXPECT_NE(frame.Px(895, 2), red);
    EXPECT_EQ(frame.Px(896, 77), red);
}

} // namespace
