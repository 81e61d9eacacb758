// WindowLayout: the window's pure geometry: the six panel rectangles computed from the client
// size, the device pixel ratio and which panels are shown, and the frame hit test that tells
// resize border, caption band and client area apart. No state, any thread; everything is in
// physical client pixels (logical lengths are multiplied by the device pixel ratio).
#pragma once

#include "render/Geometry.h"

#include <cstdint>

namespace Quillmere {

// Logical lengths of the window's bands and panels (DIPs).
inline constexpr float kTitleBarHeight = 40.0f;
inline constexpr float kToolbarHeight = 52.0f;
inline constexpr float kStatusBarHeight = 30.0f;
inline constexpr float kSidebarShare = 0.2f; // of the logical window width
inline constexpr float kSidebarMinWidth = 280.0f;
inline constexpr float kSidebarMaxWidth = 380.0f;
// Dragging the sidebar's edge: the widest it may be made, as a share of the logical window
// width (never below kSidebarMaxWidth), and the half-width of the strip that takes the drag.
inline constexpr float kSidebarDragShare = 0.5f;
inline constexpr float kSidebarEdgeGrip = 3.0f;
inline constexpr float kNotesPanelWidth = 340.0f; // at full slide
// The smallest client area the window can be made (DIPs).
inline constexpr int kMinimumWidth = 640;
inline constexpr int kMinimumHeight = 420;

struct LayoutInput {
    float width = 0.0f;  // physical client width
    float height = 0.0f; // physical client height
    float dpr = 1.0f;
    bool sidebarVisible = true;
    float sidebarWidth = 0.0f; // DIPs, chosen by dragging its edge; 0: a share of the window
    bool fullscreen = false;
    float notesSlide = 0.0f; // the notes panel's slide fraction: 0 hidden .. 1 fully shown
};

struct WindowLayout {
    RectF titleBarRect;
    RectF toolbarRect; // in fullscreen at the top, drawn over the page view when revealed
    RectF sidebarRect;
    RectF pageViewRect;
    RectF notesRect;
    RectF statusBarRect;
};

WindowLayout ComputeWindowLayout(const LayoutInput& in);

// The sidebar's width in DIPs for its edge dragged to `x` (physical) in a window `width`
// physical pixels wide: from kSidebarMinWidth to the larger of kSidebarMaxWidth and
// kSidebarDragShare of the window.
float SidebarWidthForEdge(float x, float width, float dpr);
// True when `p` is on the shown sidebar's right edge, within kSidebarEdgeGrip DIPs of it.
bool OnSidebarEdge(const WindowLayout& layout, PointF p, float dpr);

// What a point of the borderless window acts as.
enum class FrameHit : std::uint8_t {
    Client,
    Caption, // drags the window; a double click maximises or restores it
    Left,
    Right,
    Top,
    Bottom,
    TopLeft,
    TopRight,
    BottomLeft,
    BottomRight,
};

// Frame constants. The resize border is physical pixels whatever the ratio; the caption band
// and the window buttons' strip at its right end are logical lengths.
inline constexpr float kResizeBorder = 6.0f;
inline constexpr float kCaptionBand = 40.0f;
// The title bar's minimise, maximise and close buttons, 52 DIPs each, at the band's right end:
// presses there are the title bar's, not a window drag.
inline constexpr float kTitleButtonsWidth = 3.0f * 52.0f;

struct FrameInput {
    float width = 0.0f; // physical client size
    float height = 0.0f;
    float dpr = 1.0f;
    bool maximized = false;
    bool fullscreen = false;
};

// Restored windows resize within kResizeBorder pixels of each edge (corners first); the top
// kCaptionBand × dpr pixels outside the window buttons drag. Maximised windows have no border;
// fullscreen windows neither border nor caption.
FrameHit HitTestFrame(const FrameInput& in, PointF client);

} // namespace Quillmere
