// Window: creation and destruction, resizing and layout, painting and the drawing order, the
// animation and tooltip timers, DPI changes, the render-ready messages, dropped files,
// fullscreen, opening documents, the notes sidecar, and the routing of keys, characters and the
// pointer to the overlays, the chrome, the side panels and the page view.
#include "window/Window.h"

#include "app/Clock.h"
#include "app/Logger.h"
#include "app/PathText.h"
#include "app/StringConv.h"
#include "notes/NotesExport.h"
#include "notes/NotesStore.h"
#include "ui/TextSelection.h"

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
constexpr float kPaletteZoomIn = 1.25f;       // "zoom_in" and Ctrl++
constexpr float kPaletteZoomOut = 0.8f;       // "zoom_out" and Ctrl+-

std::uint64_t FileSizeOf(const std::filesystem::path& path) {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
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
    searchRunner.reset(); // its thread posts through `services`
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
    // reading-mode picker.
    titleBar.Init(&d2d);
    toolbar.Init(&d2d);
    sidebar.Init(&d2d);
    pageView.Init(&d2d, services);
    notesPanel.Init(&d2d);
    statusBar.Init(&d2d);
    modePicker.Init(&d2d);
    messageBar.Init(&d2d);
    promptBox.Init(&d2d);

    searchRunner = std::make_unique<SearchRunner>([this] { PostMessage(WM_SEARCH_READY); });
    threadPool = std::make_unique<ThreadPool>();
    tileCache =
        std::make_unique<TileCache>(TileCache::kDefaultTileBudget, TileCache::kDefaultRecentBudget);
    renderCoordinator =
        std::make_unique<RenderCoordinator>(this, threadPool.get(), tileCache.get());
    pageView.SetRenderPipeline(renderCoordinator.get(), tileCache.get());
    pageView.SetFallbackMode(toolbarState.mode);
    if (services) services->SetInterfaceMode(toolbarState.mode);
    LoadPictureRule();
    InstallCallbacks();

    commandPalette.Init(&d2d);
    RegisterCommands();

    paintCounter = PerfCounter();
    LogInfo("Window::OnCreate complete");
    return 0;
}

void Window::InstallCallbacks() {
    // Sidebar.
    sidebar.onNavigate = [this](int page) { pageView.GetViewport().GoToPage(page); };
    sidebar.onSearchResult = [this](int index, int, const PageRect&) {
        pageView.GetViewport().GoToSearchResult(index);
    };
    sidebar.onQueryChanged = [this](const std::u16string& query) { RunSearch(query); };
    sidebar.onBookmarksChanged = [this] { SaveNotes(); };
    sidebar.onInvalidate = [this] { Invalidate(); };
    sidebar.onThumbnailsWanted = [this](std::vector<int> pages, int width, int height) {
        if (renderCoordinator) renderCoordinator->RequestThumbnails(std::move(pages), width, height);
    };

    // Notes panel.
    notesPanel.onAddNote = [this] { AddNote(); };
    notesPanel.onNoteDeleted = [this](std::uint64_t) { NotesChanged(); };
    notesPanel.onNotesChanged = [this] { NotesChanged(); };
    notesPanel.onNavigate = [this](int page) { pageView.GetViewport().GoToPage(page); };
    notesPanel.onExport = [this] { ExportNotes(); };
    notesPanel.onInvalidate = [this] { Invalidate(); };
    messageBar.onInvalidate = [this] { Invalidate(); };
    promptBox.onInvalidate = [this] { Invalidate(); };
    promptBox.onSubmit = [this](const std::u16string& text) { OnPasswordEntered(text); };
    promptBox.onCancel = [this] {
        if (!pendingDocument) return;
        pendingDocument.reset();
        ShowOpenFailure(pendingPath, OpenFailure::PasswordCancelled);
    };

    // Page view: links and note markers.
    pageView.onOpenUri = [this](const std::u16string& uri) { OpenUri(uri); };
    pageView.onLinkPage = [this](int page) { pageView.GetViewport().GoToPage(page); };
    pageView.onNoteMarker = [this](int) {
        if (!notesVisible) ShowNotesPanel();
    };
    pageView.onSetCursor = [this](PointerShape shape) {
        if (!services) return;
        services->SetCursor(shape == PointerShape::Hand    ? CursorShape::Hand
                            : shape == PointerShape::IBeam ? CursorShape::IBeam
                                                           : CursorShape::Arrow);
    };

    // Toolbar.
    toolbar.onOpen = [this] { OpenFromDialog(); };
    toolbar.onZoom = [this](float zoom) { SetZoom(zoom); };
    toolbar.onReadingModes = [this](const RectF& anchor) {
        modePicker.ToggleAt(anchor, static_cast<float>(d2d.PhysicalWidth()),
                            static_cast<float>(d2d.PhysicalHeight()));
        Invalidate();
    };
    // Reading-mode picker.
    modePicker.onModeSelected = [this](ReadingMode mode) {
        ApplyReadingModeChoice(mode);
        modePicker.Close();
    };
    modePicker.onInvalidate = [this] { Invalidate(); };
    toolbar.onToggleSidebar = [this] { ToggleSidebar(); };
    toolbar.onToggleNotes = [this] { ToggleNotesPanel(); };
    toolbar.onSettings = [this] { OpenPalette(); };
    toolbar.onPreviousPage = [this] { PreviousPage(); };
    toolbar.onNextPage = [this] { NextPage(); };
    toolbar.onScheduleTick = [this](int delayMs) {
        if (services) services->StartTimer(kTooltipTimerId, std::max(delayMs, 1));
    };

    // Title bar buttons act through the window system.
    titleBar.onMinimize = [this] {
        if (services) services->Minimize();
    };
    titleBar.onMaximizeRestore = [this] {
        if (services) services->ToggleMaximize();
    };
    titleBar.onClose = [this] {
        if (services) services->Close();
    };

    // Page view page and zoom.
    Viewport& viewport = pageView.GetViewport();
    viewport.onPageChanged = [this](int page) {
        toolbarState.currentPage = page;
        statusInfo.currentPage = page;
        sidebar.SetCurrentPage(page);
        Invalidate();
    };
    viewport.onZoomChanged = [this](float zoom) {
        toolbarState.zoom = zoom;
        statusInfo.zoom = zoom;
    };

    commandPalette.onInvalidate = [this] { Invalidate(); };
}

void Window::RegisterCommands() {
    struct Entry {
        const char16_t* id;
        const char16_t* label;
        const char16_t* shortcut;
        const char16_t* icon;
        std::function<void()> action;
    };
    const Entry entries[] = {
        {u"open", u"Open Document...", u"Ctrl+O", u"\uE8E5", [this] { OpenFromDialog(); }},
        {u"dark_mode", u"Toggle Dark Mode", u"Ctrl+D", u"\uE793", [this] { CycleReadingMode(); }},
        {u"fit_width", u"Fit to Width", u"Ctrl+0", u"\uE9E9", [this] { FitWidth(); }},
        {u"zoom_in", u"Zoom In", u"Ctrl++", u"\uE1A3", [this] { ZoomAboutCentre(kPaletteZoomIn); }},
        {u"zoom_out", u"Zoom Out", u"Ctrl+-", u"\uE1D6",
         [this] { ZoomAboutCentre(kPaletteZoomOut); }},
        {u"sidebar", u"Toggle Sidebar", u"Ctrl+B", u"\uE70B", [this] { ToggleSidebar(); }},
        // No key shows or hides the panel (Ctrl+Shift+N adds a note), so none is shown.
        {u"notes", u"Toggle Notes Panel", u"", u"\uE70D",
         [this] { ToggleNotesPanel(); }},
        {u"find", u"Find in Document", u"Ctrl+F", u"\uE721", [this] { FocusSearch(); }},
        {u"bookmark", u"Toggle Bookmark on Page", u"Ctrl+Shift+B", u"\uE734",
         [this] { ToggleBookmark(pageView.GetViewport().CurrentPage()); }},
        {u"save", u"Save Notes & Bookmarks", u"Ctrl+S", u"\uE74E", [this] { SaveFromCommand(); }},
        {u"export_notes", u"Export Notes to Text File", u"Ctrl+Shift+E", u"\uE74B",
         [this] {
             if (notesPanel.onExport) notesPanel.onExport();
         }},
        {u"next_page", u"Next Page", u"PgDn", u"\uE76C", [this] { NextPage(); }},
        {u"prev_page", u"Previous Page", u"PgUp", u"\uE76B", [this] { PreviousPage(); }},
        {u"fullscreen", u"Toggle Fullscreen", u"F11", u"\uE740",
         [this] { SetFullscreen(!fullscreen); }},
    };
    for (const Entry& e : entries)
        commandPalette.AddCommand(PaletteCommand{e.id, e.label, e.shortcut, e.icon, e.action});
    commandPalette.AddCommand(PaletteCommand{kRecolourPicturesCommand,
                                             RecolourPicturesLabel(pictureRule), u"", u"\uEB9F",
                                             [this] { TogglePictureRule(); }});
    // The peek is a held key, not a command: the palette says where it is.
    commandPalette.AddCommand(
        PaletteCommand{u"peek_original", u"Peek at Original Colours", u"Hold `", u"\uE706", [this] {
                           ShowNotice(u"Hold ` over the page to see it in its original colours");
                       }});
}

bool Window::OnCloseRequest() {
    // A note still being typed is kept: committed as by Tab, then saved with the rest.
    SaveNotesNow();
    if (currentPath.empty() || notesKeeper.AllSaved() || !services) return true;
    const std::u16string name = FileNameText(currentPath);
    for (;;) {
        const UnsavedNotesChoice choice = services->AskAboutUnsavedNotes(
            u"The notes and bookmarks of " + name +
            u" could not be saved beside it nor in the notes folder. Save them to another "
            u"place before closing?");
        if (choice == UnsavedNotesChoice::Cancel) return false;
        if (choice == UnsavedNotesChoice::Discard) {
            LogWarn("Closing without the notes of %s, as the user chose", ToUtf8(name).c_str());
            notesDiscarded = true;
            return true;
        }
        const std::filesystem::path target =
            services->ShowSaveNotesDialog(name + u".quillmere_notes.json");
        if (target.empty()) continue;
        const SaveReport copy = notesKeeper.SaveCopyTo(
            target, NotesAndBookmarks{notesPanel.GetNotes(), sidebar.Bookmarks()});
        if (copy.ok) return true;
        services->ShowWarning(u"The notes could not be saved to " + PathText(target) + u": " +
                                  FromUtf8(copy.reason) + u".",
                              kProductName);
    }
}

void Window::OnDestroy() {
    // A note still being typed is kept: committed as by Tab, then saved with the rest.
    SaveNotesNow();
    int exitCode = 0;
    if (!currentPath.empty() && !notesKeeper.AllSaved() && !notesDiscarded) {
        // No file could take them: the log and standard error are what is left.
        LogError("Notes of %s could not be saved anywhere; their contents follow:\n%s",
                 PathTextUtf8(currentPath).c_str(),
                 NotesStore::Serialize(notesPanel.GetNotes(), sidebar.Bookmarks()).c_str());
        exitCode = 1;
    }
    if (services) services->Quit(exitCode);
}

// --- Notes -------------------------------------------------------------------------------

void Window::SaveNotes() {
    if (currentPath.empty()) return;
    const NoteEditor& editor = notesPanel.Editor();
    std::optional<std::uint64_t> editingId;
    if (editor.IsEditing() && editor.Index() < static_cast<int>(notesPanel.GetNotes().size()))
        editingId = notesPanel.GetNotes()[static_cast<std::size_t>(editor.Index())].id;
    std::vector<NotesMessage> messages;
    NotesSaveOutcome outcome = notesKeeper.Save(
        NotesAndBookmarks{notesPanel.GetNotes(), sidebar.Bookmarks()}, editingId, messages);
    if (outcome.adopted) {
        // Changes made elsewhere were merged in: show what is now on disk.
        notesPanel.ReplaceNotesKeepingEdit(std::move(outcome.adopted->notes));
        sidebar.SetBookmarks(std::move(outcome.adopted->bookmarks));
        RefreshNoteMarkers();
        Invalidate();
    }
    ShowNotesMessages(messages);
}

bool Window::SaveNotesNow() {
    // The note being typed is part of what is saved; committing its text saves already.
    if (!notesPanel.CommitEdit()) SaveNotes();
    return notesKeeper.AllSaved();
}

void Window::LoadNotes(const std::filesystem::path& path) {
    std::vector<NotesMessage> messages;
    NotesAndBookmarks loaded = notesKeeper.Open(path, messages);
    sidebar.SetBookmarks(std::move(loaded.bookmarks));
    notesPanel.SetNotes(std::move(loaded.notes));
    RefreshNoteMarkers();
    ShowNotesMessages(messages);
    // Notes that had to be kept elsewhere go back beside the document when it can take them.
    if (notesKeeper.HoldsFallback()) SaveNotes();
}

void Window::ShowNotesMessages(const std::vector<NotesMessage>& messages) {
    for (const NotesMessage& message : messages) {
        if (message.kind == NotesMessage::Kind::Warning)
            ShowFailure(message.text);
        else
            ShowNotice(message.text);
    }
}

void Window::ShowNotice(std::u16string text) {
    LogInfo("Notice: %s", ToUtf8(text).c_str());
    statusInfo.notice = std::move(text);
    if (services) services->StartTimer(kNoticeTimerId, kNoticeTimerPeriodMs);
    Invalidate();
}

void Window::ShowFailure(std::u16string text) {
    LogWarn("Told the user: %s", ToUtf8(text).c_str());
    messageBar.Show(std::move(text));
    Invalidate();
}

void Window::RefreshNoteMarkers() {
    std::vector<int> pages;
    pages.reserve(notesPanel.GetNotes().size());
    for (const Note& note : notesPanel.GetNotes())
        pages.push_back(note.page);
    pageView.SetNoteMarkers(pages);
}

void Window::NotesChanged() {
    RefreshNoteMarkers();
    SaveNotes();
    Invalidate();
}

void Window::AddNote() {
    // Without a document there is no page to put a note on.
    if (!document) return;
    const bool wasShown = notesPanel.IsShown();
    notesPanel.AddNote(pageView.PageForNewNote(), pageView.SelectedText());
    if (!wasShown) {
        // The panel showed itself; the window follows and lets it slide in.
        notesVisible = true;
        toolbarState.notesOn = true;
        if (services) services->StartTimer(kAnimationTimerId, kAnimationTimerPeriodMs);
        Relayout();
    }
    SyncCaretTimer(); // the new note is being edited: its caret blinks
    Invalidate();
}

void Window::ExportNotes() {
    notesPanel.CommitEdit(); // the note being typed goes into the export too
    const std::vector<Note>& notes = notesPanel.GetNotes();
    if (notes.empty() || !services) return;
    const std::filesystem::path target =
        services->ShowSaveDialog(DialogFolder(), SuggestedExportName(currentPath));
    if (target.empty()) return;
    RememberDialogFolder(target);
    std::string reason;
    if (!ExportNotesTo(target, currentPath, notes, &reason)) {
        ShowFailure(u"The notes could not be exported to " + PathText(target) + u": " +
                    FromUtf8(reason) + u".");
        return;
    }
    ShowNotice(u"Exported " + FromUtf8(std::to_string(notes.size())) +
               (notes.size() == 1 ? u" note to " : u" notes to ") + PathText(target));
}

std::filesystem::path Window::DialogFolder() const {
    if (!lastDialogFolder.empty()) return lastDialogFolder;
    return currentPath.parent_path();
}

void Window::RememberDialogFolder(const std::filesystem::path& chosenPath) {
    if (chosenPath.has_parent_path()) lastDialogFolder = chosenPath.parent_path();
}

void Window::SaveFromCommand() {
    if (currentPath.empty()) return;
    const bool beside = SaveNotesNow() && !notesKeeper.HoldsFallback();
    if (beside) ShowNotice(u"Notes and bookmarks saved");
    // Otherwise the message bar already says where they went, or that they could not be saved.
}

// --- Size, layout, paint -----------------------------------------------------------------

void Window::OnSize(std::uint32_t width, std::uint32_t height) {
    DeviceContext* dc = d2d.GetDeviceContext();
    LogInfo("Window::OnSize(%u, %u) - d2d valid: %d", width, height, dc ? 1 : 0);
    if (width == 0 || height == 0 || !dc) return;
    d2d.Resize(width, height);
    const float w = static_cast<float>(width);
    const float s = d2d.Dpr();
    titleBar.SetSize(w, s);
    toolbar.SetSize(w, s);
    // The sidebar and the notes panel take their height from the rectangle at each draw.
    statusBar.SetSize(w, s);
    UpdateLayout();
    toolbar.SetTop(layout.toolbarRect.top);
    pageView.Resize(layout.pageViewRect, s);
    Invalidate();
}

void Window::Relayout() {
    OnSize(d2d.PhysicalWidth(), d2d.PhysicalHeight());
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
    // The notes panel places itself: its left edge follows its slide.
    layout.notesRect =
        notesPanel.PanelRect(in.width, layout.notesRect.top, layout.notesRect.bottom);
}

float Window::NotesSlideFraction() const {
    return notesPanel.SlideFraction();
}

double Window::ClampTimeStep(double seconds) {
    return std::clamp(seconds, 0.001, 0.05);
}

bool Window::AdvanceAnimations(double dt) {
    const NotesAnimationStep step = notesPanel.AdvanceAnimation(static_cast<float>(dt));
    if (step.changed) Invalidate();
    return step.settled;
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
    const bool settled = AdvanceAnimations(dt);
    if (settled && services) services->StopTimer(kAnimationTimerId);

    UpdateLayout(); // the page view takes its (sliding) rectangle at Draw, at the same zoom
    // Once nothing slides, a page view rectangle that changed is a real resize: the pages are
    // fitted to it once, not on every frame of the slide.
    if (settled && !(pageView.GetViewport().Rect() == layout.pageViewRect))
        pageView.Resize(layout.pageViewRect, d2d.Dpr());
    d2d.BeginFrame(); // identity transform, cleared to the mode's background
    DrawAll(dc);
    d2d.EndFrame(); // logs a failure; the frame is then not shown and nothing is recreated
}

void Window::DrawAll(DeviceContext* dc) {
    const float width = static_cast<float>(d2d.PhysicalWidth());
    const float height = static_cast<float>(d2d.PhysicalHeight());
    pageView.Draw(dc, layout.pageViewRect); // also requests the missing visible tiles
    messageBar.Draw(dc, layout.pageViewRect);
    const PageViewFrameStats& frame = pageView.LastFrame();
    if (frame.visibleTiles > 0 && frame.tilesMissing == 0) StartDocumentBackgroundWork();
    if (sidebarVisible) sidebar.Draw(dc, layout.sidebarRect);
    if (notesPanel.IsVisible()) notesPanel.Draw(dc, layout.notesRect);
    const bool chromeShown = !fullscreen || chromeRevealed;
    if (chromeShown) toolbar.Draw(dc, layout.toolbarRect.top, toolbarState);
    if (chromeShown) {
        statusInfo.noteCount = static_cast<int>(notesPanel.GetNotes().size());
        statusBar.Draw(dc, layout.statusBarRect.top, statusInfo);
    }
    if (!fullscreen) titleBar.Draw(dc, width);
    if (commandPalette.IsOpen()) commandPalette.Draw(dc, width, height);
    if (modePicker.IsOpen()) modePicker.Draw(dc);
    if (promptBox.IsOpen()) promptBox.Draw(dc, width, height);
}

void Window::OnTimer(int id) {
    if (id == kBackgroundWorkTimerId) {
        StartDocumentBackgroundWork(); // the first screen took too long to wait for
        return;
    }
    if (id == kTooltipTimerId) {
        // Single shot: the toolbar asks again when it needs another tick.
        if (services) services->StopTimer(kTooltipTimerId);
        if (toolbar.Tick(TickCount64())) Invalidate();
        return;
    }
    if (id == kCaretTimerId) {
        // The panel repaints itself when the caret changed; with no edit the timer ends.
        if (!notesPanel.NextCaretPhase() && services) services->StopTimer(kCaretTimerId);
        return;
    }
    if (id == kNoticeTimerId) {
        if (services) services->StopTimer(kNoticeTimerId);
        statusInfo.notice.clear();
        Invalidate();
        return;
    }
    if (id != kAnimationTimerId) return;
    Invalidate();
    if (services) services->PaintNow();
}

void Window::SyncCaretTimer() {
    if (!services) return;
    if (notesPanel.Editor().IsEditing())
        services->StartTimer(kCaretTimerId, kCaretTimerPeriodMs);
    else
        services->StopTimer(kCaretTimerId);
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
    else if (message == WM_SEARCH_READY)
        OnSearchReady();
    else if (message == WM_DOCUMENT_PROGRESS)
        OnDocumentProgress();
}

void Window::RunSearch(const std::u16string& query) {
    if (searchRunner && searchRunner->Submit(document, query)) return;
    // An empty query (or no document): no results, at once.
    sidebar.ClearSearchResults();
    pageView.GetViewport().SetSearchResults({});
    Invalidate();
}

void Window::OnSearchReady() {
    if (!searchRunner) return;
    std::optional<SearchOutcome> outcome = searchRunner->TakeResults();
    if (!outcome) return;
    // Results of a query the box no longer holds are refused by the sidebar and not shown.
    if (sidebar.SetSearchResults(outcome->query, outcome->results)) {
        LogInfo("Search: %zu results for \"%s\"", outcome->results.size(),
                ToUtf8(outcome->query).c_str());
        pageView.GetViewport().SetSearchResults(std::move(outcome->results));
    }
    Invalidate();
}

void Window::OnTilesReady() {
    if (!renderCoordinator || !d2d.GetDeviceContext() || !tileCache) return;
    renderCoordinator->ProcessCompletedTiles(&d2d); // invalidates when it stored any
}

void Window::StartDocumentBackgroundWork() {
    if (!backgroundWorkPending) return;
    backgroundWorkPending = false;
    if (services) services->StopTimer(kBackgroundWorkTimerId);
    if (document) document->StartBackgroundWork([this] { PostMessage(WM_DOCUMENT_PROGRESS); });
}

void Window::OnDocumentProgress() {
    if (!document) return;
    if (auto outline = document->TakeOutline()) sidebar.SetOutlineRows(FlattenOutline(*outline));
    pageView.SyncPageSizes();
}

void Window::OnThumbnailReady() {
    if (!renderCoordinator) return;
    for (auto& [page, bitmap] : renderCoordinator->ProcessCompletedThumbnails(&d2d)) {
        // A bitmap for a page without a slot is released by the sidebar.
        sidebar.SetThumbnailBitmap(page, std::move(bitmap));
    }
}

// --- Files -----------------------------------------------------------------------------------

void Window::OnDropFiles(const std::vector<std::filesystem::path>& paths) {
    if (paths.empty() || paths.front().empty()) return;
    OpenFile(paths.front());
}

std::u16string Window::TitleForPath(const std::filesystem::path& path) {
    return ComposeWindowTitle(DocumentFileName(PathText(path)));
}

void Window::OpenFile(const std::filesystem::path& path) {
    LogInfo("Opening file: %s", PathTextUtf8(path).c_str());

    // The document is opened before anything of the current one is touched: a path that does
    // not open changes neither the title, nor currentPath (so the notes of the document still
    // shown are never saved beside the failed path), nor the document.
    auto opened = std::make_shared<Document>();
    if (!opened->Open(path)) {
        if (opened->LastFailure() == OpenFailure::NeedsPassword) {
            AskForPassword(std::move(opened), path);
            return;
        }
        LogWarn("Failed to open document: %s", PathTextUtf8(path).c_str());
        ShowOpenFailure(path, opened->LastFailure());
        return;
    }
    AdoptDocument(std::move(opened), path);
}

std::u16string Window::OpenFailedText(const std::filesystem::path& path, OpenFailure failure) {
    return DocumentFileName(PathText(path)) + u" could not be opened: " + OpenFailureText(failure) +
           u".";
}

void Window::ShowOpenFailure(const std::filesystem::path& path, OpenFailure failure) {
    LogWarn("Told the user: %s", ToUtf8(OpenFailedText(path, failure)).c_str());
    if (services) services->ShowWarning(OpenFailedText(path, failure), kOpenFailedCaption);
}

void Window::AskForPassword(std::shared_ptr<Document> locked, const std::filesystem::path& path) {
    pendingDocument = std::move(locked);
    pendingPath = path;
    passwordTries = 0;
    promptBox.Open(u"Password for " + DocumentFileName(PathText(path)), true);
    Invalidate();
}

void Window::OnPasswordEntered(const std::u16string& password) {
    if (!pendingDocument) return;
    if (pendingDocument->Authenticate(password)) {
        promptBox.Close();
        AdoptDocument(std::move(pendingDocument), pendingPath);
        return;
    }
    constexpr int kPasswordTries = 3;
    if (++passwordTries >= kPasswordTries) {
        promptBox.Close();
        pendingDocument.reset();
        ShowOpenFailure(pendingPath, OpenFailure::WrongPassword);
        return;
    }
    const int left = kPasswordTries - passwordTries;
    promptBox.SetError(left == 1 ? u"Wrong password. 1 try left."
                                 : u"Wrong password. " + FromUtf8(std::to_string(left)) +
                                       u" tries left.");
}

void Window::AdoptDocument(std::shared_ptr<Document> opened, const std::filesystem::path& path) {
    // A note still being typed belongs to the document being left: committing it saves it
    // beside that document before the new sidecar replaces the list (even for the same path).
    const bool saved = notesPanel.CommitEdit();
    if (!saved && !currentPath.empty() && currentPath != path) SaveNotes();
    const std::u16string title = TitleForPath(path);
    if (services) services->SetTitle(title);
    titleBar.SetTitle(title);
    currentPath = path;
    document = std::move(opened);

    if (renderCoordinator) renderCoordinator->SetDocument(document);
    // The outline and the sizes of the later pages come from the document's own thread once
    // the first screen is complete (or a second has passed): loading them holds the document
    // lock, which the first screen's pages need for their display lists.
    backgroundWorkPending = true;
    if (services) services->StartTimer(kBackgroundWorkTimerId, kBackgroundWorkDelayMs);
    // Nothing of the document left lingers: its search, selection, hovered link and the
    // sidebar's scroll.
    if (searchRunner) searchRunner->Cancel();
    sidebar.ResetForNewDocument();
    pageView.GetViewport().SetSearchResults({});
    pageView.ClearSelection();
    pageView.OnMouseLeave();
    ShowPageView(document);
    sidebar.SetOutlineRows({});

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
    // Notes read from the sidecar are checked against the pages the document has.
    notesPanel.SetPageCount(opened ? opened->GetPageCount() : 0);
}

void Window::RequestThumbnails(int pageCount) {
    // The sidebar asks for the thumbnails of the rows it shows, at the size it draws them,
    // when it is next drawn (onThumbnailsWanted).
    sidebar.SetThumbnailSlots(std::max(pageCount, 0));
}

void Window::OpenFromDialog() {
    if (!services) return;
    const std::filesystem::path path = services->ShowOpenDialog(DialogFolder());
    if (path.empty()) return;
    RememberDialogFolder(path);
    OpenFile(path);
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
    // The size change arrives through OnSize; the layout follows `fullscreen` at the next paint,
    // which is asked for here too: the chrome changes even when the size does not.
    Invalidate();
}

void Window::OnDpiChanged(std::uint32_t dpi, std::uint32_t width, std::uint32_t height) {
    d2d.SetDpi(dpi);
    d2d.Resize(width, height);
    LogInfo("DPI changed: %u (%ux%u logical)", dpi, width, height);
    // Panels make their text formats again at the new scale: title bar, toolbar, sidebar,
    // notes panel, status bar, page view, command palette, reading-mode picker.
    titleBar.Init(&d2d);
    toolbar.Init(&d2d);
    sidebar.Init(&d2d);
    notesPanel.Init(&d2d);
    statusBar.Init(&d2d);
    pageView.Init(&d2d, services);
    commandPalette.Init(&d2d);
    modePicker.Init(&d2d);
    messageBar.Init(&d2d);
    promptBox.Init(&d2d);
    // The window keeps its place; its new physical size lays everything out again.
    OnSize(width, height);
}

// --- Shared actions ---------------------------------------------------------------------------

void Window::ApplyReadingModeChoice(ReadingMode mode) {
    SetCurrentReadingMode(mode); // the theme colours follow at once
    if (services) services->SetInterfaceMode(mode); // and the toolkit's dialogs
    toolbarState.mode = mode;
    if (renderCoordinator)
        renderCoordinator->SetReadingMode(peeking ? ReadingMode::Original : mode);
    pageView.SetFallbackMode(mode);
    statusInfo.modeName = GetReadingModeInfo(mode).name;
    Invalidate();
}

std::u16string RecolourPicturesLabel(PictureRule rule) {
    return rule == PictureRule::Recolour ? u"Recolour Pictures: On" : u"Recolour Pictures: Off";
}

void Window::OnKeyRelease(int key) {
    if (key == kKeyGrave) SetPeek(false);
}

void Window::OnKeyboardLost() {
    SetPeek(false);
}

void Window::SetPeek(bool on) {
    if (peeking == on) return;
    peeking = on;
    LogInfo("Peek at the original colours: %s", on ? "on" : "off");
    if (renderCoordinator)
        renderCoordinator->SetReadingMode(on ? ReadingMode::Original : toolbarState.mode);
    Invalidate();
}

void Window::LoadPictureRule() {
    std::string problem;
    if (!settings.Load(&problem))
        ShowNotice(u"Settings not read (" + FromUtf8(problem) + u"): defaults apply");
    pictureRule = settings.GetBool(kRecolourPicturesKey, false) ? PictureRule::Recolour
                                                                : PictureRule::Natural;
    if (renderCoordinator) renderCoordinator->SetPictureRule(pictureRule);
}

void Window::TogglePictureRule() {
    pictureRule =
        pictureRule == PictureRule::Natural ? PictureRule::Recolour : PictureRule::Natural;
    const bool recolour = pictureRule == PictureRule::Recolour;
    LogInfo("Recolour pictures: %s", recolour ? "on" : "off");
    if (renderCoordinator) renderCoordinator->SetPictureRule(pictureRule);
    commandPalette.SetCommandLabel(kRecolourPicturesCommand, RecolourPicturesLabel(pictureRule));
    // Thumbnails follow the same rule as the pages.
    if (document) RequestThumbnails(document->GetPageCount());
    std::string error;
    if (!settings.SetBool(kRecolourPicturesKey, recolour, &error))
        ShowFailure(
            u"The choice to recolour pictures could not be remembered for the next start: " +
            FromUtf8(error) + u".");
    Invalidate();
}

void Window::CycleReadingMode() {
    const int next = (static_cast<int>(toolbarState.mode) + 1) % kReadingModeCount;
    ApplyReadingModeChoice(static_cast<ReadingMode>(next));
}

void Window::ToggleSidebar() {
    sidebarVisible = !sidebarVisible;
    toolbarState.sidebarOn = sidebarVisible;
    Relayout();
}

void Window::ShowNotesPanel() {
    notesVisible = true;
    notesPanel.SetShown(true);
    Invalidate();
    toolbarState.notesOn = true;
    if (services) services->StartTimer(kAnimationTimerId, kAnimationTimerPeriodMs);
    Relayout();
}

void Window::HideNotesPanel() {
    notesVisible = false;
    toolbarState.notesOn = false;
    notesPanel.SetShown(false); // commits an edit in progress
    Invalidate();
    if (services) services->StartTimer(kAnimationTimerId, kAnimationTimerPeriodMs);
    Relayout();
}

void Window::ToggleNotesPanel() {
    if (notesVisible)
        HideNotesPanel();
    else
        ShowNotesPanel();
}

void Window::FocusSearch() {
    sidebarVisible = true;
    toolbarState.sidebarOn = true;
    sidebar.FocusSearch(); // Search tab, box focused, scroll 0
    Relayout();
    Invalidate();
}

void Window::ToggleBookmark(int page) {
    if (!document || page < 0 || page >= document->GetPageCount()) return;
    sidebar.ToggleBookmark(page); // raises onBookmarksChanged: saved
    Invalidate();
}

void Window::FitWidth() {
    pageView.GetViewport().FitWidth(layout.pageViewRect);
    CopyZoomToRecords();
}

void Window::ZoomAboutCentre(float factor) {
    pageView.GetViewport().ZoomAboutCentre(factor); // the page view's centre, not the window's
    CopyZoomToRecords();
}

void Window::SetZoom(float zoom) {
    // Negative: fit to width; otherwise clamped to [0.1, 8] by the viewport.
    if (zoom < 0.0f)
        pageView.GetViewport().FitWidth(layout.pageViewRect);
    else
        pageView.GetViewport().SetZoom(zoom);
    CopyZoomToRecords();
}

void Window::NextPage() {
    Viewport& viewport = pageView.GetViewport();
    const int count = static_cast<int>(viewport.Pages().size());
    viewport.GoToPage(std::min(viewport.CurrentPage() + 1, count - 1));
}

void Window::PreviousPage() {
    Viewport& viewport = pageView.GetViewport();
    viewport.GoToPage(std::max(viewport.CurrentPage() - 1, 0));
}

void Window::OpenPalette() {
    commandPalette.SetOpen(true); // empties the query, selects the first row, refilters
    Invalidate();
}

bool Window::CopySelection() {
    const std::u16string& text = pageView.SelectedText();
    if (text.empty()) return false; // the key goes on to the navigation keys
    if (services) services->SetClipboardText(text);
    return true;
}

void Window::OpenUri(const std::u16string& uri) {
    if (!IsOpenableUri(uri)) {
        LogInfo("Ignored link target: %s", ToUtf8(uri).c_str());
        return;
    }
    if (services && !services->OpenUri(uri))
        LogWarn("Could not open link: %s", ToUtf8(uri).c_str());
}

// --- Keys and characters ----------------------------------------------------------------------

Window::KeyFocus Window::CurrentKeyFocus() const {
    if (promptBox.IsOpen()) return KeyFocus::Prompt;
    if (commandPalette.IsOpen()) return KeyFocus::Palette;
    if (modePicker.IsOpen()) return KeyFocus::Picker;
    if (sidebarVisible && sidebar.ActiveTab() == SidebarTab::Search && sidebar.IsSearchFocused())
        return KeyFocus::SearchBox;
    if (notesVisible && notesPanel.Editor().IsEditing()) return KeyFocus::NoteEditor;
    return KeyFocus::Page;
}

bool Window::OnKeyPress(int key, KeyModifiers modifiers, std::u16string_view text) {
    const KeyFocus before = CurrentKeyFocus();
    // ` over the page peeks at the original colours; its text goes nowhere. Where text is typed
    // (search box, note, palette) it is just a character.
    if (key == kKeyGrave && before == KeyFocus::Page && (modifiers & (kModCtrl | kModAlt)) == 0) {
        SetPeek(true);
        return true;
    }
    bool taken = key != kKeyNone && OnKeyDown(key, modifiers);
    if ((modifiers & (kModCtrl | kModAlt)) == kModCtrl) return taken;
    if (CurrentKeyFocus() != before) return true; // the key moved the focus: its text is spent
    for (char16_t c : text) {
        taken = OnChar(c) || taken;
        if (CurrentKeyFocus() != before) break;
    }
    return taken;
}

bool Window::OnKeyDown(int key, KeyModifiers modifiers) {
    const bool ctrl = (modifiers & kModCtrl) != 0;
    const bool shift = (modifiers & kModShift) != 0;

    // 0. The open prompt (a password) takes every key.
    if (promptBox.IsOpen()) return promptBox.OnKeyDown(key);
    // 1. The open palette takes every key.
    if (commandPalette.IsOpen()) {
        commandPalette.OnKeyDown(key);
        return true;
    }
    // 2. Escape closes the open picker.
    if (modePicker.IsOpen() && key == kKeyEscape) {
        modePicker.Close();
        Invalidate();
        return true;
    }
    // 3. The sidebar's focused search box: Backspace and Escape; Space is text there.
    const bool searching =
        sidebarVisible && sidebar.ActiveTab() == SidebarTab::Search && sidebar.IsSearchFocused();
    if (searching) {
        if (key == kKeyEscape) {
            if (searchRunner) searchRunner->Cancel();
            sidebar.OnKeyDown(key); // clears the query and the results, unfocuses the box
            pageView.GetViewport().SetSearchResults({});
            Invalidate();
            return true;
        }
        if (key == kKeyBackspace) {
            sidebar.OnKeyDown(key); // raises onQueryChanged when the query shrank
            Invalidate();
            return true;
        }
        if (key == kKeySpace && !ctrl) return false;
    }
    // 4. A note being edited: edit keys; Space is text then, never a page turn.
    const bool editing = notesVisible && notesPanel.Editor().IsEditing();
    if (editing) {
        if (HandleEditKey(key)) return true;
        if (key == kKeySpace && !ctrl) return false;
    }
    // 5. Ctrl combinations.
    if (ctrl && HandleCtrlKey(key, shift)) return true;
    // 6. Navigation and view keys.
    return HandleNavigationKey(key, shift);
}

bool Window::HandleEditKey(int key) {
    switch (key) {
    case kKeyTab:
    case kKeyEscape:
    case kKeyHome:
    case kKeyEnd:
    case kKeyLeft:
    case kKeyRight:
    case kKeyDelete:
        notesPanel.OnKeyDown(key); // restarts the caret blink and repaints the panel
        SyncCaretTimer();
        Invalidate();
        return true;
    default:
        return false;
    }
}

bool Window::HandleCtrlKey(int key, bool shift) {
    switch (key) {
    case kKey0:
        FitWidth();
        return true;
    case 'B':
        if (shift)
            ToggleBookmark(pageView.GetViewport().CurrentPage());
        else
            ToggleSidebar();
        return true;
    case 'C':
        return CopySelection(); // an empty selection lets the key go on
    case 'D':
        CycleReadingMode();
        return true;
    case 'E':
        if (!shift) return false;
        if (notesPanel.onExport) notesPanel.onExport();
        return true;
    case 'F':
        FocusSearch();
        return true;
    case 'K':
        OpenPalette();
        return true;
    case 'N':
        if (!shift) return false;
        if (notesPanel.onAddNote) notesPanel.onAddNote();
        return true;
    case 'O':
        OpenFromDialog();
        return true;
    case 'S':
        SaveFromCommand();
        return true;
    case kKeyNumpadAdd:
    case kKeyPlus:
        ZoomAboutCentre(kPaletteZoomIn);
        return true;
    case kKeyNumpadSubtract:
    case kKeyMinus:
        ZoomAboutCentre(kPaletteZoomOut);
        return true;
    default:
        return false;
    }
}

bool Window::HandleNavigationKey(int key, bool shift) {
    Viewport& viewport = pageView.GetViewport();
    const float step = kArrowStep * d2d.Dpr();
    switch (key) {
    case kKeyEscape:
        if (messageBar.Dismiss()) return true;
        if (notesVisible) {
            HideNotesPanel();
            return true;
        }
        if (fullscreen) {
            SetFullscreen(false);
            return true;
        }
        if (!pageView.SelectedText().empty()) {
            pageView.ClearSelection();
            Invalidate();
            return true;
        }
        if (!viewport.SearchResults().empty()) {
            viewport.SetSearchResults({});
            Invalidate();
            return true;
        }
        return false;
    case kKeySpace:
        if (shift)
            PreviousPage();
        else
            NextPage();
        return true;
    case kKeyPageDown:
        if (!shift) NextPage(); // Shift+Page Down is consumed and does nothing
        return true;
    case kKeyPageUp:
        PreviousPage();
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
    case kKeyF3: {
        const int n = static_cast<int>(viewport.SearchResults().size());
        if (n > 0) {
            const int c = viewport.SelectedResult();
            viewport.GoToSearchResult(shift ? (c > 0 ? c : n) - 1 : (c + 1) % n);
        }
        return true;
    }
    case kKeyF11:
        SetFullscreen(!fullscreen);
        return true;
    default:
        return false;
    }
}

bool Window::OnChar(char16_t c) {
    if (promptBox.IsOpen()) return promptBox.OnChar(c);
    if (commandPalette.IsOpen()) {
        commandPalette.OnChar(c);
        return true;
    }
    if (notesVisible && notesPanel.OnChar(c)) {
        SyncCaretTimer();
        return true;
    }
    if (sidebarVisible && sidebar.ActiveTab() == SidebarTab::Search) return sidebar.OnChar(c);
    return false;
}

// --- Pointer -----------------------------------------------------------------------------------

void Window::OnMouseWheel(int delta, KeyModifiers modifiers, PointF p) {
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
    LogInfo("Window::OnLButtonDown pt=(%ld, %ld)", Whole(p.x), Whole(p.y));
    const float width = static_cast<float>(d2d.PhysicalWidth());
    const float height = static_cast<float>(d2d.PhysicalHeight());
    if (promptBox.OnLButtonDown(p, width, height)) {
        Invalidate();
        return;
    }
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
