// Page view: the tile grid and visibility test, the highlight palette, selection runs, and
// frames drawn into an offscreen image: cached tiles at their rounded destinations with no
// placeholder and no request, a missing tile requested once per frame, the scroll bar only for
// documents taller than the view, highlights, note markers, the start screen's elements in
// the current mode's colours, and the peek at the original colours drawn from kept pixels.
#include "ui/PageView.h"

#include "document/PageGeometry.h"
#include "render/Bitmap.h"
#include "render/D2DContext.h"
#include "render/ThreadPool.h"
#include "render/TileCache.h"
#include "support/DocumentTestSupport.h"
#include "unit/SurfaceTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <future>
#include <thread>

using namespace Quillmere;
using namespace QuillmereTest;

namespace {

// A tile bitmap of one opaque colour, sized as the renderer would make it.
std::shared_ptr<Bitmap> SolidTile(int w, int h, std::uint32_t argb) {
    std::vector<std::uint8_t> px(static_cast<std::size_t>(w) * h * 4);
    for (std::size_t i = 0; i < px.size(); i += 4) {
        px[i] = static_cast<std::uint8_t>(ChanB(argb));
        px[i + 1] = static_cast<std::uint8_t>(ChanG(argb));
        px[i + 2] = static_cast<std::uint8_t>(ChanR(argb));
        px[i + 3] = 255;
    }
    return std::make_shared<Bitmap>(w, h, w * 4, std::move(px));
}

TextChar Char(char16_t c, float x0, float y0, float x1, float y1) {
    return TextChar{c, x0, y0, x1, y1};
}

class PageViewFrame : public ::testing::Test {
  protected:
    static constexpr std::uint32_t kWidth = 800;
    static constexpr std::uint32_t kHeight = 600;

    void SetUp() override {
        SetCurrentReadingMode(ReadingMode::SmartInvert);
        ASSERT_EQ(ctx.InitOffscreen(kWidth, kHeight, 96), kOk);
        view.Init(&ctx);
    }
    void TearDown() override { SetCurrentReadingMode(ReadingMode::SmartInvert); }

    void Open(const std::string& name, const RectF& rect) {
        doc = OpenFixture(name);
        ASSERT_TRUE(doc);
        view.Resize(rect, 1.0f);
        view.SetDocument(doc);
    }

    void Frame(const RectF& rect) {
        ctx.BeginFrame();
        view.Draw(ctx.GetDeviceContext(), rect);
        ASSERT_EQ(ctx.EndFrame(), kOk);
    }

    std::uint32_t Px(float x, float y) const {
        return ctx.GetDeviceContext()->PixelAt(static_cast<int>(x), static_cast<int>(y));
    }

    // The page's rectangle on screen.
    RectF OnScreen(int page) const {
        const Viewport& v = view.GetViewport();
        const PageLayout& p = v.Pages()[static_cast<std::size_t>(page)];
        const float dx = v.Rect().left - v.ScrollX();
        const float dy = v.Rect().top - v.ScrollY();
        return {p.left + dx, p.top + dy, p.right + dx, p.bottom + dy};
    }

    // Puts a bitmap for every tile of `page` at the view's zoom into `cache`, except tile
    // (skipX, skipY).
    void CacheAllTiles(TileCache& cache, int page, std::uint32_t (*colour)(int, int),
                       int skipX = -1, int skipY = -1, float renderZoom = 0.0f) {
        const PageLayout& p = view.GetViewport().Pages()[static_cast<std::size_t>(page)];
        const float zoom = renderZoom > 0.0f ? renderZoom : view.RenderZoom();
        const float r = RenderScale(zoom);
        for (const TileInfo& t : ComputeTileGrid(page, p.widthPt * r, p.heightPt * r, zoom)) {
            if (t.tileX == skipX && t.tileY == skipY) continue;
            const PixelSize size = TilePixelSize(p.widthPt, p.heightPt, zoom, t.tileX, t.tileY);
            cache.Store(TileKey{page, t.tileX, t.tileY, zoom},
                        SolidTile(size.width, size.height, colour(t.tileX, t.tileY)), 0);
        }
    }

    D2DContext ctx;
    PageView view;
    std::shared_ptr<Document> doc;
};

} // namespace

TEST(PageViewGeometry, TileGridOfPagesTable) {
    struct Case {
        float width, height;
        int columns, rows;
        float lastRight, lastBottom;
    };
    const float letterWidth = 612.0f * RenderScale(1.0f); // 3230 render pixels
    for (const Case c :
         {Case{letterWidth, 1024.0f, 7, 2, letterWidth, 1024.0f},
          Case{512.0f, 512.0f, 1, 1, 512.0f, 512.0f}, Case{513.0f, 100.0f, 2, 1, 513.0f, 100.0f}}) {
        const auto grid = ComputeTileGrid(3, c.width, c.height, 1.0f);
        ASSERT_EQ(grid.size(), static_cast<std::size_t>(c.columns * c.rows)) << c.width;
        const TileInfo& last = grid.back();
        EXPECT_EQ(last.tileX, c.columns - 1);
        EXPECT_EQ(last.tileY, c.rows - 1);
        EXPECT_FLOAT_EQ(last.right, c.lastRight);
        EXPECT_FLOAT_EQ(last.bottom, c.lastBottom);
        EXPECT_EQ(last.page, 3);
    }
    // A 612-point page at zoom 1: seven columns, the last 158 pixels wide; row by row.
    const auto grid = ComputeTileGrid(0, letterWidth, 1024.0f, 1.0f);
    EXPECT_EQ(static_cast<int>(std::lround(grid[6].right - grid[6].left)), 158);
    EXPECT_EQ(grid[7].tileX, 0);
    EXPECT_EQ(grid[7].tileY, 1);
    EXPECT_EQ(grid[7].top, 512.0f);
}

TEST(PageViewGeometry, TileVisibilityIsStrictOnEverySide) {
    const TileInfo tile{0, 1, 1, 1.0f, 512, 512, 1024, 1024};
    struct Case {
        RectF view;
        bool visible;
    };
    for (const Case c : {Case{{0, 0, 512, 512}, false},       // touches the corner only
                         Case{{0, 0, 513, 513}, true},        // one pixel in
                         Case{{1024, 600, 2000, 700}, false}, // touches the right edge
                         Case{{600, 1024, 700, 2000}, false}, // touches the bottom edge
                         Case{{700, 700, 710, 710}, true},    // inside
                         Case{{0, 0, 2000, 2000}, true}}) {   // around it
        EXPECT_EQ(IsTileVisible(tile, c.view), c.visible)
            << c.view.left << "," << c.view.top << "," << c.view.right << "," << c.view.bottom;
    }
}

TEST(PageViewGeometry, HighlightPaletteByMode) {
    const Color forest = GetReadingModeInfo(ReadingMode::Forest).accentColor;
    const HighlightPalette p = GetHighlightPalette(ReadingMode::Forest);
    EXPECT_EQ(p.selectionFill, forest);
    EXPECT_FLOAT_EQ(p.selectionOutline.a, std::min(1.5f * forest.a, 1.0f));
    EXPECT_EQ(p.hitFill, forest);
    EXPECT_FLOAT_EQ(p.currentHitFill.a, std::min(1.8f * forest.a, 1.0f));
    EXPECT_FLOAT_EQ(p.currentHitOutline.a, 0.9f);
    EXPECT_FLOAT_EQ(p.currentHitOutline.r, forest.r);

    const HighlightPalette si = GetHighlightPalette(ReadingMode::SmartInvert);
    EXPECT_EQ(si.selectionFill, (Color{0.16f, 0.48f, 0.92f, 0.45f}));
    EXPECT_EQ(si.currentHitOutline, (Color{1.0f, 0.7f, 0.25f, 0.9f}));
    EXPECT_EQ(GetHighlightPalette(ReadingMode::Sepia).hitFill, (Color{0.92f, 0.45f, 0.15f, 0.4f}));
    // Original and any value outside the catalogue share the last row.
    const HighlightPalette original = GetHighlightPalette(ReadingMode::Original);
    const HighlightPalette other = GetHighlightPalette(static_cast<ReadingMode>(200));
    EXPECT_EQ(original.selectionFill, (Color{0.18f, 0.54f, 0.96f, 0.35f}));
    EXPECT_EQ(other.selectionFill, original.selectionFill);
    EXPECT_EQ(other.currentHitFill, original.currentHitFill);
}

TEST(PageViewGeometry, SelectionRunsMergeLinesAndSkipBreaks) {
    // Two lines of three characters, 10 points wide and 12 high, and a line break between.
    const std::vector<TextChar> chars = {
        Char(u'a', 10, 10, 20, 22),  Char(u'b', 20, 10, 30, 22), Char(u'c', 30, 10, 40, 22),
        Char(u'\n', 30, 10, 40, 22), Char(u'd', 10, 30, 20, 42), Char(u'e', 20, 30, 30, 42),
        Char(u'f', 30, 30, 40, 42),  Char(u'g', 40, 30, 40, 42) /* empty box */};
    const PointF origin{100, 200};

    auto runs = ComputeSelectionRuns(chars, 0, 7, 2.0f, origin, 1.0f);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0], (RectF{100 + 20 - 1.5f, 200 + 20 - 0.5f, 100 + 80 + 1.5f, 200 + 44 + 0.5f}));
    EXPECT_EQ(runs[1], (RectF{118.5f, 259.5f, 181.5f, 284.5f}));

    // Reversed ends select the same characters; one character is one run around it.
    EXPECT_EQ(ComputeSelectionRuns(chars, 7, 0, 2.0f, origin, 1.0f), runs);
    runs = ComputeSelectionRuns(chars, 5, 5, 1.0f, {0, 0}, 2.0f);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0], (RectF{17, 29, 33, 43}));

    // Without the line break, a box far left of the run's end still starts a new run, and a
    // box on another line never joins.
    const std::vector<TextChar> jump = {Char(u'x', 100, 0, 110, 10), Char(u'y', 10, 0, 20, 10),
                                        Char(u'z', 20, 50, 30, 60)};
    EXPECT_EQ(ComputeSelectionRuns(jump, 0, 2, 1.0f, {0, 0}, 1.0f).size(), 3u);
    EXPECT_TRUE(ComputeSelectionRuns({}, 0, 3, 1.0f, {0, 0}, 1.0f).empty());
}

TEST(PageViewGeometry, CrescentGeometry) {
    const CrescentShape c = ComputeCrescent({100, 200}, 50);
    EXPECT_EQ(c.disc.center, (PointF{100, 200}));
    EXPECT_FLOAT_EQ(c.disc.radiusX, 50);
    EXPECT_FLOAT_EQ(c.bite.center.x, 120);
    EXPECT_FLOAT_EQ(c.bite.center.y, 194);
    EXPECT_FLOAT_EQ(c.bite.radiusX, 43);
}

TEST_F(PageViewFrame, CachedTilesAreDrawnAtRoundedEdgesWithoutPlaceholderOrRequest) {
    const RectF rect{100, 50, 700, 550};
    Open("report.pdf", rect);
    TileCache cache;
    RenderCoordinator coordinator(nullptr, nullptr, &cache);
    coordinator.SetDocument(doc);
    view.SetRenderPipeline(&coordinator, &cache);
    // Neighbouring tiles in distinct colours.
    CacheAllTiles(cache, 0, [](int x, int y) { return Argb(255, 40 + 30 * x, 60 + 30 * y, 200); });
    Frame(rect);

    const PageViewFrameStats& stats = view.LastFrame();
    EXPECT_GT(stats.visibleTiles, 1);
    EXPECT_EQ(stats.tilesDrawn, stats.visibleTiles);
    EXPECT_EQ(stats.tilesMissing, 0);
    EXPECT_EQ(stats.requestCalls, 0);
    EXPECT_EQ(stats.placeholders, 0);
    EXPECT_EQ(coordinator.TilesInFlight(), 0u);

    // Tile (0, 0) ends and tile (1, 0) begins at round(c × 512 + page left).
    const RectF page = OnScreen(0);
    const PageLayout& layout = view.GetViewport().Pages()[0];
    const float c =
        (layout.right - layout.left) / (layout.widthPt * RenderScale(view.RenderZoom()));
    const float edge = std::round(c * 512.0f + page.left);
    const float y = page.top + 40.0f;
    EXPECT_EQ(Px(edge - 1, y), Argb(255, 40, 60, 200));
    EXPECT_EQ(Px(edge, y), Argb(255, 70, 60, 200));
    // The label band holds only tile pixels: no "Page 1" text.
    const int label = CountPixels(*ctx.GetDeviceContext(),
                                  {static_cast<int>(page.left) + 4, static_cast<int>(page.top + 24),
                                   static_cast<int>(edge) - 1, static_cast<int>(page.top + 48)},
                                  [](std::uint32_t p) { return p != Argb(255, 40, 60, 200); });
    EXPECT_EQ(label, 0);
}

// With every tile cached the canvas is filled only around the pages, which paint their own
// rectangles: across the gap between two pages, beside them and below the last, no pixel of
// the view is left as the last frame had it.
TEST_F(PageViewFrame, EveryPixelOfTheViewIsPaintedWhenTheCanvasGoesAroundThePages) {
    const RectF rect{100, 50, 700, 550};
    Open("text.pdf", rect); // two Letter pages
    TileCache cache;
    RenderCoordinator coordinator(nullptr, nullptr, &cache);
    coordinator.SetDocument(doc);
    view.SetRenderPipeline(&coordinator, &cache);
    // Down to where the first page ends and the second begins, then to the end.
    const std::uint32_t tile = Argb(255, 40, 90, 160);
    for (const float down : {OnScreen(0).bottom - rect.top - 200.0f, 10000.0f}) {
        view.GetViewport().ScrollBy(0.0f, down);
        for (int page = 0; page < 2; ++page)
            CacheAllTiles(cache, page, [](int, int) { return Argb(255, 40, 90, 160); });
        // The last frame's pixels: a colour no frame draws.
        const std::uint32_t stale = Argb(255, 255, 0, 255);
        ctx.BeginFrame();
        ctx.GetDeviceContext()->FillRectangle(
            {0, 0, static_cast<float>(kWidth), static_cast<float>(kHeight)},
            ctx.GetBrush(ColorFromHex(0xFF00FF)));
        ASSERT_EQ(ctx.EndFrame(), kOk);
        ctx.BeginFrame(rect); // the page view's rectangle is left to it
        view.Draw(ctx.GetDeviceContext(), rect);
        ASSERT_EQ(ctx.EndFrame(), kOk);
        EXPECT_EQ(view.LastFrame().tilesMissing, 0);
        EXPECT_EQ(CountPixels(*ctx.GetDeviceContext(),
                              {static_cast<int>(rect.left), static_cast<int>(rect.top),
                               static_cast<int>(rect.right), static_cast<int>(rect.bottom)},
                              [&](std::uint32_t p) { return p == stale; }),
                  0)
            << down;
        const std::uint32_t canvas = Opaque(ctx.CanvasColor());
        const RectF first = OnScreen(0), second = OnScreen(1);
        const float x = (first.left + first.right) / 2.0f;
        const float below = std::max(second.top, rect.top) + 10.0f; // on the second page
        EXPECT_EQ(Px(x, below), tile) << down;
        EXPECT_EQ(Px(rect.left + 1.0f, below), canvas) << down;
        if (down < 10000.0f) {
            // The gap between the pages, in the middle of the view.
            ASSERT_GT(first.bottom, rect.top + 100.0f);
            ASSERT_GT(second.top, first.bottom + 1.0f);
            EXPECT_EQ(Px(x, std::floor((first.bottom + second.top) / 2.0f)), canvas);
            EXPECT_EQ(Px(x, first.bottom - 10.0f), tile);
        } else {
            // Below the last page.
            ASSERT_LT(second.bottom + 10.0f, rect.bottom);
            EXPECT_EQ(Px(x, rect.bottom - 2.0f), canvas);
        }
    }
}

// A tile cache and a coordinator on one worker that waits until the pipeline goes, so every
// request stays in flight; the worker is let go and joined before the coordinator goes.
struct HeldPipeline {
    HeldPipeline(const std::shared_ptr<Document>& doc, PageView& view) {
        pool->Submit([gate = release.get_future().share()] { gate.wait(); }, false);
        coordinator.SetDocument(doc);
        view.SetRenderPipeline(&coordinator, &cache);
    }
    ~HeldPipeline() {
        release.set_value();
        pool.reset();
    }
    std::promise<void> release;
    std::unique_ptr<ThreadPool> pool = std::make_unique<ThreadPool>(1);
    TileCache cache;
    RenderCoordinator coordinator{nullptr, pool.get(), &cache};
};

TEST_F(PageViewFrame, MissingTileIsRequestedOncePerFrameAndKeepsThePlaceholder) {
    const RectF rect{0, 0, 800, 600};
    Open("report.pdf", rect);
    HeldPipeline held(doc, view); // requests stay in flight
    TileCache& cache = held.cache;
    RenderCoordinator& coordinator = held.coordinator;
    CacheAllTiles(
        cache, 0, [](int, int) { return Argb(255, 90, 90, 90); }, 1, 0);

    for (int frame = 0; frame < 3; ++frame) {
        Frame(rect);
        const PageViewFrameStats& stats = view.LastFrame();
        EXPECT_EQ(stats.tilesMissing, 1) << frame;
        EXPECT_EQ(stats.requestCalls, 1) << frame;
        EXPECT_EQ(stats.placeholders, 1) << frame;
        EXPECT_EQ(coordinator.TilesInFlight(), 1u) << frame; // never queued twice
    }
    // The placeholder's text is drawn in the muted text colour over the label band.
    const RectF page = OnScreen(0);
    const int ink = CountPixels(*ctx.GetDeviceContext(),
                                {static_cast<int>(page.left), static_cast<int>(page.top + 24),
                                 static_cast<int>(page.right), static_cast<int>(page.top + 48)},
                                [](std::uint32_t p) { return ChanR(p) > 150 && ChanG(p) > 150; });
    EXPECT_GT(ink, 10);
}

TEST_F(PageViewFrame, TheFirstScreenIsAskedForBeforeAnyFrameAndNotAgainByTheFrame) {
    const RectF rect{0, 0, 800, 600};
    Open("report.pdf", rect);
    HeldPipeline held(doc, view);
    TileCache& cache = held.cache;
    RenderCoordinator& coordinator = held.coordinator;
    // One cached tile: only the others are asked for.
    const PageLayout& first = view.GetViewport().Pages()[0];
    const float zoom = view.RenderZoom();
    const PixelSize size = TilePixelSize(first.widthPt, first.heightPt, zoom, 0, 0);
    cache.Store(TileKey{0, 0, 0, zoom}, SolidTile(size.width, size.height, Argb(255, 9, 9, 9)), 0);

    view.RequestFrameAhead(); // no frame drawn yet
    const std::size_t asked = coordinator.TilesInFlight();
    EXPECT_GT(asked, 0u);
    Frame(rect);
    const PageViewFrameStats& stats = view.LastFrame();
    EXPECT_EQ(stats.tilesDrawn, 1);
    EXPECT_EQ(static_cast<std::size_t>(stats.tilesMissing), asked); // the same tiles...
    EXPECT_EQ(coordinator.TilesInFlight(), asked);                  // ...not queued twice
}

TEST_F(PageViewFrame, MissingTileShowsThePreviewOrATileOfAnotherZoomElseThePageFill) {
    SetCurrentReadingMode(ReadingMode::Original);
    const RectF rect{0, 0, 800, 600};
    Open("report.pdf", rect);
    TileCache cache;
    RenderCoordinator coordinator(nullptr, nullptr, &cache);
    coordinator.SetDocument(doc);
    view.SetRenderPipeline(&coordinator, &cache);
    const std::uint32_t grey = Argb(255, 90, 90, 90);
    CacheAllTiles(
        cache, 0, [](int, int) { return Argb(255, 90, 90, 90); }, 1, 0);
    const RectF page = OnScreen(0);
    ASSERT_GT(page.right - page.left, 560.0f);
    const float missingX = page.left + 530.0f, missingY = page.top + 100.0f;
    const std::uint32_t fill = Opaque(GetReadingModeInfo(ReadingMode::Original).pageColor);

    // Nothing yet: the plain page fill and the placeholder label.
    Frame(rect);
    EXPECT_EQ(view.LastFrame().tilesMissing, 1);
    EXPECT_EQ(view.LastFrame().placeholders, 1);
    EXPECT_EQ(Px(missingX, missingY), fill);
    EXPECT_EQ(Px(page.left + 100.0f, missingY), grey);

    // Tiles of another zoom (twice the resolution) are drawn scaled where a tile is missing.
    CacheAllTiles(
        cache, 0, [](int, int) { return Argb(255, 200, 30, 30); }, -1, -1,
        2.0f * view.RenderZoom());
    Frame(rect);
    EXPECT_GT(view.LastFrame().standInTiles, 0);
    EXPECT_EQ(view.LastFrame().placeholders, 0);
    EXPECT_EQ(view.LastFrame().tilesMissing, 1); // still asked for
    EXPECT_EQ(Px(missingX, missingY), Argb(255, 200, 30, 30));
    EXPECT_EQ(Px(page.left + 100.0f, missingY), grey); // this zoom's tiles drawn over them

    // Without them, the page's preview stands in.
    cache.Clear();
    CacheAllTiles(
        cache, 0, [](int, int) { return Argb(255, 90, 90, 90); }, 1, 0);
    coordinator.Previews().Store(0, SolidTile(320, 414, Argb(255, 20, 40, 220)));
    Frame(rect);
    EXPECT_EQ(view.LastFrame().previewsDrawn, 1);
    EXPECT_EQ(view.LastFrame().standInTiles, 0);
    EXPECT_EQ(view.LastFrame().placeholders, 0);
    EXPECT_EQ(Px(missingX, missingY), Argb(255, 20, 40, 220));
    EXPECT_EQ(Px(page.left + 100.0f, missingY), grey);

    // Complete: nothing stands in any more.
    CacheAllTiles(cache, 0, [](int, int) { return Argb(255, 90, 90, 90); });
    Frame(rect);
    EXPECT_EQ(view.LastFrame().tilesMissing, 0);
    EXPECT_EQ(view.LastFrame().previewsDrawn, 0);
    EXPECT_EQ(Px(missingX, missingY), grey);
}

TEST_F(PageViewFrame, TilesAreAskedForAtTheScreensResolutionAndDrawnOneToOne) {
    struct Case {
        float oversample;
        float pixelsPerPoint; // at dpr 1, render pixels per point = zoom × 96/72 × oversample
    };
    const RectF rect{0, 0, 800, 600};
    Open("report.pdf", rect);
    const float zoom = view.GetViewport().Zoom();
    for (const Case c : {Case{1.0f, zoom * 1.3333334f}, Case{2.0f, zoom * 2.6666667f},
                         Case{kOversampleMax, zoom * 5.2777777f}}) {
        view.SetOversample(c.oversample);
        EXPECT_NEAR(RenderScale(view.RenderZoom()), c.pixelsPerPoint, 1e-4f) << c.oversample;
    }
    // At oversampling 1 a tile of solid columns lands on the screen's pixels unfiltered: the
    // column edges stay sharp, one pixel apart.
    view.SetOversample(1.0f);
    TileCache cache;
    RenderCoordinator coordinator(nullptr, nullptr, &cache);
    coordinator.SetDocument(doc);
    view.SetRenderPipeline(&coordinator, &cache);
    const float renderZoom = view.RenderZoom();
    const PageLayout& p = view.GetViewport().Pages()[0];
    const PixelSize size = TilePixelSize(p.widthPt, p.heightPt, renderZoom, 0, 0);
    ASSERT_EQ(size.width, 512);
    std::vector<std::uint8_t> px(static_cast<std::size_t>(size.width) * size.height * 4, 0);
    for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x) {
            std::uint8_t* q = &px[(static_cast<std::size_t>(y) * size.width + x) * 4];
            q[0] = q[1] = q[2] = (x % 2) ? 255 : 0;
            q[3] = 255;
        }
    cache.Store(TileKey{0, 0, 0, renderZoom},
                std::make_shared<Bitmap>(size.width, size.height, size.width * 4, std::move(px)),
                0);
    Frame(rect);
    const RectF page = OnScreen(0);
    EXPECT_EQ(page.left, std::round(page.left)); // the page's origin is a whole pixel
    for (int x = 4; x < 12; ++x)                 // clear of the page's border
        EXPECT_EQ(Px(page.left + x, page.top + 50),
                  (x % 2) ? Argb(255, 255, 255, 255) : Argb(255, 0, 0, 0))
            << x;
}

TEST_F(PageViewFrame, ScrollBarOnlyForDocumentsTallerThanTheView) {
    SetCurrentReadingMode(ReadingMode::Original); // track, thumb and canvas all differ
    const RectF rect{0, 0, 400, 600};
    const Color canvas = GetReadingModeInfo(ReadingMode::Original).canvasColor;
    const Color track = GetReadingModeInfo(ReadingMode::Original).backgroundColor;
    const Color thumb = GetReadingModeInfo(ReadingMode::Original).borderColor;

    Open("report.pdf", rect); // one page, 501 pixels of content at this width
    ASSERT_LT(view.GetViewport().ContentHeight(), 600.0f);
    Frame(rect);
    EXPECT_FALSE(view.LastFrame().scrollBar);
    EXPECT_FALSE(view.LastFrame().horizontalScrollBar); // fitted to the width: no bar
    EXPECT_EQ(CountPixels(*ctx.GetDeviceContext(), {392, 0, 400, 600},
                          [&](std::uint32_t p) { return p != Opaque(canvas); }),
              0);

    Open("search.pdf", rect); // six pages
    Frame(rect);
    EXPECT_TRUE(view.LastFrame().scrollBar);
    EXPECT_EQ(Px(392.5f, 300), Opaque(track)); // the track's left column
    EXPECT_EQ(Px(396, 5), Opaque(thumb));      // thumb at the top
    EXPECT_EQ(Px(396, 590), Opaque(track));

    // Scrolled to the end, the thumb sits at the bottom.
    view.GetViewport().ScrollBy(0, 1e6f);
    Frame(rect);
    // Its last page is wider than the first, which the view is fitted to: the horizontal bar
    // takes the bottom 8 pixels and the vertical one stops above it.
    EXPECT_TRUE(view.LastFrame().horizontalScrollBar);
    EXPECT_EQ(Px(396, 588), Opaque(thumb));
    EXPECT_EQ(Px(396, 5), Opaque(track));
}

TEST_F(PageViewFrame, SearchHitsAndNoteMarkers) {
    const RectF rect{0, 0, 800, 600};
    Open("search.pdf", rect);
    view.GetViewport().SetZoom(0.15f); // several pages in view
    const Color pageFill = PaperColor(ReadingMode::SmartInvert);
    const HighlightPalette palette = GetHighlightPalette(ReadingMode::SmartInvert);
    view.GetViewport().SetSearchResults({SearchResult{0, PageRect{100, 300, 300, 400}, u"a", {}},
                                         SearchResult{0, PageRect{100, 500, 300, 600}, u"b", {}}});
    view.GetViewport().GoToSearchResult(1);
    view.GetViewport().ScrollBy(0, -1e6f); // back to the top, page 0 in view
    view.SetNoteMarkers({0, 0, 2});
    Frame(rect);

    const RectF p0 = OnScreen(0);
    const float s = view.GetViewport().Scale();
    // Plain hit: hit fill over the page fill. Current hit: the current-hit fill.
    EXPECT_LE(
        Diff(Px(p0.left + 200 * s, p0.top + 350 * s), Blend(palette.hitFill, Opaque(pageFill))), 2);
    EXPECT_LE(Diff(Px(p0.left + 200 * s, p0.top + 550 * s),
                   Blend(palette.currentHitFill, Opaque(pageFill))),
              2);

    // Marker text on pages 0 and 2, none on page 1.
    auto markerInk = [&](int page) {
        const RectF r = OnScreen(page);
        return CountPixels(*ctx.GetDeviceContext(),
                           {static_cast<int>(r.right - 84), static_cast<int>(r.top + 8),
                            static_cast<int>(r.right - 8), static_cast<int>(r.top + 30)},
                           [](std::uint32_t p) { return ChanR(p) > 200 && ChanG(p) > 200; });
    };
    ASSERT_LT(OnScreen(2).bottom, 600.0f);
    EXPECT_GT(markerInk(0), 10);
    EXPECT_EQ(markerInk(1), 0);
    EXPECT_GT(markerInk(2), 10);
}

TEST_F(PageViewFrame, SelectionIsFilledWithTheSelectionColour) {
    const RectF rect{0, 0, 800, 600};
    Open("report.pdf", rect);
    const std::vector<TextChar> chars = doc->GetPageText(0);
    ASSERT_GT(chars.size(), 8u);
    view.SetSelection(SelectionRange{0, 0, 8});
    Frame(rect);
    const auto runs = ComputeSelectionRuns(chars, 0, 8, view.GetViewport().Scale(),
                                           {OnScreen(0).left, OnScreen(0).top}, 1.0f);
    ASSERT_EQ(runs.size(), 1u);
    const Color fill = GetHighlightPalette(ReadingMode::SmartInvert).selectionFill;
    const Color pageFill = PaperColor(ReadingMode::SmartInvert);
    // Just inside the run's left edge, left of the first letter's ink: fill over the page.
    EXPECT_LE(Diff(Px(runs[0].left + 2.5f, runs[0].top + runs[0].Height() / 2),
                   Blend(fill, Opaque(pageFill))),
              3);
    view.ClearSelection();
    Frame(rect);
    EXPECT_EQ(Px(runs[0].left + 2.5f, runs[0].top + runs[0].Height() / 2), Opaque(pageFill));
}

TEST_F(PageViewFrame, WelcomeScreenInTheCurrentModesColours) {
    const RectF rect{0, 0, 800, 600};
    for (ReadingMode mode : {ReadingMode::SmartInvert, ReadingMode::Original}) {
        SetCurrentReadingMode(mode);
        const ReadingModeInfo& info = GetReadingModeInfo(mode);
        view.Resize(rect, 1.0f);
        Frame(rect);
        EXPECT_TRUE(view.LastFrame().welcome);
        const std::uint32_t canvas = Opaque(info.canvasColor);

        // Crescent: radius 52 (8 % of 600 is below the minimum), centre (400, 222).
        const float o = 52, cx = 400, cy = 300 - 1.5f * o;
        EXPECT_LE(Diff(Px(cx - 0.8f * o, cy), Blend(info.accentColor, canvas)), 2);
        EXPECT_EQ(Px(cx + 0.4f * o, cy - 0.12f * o), canvas); // the bite
        EXPECT_EQ(Px(cx - 1.2f * o, cy), canvas);             // outside the disc

        // Title and subtitle: ink in their rectangles, in the text colour.
        const int y0 = static_cast<int>(cy + o + 18);
        const PixelBox title = InkBox(*ctx.GetDeviceContext(), {200, y0, 600, y0 + 48}, canvas);
        EXPECT_GT(title.right - title.left, 200) << static_cast<int>(mode);
        EXPECT_GT(CountPixels(*ctx.GetDeviceContext(), {200, y0, 600, y0 + 48},
                              [&](std::uint32_t p) { return p == Opaque(info.textColor); }),
                  20);
        const int y1 = y0 + 50;
        const PixelBox subtitle = InkBox(*ctx.GetDeviceContext(), {0, y1, 800, y1 + 30}, canvas);
        EXPECT_GT(subtitle.right - subtitle.left, 250);

        // Four rows: card, key chip, key text and label.
        const int y2 = y1 + 30 + 24;
        for (int i = 0; i < 4; ++i) {
            const int g = y2 + 48 * i;
            EXPECT_EQ(Px(230 + 16, g + 19), Opaque(info.activeColor)) << "chip " << i;
            EXPECT_EQ(Px(562, g + 19), Opaque(info.backgroundColor)) << "card " << i;
            EXPECT_EQ(Px(562, g + 42), canvas) << "gap below row " << i;
            const PixelBox key = InkBox(*ctx.GetDeviceContext(), {250, g + 8, 334, g + 30},
                                        Opaque(info.activeColor));
            EXPECT_GT(key.right - key.left, 12) << "key text " << i; // "F1" is the shortest
            const PixelBox label = InkBox(*ctx.GetDeviceContext(), {354, g + 4, 554, g + 34},
                                          Opaque(info.backgroundColor));
            EXPECT_GT(label.right - label.left, 30) << "label " << i;
        }
        // Nothing below the last row.
        EXPECT_EQ(InkBox(*ctx.GetDeviceContext(), {0, y2 + 4 * 48, 800, 600}, canvas).right, 0);
    }
}

TEST_F(PageViewFrame, PeekShowsTheKeptOriginalsAndTheModeAgainWithoutRendering) {
    // Smart Invert (SetUp). Every visible tile rendered for real, its original pixels kept.
    const RectF rect{0, 0, 800, 600};
    Open("report.pdf", rect);
    TileCache cache;
    auto pool = std::make_unique<ThreadPool>(1);
    RenderCoordinator coordinator(nullptr, pool.get(), &cache);
    struct Drain { // the worker is joined before the coordinator goes, whatever happens
        std::unique_ptr<ThreadPool>& pool;
        ~Drain() { pool.reset(); }
    } drain{pool};
    coordinator.SetDocument(doc);
    view.SetRenderPipeline(&coordinator, &cache);
    auto settle = [&] { // frames until the view is complete and no job is left
        for (int i = 0; i < 4000; ++i) {
            Frame(rect);
            coordinator.ProcessCompletedTiles(&ctx);
            if (view.LastFrame().tilesMissing == 0 && coordinator.TilesInFlight() == 0 &&
                coordinator.PreviewsInFlight() == 0)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    };
    ASSERT_TRUE(settle());
    const RectF page = OnScreen(0);
    const PointF paper{page.left + 12.0f, page.top + 12.0f};
    const std::uint32_t modePaper = Opaque(PaperColor(ReadingMode::SmartInvert));
    ASSERT_EQ(Px(paper.x, paper.y), modePaper);
    const RenderStats before = coordinator.Stats();

    // The peek: drawn at once from the kept originals, nothing asked for.
    coordinator.SetPeek(true, &ctx);
    EXPECT_EQ(coordinator.ShownMode(), ReadingMode::Original);
    EXPECT_EQ(coordinator.CurrentMode(), ReadingMode::SmartInvert);
    Frame(rect);
    EXPECT_GT(view.LastFrame().visibleTiles, 1);
    EXPECT_EQ(view.LastFrame().tilesMissing, 0);
    EXPECT_EQ(view.LastFrame().requestCalls, 0);
    EXPECT_EQ(view.LastFrame().previewsDrawn, 0);
    EXPECT_EQ(Px(paper.x, paper.y), Argb(255, 255, 255, 255));
    // Pixel for pixel the original of the page's first tile (drawn 1:1 at the page's corner).
    const TileKey first{0, 0, 0, view.RenderZoom()};
    const std::vector<OriginalTile> kept = coordinator.Originals().Find({first});
    ASSERT_EQ(kept.size(), 1u);
    const OriginalTile& original = kept[0];
    const int left = static_cast<int>(std::round(page.left)),
              top = static_cast<int>(std::round(page.top));
    int differing = 0, dark = 0;
    for (int y = 8; y < std::min(original.height, 600 - top); ++y)
        for (int x = 8; x < std::min(original.width, 800 - left); ++x) {
            const std::uint8_t* o =
                original.pixels->data() + static_cast<std::size_t>(y) * original.stride + x * 4;
            if (Px(static_cast<float>(left + x), static_cast<float>(top + y)) !=
                Argb(255, o[2], o[1], o[0]))
                ++differing;
            if (o[1] < 100) ++dark;
        }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(dark, 50); // the tile holds text, not only paper

    // The release: the mode's tiles, kept meanwhile, at once.
    coordinator.SetPeek(false, &ctx);
    EXPECT_EQ(coordinator.ShownMode(), ReadingMode::SmartInvert);
    Frame(rect);
    EXPECT_EQ(view.LastFrame().tilesMissing, 0);
    EXPECT_EQ(view.LastFrame().requestCalls, 0);
    EXPECT_EQ(Px(paper.x, paper.y), modePaper);
    ASSERT_TRUE(settle());

    // Neither the press nor the release made a render or recolour job.
    const RenderStats after = coordinator.Stats();
    EXPECT_EQ(after.tilesRendered, before.tilesRendered);
    EXPECT_EQ(after.tilesRecoloured, before.tilesRecoloured);
    EXPECT_EQ(after.previewsRendered, before.previewsRendered);
}
