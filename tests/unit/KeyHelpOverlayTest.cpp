// The key help overlay drawn offscreen: everything fits a common window in one to four columns,
// a window too small says how many lines it left out, and a click or Close ends it.
#include "ui/KeyHelpOverlay.h"

#include "unit/PanelTestSupport.h"

#include <gtest/gtest.h>

using namespace Quillmere;
using namespace QuillmereTest;

TEST(KeyHelpOverlay, FitsACommonWindowAndSaysWhatASmallOneLeavesOut) {
    const ModeGuard mode;
    struct Case {
        std::uint32_t width, height, dpi;
        bool everything;
    };
    for (const Case c : {Case{1536, 885, 96, true}, Case{1280, 800, 96, true},
                         Case{1920, 1080, 144, true}, Case{640, 420, 96, false}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        OffscreenFrame frame(c.width, c.height, c.dpi);
        ASSERT_TRUE(frame.Ok());
        KeyHelpOverlay help;
        int repaints = 0;
        help.onInvalidate = [&] { ++repaints; };
        help.Init(&frame.Context());
        for (const TextFormat* f : help.TextFormats())
            ASSERT_NE(f, nullptr);
        help.Open();
        EXPECT_EQ(repaints, 1);
        frame.Begin();
        help.Draw(frame.Dc(), static_cast<float>(c.width), static_cast<float>(c.height));
        frame.End("key-help-" + std::to_string(c.width));
        if (c.everything)
            EXPECT_EQ(help.LinesLeftOut(), 0);
        else
            EXPECT_GT(help.LinesLeftOut(), 0);
        // The panel is filled with the mode's background inside its accent edge.
        const RectF panel =
            help.PanelRect(static_cast<float>(c.width), static_cast<float>(c.height));
        EXPECT_EQ(frame.Px(panel.left + 6.0f, panel.bottom - 6.0f),
                  OpaqueOf(CurrentModeInfo().backgroundColor));
        EXPECT_TRUE(help.OnLButtonDown());
        EXPECT_FALSE(help.IsOpen());
        EXPECT_FALSE(help.OnLButtonDown()); // closed: the click is not the help's
    }
}
