// Window: its panels made, remade and wired. One list of panels serves creation, the DPI change
// and the check that every panel's formats follow the scale; the callbacks each panel raises
// are installed here, and the palette's commands come from the key map's palette table. UI
// thread.
#include "window/Window.h"

#include "base/Logger.h"

#include <algorithm>

namespace Quillmere {

// Calls `visit` with a fixed name and the panel itself. The panels are of different types, so the
// visitor must be generic over its second argument. A panel added here is initialised by
// InitPanels and listed by PanelTextFormats; one left out gets neither.
template <class Visit> void Window::ForEachPanel(Visit&& visit) {
    visit("title bar", titleBar);
    visit("toolbar", toolbar);
    visit("sidebar", sidebar);
    visit("page view", pageView);
    visit("notes panel", notesPanel);
    visit("status bar", statusBar);
    visit("command palette", commandPalette);
    visit("reading-mode picker", modePicker);
    visit("message bar", messageBar);
    visit("prompt box", promptBox);
    visit("key help", keyHelp);
}

// Each panel gets a pointer to the window's one `d2d`, not a copy.
void Window::InitPanels() {
    ForEachPanel([this](const char*, auto& panel) { panel.Init(&d2d); });
}

// Gives one entry per panel, in ForEachPanel's order, pairing its name with whatever its
// TextFormats returns at the time of the call.
std::vector<Window::PanelFormats> Window::PanelTextFormats() {
    std::vector<PanelFormats> out;
    ForEachPanel([&](const char* name, auto& panel) {
        out.push_back({name, panel.TextFormats()});
    });
    return out;
}

// The lambdas capture `this`, so no panel may raise a callback after the window is gone.
// `services`, `renderCoordinator`, `threadPool` and `document` are tested when a callback runs,
// not when it is installed, so any of them may still be null at this point.
void Window::InstallCallbacks() {
    // Sidebar.
    sidebar.onNavigate = [this](int page) {
        // The place is recorded before the viewport moves. The other order would record the
        // destination, and going back would lead nowhere.
        RecordJump();
        pageView.GetViewport().GoToPage(page);
    };
    sidebar.onSearchResult = [this](int index, int, const PageRect&) {
        RecordJump();
        GoToSearchHit(index);
    };
    sidebar.onQueryChanged = [this](const std::u16string& query) { RunSearch(query); };
    sidebar.onBookmarksChanged = [this] { SaveNotes(); };
    sidebar.onInvalidate = [this] {
        // A thumbnail arriving for a row on view: drawn with the others of its burst
        // (OnThumbnailReady).
        if (thumbnailArrivals) {
            thumbnailsArrivedOnView = true;
            return;
        }
        Invalidate();
    };
    sidebar.onThumbnailsWanted = [this](std::vector<int> pages, int width, int height) {
        if (renderCoordinator)
            renderCoordinator->RequestThumbnails(std::move(pages), width, height);
    };

    // Notes panel.
    notesPanel.onAddNote = [this] { AddNote(); };
    notesPanel.onNoteDeleted = [this](std::uint64_t) { NotesChanged(); };
    notesPanel.onNotesChanged = [this] { NotesChanged(); };
    notesPanel.onNavigate = [this](int page) {
        RecordJump();
        pageView.GetViewport().GoToPage(page);
    };
    notesPanel.onExport = [this] { ExportNotes(); };
    notesPanel.onInvalidate = [this] { Invalidate(); };
    messageBar.onInvalidate = [this] { Invalidate(); };
    promptBox.onInvalidate = [this] { Invalidate(); };
    // One prompt box serves two questions. `goToPageOpen` tells which was asked: a page entry when
    // it is set, a password otherwise. It must therefore be right before the prompt can be
    // submitted.
    promptBox.onSubmit = [this](const std::u16string& text) {
        if (goToPageOpen)
            GoToPageEntered(text);
        else
            OnPasswordEntered(text);
    };
    // Cancelling a page entry only clears the flag. When a document was waiting for its password,
    // it is dropped as well, and the failure is reported against `pendingPath`.
    promptBox.onCancel = [this] {
        goToPageOpen = false;
        if (!pendingDocument) return;
        pendingDocument.reset();
        ShowOpenFailure(pendingPath, OpenFailure::PasswordCancelled);
    };

    // Page view: repaints, links and note markers.
    pageView.onInvalidate = [this] { Invalidate(); };
    // The hover's text and links are loaded on a worker: loading waits for the document lock,
    // which a worker making a long page's display list holds.
    pageView.onTextWanted = [this](int page) {
        if (!threadPool || !document) return;
        // The task holds its own shared pointer to the document, so closing or replacing the
        // document meanwhile does not destroy it under the worker. The return values are ignored
        // here; the message is posted after both calls, so the window hears of it only once links
        // and text have been fetched. A full queue is logged and nothing is retried here.
        const auto loaded = threadPool->TrySubmit(
            [this, doc = document, page] {
                doc->GetPageLinks(page);
                doc->GetPageText(page);
                PostMessage(WM_TEXT_READY);
            },
            false);
        if (!loaded) LogWarn("The pool's queue is full; the text under the pointer waits");
    };
    pageView.onOpenUri = [this](const std::u16string& uri) { OpenUri(uri); };
    pageView.onLinkPage = [this](int page) {
        RecordJump();
        pageView.GetViewport().GoToPage(page);
    };
    pageView.onRecentChosen = [this](int row) { OpenRecent(row); };
    pageView.onNoteMarker = [this](int) {
        if (!notesVisible) ShowNotesPanel();
    };
    pageView.onSetCursor = [this](PointerShape shape) {
        // Any shape other than the hand and the I-beam becomes the arrow.
        if (!services) return;
        services->SetCursor(shape == PointerShape::Hand    ? CursorShape::Hand
                            : shape == PointerShape::IBeam ? CursorShape::IBeam
                                                           : CursorShape::Arrow);
    };

    // Toolbar.
    toolbar.onOpen = [this] { OpenFromDialog(); };
    toolbar.onZoom = [this](float zoom) { SetZoom(zoom); };
    toolbar.onFitPage = [this] { FitPage(); };
    toolbar.onReadingModes = [this](const RectF& anchor) {
        // The picker gets the window's physical size along with the anchor, in the same pixels as
        // the layout rectangles.
        modePicker.ToggleAt(anchor, static_cast<float>(d2d.PhysicalWidth()),
                            static_cast<float>(d2d.PhysicalHeight()));
        Invalidate();
    };
    // Reading-mode picker.
    modePicker.onModeSelected = [this](ReadingMode mode) {
        // The mode is applied first and the picker closed after it; choosing a mode is what closes
        // the picker here.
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
        // A delay of 0 or less is raised to 1, so the timer is never started with a zero or
        // negative interval.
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
    // Page numbers are zero-based here. The toolbar, the status bar, the sidebar and the page
    // label are all brought up to date before the repaint is asked for, so one frame shows them in
    // agreement.
    viewport.onPageChanged = [this](int page) {
        toolbarState.currentPage = page;
        statusInfo.currentPage = page;
        sidebar.SetCurrentPage(page);
        ShowPageLabel(page);
        Invalidate();
    };
    // Only copies the zoom into the two records and asks for no repaint itself. CopyZoomToRecords
    // does the same copy for code that changes the zoom directly.
    viewport.onZoomChanged = [this](float zoom) {
        toolbarState.zoom = zoom;
        statusInfo.zoom = zoom;
    };

    commandPalette.onInvalidate = [this] { Invalidate(); };
    keyHelp.onInvalidate = [this] { Invalidate(); };
}

// Adds one palette command for each entry of the table. The label of the picture command is built
// from `pictureRule` as it stands now, so a later change of the rule does not alter it through
// this function.
void Window::RegisterCommands() {
    for (const PaletteEntry& entry : PaletteEntries()) {
        const Command command = entry.command;
        std::u16string label = entry.label;
        if (command == Command::RecolourPictures) label = RecolourPicturesLabel(pictureRule);
        // The shortcut text comes from `entry.keyOf`, which is a separate field from the command
        // that runs. The action captures the command by value and so does not depend on the loop's
        // entry.
        commandPalette.AddCommand(PaletteCommand{entry.id, std::move(label),
                                                 ShortcutLabel(entry.keyOf), entry.icon,
                                                 [this, command] { RunAction(command); }});
    }
}

} // namespace Quillmere
