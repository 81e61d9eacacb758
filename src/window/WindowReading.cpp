// Window: the reading comforts that keep the reader's place: storing where a document was left
// when leaving it and putting it back there when it is opened again, going to a page by its
// number or label, back and forward through the places jumps left, and fitting a whole page.
// UI thread only.
#include "window/Window.h"

#include "base/Clock.h"
#include "base/Logger.h"
#include "base/PathText.h"
#include "base/StringConv.h"
#include "notes/NotesExport.h"

namespace Quillmere {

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
    return state;
}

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

void Window::RestoreReadingState() {
    if (!document) return;
    const auto key = ReadingStateStore::KeyFor(currentPath);
    const std::optional<FoundState> found = key ? readingStates.Find(*key) : std::nullopt;
    if (const std::string problem = readingStates.TakeProblem(); !problem.empty())
        ShowFailure(FromUtf8(problem));
    if (!found) return;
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
    viewport.GoToPosition(PageHit{state.page, state.x, state.y});
    sidebar.SelectTab(state.sidebarTab);
    CopyZoomToRecords();
    LogInfo("Reading position restored: page %d of %s%s", state.page + 1,
            PathTextUtf8(currentPath).c_str(), found->sameFile ? "" : " (the file changed since)");
}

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
    if (!document) {
        goToPageOpen = false;
        promptBox.Close();
        return;
    }
    const std::optional<int> page = pageLabels.FindPage(text);
    if (!page) {
        // Said in the prompt, which stays open for another try.
        promptBox.SetError(u"No page is numbered or labelled \u201C" + text + u"\u201D.");
        return;
    }
    goToPageOpen = false;
    promptBox.Close();
    RecordJump();
    pageView.GetViewport().GoToPage(*page);
    Invalidate();
}

void Window::ShowPageLabel(int page) {
    std::u16string label = pageLabels.Label(page);
    if (label == FromUtf8(std::to_string(page + 1))) label.clear();
    statusInfo.pageLabel = std::move(label);
}

namespace {
constexpr char kReadingModeKey[] = "reading_mode";   // the mode's name, as the picker shows it
constexpr char kSidebarShownKey[] = "sidebar_shown"; // true while the sidebar shows
} // namespace

void Window::ApplyRememberedSettings() {
    const std::u16string name = FromUtf8(settings.GetString(kReadingModeKey, ""));
    for (int m = 0; m < kReadingModeCount && !name.empty(); ++m) {
        const ReadingMode mode = static_cast<ReadingMode>(m);
        if (name == GetReadingModeInfo(mode).name) ApplyReadingModeChoice(mode);
    }
    sidebarVisible = settings.GetBool(kSidebarShownKey, true);
    toolbarState.sidebarOn = sidebarVisible;
}

void Window::RememberSettings() {
    nlohmann::json changes = nlohmann::json::object();
    changes[kReadingModeKey] = ToUtf8(GetReadingModeInfo(toolbarState.mode).name);
    changes[kSidebarShownKey] = sidebarVisible;
    std::string error;
    if (!settings.SetValues(changes, &error))
        LogWarn("The reading mode and sidebar were not remembered: %s", error.c_str());
}

namespace {
FileVersion VersionOf(const std::filesystem::path& path) {
    const auto key = ReadingStateStore::KeyFor(path);
    return key ? FileVersion{true, key->size, key->modifiedNs} : FileVersion{};
}
} // namespace

void Window::WatchOpenFile() {
    reloadDebounce.Shown(VersionOf(currentPath));
    if (services) services->WatchFile(currentPath);
}

void Window::OnFileChanged() {
    if (!document || currentPath.empty()) return;
    reloadDebounce.Changed(VersionOf(currentPath), static_cast<std::int64_t>(TickCount64()));
    if (services) services->StartTimer(kReloadTimerId, kReloadPollMs);
}

void Window::PollReload() {
    const ReloadDebounce::Step step =
        reloadDebounce.Poll(VersionOf(currentPath), static_cast<std::int64_t>(TickCount64()));
    if (step == ReloadDebounce::Step::Wait) return;
    if (services) services->StopTimer(kReloadTimerId);
    if (step == ReloadDebounce::Step::Reload) ReloadDocument();
}

bool Window::ReloadDocument() {
    if (!document || currentPath.empty()) return false;
    auto opened = std::make_shared<Document>();
    if (!opened->Open(currentPath)) {
        // Kept on screen; the next change of the file tries again.
        const std::u16string why = opened->LastFailure() == OpenFailure::NeedsPassword
                                       ? u"it now asks for a password"
                                       : OpenFailureText(opened->LastFailure());
        reloadDebounce.Shown(VersionOf(currentPath));
        LogWarn("Reload of %s failed", PathTextUtf8(currentPath).c_str());
        ShowNotice(u"Not reloaded (" + why + u"); trying again when " +
                   FileNameText(currentPath) + u" changes");
        return false;
    }
    const std::filesystem::path path = currentPath;
    AdoptDocument(std::move(opened), path); // stores the place first and restores it after
    ShowNotice(u"Reloaded");
    return true;
}

void Window::FitPage() {
    pageView.GetViewport().FitPage(layout.pageViewRect);
    CopyZoomToRecords();
}

void Window::RecordJump() {
    if (!document) return;
    if (const auto here = pageView.GetViewport().Position()) history.Record(*here);
}

void Window::NavigateBack() {
    Viewport& viewport = pageView.GetViewport();
    const auto here = viewport.Position();
    if (!document || !here) return;
    if (const auto place = history.Back(*here)) viewport.GoToPosition(*place);
}

void Window::NavigateForward() {
    Viewport& viewport = pageView.GetViewport();
    const auto here = viewport.Position();
    if (!document || !here) return;
    if (const auto place = history.Forward(*here)) viewport.GoToPosition(*place);
}

} // namespace Quillmere
