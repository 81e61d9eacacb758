// Paint time of one window frame with every visible tile cached: the real Window drawn
// offscreen into 1536 × 885 (the window a 1920 × 1080 screen gets), a PDF opened on it and its
// visible tiles rendered by the real pipeline first. Times Window::OnPaint over many frames of
// the unchanged view (the tiles' area-filtered copies already made) and prints the median and
// the spread. Run by hand:
//   build/bench/paint_bench [PDF] [FRAMES] [--dpi N] [--png FILE]
#include "base/StringConv.h"
#include "render/D2DContext.h"
#include "window/Window.h"
#include "window/WindowServices.h"

#include <QGuiApplication>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

using namespace Quillmere;

namespace {

// The window system of the benchmark: an offscreen target; posted messages are queued and
// delivered by Pump, which paints whenever the window asked for it.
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

    // Until a frame draws every visible tile from the cache (false after 120 s).
    bool PumpUntilComplete() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        Paint();
        for (;;) {
            const PageViewFrameStats& f = window->GetPageView().LastFrame();
            if (f.visibleTiles > 0 && f.tilesMissing == 0) return true;
            std::deque<std::uint32_t> batch;
            {
                std::unique_lock lock(mutex);
                if (!wake.wait_until(lock, deadline, [&] { return !posted.empty(); })) return false;
                batch.swap(posted);
            }
            for (std::uint32_t m : batch)
                window->OnMessage(m);
            if (invalid) Paint();
        }
    }

  private:
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::uint32_t> posted;
};

double PaintMs(OffscreenServices& services) {
    const auto t0 = std::chrono::steady_clock::now();
    services.Paint();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    std::string pdf = std::string(QM_SHARED_PDF_DIR) + "/reportlab-userguide.pdf";
    int frames = 50;
    std::uint32_t dpi = 96;
    std::string png;
    int positional = 0;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--dpi") && i + 1 < argc) {
            dpi = static_cast<std::uint32_t>(std::atoi(argv[++i]));
        } else if (!std::strcmp(argv[i], "--png") && i + 1 < argc) {
            png = argv[++i];
        } else if (positional++ == 0) {
            pdf = argv[i];
        } else {
            frames = std::max(1, std::atoi(argv[i]));
        }
    }

    OffscreenServices services;
    services.dpi = dpi;
    Window window;
    services.window = &window;
    window.Bind(&services);
    if (window.OnCreate() != 0) return 1;
    window.OnSize(services.width, services.height);
    window.OpenFile(FromUtf8(pdf));
    if (!window.GetDocument()) {
        std::fprintf(stderr, "cannot open %s\n", pdf.c_str());
        return 1;
    }
    if (!services.PumpUntilComplete()) {
        std::fprintf(stderr, "tiles did not arrive\n");
        return 1;
    }
    // Every tile has been drawn once by now, so its area-filtered copy exists: these frames
    // are what each later paint of an unchanged view costs.
    const int tiles = window.GetPageView().LastFrame().tilesDrawn;
    std::vector<double> times;
    for (int i = 0; i < frames; ++i)
        times.push_back(PaintMs(services));
    std::sort(times.begin(), times.end());
    std::printf("%s at %u dpi: %d visible tiles, 1536 x 885\n", pdf.c_str(), dpi, tiles);
    std::printf("steady frame (cached tiles, copies reused): median %.2f ms, min %.2f, max %.2f "
                "over %d frames\n",
                times[times.size() / 2], times.front(), times.back(), frames);
    if (!png.empty()) window.Graphics().GetDeviceContext()->SaveImage(png);
    return 0;
}
