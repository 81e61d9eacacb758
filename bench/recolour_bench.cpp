// Recolour throughput per reading mode, in megapixels per second, on two 512 x 512 tiles:
// a text tile rendered by MuPDF from a real manual page (few distinct colours: the colour
// cache answers almost every pixel) and a photographic tile (smooth colour field with noise:
// almost every pixel is a new colour). Run by hand: build/bench/recolour_bench [PDF] [PAGE]
#include "document/ReadingMode.h"

#include <mupdf/fitz.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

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
    fz_catch(ctx) { std::fprintf(stderr, "cannot render %s: %s\n", path, fz_caught_message(ctx)); }
    fz_drop_context(ctx);
    return out;
}

std::vector<std::uint8_t> PhotoTile() {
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

int DistinctColours(const std::vector<std::uint8_t>& px) {
    std::vector<std::uint32_t> v(px.size() / 4);
    std::memcpy(v.data(), px.data(), px.size());
    std::sort(v.begin(), v.end());
    return static_cast<int>(std::unique(v.begin(), v.end()) - v.begin());
}

double MegapixelsPerSecond(const std::vector<std::uint8_t>& source, ReadingMode mode) {
    std::vector<std::uint8_t> work;
    const ReadingModeInfo* info = &GetReadingModeInfo(mode);
    std::vector<double> rates;
    for (int run = 0; run < 7; ++run) {
        int reps = 0;
        const auto start = std::chrono::steady_clock::now();
        double elapsed = 0;
        do {
            work = source;
            const auto t0 = std::chrono::steady_clock::now();
            ApplyReadingMode(work.data(), kSize, kSize, kSize * 4, info, mode);
            elapsed += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            ++reps;
        } while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(60));
        rates.push_back(reps * double(kSize * kSize) / elapsed / 1e6);
    }
    std::sort(rates.begin(), rates.end());
    return rates[rates.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    const std::string pdf = argc > 1 ? argv[1] : std::string(QM_SHARED_PDF_DIR) + "/memoir-manual.pdf";
    const int page = argc > 2 ? std::atoi(argv[2]) : 40;
    const auto text = RenderTextTile(pdf.c_str(), page);
    if (text.empty()) return 1;
    const auto photo = PhotoTile();
    std::printf("text tile: %s page %d, %d distinct colours; photo tile: %d distinct colours\n",
                pdf.c_str(), page, DistinctColours(text), DistinctColours(photo));
    std::printf("%-14s %12s %12s   (median of 7 runs, megapixels per second)\n", "mode", "text",
                "photo");
    for (int m = 0; m < kReadingModeCount - 1; ++m) { // Original changes nothing
        const auto mode = static_cast<ReadingMode>(m);
        std::string name;
        for (const char16_t* c = GetReadingModeInfo(mode).name; *c; ++c) name.push_back(char(*c));
        std::printf("%-14s %12.1f %12.1f\n", name.c_str(), MegapixelsPerSecond(text, mode),
                    MegapixelsPerSecond(photo, mode));
    }
    return 0;
}
