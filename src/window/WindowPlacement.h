// WindowPlacement: where the window was (its restored rectangle in logical screen pixels and
// whether it was maximised), as the settings file remembers it, and the rule that brings a
// remembered rectangle back inside the screens there are now (a monitor unplugged since must
// not leave the window out of sight). Plain values and pure functions; no toolkit types.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <vector>

namespace Quillmere {

struct ScreenRect {
    int x = 0, y = 0, width = 0, height = 0;
    friend bool operator==(const ScreenRect&, const ScreenRect&) = default;
};

struct WindowPlacement {
    ScreenRect rect; // the restored (not maximised) rectangle
    bool maximized = false;
    friend bool operator==(const WindowPlacement&, const WindowPlacement&) = default;
};

// {"x", "y", "width", "height", "maximized"}; nothing for a value that is not such an object
// with a positive size.
nlohmann::json PlacementToJson(const WindowPlacement& placement);
std::optional<WindowPlacement> PlacementFromJson(const nlohmann::json& value);

// `placement` kept inside `screens` (their usable areas), whole: it goes to the screen that
// shows its top band (where the title bar is grabbed), else to the one it overlaps most, else to
// the first; it is shrunk to that screen when larger and moved in when it hangs over an edge.
// Nothing without screens.
std::optional<WindowPlacement> KeepOnScreens(WindowPlacement placement,
                                             const std::vector<ScreenRect>& screens);

} // namespace Quillmere
