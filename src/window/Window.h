// Window: the application's one top-level window and the owner of everything the user sees:
// the graphics context, the render pipeline (pool, tile cache, coordinator), the open document,
// the page view and the panels, their layout, the records shown by toolbar and status bar, and
// the open file's path. The platform host turns window-system events into the On* handlers
// below in its dispatch order and offers the window-system services through WindowServices.
// UI thread only, except that render workers reach it through RenderHost::PostMessage.
// Coordinates: physical client pixels (the host multiplies event positions by the ratio).
#pragma once

#include "base/Settings.h"
#include "document/Document.h"
#include "document/PageLabels.h"
#include "document/PictureRule.h"
#include "notes/Bookmark.h"
#include "notes/NotesKeeper.h"
#include "render/Bitmap.h"
#include "render/D2DContext.h"
#include "render/RenderCoordinator.h"
#include "render/ThreadPool.h"
#include "render/TileCache.h"
#include "ui/CommandPalette.h"
#include "ui/KeyHelpOverlay.h"
#include "ui/KeyMap.h"
#include "ui/MessageBar.h"
#include "ui/NavigationHistory.h"
#include "ui/NotesPanel.h"
#include "ui/OutlineRows.h"
#include "ui/PageView.h"
#include "ui/PromptBox.h"
#include "ui/ReadingModePicker.h"
#include "ui/SearchRunner.h"
#include "ui/Sidebar.h"
#include "ui/StatusBar.h"
#include "ui/StatusInfo.h"
#include "ui/TitleBar.h"
#include "ui/Toolbar.h"
#include "ui/ToolbarState.h"
#include "window/ReadingStateStore.h"
#include "window/ReloadDebounce.h"
#include "window/WindowLayout.h"
#include "window/WindowServices.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace Quillmere {

struct PrintOutcome; // document/PrintJob.h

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
// A notice in the status bar ("Notes saved") goes after this long (single shot).
inline constexpr int kNoticeTimerId = 4;
inline constexpr int kNoticeTimerPeriodMs = 6000;
// Single shot after a document opened: starts the document's background work (outline, page
// sizes) if the first screen has not completed by then.
inline constexpr int kBackgroundWorkTimerId = 5;
inline constexpr int kBackgroundWorkDelayMs = 1000;
// While the open file is changing on disk: polls its version until it settles (see
// ReloadDebounce), then reloads it.
inline constexpr int kReloadTimerId = 6;
inline constexpr int kReloadPollMs = 100;
// Thumbnails on view arrive in bursts (two renders at a time, or many recolours at once after
// a mode change): their repaint waits until this long after the last frame began (single
// shot) so that a burst is drawn in one frame rather than one frame each; past that, at once.
// A frame painted meanwhile draws them and cancels it.
inline constexpr int kThumbnailRepaintTimerId = 7;
inline constexpr int kThumbnailRepaintDelayMs = 16;
// After a change of colours (a reading mode, the picture rule) the next frame waits until the
// tiles and thumbnails on view are recoloured, so that the whole window changes in one frame
// instead of the chrome first and the pages a few frames later; at most this long (single
// shot), and any input or animation ends the wait at once.
inline constexpr int kRecolourHoldTimerId = 8;
inline constexpr int kRecolourHoldMs = 100;
// A document's first frame, drawn while its first screen (the visible tiles, then the thumbnails
// on view) is still on the workers, waits this long at most for it: the last of it often
// finishes within a few milliseconds of the frame, and a second whole frame for it would show
// the window with gaps first and cost more (the window system must take in the first frame
// before the next).
inline constexpr int kFirstFrameWaitMs = 30;

// Posted by the search runner's thread when the results of the last query are ready; taken on
// the UI thread (WM_APP + 0x67).
inline constexpr std::uint32_t WM_SEARCH_READY = 0x8067;
// Posted by the open document's background thread when its outline is loaded or more page
// sizes are known (WM_APP + 0x68).
inline constexpr std::uint32_t WM_DOCUMENT_PROGRESS = 0x8068;
// Posted by a worker when the text and links of the page under the pointer are loaded
// (WM_APP + 0x69).
inline constexpr std::uint32_t WM_TEXT_READY = 0x8069;

// Caption of the open-failure box; its text names the file and the reason (OpenFailedText).
inline constexpr char16_t kOpenFailedCaption[] =
    u"Quillmere PDF Reader \u2014 Cannot Open Document";
inline constexpr char16_t kProductName[] = u"Quillmere PDF Reader";
// The palette's entries for recent documents start with this ("Open Recent: paper.pdf — ~/x");
// "Open Recent..." opens the palette with it typed, so that only they show.
inline constexpr char16_t kOpenRecentQuery[] = u"Open Recent: ";

// The palette command that turns the recolouring of pictures on and off, and the settings key
// that remembers it (true: pictures and dark pages go through the mode's formula too).
inline constexpr char16_t kRecolourPicturesCommand[] = u"recolour_pictures";
inline constexpr char kRecolourPicturesKey[] = "recolour_pictures";
// The command's label with its state: "Recolour Pictures: Off" while pictures keep their colours.
std::u16string RecolourPicturesLabel(PictureRule rule);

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
    // The user asked to close the window (close button, Ctrl+Q, the window manager): saves the
    // notes; when they could not be saved anywhere, asks whether to save them elsewhere, close
    // without them or stay. False: the window stays open.
    bool OnCloseRequest();
    // The window is being destroyed: saves the notes of the open document and ends the loop,
    // with exit code 0, or 1 when the notes could be saved nowhere (they are then written to
    // standard error and the log, the last places left).
    void OnDestroy();

    // --- Window-system events --------------------------------------------------------------
    void OnSize(std::uint32_t width, std::uint32_t height);
    // One frame. `updateRect` is the area the window system asked for (logged; every pixel
    // is drawn anyway).
    void OnPaint(const RectF& updateRect);
    void OnTimer(int id);
    void OnActivate();
    // The messages posted by workers (WM_TILES_READY, WM_THUMBNAIL_READY, WM_SEARCH_READY,
    // WM_DOCUMENT_PROGRESS, WM_TEXT_READY).
    void OnMessage(std::uint32_t message);
    // Files dropped on the window: the first is opened, the others ignored.
    void OnDropFiles(const std::vector<std::filesystem::path>& paths);
    // The window moved to a screen of another ratio; `width` × `height` is its new physical
    // client size.
    void OnDpiChanged(std::uint32_t dpi, std::uint32_t width, std::uint32_t height);

    // --- Input -------------------------------------------------------------------------------
    // Who takes keys and typed text now: every holder (the key map reads them in its order of
    // precedence), and the first of them, which typed text goes to.
    using KeyFocus = Quillmere::KeyFocus;
    KeyFocusSet HeldKeyFocus() const;
    KeyFocus CurrentKeyFocus() const;
    // One key press as the window system delivers it: the key, then the text it types. The text
    // goes only where the key went: a key that closes an overlay or moves the focus (Escape or
    // Enter in the palette, Escape in the search box) types nothing into what lies under it.
    // Ctrl combinations type nothing. True when the key or its text was taken.
    bool OnKeyPress(int key, KeyModifiers modifiers, std::u16string_view text);
    // A key let go. Releasing ` ends the peek at the original colours.
    void OnKeyRelease(int key);
    // The window lost the keyboard: a held key will not be released here.
    void OnKeyboardLost();
    // True while ` is held over the page: the pages are shown in Original colours.
    bool IsPeeking() const { return peeking; }
    // True when the key was handled: the key map's command (DecideKey) for the focus held now,
    // carried out.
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
    // the previous document, title and path as they were and shows the warning box naming the
    // file and the reason. An encrypted document asks for its password first (three tries,
    // Escape cancels); the current document stays until it opens.
    // `path` is the file system's own bytes, shown as text only in the title and messages.
    void OpenFile(const std::filesystem::path& path);
    // The same with `opened`, the document already opened from `path` elsewhere (the command
    // line's, opened while the window system started); null: opened here as above.
    void OpenFile(const std::filesystem::path& path, std::shared_ptr<Document> opened);
    // "<file name> could not be opened: <reason>."
    static std::u16string OpenFailedText(const std::filesystem::path& path, OpenFailure failure);
    void SetFullscreen(bool on);
    // Ctrl+Shift+N: a note holding the page view's selected text, on the selection's page (or
    // "Note on page N" on the current page), the notes panel shown; saved at once.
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
    const std::filesystem::path& CurrentPath() const { return currentPath; }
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
    MessageBar& GetMessageBar() { return messageBar; }
    PromptBox& GetPromptBox() { return promptBox; }
    KeyHelpOverlay& GetKeyHelp() { return keyHelp; }
    // Every panel by name with the text formats it holds now (the DPI change remakes them all).
    struct PanelFormats {
        const char* name;
        std::vector<const TextFormat*> formats;
    };
    std::vector<PanelFormats> PanelTextFormats();
    NotesKeeper& GetNotesKeeper() { return notesKeeper; }
    bool IsNotesVisible() const { return notesVisible; }
    RenderCoordinator* Coordinator() const { return renderCoordinator.get(); }
    ThreadPool* Workers() const { return threadPool.get(); }
    TileCache* Tiles() const { return tileCache.get(); }
    bool IsFullscreen() const { return fullscreen; }
    bool IsSidebarVisible() const { return sidebarVisible; }
    // The width the sidebar's edge was dragged to (DIPs; 0 while it takes its share).
    float SidebarWidth() const { return sidebarWidth; }
    bool IsChromeRevealed() const { return chromeRevealed; }

    // The paint's time step: `seconds` clamped to [0.001, 0.05] so that a stalled frame never
    // makes an animation jump.
    static double ClampTimeStep(double seconds);
    // "<file name> — Quillmere PDF Reader" for the file-name part of `path`.
    static std::u16string TitleForPath(const std::filesystem::path& path);

    // --- Reading comforts (WindowReading.cpp) ---------------------------------------------------
    // Where the open document is left (page and place, zoom mode, sidebar tab), as stored
    // for it on leaving it.
    ReadingState CurrentReadingState() const;
    // Stores where the open document is left; a failure is told in the status bar.
    void RememberReadingState();
    // Ctrl+G and "Go to Page": the prompt for a page number or label. Nothing without a document.
    void OpenGoToPage();
    bool IsGoToPageOpen() const { return goToPageOpen; }
    // The settings file the window reads at creation and writes on changes and at close (the
    // entry point keeps the window's placement and the oversampling in it too).
    Settings& GetSettings() { return settings; }

    // The open document's page labels (numbers when it defines none).
    const PageLabels& GetPageLabels() const { return pageLabels; }
    // Alt+Left / Alt+Right and the mouse's back and forward buttons: the place before the last
    // jump, and back again. Nothing when there is none.
    void NavigateBack();
    void NavigateForward();
    // The watcher saw the open file (or its folder) change: the reload waits for it to settle.
    void OnFileChanged();
    // Opens the open file again in place of the document shown, keeping page, place, zoom,
    // sidebar tab and notes; a file that does not open (caught half-written) leaves the
    // document shown and says why in the status bar. True when it was reloaded.
    bool ReloadDocument();
    const NavigationHistory& History() const { return history; }
    // Ctrl+W and "Close Document": saves the notes (asking, as closing the window does, when
    // they can be saved nowhere; the document stays if the user says so), keeps the place,
    // and shows the start screen. Nothing without a document.
    void CloseDocument();
    // Ctrl+Q and "Quit": closes the window as its close button does.
    void QuitFromCommand();
    // The start screen's recent row `index` (a click or its digit): opens it, or, when its
    // file is gone, removes it from the list and says so.
    void OpenRecent(int index);
    // The documents the start screen lists, newest first (read again when it is next drawn).
    const std::vector<std::filesystem::path>& RecentPaths() const { return recentPaths; }

    // --- Printing (WindowPrint.cpp) --------------------------------------------------------------
    // Ctrl+P and "Print...": the desktop's print dialog for the open document, which prints in
    // the background. Without a document, or while a job is printing, says so instead.
    void Print();
    // A print job ended: "Printed N pages" or "Printing cancelled" in the status bar, a failure
    // in plain words in the message band.
    void OnPrintFinished(const PrintOutcome& outcome);

  private:
    // Reads the recent documents again for the start screen and the palette.
    void RefreshRecent();
    // The palette's "Open Recent: <name>" entries, made again from the list.
    void RefreshRecentCommands();
    // Before the open document is left by closing: the notes saved, or, when they can be saved
    // nowhere, the user's choice of another place or of leaving without them. False: stay.
    bool SettleUnsavedNotes();
    // Puts the open document back where it was left, if it was read before.
    void RestoreReadingState();
    // Enter in the go-to prompt: goes to the page `text` names, or says in the prompt that
    // there is none.
    void GoToPageEntered(const std::u16string& text);
    // The status bar's label for `page` (empty when it is just the page's number).
    void ShowPageLabel(int page);
    // A jump is about to leave the current place: Back will return to it.
    void RecordJump();
    // Ctrl+9, "Fit Page" and the toolbar: the whole current page in view.
    void FitPage();
    // Watches the open file for changes, its current version being the one shown.
    void WatchOpenFile();
    // A tick of the reload timer.
    void PollReload();
    // The reading mode and whether the sidebar shows, from the settings read at creation.
    void ApplyRememberedSettings();
    // Writes them back (at close).
    void RememberSettings();

    void UpdateLayout();
    void DrawAll(DeviceContext* dc);
    // Calls `visit(name, panel)` for every panel, in the order they are made; the one list
    // that creation, the DPI change and PanelTextFormats follow.
    template <class Visit> void ForEachPanel(Visit&& visit);
    // Binds every panel to the graphics context and has it make its text formats at the
    // context's scale: at creation and after every DPI change.
    void InitPanels();
    void InstallCallbacks();
    void RegisterCommands();
    // Advances the panels' animations by `dt` seconds; true when every one has settled.
    bool AdvanceAnimations(double dt);
    float NotesSlideFraction() const;
    // OnSize with the current client size.
    void Relayout();

    // The open document's notes and bookmarks, kept by `notesKeeper`: written when leaving a
    // document, on "save", on every change the panels report and at destruction; read after a
    // successful open. Lists merged with changes made elsewhere are shown at once.
    void SaveNotes();
    // "Save": commits the note being typed, then saves; true when the notes are on disk.
    bool SaveNotesNow();
    // Ctrl+S and the palette's "save": saves, and says in the status bar that it worked.
    void SaveFromCommand();
    // Where the open and export dialogs start: the folder last chosen in one of them, else the
    // open document's folder, else the system's choice.
    std::filesystem::path DialogFolder() const;
    void RememberDialogFolder(const std::filesystem::path& chosenPath);
    void LoadNotes(const std::filesystem::path& path);
    // Puts what the keeper had to say into the window: warnings in the message bar, notices
    // in the status bar.
    void ShowNotesMessages(const std::vector<NotesMessage>& messages);
    void ShowNotice(std::u16string text);
    void ShowFailure(std::u16string text);
    // The page view's note markers from the notes panel's notes.
    void RefreshNoteMarkers();
    void NotesChanged();

    // The window's title, in the window system and in the title bar.
    void SetTitle(const std::u16string& title);
    // Nothing of the document being left lingers: its search and hits, the places of its
    // jumps, its selection, the hovered link, its outline and the sidebar's scroll.
    void ForgetDocumentView();
    // The toolbar's and status bar's page records for the document now shown (`pageCount`
    // pages, at its first page; no document: none).
    void SetPageRecords(int pageCount);
    void ShowPageView(const std::shared_ptr<Document>& opened);
    // Makes `opened` (open and unlocked) the document shown, leaving the current one.
    void AdoptDocument(std::shared_ptr<Document> opened, const std::filesystem::path& path);
    void AskForPassword(std::shared_ptr<Document> locked, const std::filesystem::path& path);
    void OnPasswordEntered(const std::u16string& password);
    void ShowOpenFailure(const std::filesystem::path& path, OpenFailure failure);
    void RequestThumbnails(int pageCount);
    // After the colours changed: asks for the thumbnails on view again at once and holds the
    // next frame until the view is recoloured (see kRecolourHoldTimerId).
    void ShowRecolouredView();
    // How far the tiles and thumbnails on view are from the current colours: all in them, the
    // rest on their way (a held frame would end with the view whole, not at the hold's time
    // limit), or some with no job for them.
    RenderCoordinator::Progress RecolourProgress();
    // Ends the hold (when there is one) and repaints.
    void ReleaseHeldFrame();
    // Ends the hold once everything on view is in the current colours (a tile or thumbnail
    // arrived).
    void ReleaseHeldFrameOnceRecoloured();
    void OpenFromDialog();
    // Takes in the finished tiles; `intoThisFrame` when the frame being drawn shows them.
    void OnTilesReady(bool intoThisFrame = false);
    void OnThumbnailReady();
    // Shows the thumbnails that arrived for rows on view (see kThumbnailRepaintTimerId).
    void RepaintForThumbnails();
    // The document's background thread loaded the outline or measured more pages.
    void OnDocumentProgress();
    // Starts the open document's background work once (first complete screen or the timer).
    void StartDocumentBackgroundWork();
    // The document's first frame: waits for the rest of its first screen on the workers (see
    // kFirstFrameWaitMs) and takes it in, drawing the sidebar again when thumbnails came. Once
    // a document.
    void AwaitFirstScreen(DeviceContext* dc);
    // Takes in the finished thumbnails, without a repaint; true when one is for a row on view.
    bool TakeThumbnails();
    void OnSearchReady();
    void RunSearch(const std::u16string& query);
    // Shows hit `index` of the search as the current one, in the page view and the list.
    void GoToSearchHit(int index);
    void CopyZoomToRecords();

    // Carries out the key map's `command` for `key`; true when the key was taken (an overlay's
    // or field's own keys go to it; Ctrl+C without a selection and an Escape with nothing to
    // close are not taken).
    bool RunCommand(Command command, int key, KeyModifiers modifiers);
    // The commands that are actions of the window, run by keys and by the palette alike.
    void RunAction(Command command);
    // Escape on the page: the first of message band, notes panel, fullscreen, selection and
    // search hits that is there goes; false when none is.
    bool EscapeOnPage();
    void OpenKeyHelp();
    // Starts (or restarts) the caret timer while a note is being edited, else stops it.
    void SyncCaretTimer();

    // Actions shared by keys, commands and callbacks.
    void ApplyReadingModeChoice(ReadingMode mode);
    // The "Recolour pictures" choice: read from the settings at start, flipped by the palette
    // command (shown with its state) and written back at once.
    void LoadPictureRule();
    void TogglePictureRule();
    // Shows the pages in Original colours (on) or back in the mode (off); the interface keeps
    // the mode's colours.
    void SetPeek(bool on);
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
    // Opens the palette with `query` already typed (empty: every command).
    void OpenPalette(std::u16string query = {});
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
    KeyHelpOverlay keyHelp;
    WindowLayout layout;
    ToolbarState toolbarState;
    StatusInfo statusInfo;
    bool sidebarVisible = true;
    float sidebarWidth = 0.0f;            // DIPs the reader dragged it to; 0: a share of the window
    bool draggingSidebarEdge = false;     // a press on the sidebar's edge is held
    bool backgroundWorkPending = false;   // the open document's background work not started yet
    bool firstFrameAwaitsScreen = false;  // the document's first frame is still to be drawn
    bool thumbnailArrivals = false;       // inside TakeThumbnails: see kThumbnailRepaintTimerId
    bool thumbnailRepaintPending = false; // kThumbnailRepaintTimerId running
    bool thumbnailsArrivedOnView = false; // inside TakeThumbnails: one arrived for a row on view
    bool frameHeldForRecolour = false;    // see kRecolourHoldTimerId
    bool notesVisible = false;
    bool fullscreen = false;
    bool chromeRevealed = false; // fullscreen: toolbar and status bar shown
    bool trackingMouse = false;
    std::int64_t paintCounter = 0; // PerfCounter() at the start of the last paint
    std::filesystem::path currentPath;
    NotesKeeper notesKeeper;
    MessageBar messageBar;
    PromptBox promptBox;
    // An encrypted document waiting for its password, its path and the tries made.
    std::shared_ptr<Document> pendingDocument;
    std::filesystem::path pendingPath;
    int passwordTries = 0;
    std::filesystem::path lastDialogFolder; // folder of the last path chosen in a dialog
    bool notesDiscarded = false; // the user chose to close without notes that could not be saved
    Settings settings{Settings::DefaultPath()};
    ReadingStateStore readingStates{ReadingStateStore::DefaultPath()};
    PageLabels pageLabels;     // of the open document
    bool goToPageOpen = false; // the prompt box asks for a page, not a password
    NavigationHistory history; // places left by jumps in the open document
    ReloadDebounce reloadDebounce;
    PictureRule pictureRule = PictureRule::Natural; // pictures and dark pages keep their colours
    bool peeking = false;                           // ` held: pages in Original colours
    // The start screen's recent documents, newest first; read again when it is next drawn.
    std::vector<std::filesystem::path> recentPaths;
    bool recentStale = true;
    // The sidebar's document search; posts WM_SEARCH_READY through `services`.
    std::unique_ptr<SearchRunner> searchRunner;
};

} // namespace Quillmere
