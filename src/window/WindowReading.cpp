// Window: the reading comforts that keep the reader's place: storing where a document was left
// when leaving it and putting it back there when it is opened again, going to a page by its
// number or label, back and forward through the places jumps left, fitting a whole page,
// closing the document, and the documents read lately (start screen and palette). UI thread only.
#include "window/Window.h"

#include "base/Clock.h"
#include "base/Logger.h"
#include "base/PathText.h"
#include "base/StringConv.h"
#include "notes/NotesExport.h"

#include <cmath>

namespace Quillmere {

// Takes a snapshot of the view without changing anything. When the viewport has no position, the
// page and offsets keep ReadingState's defaults while the other fields are still filled.
ReadingState Window::CurrentReadingState() const {
    ReadingState state;
    const Viewport& viewport = pageView.GetViewport();
    if (const auto position = viewport.Position()) {
        state.page = position->page;
        state.x = position->x;
        state.y = position->y;
    }
    state.zoomMode = viewport.GetZoomMode();
    state.zoom = viewport.Zoom();
    state.sidebarTab = sidebar.ActiveTab();
    state.pageCount = document ? document->GetPageCount() : 0;
    state.currentPage = viewport.CurrentPage();
    return state;
}

// Must run while `document` and `currentPath` still describe the document being left, since both
// the key and the snapshot come from them. A file that gives no key is only logged; a failed save
// is shown to the user. The store's own pending problem is asked for only after a successful save.
void Window::RememberReadingState() {
    if (!document || currentPath.empty()) return;
    const auto key = ReadingStateStore::KeyFor(currentPath);
    if (!key) {
        LogWarn("Reading position of %s not kept: the file cannot be looked at",
                PathTextUtf8(currentPath).c_str());
        return;
    }
    std::string error;
    if (!readingStates.Remember(*key, CurrentReadingState(), &error))
        ShowNotice(u"Reading position not saved: " + FromUtf8(error));
    else if (const std::string problem = readingStates.TakeProblem(); !problem.empty())
        ShowNotice(FromUtf8(problem));
}

// Needs the new document, `currentPath` and the layout in place. A problem reported by the store
// is shown even when no place was found, and then the view is left as it is.
void Window::RestoreReadingState() {
    if (!document) return;
    const auto key = ReadingStateStore::KeyFor(currentPath);
    const std::optional<FoundState> found = key ? readingStates.Find(*key) : std::nullopt;
    if (const std::string problem = readingStates.TakeProblem(); !problem.empty())
        ShowFailure(FromUtf8(problem));
    if (!found) return;
    // The stored page may lie past the end of a file that has become shorter, so the state is
    // fitted to the present page count before use.
    const ReadingState state = ClampToPages(found->state, document->GetPageCount());
    Viewport& viewport = pageView.GetViewport();
    switch (state.zoomMode) {
    case ZoomMode::FitWidth:
        viewport.FitWidth(layout.pageViewRect);
        break;
    case ZoomMode::FitPage:
        viewport.GoToPage(state.page); // the page to fit is the current one
        viewport.FitPage(layout.pageViewRect);
        break;
    case ZoomMode::Fixed:
        viewport.SetZoom(state.zoom);
        break;
    }
    // The position is set after the zoom, so that the stored place is applied at the final scale
    // and a fit cannot move the view away from it.
    viewport.GoToPosition(PageHit{state.page, state.x, state.y});
    sidebar.SelectTab(state.sidebarTab);
    CopyZoomToRecords();
    LogInfo("Reading position restored: page %d of %s%s", state.page + 1,
            PathTextUtf8(currentPath).c_str(), found->sameFile ? "" : " (the file changed since)");
}

// Does nothing while the prompt is open, because the same box may be asking for a password and
// setting `goToPageOpen` would send that answer to GoToPageEntered. For a 12-page document the
// prompt offers 1–12, and mentions labels only if there are some.
void Window::OpenGoToPage() {
    if (!document || promptBox.IsOpen()) return;
    goToPageOpen = true;
    const std::u16string count = FromUtf8(std::to_string(document->GetPageCount()));
    promptBox.Open(pageLabels.HasLabels() ? u"Go to page (1\u2013" + count + u" or a page label)"
                                          : u"Go to page (1\u2013" + count + u")",
                   false);
    Invalidate();
}

void Window::GoToPageEntered(const std::u16string& text) {
    // With no document left there is nothing to search, so the prompt is simply closed.
    if (!document) {
        goToPageOpen = false;
        promptBox.Close();
        return;
    }
    const std::optional<int> page = pageLabels.FindPage(text);
    // `goToPageOpen` stays set on this path, so the next submission comes here again and not to
    // the password check.
    if (!page) {
        // Said in the prompt, which stays open for another try.
        promptBox.SetError(u"No page is numbered or labelled \u201C" + text + u"\u201D.");
        return;
    }
    // The jump is recorded only once a page was found; a mistyped entry leaves no mark in the
    // history.
    goToPageOpen = false;
    promptBox.Close();
    RecordJump();
    pageView.GetViewport().GoToPage(*page);
    Invalidate();
}

// `page` is zero-based. A label that merely repeats the page number is dropped: "5" for page index
// 4 shows nothing extra, while "v" for the same page is kept.
void Window::ShowPageLabel(int page) {
    std::u16string label = pageLabels.Label(page);
    if (label == FromUtf8(std::to_string(page + 1))) label.clear();
    statusInfo.pageLabel = std::move(label);
}

namespace {
constexpr char kReadingModeKey[] = "reading_mode";   // the mode's name, as the picker shows it
constexpr char kSidebarShownKey[] = "sidebar_shown"; // true while the sidebar shows
constexpr char kSidebarWidthKey[] = "sidebar_width"; // DIPs its edge was dragged to
} // namespace

// Reads back what RememberSettings writes. A mode name that matches no known mode applies none,
// and a sidebar setting that was never stored counts as shown.
void Window::ApplyRememberedSettings() {
    const std::u16string name = FromUtf8(settings.GetString(kReadingModeKey, ""));
    for (int m = 0; m < kReadingModeCount && !name.empty(); ++m) {
        const ReadingMode mode = static_cast<ReadingMode>(m);
        if (name == GetReadingModeInfo(mode).name) ApplyReadingModeChoice(mode);
    }
    sidebarVisible = settings.GetBool(kSidebarShownKey, true);
    toolbarState.sidebarOn = sidebarVisible;
    // A width never dragged (or nonsense) leaves the sidebar its share of the window.
    const double width = settings.GetNumber(kSidebarWidthKey, 0.0);
    // The lower bound is the narrowest width a drag can give, 280 DIPs. So 300 is kept, while 150
    // becomes 0, the value the layout takes as "use the share".
    sidebarWidth = std::isfinite(width) && width >= kSidebarMinWidth && width <= 10000.0
                       ? static_cast<float>(width)
                       : 0.0f;
}

void Window::RememberSettings() {
    nlohmann::json changes = nlohmann::json::object();
    changes[kReadingModeKey] = ToUtf8(GetReadingModeInfo(toolbarState.mode).name);
    changes[kSidebarShownKey] = sidebarVisible;
    // A width of 0 means the edge was never dragged, so it is left out and no chosen width is
    // written.
    if (sidebarWidth > 0.0f) changes[kSidebarWidthKey] = sidebarWidth;
    std::string error;
    if (!settings.SetValues(changes, &error))
        LogWarn("The reading mode and sidebar were not remembered: %s", error.c_str());
}

namespace {
// A file that cannot be looked at gives a default FileVersion instead of an error, so callers can
// pass the result on even while the file is absent.
FileVersion VersionOf(const std::filesystem::path& path) {
    const auto key = ReadingStateStore::KeyFor(path);
    return key ? FileVersion{true, key->size, key->modifiedNs} : FileVersion{};
}
} // namespace

// Expects `currentPath` to name the document on screen. Its present version is handed to the
// debounce as the one shown, and then the same path is watched.
void Window::WatchOpenFile() {
    reloadDebounce.Shown(VersionOf(currentPath));
    if (services) services->WatchFile(currentPath);
}

// Does not reload by itself. It notes the version and the time and starts the timer; PollReload
// then decides, so a file still being written is not opened at the first sign of change.
void Window::OnFileChanged() {
    if (!document || currentPath.empty()) return;
    reloadDebounce.Changed(VersionOf(currentPath), static_cast<std::int64_t>(TickCount64()));
    if (services) services->StartTimer(kReloadTimerId, kReloadPollMs);
}

// Wait leaves the timer running for another look. Any other step stops it, and only Reload goes on
// to open the file; the timer is stopped before that, so the reload does not run with it still
// set.
void Window::PollReload() {
    const ReloadDebounce::Step step =
        reloadDebounce.Poll(VersionOf(currentPath), static_cast<std::int64_t>(TickCount64()));
    if (step == ReloadDebounce::Step::Wait) return;
    if (services) services->StopTimer(kReloadTimerId);
    if (step == ReloadDebounce::Step::Reload) ReloadDocument();
}

// The file is opened into a separate Document, and the one on screen is replaced only after that
// succeeded. Returns true only when the new one was adopted.
bool Window::ReloadDocument() {
    if (!document || currentPath.empty()) return false;
    auto opened = std::make_shared<Document>();
    if (!opened->Open(currentPath)) {
        // Kept on screen; the next change of the file tries again.
        const std::u16string why = opened->LastFailure() == OpenFailure::NeedsPassword
                                       ? u"it now asks for a password"
                                       : OpenFailureText(opened->LastFailure());
        // The version that failed is recorded as the shown one, which makes it the debounce's new
        // starting point, though the older document is still displayed.
        reloadDebounce.Shown(VersionOf(currentPath));
        LogWarn("Reload of %s failed", PathTextUtf8(currentPath).c_str());
        ShowNotice(u"Not reloaded (" + why + u"); trying again when " + FileNameText(currentPath) +
                   u" changes");
        return false;
    }
    // A separate copy, so the argument cannot alias `currentPath` while the document is being
    // adopted.
    const std::filesystem::path path = currentPath;
    AdoptDocument(std::move(opened), path); // stores the place first and restores it after
    ShowNotice(u"Reloaded");
    return true;
}

// Fits to the page view's current rectangle, then copies the resulting zoom so the toolbar and
// status bar agree with it.
void Window::FitPage() {
    pageView.GetViewport().FitPage(layout.pageViewRect);
    CopyZoomToRecords();
}

// Has to be called before the viewport moves. Without a document or a position nothing is
// recorded.
void Window::RecordJump() {
    if (!document) return;
    if (const auto here = pageView.GetViewport().Position()) history.Record(*here);
}

// The present position is passed to the history along with the request. When there is no earlier
// place the view stays where it is.
void Window::NavigateBack() {
    Viewport& viewport = pageView.GetViewport();
    const auto here = viewport.Position();
    if (!document || !here) return;
    if (const auto place = history.Back(*here)) viewport.GoToPosition(*place);
}

// Mirrors NavigateBack and moves through the history the other way, with the same conditions.
void Window::NavigateForward() {
    Viewport& viewport = pageView.GetViewport();
    const auto here = viewport.Position();
    if (!document || !here) return;
    if (const auto place = history.Forward(*here)) viewport.GoToPosition(*place);
}

// --- Closing, and the documents read lately ------------------------------------------------

namespace {

// Starts the id of each recent-document command, as in "recent:0", so that RefreshRecentCommands
// can remove the whole earlier set by prefix.
constexpr char16_t kRecentCommandPrefix[] = u"recent:";
constexpr char16_t kRecentIcon[] = u"\uE81C";

// `folder` as people read it: the home folder as "~".
std::u16string FolderText(const std::filesystem::path& folder) {
    const std::u16string text = PathText(folder);
    const char* home = std::getenv("HOME");
    // With HOME unset or empty the full path is shown.
    if (!home || !home[0]) return text;
    const std::u16string homeText = PathText(std::filesystem::path(home).lexically_normal());
    if (text == homeText) return u"~";
    // The character after the home path must be a slash. With a home of /home/u, /home/u/docs
    // becomes ~/docs, but /home/user2 stays whole although it begins with the same letters.
    if (text.size() > homeText.size() && text.starts_with(homeText) &&
        text[homeText.size()] == u'/')
        return u"~" + text.substr(homeText.size());
    return text;
}

} // namespace

// The title goes both to the window system and to the title bar the window draws itself; the
// second is updated even without `services`.
void Window::SetTitle(const std::u16string& title) {
    if (services) services->SetTitle(title);
    titleBar.SetTitle(title);
}

// Drops what belongs to the old document's view: the running search, the jump history, the
// outline, the hits, the selection and the hover. The search is cancelled first, before its hits
// are cleared.
void Window::ForgetDocumentView() {
    if (searchRunner) searchRunner->Cancel();
    history.Clear();
    sidebar.ResetForNewDocument();
    sidebar.SetOutlineRows({});
    pageView.GetViewport().SetSearchResults({});
    pageView.ClearSelection();
    pageView.OnMouseLeave();
}

// `hasDocument` is read from `document`, so that member must be set or reset before this call. The
// current page goes back to the first, index 0.
void Window::SetPageRecords(int pageCount) {
    toolbarState.hasDocument = document != nullptr;
    toolbarState.pageCount = pageCount;
    toolbarState.currentPage = 0;
    statusInfo.currentPage = 0;
    statusInfo.pageCount = pageCount;
}

// Order matters: unsaved notes are settled first, since the user may refuse, and the reading place
// is stored while the document and its path are still there. Only then is anything taken down.
void Window::CloseDocument() {
    if (!document) return;
    if (!SettleUnsavedNotes()) return; // the user chose to stay with the document
    RememberReadingState();
    LogInfo("Closing %s", PathTextUtf8(currentPath).c_str());
    if (peeking) SetPeek(false);
    // The timers and the watch are stopped before the document goes, so no reload poll is left
    // running for a closed file. The empty path replaces the watched one.
    if (services) {
        services->StopTimer(kReloadTimerId);
        services->StopTimer(kBackgroundWorkTimerId);
        services->WatchFile({});
    }
    SetTitle(kProductName);
    backgroundWorkPending = false;
    // The coordinator is detached before the window gives up its own reference. A worker that
    // captured the document can still keep it alive a little longer.
    if (renderCoordinator) renderCoordinator->SetDocument(nullptr);
    document.reset();
    currentPath.clear();
    pageLabels = PageLabels();
    notesDiscarded = false;
    if (notesVisible) HideNotesPanel();
    notesPanel.SetNotes({});
    RefreshNoteMarkers();
    ForgetDocumentView();
    sidebar.SetThumbnailSlots(0);
    sidebar.SetBookmarks({});
    ShowPageView(nullptr); // the start screen
    // Runs after `document` was reset, so the toolbar's record says that no document is open.
    SetPageRecords(0);
    statusInfo.pageLabel.clear();
    statusInfo.fileSize = 0;
    recentStale = true; // the document just closed heads the list
    Invalidate();
}

void Window::QuitFromCommand() {
    // The same road as the close button: the notes are settled in OnCloseRequest.
    if (services) services->Close();
}

// Rebuilds the start screen's rows and `recentPaths` together, one path per row in the same order,
// because OpenRecent takes a row number as an index into `recentPaths`. Missing files stay in the
// list, marked as such.
void Window::RefreshRecent() {
    recentStale = false;
    recentPaths.clear();
    std::vector<RecentEntry> entries;
    for (const RecentDocument& recent : readingStates.Recent(kMaxRecentEntries)) {
        std::error_code ec;
        // The error-code overload keeps an unreadable path from throwing; it then counts as
        // missing.
        const bool missing = !std::filesystem::is_regular_file(recent.path, ec);
        // The stored page is zero-based: index 4 of 10 pages reads "page 5 of 10". An unknown page
        // count of 0 leaves the "of" part out.
        std::u16string where = u"page " + FromUtf8(std::to_string(recent.page + 1));
        if (recent.pageCount > 0) where += u" of " + FromUtf8(std::to_string(recent.pageCount));
        entries.push_back(RecentEntry{FileNameText(recent.path),
                                      FolderText(recent.path.parent_path()), std::move(where),
                                      missing});
        recentPaths.push_back(recent.path);
    }
    if (const std::string problem = readingStates.TakeProblem(); !problem.empty())
        ShowFailure(FromUtf8(problem));
    LogInfo("Recent documents: %zu", entries.size());
    pageView.GetStartScreen().SetRecent(std::move(entries));
}

// The list is refreshed first, since each command carries an index into it. The earlier commands
// are removed before the new ones are added, so repeated calls do not pile up duplicates.
void Window::RefreshRecentCommands() {
    RefreshRecent();
    commandPalette.RemoveCommands(kRecentCommandPrefix);
    for (std::size_t i = 0; i < recentPaths.size(); ++i) {
        const std::filesystem::path& path = recentPaths[i];
        // Skipping leaves a gap in the ids but does not shift the others, because `i` still
        // matches the place in `recentPaths`.
        if (path == currentPath) continue; // the document open now
        const std::u16string folder = FolderText(path.parent_path());
        commandPalette.AddCommand(PaletteCommand{
            kRecentCommandPrefix + FromUtf8(std::to_string(i)),
            std::u16string(kOpenRecentQuery) + FileNameText(path) + u" \u2014 " + folder, u"",
            kRecentIcon, [this, index = static_cast<int>(i)] { OpenRecent(index); }});
    }
}

// A row outside the list is ignored. The file is checked again here, since it may have gone after
// the list was built.
void Window::OpenRecent(int index) {
    if (index < 0 || index >= static_cast<int>(recentPaths.size())) return;
    // A copy, not a reference: RefreshRecent clears `recentPaths`, and the path must outlast any
    // refresh during the opening.
    const std::filesystem::path path = recentPaths[static_cast<std::size_t>(index)];
    std::error_code ec;
    if (std::filesystem::is_regular_file(path, ec)) {
        OpenFile(path);
        return;
    }
    // Gone (moved, deleted, an unplugged disk): out of the list, and the user is told.
    const std::u16string name = FileNameText(path);
    LogInfo("Recent document %s is gone; removed from the list", PathTextUtf8(path).c_str());
    std::string error;
    // The entry is forgotten in the store, not in `recentPaths`, so the row numbers on screen stay
    // valid until the list is rebuilt.
    if (readingStates.Forget(path, &error))
        ShowNotice(name + u" is no longer in " + FolderText(path.parent_path()) +
                   u"; removed from the recent documents");
    else
        ShowFailure(name +
                    u" is no longer there, and the list of recent documents could not "
                    u"be changed: " +
                    FromUtf8(error));
    // Marked stale whether or not the store could be changed, so the list is due to be read again
    // in both cases.
    recentStale = true;
    Invalidate();
}

} // namespace Quillmere
