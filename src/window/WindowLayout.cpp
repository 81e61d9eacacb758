// WindowLayout: panel rectangles and the frame hit test, in physical client pixels.
#include "window/WindowLayout.h"

#include <algorithm>
#include <cmath>

namespace Quillmere {

// Turns window size, scale and panel state into panel rectangles, and tells which part of the
// frame or sidebar edge a point falls on. Nothing is stored; each function works from its
// arguments alone. The layout passes a set sidebar width through SidebarWidthForEdge, and
// OnSidebarEdge tests against the finished layout.
WindowLayout ComputeWindowLayout(const LayoutInput& in) {
    const float w = in.width;
    const float h = in.height;
    const float s = in.dpr;

    float sidebarWidth = 0.0f;
    if (in.sidebarVisible) {
        // The set width is in DIPs: 300 at scale 1.5 goes in as 450 pixels and, if within the
        // limits, comes back as 300 to be scaled again.
        if (in.sidebarWidth > 0.0f) {
            // The width the reader dragged it to, kept inside what the window allows now.
            sidebarWidth = s * SidebarWidthForEdge(in.sidebarWidth * s, w, s);
        } else {
            const float logical = s > 0.0f ? kSidebarShare * w / s : w;
            sidebarWidth = s * std::clamp(logical, kSidebarMinWidth, kSidebarMaxWidth);
        }
    }
    const float titleHeight = in.fullscreen ? 0.0f : kTitleBarHeight * s;
    const float contentTop = titleHeight + (in.fullscreen ? 0.0f : kToolbarHeight * s);
    const float contentBottom = h - (in.fullscreen ? 0.0f : kStatusBarHeight * s);
    const float notesWidth = kNotesPanelWidth * s * in.notesSlide;

    WindowLayout out;
    out.titleBarRect = {0.0f, 0.0f, w, titleHeight};
    // In fullscreen this bar and the status bar keep their height and overlap the page, which then
    // fills the full height.
    out.toolbarRect = {0.0f, titleHeight, w, titleHeight + kToolbarHeight * s};
    out.sidebarRect = {0.0f, contentTop, sidebarWidth, contentBottom};
    out.pageViewRect = {sidebarWidth, contentTop, w - notesWidth, contentBottom};
    out.notesRect = {w - notesWidth, contentTop, w, contentBottom};
    out.statusBarRect = {0.0f, h - kStatusBarHeight * s, w, h};
    return out;
}

float SidebarWidthForEdge(float x, float width, float dpr) {
    const float s = dpr > 0.0f ? dpr : 1.0f;
    // Never below kSidebarMaxWidth, so a narrow window cannot turn the clamp's bounds round.
    const float widest = std::max(kSidebarMaxWidth, kSidebarDragShare * width / s);
    return std::clamp(x / s, kSidebarMinWidth, widest);
}

bool OnSidebarEdge(const WindowLayout& layout, PointF p, float dpr) {
    const RectF& bar = layout.sidebarRect;
    // A hidden sidebar has zero width and so no edge to grab.
    if (bar.right <= bar.left) return false;
    return p.y >= bar.top && p.y < bar.bottom &&
           std::abs(p.x - bar.right) <= kSidebarEdgeGrip * dpr;
}

FrameHit HitTestFrame(const FrameInput& in, PointF p) {
    if (in.fullscreen) return FrameHit::Client;
    const float b = kResizeBorder;
    // Borders are tested before the caption, or the top edge could not resize; a maximized window
    // has none.
    if (!in.maximized) {
        const bool left = p.x < b;
        const bool right = p.x >= in.width - b;
        if (p.y < b) return left ? FrameHit::TopLeft : right ? FrameHit::TopRight : FrameHit::Top;
        if (p.y >= in.height - b)
            return left ? FrameHit::BottomLeft : right ? FrameHit::BottomRight : FrameHit::Bottom;
        if (left) return FrameHit::Left;
        if (right) return FrameHit::Right;
    }
    const bool onButtons = p.x >= in.width - kTitleButtonsWidth * in.dpr;
    if (p.y < kCaptionBand * in.dpr && !onButtons) return FrameHit::Caption;
    return FrameHit::Client;
}

} // namespace Quillmere
