// Window: the application's one top-level window and the owner of everything the user sees:
// the graphics context, the render pipeline (pool, tile cache, coordinator), the open document,
// the page view and the panels, their layout, the records shown by toolbar and status bar, and
// the open file's path. The platform host turns window-system events into the On* handlers
// below in its dispatch order and offers the window-system services through WindowServices.
// UI thread only, except that render workers reach it through RenderHost::PostMessage.
// Coordinates: physical client pixels (the host multiplies event positions by the ratio).
#pragma once

#include "document/Document.h"
#include "notes/Bookmark.h"
#include "notes/NotesStore.h"
#include "render/Bitmap.h"
#include "render/D2DContext.h"
#include "render/RenderCoordinator.h"
#include "render/ThreadPool.h"
#include "render/TileCache.h"
#include "ui/CommandPalette.h"
#include "ui/NotesPanel.h"
#include "ui/OutlineRows.h"
#include "ui/PageView.h"
#include "ui/ReadingModePicker.h"
#include "ui/SearchRunner.h"
#include "ui/Sidebar.h"
#include "ui/StatusBar.h"
#include "ui/StatusInfo.h"
#include "ui/TitleBar.h"
#include "ui/Toolbar.h"
#include "ui/ToolbarState.h"
#include "window/KeyCodes.h"
#include "window/WindowLayout.h"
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
// The toolbar's tooltip: a single-shot timer the toolbar asks for when the pointer comes to
// rest on a button; its tick is handed to Toolbar::Tick.
inline constexpr int kTooltipTimerId = 2;
// The caret of a note being edited blinks on its own timer, so it blinks while nothing else
// repaints; it is restarted by every click and key the note takes (the caret then stays
// visible for a whole phase) and stops at the first tick after the edit ended.
inline constexpr int kCaretTimerId = 3;
inline constexpr int kCaretTimerPeriodMs = 500;
// Single shot after a document opened: starts the document's background work (outline, page
// sizes) if the first screen has not completed by then.
inline constexpr int kBackgroundWorkTimerId = 4;
inline constexpr int kBackgroundWorkDelayMs = 1000;

// Posted by the search runner's thread when the results of the last query are ready; taken on
// the UI thread (WM_APP + 0x67).
inline constexpr std::uint32_t WM_SEARCH_READY = 0x8067;
// Posted by the open document's background thread when its outline is loaded or more page
// sizes are known (WM_APP + 0x68).
inline constexpr std::uint32_t WM_DOCUMENT_PROGRESS = 0x8068;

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
    // The messages posted by workers (WM_TILES_READY, WM_THUMBNAIL_READY, WM_SEARCH_READY).
    void OnMessage(std::uint32_t message);
    // Files dropped on the window: the first is opened, the others ignored.
    void OnDropFiles(const std::vector<std::u16string>& paths);
    // The window moved to a screen of another ratio; `width` × `height` is its new physical
    // client size.
    void OnDpiChanged(std::uint32_t dpi, std::uint32_t width, std::uint32_t height);

    // --- Input -------------------------------------------------------------------------------
    // True when the key was handled. The key map in its precedence order: open palette,
    // picker Escape, focused search box, note editing, Ctrl combinations, navigation keys.
    bool OnKeyDown(int key, KeyModifiers modifiers);
    // A typed character (UTF-16 unit), after its key: the open palette, else the notes panel
    // (while shown), else the sidebar's search box. True when someone took it.
    bool OnChar(char16_t c);
    // `delta`: 120 per notch, positive away from the user (vertical) or to the left
    // (horizontal).
    void OnMouseWheel(int delta, KeyModifiers modifiers, PointF client);
    void OnMouseHWheel(int delta, KeyModifiers modifiers, PointF client);
    void OnMouseMove(PointF client);
    void OnMouseLeave();
    void OnLButtonDown(PointF client);
    void OnLButtonUp(PointF client);
    // What a press at `client` does to the borderless frame.
    FrameHit OnNcHitTest(PointF client) const;

    // --- Commands ------------------------------------------------------------------------------
    // The one road by which a document becomes the open one. A path that does not open leaves
    // the previous document, title and path as they were and shows the warning box.
    void OpenFile(const std::u16string& path);
    void SetFullscreen(bool on);
    // Ctrl+Shift+N: a note on the current page holding the page view's selected text (or
    // "Note on page N"), the notes panel shown; saved at once.
    void AddNote();
    // The save dialog, then the export of the notes panel's notes to the chosen file.
    void ExportNotes();
    // A link's URI: http, https and mailto go to the desktop; anything else is logged and
    // ignored.
    void OpenUri(const std::u16string& uri);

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
    const std::vector<ThumbnailSlot>& Thumbnails() const { return sidebar.ThumbnailSlots(); }
    const std::vector<OutlineRow>& OutlineRows() const { return sidebar.OutlineRows(); }
    const std::vector<Bookmark>& Bookmarks() const { return sidebar.Bookmarks(); }
    Sidebar& GetSidebar() { return sidebar; }
    TitleBar& GetTitleBar() { return titleBar; }
    Toolbar& GetToolbar() { return toolbar; }
    NotesPanel& GetNotesPanel() { return notesPanel; }
    StatusBar& GetStatusBar() { return statusBar; }
    CommandPalette& GetCommandPalette() { return commandPalette; }
    ReadingModePicker& GetModePicker() { return modePicker; }
    bool IsNotesVisible() const { return notesVisible; }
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
    void RegisterCommands();
    // Advances the panels' animations by `dt` seconds; true when every one has settled.
    bool AdvanceAnimations(double dt);
    float NotesSlideFraction() const;
    // OnSize with the current client size.
    void Relayout();

    // The notes and bookmarks sidecar of `path`: written when leaving a document, on "save",
    // on every change the panels report and at destruction; read after a successful open.
    void SaveNotes(const std::u16string& path);
    // "Save": commits the note being typed, then saves the open document's sidecar.
    void SaveNotesNow();
    void LoadNotes(const std::u16string& path);
    // The page view's note markers from the notes panel's notes.
    void RefreshNoteMarkers();
    void NotesChanged();

    void ShowPageView(const std::shared_ptr<Document>& opened);
    void RequestThumbnails(int pageCount);
    void OpenFromDialog();
    void OnTilesReady();
    void OnThumbnailReady();
    // The document's background thread loaded the outline or measured more pages.
    void OnDocumentProgress();
    // Starts the open document's background work once (first complete screen or the timer).
    void StartDocumentBackgroundWork();
    void OnSearchReady();
    void RunSearch(const std::u16string& query);
    void CopyZoomToRecords();

    // Key map rules, each true when it took the key.
    bool HandleEditKey(int key);
    // Starts (or restarts) the caret timer while a note is being edited, else stops it.
    void SyncCaretTimer();
    bool HandleCtrlKey(int key, bool shift);
    bool HandleNavigationKey(int key, bool shift);

    // Actions shared by keys, commands and callbacks.
    void ApplyReadingModeChoice(ReadingMode mode);
    void CycleReadingMode();
    void ToggleSidebar();
    void ToggleNotesPanel();
    void ShowNotesPanel();
    void HideNotesPanel();
    void FocusSearch();
    void ToggleBookmark(int page);
    void FitWidth();
    void ZoomAboutCentre(float factor);
    void SetZoom(float zoom);
    void NextPage();
    void PreviousPage();
    void OpenPalette();
    // True when there was a selection to copy.
    bool CopySelection();

    // Members in the order they are made; the destructor takes the pool down first.
    WindowServices* services = nullptr;
    D2DContext d2d;
    std::unique_ptr<ThreadPool> threadPool;
    std::unique_ptr<TileCache> tileCache;
    std::unique_ptr<RenderCoordinator> renderCoordinator;
    std::shared_ptr<Document> document;
    TitleBar titleBar;
    Toolbar toolbar;
    Sidebar sidebar;
    PageView pageView;
    NotesPanel notesPanel;
    StatusBar statusBar;
    CommandPalette commandPalette;
    ReadingModePicker modePicker;
    WindowLayout layout;
    ToolbarState toolbarState;
    StatusInfo statusInfo;
    bool sidebarVisible = true;
    bool backgroundWorkPending = false; // the open document's background work not started yet
    bool notesVisible = false;
    bool fullscreen = false;
    bool chromeRevealed = false; // fullscreen: toolbar and status bar shown
    bool trackingMouse = false;
    std::int64_t paintCounter = 0; // PerfCounter() at the start of the last paint
    std::u16string currentPath;
    NotesStore notesStore;
    // The sidebar's document search; posts WM_SEARCH_READY through `services`.
    std::unique_ptr<SearchRunner> searchRunner;
};

} // namespace Quillmere
