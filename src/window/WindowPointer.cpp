// Window: the pointer. Wheel turns, moves, presses and releases go to the open overlays first,
// then the chrome, the side panels and the page view, in that order; the borderless frame's
// hit test. UI thread; physical client pixels.
#include "window/Window.h"

#include "base/Clock.h"
#include "base/Logger.h"

#include <cmath>

namespace Quillmere {

namespace {

constexpr float kWheelStep = 3.0f;            // pixels per wheel unit (120 units per notch), × dpr
constexpr float kZoomInFactor = 1.15f;        // Ctrl+wheel away from the user
constexpr float kZoomOutFactor = 0.86956525f; // 1 / 1.15

} // namespace

void Window::OnMouseWheel(int delta, KeyModifiers modifiers, PointF p) {
    ReleaseHeldFrame(); // input is answered at once, recoloured or not
    // Open picker with the pointer inside: its own list scrolls.
    if (modePicker.IsOpen() && modePicker.OnMouseWheel(p, static_cast<float>(delta))) {
        Invalidate();
        return;
    }
    if (sidebarVisible && layout.sidebarRect.Contains(p)) {
        sidebar.OnWheel(delta, layout.sidebarRect);
        Invalidate();
        return;
    }
    if (notesVisible && layout.notesRect.Contains(p)) {
        if (notesPanel.OnWheel(static_cast<float>(delta), p, layout.notesRect)) Invalidate();
        return;
    }
    Viewport& viewport = pageView.GetViewport();
    const RectF& view = viewport.Rect();
    if (!view.Contains(p)) return;
    const float amount = -static_cast<float>(delta) * kWheelStep * d2d.Dpr();
    if (modifiers & kModCtrl) {
        const PointF anchor = viewport.ToContent(p);
        viewport.ZoomBy(delta > 0 ? kZoomInFactor : kZoomOutFactor, anchor.x, anchor.y);
    } else if (modifiers & kModShift) {
        viewport.ScrollBy(amount, 0.0f); // Shift turns the wheel sideways
    } else {
        viewport.ScrollBy(0.0f, amount);
    }
    CopyZoomToRecords();
}

void Window::OnMouseHWheel(int delta, KeyModifiers modifiers, PointF p) {
    ReleaseHeldFrame(); // input is answered at once, recoloured or not
    (void)modifiers;
    Viewport& viewport = pageView.GetViewport();
    if (!viewport.Rect().Contains(p)) return;
    viewport.ScrollBy(-static_cast<float>(delta) * kWheelStep * d2d.Dpr(), 0.0f);
}

void Window::CopyZoomToRecords() {
    const float zoom = pageView.GetViewport().Zoom();
    toolbarState.zoom = zoom;
    statusInfo.zoom = zoom;
}

void Window::OnMouseMove(PointF p) {
    trackingMouse = true;
    const float s = d2d.Dpr();
    if (fullscreen && d2d.GetDeviceContext()) {
        const float height = static_cast<float>(d2d.PhysicalHeight());
        const bool revealed = p.y <= kToolbarHeight * s || p.y >= height - kStatusBarHeight * s ||
                              modePicker.IsOpen();
        if (revealed != chromeRevealed) {
            chromeRevealed = revealed;
            Invalidate();
        }
    }
    // The open picker: inside it the hover follows and nothing below sees the move.
    if (modePicker.IsOpen() && modePicker.OnMouseMove(p)) return;
    if (!fullscreen && titleBar.OnMouseMove(p)) Invalidate();
    if ((!fullscreen || chromeRevealed) && toolbar.OnMouseMove(p, TickCount64())) Invalidate();
    if (sidebarVisible) sidebar.UpdateHover(p, layout.sidebarRect); // repaints on change
    if (notesVisible && notesPanel.AcceptsInput() && notesPanel.UpdateHover(p, layout.notesRect))
        Invalidate();
    // Page view: a selection drag, else link and text hover, the cursor and the scroll bar.
    pageView.OnMouseMove(p.x, p.y);
    // The sidebar's edge takes a drag that sets its width.
    if (draggingSidebarEdge) {
        sidebarWidth = SidebarWidthForEdge(p.x, static_cast<float>(d2d.PhysicalWidth()), s);
        Relayout();
    }
    if (services && (draggingSidebarEdge ||
                     (sidebarVisible && !pageView.IsSelecting() && OnSidebarEdge(layout, p, s))))
        services->SetCursor(CursorShape::ResizeHorizontal);
}

void Window::OnMouseLeave() {
    trackingMouse = false;
    bool changed = titleBar.OnMouseLeave();
    changed = toolbar.OnMouseLeave() || changed;
    sidebar.ClearHover();
    changed = notesPanel.ClearHover() || changed;
    pageView.OnMouseLeave();
    if (changed) Invalidate();
}

void Window::OnLButtonDown(PointF p) {
    ReleaseHeldFrame(); // input is answered at once, recoloured or not
    LogInfo("Window::OnLButtonDown pt=(%ld, %ld)", std::lround(p.x), std::lround(p.y));
    const float width = static_cast<float>(d2d.PhysicalWidth());
    const float height = static_cast<float>(d2d.PhysicalHeight());
    if (promptBox.OnLButtonDown(p, width, height)) {
        Invalidate();
        return;
    }
    if (keyHelp.OnLButtonDown()) return; // a click anywhere closes the help
    if (commandPalette.IsOpen() && commandPalette.OnLButtonDown(p, width, height)) {
        Invalidate();
        if (services) services->PaintNow();
        return;
    }
    if (modePicker.IsOpen()) {
        modePicker.OnLButtonDown(p); // outside closes; a row chooses its mode
        Invalidate();
        return;
    }
    if (!fullscreen && titleBar.OnLButtonDown(p)) {
        Invalidate();
        if (services) services->PaintNow();
        return;
    }
    if ((!fullscreen || chromeRevealed) && layout.toolbarRect.Contains(p) &&
        toolbar.OnLButtonDown(p)) {
        Invalidate();
        if (services) services->PaintNow();
        return;
    }
    if (sidebarVisible && OnSidebarEdge(layout, p, d2d.Dpr())) {
        draggingSidebarEdge = true; // until the release; the width follows the pointer
        return;
    }
    if (sidebarVisible && layout.sidebarRect.Contains(p) &&
        sidebar.OnLButtonDown(p, layout.sidebarRect)) {
        Invalidate();
        if (services) services->PaintNow();
        return;
    }
    if (notesVisible && layout.notesRect.Contains(p) &&
        notesPanel.OnLButtonDown(p, layout.notesRect)) {
        SyncCaretTimer(); // a click into a card's text starts its edit
        Invalidate();
        if (services) services->PaintNow();
        return;
    }
    // The message band over the top of the page view: its close button.
    if (messageBar.OnLButtonDown(p, layout.pageViewRect)) {
        Invalidate();
        return;
    }
    // The page view: note markers, links and text selection.
    if (pageView.OnLButtonDown(p.x, p.y)) Invalidate();
}

void Window::OnLButtonUp(PointF p) {
    ReleaseHeldFrame(); // input is answered at once, recoloured or not
    if (draggingSidebarEdge) {
        draggingSidebarEdge = false;
        LogInfo("Sidebar width: %.0f DIPs", static_cast<double>(sidebarWidth));
        return;
    }
    if (titleBar.Pressed() != TitleBarButton::None) {
        titleBar.OnLButtonUp(p); // raises the button's callback when released over it
        Invalidate();
    }
    if ((!fullscreen || chromeRevealed) && toolbar.OnLButtonUp(p, toolbarState)) {
        Invalidate();
        if (services) services->PaintNow();
    }
    // Ends a selection drag (the selection stays) or follows a link clicked in place.
    pageView.OnLButtonUp(p.x, p.y);
}

FrameHit Window::OnNcHitTest(PointF p) const {
    FrameInput in;
    in.width = static_cast<float>(d2d.PhysicalWidth());
    in.height = static_cast<float>(d2d.PhysicalHeight());
    in.dpr = d2d.Dpr();
    in.maximized = services && services->IsMaximized();
    in.fullscreen = fullscreen;
    return HitTestFrame(in, p);
}

} // namespace Quillmere
