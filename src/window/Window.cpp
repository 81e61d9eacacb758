// Window: creation and destruction, resizing and layout, painting and the drawing order, the
// animation timer, DPI changes, the render-ready messages, dropped files, fullscreen, opening
// documents and the reading keys and wheel.
#include "window/Window.h"

#include "app/Logger.h"
#include "app/StringConv.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

namespace Quillmere {

namespace {

// Size the file system reports for `path`, or 5 MiB when it cannot be read.
constexpr std::uint64_t kUnknownFileSize = 0x500000;

constexpr float kWheelStep = 3.0f;            // pixels per wheel unit (120 units per notch), × dpr
constexpr float kZoomInFactor = 1.15f;        // Ctrl+wheel away from the user
constexpr float kZoomOutFactor = 0.86956525f; // 1 / 1.15
constexpr float kArrowStep = 80.0f;           // DIPs per arrow key press
constexpr float kThumbnailSize = 180.0f;      // DIPs, longer side

std::uint64_t FileSizeOf(const std::u16string& path) {
    std::error_code error;
    const auto size = std::filesystem::file_size(std::filesystem::path(ToUtf8(path)), error);
    return error ? kUnknownFileSize : static_cast<std::uint64_t>(size);
}

long Whole(float v) {
    return static_cast<long>(std::lround(v));
}

} // namespace

Window::Window() = default;

Window::~Window() {
    // Queued jobs would otherwise all render before the pool lets its workers go; with a new
    // generation they skip their work. Jobs refer to the coordinator and the cache, so the
    // workers are joined while both still exist.
    if (renderCoordinator) renderCoordinator->ClearPending();
    threadPool.reset();
}

// --- Lifecycle ---------------------------------------------------------------------------

int Window::OnCreate() {
    const HResult hr = services ? services->BindGraphics(d2d) : kNotInitialized;
    if (Failed(hr)) {
        LogError("D2DContext::Init failed: 0x%08X", static_cast<unsigned>(hr));
        return -1;
    }
    // Panels in their order: title bar, toolbar, sidebar, page view, notes panel, status bar,
    // reading-mode picker. Of these the page view is part of the window so far.
    pageView.Init(&d2d, services);

    threadPool = std::make_unique<ThreadPool>();
    tileCache =
        std::make_unique<TileCache>(TileCache::kDefaultTileBudget, TileCache::kDefaultRecentBudget);
    renderCoordinator =
        std::make_unique<RenderCoordinator>(this, threadPool.get(), tileCache.get());
    pageView.SetRenderPipeline(renderCoordinator.get(), tileCache.get());
    pageView.SetFallbackMode(toolbarState.mode);
    InstallCallbacks();

    paintCounter = PerfCounter();
    LogInfo("Window::OnCreate complete");
    return 0;
}

void Window::InstallCallbacks() {
    // The page view's page and zoom callbacks; the panels' callbacks join them as the panels
    // become part of the window.
    Viewport& viewport = pageView.GetViewport();
    viewport.onPageChanged = [this](int page) {
        toolbarState.currentPage = page;
        statusInfo.currentPage = page;
        Invalidate();
    };
    viewport.onZoomChanged = [this](float zoom) {
        toolbarState.zoom = zoom;
        statusInfo.zoom = zoom;
    };
}

void Window::OnDestroy() {
    if (!currentPath.empty()) SaveNotes(currentPath);
    if (services) services->Quit(0);
}

void Window::SaveNotes(const std::u16string& path) {
    // Notes and bookmarks are written to the sidecar of `path` once the notes panel and the
    // sidebar's bookmarks are part of the window.
    (void)path;
}

void Window::LoadNotes(const std::u16string& path) {
    // Read from the sidecar of `path` into the notes panel, the sidebar's bookmarks and the
    // page view's markers once those are part of the window.
    (void)path;
}

// --- Size, layout, paint -----------------------------------------------------------------

void Window::OnSize(std::uint32_t width, std::uint32_t height) {
    DeviceContext* dc = d2d.GetDeviceContext();
    LogInfo("Window::OnSize(%u, %u) - d2d valid: %d", width, height, dc ? 1 : 0);
    if (width == 0 || height == 0 || !dc) return;
    d2d.Resize(width, height);
    // Panels that track the window size (title bar, toolbar, sidebar, notes panel, status bar)
    // are told here.
    UpdateLayout();
    pageView.Resize(layout.pageViewRect, d2d.Dpr());
    Invalidate();
}

void Window::UpdateLayout() {
    LayoutInput in;
    in.width = static_cast<float>(d2d.PhysicalWidth());
    in.height = static_cast<float>(d2d.PhysicalHeight());
    in.dpr = d2d.Dpr();
    in.sidebarVisible = sidebarVisible;
    in.fullscreen = fullscreen;
    in.notesSlide = NotesSlideFraction();
    layout = ComputeWindowLayout(in);
}

float Window::NotesSlideFraction() const {
    // The notes panel's slide fraction; 0 (hidden) until the panel is part of the window.
    return 0.0f;
}

double Window::ClampTimeStep(double seconds) {
    return std::clamp(seconds, 0.001, 0.05);
}

bool Window::AdvanceAnimations(double dt) {
    // The notes panel's slide and caret blink advance here; with no animated panel in the
    // window everything is settled.
    (void)dt;
    return std::fabs(NotesSlideFraction() - (notesVisible ? 1.0f : 0.0f)) < 0.001f;
}

void Window::OnPaint(const RectF& updateRect) {
    DeviceContext* dc = d2d.GetDeviceContext();
    LogInfo("Window::OnPaint - d2d valid: %d, rect: [%ld,%ld,%ld,%ld]", dc ? 1 : 0,
            Whole(updateRect.left), Whole(updateRect.top), Whole(updateRect.right),
            Whole(updateRect.bottom));
    if (!dc) return;

    const std::int64_t now = PerfCounter();
    const double dt = ClampTimeStep(ElapsedMs(now - paintCounter) / 1000.0);
    paintCounter = now;
    if (AdvanceAnimations(dt) && services) services->StopTimer(kAnimationTimerId);

    UpdateLayout();
    d2d.BeginFrame(); // identity transform, cleared to the mode's background
    DrawAll(dc);
    d2d.EndFrame(); // logs a failure; the frame is then not shown and nothing is recreated
}

void Window::DrawAll(DeviceContext* dc) {
    pageView.Draw(dc, layout.pageViewRect); // also requests the missing visible tiles
    if (sidebarVisible) DrawSidebar(dc);
    if (kNotesPanelWidth * d2d.Dpr() * NotesSlideFraction() > 0.5f) DrawNotesPanel(dc);
    const bool chromeShown = !fullscreen || chromeRevealed;
    if (chromeShown) DrawToolbar(dc);
    if (chromeShown) DrawStatusBar(dc);
    if (!fullscreen) DrawTitleBar(dc);
    DrawCommandPalette(dc);
    DrawModePicker(dc);
}

void Window::DrawSidebar(DeviceContext*) {
    // The sidebar draws into layout.sidebarRect.
}
void Window::DrawNotesPanel(DeviceContext*) {
    // The notes panel draws into layout.notesRect while more than half a pixel of it shows.
}
void Window::DrawToolbar(DeviceContext*) {
    // The toolbar draws at layout.toolbarRect.top with toolbarState.
}
void Window::DrawStatusBar(DeviceContext*) {
    // The status bar takes the notes panel's note count into statusInfo, then draws at
    // layout.statusBarRect.top.
}
void Window::DrawTitleBar(DeviceContext*) {
    // The title bar draws across the window width.
}
void Window::DrawCommandPalette(DeviceContext*) {
    // The command palette draws over everything while open.
}
void Window::DrawModePicker(DeviceContext*) {
    // The reading-mode picker draws over everything while open.
}

void Window::OnTimer(int id) {
    if (id != kAnimationTimerId) return;
    Invalidate();
    if (services) services->PaintNow();
}

void Window::OnActivate() {
    Invalidate();
}

void Window::Invalidate() {
    if (services) services->Invalidate();
}

void Window::PostMessage(std::uint32_t message) {
    if (services) services->PostMessage(message);
}

// --- Render-ready messages --------------------------------------------------------------

void Window::OnMessage(std::uint32_t message) {
    if (message == WM_TILES_READY)
        OnTilesReady();
    else if (message == WM_THUMBNAIL_READY)
        OnThumbnailReady();
}

void Window::OnTilesReady() {
    if (!renderCoordinator || !d2d.GetDeviceContext() || !tileCache) return;
    renderCoordinator->ProcessCompletedTiles(&d2d); // invalidates when it stored any
}

void Window::OnThumbnailReady() {
    if (!renderCoordinator) return;
    for (auto& [page, bitmap] : renderCoordinator->ProcessCompletedThumbnails(&d2d)) {
        // A bitmap for a page without a slot is released here.
        if (page >= 0 && page < static_cast<int>(thumbnails.size()))
            thumbnails[static_cast<std::size_t>(page)] = std::move(bitmap);
    }
}

// --- Files -----------------------------------------------------------------------------------

void Window::OnDropFiles(const std::vector<std::u16string>& paths) {
    if (paths.empty() || paths.front().empty()) return;
    OpenFile(paths.front());
}

std::u16string Window::TitleForPath(const std::u16string& path) {
    const std::size_t slash = path.find_last_of(u"/\\");
    std::u16string title = slash == std::u16string::npos ? path : path.substr(slash + 1);
    title += u" \u2014 ";
    title += kProductName;
    return title;
}

void Window::OpenFile(const std::u16string& path) {
    LogInfo("Opening file: %s", ToUtf8(path).c_str());

    // The document is opened before anything of the current one is touched: a path that does
    // not open changes neither the title, nor currentPath (so the notes of the document still
    // shown are never saved beside the failed path), nor the document.
    auto opened = std::make_shared<Document>();
    if (!opened->Open(path)) {
        LogWarn("Failed to open document: %s", ToUtf8(path).c_str());
        if (services) services->ShowWarning(kOpenFailedText, kOpenFailedCaption);
        return;
    }

    if (!currentPath.empty() && currentPath != path) SaveNotes(currentPath);
    if (services) services->SetTitle(TitleForPath(path));
    currentPath = path;
    document = std::move(opened);

    if (renderCoordinator) renderCoordinator->SetDocument(document);
    ShowPageView(document);
    outlineRows = FlattenOutline(document->LoadOutline());

    const int pageCount = document->GetPageCount();
    toolbarState.hasDocument = true;
    toolbarState.pageCount = pageCount;
    toolbarState.currentPage = 0;
    toolbarState.zoom = 1.0f;
    statusInfo.currentPage = 0;
    statusInfo.pageCount = pageCount;
    statusInfo.zoom = 1.0f;
    statusInfo.fileSize = FileSizeOf(path);

    RequestThumbnails(pageCount);
    LoadNotes(path);

    pageView.GetViewport().FitWidth(layout.pageViewRect);
    toolbarState.zoom = pageView.GetViewport().Zoom();
    Invalidate();
}

void Window::ShowPageView(const std::shared_ptr<Document>& opened) {
    pageView.SetDocument(opened); // pages from the sizes, fit to width, scroll and page reset
}

void Window::RequestThumbnails(int pageCount) {
    thumbnails.assign(static_cast<std::size_t>(std::max(pageCount, 0)), nullptr);
    if (!renderCoordinator) return;
    const float size = kThumbnailSize * d2d.Dpr();
    for (int i = 0; i < pageCount; ++i)
        renderCoordinator->RequestThumbnail(i, size);
}

void Window::OpenFromDialog() {
    if (!services) return;
    const std::u16string path = services->ShowOpenDialog();
    if (!path.empty()) OpenFile(path);
}

// --- Fullscreen and DPI ----------------------------------------------------------------------

void Window::SetFullscreen(bool on) {
    if (fullscreen == on) return;
    fullscreen = on;
    if (!services) return;
    if (on)
        services->EnterFullscreen();
    else
        services->LeaveFullscreen();
    // The size change arrives through OnSize; the layout follows `fullscreen` at the next paint.
}

void Window::OnDpiChanged(std::uint32_t dpi, std::uint32_t width, std::uint32_t height) {
    d2d.SetDpi(dpi);
    d2d.Resize(width, height);
    LogInfo("DPI changed: %u (%ux%u logical)", dpi, width, height);
    // Panels make their text formats again at the new scale: title bar, toolbar, sidebar,
    // notes panel, status bar, page view, command palette, reading-mode picker.
    pageView.Init(&d2d, services);
    // The window keeps its place; its new physical size lays everything out again.
    OnSize(width, height);
}

// --- Input ------------------------------------------------------------------------------------

bool Window::OnKeyDown(int key, KeyModifiers modifiers) {
    // Open overlays and focused text fields take keys first once they are part of the window.
    return HandleReadingKey(key, modifiers);
}

// The keys a reader needs: open, page navigation, scrolling and fullscreen.
bool Window::HandleReadingKey(int key, KeyModifiers modifiers) {
    const bool ctrl = (modifiers & kModCtrl) != 0;
    const bool shift = (modifiers & kModShift) != 0;
    Viewport& viewport = pageView.GetViewport();
    const float step = kArrowStep * d2d.Dpr();
    const int current = viewport.CurrentPage();
    const int count = static_cast<int>(viewport.Pages().size());

    if (ctrl && key == 'O') {
        OpenFromDialog();
        return true;
    }
    switch (key) {
    case kKeyPageDown:
        if (!shift) viewport.GoToPage(std::min(current + 1, count - 1));
        return true;
    case kKeyPageUp:
        viewport.GoToPage(std::max(current - 1, 0));
        return true;
    case kKeyHome:
        viewport.GoToPage(0);
        return true;
    case kKeyEnd:
        viewport.GoToPage(toolbarState.pageCount - 1);
        return true;
    case kKeyLeft:
        viewport.ScrollBy(-step, 0.0f);
        return true;
    case kKeyRight:
        viewport.ScrollBy(step, 0.0f);
        return true;
    case kKeyUp:
        viewport.ScrollBy(0.0f, -step);
        return true;
    case kKeyDown:
        viewport.ScrollBy(0.0f, step);
        return true;
    case kKeyF11:
        SetFullscreen(!fullscreen);
        return true;
    default:
        return false;
    }
}

void Window::OnMouseWheel(int delta, KeyModifiers modifiers, PointF p) {
    // The reading-mode picker, the sidebar and the notes panel take the wheel over their own
    // areas first once they are part of the window.
    Viewport& viewport = pageView.GetViewport();
    const RectF& view = viewport.Rect();
    if (!view.Contains(p)) return;
    const float amount = -static_cast<float>(delta) * kWheelStep * d2d.Dpr();
    if (modifiers & kModCtrl) {
        viewport.ZoomBy(delta > 0 ? kZoomInFactor : kZoomOutFactor,
                        p.x - view.left + viewport.ScrollX(), p.y - view.top + viewport.ScrollY());
    } else if (modifiers & kModShift) {
        viewport.ScrollBy(amount, 0.0f); // Shift turns the wheel sideways
    } else {
        viewport.ScrollBy(0.0f, amount);
    }
    CopyZoomToRecords();
}

void Window::OnMouseHWheel(int delta, KeyModifiers modifiers, PointF p) {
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
        const bool revealed = p.y <= kToolbarHeight * s || p.y >= height - kStatusBarHeight * s;
        if (revealed != chromeRevealed) {
            chromeRevealed = revealed;
            Invalidate();
        }
    }
    // Panel hovers (title bar, toolbar, sidebar, notes panel) are updated here as the panels
    // join; then the page view.
    const RectF& view = pageView.GetViewport().Rect();
    if (pageView.SetScrollbarHot(p.x >= view.right - 8.0f * s)) Invalidate();
}

void Window::OnMouseLeave() {
    trackingMouse = false;
}

void Window::OnLButtonDown(PointF p) {
    LogInfo("Window::OnLButtonDown pt=(%ld, %ld)", Whole(p.x), Whole(p.y));
    // Overlays, title bar, toolbar, sidebar and notes panel are offered the click first; the
    // page view's selection and link press take what reaches it.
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
