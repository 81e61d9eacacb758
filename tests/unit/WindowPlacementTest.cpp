// WindowPlacement: the settings form read back (and refused when it is not a placement), and a
// remembered window brought back inside the screens there are now.
#include "window/WindowPlacement.h"

#include <gtest/gtest.h>

using namespace Quillmere;

// Checks the two steps that bring a window back: PlacementFromJson turns stored settings into a
// placement or gives nothing, and KeepOnScreens fits a placement to a list of screens or gives
// nothing when the list is empty. Both results have to be tested before use. A ScreenRect is x, y,
// width, height, and a negative x is valid, as the round trip shows.
TEST(WindowPlacement, SettingsFormRoundTripsAndRefusesOthers) {
    const WindowPlacement placement{ScreenRect{-20, 35, 1400, 900}, true};
    EXPECT_EQ(PlacementFromJson(PlacementToJson(placement)), placement);
    for (const char* bad : {R"("left")", R"({"x": 1, "y": 2, "width": 0, "height": 5})",
                            R"({"x": 1, "y": 2, "width": 300})",
                            R"({"x": 1.5, "y": 2, "width": 300, "height": 200})"}) {
        SCOPED_TRACE(bad);
        // Each text is valid JSON, so parse succeeds and the refusal comes from PlacementFromJson:
        // not an object, no width, a missing height, a fractional x.
        EXPECT_FALSE(PlacementFromJson(nlohmann::json::parse(bad)));
    }
}

TEST(WindowPlacement, KeptInsideTheScreensThereAreNow) {
    // Two screens side by side; the right one is 1280 × 1024 and starts at x 1920.
    const std::vector<ScreenRect> two{{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};
    const std::vector<ScreenRect> one{{0, 0, 1920, 1080}};
    struct Case {
        const char* what;
        ScreenRect stored;
        std::vector<ScreenRect> screens;
        ScreenRect expected;
    } cases[] = {
        {"inside: unchanged", {192, 97, 1536, 885}, one, {192, 97, 1536, 885}},
        {"on the second screen: unchanged", {2000, 50, 1000, 800}, two, {2000, 50, 1000, 800}},
        {"second screen unplugged: moved onto the first",
         {2000, 50, 1000, 800},
         one,
         {920, 50, 1000, 800}},
        {"title band above the screen: moved down", {100, -300, 800, 600}, one, {100, 0, 800, 600}},
        {"larger than the screen: shrunk to it", {0, 0, 4000, 3000}, one, {0, 0, 1920, 1080}},
        {"hanging off the right edge: pulled in",
         {1700, 100, 800, 600},
         one,
         {1120, 100, 800, 600}},
        {"tiny: grown to the smallest size", {10, 10, 50, 40}, one, {10, 10, 320, 240}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The size is settled along with the position: 2000 with a width of 1000 moves to 1920 -
        // 1000 = 920 and keeps its y of 50, while 4000 × 3000 has to shrink before it can fit at
        // 0, 0.
        const auto kept = KeepOnScreens(WindowPlacement{c.stored, false}, c.screens);
        ASSERT_TRUE(kept);
        EXPECT_EQ(kept->rect, c.expected);
    }
    // With no screens there is nowhere to put the window, so no placement comes back, not even the
    // stored one.
    EXPECT_FALSE(KeepOnScreens(WindowPlacement{{0, 0, 800, 600}, false}, {}));
}
