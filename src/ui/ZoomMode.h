// ZoomMode: how the page view chooses its zoom: fitted to the width of the pages, fitted to
// show a whole page, or a fixed zoom the reader picked. Its names are the words the reading
// state file stores. Plain values; no coordinates.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace Quillmere {

enum class ZoomMode : std::uint8_t { FitWidth, FitPage, Fixed };

// "fit_width", "fit_page", "fixed".
constexpr std::string_view ZoomModeName(ZoomMode mode) {
    switch (mode) {
    case ZoomMode::FitWidth:
        return "fit_width";
    case ZoomMode::FitPage:
        return "fit_page";
    case ZoomMode::Fixed:
        break;
    }
    return "fixed";
}

// The mode a stored name stands for; nothing for a name this program never writes.
constexpr std::optional<ZoomMode> ZoomModeFromName(std::string_view name) {
    for (ZoomMode mode : {ZoomMode::FitWidth, ZoomMode::FitPage, ZoomMode::Fixed})
        if (ZoomModeName(mode) == name) return mode;
    return std::nullopt;
}

} // namespace Quillmere
