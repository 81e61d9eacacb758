// The graphics context on a real window: a child process shows a QWidget whose paint event
// draws through D2DContext, at several device pixel ratios. Program coordinates must be
// device pixels (a one-pixel line stays one pixel wide), text sizes scale with the ratio, and
// drawing outside the paint event fails with the logged codes.
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>

using namespace QuillmereTest;

namespace {

const std::string kProbe = std::string(QM_PROBE_DIR) + "/quillmere_surface_window_probe";

std::map<std::string, std::string> RunProbe(const std::string& scale, ChildResult* result) {
    TempDir dir;
    *result = RunChild({kProbe, scale}, dir.path());
    std::map<std::string, std::string> values;
    for (const std::string& line : SplitLines(result->out)) {
        const auto space = line.find(' ');
        if (space != std::string::npos) values[line.substr(0, space)] = line.substr(space + 1);
    }
    return values;
}

TEST(SurfaceWindow, DrawsInDevicePixelsAtEveryRatio) {
    struct Case {
        const char* scale;
        const char* dpi;
        const char* physical;
        int textHeight; // an "H" of 20 logical units: 0.69 em
    };
    for (const Case c : {Case{"1", "96", "200x100", 14}, Case{"1.5", "144", "300x150", 21},
                         Case{"2", "192", "400x200", 28}}) {
        ChildResult r;
        auto v = RunProbe(c.scale, &r);
        ASSERT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) == 0) << r.err;
        EXPECT_EQ(v["init"], "0") << c.scale;
        EXPECT_EQ(v["dpi"], c.dpi);
        EXPECT_EQ(v["physical"], c.physical);
        EXPECT_EQ(v["logical"], "200x100");
        EXPECT_EQ(v["image"], c.physical);
        EXPECT_EQ(v["painted_end"], "0");
        // The red quarter covers exactly a quarter of the device pixels.
        int w = 0, h = 0;
        std::sscanf(c.physical, "%dx%d", &w, &h);
        EXPECT_EQ(v["red_pixels"], std::to_string(w * h / 4));
        EXPECT_EQ(v["red_edge"], "1 0");
        EXPECT_EQ(v["line"], "0 1 0");            // one device pixel wide
        EXPECT_EQ(v["background"], "0xFF000000"); // Smart Invert's background
        EXPECT_NEAR(std::stoi(v["text_height"]), c.textHeight, 1) << c.scale;
        // Outside the paint event: the begin fails and is logged, the end reports it.
        EXPECT_EQ(v["outside_paint_end"], "0x88990001");
        EXPECT_NE(r.err.find("HR failed: 0x80004005 at src/render/DeviceContext_qt.cpp:"),
                  std::string::npos);
        EXPECT_NE(r.err.find("EndDraw failed: 0x88990001"), std::string::npos);
    }
}

} // namespace
