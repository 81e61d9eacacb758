// Entry point of the reader: start-up in its fixed order (crash reporter, windowing system,
// banner, Window, native window, show, animation timer, command-line document), the event loop,
// and shutdown (the native window, then the Window, whose pool is joined before its coordinator
// and cache go, then the host widget). Main thread only; the window is sized in the screen's
// logical pixels.
#include "app/CommandLine.h"
#include "app/CrashReporter.h"
#include "app/Logger.h"
#include "app/MemoryTuning.h"
#include "window/Window.h"
#include "window/WindowHost.h"

#include <QApplication>
#include <QScreen>

#include <memory>

int main(int argc, char** argv) {
    Quillmere::InstallCrashReporter(); // first: even a crash during start-up leaves a report
    using namespace Quillmere;
    const bool tuned = TuneAllocatorForTiles(); // before any thread allocates

    // The windowing system. Qt takes its own options out of argv here; per-monitor pixel
    // ratios are its default.
    QApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Quillmere PDF Reader"));
    QGuiApplication::setDesktopFileName(QStringLiteral("quillmere"));
    // The loop ends only through the Window's destruction handler, with its exit code.
    QGuiApplication::setQuitOnLastWindowClosed(false);

    LogInfo("Quillmere PDF Reader starting (build: %s %s)", __DATE__, __TIME__);
    const std::int64_t startCounter = PerfCounter();
    if (!tuned) LogWarn("The allocator refused its tile settings; tiles are allocated afresh");
    const CommandLineOptions options = ParseCommandLine(argc, argv);
    if (!options.error.empty()) LogWarn("Command line: %s", options.error.c_str());

    int exitCode = -1;
    {
        // The host is declared first so that it outlives the Window: render workers still
        // post to it while the Window's pool shuts down.
        std::unique_ptr<WindowHost> host;
        Window window;
        host = std::make_unique<WindowHost>(window);
        window.GetPageView().SetOversample(options.oversample);

        // 80 % × 82 % of the primary screen, centred; single-precision products, truncated.
        const QScreen* screen = QGuiApplication::primaryScreen();
        const QRect area = screen ? screen->geometry() : QRect(0, 0, 1280, 800);
        const int width = static_cast<int>(static_cast<float>(area.width()) * 0.8f);
        const int height = static_cast<int>(static_cast<float>(area.height()) * 0.82f);
        const int x = area.x() + (area.width() - width) / 2;
        const int y = area.y() + (area.height() - height) / 2;

        if (!host->Create(x, y, width, height)) {
            LogError("CreateWindowExW failed: %lu", 0ul);
            LogError("Window creation failed");
        } else {
            host->Show(); // shown and painted once
            host->StartTimer(kAnimationTimerId, kAnimationTimerPeriodMs);
            LogInfo("Window created: %p (%dx%d)", host->NativeHandle(), width, height);
            LogInfo("Startup time: %.1f ms", ElapsedMs(PerfCounter() - startCounter));

            if (const auto path = DocumentPathFromCommandLine(options.pathText))
                window.OpenFile(*path);

            exitCode = QApplication::exec();
            LogInfo("Quillmere PDF Reader exiting (code %d)", exitCode);
        }
        host->Destroy(); // the native window, if a failure left it standing
    }
    return exitCode;
}
