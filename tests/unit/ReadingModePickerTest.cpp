// Reading-mode picker: layout collapsed and expanded, placement under the button and inside a
// narrow window, scroll limits, hover, clicks (outside, header, mode rows), Escape, and frames
// checked at known pixels (swatches, the current mode's bar and check mark, the layer clip).
#include "ui/ReadingModePicker.h"

#include "ui/KeyCodes.h"
#include "unit/PanelTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Quillmere;
using namespace QuillmereTest;

namespace {

// The toolbar's reading-modes button under a 40-DIP title bar.
RectF ModesButton(float s) {
    return RectF{319 * s, 45 * s, 361 * s, 87 * s};
}

struct Picker {
    explicit Picker(std::uint32_t width, std::uint32_t height, std::uint32_t dpi)
        : frame(width, height, dpi) {
        picker.Init(&frame.Context());
        picker.onInvalidate = [this] { ++invalidations; };
        picker.onModeSelected = [this](ReadingMode m) {
            selected.push_back(m);
            openWhenSelected = picker.IsOpen();
        };
    }
    float S() { return frame.Context().Dpr(); }
    void Open() {
        picker.ToggleAt(ModesButton(S()), static_cast<float>(frame.Context().PhysicalWidth()));
    }
    // The header sits below the fold of a collapsed list: scroll to the end, then click it.
    bool ClickHeader() {
        picker.OnMouseWheel(Inside(), -12000);
        return picker.OnLButtonDown(AtContent(540 * S()));
    }
    // The middle of the picker, in client pixels.
    PointF Inside() {
        const RectF& r = picker.Rect();
        return PointF{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    // A client point at content height `contentY` (with the current scroll), 100 DIPs in.
    PointF AtContent(float contentY) {
        return PointF{picker.Rect().left + 100 * S(),
                      picker.Rect().top + contentY - picker.ScrollOffset()};
    }

    OffscreenFrame frame;
    ReadingModePicker picker;
    int invalidations = 0;
    std::vector<ReadingMode> selected;
    bool openWhenSelected = true;
};

TEST(ReadingModePicker, LayoutCollapsedAndExpanded) {
    for (std::uint32_t dpi : {96u, 192u}) {
        Picker p(1600, 1200, dpi);
        const float s = p.S();
        p.Open();
        ASSERT_TRUE(p.picker.IsOpen());
        const auto& items = p.picker.Items();
        ASSERT_EQ(items.size(), 11u);
        for (int i = 0; i < 10; ++i) {
            EXPECT_EQ(items[i].mode, i);
            EXPECT_FALSE(items[i].sectionHeader);
            EXPECT_FLOAT_EQ(items[i].top, 52 * s * i);
            EXPECT_FLOAT_EQ(items[i].bottom, 52 * s * (i + 1));
            EXPECT_FLOAT_EQ(items[i].right, 340 * s);
        }
        EXPECT_TRUE(items[10].sectionHeader);
        EXPECT_FLOAT_EQ(items[10].top, 520 * s);
        EXPECT_FLOAT_EQ(items[10].bottom, 560 * s);
        EXPECT_FLOAT_EQ(p.picker.ContentHeight(), 560 * s);

        EXPECT_TRUE(p.ClickHeader());
        EXPECT_TRUE(p.picker.IsOpen()); // the header keeps it open
        EXPECT_TRUE(p.picker.ClassicExpanded());
        ASSERT_EQ(p.picker.Items().size(), 15u);
        for (int j = 0; j < 4; ++j) {
            const PickerItem& item = p.picker.Items()[11 + j];
            EXPECT_EQ(item.mode, 10 + j);
            EXPECT_FLOAT_EQ(item.top, 560 * s + 36 * s * j);
            EXPECT_FLOAT_EQ(item.bottom, 560 * s + 36 * s * (j + 1));
        }
        EXPECT_FLOAT_EQ(p.picker.ContentHeight(), 704 * s);
        EXPECT_TRUE(p.selected.empty());
    }
}

TEST(ReadingModePicker, OpensUnderTheButtonAndInsideNarrowWindows) {
    struct Case {
        std::uint32_t width, dpi;
        float expectedLeft; // physical pixels
    };
    for (const Case c : {Case{1600, 96, 319}, Case{3200, 192, 638},
                         Case{500, 96, 500 - 10 - 340}, // shifted: right edge at 490
                         Case{1000, 192, 1000 - 10 - 680}}) {
        Picker p(c.width, 1200, c.dpi);
        const float s = p.S();
        p.Open();
        const RectF r = p.picker.Rect();
        EXPECT_FLOAT_EQ(r.left, c.expectedLeft) << c.width << " at " << c.dpi;
        EXPECT_FLOAT_EQ(r.Width(), 340 * s);
        EXPECT_FLOAT_EQ(r.top, 87 * s + 4 * s);
        EXPECT_FLOAT_EQ(r.Height(), 520 * s); // the list is taller than the picker
        EXPECT_LE(r.right, c.width - 10.0f);
        EXPECT_EQ(p.picker.Dpr(), s);
    }
}

TEST(ReadingModePicker, WheelScrollsWithinTheLimits) {
    for (std::uint32_t dpi : {96u, 192u}) {
        Picker p(1600, 1400, dpi);
        const float s = p.S();
        p.Open();
        const PointF inside = p.AtContent(100 * s);
        EXPECT_FLOAT_EQ(p.picker.MaxScroll(), 40 * s);
        EXPECT_TRUE(p.picker.OnMouseWheel(inside, -120)); // one notch towards the end
        EXPECT_FLOAT_EQ(p.picker.ScrollOffset(), std::min(60.0f, 40 * s));
        EXPECT_TRUE(p.picker.OnMouseWheel(inside, -1200));
        EXPECT_FLOAT_EQ(p.picker.ScrollOffset(), 40 * s);
        EXPECT_TRUE(p.picker.OnMouseWheel(inside, 1200));
        EXPECT_FLOAT_EQ(p.picker.ScrollOffset(), 0);
        // Outside the picker the wheel is not the picker's.
        EXPECT_FALSE(p.picker.OnMouseWheel({5, 5}, -120));
        EXPECT_FLOAT_EQ(p.picker.ScrollOffset(), 0);

        // Expanded: 704 − 520 DIPs of room.
        EXPECT_TRUE(p.ClickHeader());
        ASSERT_TRUE(p.picker.ClassicExpanded());
        EXPECT_FLOAT_EQ(p.picker.Rect().Height(), 520 * s); // the rectangle stays
        EXPECT_FLOAT_EQ(p.picker.MaxScroll(), 184 * s);
        p.picker.OnMouseWheel(inside, -12000);
        EXPECT_FLOAT_EQ(p.picker.ScrollOffset(), 184 * s);

        // Collapsing leaves the offset beyond the new limit until the next wheel turn.
        EXPECT_TRUE(p.picker.OnLButtonDown(p.AtContent(540 * s)));
        ASSERT_FALSE(p.picker.ClassicExpanded());
        EXPECT_FLOAT_EQ(p.picker.ScrollOffset(), 184 * s);
        p.picker.OnMouseWheel(inside, 0);
        EXPECT_FLOAT_EQ(p.picker.ScrollOffset(), 40 * s);
    }
}

TEST(ReadingModePicker, ClicksChooseModesToggleTheSectionOrClose) {
    Picker p(1600, 1400, 96);
    p.Open();
    // On a main row: closes, then reports the row's mode.
    EXPECT_TRUE(p.picker.OnLButtonDown(p.AtContent(52 * 4 + 10)));
    EXPECT_EQ(p.selected, std::vector<ReadingMode>{ReadingMode::Ocean});
    EXPECT_FALSE(p.openWhenSelected);
    EXPECT_FALSE(p.picker.IsOpen());
    // Closed: clicks are not the picker's.
    EXPECT_FALSE(p.picker.OnLButtonDown(p.AtContent(10)));

    // The expansion is kept between openings; scroll and hover start afresh.
    p.Open();
    EXPECT_TRUE(p.ClickHeader());
    EXPECT_TRUE(p.picker.ClassicExpanded());
    p.picker.OnMouseWheel(p.Inside(), -240);
    p.picker.OnMouseMove(p.AtContent(100));
    p.Open(); // the button again: closes
    EXPECT_FALSE(p.picker.IsOpen());
    p.Open();
    EXPECT_TRUE(p.picker.ClassicExpanded());
    EXPECT_EQ(p.picker.Items().size(), 15u);
    EXPECT_FLOAT_EQ(p.picker.ScrollOffset(), 0);
    EXPECT_EQ(p.picker.HoveredIndex(), -1);

    // A classic row after scrolling to the end: Sepia is the third classic row.
    p.picker.OnMouseWheel(p.Inside(), -1200);
    p.selected.clear();
    EXPECT_TRUE(p.picker.OnLButtonDown(p.AtContent(560 + 36 * 2 + 5)));
    EXPECT_EQ(p.selected, std::vector<ReadingMode>{ReadingMode::Sepia});

    // Outside: closes without a choice; the click is still consumed.
    p.Open();
    p.selected.clear();
    EXPECT_TRUE(p.picker.OnLButtonDown({10, 10}));
    EXPECT_FALSE(p.picker.IsOpen());
    EXPECT_TRUE(p.selected.empty());
}

TEST(ReadingModePicker, HitTestEdgesAndHover) {
    Picker p(1600, 1400, 96);
    p.Open();
    const RectF r = p.picker.Rect();
    EXPECT_TRUE(p.picker.Contains({r.left, r.top}));
    EXPECT_TRUE(p.picker.Contains({r.right, r.bottom})); // all four edges inclusive
    EXPECT_FALSE(p.picker.Contains({r.right + 0.5f, r.top + 10}));
    EXPECT_EQ(p.picker.HitTest({r.left + 1, r.top}), 0);
    EXPECT_EQ(p.picker.HitTest({r.left + 1, r.top + 52}), 1); // row bottoms are exclusive
    EXPECT_EQ(p.picker.HitTest({r.right, r.top + 51.9f}), 0); // only y decides

    p.invalidations = 0;
    EXPECT_TRUE(p.picker.OnMouseMove(p.AtContent(2 * 52 + 5)));
    EXPECT_EQ(p.picker.HoveredIndex(), 2);
    EXPECT_EQ(p.invalidations, 1);
    EXPECT_TRUE(p.picker.OnMouseMove(p.AtContent(2 * 52 + 30)));
    EXPECT_EQ(p.invalidations, 1); // same row: no repaint
    // Leaving the picker clears the hover and lets the move go on.
    EXPECT_FALSE(p.picker.OnMouseMove({10, 10}));
    EXPECT_EQ(p.picker.HoveredIndex(), -1);
    EXPECT_EQ(p.invalidations, 2);

    // Escape closes; other keys are not the picker's.
    EXPECT_FALSE(p.picker.OnKeyDown(kKeyReturn));
    EXPECT_TRUE(p.picker.IsOpen());
    EXPECT_TRUE(p.picker.OnKeyDown(kKeyEscape));
    EXPECT_FALSE(p.picker.IsOpen());
    EXPECT_FALSE(p.picker.OnKeyDown(kKeyEscape));
}

// Centre of row `i`'s swatch halves, in client pixels, with no scroll.
TEST(ReadingModePicker, FrameAtKnownPixels) {
    ModeGuard guard;
    SetCurrentReadingMode(ReadingMode::Hunter);
    const ReadingModeInfo& theme = CurrentModeInfo();
    Picker p(900, 700, 96);
    ASSERT_TRUE(p.frame.Ok());
    p.Open();
    p.picker.OnMouseMove(p.AtContent(52 * 5 + 10)); // Predator's row hovered
    p.frame.Begin(&kMarker);
    p.picker.Draw(p.frame.Dc());
    p.frame.End("picker_hunter_collapsed");

    const RectF r = p.picker.Rect();
    const std::uint32_t bg = OpaqueOf(theme.backgroundColor);
    auto px = [&](float x, float contentY) { return p.frame.Px(r.left + x, r.top + contentY); };
    // Swatches: page colour over ink colour for every main mode.
    for (int i = 0; i < 10; ++i) {
        const ReadingModeInfo& m = GetReadingModeInfo(static_cast<ReadingMode>(i));
        const float cy = 52 * i + 26;
        EXPECT_EQ(px(20, cy - 4), OpaqueOf(m.pageColor)) << "mode " << i;
        EXPECT_EQ(px(20, cy + 4), OpaqueOf(m.inkColor)) << "mode " << i;
    }
    // The current mode (Hunter, row 2): its bar and its check mark; other rows neither.
    EXPECT_EQ(px(1, 52 * 2 + 26), OpaqueOf(theme.hoverColor));
    EXPECT_EQ(px(1, 52 * 1 + 26), bg);
    auto inkIn = [&](int row, float x0, float x1) {
        const PixelBox box{static_cast<int>(r.left + x0), static_cast<int>(r.top + 52 * row + 2),
                           static_cast<int>(r.left + x1), static_cast<int>(r.top + 52 * row + 50)};
        return CountPixels(*p.frame.Dc(), box, [&](std::uint32_t v) { return v != bg; });
    };
    EXPECT_GT(inkIn(2, 304, 328), 10); // check mark
    EXPECT_EQ(inkIn(1, 304, 328), 0);
    EXPECT_EQ(inkIn(3, 304, 328), 0);
    for (int row = 0; row < 10; ++row) {
        if (row == 5) continue; // hovered: filled
        EXPECT_GT(inkIn(row, 36, 60), 10) << "icon of row " << row;
        EXPECT_GT(inkIn(row, 64, 200), 40) << "name and description of row " << row;
    }
    // The hovered row is filled with the hover colour.
    EXPECT_EQ(px(200, 52 * 5 + 3), OpaqueOf(theme.hoverColor));
    // The header row, cut by the picker's bottom edge: only its top 0..520 is visible.
    EXPECT_EQ(p.frame.Px(r.left + 100, r.bottom + 2), OpaqueOf(kMarker));

    // Scrolled to the end: the rows move up and nothing spills above the picker.
    p.picker.OnMouseWheel(p.Inside(), -1200);
    p.picker.OnMouseMove({5, 5});
    p.frame.Begin(&kMarker);
    p.picker.Draw(p.frame.Dc());
    p.frame.End("picker_hunter_scrolled");
    EXPECT_EQ(p.frame.Px(r.left + 20, r.top - 2), OpaqueOf(kMarker)); // clipped by the layer
    // Row 1's swatch (content y 70..86) is now 40 pixels higher, just below the top edge.
    const ReadingModeInfo& campfire = GetReadingModeInfo(ReadingMode::Campfire);
    EXPECT_EQ(p.frame.Px(r.left + 20, r.top + 74 - 40), OpaqueOf(campfire.pageColor));
    EXPECT_EQ(p.frame.Px(r.left + 20, r.top + 82 - 40), OpaqueOf(campfire.inkColor));
    // The header is fully visible at the bottom, with its caption.
    const PixelBox header{static_cast<int>(r.left + 40), static_cast<int>(r.bottom - 38),
                          static_cast<int>(r.left + 200), static_cast<int>(r.bottom - 2)};
    EXPECT_GT(CountPixels(*p.frame.Dc(), header, [&](std::uint32_t v) { return v != bg; }), 40);
}

TEST(ReadingModePicker, HoveredCurrentRowHidesTheBar) {
    ModeGuard guard;
    SetCurrentReadingMode(ReadingMode::Forest);
    const ReadingModeInfo& theme = CurrentModeInfo();
    Picker p(900, 700, 96);
    p.Open();
    p.picker.OnMouseMove(p.AtContent(10)); // row 0, the current mode
    p.frame.Begin(&kMarker);
    p.picker.Draw(p.frame.Dc());
    p.frame.End("picker_forest_hovered_current");
    const RectF r = p.picker.Rect();
    EXPECT_EQ(p.frame.Px(r.left + 1, r.top + 26), OpaqueOf(theme.hoverColor));
    EXPECT_EQ(p.frame.Px(r.left + 5, r.top + 26), OpaqueOf(theme.hoverColor));
}

TEST(ReadingModePicker, ExpandedFrameAtPixelRatioTwo) {
    ModeGuard guard;
    SetCurrentReadingMode(ReadingMode::Sepia);
    const ReadingModeInfo& theme = CurrentModeInfo();
    Picker p(1400, 1400, 192);
    ASSERT_TRUE(p.frame.Ok());
    p.Open();
    EXPECT_TRUE(p.ClickHeader());
    p.picker.OnMouseWheel(p.Inside(), -12000);
    p.frame.Begin(&kMarker);
    p.picker.Draw(p.frame.Dc());
    p.frame.End("picker_sepia_expanded_dpr2");
    const RectF r = p.picker.Rect();
    // Sepia is the third classic row: content top 560 + 72 DIPs, shown 184 DIPs higher.
    const float rowTop = r.top + (560 + 72 - 184) * 2;
    EXPECT_EQ(p.frame.Px(r.left + 2, rowTop + 36), OpaqueOf(theme.hoverColor)); // the bar
    EXPECT_EQ(p.frame.Px(r.left + 40, rowTop + 36 - 8), OpaqueOf(theme.pageColor));
    EXPECT_EQ(p.frame.Px(r.left + 40, rowTop + 36 + 8), OpaqueOf(theme.inkColor));
}

} // namespace

// In a short window the picker ends above the window's bottom and its list scrolls, so the
// Classic modes at its end can still be chosen.
TEST(ReadingModePicker, StaysInsideAShortWindowAndEveryModeCanBeReached) {
    for (std::uint32_t dpi : {96u, 144u}) {
        SCOPED_TRACE(dpi);
        Picker p(960, 460, dpi);
        const float s = p.S();
        const float height = static_cast<float>(p.frame.Context().PhysicalHeight());
        p.picker.ToggleAt(ModesButton(s), static_cast<float>(p.frame.Context().PhysicalWidth()),
                          height);
        EXPECT_LE(p.picker.Rect().bottom, height);
        ASSERT_TRUE(p.ClickHeader()); // scrolled to the end: the Classic section opens
        ASSERT_TRUE(p.picker.ClassicExpanded());
        p.picker.OnMouseWheel(p.Inside(), -120000); // to the very end again
        const PickerItem& last = p.picker.Items().back();
        const PointF onLast = p.AtContent((last.top + last.bottom) / 2);
        ASSERT_TRUE(p.picker.Contains(onLast));
        p.picker.OnLButtonDown(onLast);
        ASSERT_FALSE(p.selected.empty());
        EXPECT_EQ(static_cast<int>(p.selected.back()), last.mode);
    }
}
