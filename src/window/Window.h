// Window: the application's one top-level window and the owner of everything the user sees:
// the graphics context, the render pipeline (pool, tile cache, coordinator), the open document,
// the page view and the panels, their layout, the records shown by toolbar and status bar, and
// the open file's path. The platform host turns window-system events into the On* handlers
// below in its dispatch order and offers the window-system services through WindowServices.
// UI thread only, except that render workers reach it through RenderHost::PostMessage.
// Coordinates: physical client pixels (the host multiplies event positions by the ratio).
#pragma once

#include "document/Document.h"
#include "render/Bitmap.h"
#include "render/D2DContext.h"
#include "render/RenderCoordinator.h"
#include "render/ThreadPool.h"
#include "render/TileCache.h"
#include "ui/PageView.h"
#include "window/KeyCodes.h"
#include "window/WindowLayout.h"
#include "window/WindowRecords.h"
#include "window/WindowServices.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Quillmere {

// The animation timer: 16 ms ticks from start-up (and from every start of a panel slide) until
// the next paint that finds every animation settled.
inline constexpr int kAnimationTimerId = 1;
inline constexpr int kAnimationTimerPeriodMs = 16;

// Messages of the open-failure box.
inline constexpr char16_t kOpenFailedText[] =
    u"Could not open the selected PDF file.\nPlease ensure it is a valid, uncorrupted PDF "
    u"document.";
inline constexpr char16_t kOpenFailedCaption[] =
    u"Quillmere PDF Reader \u2014 Cannot Open Document";
inline constexpr char16_t kProductName[] = u"Quillmere PDF Reader";

class Window final : public RenderHost {
  public:
    Window();
    // Shuts the worker threads down before the coordinator and the tile cache they use go.
    ~Window() override;
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // The window system's side of the window. Must outlive this object: render workers may
    // still post through it while the pool shuts down.
    void Bind(WindowServices* windowServices) { services = windowServices; }

    // --- Lifecycle -------------------------------------------------------------------------
    // Graphics, page view, pool, cache, coordinator, callbacks. 0 on success; -1 when the
    // graphics context cannot be made (nothing else is created then).
    int OnCreate();
    // The window is being destroyed: saves the notes of the open document and ends the loop.
    void OnDestroy();

    // --- Window-system events --------------------------------------------------------------
    void OnSize(std::uint32_t width, std::uint32_t height);
    // One frame. `updateRect` is the area the window system asked for (logged; every pixel
    // is drawn anyway).
    void OnPaint(const RectF& updateRect);
    void OnTimer(int id);
    void OnActivate();
    // The render-ready messages posted by workers (WM_TILES_READY, WM_THUMBNAIL_READY).
    void OnMessage(std::uint32_t message);
    // Files dropped on the window: the first is opened, the others ignored.
    void OnDropFiles(const std::vector<std::u16string>& paths);
    // The window moved to a screen of another ratio; `width` × `height` is its new physical
    // client size.
    void OnDpiChanged(std::uint32_t dpi, std::uint32_t width, std::uint32_t height);

    // --- Input -------------------------------------------------------------------------------
    // True when the key was handled.
    bool OnKeyDown(int key, KeyModifiers modifiers);
    // `delta`: 120 per notch, positive away from the user (vertical) or to the left
    // (horizontal).
    void OnMouseWheel(int delta, KeyModifiers modifiers, PointF client);
    void OnMouseHWheel(int delta, KeyModifiers modifiers, PointF client);
    void OnMouseMove(PointF client);
    void OnMouseLeave();
    void OnLButtonDown(PointF client);
    // What a press at `client` does to the borderless frame.
    FrameHit OnNcHitTest(PointF client) const;

    // --- Commands ------------------------------------------------------------------------------
    // The one road by which a document becomes the open one. A path that does not open leaves
    // the previous document, title and path as they were and shows the warning box.
    void OpenFile(const std::u16string& path);
    void SetFullscreen(bool on);

    // --- RenderHost (the coordinator's way back) ------------------------------------------------
    void PostMessage(std::uint32_t message) override; // any thread
    void Invalidate() override;

    // --- State, for the host and for tests -------------------------------------------------------
    D2DContext& Graphics() { return d2d; }
    PageView& GetPageView() { return pageView; }
    const WindowLayout& Layout() const { return layout; }
    const ToolbarState& GetToolbarState() const { return toolbarState; }
    const StatusInfo& GetStatusInfo() const { return statusInfo; }
    const std::u16string& CurrentPath() const { return currentPath; }
    const std::shared_ptr<Document>& GetDocument() const { return document; }
    const std::vector<std::shared_ptr<Bitmap>>& Thumbnails() const { return thumbnails; }
    const std::vector<OutlineRow>& OutlineRows() const { return outlineRows; }
    RenderCoordinator* Coordinator() const { return renderCoordinator.get(); }
    TileCache* Tiles() const { return tileCache.get(); }
    bool IsFullscreen() const { return fullscreen; }
    bool IsSidebarVisible() const { return sidebarVisible; }
    bool IsChromeRevealed() const { return chromeRevealed; }

    // The paint's time step: `seconds` clamped to [0.001, 0.05] so that a stalled frame never
    // makes an animation jump.
    static double ClampTimeStep(double seconds);
    // "<file name> — Quillmere PDF Reader" for the file-name part of `path`.
    static std::u16string TitleForPath(const std::u16string& path);

  private:
    void UpdateLayout();
    void DrawAll(DeviceContext* dc);
    void InstallCallbacks();
    // Advances the panels' animations by `dt` seconds; true when every one has settled.
    bool AdvanceAnimations(double dt);
    float NotesSlideFraction() const;

    // Panel slots in the drawing order. Each draws its panel once the panel is part of the
    // window; until then the area shows the cleared background.
    void DrawSidebar(DeviceContext* dc);
    void DrawNotesPanel(DeviceContext* dc);
    void DrawToolbar(DeviceContext* dc);
    void DrawStatusBar(DeviceContext* dc);
    void DrawTitleBar(DeviceContext* dc);
    void DrawCommandPalette(DeviceContext* dc);
    void DrawModePicker(DeviceContext* dc);

    // The notes and bookmarks sidecar of `path`: written when leaving a document and at
    // destruction, read after a successful open. Notes land with the notes panel.
    void SaveNotes(const std::u16string& path);
    void LoadNotes(const std::u16string& path);

    void ShowPageView(const std::shared_ptr<Document>& opened);
    void RequestThumbnails(int pageCount);
    void OpenFromDialog();
    bool HandleReadingKey(int key, KeyModifiers modifiers);
    void OnTilesReady();
    void OnThumbnailReady();
    void CopyZoomToRecords();

    // Members in the order they are made; the destructor takes the pool down first.
    WindowServices* services = nullptr;
    D2DContext d2d;
    std::unique_ptr<ThreadPool> threadPool;
    std::unique_ptr<TileCache> tileCache;
    std::unique_ptr<RenderCoordinator> renderCoordinator;
    std::shared_ptr<Document> document;
    PageView pageView;
    WindowLayout layout;
    ToolbarState toolbarState;
    StatusInfo statusInfo;
    bool sidebarVisible = true;
    bool notesVisible = false;
    bool fullscreen = false;
    bool chromeRevealed = false; // fullscreen: toolbar and status bar shown
    bool trackingMouse = false;
    std::int64_t paintCounter = 0; // PerfCounter() at the start of the last paint
    std::u16string currentPath;
    // Held here for the sidebar: one thumbnail slot per page and the outline rows.
    std::vector<std::shared_ptr<Bitmap>> thumbnails;
    std::vector<OutlineRow> outlineRows;
};

} // namespace Quillmere
