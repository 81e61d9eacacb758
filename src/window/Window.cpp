// Window: creation and destruction, resizing and layout, painting and the drawing order, the
// animation and tooltip timers, DPI changes, the render-ready messages, dropped files,
// fullscreen, opening documents, the notes sidecar and the actions shared by keys, commands and
// callbacks. Keys are in WindowKeys.cpp, the pointer in WindowPointer.cpp, the panels' making
// and wiring in WindowPanels.cpp, the reading mode and the picture rule in WindowColours.cpp.
// UI thread.
#include "window/Window.h"

#include "base/Clock.h"
#include "base/Logger.h"
#include "base/PathText.h"
#include "base/StringConv.h"
#include "notes/NotesExport.h"
#include "notes/NotesStore.h"
#include "ui/TextSelection.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <system_error>
#include <utility>

namespace Quillmere {

namespace {

// Size the file system reports for `path`, or 5 MiB when it cannot be read.
constexpr std::uint64_t kUnknownFileSize = 0x500000;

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
    InitPanels();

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
    ApplyRememberedSettings();
    InstallCallbacks();
    RegisterCommands();

    paintCounter = PerfCounter();
    LogInfo("Window::OnCreate complete");
    return 0;
}

bool Window::OnCloseRequest() {
    return SettleUnsavedNotes();
}

bool Window::SettleUnsavedNotes() {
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
    RememberReadingState();
    RememberSettings();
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
    ReleaseHeldFrame();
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
    in.sidebarWidth = sidebarWidth;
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
    // A repaint asked for before a frame was held (by the key that changed the colours) is not
    // drawn: the window keeps showing its last frame until the view is recoloured.
    if (frameHeldForRecolour) return;
    // This frame draws the thumbnails that arrived: their own repaint is not needed any more.
    if (thumbnailRepaintPending && services) {
        services->StopTimer(kThumbnailRepaintTimerId);
        thumbnailRepaintPending = false;
    }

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
    if (document) {
        // A view moved before its first screen was whole (a key at once after the opening):
        // that screen is not awaited any more, and previews stand in for the new one's tiles.
        if (renderCoordinator && renderCoordinator->HoldingUntilFirstScreen() &&
            pageView.MovedSinceRequest()) {
            renderCoordinator->ReleaseFirstScreenHold();
            LogInfo("The view moved before its first screen was whole: previews asked for");
        }
        pageView.RequestFrameAheadIfMoved();
    }
    // Identity transform, cleared to the mode's background except where the page view
    // paints, which fills its whole rectangle itself.
    d2d.BeginFrame(layout.pageViewRect);
    DrawAll(dc);
    d2d.EndFrame(); // logs a failure; the frame is then not shown and nothing is recreated
}

void Window::DrawAll(DeviceContext* dc) {
    const float width = static_cast<float>(d2d.PhysicalWidth());
    const float height = static_cast<float>(d2d.PhysicalHeight());
    if (!document && recentStale) RefreshRecent(); // the start screen lists them
    // The panels before the pages: on a document's first frame they pay the window's one-off
    // drawing costs (fonts, glyphs) while the workers render the first screen, and the tiles
    // finished meanwhile are taken in just before the pages are drawn, so that the first
    // frame can already be whole. The panels and the page view do not overlap.
    if (sidebarVisible) sidebar.Draw(dc, layout.sidebarRect);
    if (notesPanel.IsVisible()) notesPanel.Draw(dc, layout.notesRect);
    const bool chromeShown = !fullscreen || chromeRevealed;
    toolbarState.zoomMode = pageView.GetViewport().GetZoomMode();
    if (chromeShown) toolbar.Draw(dc, layout.toolbarRect.top, toolbarState);
    if (chromeShown) {
        statusInfo.noteCount = static_cast<int>(notesPanel.GetNotes().size());
        statusBar.Draw(dc, layout.statusBarRect.top, statusInfo);
    }
    if (!fullscreen) titleBar.Draw(dc, width);
    OnTilesReady(true);
    AwaitFirstScreen(dc);
    pageView.Draw(dc, layout.pageViewRect); // also requests the missing visible tiles
    messageBar.Draw(dc, layout.pageViewRect);
    const PageViewFrameStats& frame = pageView.LastFrame();
    if (frame.visibleTiles > 0 && frame.tilesMissing == 0) StartDocumentBackgroundWork();
    if (commandPalette.IsOpen()) commandPalette.Draw(dc, width, height);
    if (modePicker.IsOpen()) modePicker.Draw(dc);
    if (keyHelp.IsOpen()) keyHelp.Draw(dc, width, height);
    if (promptBox.IsOpen()) promptBox.Draw(dc, width, height);
}

void Window::OnTimer(int id) {
    if (id == kReloadTimerId) {
        PollReload();
        return;
    }
    if (id == kBackgroundWorkTimerId) {
        StartDocumentBackgroundWork(); // the first screen took too long to wait for
        return;
    }
    if (id == kRecolourHoldTimerId) {
        LogInfo("Recolour: the view was not recoloured within %d ms; drawn as it is",
                kRecolourHoldMs);
        ReleaseHeldFrame();
        return;
    }
    if (id == kThumbnailRepaintTimerId) {
        if (services) services->StopTimer(kThumbnailRepaintTimerId);
        thumbnailRepaintPending = false;
        Invalidate();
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
    ReleaseHeldFrame(); // an animation keeps its pace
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
    // While a frame is held for recolours, what changes is drawn by the frame that ends it.
    if (frameHeldForRecolour) return;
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
    else if (message == WM_TEXT_READY)
        pageView.TextArrived();
}

void Window::RunSearch(const std::u16string& query) {
    // The hits of the previous query go at once; a new query's stream in, a blank query (or no
    // document) has none.
    sidebar.ClearSearchResults();
    pageView.GetViewport().SetSearchResults({});
    if (searchRunner && searchRunner->Submit(document, query, sidebar.GetSearchOptions()))
        sidebar.SetSearchProgress(0, document ? document->GetPageCount() : 0, false);
    Invalidate();
}

void Window::GoToSearchHit(int index) {
    Viewport& viewport = pageView.GetViewport();
    viewport.GoToSearchResult(index);
    sidebar.SetCurrentSearchResult(viewport.SelectedResult());
    Invalidate();
}

void Window::OnSearchReady() {
    if (!searchRunner) return;
    std::optional<SearchOutcome> outcome = searchRunner->TakeResults();
    if (!outcome) return;
    // Results of a query the box no longer holds are refused by the sidebar and not shown.
    Viewport& viewport = pageView.GetViewport();
    const auto withoutSnippets = [](std::vector<SearchResult>& hits) {
        // The page view marks boxes only; the list keeps the one copy of each snippet (a
        // common word has tens of thousands).
        for (SearchResult& hit : hits)
            std::u16string().swap(hit.context);
    };
    if (outcome->first) {
        if (!sidebar.SetSearchResults(outcome->query, outcome->results)) return;
        withoutSnippets(outcome->results);
        viewport.SetSearchResults(std::move(outcome->results));
    } else {
        if (!sidebar.AppendSearchResults(outcome->query, outcome->results)) return;
        withoutSnippets(outcome->results);
        viewport.AppendSearchResults(std::move(outcome->results));
    }
    sidebar.SetSearchProgress(outcome->pagesSearched, outcome->pageCount, outcome->finished);
    if (outcome->finished) {
        LogInfo("Search: %zu results for \"%s\" in %d pages", viewport.SearchResults().size(),
                ToUtf8(outcome->query).c_str(), outcome->pageCount);
    }
    Invalidate();
}

void Window::OnTilesReady(bool intoThisFrame) {
    if (!renderCoordinator || !d2d.GetDeviceContext() || !tileCache) return;
    // Invalidates when it stored any that are shown, unless this frame draws them.
    renderCoordinator->ProcessCompletedTiles(&d2d, intoThisFrame);
    ReleaseHeldFrameOnceRecoloured();
}

void Window::StartDocumentBackgroundWork() {
    if (!backgroundWorkPending) return;
    backgroundWorkPending = false;
    if (services) services->StopTimer(kBackgroundWorkTimerId);
    // The first screen is whole (or took too long to wait for): the previews and the screens
    // around the view go to the workers now.
    if (renderCoordinator && renderCoordinator->ReleaseFirstScreenHold())
        pageView.RequestFrameAhead();
    if (document) document->StartBackgroundWork([this] { PostMessage(WM_DOCUMENT_PROGRESS); });
}

void Window::AwaitFirstScreen(DeviceContext* dc) {
    if (!firstFrameAwaitsScreen || !renderCoordinator || !document) return;
    firstFrameAwaitsScreen = false;
    using SteadyClock = std::chrono::steady_clock;
    const SteadyClock::time_point start = SteadyClock::now();
    const SteadyClock::time_point deadline = start + std::chrono::milliseconds(kFirstFrameWaitMs);
    const auto left = [&] {
        return std::chrono::ceil<std::chrono::milliseconds>(deadline - SteadyClock::now());
    };
    const std::size_t tiles = renderCoordinator->AwaitFirstScreenTiles(left());
    if (tiles > 0) OnTilesReady(true);
    // The sidebar was drawn first in this frame: the thumbnails it lacked on view are waited
    // for (fed two at a time, each taken in feeds the next), then it is drawn again with them.
    bool thumbnails = false;
    while (sidebarVisible && !sidebar.OutOfDateThumbnailsOnView().empty() &&
           SteadyClock::now() < deadline && renderCoordinator->AwaitFirstScreenThumbnail(left()))
        thumbnails = TakeThumbnails() || thumbnails;
    if (thumbnails) sidebar.Draw(dc, layout.sidebarRect);
    if (tiles > 0 || thumbnails)
        LogInfo("First frame: waited %.1f ms for the first screen (%zu tiles being rendered)",
                std::chrono::duration<double, std::milli>(SteadyClock::now() - start).count(),
                tiles);
}

void Window::OnDocumentProgress() {
    if (!document) return;
    if (auto outline = document->TakeOutline()) {
        sidebar.SetOutlineRows(FlattenOutline(*outline));
        LogInfo("Outline: %zu top-level entries shown", outline->size());
    }
    pageView.SyncPageSizes();
}

void Window::OnThumbnailReady() {
    if (!renderCoordinator) return;
    if (TakeThumbnails()) RepaintForThumbnails();
    ReleaseHeldFrameOnceRecoloured();
}

bool Window::TakeThumbnails() {
    thumbnailArrivals = true; // the sidebar's repaint for them is left to the caller
    thumbnailsArrivedOnView = false;
    for (auto& [page, bitmap] : renderCoordinator->ProcessCompletedThumbnails(&d2d)) {
        // A bitmap for a page without a slot is released by the sidebar.
        sidebar.SetThumbnailBitmap(page, std::move(bitmap));
    }
    thumbnailArrivals = false;
    return std::exchange(thumbnailsArrivedOnView, false);
}

void Window::RepaintForThumbnails() {
    // A frame period after the last frame began, so that bursts repaint the window at most once
    // a period; at once when that period is over already (the thumbnails of a document just
    // opened, after its first frames).
    // Without window services there is nothing to repaint.
    if (!services || thumbnailRepaintPending) return;
    const double sinceFrame = ElapsedMs(PerfCounter() - paintCounter);
    if (sinceFrame >= kThumbnailRepaintDelayMs) {
        Invalidate();
        return;
    }
    services->StartTimer(kThumbnailRepaintTimerId,
                         std::max(1, kThumbnailRepaintDelayMs - static_cast<int>(sinceFrame)));
    thumbnailRepaintPending = true;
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

void Window::OpenFile(const std::filesystem::path& path, std::shared_ptr<Document> opened) {
    if (!opened) {
        OpenFile(path);
        return;
    }
    LogInfo("Opening file: %s (opened while the window started)", PathTextUtf8(path).c_str());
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
    RememberReadingState(); // where the document being left was left
    SetTitle(TitleForPath(path));
    currentPath = path;
    document = std::move(opened);
    pageLabels = PageLabels::Read(*document);

    if (renderCoordinator) {
        renderCoordinator->SetDocument(document);
        // The workers render the first screen (its tiles, then the thumbnails on view)
        // without the previews and prefetched screens that would share the processors.
        renderCoordinator->HoldUntilFirstScreen();
        firstFrameAwaitsScreen = true;
    }
    // The outline and the sizes of the later pages come from the document's own thread once
    // the first screen is complete (or a second has passed): loading them holds the document
    // lock, which the first screen's pages need for their display lists. The held renders
    // start then too.
    backgroundWorkPending = true;
    if (services) services->StartTimer(kBackgroundWorkTimerId, kBackgroundWorkDelayMs);
    ForgetDocumentView();
    ShowPageView(document);

    const int pageCount = document->GetPageCount();
    SetPageRecords(pageCount);
    toolbarState.zoom = 1.0f;
    statusInfo.zoom = 1.0f;
    statusInfo.fileSize = FileSizeOf(path);

    RequestThumbnails(pageCount);
    LoadNotes(path);

    pageView.GetViewport().FitWidth(layout.pageViewRect);
    toolbarState.zoom = pageView.GetViewport().Zoom();
    RestoreReadingState(); // back where the reader left it last time
    WatchOpenFile();
    // The first screen is rendered while the first paint is still to come: its tiles first,
    // on the high-priority queue, then the thumbnails on view.
    pageView.RequestFrameAhead();
    if (sidebarVisible) sidebar.AskForThumbnailsAhead(layout.sidebarRect);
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
    InitPanels(); // every panel makes its text formats again at the new scale
    // The window keeps its place; its new physical size lays everything out again.
    OnSize(width, height);
}

// --- Shared actions ---------------------------------------------------------------------------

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

void Window::OpenPalette(std::u16string query) {
    RefreshRecentCommands();
    commandPalette.SetOpen(true); // empties the query, selects the first row, refilters
    if (!query.empty()) commandPalette.SetQuery(std::move(query));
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

} // namespace Quillmere
