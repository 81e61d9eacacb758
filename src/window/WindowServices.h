// WindowServices: what the Window needs from the window system, as an interface free of any
// toolkit type: repainting, the animation timer, cross-thread wake-ups, title, cursor,
// clipboard, dialogs, the message box, opening URIs, placement and closing. The platform host
// implements it on its top-level widget; tests implement it with a fake. Every call is made on
// the UI thread except PostMessage, which any thread may call. Sizes are physical pixels.
#pragma once

#include "document/ReadingMode.h"
#include "render/HResult.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace Quillmere {

class D2DContext;
class Document;

enum class CursorShape : std::uint8_t {
    Arrow,
    Hand,
    IBeam,
    ResizeHorizontal,   // left and right edges
    ResizeVertical,     // top and bottom edges
    ResizeDiagonal,     // top-left and bottom-right corners
    ResizeAntiDiagonal, // top-right and bottom-left corners
};

// What printing is asked to print: the document (the job keeps its own reference), the page
// being read (0-based, for "current page" in the dialog) and the name the job is queued under.
struct PrintRequest {
    std::shared_ptr<Document> document;
    int currentPage = 0;
    std::u16string jobName;
};
// How a print request went: the job started (its outcome arrives later as
// Window::OnPrintFinished), the dialog was cancelled, or a job is printing already.
enum class PrintStart : std::uint8_t { Started, Declined, Busy };

// What the user chose when closing with notes that could not be saved anywhere.
enum class UnsavedNotesChoice : std::uint8_t { SaveElsewhere, Discard, Cancel };

class WindowServices {
  public:
    virtual ~WindowServices() = default;

    // Binds the graphics context to the window's drawing target (D2DContext::Init on the real
    // window). A failure result means the window cannot be drawn and is not created.
    virtual HResult BindGraphics(D2DContext& context) = 0;

    // --- Painting ------------------------------------------------------------------------
    // Asks for a repaint; requests made before the paint runs are coalesced into one.
    virtual void Invalidate() = 0;
    // Paints now, inside the call, when something is invalid.
    virtual void PaintNow() = 0;

    // --- Timer (ticks arrive as Window::OnTimer(id) on the UI thread) ----------------------
    virtual void StartTimer(int id, int periodMs) = 0;
    virtual void StopTimer(int id) = 0;

    // --- Cross-thread wake-up ---------------------------------------------------------------
    // Thread-safe: the message reaches the window later, on the UI thread (WM_TILES_READY,
    // WM_THUMBNAIL_READY). Posting after the window is gone is harmless.
    virtual void PostMessage(std::uint32_t message) = 0;

    // --- Window decoration and input feedback -----------------------------------------------
    virtual void SetTitle(const std::u16string& title) = 0;
    virtual void SetCursor(CursorShape shape) = 0;
    virtual void SetClipboardText(const std::u16string& text) = 0;

    // --- Dialogs and the shell ------------------------------------------------------------------
    // Modal open-file dialog ("PDF Files", "All Files") showing `folder` first (the system's
    // choice when empty); the chosen path in the file system's own bytes, or empty when
    // cancelled.
    virtual std::filesystem::path ShowOpenDialog(const std::filesystem::path& folder) = 0;
    // Modal save dialog for exported notes ("Text Files", "All Files", suffix txt) showing
    // `folder` first with `suggestedName` filled in; the chosen path, or empty when cancelled.
    virtual std::filesystem::path ShowSaveDialog(const std::filesystem::path& folder,
                                                 const std::u16string& suggestedName) = 0;
    // Modal question when closing would lose notes that could not be saved: save them
    // elsewhere, close without them, or stay.
    virtual UnsavedNotesChoice AskAboutUnsavedNotes(const std::u16string& text) = 0;
    // Modal save dialog for a copy of the notes file ("Notes Files (*.json)"); the chosen path,
    // or empty when cancelled.
    virtual std::filesystem::path ShowSaveNotesDialog(const std::u16string& suggestedName) = 0;
    // The toolkit's own dialogs and message boxes take `mode`'s colours from now on.
    virtual void SetInterfaceMode(ReadingMode mode) = 0;
    // Modal warning box with an OK button.
    virtual void ShowWarning(const std::u16string& text, const std::u16string& caption) = 0;
    // The desktop's print dialog for `request`; once accepted, the pages print in the background
    // with a progress bar and Cancel, and the outcome arrives as Window::OnPrintFinished.
    virtual PrintStart Print(const PrintRequest& request) = 0;
    // Hands a URI to the user's default handler. False when it could not be handed over.
    virtual bool OpenUri(const std::u16string& uri) = 0;
    // Watches `path` (and its folder, so that a file deleted and written again is followed) in
    // place of whatever was watched: every change arrives as Window::OnFileChanged.
    virtual void WatchFile(const std::filesystem::path& path) = 0;

    // --- Placement ------------------------------------------------------------------------------
    // Entering saves the current placement (geometry and maximised state) and covers the whole
    // screen the window is on; leaving restores what was saved. The size change arrives as a
    // resize afterwards.
    virtual void EnterFullscreen() = 0;
    virtual void LeaveFullscreen() = 0;
    virtual bool IsMaximized() const = 0;
    virtual void Minimize() = 0;
    // Maximises a restored window, restores a maximised one.
    virtual void ToggleMaximize() = 0;

    // --- Lifetime ---------------------------------------------------------------------------
    // Asks the window to close (as the close button does); it is destroyed afterwards.
    virtual void Close() = 0;
    // Ends the event loop with `exitCode` once the current handler returns.
    virtual void Quit(int exitCode) = 0;
};

} // namespace Quillmere
