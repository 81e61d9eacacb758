// Recolour throughput per reading mode, in megapixels per second, on three tiles: a 512 x 512
// text tile rendered by MuPDF from a real manual page (few distinct colours: the colour cache
// answers almost every pixel), a synthetic photographic tile (smooth colour field with noise:
// almost every pixel is a new colour), and the tile of a real photograph (the reportlab user
// guide's page 93, 0-based 92, rendered through Page::RenderTile) both through the formula and
// as the reader shows it by default, the photograph kept in its colours (dimmed in dark modes).
// Single thread, timed by the thread's CPU time (megapixels per second per core). Run by hand:
// build/bench/recolour_bench [PDF] [PAGE]
#include "document/Document.h"
#include "document/Page.h"
#include "document/ReadingMode.h"
#include "document/RenderRecolour.h"
#include "document/ScopedContext.h"

#include <mupdf/fitz.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <time.h>

using namespace Quillmere;

namespace {

constexpr int kSize = 512;

std::vector<std::uint8_t> RenderTextTile(const char* path, int page) {
    std::vector<std::uint8_t> out;
    fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    if (!ctx) return out;
    fz_register_document_handlers(ctx);
    fz_document* doc = nullptr;
    fz_pixmap* pix = nullptr;
    fz_var(doc);
    fz_var(pix);
    fz_try(ctx) {
        doc = fz_open_document(ctx, path);
        const float scale = 380.0f / 72.0f;
        // A tile from the middle of the text block: column 1, row 2 of the 512-pixel grid.
        fz_matrix m = fz_concat(fz_scale(scale, scale), fz_translate(-512.0f, -1024.0f));
        pix = fz_new_pixmap(ctx, fz_device_bgr(ctx), kSize, kSize, nullptr, 1);
        fz_clear_pixmap_with_value(ctx, pix, 255);
        fz_page* p = fz_load_page(ctx, doc, page);
        fz_device* dev = fz_new_draw_device(ctx, m, pix);
        fz_run_page(ctx, p, dev, fz_identity, nullptr);
        fz_close_device(ctx, dev);
        fz_drop_device(ctx, dev);
        fz_drop_page(ctx, p);
        const unsigned char* s = fz_pixmap_samples(ctx, pix);
        out.assign(s, s + kSize * kSize * 4);
    }
    fz_always(ctx) {
        fz_drop_pixmap(ctx, pix);
        fz_drop_document(ctx, doc);
    }
    fz_catch(ctx) {
        std::fprintf(stderr, "cannot render %s: %s\n", path, fz_caught_message(ctx));
    }
    fz_drop_context(ctx);
    return out;
}

std::vector<std::uint8_t> SyntheticPhotoTile() {
    std::vector<std::uint8_t> px(kSize * kSize * 4);
    std::mt19937 rng(42);
    std::normal_distribution<float> noise(0.0f, 6.0f);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            std::uint8_t* p = &px[(y * kSize + x) * 4];
            const float r = 128 + 100 * std::sin(x * 0.011f) + noise(rng);
            const float g = 128 + 90 * std::cos(y * 0.017f + x * 0.003f) + noise(rng);
            const float b = 110 + 80 * std::sin((x + y) * 0.007f) + noise(rng);
            p[0] = static_cast<std::uint8_t>(std::clamp(b, 0.0f, 255.0f));
            p[1] = static_cast<std::uint8_t>(std::clamp(g, 0.0f, 255.0f));
            p[2] = static_cast<std::uint8_t>(std::clamp(r, 0.0f, 255.0f));
            p[3] = 255;
        }
    return px;
}

// The original pixels and recolour plan of the tile of `page` (zoom 1) holding the most
// picture pixels.
struct RealTile {
    RenderedTile tile;
    std::vector<std::uint8_t> pixels;
    RecolourPlan plan;
    long picturePixels = 0;
};

RealTile RealPhotoTile(const std::string& pdf, int pageIndex) {
    RealTile best;
    Document doc;
    if (!doc.Open(pdf)) return best;
    std::shared_ptr<Page> page = doc.GetPage(pageIndex);
    const ScopedContext own = doc.CloneContext();
    if (!page || !own) return best;
    const PixelSize grid = TileGridSize(page->GetWidth(), page->GetHeight(), 1.0f);
    for (int y = 0; y < grid.height; ++y)
        for (int x = 0; x < grid.width; ++x) {
            RealTile t;
            t.tile = page->RenderTile(own.get(), x, y, 1.0f, ReadingMode::SmartInvert,
                                      PictureRule::Natural, &t.pixels, &t.plan);
            for (const PixelBox& b : t.plan.pictures)
                t.picturePixels += long(b.x1 - b.x0) * (b.y1 - b.y0);
            if (t.tile.width == kSize && t.tile.height == kSize &&
                t.picturePixels > best.picturePixels)
                best = std::move(t);
        }
    return best;
}

int DistinctColours(const std::vector<std::uint8_t>& px) {
    std::vector<std::uint32_t> v(px.size() / 4);
    std::memcpy(v.data(), px.data(), px.size());
    std::sort(v.begin(), v.end());
    return static_cast<int>(std::unique(v.begin(), v.end()) - v.begin());
}

// CPU time of this thread: the rate per core, whatever else the machine runs meanwhile.
double ThreadSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

template <typename Step>
double MegapixelsPerSecond(const std::vector<std::uint8_t>& source, Step step) {
    std::vector<std::uint8_t> work;
    std::vector<double> rates;
    for (int run = 0; run < 7; ++run) {
        int reps = 0;
        const auto start = std::chrono::steady_clock::now();
        double elapsed = 0;
        do {
            work = source;
            const double t0 = ThreadSeconds();
            step(work.data());
            elapsed += ThreadSeconds() - t0;
            ++reps;
        } while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(60));
        rates.push_back(reps * double(kSize * kSize) / elapsed / 1e6);
    }
    std::sort(rates.begin(), rates.end());
    return rates[rates.size() / 2];
}

double Formula(const std::vector<std::uint8_t>& source, ReadingMode mode) {
    return MegapixelsPerSecond(source, [mode](std::uint8_t* px) {
        ApplyReadingMode(px, kSize, kSize, kSize * 4, &GetReadingModeInfo(mode), mode);
    });
}

double Natural(const RealTile& photo, ReadingMode mode) {
    return MegapixelsPerSecond(photo.pixels, [&photo, mode](std::uint8_t* px) {
        ApplyRecolour(px, kSize, kSize, kSize * 4, mode, PictureRule::Natural, photo.plan);
    });
}

} // namespace

int main(int argc, char** argv) {
    const std::string pdf =
        argc > 1 ? argv[1] : std::string(QM_SHARED_PDF_DIR) + "/memoir-manual.pdf";
    const int page = argc > 2 ? std::atoi(argv[2]) : 40;
    const auto text = RenderTextTile(pdf.c_str(), page);
    if (text.empty()) return 1;
    const auto photo = SyntheticPhotoTile();
    const std::string guide = std::string(QM_SHARED_PDF_DIR) + "/reportlab-userguide.pdf";
    const RealTile real = RealPhotoTile(guide, 92);
    if (real.pixels.empty()) return 1;
    std::printf("text tile: %s page %d, %d distinct colours; synthetic photo tile: %d distinct "
                "colours;\nreal photo tile: %s page 92 tile (%d, %d), %d distinct colours, %.0f %% "
                "of it picture\n",
                pdf.c_str(), page, DistinctColours(text), DistinctColours(photo), guide.c_str(),
                real.tile.tileX, real.tile.tileY, DistinctColours(real.pixels),
                100.0 * real.picturePixels / (kSize * kSize));
    std::printf("%-14s %10s %10s %10s %10s   (median of 7 runs, megapixels per second)\n", "mode",
                "text", "synthetic", "photo", "kept");
    for (int m = 0; m < kReadingModeCount - 1; ++m) { // Original changes nothing
        const auto mode = static_cast<ReadingMode>(m);
        std::string name;
        for (const char16_t* c = GetReadingModeInfo(mode).name; *c; ++c)
            name.push_back(char(*c));
        std::printf("%-14s %10.1f %10.1f %10.1f %10.1f\n", name.c_str(), Formula(text, mode),
                    Formula(photo, mode), Formula(real.pixels, mode), Natural(real, mode));
    }
    return 0;
}
