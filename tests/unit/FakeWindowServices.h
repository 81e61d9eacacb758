// A window system for headless tests of the Window and the page view: the drawing target is an
// offscreen image of the configured physical size, every service call is recorded, posted
// messages are queued (from any thread) and delivered by Pump, which also runs the paints that
// invalidations ask for, as the event loop would.
#pragma once

#include "render/D2DContext.h"
#include "window/Window.h"
#include "window/WindowServices.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace QuillmereTest {

class FakeWindowServices final : public Quillmere::WindowServices {
  public:
    // Physical client size and DPI of the offscreen target.
    std::uint32_t width = 800;
    std::uint32_t height = 600;
    std::uint32_t dpi = 96;
    Quillmere::HResult bindResult = Quillmere::kOk;

    Quillmere::Window* window = nullptr; // PaintNow and Pump paint it
    int invalidations = 0;
    int paintsNow = 0;
    std::map<int, int> timers; // running timers: id -> period
    std::vector<std::u16string> titles;
    std::vector<Quillmere::ReadingMode> interfaceModes; // SetInterfaceMode calls, in order
    std::vector<std::u16string> warningTexts;
    std::vector<std::u16string> warningCaptions;
    std::filesystem::path openDialogResult;
    int openDialogCalls = 0;
    std::vector<std::u16string> clipboard;            // every text put on the clipboard
    std::vector<std::u16string> saveSuggestions;      // names the save dialog was opened with
    std::vector<std::filesystem::path> dialogFolders; // folders the open and save dialogs showed
    std::filesystem::path saveDialogResult;           // what the save dialog answers
    std::vector<std::u16string> openedUris;
    std::vector<std::u16string> unsavedQuestions; // texts of the unsaved-notes question
    Quillmere::UnsavedNotesChoice unsavedAnswer = Quillmere::UnsavedNotesChoice::Cancel;
    std::filesystem::path saveNotesDialogResult; // what the notes copy dialog answers
    int fullscreenEnters = 0;
    int fullscreenLeaves = 0;
    bool maximized = false;
    int quitCode = -12345; // unchanged until Quit

    Quillmere::HResult BindGraphics(Quillmere::D2DContext& context) override {
        if (Quillmere::Failed(bindResult)) return bindResult;
        return context.InitOffscreen(width, height, dpi);
    }
    void Invalidate() override { ++invalidations; }
    void PaintNow() override {
        ++paintsNow;
        Paint();
    }
    void StartTimer(int id, int periodMs) override { timers[id] = periodMs; }
    void StopTimer(int id) override { timers.erase(id); }
    void PostMessage(std::uint32_t message) override {
        {
            std::lock_guard lock(mutex);
            posted.push_back(message);
        }
        wake.notify_all();
    }
    void SetTitle(const std::u16string& title) override { titles.push_back(title); }
    void SetCursor(Quillmere::CursorShape shape) override { cursors.push_back(shape); }
    std::vector<Quillmere::CursorShape> cursors; // SetCursor calls, in order
    void SetClipboardText(const std::u16string& text) override { clipboard.push_back(text); }
    std::filesystem::path ShowOpenDialog(const std::filesystem::path& folder) override {
        dialogFolders.push_back(folder);
        ++openDialogCalls;
        return openDialogResult;
    }
    std::filesystem::path ShowSaveDialog(const std::filesystem::path& folder,
                                         const std::u16string& suggested) override {
        dialogFolders.push_back(folder);
        saveSuggestions.push_back(suggested);
        return saveDialogResult;
    }
    Quillmere::UnsavedNotesChoice AskAboutUnsavedNotes(const std::u16string& text) override {
        unsavedQuestions.push_back(text);
        return unsavedAnswer;
    }
    std::filesystem::path ShowSaveNotesDialog(const std::u16string&) override {
        return saveNotesDialogResult;
    }
    void SetInterfaceMode(Quillmere::ReadingMode mode) override { interfaceModes.push_back(mode); }
    void ShowWarning(const std::u16string& text, const std::u16string& caption) override {
        warningTexts.push_back(text);
        warningCaptions.push_back(caption);
    }
    void WatchFile(const std::filesystem::path& path) override { watchedFiles.push_back(path); }
    std::vector<std::filesystem::path> watchedFiles; // WatchFile calls, in order
    bool OpenUri(const std::u16string& uri) override {
        openedUris.push_back(uri);
        return true;
    }
    // Print requests in order, and what the next one answers (the dialog is not shown).
    std::vector<Quillmere::PrintRequest> printRequests;
    Quillmere::PrintStart printAnswer = Quillmere::PrintStart::Started;
    Quillmere::PrintStart Print(const Quillmere::PrintRequest& request) override {
        printRequests.push_back(request);
        return printAnswer;
    }
    void EnterFullscreen() override { ++fullscreenEnters; }
    void LeaveFullscreen() override { ++fullscreenLeaves; }
    bool IsMaximized() const override { return maximized; }
    void Minimize() override {}
    void ToggleMaximize() override { maximized = !maximized; }
    void Close() override { ++closeCalls; }
    int closeCalls = 0; // Close calls (the window's own close request)
    void Quit(int exitCode) override { quitCode = exitCode; }

    // One paint of the whole client area.
    void Paint() {
        if (window)
            window->OnPaint(Quillmere::RectF{0.0f, 0.0f, static_cast<float>(width),
                                             static_cast<float>(height)});
    }

    // The event loop: delivers posted messages to the window and paints after every batch that
    // asked for a repaint, until `done` holds (true) or `limit` passes (false). `done` is
    // checked after each paint.
    bool Pump(const std::function<bool()>& done,
              std::chrono::milliseconds limit = std::chrono::seconds(60)) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        for (;;) {
            if (done()) return true;
            std::deque<std::uint32_t> batch;
            {
                std::unique_lock lock(mutex);
                if (!wake.wait_until(lock, deadline, [&] { return !posted.empty(); }))
                    return done();
                batch.swap(posted);
            }
            const int before = invalidations;
            for (std::uint32_t message : batch)
                window->OnMessage(message);
            if (invalidations != before) Paint();
        }
    }

    std::size_t PostedCount() {
        std::lock_guard lock(mutex);
        return posted.size();
    }

  private:
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::uint32_t> posted;
};

// What the window system does before a window's first paint: binds `window` to `fake`, creates
// it and gives it the fake's client size. False when it could not be created. `fake` must
// outlive `window` (workers post to it while the pool stops).
inline bool CreateOnFake(Quillmere::Window& window, FakeWindowServices& fake) {
    fake.window = &window;
    window.Bind(&fake);
    if (window.OnCreate() != 0) return false;
    window.OnSize(fake.width, fake.height);
    return true;
}

} // namespace QuillmereTest
