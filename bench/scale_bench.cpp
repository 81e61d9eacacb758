// Render scale: the screen-resolution tiles the page view asks for now against the 380-dpi
// tiles of zoom × 380/72 pixels per point filtered down to the screen (how every frame was
// drawn before). For real pages at fit width, 100 % and 400 %, the first screen (up to 1229 ×
// 885 pixels from the page's top-left corner, the page view of the default window) is made
// both ways through Page::RenderTile and drawn through the real drawing surface (1:1 for
// the first, area-filtered for the second); the bench prints the render time of each, the
// mean absolute difference of the two frames per channel, the share of pixels more than 16
// levels apart, and the mean gradient of each (a blurred frame has a lower one). Original
// mode, one thread. Run by hand:
//   build/bench/scale_bench [PDF [PAGE]...]   (default: both shared PDFs, five pages each)
#include "document/Document.h"
#include "document/Page.h"
#include "document/PageGeometry.h"
#include "render/Bitmap.h"
#include "render/D2DContext.h"
#include "render/DeviceContext.h"

#include <mupdf/fitz.h>

#include <QGuiApplication>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace Quillmere;

namespace {

constexpr int kViewWidth = 1229; // the page view of a 1536 × 885 window beside the sidebar
constexpr int kViewHeight = 885;
constexpr float kMarginDips = 28.0f;

struct Frame {
    std::vector<std::uint32_t> pixels; // ARGB, row by row
    int width = 0;
    int height = 0;
    double renderMs = 0;
    int tiles = 0;
};

std::u16string Wide(const std::string& s) {
    return std::u16string(s.begin(), s.end());
}

// The page's first screen at `renderZoom` (tiles covering w × h screen pixels, `c` screen
// pixels per render pixel), drawn like the page view draws tiles.
Frame MakeFrame(D2DContext& d2d, Page& page, fz_context* wctx, float renderZoom, float c, int w,
                int h) {
    Frame frame;
    frame.width = w;
    frame.height = h;
    const PixelSize grid = TileGridSize(page.GetWidth(), page.GetHeight(), renderZoom);
    const int columns = std::min(grid.width, static_cast<int>(std::ceil(w / c / kTileSize)));
    const int rows = std::min(grid.height, static_cast<int>(std::ceil(h / c / kTileSize)));
    std::vector<std::pair<RectF, std::shared_ptr<Bitmap>>> drawn;
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < columns; ++x) {
            const auto start = std::chrono::steady_clock::now();
            RenderedTile tile = page.RenderTile(wctx, x, y, renderZoom, ReadingMode::Original);
            frame.renderMs +=
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count();
            ++frame.tiles;
            if (tile.pixels.empty()) continue;
            const float left = x * kTileSize * c, top = y * kTileSize * c;
            const RectF dest{std::round(left), std::round(top), std::round(left + tile.width * c),
                             std::round(top + tile.height * c)};
            drawn.emplace_back(dest, std::make_shared<Bitmap>(tile.width, tile.height, tile.stride,
                                                              std::move(tile.pixels)));
        }
    }
    d2d.BeginFrame();
    DeviceContext* dc = d2d.GetDeviceContext();
    dc->Clear(Color{1, 1, 1, 1});
    for (auto& [dest, bitmap] : drawn)
        dc->DrawBitmap(bitmap.get(), dest, 1.0f, InterpolationMode::HighQuality);
    d2d.EndFrame();
    frame.pixels.resize(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            frame.pixels[static_cast<std::size_t>(y) * w + x] = dc->PixelAt(x, y);
    return frame;
}

int Channel(std::uint32_t p, int shift) {
    return static_cast<int>((p >> shift) & 0xFF);
}

double Luma(std::uint32_t p) {
    return 0.299 * Channel(p, 16) + 0.587 * Channel(p, 8) + 0.114 * Channel(p, 0);
}

double MeanGradient(const Frame& f) {
    double sum = 0;
    for (int y = 0; y + 1 < f.height; ++y)
        for (int x = 0; x + 1 < f.width; ++x) {
            const double here = Luma(f.pixels[static_cast<std::size_t>(y) * f.width + x]);
            sum += std::fabs(Luma(f.pixels[static_cast<std::size_t>(y) * f.width + x + 1]) - here) +
                   std::fabs(Luma(f.pixels[static_cast<std::size_t>(y + 1) * f.width + x]) - here);
        }
    return sum / (static_cast<double>(f.width - 1) * (f.height - 1));
}

} // namespace

int main(int argc, char** argv) {
    int qtArgc = 1;
    QGuiApplication app(qtArgc, argv);
    struct Job {
        std::string file;
        std::vector<int> pages;
    };
    std::vector<Job> jobs;
    if (argc > 1) {
        Job job{argv[1], {}};
        for (int i = 2; i < argc; ++i)
            job.pages.push_back(std::atoi(argv[i]));
        jobs.push_back(job);
    } else {
        for (const char* name : {"reportlab-userguide.pdf", "memoir-manual.pdf"})
            jobs.push_back(Job{std::string(QM_SHARED_PDF_DIR) + "/" + name, {}});
    }
    D2DContext d2d;
    if (Failed(d2d.InitOffscreen(kViewWidth, kViewHeight, 96))) return 1;

    std::printf("%-24s %5s %6s | %9s %6s | %9s %6s | %6s %7s | %6s %6s\n", "file", "page", "zoom",
                "screen ms", "tiles", "380dpi ms", "tiles", "mean", ">16 lv", "grad s", "grad 380");
    double sumScreen = 0, sumFull = 0;
    for (Job& job : jobs) {
        auto doc = std::make_shared<Document>();
        if (!doc->Open(Wide(job.file))) {
            std::fprintf(stderr, "cannot open %s\n", job.file.c_str());
            return 1;
        }
        doc->MeasureRemaining();
        if (job.pages.empty()) {
            const int n = doc->GetPageCount();
            for (int k = 0; k < 5; ++k)
                job.pages.push_back(std::min(n - 1, 1 + k * n / 5));
        }
        const ScopedContext scoped = doc->CloneContext();
        fz_context* wctx = scoped.get();
        const std::string name = job.file.substr(job.file.find_last_of('/') + 1);
        for (const int index : job.pages) {
            std::shared_ptr<Page> page = doc->GetPage(index);
            if (!page) continue;
            page->EnsureDisplayList(wctx);
            const float fit = (kViewWidth - 2 * kMarginDips) / (1.3333334f * page->GetWidth());
            for (const float zoom : {fit, 1.0f, 4.0f}) {
                const float screenScale = zoom * 1.3333334f;
                const int w =
                    std::min(kViewWidth, static_cast<int>(page->GetWidth() * screenScale));
                const int h =
                    std::min(kViewHeight, static_cast<int>(page->GetHeight() * screenScale));
                const Frame screen =
                    MakeFrame(d2d, *page, wctx, RenderZoomFor(zoom, 1.0f, 1.0f), 1.0f, w, h);
                const Frame full =
                    MakeFrame(d2d, *page, wctx, zoom, screenScale / RenderScale(zoom), w, h);
                double diff = 0;
                std::size_t far = 0;
                for (std::size_t i = 0; i < screen.pixels.size(); ++i) {
                    int worst = 0;
                    for (const int shift : {0, 8, 16}) {
                        const int d = std::abs(Channel(screen.pixels[i], shift) -
                                               Channel(full.pixels[i], shift));
                        diff += d;
                        worst = std::max(worst, d);
                    }
                    if (worst > 16) ++far;
                }
                diff /= 3.0 * static_cast<double>(screen.pixels.size());
                sumScreen += screen.renderMs;
                sumFull += full.renderMs;
                std::printf(
                    "%-24s %5d %5.0f%% | %9.1f %6d | %9.1f %6d | %6.2f %6.2f%% | %6.2f %6.2f\n",
                    name.c_str(), index, zoom * 100.0f, screen.renderMs, screen.tiles,
                    full.renderMs, full.tiles, diff,
                    100.0 * static_cast<double>(far) / screen.pixels.size(), MeanGradient(screen),
                    MeanGradient(full));
            }
        }
    }
    std::printf("total render: screen resolution %.0f ms, 380 dpi %.0f ms (%.1f x)\n", sumScreen,
                sumFull, sumFull / std::max(sumScreen, 1e-3));
    return 0;
}
