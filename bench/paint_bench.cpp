// Paint time of one window frame with every visible tile cached: the real Window drawn
// offscreen into 1536 × 885 (the window a 1920 × 1080 screen gets), a PDF opened on it and its
// visible tiles rendered by the real pipeline first. Times Window::OnPaint over many frames of
// the unchanged view (the tiles' area-filtered copies already made) and prints the median and
// the spread. With --zoom-out N the view is first zoomed out N steps (the - key) and moved one
// screen down, so that whole pages, the gaps and the shadows between them are in view. Run by
// hand:
//   build/bench/paint_bench [PDF] [FRAMES] [--dpi N] [--zoom-out N] [--png FILE]
#include "OffscreenServices.h"
#include "base/StringConv.h"

#include <QGuiApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace Quillmere;
using QuillmereBench::OffscreenServices;

namespace {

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
    int zoomOut = 0;
    int positional = 0;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--dpi") && i + 1 < argc) {
            dpi = static_cast<std::uint32_t>(std::atoi(argv[++i]));
        } else if (!std::strcmp(argv[i], "--zoom-out") && i + 1 < argc) {
            zoomOut = std::max(0, std::atoi(argv[++i]));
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
    if (zoomOut > 0) {
        // Whole pages in view, with the gaps and shadows between them: zoomed out with the
        // - key, one screen down, and everything rendered again.
        for (int i = 0; i < zoomOut; ++i)
            window.OnKeyDown(kKeyMinus, kModNone);
        window.OnKeyDown(kKeyPageDown, kModNone);
        if (!services.PumpUntilComplete() ||
            !services.PumpUntilQuiet(std::chrono::milliseconds(500)) ||
            !services.PumpUntilComplete()) {
            std::fprintf(stderr, "tiles did not arrive after zooming out\n");
            return 1;
        }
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
