// WindowHost: the top-level Qt widget that hosts the program's Window. It turns Qt events into
// the Window's handlers (sizes and positions multiplied by the device pixel ratio, so the
// Window sees physical pixels), runs the borderless frame (resize border, caption band), and
// implements WindowServices on Qt. UI thread only, except PostMessage (any thread). This header
// stays free of Qt so that main and the Window see only a plain class.
#pragma once

#include "window/WindowPlacement.h"
#include "window/WindowServices.h"

#include <memory>
#include <vector>

namespace Quillmere {

class PrintHost;
class Window;

class WindowHost final : public WindowServices {
  public:
    // Makes the frameless widget (not yet shown) and binds `window` to it. `window` must
    // outlive nothing here: the host outlives the Window (workers may still post while it
    // shuts down), and the Window never outlives its first OnDestroy.
    explicit WindowHost(Window& window);
    ~WindowHost() override;
    WindowHost(const WindowHost&) = delete;
    WindowHost& operator=(const WindowHost&) = delete;

    // Places the widget at (x, y) with a client size of width × height logical pixels, makes
    // its native window and runs Window::OnCreate. False when OnCreate refused.
    bool Create(int x, int y, int width, int height);
    // Shows the window and paints it once at once.
    void Show();
    // Where the window is: its restored rectangle (the one before fullscreen, while it is
    // fullscreen) in logical pixels and whether it is maximised.
    WindowPlacement Placement() const;
    // The usable areas of the screens there are now, in logical pixels.
    static std::vector<ScreenRect> ScreenAreas();
    // The native window's id (for the start-up log line).
    void* NativeHandle() const;
    // Whether the native window still exists (it is gone after a close).
    bool IsOpen() const;
    // Hides and releases the native window if it is still there (shutdown after a failure).
    void Destroy();
    // SIGTERM, SIGINT or SIGHUP arrived (logout, Ctrl+C, the terminal closed): the window ends
    // as its close button ends it, without asking anything (nobody may be there to answer).
    void CloseForSignal(int signo);

    // --- WindowServices ------------------------------------------------------------------
    HResult BindGraphics(D2DContext& context) override;
    void Invalidate() override;
    void PaintNow() override;
    void StartTimer(int id, int periodMs) override;
    void StopTimer(int id) override;
    void PostMessage(std::uint32_t message) override;
    void SetTitle(const std::u16string& title) override;
    void SetCursor(CursorShape shape) override;
    void SetClipboardText(const std::u16string& text) override;
    std::filesystem::path ShowOpenDialog(const std::filesystem::path& folder) override;
    std::filesystem::path ShowSaveDialog(const std::filesystem::path& folder,
                                         const std::u16string& suggestedName) override;
    UnsavedNotesChoice AskAboutUnsavedNotes(const std::u16string& text) override;
    std::filesystem::path ShowSaveNotesDialog(const std::u16string& suggestedName) override;
    void SetInterfaceMode(ReadingMode mode) override;
    void ShowWarning(const std::u16string& text, const std::u16string& caption) override;
    bool OpenUri(const std::u16string& uri) override;
    PrintStart Print(const PrintRequest& request) override;
    void WatchFile(const std::filesystem::path& path) override;
    void EnterFullscreen() override;
    void LeaveFullscreen() override;
    bool IsMaximized() const override;
    void Minimize() override;
    void ToggleMaximize() override;
    void Close() override;
    void Quit(int exitCode) override;

  private:
    class Widget;
    Window& window;
    std::unique_ptr<Widget> widget;
    std::unique_ptr<PrintHost> printHost; // made on the first print; goes before the widget
};

} // namespace Quillmere
