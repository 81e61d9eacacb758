// WindowPlacement: the settings form of a placement and bringing it back onto the screens.
#include "window/WindowPlacement.h"

#include <algorithm>

namespace Quillmere {
namespace {

// How much of the top band must show for the window to be grabbed and moved.
constexpr int kVisibleBandWidth = 100;
// The whole height of this band must lie on the screen, while 100 pixels of its width are enough.
constexpr int kBandHeight = 40;
// A window never comes back smaller than this.
constexpr int kMinWidth = 320;
constexpr int kMinHeight = 240;

// Area shared by two rectangles, 0 when they are apart or only touch. Both sides are tested before
// multiplying, since two negative ones would give a positive area. The product is 64-bit because
// it can exceed an int.
long long Overlap(const ScreenRect& a, const ScreenRect& b) {
    const long long w = std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
    const long long h = std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
    return w > 0 && h > 0 ? w * h : 0;
}

// On a screen from x 0 to 1920, an 800 wide window at x -700 shows exactly 100 pixels and passes;
// at -701 it fails. A top edge above the screen fails too.
bool BandShows(const ScreenRect& window, const ScreenRect& screen) {
    const int left = std::max(window.x, screen.x);
    const int right = std::min(window.x + window.width, screen.x + screen.width);
    return right - left >= kVisibleBandWidth && window.y >= screen.y &&
           window.y + kBandHeight <= screen.y + screen.height;
}

} // namespace

nlohmann::json PlacementToJson(const WindowPlacement& p) {
    return nlohmann::json{{"x", p.rect.x},
                          {"y", p.rect.y},
                          {"width", p.rect.width},
                          {"height", p.rect.height},
                          {"maximized", p.maximized}};
}

// Types are checked before the conversions, which would throw on a string. A size of 800.0 is
// refused as not an integer, while negative positions are accepted. A missing or non-boolean
// "maximized" counts as false.
std::optional<WindowPlacement> PlacementFromJson(const nlohmann::json& value) {
    if (!value.is_object()) return std::nullopt;
    for (const char* key : {"x", "y", "width", "height"}) {
        const auto it = value.find(key);
        if (it == value.end() || !it->is_number_integer()) return std::nullopt;
    }
    WindowPlacement p;
    p.rect = ScreenRect{value["x"].get<int>(), value["y"].get<int>(), value["width"].get<int>(),
                        value["height"].get<int>()};
    if (p.rect.width <= 0 || p.rect.height <= 0) return std::nullopt;
    const auto max = value.find("maximized");
    p.maximized = max != value.end() && max->is_boolean() && max->get<bool>();
    return p;
}

std::optional<WindowPlacement> KeepOnScreens(WindowPlacement placement,
                                             const std::vector<ScreenRect>& screens) {
    if (screens.empty()) return std::nullopt;
    ScreenRect& r = placement.rect;
    const ScreenRect* home = nullptr;
    // The first screen in the list that shows the band wins, even if another overlaps more.
    for (const ScreenRect& screen : screens)
        if (BandShows(r, screen)) {
            home = &screen;
            break;
        }
    // The comparison is strict, so ties and a window off every screen keep the earlier choice.
    if (!home) {
        home = &screens.front();
        long long best = 0;
        for (const ScreenRect& screen : screens)
            if (const long long o = Overlap(r, screen); o > best) best = o, home = &screen;
    }
    // Size comes before position, because the position's upper bound needs a window no larger than
    // the screen. On a 1920 × 1040 screen at the origin, 2000 × 900 at (100, 300) becomes 1920 ×
    // 900 at (0, 140).
    r.width = std::clamp(r.width, std::min(kMinWidth, home->width), home->width);
    r.height = std::clamp(r.height, std::min(kMinHeight, home->height), home->height);
    r.x = std::clamp(r.x, home->x, home->x + home->width - r.width);
    r.y = std::clamp(r.y, home->y, home->y + home->height - r.height);
    return placement;
}

} // namespace Quillmere
