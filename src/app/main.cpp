// Entry point of the reader: start-up in its fixed order (crash reporter, command line, the
// command-line document and fontconfig's configuration read on threads of their own, windowing
// system, the icon font's file, banner, Window, native window, the document taken over by the
// window when it opened early, show, animation timer, else the document opened by the window),
// the event loop, and shutdown (the native window, then the Window, whose pool is joined before
// its coordinator and cache go, then the host widget). Main thread only; the window is sized in
// the screen's logical pixels.
#include "app/CommandLine.h"
#include "app/CrashReporter.h"
#include "app/DocumentWarmup.h"
#include "app/MemoryTuning.h"
#include "base/Logger.h"
#include "base/PathText.h"
#include "render/IconFontFile_qt.h"
#include "render/ThreadPlatform.h"
#include "window/TerminationSignals.h"
#include "window/Window.h"
#include "window/WindowHost.h"

#include <QApplication>
#include <QScreen>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <thread>

namespace {

// Settings keys kept by the entry point: the window's placement and the tile oversampling.
constexpr char kWindowKey[] = "window";
constexpr char kOversampleKey[] = "oversample";

QtMessageHandler previousQtHandler = nullptr;
bool windowSystemReady = false;

bool HasDisplayToShowOn() {
    const auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value && value[0];
    };
    // A platform chosen on purpose (offscreen, a VNC server, ...) needs no display variable.
    return set("DISPLAY") || set("WAYLAND_DISPLAY") || set("QT_QPA_PLATFORM");
}

// Before the window system is up, its fatal message (a display that cannot be reached) ends the
// reader with one line and exit code 1 instead of an abort; everything else goes on to Qt's
// own handler.
void OnQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtFatalMsg && !windowSystemReady) {
        const char* display = std::getenv("DISPLAY");
        std::fprintf(stderr, "quillmere: cannot connect to the display%s%s\n", display ? " " : "",
                     display ? display : "");
        Quillmere::LogError("Qt: %s", message.toLocal8Bit().constData());
        std::_Exit(1);
    }
    if (previousQtHandler) previousQtHandler(type, context, message);
}

// Help, version and command-line mistakes are answered before anything needs a display. Returns
// the exit code when the process should end here.
std::optional<int> AnswerWithoutWindow(const Quillmere::CommandLineOptions& options) {
    using Quillmere::CommandLineAction;
    switch (options.action) {
    case CommandLineAction::ShowHelp:
        std::fputs(Quillmere::HelpText().c_str(), stdout);
        return 0;
    case CommandLineAction::ShowVersion:
        std::fputs(Quillmere::VersionText().c_str(), stdout);
        return 0;
    case CommandLineAction::UsageError:
        std::fprintf(stderr, "quillmere: %s\n", options.error.c_str());
        return Quillmere::kUsageExitCode;
    case CommandLineAction::Run:
        break;
    }
    return std::nullopt;
}

// Opens the command line's document in the window (`opened` when it was opened early, else
// null) at the page the command line asks for.
void OpenCommandLineDocument(Quillmere::Window& window,
                             const Quillmere::CommandLineOptions& options,
                             std::shared_ptr<Quillmere::Document> opened) {
    using namespace Quillmere;
    window.OpenFile(options.paths.front(), std::move(opened));
    const auto& document = window.GetDocument();
    if (options.page && document && window.CurrentPath() == options.paths.front()) {
        const int index = StartPageIndex(*options.page, document->GetPageCount());
        window.GetPageView().GetViewport().GoToPage(index);
        LogInfo("Command line: page %d of %d shown", index + 1, document->GetPageCount());
    }
}

} // namespace

int main(int argc, char** argv) {
    Quillmere::InstallCrashReporter(); // first: even a crash during start-up leaves a report
    // Every thread the reader starts gets the crash handler's stack of its own.
    Quillmere::SetThreadStartHook([] { Quillmere::InstallCrashAltStackForThisThread(); });
    using namespace Quillmere;
    const bool tuned = TuneAllocatorForTiles(); // before any thread allocates
    // Every argument as the shell gave it; Qt's own options are not taken (its environment
    // variables are).
    const CommandLineOptions options = ParseCommandLine(argc, argv);
    if (const auto code = AnswerWithoutWindow(options)) return *code;

    // Without a display there is nothing to show a window on: say so in one line and end with
    // 1, not with Qt's abort (which would also leave a crash report for what is no crash).
    if (!HasDisplayToShowOn()) {
        std::fprintf(stderr, "quillmere: no display to show the window on (DISPLAY and "
                             "WAYLAND_DISPLAY are not set)\n");
        return 1;
    }
    previousQtHandler = qInstallMessageHandler(OnQtMessage);

    // The command line's document is opened while the window system starts.
    std::optional<DocumentWarmup> warmup;
    if (!options.paths.empty()) warmup.emplace(options.paths.front(), options.page.value_or(1));
    // So is fontconfig's configuration, which the font database reads through.
    std::thread fontConfiguration;
    try {
        fontConfiguration = std::thread([] {
            RunThreadStartHook();
            LoadFontConfiguration();
        });
    } catch (const std::system_error&) {
        // The font database reads it itself when it is first asked.
    }

    // The windowing system. Qt takes its own options out of argv here; per-monitor pixel
    // ratios are its default.
    QApplication app(argc, argv);
    windowSystemReady = true;
    QGuiApplication::setApplicationName(QStringLiteral("Quillmere PDF Reader"));
    // A style that draws dialogs and message boxes from the application palette, which follows
    // the reading mode (PaletteHost); platform styles may ignore it and open bright dialogs.
    QApplication::setStyle(QStringLiteral("Fusion"));
    QGuiApplication::setDesktopFileName(QStringLiteral("quillmere"));
    // The loop ends only through the Window's destruction handler, with its exit code.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    if (fontConfiguration.joinable()) fontConfiguration.join();
    PreferUncompressedIconFont(); // before the first icon is drawn

    LogInfo("Quillmere PDF Reader starting (build: %s %s)", __DATE__, __TIME__);
    const std::int64_t startCounter = PerfCounter();
    if (!tuned) LogWarn("The allocator refused its tile settings; tiles are allocated afresh");
    // One document at a time: the others are named, not opened.
    for (std::size_t i = 1; i < options.paths.size(); ++i) {
        const std::string shown = PathTextUtf8(options.paths[i]);
        std::fprintf(stderr, "quillmere: not opened (one document at a time): %s\n", shown.c_str());
        LogWarn("Command line: not opened (one document at a time): %s", shown.c_str());
    }

    int exitCode = -1;
    {
        // The host is declared first so that it outlives the Window: render workers still
        // post to it while the Window's pool shuts down.
        std::unique_ptr<WindowHost> host;
        Window window;
        host = std::make_unique<WindowHost>(window);
        // The settings are read here already: the window's place and the oversampling are
        // needed before the window exists. A damaged file is told once the window is up.
        Settings& settings = window.GetSettings();
        settings.Load();
        // An oversampling given on the command line is used and remembered; without one, the
        // remembered one applies.
        float oversample = options.oversample;
        if (oversample != 1.0f) {
            settings.SetValues(nlohmann::json{{kOversampleKey, oversample}});
        } else {
            const double remembered = settings.GetNumber(kOversampleKey, 1.0);
            if (remembered == 0.0 || (remembered >= 1.0 && remembered <= 8.0))
                oversample = static_cast<float>(remembered);
        }
        window.GetPageView().SetOversample(oversample);

        // 80 % × 82 % of the primary screen, centred; single-precision products, truncated.
        const QScreen* screen = QGuiApplication::primaryScreen();
        const QRect area = screen ? screen->geometry() : QRect(0, 0, 1280, 800);
        int width = static_cast<int>(static_cast<float>(area.width()) * 0.8f);
        int height = static_cast<int>(static_cast<float>(area.height()) * 0.82f);
        int x = area.x() + (area.width() - width) / 2;
        int y = area.y() + (area.height() - height) / 2;
        // Where the window was left, kept inside the screens there are now.
        std::optional<WindowPlacement> placement;
        if (const auto stored = PlacementFromJson(settings.GetValue(kWindowKey)))
            placement = KeepOnScreens(*stored, WindowHost::ScreenAreas());
        if (placement) {
            x = placement->rect.x;
            y = placement->rect.y;
            width = placement->rect.width;
            height = placement->rect.height;
        }

        if (!host->Create(x, y, width, height)) {
            LogError("CreateWindowExW failed: %lu", 0ul);
            LogError("Window creation failed");
        } else {
            // A document opened while the window system started is handed over before the
            // window is shown: its first screen renders on the workers while the window maps,
            // and the first frame finds it done. A document that did not open early (a failure
            // to tell, a password to ask for), or a window about to be maximised (its size not
            // yet final), waits until the window is up.
            const bool maximize = placement && placement->maximized;
            std::shared_ptr<Document> early =
                (warmup && !maximize) ? warmup->Take() : std::shared_ptr<Document>();
            const bool openedEarly = early != nullptr;
            if (openedEarly) OpenCommandLineDocument(window, options, std::move(early));
            host->Show(); // shown and painted once
            if (maximize) host->ToggleMaximize();
            host->StartTimer(kAnimationTimerId, kAnimationTimerPeriodMs);
            // Logout, Ctrl+C and a closed terminal end the reader as its close button does.
            WatchTerminationSignals([&host](int signo) { host->CloseForSignal(signo); });
            LogInfo("Window created: %p (%dx%d)", host->NativeHandle(), width, height);
            LogInfo("Startup time: %.1f ms", ElapsedMs(PerfCounter() - startCounter));

            if (!options.paths.empty() && !openedEarly)
                OpenCommandLineDocument(window, options, warmup->Take());

            exitCode = QApplication::exec();
            std::string error;
            if (!settings.SetValues(
                    nlohmann::json{{kWindowKey, PlacementToJson(host->Placement())}}, &error))
                LogWarn("The window's place was not remembered: %s", error.c_str());
            LogInfo("Quillmere PDF Reader exiting (code %d)", exitCode);
        }
        host->Destroy(); // the native window, if a failure left it standing
    }
    return exitCode;
}
