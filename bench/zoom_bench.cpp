// Zooming with the wheel: the real Window drawn offscreen at 1536 × 885, a PDF opened at fit
// width and left to settle (first screen, prefetches, previews), then Ctrl+wheel notches
// delivered as the window system delivers them, then a paint, as the event loop does.
// Times, from the first and from the last notch, the first frame that draws every visible tile
// at the final zoom, and counts the tile jobs rendered and the queued ones dropped until then (and
// until all work has ended, the final zoom's prefetches included). Three cases, each on a fresh
// window and the same final position for the multi-notch ones:
//   - one notch;
//   - N notches delivered at once (one frame sees only the final zoom: the floor for N);
//   - N notches GAP ms apart (a paint after each, unless painting took past the next notch's
//     time: every zoom painted on the way asks for tiles).
// Prints the median over RUNS of each. Run by hand:
//   build/bench/zoom_bench [PDF] [--runs N] [--notches N] [--gap MS]
#include "OffscreenServices.h"
#include "base/StringConv.h"
#include "render/RenderCoordinator.h"
#include "ui/KeyCodes.h"

#include <QGuiApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace Quillmere;
using QuillmereBench::OffscreenServices;

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kNotch = 120; // wheel units of one notch

struct Run {
    double fromLast = 0;  // ms, last notch → complete frame
    double fromFirst = 0; // ms, first notch → complete frame
    std::uint64_t renderedToComplete = 0, droppedToComplete = 0;
    std::uint64_t renderedInAll = 0, droppedInAll = 0;
    int visibleTiles = 0;
    float zoom = 0;
    int paints = 0;     // frames painted while the notches came (one per batch of notches)
    double paintMs = 0; // the longest of them
};

double Ms(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// One case on a fresh window; false when the document or the tiles did not come.
bool ZoomOnce(const std::string& pdf, int notches, int gapMs, Run& out) {
    OffscreenServices services;
    Window window;
    services.window = &window;
    window.Bind(&services);
    if (window.OnCreate() != 0) return false;
    window.OnSize(services.width, services.height);
    window.OpenFile(FromUtf8(pdf));
    if (!window.GetDocument() || !services.PumpUntilComplete()) return false;
    // Everything the first screen started (prefetches, previews, the document's own thread)
    // ends before the wheel turns.
    if (!services.PumpUntilQuiet(std::chrono::milliseconds(400))) return false;
    RenderCoordinator* coordinator = window.Coordinator();
    const RectF view = window.GetPageView().GetViewport().Rect();
    const PointF centre{(view.left + view.right) * 0.5f, (view.top + view.bottom) * 0.5f};
    const RenderStats before = coordinator->Stats();

    // As an event loop: the notches due by now are delivered, then one paint; between notches
    // the workers' messages are handled (and painted) until the next one is due. A paint that
    // lasts past a notch's time delays it, and the notches then due arrive together.
    const Clock::time_point first = Clock::now();
    int delivered = 0;
    while (delivered < notches) {
        const Clock::time_point now = Clock::now();
        while (delivered < notches && first + std::chrono::milliseconds(gapMs * delivered) <= now) {
            window.OnMouseWheel(kNotch, kModCtrl, centre);
            ++delivered;
        }
        const Clock::time_point paintStart = Clock::now();
        services.Paint();
        out.paints += 1;
        out.paintMs = std::max(out.paintMs, Ms(paintStart, Clock::now()));
        if (delivered < notches)
            services.PumpUntil(first + std::chrono::milliseconds(gapMs * delivered), false);
    }
    const Clock::time_point last = Clock::now();
    if (!services.PumpUntil(last + std::chrono::seconds(120), true)) return false;
    const Clock::time_point done = Clock::now();
    const RenderStats complete = coordinator->Stats();
    out.fromLast = Ms(last, done);
    out.fromFirst = Ms(first, done);
    out.renderedToComplete = complete.tilesRendered - before.tilesRendered;
    out.droppedToComplete = complete.cancelled - before.cancelled;
    out.visibleTiles = window.GetPageView().LastFrame().visibleTiles;
    out.zoom = window.GetPageView().GetViewport().Zoom();
    if (!services.PumpUntilQuiet(std::chrono::milliseconds(400))) return false;
    const RenderStats after = coordinator->Stats();
    out.renderedInAll = after.tilesRendered - before.tilesRendered;
    out.droppedInAll = after.cancelled - before.cancelled;
    return true;
}

template <typename T> T Median(std::vector<T> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void Report(const char* name, const std::vector<Run>& runs) {
    auto pick = [&](auto field) {
        std::vector<double> v;
        for (const Run& r : runs)
            v.push_back(static_cast<double>(field(r)));
        return Median(v);
    };
    std::printf("%-26s zoom %.3f, %2.0f visible tiles: last notch -> complete %6.1f ms (first "
                "notch -> complete %6.1f); tile jobs until complete: %3.0f rendered, %3.0f "
                "dropped; until all work ended: %3.0f rendered, %3.0f dropped; %1.0f frames "
                "while the notches came, the longest %.1f ms\n",
                name, pick([](const Run& r) { return r.zoom; }),
                pick([](const Run& r) { return r.visibleTiles; }),
                pick([](const Run& r) { return r.fromLast; }),
                pick([](const Run& r) { return r.fromFirst; }),
                pick([](const Run& r) { return r.renderedToComplete; }),
                pick([](const Run& r) { return r.droppedToComplete; }),
                pick([](const Run& r) { return r.renderedInAll; }),
                pick([](const Run& r) { return r.droppedInAll; }),
                pick([](const Run& r) { return r.paints; }),
                pick([](const Run& r) { return r.paintMs; }));
}

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    std::string pdf = std::string(QM_SHARED_PDF_DIR) + "/reportlab-userguide.pdf";
    int runs = 5, notches = 8, gap = 15;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--runs") && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--notches") && i + 1 < argc)
            notches = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--gap") && i + 1 < argc)
            gap = std::max(1, std::atoi(argv[++i]));
        else
            pdf = argv[i];
    }
    struct Case {
        std::string name;
        int notches, gap;
    };
    const std::vector<Case> cases = {
        {"1 notch", 1, 0},
        {std::to_string(notches) + " notches at once", notches, 0},
        {std::to_string(notches) + " notches " + std::to_string(gap) + " ms apart", notches, gap},
    };
    std::printf("%s, 1536 x 885, median of %d\n", pdf.c_str(), runs);
    for (const Case& c : cases) {
        std::vector<Run> results;
        for (int r = 0; r < runs; ++r) {
            Run run;
            if (!ZoomOnce(pdf, c.notches, c.gap, run)) {
                std::fprintf(stderr, "%s: the document or its tiles did not come\n", pdf.c_str());
                return 1;
            }
            results.push_back(run);
        }
        Report(c.name.c_str(), results);
    }
    return 0;
}
