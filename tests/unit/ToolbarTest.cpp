// Toolbar: button geometry, hit test, the press/release rule with every button's action,
// active states, the zoom label, the hover tooltip's timing, and frames checked at pixels.
#include "ui/Toolbar.h"
#include "ui/StatusBar.h"

#include "unit/PanelTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Quillmere;
using namespace QuillmereTest;

namespace {

constexpr float kLefts[Toolbar::kButtonCount] = {4,   63,  109, 168, 214, 260,
                                                 306, 365, 424, 470, 529};

PointF Centre(const RectF& r) {
    return PointF{(r.left + r.right) * 0.5f, (r.top + r.bottom) * 0.5f};
}

TEST(Toolbar, ButtonGeometryAtTwoRatios) {
    for (float s : {1.0f, 1.5f, 2.0f}) {
        Toolbar bar;
        bar.SetSize(1600, s);
        const float top = 40 * s;
        for (int i = 0; i < Toolbar::kButtonCount; ++i) {
            const RectF r = bar.ButtonRect(i, top);
            EXPECT_FLOAT_EQ(r.left, kLefts[i] * s) << "button " << i << " at " << s;
            EXPECT_FLOAT_EQ(r.top, top + 5 * s);
            EXPECT_FLOAT_EQ(r.Width(), 42 * s);
            EXPECT_FLOAT_EQ(r.Height(), 42 * s);
        }
    }
}

TEST(Toolbar, ZoomLabelIsCentredButNeverOverTheButtons) {
    struct Case {
        float width, scale;
        bool centred;
    };
    // The gear ends at 525 DIPs: a label centred 12 DIPs clear of it needs a strip of 1174.
    for (const Case c :
         {Case{1600, 1.0f, true}, Case{1600 * 1.5f, 1.5f, true}, Case{1080, 1.0f, false},
          Case{1000 * 1.5f, 1.5f, false}, Case{640, 1.0f, false}}) {
        Toolbar bar;
        bar.SetSize(c.width, c.scale);
        const RectF label = bar.ZoomLabelRect(0);
        const RectF gear = bar.ButtonRect(Toolbar::kButtonCount - 1, 0);
        EXPECT_GE(label.left, gear.right + 12 * c.scale - 0.01f) << c.width << " at " << c.scale;
        EXPECT_FLOAT_EQ(label.Width(), 100 * c.scale);
        EXPECT_EQ(label.left == c.width / 2 - 50 * c.scale, c.centred) << c.width;
    }
}

TEST(Toolbar, HitTestUsesTheStoredTop) {
    Toolbar bar;
    bar.SetSize(1000, 1.0f);
    bar.SetTop(40);
    for (int i = 0; i < Toolbar::kButtonCount; ++i)
        EXPECT_EQ(bar.HitTest(Centre(bar.ButtonRect(i))), i);
    struct Case {
        PointF p;
        int expected;
    };
    for (const Case c :
         {Case{{4, 45}, 0},                            // top-left corner: inclusive
          Case{{45.9f, 86.9f}, 0}, Case{{46, 60}, -1}, // right edge of button 0: exclusive
          Case{{55, 60}, -1},                          // in the separator gap
          Case{{63, 60}, 1}, Case{{30, 44.9f}, -1},    // above the buttons
          Case{{30, 87}, -1},                          // below them
          Case{{700, 60}, -1}}) {
        EXPECT_EQ(bar.HitTest(c.p), c.expected) << c.p.x << "," << c.p.y;
    }
    // Drawing at another top moves the hit area with it.
    bar.Draw(nullptr, 0, ToolbarState{});
    EXPECT_EQ(bar.HitTest({30, 20}), 0);
    EXPECT_EQ(bar.HitTest({30, 60}), -1);
}

struct Recorder {
    std::vector<std::string> calls;
    std::vector<float> zooms;
    RectF modesRect;

    void Install(Toolbar& bar) {
        bar.onOpen = [this] { calls.push_back("open"); };
        bar.onPreviousPage = [this] { calls.push_back("prev"); };
        bar.onNextPage = [this] { calls.push_back("next"); };
        bar.onZoom = [this](float z) {
            calls.push_back("zoom");
            zooms.push_back(z);
        };
        bar.onFitPage = [this] { calls.push_back("fitpage"); };
        bar.onReadingModes = [this](const RectF& r) {
            calls.push_back("modes");
            modesRect = r;
        };
        bar.onToggleSidebar = [this] { calls.push_back("sidebar"); };
        bar.onToggleNotes = [this] { calls.push_back("notes"); };
        bar.onSettings = [this] { calls.push_back("settings"); };
    }
};

TEST(Toolbar, EachButtonRunsItsActionOnRelease) {
    Toolbar bar;
    bar.SetSize(1000, 1.0f);
    bar.SetTop(40);
    Recorder rec;
    rec.Install(bar);
    ToolbarState state;
    state.zoom = 1.5f;
    const char* expected[Toolbar::kButtonCount] = {"open",    "prev",  "next",    "zoom",
                                                   "zoom",    "zoom",  "fitpage", "modes",
                                                   "sidebar", "notes", "settings"};
    for (int i = 0; i < Toolbar::kButtonCount; ++i) {
        rec.calls.clear();
        const PointF p = Centre(bar.ButtonRect(i));
        EXPECT_TRUE(bar.OnLButtonDown(p));
        EXPECT_EQ(bar.Pressed(), i);
        EXPECT_TRUE(bar.OnLButtonUp(p, state));
        EXPECT_EQ(bar.Pressed(), -1);
        EXPECT_EQ(rec.calls, std::vector<std::string>{expected[i]}) << "button " << i;
    }
    ASSERT_EQ(rec.zooms.size(), 3u);
    EXPECT_FLOAT_EQ(rec.zooms[0], 1.2f);   // zoom out: × 0.8
    EXPECT_FLOAT_EQ(rec.zooms[1], 1.875f); // zoom in: × 1.25
    EXPECT_FLOAT_EQ(rec.zooms[2], -1.0f);  // fit width
    EXPECT_EQ(rec.modesRect, bar.ButtonRect(Toolbar::kReadingModes));
    EXPECT_EQ(rec.modesRect, (RectF{365, 45, 407, 87}));
}

TEST(Toolbar, PressOnOneButtonAndReleaseOnAnotherRunsNothing) {
    Toolbar bar;
    bar.SetSize(1000, 1.0f);
    bar.SetTop(40);
    Recorder rec;
    rec.Install(bar);
    const ToolbarState state;
    struct Case {
        int down, up; // -1: a point on no button
    };
    const PointF nowhere{700, 60};
    auto at = [&](int i) { return i < 0 ? nowhere : Centre(bar.ButtonRect(i)); };
    for (const Case c : {Case{0, 1}, Case{4, 3}, Case{6, 7}, Case{9, -1}, Case{-1, 2}}) {
        EXPECT_EQ(bar.OnLButtonDown(at(c.down)), c.down >= 0);
        EXPECT_FALSE(bar.OnLButtonUp(at(c.up), state)) << c.down << " -> " << c.up;
        EXPECT_EQ(bar.Pressed(), -1);
    }
    // A release with nothing pressed does nothing either.
    EXPECT_FALSE(bar.OnLButtonUp(at(0), state));
    EXPECT_TRUE(rec.calls.empty());
    // Without installed callbacks a click on a button is still taken.
    Toolbar bare;
    bare.SetSize(1000, 1.0f);
    bare.SetTop(40);
    EXPECT_TRUE(bare.OnLButtonDown(at(3)));
    EXPECT_TRUE(bare.OnLButtonUp(at(3), state));
}

TEST(Toolbar, ActiveStates) {
    ToolbarState state;
    state.sidebarOn = false;
    state.notesOn = false;
    for (int m = 0; m < kReadingModeCount; ++m) {
        state.mode = static_cast<ReadingMode>(m);
        EXPECT_EQ(Toolbar::IsActive(Toolbar::kReadingModes, state), m != 13) << "mode " << m;
    }
    state.mode = ReadingMode::Forest;
    EXPECT_FALSE(Toolbar::IsActive(Toolbar::kToggleSidebar, state));
    EXPECT_FALSE(Toolbar::IsActive(Toolbar::kToggleNotes, state));
    state.sidebarOn = true;
    state.notesOn = true;
    EXPECT_TRUE(Toolbar::IsActive(Toolbar::kToggleSidebar, state));
    EXPECT_TRUE(Toolbar::IsActive(Toolbar::kToggleNotes, state));
    for (int i : {Toolbar::kOpen, Toolbar::kPreviousPage, Toolbar::kNextPage, Toolbar::kZoomOut,
                  Toolbar::kZoomIn, Toolbar::kFitWidth, Toolbar::kFitPage, Toolbar::kSettings})
        EXPECT_FALSE(Toolbar::IsActive(i, state)) << i; // no document: no fit is pressed
    // With a document, the fit button of the zoom mode in force is pressed.
    state.hasDocument = true;
    struct Fit {
        ZoomMode mode;
        bool width, page;
    };
    for (const Fit f : {Fit{ZoomMode::FitWidth, true, false}, Fit{ZoomMode::FitPage, false, true},
                        Fit{ZoomMode::Fixed, false, false}}) {
        state.zoomMode = f.mode;
        EXPECT_EQ(Toolbar::IsActive(Toolbar::kFitWidth, state), f.width) << ZoomModeName(f.mode);
        EXPECT_EQ(Toolbar::IsActive(Toolbar::kFitPage, state), f.page) << ZoomModeName(f.mode);
    }
}

TEST(Toolbar, ButtonInfoOutsideTheTableIsEmpty) {
    for (int i : {-1, Toolbar::kButtonCount, 1000}) {
        EXPECT_EQ(Toolbar::ButtonInfo(i).glyph, 0);
        EXPECT_EQ(std::u16string(Toolbar::ButtonInfo(i).description), u"");
    }
    EXPECT_EQ(Toolbar::ButtonInfo(Toolbar::kSettings).glyph, 0xE713);
}

TEST(Toolbar, ZoomLabelRoundsLikeTheStatusBar) {
    const struct {
        float zoom;
        const char16_t* label;
    } cases[] = {
        // 1.4375 is a fitted width of 143.75 %.
        {1.0f, u"100%"},   {1.25f, u"125%"},   {0.1f, u"10%"},   {8.0f, u"800%"},
        {0.999f, u"100%"}, {1.4375f, u"144%"}, {0.512f, u"51%"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Toolbar::ZoomLabel(c.zoom), c.label) << c.zoom;
        EXPECT_EQ(Toolbar::ZoomLabel(c.zoom), StatusBar::ZoomText(c.zoom)) << c.zoom;
    }
}

TEST(Toolbar, TooltipShowsAfterTheHoverDelay) {
    Toolbar bar;
    bar.SetSize(1000, 1.0f);
    bar.SetTop(40);
    std::vector<int> scheduled;
    bar.onScheduleTick = [&](int ms) { scheduled.push_back(ms); };
    const PointF open = Centre(bar.ButtonRect(Toolbar::kOpen));
    const PointF zoomIn = Centre(bar.ButtonRect(Toolbar::kZoomIn));

    EXPECT_TRUE(bar.OnMouseMove(open, 1000));
    EXPECT_EQ(scheduled, std::vector<int>{600});
    EXPECT_FALSE(bar.OnMouseMove({open.x + 3, open.y}, 1200)); // same button: nothing new
    EXPECT_EQ(scheduled.size(), 1u);
    // Woken early: not yet shown, and the rest of the wait is asked for.
    EXPECT_FALSE(bar.Tick(1450));
    EXPECT_FALSE(bar.GetTooltip().IsVisible());
    EXPECT_EQ(scheduled.back(), 150);
    EXPECT_TRUE(bar.Tick(1600));
    EXPECT_TRUE(bar.GetTooltip().IsVisible());
    EXPECT_EQ(bar.GetTooltip().Text(), u"Open File (Ctrl+O)");
    EXPECT_FALSE(bar.Tick(1700)); // already shown

    // Another button: the tip hides and the wait starts again.
    EXPECT_TRUE(bar.OnMouseMove(zoomIn, 2000));
    EXPECT_FALSE(bar.GetTooltip().IsVisible());
    EXPECT_FALSE(bar.Tick(2599));
    EXPECT_TRUE(bar.Tick(2600));
    EXPECT_EQ(bar.GetTooltip().Text(), u"Zoom In (Ctrl++)");

    // A press hides it, and it stays hidden while the pointer stays on that button.
    EXPECT_TRUE(bar.OnLButtonDown(zoomIn));
    EXPECT_FALSE(bar.GetTooltip().IsVisible());
    bar.OnLButtonUp(zoomIn, ToolbarState{});
    EXPECT_FALSE(bar.Tick(5000));
    EXPECT_FALSE(bar.GetTooltip().IsVisible());

    // Leaving the toolbar clears hover and tip; moving off every button as well.
    EXPECT_TRUE(bar.OnMouseMove(open, 6000));
    EXPECT_TRUE(bar.Tick(6600));
    EXPECT_TRUE(bar.OnMouseLeave());
    EXPECT_EQ(bar.Hovered(), -1);
    EXPECT_FALSE(bar.GetTooltip().IsVisible());
    EXPECT_FALSE(bar.Tick(9000));
    EXPECT_TRUE(bar.OnMouseMove(open, 10000));
    EXPECT_TRUE(bar.Tick(10600));
    EXPECT_TRUE(bar.OnMouseMove({700, 60}, 10700)); // between buttons
    EXPECT_FALSE(bar.GetTooltip().IsVisible());

    // Each button's description is its tooltip text.
    const char16_t* descriptions[Toolbar::kButtonCount] = {
        u"Open File (Ctrl+O)", u"Previous Page",      u"Next Page",         u"Zoom Out (Ctrl+-)",
        u"Zoom In (Ctrl++)",   u"Fit Width (Ctrl+0)", u"Fit Page (Ctrl+9)", u"Reading Modes",
        u"Toggle Sidebar",     u"Notes Panel",        u"Settings"};
    std::uint64_t now = 20000;
    for (int i = 0; i < Toolbar::kButtonCount; ++i, now += 1000) {
        bar.OnMouseMove(Centre(bar.ButtonRect(i)), now);
        EXPECT_TRUE(bar.Tick(now + 600)) << i;
        EXPECT_EQ(bar.GetTooltip().Text(), descriptions[i]);
    }
}

TEST(Toolbar, TooltipStaysInsideTheWindow) {
    Tooltip tip;
    tip.SetScale(1.0f);
    tip.Hover(0, u"Settings", RectF{100, 45, 142, 87}, 0);
    RectF box = tip.Bounds(1000);
    EXPECT_FLOAT_EQ(box.top, 95);                     // 8 below the button
    EXPECT_FLOAT_EQ((box.left + box.right) / 2, 121); // centred under it
    tip.Hover(1, u"Open File (Ctrl+O)", RectF{0, 45, 42, 87}, 0);
    EXPECT_FLOAT_EQ(tip.Bounds(1000).left, 4); // pushed right of the window's left edge
    tip.Hover(2, u"Settings", RectF{280, 45, 322, 87}, 0);
    box = tip.Bounds(300);
    EXPECT_FLOAT_EQ(box.right, 296); // and left of its right edge
}

// The strip at top 40 on a marker-coloured frame.
void DrawStrip(OffscreenFrame& frame, Toolbar& bar, const ToolbarState& state,
               const std::string& name) {
    frame.Begin(&kMarker);
    bar.Draw(frame.Dc(), 40, state);
    frame.End(name);
}

TEST(Toolbar, FrameAtKnownPixels) {
    ModeGuard guard;
    SetCurrentReadingMode(ReadingMode::Forest);
    const ReadingModeInfo& mode = CurrentModeInfo();
    OffscreenFrame frame(1400, 200, 96);
    ASSERT_TRUE(frame.Ok());
    Toolbar bar;
    bar.Init(&frame.Context());
    ToolbarState state;
    state.hasDocument = true;
    state.zoom = 1.25f;
    state.mode = ReadingMode::Forest;
    state.sidebarOn = true;
    state.notesOn = false;
    bar.SetTop(40);
    bar.OnMouseMove(Centre(bar.ButtonRect(Toolbar::kOpen)), 0);
    EXPECT_TRUE(bar.Tick(Tooltip::kDelayMs));
    DrawStrip(frame, bar, state, "toolbar_forest");

    const std::uint32_t bg = OpaqueOf(mode.backgroundColor);
    const std::uint32_t text = OpaqueOf(mode.textColor);
    EXPECT_EQ(frame.Px(1300, 45), bg);
    EXPECT_EQ(frame.Px(1300, 39), OpaqueOf(kMarker));
    EXPECT_NE(frame.Px(1300, 91), bg); // the bottom line straddles rows 90 and 91
    EXPECT_EQ(frame.Px(1300, 92), OpaqueOf(kMarker));

    // Hovered open button: hover fill inside its 1-pixel inset; no indicator bar.
    const RectF open = bar.ButtonRect(Toolbar::kOpen);
    EXPECT_EQ(frame.Px(open.left + 2, open.top + 21), OpaqueOf(mode.hoverColor));
    EXPECT_EQ(frame.Px(open.left + 21, open.bottom - 1.5f), OpaqueOf(mode.hoverColor));
    // Idle previous-page button: no fill at all.
    const RectF prev = bar.ButtonRect(Toolbar::kPreviousPage);
    EXPECT_EQ(frame.Px(prev.left + 2, prev.top + 21), bg);
    // Active reading-modes and sidebar buttons: active fill and the bar in the text colour.
    for (int i : {Toolbar::kReadingModes, Toolbar::kToggleSidebar}) {
        const RectF r = bar.ButtonRect(i);
        EXPECT_EQ(frame.Px(r.left + 2, r.top + 21), OpaqueOf(mode.activeColor)) << i;
        EXPECT_EQ(frame.Px(r.left + 21, r.bottom - 1.5f), text) << i;
    }
    const RectF notes = bar.ButtonRect(Toolbar::kToggleNotes);
    EXPECT_EQ(frame.Px(notes.left + 21, notes.bottom - 1.5f), bg); // notes off
    // Separators 7 pixels left of buttons 1, 3, 7, 8 and 10.
    for (int i : {1, 3, 7, 8, 10}) {
        const float x = bar.ButtonRect(i).left - 7;
        EXPECT_TRUE(frame.Px(x, 66) != bg || frame.Px(x - 1, 66) != bg) << i;
        EXPECT_EQ(frame.Px(x, 47), bg) << i; // the line starts 9 pixels into the strip
    }
    // Every button has a glyph.
    for (int i = 0; i < Toolbar::kButtonCount; ++i) {
        const RectF r = bar.ButtonRect(i);
        const PixelBox inner{static_cast<int>(r.left) + 8, static_cast<int>(r.top) + 8,
                             static_cast<int>(r.right) - 8, static_cast<int>(r.bottom) - 8};
        const std::uint32_t fill = i == Toolbar::kOpen           ? OpaqueOf(mode.hoverColor)
                                   : Toolbar::IsActive(i, state) ? OpaqueOf(mode.activeColor)
                                                                 : bg;
        EXPECT_GT(CountPixels(*frame.Dc(), inner, [&](std::uint32_t p) { return p != fill; }), 20)
            << "glyph of button " << i;
    }
    // The zoom label in the middle of the strip.
    const PixelBox label{650, 40, 750, 90};
    EXPECT_GT(CountPixels(*frame.Dc(), label, [&](std::uint32_t p) { return p != bg; }), 20);
    // The tooltip under the open button, in the mode's colours, over what was below the strip.
    const RectF tip = bar.GetTooltip().Bounds(1400);
    EXPECT_GT(tip.top, 92);
    EXPECT_EQ(frame.Px(tip.left + 3, (tip.top + tip.bottom) / 2), bg);
    EXPECT_EQ(frame.Px(tip.right + 3, (tip.top + tip.bottom) / 2), OpaqueOf(kMarker));
    const PixelBox tipBox{static_cast<int>(tip.left) + 2, static_cast<int>(tip.top) + 2,
                          static_cast<int>(tip.right) - 2, static_cast<int>(tip.bottom) - 2};
    EXPECT_GT(CountPixels(*frame.Dc(), tipBox, [&](std::uint32_t p) { return p != bg; }), 30);

    // Without a document the zoom label goes; with Original the modes button is idle.
    state.hasDocument = false;
    state.mode = ReadingMode::Original;
    bar.OnMouseLeave();
    DrawStrip(frame, bar, state, "toolbar_forest_nodoc_original");
    EXPECT_EQ(CountPixels(*frame.Dc(), label, [&](std::uint32_t p) { return p != bg; }), 0);
    const RectF modes = bar.ButtonRect(Toolbar::kReadingModes);
    EXPECT_EQ(frame.Px(modes.left + 2, modes.top + 21), bg);
    EXPECT_EQ(frame.Px(modes.left + 21, modes.bottom - 1.5f), bg);
    EXPECT_EQ(frame.Px(tip.left + 3, (tip.top + tip.bottom) / 2), OpaqueOf(kMarker)); // no tip
}

// The reading-modes button draws the icon of the state's mode, not a fixed glyph.
TEST(Toolbar, ReadingModesButtonShowsTheModeIcon) {
    ModeGuard guard;
    SetCurrentReadingMode(ReadingMode::Forest); // colours stay fixed; only the icon changes
    OffscreenFrame frame(700, 120, 96);
    ASSERT_TRUE(frame.Ok());
    Toolbar bar;
    bar.Init(&frame.Context());
    const RectF r = bar.ButtonRect(Toolbar::kReadingModes, 0);
    const PixelBox box{static_cast<int>(r.left), static_cast<int>(r.top), static_cast<int>(r.right),
                       static_cast<int>(r.bottom)};
    auto render = [&](ReadingMode m) {
        ToolbarState state;
        state.mode = m;
        frame.Begin();
        bar.Draw(frame.Dc(), 0, state);
        frame.End("toolbar_icon_" + std::to_string(static_cast<int>(m)));
        std::vector<std::uint32_t> pixels;
        for (int y = box.top; y < box.bottom; ++y)
            for (int x = box.left; x < box.right; ++x)
                pixels.push_back(frame.Dc()->PixelAt(x, y));
        return pixels;
    };
    const auto forest = render(ReadingMode::Forest);
    const auto campfire = render(ReadingMode::Campfire);
    const auto predator = render(ReadingMode::Predator);
    const auto smartInvert = render(ReadingMode::SmartInvert);
    EXPECT_NE(forest, campfire);
    EXPECT_NE(forest, predator);
    EXPECT_EQ(predator, smartInvert); // both use the moon glyph
}

} // namespace
