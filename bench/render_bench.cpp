// Render benchmark: the time Page::RenderTile takes for every tile of a page, against plain
// MuPDF drawing the same pixels (its own context without locks, its own display list, a white
// BGRA pixmap per tile) in the same run, printed as a ratio. One thread; render pixels.
//
//   render_bench [--reps N] [--zoom Z] [FILE PAGE]...
// Without FILE PAGE pairs it measures a few pages of the shared real-world PDFs.
#include "base/StringConv.h"
#include "document/Document.h"

#include <mupdf/fitz.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace Quillmere;

namespace {

using Clock = std::chrono::steady_clock;

struct Case {
    // UTF-8 path: handed to MuPDF as it stands, and converted with FromUtf8 for Document::Open.
    std::string file;
    // Zero-based, as MuPDF counts pages.
    int page;
};

// The same page opened by MuPDF alone, with its display list built once.
class RawPage {
  public:
    // Any failure leaves list null, which Ok() reports, so callers must check Ok() before Tile().
    // The pointers are members rather than locals, so what was opened before an error keeps its
    // value through the fz_try jump and the destructor can still release it.
    RawPage(const std::string& file, int page) {
        ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
        if (!ctx) return;
        fz_try(ctx) {
            fz_register_document_handlers(ctx);
            doc = fz_open_document(ctx, file.c_str());
            list = fz_new_display_list_from_page_number(ctx, doc, page);
        }
        fz_catch(ctx) {
            list = nullptr;
        }
    }
    // The context goes last because the other two drops need it. MuPDF's drop functions accept
    // null, so a half-built object is released the same way.
    ~RawPage() {
        if (!ctx) return;
        fz_drop_display_list(ctx, list);
        fz_drop_document(ctx, doc);
        fz_drop_context(ctx);
    }
    bool Ok() const { return list != nullptr; }

    // Draws one tile exactly as the reader's tiles are cut; returns its bytes when `keep`.
    std::vector<unsigned char> Tile(float zoom, int tileX, int tileY, float width, float height,
                                    bool keep) {
        const float scale = RenderScale(zoom);
        const float ox = static_cast<float>(tileX * kTileSize);
        const float oy = static_cast<float>(tileY * kTileSize);
        const PixelSize size = TilePixelSize(width, height, zoom, tileX, tileY);
        std::vector<unsigned char> bytes;
        fz_pixmap* pix = nullptr;
        fz_device* dev = nullptr;
        // Both locals are assigned inside fz_try and read after it; without fz_var their values
        // could be lost when MuPDF jumps out on an error.
        fz_var(pix);
        fz_var(dev);
        fz_try(ctx) {
            // Three BGR channels plus alpha make four bytes per pixel; filling them all with 255
            // gives opaque white.
            pix = fz_new_pixmap(ctx, fz_device_bgr(ctx), size.width, size.height, nullptr, 1);
            fz_clear_pixmap_with_value(ctx, pix, 255);
            // Scales points to render pixels first, then shifts the tile's corner to the origin:
            // tile (1, 2) moves the page left by one kTileSize and up by two.
            dev = fz_new_draw_device(ctx, fz_concat(fz_scale(scale, scale), fz_translate(-ox, -oy)),
                                     pix);
            // The device already carries the whole transform, hence the identity here, and the
            // infinite rectangle leaves clipping to the pixmap.
            fz_run_display_list(ctx, list, dev, fz_identity, fz_infinite_rect, nullptr);
            fz_close_device(ctx, dev);
        }
        fz_always(ctx) {
            fz_drop_device(ctx, dev);
        }
        fz_catch(ctx) {
            std::fprintf(stderr, "raw MuPDF failed on tile (%d, %d)\n", tileX, tileY);
        }
        // The copy must be made before the pixmap is dropped. Timed runs pass false, so they don't
        // pay for it.
        if (keep && pix) {
            const unsigned char* s = fz_pixmap_samples(ctx, pix);
            bytes.assign(s, s + fz_pixmap_stride(ctx, pix) * size.height);
        }
        fz_drop_pixmap(ctx, pix);
        return bytes;
    }

  private:
    fz_context* ctx = nullptr;
    fz_document* doc = nullptr;
    fz_display_list* list = nullptr;
};

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// Takes a copy, so the caller's order survives the sort. The list must not be empty; 5 values give
// index 2, the middle one, and 4 values also give index 2, the upper of the middle pair.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Milliseconds for every tile of the page through Page::RenderTile in `mode`.
double TimeOurs(Page& page, fz_context* own, float zoom, ReadingMode mode, const PixelSize& grid) {
    const auto start = Clock::now();
    for (int y = 0; y < grid.height; ++y)
        for (int x = 0; x < grid.width; ++x)
            if (page.RenderTile(own, x, y, zoom, mode).pixels.empty())
                std::fprintf(stderr, "RenderTile failed on tile (%d, %d)\n", x, y);
    return Ms(Clock::now() - start);
}

double TimeRaw(RawPage& raw, const Page& page, float zoom, const PixelSize& grid) {
    const auto start = Clock::now();
    for (int y = 0; y < grid.height; ++y)
        for (int x = 0; x < grid.width; ++x)
            raw.Tile(zoom, x, y, page.GetWidth(), page.GetHeight(), false);
    return Ms(Clock::now() - start);
}

// Uses Original mode because the raw side applies no recolouring. Vectors of different length also
// count as different, and the first mismatch ends the walk.
bool SamePixels(RawPage& raw, Page& page, fz_context* own, float zoom, const PixelSize& grid) {
    for (int y = 0; y < grid.height; ++y)
        for (int x = 0; x < grid.width; ++x)
            if (page.RenderTile(own, x, y, zoom, ReadingMode::Original).pixels !=
                raw.Tile(zoom, x, y, page.GetWidth(), page.GetHeight(), true))
                return false;
    return true;
}

void Measure(const Case& c, float zoom, int reps) {
    Document doc;
    if (!doc.Open(FromUtf8(c.file))) {
        std::fprintf(stderr, "cannot open %s\n", c.file.c_str());
        return;
    }
    std::shared_ptr<Page> page = doc.GetPage(c.page);
    RawPage raw(c.file, c.page);
    const ScopedContext scoped = doc.CloneContext();
    // Borrowed from scoped, which has to outlive every render below.
    fz_context* own = scoped.get();
    if (!page || !raw.Ok() || !own) {
        std::fprintf(stderr, "cannot prepare %s page %d\n", c.file.c_str(), c.page);
        return;
    }
    const PixelSize grid = TileGridSize(page->GetWidth(), page->GetHeight(), zoom);
    // Warm-up: builds our display list and fills both glyph caches; checks the pixels agree.
    const bool same = SamePixels(raw, *page, own, zoom, grid);

    std::vector<double> ours, rawTimes, invert;
    // The three timings alternate within each round, so a slow spell of the machine tends to touch
    // all of them instead of skewing one ratio.
    for (int r = 0; r < reps; ++r) {
        ours.push_back(TimeOurs(*page, own, zoom, ReadingMode::Original, grid));
        rawTimes.push_back(TimeRaw(raw, *page, zoom, grid));
        invert.push_back(TimeOurs(*page, own, zoom, ReadingMode::SmartInvert, grid));
    }

    // Both ratios divide by the raw median m: 12 ms against 10 ms prints 1.200.
    const double o = Median(ours), m = Median(rawTimes), s = Median(invert);
    // Without a slash find_last_of gives npos, and adding 1 wraps to 0, which keeps the whole
    // name.
    const std::string name = c.file.substr(c.file.find_last_of('/') + 1);
    std::printf("%-24s %4d %5dx%-2d %9.1f %9.1f %6.3f %12.1f %6.3f  %s\n", name.c_str(), c.page,
                grid.width, grid.height, m, o, o / m, s, s / m, same ? "yes" : "NO");
}

} // namespace

int main(int argc, char** argv) {
    int reps = 5;
    float zoom = 1.0f;
    std::vector<Case> cases;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option given last, without a value, matches no branch and ends in the usage message.
        if (arg == "--reps" && i + 1 < argc) {
            // Text that isn't a number becomes 0 and is raised to 1, so Median never gets an empty
            // list.
            reps = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--zoom" && i + 1 < argc) {
            zoom = static_cast<float>(std::atof(argv[++i]));
        } else if (i + 1 < argc) {
            cases.push_back({arg, std::atoi(argv[++i])});
        } else {
            std::fprintf(stderr, "usage: %s [--reps N] [--zoom Z] [FILE PAGE]...\n", argv[0]);
            return 2;
        }
    }
    if (cases.empty()) {
        const std::string dir = QM_SHARED_PDF_DIR;
        for (int page : {0, 40, 300})
            cases.push_back({dir + "/memoir-manual.pdf", page});
        for (int page : {0, 20, 60})
            cases.push_back({dir + "/reportlab-userguide.pdf", page});
    }
    std::printf("zoom %.2f, median of %d runs, milliseconds for all tiles of the page\n", zoom,
                reps);
    std::printf("%-24s %4s %8s %9s %9s %6s %12s %6s  %s\n", "file", "page", "tiles", "MuPDF",
                "RenderTile", "ratio", "SmartInvert", "ratio", "same pixels");
    for (const Case& c : cases)
        Measure(c, zoom, reps);
    return 0;
}
