// The start screen: its layout as a table of window sizes and list lengths (rows inside the
// view, in order, never over the keys), the digit of each row, shortened folders, and a frame
// drawn with a lit row and a file that is gone.
#include "ui/StartScreen.h"

#include "base/StringConv.h"
#include "unit/PanelTestSupport.h"

#include <gtest/gtest.h>

using namespace Quillmere;
using namespace QuillmereTest;

namespace {

bool Inside(const RectF& inner, const RectF& outer) {
    return inner.left >= outer.left && inner.right <= outer.right && inner.top >= outer.top &&
           inner.bottom <= outer.bottom;
}

} // namespace

TEST(StartScreen, LayoutListsWhatFitsAboveTheKeys) {
    struct Case {
        RectF view;
        float dpr;
        int recent;
        int shown; // rows listed
    };
    const Case cases[] = {
        {{0, 92, 1536, 855}, 1.0f, 0, 0}, // nothing read yet: the large mark
        {{0, 92, 1536, 855}, 1.0f, 3, 3},
        {{0, 92, 1536, 855}, 1.0f, 10, 10}, // the default window holds all ten
        {{0, 92, 1536, 855}, 1.0f, 14, 10}, // never more than the digits
        {{0, 60, 800, 560}, 1.0f, 10, 4},   // a small window: what fits
        {{0, 60, 640, 300}, 1.0f, 10, 0},   // too small for any row
        {{0, 138, 2304, 1282}, 1.5f, 10, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.view.right) + "x" + std::to_string(c.view.bottom) + " " +
                     std::to_string(c.recent));
        const StartScreenLayout layout = LayOutStartScreen(c.view, c.dpr, c.recent);
        ASSERT_EQ(static_cast<int>(layout.recentRows.size()), c.shown);
        ASSERT_EQ(layout.shortcutRows.size(), 4u);
        EXPECT_LT(layout.title.bottom, layout.subtitle.bottom);
        EXPECT_GT(layout.title.top, layout.logoCentre.y + layout.logoRadius - 1.0f);
        if (c.shown == 0) {
            EXPECT_EQ(layout.recentHeading.right - layout.recentHeading.left, 0.0f);
            continue;
        }
        EXPECT_LE(layout.recentHeading.bottom, layout.recentRows.front().top);
        EXPECT_GE(layout.recentHeading.top, layout.subtitle.bottom);
        for (std::size_t i = 0; i < layout.recentRows.size(); ++i) {
            EXPECT_TRUE(Inside(layout.recentRows[i], c.view)) << i;
            if (i > 0) {
                EXPECT_GE(layout.recentRows[i].top, layout.recentRows[i - 1].bottom) << i;
            }
        }
        for (const RectF& keys : layout.shortcutRows) {
            EXPECT_TRUE(Inside(keys, c.view));
            EXPECT_GE(keys.top, layout.recentRows.back().bottom);
        }
        EXPECT_GE(layout.logoCentre.y - layout.logoRadius, c.view.top);
    }
    // Without a list the mark stands where it always has: radius 8 % of the smaller side.
    const StartScreenLayout plain = LayOutStartScreen({0, 0, 800, 600}, 1.0f, 0);
    EXPECT_FLOAT_EQ(plain.logoRadius, 52.0f);
    EXPECT_FLOAT_EQ(plain.logoCentre.y, 300.0f - 78.0f);
}

TEST(StartScreen, DigitsFolderNamesAndHitRows) {
    for (int i = 0; i < kMaxRecentEntries; ++i) {
        const char16_t digit = RecentDigit(i);
        EXPECT_EQ(RecentIndexOfKey(digit), i);
    }
    EXPECT_EQ(RecentDigit(0), u'1');
    EXPECT_EQ(RecentDigit(9), u'0');
    EXPECT_EQ(RecentDigit(10), 0);
    EXPECT_EQ(RecentIndexOfKey('A'), -1);

    struct Case {
        std::u16string_view text;
        std::size_t most;
        std::u16string_view out;
    };
    const Case cases[] = {
        {u"~/papers", 20, u"~/papers"},
        {u"/home/reader/books/physics/volume-two", 20, u"/home/\u2026cs/volume-two"},
        {u"abcdefghij", 10, u"abcdefghij"},
        {u"abcdefghijk", 10, u"abc\u2026fghijk"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShortenMiddle(c.text, c.most), c.out) << ToUtf8(std::u16string(c.text));
}

TEST(StartScreen, DrawsTheListWithTheLitRowAndTheFileThatIsGone) {
    const ModeGuard mode;
    SetCurrentReadingMode(ReadingMode::SmartInvert);
    OffscreenFrame frame(1200, 800, 96);
    ASSERT_TRUE(frame.Ok());
    StartScreen start;
    start.Init(&frame.Context());
    for (const TextFormat* f : start.TextFormats())
        ASSERT_NE(f, nullptr);
    start.SetRecent({{u"thesis.pdf", u"~/papers", u"page 12 of 140", false},
                     {u"old.pdf", u"/mnt/usb", u"page 1", true},
                     {u"manual.pdf", u"~/docs", u"page 3 of 9", false}});
    const RectF view{0, 0, 1200, 800};
    frame.Begin();
    start.Draw(frame.Dc(), view);
    EXPECT_EQ(start.ShownRows(), 3);
    const StartScreenLayout layout = LayOutStartScreen(view, 1.0f, 3);
    const RectF second = layout.recentRows[1];
    const PointF inSecond{second.left + 2 * (second.right - second.left) / 3, second.top + 3};
    EXPECT_EQ(start.RowAt(inSecond), 1);
    EXPECT_EQ(start.RowAt({second.left - 5, second.top + 5}), -1);
    EXPECT_TRUE(start.SetHotRow(1));
    EXPECT_FALSE(start.SetHotRow(1));
    start.Draw(frame.Dc(), view);
    frame.End("start-screen-recent");
    const ReadingModeInfo& info = CurrentModeInfo();
    EXPECT_EQ(frame.Px(inSecond.x, inSecond.y),
              Over(frame.Context().HoverColor(), OpaqueOf(info.canvasColor)));
    const RectF first = layout.recentRows[0];
    EXPECT_EQ(frame.Px(first.right - 4, first.top + 20), OpaqueOf(info.backgroundColor));
    // Each row's name is drawn: full ink for one that is there, muted (half as bright, never
    // near the text colour) for one that is gone.
    const auto brightInk = [&](const RectF& row) {
        const auto green = [](std::uint32_t p) { return static_cast<int>((p >> 8) & 0xFF); };
        const int full = green(OpaqueOf(info.textColor));
        int n = 0;
        for (float y = row.top + 2; y < row.top + 20; ++y)
            for (float x = row.left + 46; x < row.left + 200; ++x)
                n += green(frame.Px(x, y)) >= full * 8 / 10 ? 1 : 0;
        return n;
    };
    EXPECT_GT(brightInk(first), 40);
    EXPECT_EQ(brightInk(second), 0);
}
