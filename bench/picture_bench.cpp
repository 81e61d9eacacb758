// The cost of keeping pictures in their colours, per page, against the tile render it rides
// on: for every 512-pixel tile of a page at the given zoom, drawing the display list into the
// tile (what every tile costs anyway), the picture-bounds pass over the same list, and the
// colour step with pictures kept (Smart Invert) against the plain formula; plus the one-off
// judgement of the page's background. Median of N runs, single thread.
// Run by hand: build/bench/picture_bench [--reps N] [--zoom Z] [FILE PAGE...]
// (pages 0-based; default: the shared reportlab user guide, its pages with pictures).
#include "document/ImageBounds.h"
#include "document/PageGeometry.h"
#include "document/PageTone.h"
#include "document/RenderRecolour.h"

#include <mupdf/fitz.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace Quillmere;

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// Takes its own copy, so sorting leaves the caller's run order alone. The list must not be empty;
// main keeps reps at 1 or more, so each one holds a value. With an even count the upper of the two
// middle values is returned: of 4 values, the third smallest.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The times are milliseconds for one run. All but tone are summed over the tiles; tone is measured
// once, before the tile loop.
struct PageTimes {
    int tiles = 0;
    int tilesWithPictures = 0;
    double draw = 0, bounds = 0, natural = 0, formula = 0, tone = 0;
};

// One run over every tile of the page; times in milliseconds summed over the tiles.
PageTimes RunPage(fz_context* ctx, fz_display_list* list, float zoom) {
    PageTimes t;
    const fz_rect b = fz_bound_display_list(ctx, list);
    const float w = b.x1 - b.x0, h = b.y1 - b.y0;
    const PixelSize grid = TileGridSize(w, h, zoom);
    const float scale = RenderScale(zoom);
    std::vector<std::uint8_t> drawn, work;
    auto t0 = Clock::now();
    // Made anew in each run, so that the tone time is not answered from an earlier run's memo. The
    // same memo then goes to RecolourRender for every tile.
    PageToneMemo memo;
    memo.Get(ctx, list);
    t.tone = Ms(t0, Clock::now());
    for (int ty = 0; ty < grid.height; ++ty) {
        for (int tx = 0; tx < grid.width; ++tx) {
            const PixelSize size = TilePixelSize(w, h, zoom, tx, ty);
            // Scales first, then shifts in pixels, so that this tile's corner lands at 0,0: tile
            // (2, 1) moves the scaled page by -1024 and -512.
            const fz_matrix ctm =
                fz_concat(fz_scale(scale, scale), fz_translate(-512.0f * tx, -512.0f * ty));
            const int stride = size.width * 4;
            // Starts each tile as opaque white (every byte 255), before the clock starts, so that
            // filling it is not counted as drawing.
            drawn.assign(static_cast<std::size_t>(stride) * size.height, 255);
            t0 = Clock::now();
            // The pixmap draws straight into the memory of `drawn` and does not own it: the pixels
            // outlive the drop below, but `drawn` must not be resized while the pixmap is in use.
            // The 1 asks for an alpha channel, hence four bytes per pixel in the stride.
            fz_pixmap* pix = fz_new_pixmap_with_data(ctx, fz_device_bgr(ctx), size.width,
                                                     size.height, nullptr, 1, stride, drawn.data());
            fz_device* dev = fz_new_draw_device(ctx, ctm, pix);
            fz_run_display_list(ctx, list, dev, fz_identity, fz_infinite_rect, nullptr);
            // Closing finishes any drawing still pending, so it has to come before the drop and
            // before the pixels are read.
            fz_close_device(ctx, dev);
            fz_drop_device(ctx, dev);
            fz_drop_pixmap(ctx, pix);
            t.draw += Ms(t0, Clock::now());

            std::vector<PixelBox> boxes;
            t0 = Clock::now();
            FindPictureBoxes(ctx, list, ctm, size.width, size.height, boxes);
            t.bounds += Ms(t0, Clock::now());
            if (!boxes.empty()) ++t.tilesWithPictures;

            // The colour steps change pixels in place, so each gets a fresh copy of the drawn
            // tile, taken outside its timing. Without the second copy, the next step would
            // recolour already inverted pixels.
            work = drawn;
            t0 = Clock::now();
            ApplyReadingMode(work.data(), size.width, size.height, stride,
                             &GetReadingModeInfo(ReadingMode::SmartInvert),
                             ReadingMode::SmartInvert);
            t.formula += Ms(t0, Clock::now());

            work = drawn;
            t0 = Clock::now();
            // Gets the same ctm as the draw, so that positions worked out from the list match the
            // pixels in `work`.
            RecolourRender(ctx, list, ctm, work.data(), size.width, size.height, stride,
                           ReadingMode::SmartInvert, PictureRule::Natural, memo);
            t.natural += Ms(t0, Clock::now());
            ++t.tiles;
        }
    }
    return t;
}

} // namespace

int main(int argc, char** argv) {
    int reps = 5;
    float zoom = 1.0f;
    std::vector<std::pair<std::string, int>> pages;
    std::string file;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--reps" && i + 1 < argc)
            reps = std::max(1, std::atoi(argv[++i]));
        else if (a == "--zoom" && i + 1 < argc)
            zoom = static_cast<float>(std::atof(argv[++i]));
        else if (a.size() > 4 && a.substr(a.size() - 4) == ".pdf")
            file = a;
        else if (!file.empty())
            pages.emplace_back(file, std::atoi(a.c_str()));
    }
    if (pages.empty()) {
        const std::string guide = std::string(QM_SHARED_PDF_DIR) + "/reportlab-userguide.pdf";
        for (int p : {0, 80, 88, 92, 99, 10})
            pages.emplace_back(guide, p);
    }
    fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    if (!ctx) return 1;
    // Has to run before fz_open_document, which finds its format among the registered handlers.
    fz_register_document_handlers(ctx);
    std::printf("zoom %.2f, median of %d runs, milliseconds per page (sum over its tiles)\n", zoom,
                reps);
    std::printf("%-28s %5s %5s %9s %9s %7s %10s %10s %9s\n", "page", "tiles", "pics", "draw",
                "bounds", "b/draw", "formula", "natural", "bg once");
    for (const auto& [path, index] : pages) {
        fz_document* doc = nullptr;
        fz_display_list* list = nullptr;
        fz_try(ctx) {
            doc = fz_open_document(ctx, path.c_str());
            list = fz_new_display_list_from_page_number(ctx, doc, index);
        }
        fz_catch(ctx) {
            std::fprintf(stderr, "cannot open %s page %d: %s\n", path.c_str(), index,
                         fz_caught_message(ctx));
            fz_drop_document(ctx, doc);
            continue;
        }
        std::vector<double> draw, bounds, natural, formula, tone;
        // Tile counts depend on the page and zoom alone, so those of the last run stand for all of
        // them.
        PageTimes last;
        for (int r = 0; r < reps; ++r) {
            last = RunPage(ctx, list, zoom);
            draw.push_back(last.draw);
            bounds.push_back(last.bounds);
            natural.push_back(last.natural);
            formula.push_back(last.formula);
            tone.push_back(last.tone);
        }
        // For a path without a slash, find_last_of gives npos, and npos + 1 wraps to 0, so the
        // whole path is kept.
        const std::string name =
            path.substr(path.find_last_of('/') + 1) + " p" + std::to_string(index);
        // The percentage divides one median by the other, rather than taking the median of each
        // run's ratio: bounds of 2 ms against a draw of 40 ms prints 5.0%.
        std::printf("%-28s %5d %5d %9.2f %9.3f %6.1f%% %10.2f %10.2f %9.2f\n", name.c_str(),
                    last.tiles, last.tilesWithPictures, Median(draw), Median(bounds),
                    100.0 * Median(bounds) / Median(draw), Median(formula), Median(natural),
                    Median(tone));
        fz_drop_display_list(ctx, list);
        fz_drop_document(ctx, doc);
    }
    fz_drop_context(ctx);
    return 0;
}
