// Window: keys and typed characters. Who holds the keyboard is worked out here, the key map
// (ui/KeyMap) decides the command, and each command is carried out by the part that owns it.
// UI thread.
#include "window/Window.h"

#include "base/Logger.h"

#include <algorithm>

namespace Quillmere {

namespace {

constexpr float kArrowStep = 80.0f;                       // DIPs per arrow key press
constexpr float kPaletteZoomIn = PageView::kZoomInStep;   // "zoom_in" and Ctrl++
constexpr float kPaletteZoomOut = PageView::kZoomOutStep; // "zoom_out" and Ctrl+-

} // namespace

KeyFocusSet Window::HeldKeyFocus() const {
    KeyFocusSet held = 0;
    if (!document) held |= FocusBit(KeyFocus::StartScreen);
    if (promptBox.IsOpen()) held |= FocusBit(KeyFocus::Prompt);
    if (commandPalette.IsOpen()) held |= FocusBit(KeyFocus::Palette);
    if (keyHelp.IsOpen()) held |= FocusBit(KeyFocus::Help);
    if (modePicker.IsOpen()) held |= FocusBit(KeyFocus::Picker);
    if (sidebarVisible && sidebar.ActiveTab() == SidebarTab::Search && sidebar.IsSearchFocused())
        held |= FocusBit(KeyFocus::SearchBox);
    if (notesVisible && notesPanel.Editor().IsEditing()) held |= FocusBit(KeyFocus::NoteEditor);
    return held;
}

Window::KeyFocus Window::CurrentKeyFocus() const {
    const KeyFocusSet held = HeldKeyFocus();
    for (KeyFocus f : {KeyFocus::Prompt, KeyFocus::Palette, KeyFocus::Help, KeyFocus::Picker,
                       KeyFocus::SearchBox, KeyFocus::NoteEditor})
        if (held & FocusBit(f)) return f;
    return KeyFocus::Page;
}

bool Window::OnKeyPress(int key, KeyModifiers modifiers, std::u16string_view text) {
    ReleaseHeldFrame(); // a key is answered at once, recoloured or not
    const KeyFocus before = CurrentKeyFocus();
    const Command command =
        key == kKeyNone ? Command::None : DecideKey(key, modifiers, HeldKeyFocus());
    bool taken = RunCommand(command, key, modifiers);
    // The peek is held, not typed: its ` goes nowhere. Where a field has the keyboard the key
    // map does not make it a peek and it is just a character.
    if (command == Command::Peek) return true;
    if ((modifiers & (kModCtrl | kModAlt)) == kModCtrl) return taken;
    if (CurrentKeyFocus() != before) return true; // the key moved the focus: its text is spent
    for (char16_t c : text) {
        taken = OnChar(c) || taken;
        if (CurrentKeyFocus() != before) break;
    }
    return taken;
}

bool Window::OnKeyDown(int key, KeyModifiers modifiers) {
    ReleaseHeldFrame();
    return RunCommand(DecideKey(key, modifiers, HeldKeyFocus()), key, modifiers);
}

bool Window::RunCommand(Command command, int key, KeyModifiers modifiers) {
    Viewport& viewport = pageView.GetViewport();
    switch (command) {
    case Command::None:
    case Command::TypeText:
        return false;
    case Command::PromptKey:
        return promptBox.OnKeyDown(key);
    case Command::PaletteKey:
        commandPalette.OnKeyDown(key);
        return true;
    case Command::HelpKey:
        return true;
    case Command::CloseHelp:
        keyHelp.Close();
        Invalidate();
        return true;
    case Command::ClosePicker:
        modePicker.Close();
        Invalidate();
        return true;
    case Command::SearchKey:
        sidebar.OnKeyDown(key, modifiers); // raises onQueryChanged when the query changed
        Invalidate();
        return true;
    case Command::SearchClear:
        if (searchRunner) searchRunner->Cancel();
        sidebar.OnKeyDown(key); // clears the query and the results, unfocuses the box
        viewport.SetSearchResults({});
        Invalidate();
        return true;
    case Command::NoteEditKey:
        notesPanel.OnKeyDown(key); // restarts the caret blink and repaints the panel
        SyncCaretTimer();
        Invalidate();
        return true;
    case Command::Copy:
        return CopySelection(); // an empty selection lets the key go on
    case Command::Consumed:
        return true;
    case Command::Escape:
        return EscapeOnPage();
    case Command::Peek:
        SetPeek(true);
        return true;
    case Command::OpenRecent:
        OpenRecent(RecentIndexOfKey(key));
        return true;
    default:
        RunAction(command);
        return true;
    }
}

void Window::RunAction(Command command) {
    Viewport& viewport = pageView.GetViewport();
    const float step = kArrowStep * d2d.Dpr();
    switch (command) {
    case Command::Open:
        OpenFromDialog();
        break;
    case Command::OpenRecentList:
        OpenPalette(kOpenRecentQuery);
        break;
    case Command::CloseDocument:
        CloseDocument();
        break;
    case Command::Quit:
        QuitFromCommand();
        break;
    case Command::Print:
        Print();
        break;
    case Command::CycleMode:
        CycleReadingMode();
        break;
    case Command::FitWidth:
        FitWidth();
        break;
    case Command::ZoomIn:
        ZoomAboutCentre(kPaletteZoomIn);
        break;
    case Command::ZoomOut:
        ZoomAboutCentre(kPaletteZoomOut);
        break;
    case Command::ToggleSidebar:
        ToggleSidebar();
        break;
    case Command::ToggleNotes:
        ToggleNotesPanel();
        break;
    case Command::FocusSearch:
        FocusSearch();
        break;
    case Command::ToggleBookmark:
        ToggleBookmark(viewport.CurrentPage());
        break;
    case Command::Save:
        SaveFromCommand();
        break;
    case Command::ExportNotes:
        if (notesPanel.onExport) notesPanel.onExport();
        break;
    case Command::AddNote:
        if (notesPanel.onAddNote) notesPanel.onAddNote();
        break;
    case Command::OpenPalette:
        OpenPalette();
        break;
    case Command::NextPage:
        NextPage();
        break;
    case Command::PreviousPage:
        PreviousPage();
        break;
    case Command::FirstPage:
        RecordJump();
        viewport.GoToPage(0);
        break;
    case Command::LastPage:
        RecordJump();
        viewport.GoToPage(toolbarState.pageCount - 1);
        break;
    case Command::GoToPage:
        OpenGoToPage();
        break;
    case Command::FitPage:
        FitPage();
        break;
    case Command::NavigateBack:
        NavigateBack();
        break;
    case Command::NavigateForward:
        NavigateForward();
        break;
    case Command::ScrollLeft:
        viewport.ScrollBy(-step, 0.0f);
        break;
    case Command::ScrollRight:
        viewport.ScrollBy(step, 0.0f);
        break;
    case Command::ScrollUp:
        viewport.ScrollBy(0.0f, -step);
        break;
    case Command::ScrollDown:
        viewport.ScrollBy(0.0f, step);
        break;
    case Command::NextHit:
    case Command::PreviousHit: {
        const int n = static_cast<int>(viewport.SearchResults().size());
        if (n == 0) break;
        const int c = viewport.SelectedResult();
        RecordJump();
        GoToSearchHit(command == Command::PreviousHit ? (c > 0 ? c : n) - 1 : (c + 1) % n);
        break;
    }
    case Command::Fullscreen:
        SetFullscreen(!fullscreen);
        break;
    case Command::ShowHelp:
        OpenKeyHelp();
        break;
    case Command::RecolourPictures:
        TogglePictureRule();
        break;
    case Command::PeekHint:
        ShowNotice(u"Hold ` over the page to see it in its original colours");
        break;
    default:
        // The overlays' and fields' own keys are not actions: RunCommand hands them over.
        LogWarn("Command %d is not an action", static_cast<int>(command));
        break;
    }
}

bool Window::EscapeOnPage() {
    Viewport& viewport = pageView.GetViewport();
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
        sidebar.SetCurrentSearchResult(-1);
        Invalidate();
        return true;
    }
    return false;
}

void Window::OpenKeyHelp() {
    commandPalette.SetOpen(false);
    modePicker.Close();
    keyHelp.Open();
    LogInfo("Key help shown");
    Invalidate();
}

bool Window::OnChar(char16_t c) {
    if (promptBox.IsOpen()) return promptBox.OnChar(c);
    if (commandPalette.IsOpen()) {
        commandPalette.OnChar(c);
        return true;
    }
    if (keyHelp.IsOpen()) return true; // the help takes keys, not text
    if (notesVisible && notesPanel.OnChar(c)) {
        SyncCaretTimer();
        return true;
    }
    if (sidebarVisible && sidebar.ActiveTab() == SidebarTab::Search) return sidebar.OnChar(c);
    return false;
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
    // The kept original-colour tiles are shown, and the mode's tiles come back on release:
    // nothing is rendered again for either.
    if (renderCoordinator) renderCoordinator->SetPeek(on, &d2d);
    Invalidate();
}

} // namespace Quillmere
