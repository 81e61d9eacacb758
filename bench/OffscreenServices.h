// OffscreenServices: the window system of the benchmarks that drive the real Window without a
// screen: an offscreen drawing target of the default window's size; posted messages are queued
// and delivered by the pump, which paints whenever the window asked for it. Header only, for
// the programs in bench/.
#pragma once

#include "render/D2DContext.h"
#include "window/Window.h"
#include "window/WindowServices.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>

namespace QuillmereBench {

using namespace Quillmere;

// Timers never fire: what the page view renders does not wait on one.
class OffscreenServices final : public WindowServices {
  public:
    std::uint32_t width = 1536, height = 885, dpi = 96;
    Window* window = nullptr;
    bool invalid = false;

    HResult BindGraphics(D2DContext& c) override { return c.InitOffscreen(width, height, dpi); }
    void Invalidate() override { invalid = true; }
    void PaintNow() override { Paint(); }
    void StartTimer(int, int) override {}
    void StopTimer(int) override {}
    void PostMessage(std::uint32_t message) override {
        {
            std::lock_guard lock(mutex);
            posted.push_back(message);
        }
        wake.notify_all();
    }
    void SetTitle(const std::u16string&) override {}
    void SetCursor(CursorShape) override {}
    void SetClipboardText(const std::u16string&) override {}
    std::filesystem::path ShowOpenDialog(const std::filesystem::path&) override { return {}; }
    std::filesystem::path ShowSaveDialog(const std::filesystem::path&,
                                         const std::u16string&) override {
        return {};
    }
    UnsavedNotesChoice AskAboutUnsavedNotes(const std::u16string&) override {
        return UnsavedNotesChoice::Cancel;
    }
    std::filesystem::path ShowSaveNotesDialog(const std::u16string&) override { return {}; }
    void SetInterfaceMode(ReadingMode) override {}
    void ShowWarning(const std::u16string&, const std::u16string&) override {}
    bool OpenUri(const std::u16string&) override { return false; }
    PrintStart Print(const PrintRequest&) override { return PrintStart::Declined; }
    void WatchFile(const std::filesystem::path&) override {}
    void EnterFullscreen() override {}
    void LeaveFullscreen() override {}
    bool IsMaximized() const override { return false; }
    void Minimize() override {}
    void ToggleMaximize() override {}
    void Close() override {}
    void Quit(int) override {}

    void Paint() {
        invalid = false;
        window->OnPaint(RectF{0, 0, static_cast<float>(width), static_cast<float>(height)});
    }

    // Whether the last frame drew every visible tile from the cache at the view's zoom.
    bool FrameComplete() const {
        const PageViewFrameStats& f = window->GetPageView().LastFrame();
        return f.visibleTiles > 0 && f.tilesMissing == 0;
    }

    // Delivers the messages posted until `deadline` (or, with `untilComplete`, until a frame is
    // complete), painting after each batch the window asked a paint for. False when the
    // deadline passed first in the second case.
    bool PumpUntil(std::chrono::steady_clock::time_point deadline, bool untilComplete) {
        for (;;) {
            if (untilComplete && FrameComplete()) return true;
            std::deque<std::uint32_t> batch;
            {
                std::unique_lock lock(mutex);
                if (!wake.wait_until(lock, deadline, [&] { return !posted.empty(); }))
                    return !untilComplete;
                batch.swap(posted);
            }
            for (std::uint32_t m : batch)
                window->OnMessage(m);
            if (invalid) Paint();
        }
    }

    // Until a frame draws every visible tile from the cache (false after 120 s).
    bool PumpUntilComplete() {
        Paint();
        return PumpUntil(std::chrono::steady_clock::now() + std::chrono::seconds(120), true);
    }

    // Until nothing has been posted for `quiet` (false after 120 s): the work a view asked
    // for, prefetches and previews included, has ended.
    bool PumpUntilQuiet(std::chrono::milliseconds quiet) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (std::chrono::steady_clock::now() < limit) {
            {
                std::unique_lock lock(mutex);
                if (!wake.wait_for(lock, quiet, [&] { return !posted.empty(); })) return true;
            }
            PumpUntil(std::chrono::steady_clock::now(), false);
        }
        return false;
    }

  private:
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::uint32_t> posted;
};

} // namespace QuillmereBench
