// ToolbarState: what the toolbar shows, a record the window keeps current (document open,
// page, zoom, panel toggles, reading mode) and hands to the toolbar at each draw and button
// release. Plain value, UI thread; no coordinates.
#pragma once

#include "document/ReadingMode.h"
#include "ui/ZoomMode.h"

namespace Quillmere {

struct ToolbarState {
    bool hasDocument = false;
    int currentPage = 0; // zero-based
    int pageCount = 0;
    float zoom = 1.0f; // 1.0 = 100 %
    // How the zoom follows the window: the fit button of that mode is shown pressed.
    ZoomMode zoomMode = ZoomMode::FitWidth;
    bool sidebarOn = true;
    bool notesOn = false;
    ReadingMode mode = ReadingMode::SmartInvert;
};

} // namespace Quillmere
