// RenderCoordinator with a real document, a real one-worker pool and the real cache: request
// de-duplication, re-requests after empty renders, results of superseded work discarded,
// thumbnails in page order, the picture rule carried by every job, and the quiet paths (no
// document, drained queues, same mode).
#include "render/RenderCoordinator.h"

#include "base/StringConv.h"
#include "render/D2DContext.h"
#include "render/ThreadPool.h"
#include "support/DocumentTestSupport.h"
#include "support/LogCapture.h"
#include "support/ManyPagesPdf.h"
#include "support/PictureFixture.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <semaphore>

using namespace Quillmere;
using namespace QuillmereTest;

namespace {

// Records posted messages and repaint requests; lets a test wait for a number of posts.
class RecordingHost : public RenderHost {
  public:
    void PostMessage(std::uint32_t message) override {
        std::lock_guard lock(mutex);
        if (message == WM_TILES_READY) ++tilePosts;
        if (message == WM_THUMBNAIL_READY) ++thumbnailPosts;
        changed.notify_all();
    }
    void Invalidate() override { ++invalidations; }

    // Waits (with a generous deadline against hangs) until the counts are reached.
    bool WaitFor(int tiles, int thumbnails) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(30),
                                [&] { return tilePosts >= tiles && thumbnailPosts >= thumbnails; });
    }
    int TilePosts() {
        std::lock_guard lock(mutex);
        return tilePosts;
    }

    int invalidations = 0; // UI thread only

  private:
    std::mutex mutex;
    std::condition_variable changed;
    int tilePosts = 0;
    int thumbnailPosts = 0;
};

// Waits until every job queued so far has run (a marker job on the single worker).
void Drain(ThreadPool& pool) {
    std::binary_semaphore done{0};
    pool.Submit([&] { done.release(); }, true);
    done.acquire();
}

// Holds the single worker until released. The gate outlives its job: destruction opens it and
// waits until the worker has left it.
class Gate {
  public:
    explicit Gate(ThreadPool& pool) : pool(pool) {
        pool.Submit(
            [this] {
                started.release();
                open.acquire();
            },
            false);
        started.acquire();
    }
    ~Gate() {
        if (!released) open.release();
        Drain(pool);
    }
    void Release() {
        released = true;
        open.release();
    }

  private:
    ThreadPool& pool;
    bool released = false;
    std::binary_semaphore started{0};
    std::binary_semaphore open{0};
};

std::vector<TileInfo> TilesOfPage(int page, float zoom, int columns, int rows) {
    std::vector<TileInfo> tiles;
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < columns; ++x)
            tiles.push_back(
                {page, x, y, zoom, x * 512.0f, y * 512.0f, x * 512.0f + 512, y * 512.0f + 512});
    return tiles;
}

struct Fixture {
    RecordingHost host;
    ThreadPool pool{1};
    TileCache cache;
    RenderCoordinator coordinator{&host, &pool, &cache};
    D2DContext d2d;
    Fixture() { d2d.InitOffscreen(16, 16, 96); }
    // Jobs refer to the coordinator: whatever a test left queued or running (a mode change's
    // recolour jobs, say) ends before the coordinator goes.
    ~Fixture() { Drain(pool); }
};

std::uint32_t FirstPixel(const std::shared_ptr<Bitmap>& bitmap) {
    std::uint32_t p = 0;
    std::memcpy(&p, bitmap->Pixels(), 4);
    return p;
}

} // namespace

TEST(RenderCoordinator, DuplicateRequestsSubmitOneJobPerTile) {
    Fixture f;
    f.coordinator.SetDocument(OpenFixture("text.pdf"));
    const auto tiles = TilesOfPage(0, 0.25f, 2, 3); // 807 x 1045 render pixels: 2 x 3 tiles
    {
        Gate gate(f.pool);
        f.coordinator.RequestTiles(tiles, 1.0f);
        f.coordinator.RequestTiles(tiles, 1.0f);
        EXPECT_EQ(f.coordinator.TilesInFlight(), 6u);
        gate.Release();
    }
    ASSERT_TRUE(f.host.WaitFor(6, 0));
    Drain(f.pool);
    EXPECT_EQ(f.host.TilePosts(), 6); // one result per tile, not per request
    // Finished but not yet stored: the marks stay, so a paint in between asks for nothing.
    EXPECT_EQ(f.coordinator.TilesInFlight(), 6u);
    const LogCapture mark;
    f.coordinator.RequestTiles(tiles, 1.0f);
    Drain(f.pool);
    EXPECT_EQ(mark.Count("Worker starting tile"), 0);
    f.coordinator.ProcessCompletedTiles(&f.d2d);
    EXPECT_EQ(f.coordinator.TilesInFlight(), 0u);
    EXPECT_EQ(f.cache.HotCount(), 6u);
    EXPECT_EQ(f.host.invalidations, 1);
    // Cached tiles are not requested again; drained queues cause no repaint.
    f.coordinator.RequestTiles(tiles, 1.0f);
    EXPECT_EQ(f.coordinator.TilesInFlight(), 0u);
    f.coordinator.ProcessCompletedTiles(&f.d2d);
    EXPECT_EQ(f.host.invalidations, 1);
    const auto bitmap = f.cache.Lookup({0, 1, 2, 0.25f});
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->Width(), 807 - 512);
    EXPECT_EQ(bitmap->Height(), 1045 - 1024);
}

TEST(RenderCoordinator, TilesThatRenderNothingAreRequestedAgain) {
    Fixture f;
    f.coordinator.SetDocument(OpenFixture("sizes.pdf")); // page 4 cannot be loaded
    const LogCapture mark;
    const std::vector<TileInfo> broken = TilesOfPage(4, 0.1f, 1, 1);
    f.coordinator.RequestTiles(broken, 1.0f);
    Drain(f.pool);
    EXPECT_EQ(mark.Count("Worker: tile (0, 0) returned empty pixels"), 1);
    EXPECT_EQ(f.coordinator.TilesInFlight(), 0u);
    f.coordinator.RequestTiles(broken, 1.0f);
    Drain(f.pool);
    EXPECT_EQ(mark.Count("Worker starting tile (0, 0) on page 4"), 2);
    EXPECT_EQ(f.host.TilePosts(), 0);
}

TEST(RenderCoordinator, ResultsOfSupersededWorkNeverReachTheCache) {
    Fixture f;
    auto doc = OpenFixture("text.pdf");
    f.coordinator.SetDocument(doc);
    const auto tile = TilesOfPage(0, 0.1f, 1, 1); // the whole page in one tile
    auto gate = std::make_unique<Gate>(f.pool);
    f.coordinator.RequestTiles(tile, 1.0f); // Smart Invert, generation 1
    f.coordinator.SetReadingMode(ReadingMode::Original);
    // A second gate queued between the old job and the new one, so the test can look at the
    // in-flight marks after the old job has finished and before the new one starts.
    std::binary_semaphore secondStarted{0}, secondOpen{0};
    f.pool.Submit(
        [&] {
            secondStarted.release();
            secondOpen.acquire();
        },
        false);
    f.coordinator.RequestTiles(tile, 1.0f); // Original, generation 2
    ASSERT_EQ(f.coordinator.TilesInFlight(), 1u);
    gate->Release();
    secondStarted.acquire();                      // the old job has run
    EXPECT_EQ(f.coordinator.TilesInFlight(), 1u); // it left the new request's mark alone
    EXPECT_EQ(f.host.TilePosts(), 0);             // and queued nothing
    secondOpen.release();
    ASSERT_TRUE(f.host.WaitFor(1, 0));
    Drain(f.pool);
    f.coordinator.ProcessCompletedTiles(&f.d2d);
    const auto bitmap = f.cache.Lookup({0, 0, 0, 0.1f});
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(FirstPixel(bitmap), 0xFFFFFFFFu); // white paper in Original, not Smart Invert's 13

    // A result that arrives after a document change is dropped on the UI thread too.
    f.coordinator.SetReadingMode(ReadingMode::SmartInvert);
    f.coordinator.RequestTiles(tile, 1.0f);
    ASSERT_TRUE(f.host.WaitFor(2, 0));
    Drain(f.pool);
    f.coordinator.SetDocument(doc); // same file, new generation: the queued result is stale
    f.coordinator.ProcessCompletedTiles(&f.d2d);
    EXPECT_FALSE(f.cache.Lookup({0, 0, 0, 0.1f}));
}

TEST(RenderCoordinator, ThumbnailsArriveInPageOrderAndOnlyOncePerPage) {
    Fixture f;
    f.coordinator.SetDocument(OpenFixture("sizes.pdf"));
    {
        Gate gate(f.pool);
        for (int page = 0; page < 4; ++page)
            f.coordinator.RequestThumbnail(page, 180.0f);
        f.coordinator.RequestThumbnail(2, 180.0f); // already pending
        EXPECT_EQ(f.coordinator.ThumbnailsInFlight(), 4u);
        gate.Release();
    }
    ASSERT_TRUE(f.host.WaitFor(0, 4));
    Drain(f.pool);
    const auto thumbs = f.coordinator.ProcessCompletedThumbnails(&f.d2d);
    ASSERT_EQ(thumbs.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(thumbs[i].first, i);
        ASSERT_TRUE(thumbs[i].second);
    }
    EXPECT_EQ(thumbs[0].second->Width(), 139); // 612 x 792 into 180: 139 x 180
    EXPECT_EQ(thumbs[1].second->Width(), 180); // landscape
    EXPECT_TRUE(f.coordinator.ProcessCompletedThumbnails(&f.d2d).empty());
}

TEST(RenderCoordinator, WithoutADocumentNothingIsSubmitted) {
    Fixture f;
    const LogCapture mark;
    f.coordinator.RequestTiles(TilesOfPage(0, 1.0f, 1, 1), 1.5f);
    f.coordinator.RequestThumbnail(0, 180.0f);
    EXPECT_EQ(mark.Count("RequestTiles aborted: doc=(nil)"), 1);
    EXPECT_EQ(f.coordinator.TilesInFlight(), 0u);
    EXPECT_EQ(f.coordinator.ThumbnailsInFlight(), 0u);
}

TEST(RenderCoordinator, ChoosingTheActiveModeKeepsTheCache) {
    Fixture f;
    f.coordinator.SetDocument(OpenFixture("text.pdf"));
    f.coordinator.RequestTiles(TilesOfPage(0, 0.1f, 1, 1), 1.0f);
    ASSERT_TRUE(f.host.WaitFor(1, 0));
    Drain(f.pool);
    f.coordinator.ProcessCompletedTiles(&f.d2d);
    ASSERT_EQ(f.cache.HotCount(), 1u);
    f.coordinator.SetReadingMode(ReadingMode::SmartInvert); // already active
    EXPECT_EQ(f.cache.HotCount(), 1u);
    EXPECT_TRUE(f.cache.LookupExact({0, 0, 0, 0.1f}));
    // Another mode: the tile stays only as a stale stand-in until its Sepia twin arrives.
    f.coordinator.SetReadingMode(ReadingMode::Sepia);
    EXPECT_FALSE(f.cache.LookupExact({0, 0, 0, 0.1f}));
    EXPECT_TRUE(f.cache.Peek({0, 0, 0, 0.1f}, true));
}

TEST(RenderCoordinator, ModeChangeRecoloursKeptPixelsExactlyAsAFreshRenderWould) {
    Fixture f;
    auto doc = OpenFixture("text.pdf");
    f.coordinator.SetDocument(doc);
    FrameRequest request;
    request.visible = TilesOfPage(0, 0.25f, 2, 2);
    f.coordinator.RequestFrame(request, 1.0f);
    ASSERT_TRUE(f.host.WaitFor(4, 0));
    Drain(f.pool);
    f.coordinator.ProcessCompletedTiles(&f.d2d);
    EXPECT_EQ(f.coordinator.Originals().Count(), 4u);
    // The frame now shows those tiles, all cached.
    FrameRequest shown;
    for (const TileInfo& t : request.visible)
        shown.onView.push_back({t.page, t.tileX, t.tileY, t.zoom});
    f.coordinator.RequestFrame(shown, 1.0f);

    const ScopedContext ctx = doc->CloneContext();
    for (const ReadingMode mode : {ReadingMode::Sepia, ReadingMode::Forest, ReadingMode::Original,
                                   ReadingMode::FullInvert}) {
        const RenderStats before = f.coordinator.Stats();
        f.coordinator.SetReadingMode(mode);
        EXPECT_EQ(f.coordinator.TilesInFlight(), 4u); // recolour jobs, nothing to render
        ASSERT_TRUE(f.host.WaitFor(4 * (2 + static_cast<int>(before.tilesRecoloured) / 4), 0));
        Drain(f.pool);
        f.coordinator.ProcessCompletedTiles(&f.d2d);
        EXPECT_EQ(f.coordinator.TilesInFlight(), 0u);
        const RenderStats after = f.coordinator.Stats();
        EXPECT_EQ(after.tilesRendered, before.tilesRendered);
        EXPECT_EQ(after.tilesRecoloured, before.tilesRecoloured + 4);
        for (const TileInfo& t : request.visible) {
            const auto bitmap = f.cache.LookupExact({0, t.tileX, t.tileY, 0.25f});
            ASSERT_TRUE(bitmap);
            const RenderedTile fresh =
                doc->GetPage(0)->RenderTile(ctx.get(), t.tileX, t.tileY, 0.25f, mode);
            ASSERT_EQ(bitmap->ByteSize(), fresh.pixels.size());
            EXPECT_EQ(std::memcmp(bitmap->Pixels(), fresh.pixels.data(), fresh.pixels.size()), 0)
                << static_cast<int>(mode) << " tile " << t.tileX << "," << t.tileY;
        }
    }
}

// After a mode change, the recolour jobs of the tiles near the view wait on the low queue; a
// frame that does not want them yet (its own tiles still missing) cancels them. Asked for later
// (prefetched once the view is complete), those tiles are recoloured from their kept original
// pixels, exactly as a fresh render, not drawn again.
TEST(RenderCoordinator, ATileWhoseRecolourWasCancelledIsRecolouredWhenAskedForAgain) {
    Fixture f;
    auto doc = OpenFixture("text.pdf");
    f.coordinator.SetDocument(doc);
    const auto onView = TilesOfPage(0, 0.25f, 2, 1);
    std::vector<TileInfo> near;
    for (const TileInfo& t : TilesOfPage(0, 0.25f, 2, 2))
        if (t.tileY == 1) near.push_back(t);
    FrameRequest first;
    first.visible = onView;
    first.prefetch = near;
    f.coordinator.RequestFrame(first, 1.0f);
    ASSERT_TRUE(f.host.WaitFor(4, 0));
    Drain(f.pool);
    f.coordinator.ProcessCompletedTiles(&f.d2d);
    FrameRequest complete; // the view complete, its next screen prefetched and cached
    for (const TileInfo& t : onView)
        complete.onView.push_back({t.page, t.tileX, t.tileY, t.zoom});
    for (const TileInfo& t : near)
        complete.nearView.push_back({t.page, t.tileX, t.tileY, t.zoom});
    f.coordinator.RequestFrame(complete, 1.0f);
    ASSERT_EQ(f.coordinator.Originals().Count(), 4u);

    const RenderStats before = f.coordinator.Stats();
    {
        Gate gate(f.pool); // the recolour jobs wait behind it
        f.coordinator.SetReadingMode(ReadingMode::Sepia);
        EXPECT_EQ(f.coordinator.TilesInFlight(), 4u);
        // The next frame lacks its own tiles (stale now): it wants nothing near the view.
        FrameRequest incomplete;
        incomplete.visible = onView;
        f.coordinator.RequestFrame(incomplete, 1.0f);
        EXPECT_EQ(f.coordinator.TilesInFlight(), 2u);
        EXPECT_EQ(f.coordinator.Stats().cancelled, before.cancelled + 2);
    }
    ASSERT_TRUE(f.host.WaitFor(6, 0));
    Drain(f.pool);
    f.coordinator.ProcessCompletedTiles(&f.d2d);
    // Complete again: the next screen is asked for, in the new mode.
    FrameRequest again = complete;
    again.prefetch = near;
    f.coordinator.RequestFrame(again, 1.0f);
    ASSERT_TRUE(f.host.WaitFor(8, 0));
    Drain(f.pool);
    f.coordinator.ProcessCompletedTiles(&f.d2d);
    const RenderStats after = f.coordinator.Stats();
    EXPECT_EQ(after.tilesRendered, before.tilesRendered);
    EXPECT_EQ(after.tilesRecoloured, before.tilesRecoloured + 4);
    const ScopedContext ctx = doc->CloneContext();
    for (const TileInfo& t : near) {
        const auto bitmap = f.cache.LookupExact({0, t.tileX, t.tileY, 0.25f});
        ASSERT_TRUE(bitmap);
        const RenderedTile fresh =
            doc->GetPage(0)->RenderTile(ctx.get(), t.tileX, t.tileY, 0.25f, ReadingMode::Sepia);
        ASSERT_EQ(bitmap->ByteSize(), fresh.pixels.size());
        EXPECT_EQ(std::memcmp(bitmap->Pixels(), fresh.pixels.data(), fresh.pixels.size()), 0)
            << "tile " << t.tileX << "," << t.tileY;
    }
}

TEST(RenderCoordinator, WorkNoFrameWantsIsCancelledUnrenderedAndLeavesNoMark) {
    Fixture f;
    f.coordinator.SetDocument(OpenFixture("text.pdf"));
    const LogCapture mark;
    const auto final = TilesOfPage(0, 0.1f, 1, 1);
    {
        Gate gate(f.pool);
        // Eight zoom steps in quick succession, as eight Ctrl+wheel notches ask for them; each
        // frame wants only the tiles of its own zoom.
        std::size_t asked = 0;
        for (int step = 0; step < 7; ++step) {
            const auto tiles = TilesOfPage(0, 0.25f + 0.05f * step, 2, 2);
            f.coordinator.RequestTiles(tiles, 1.0f);
            asked += tiles.size();
            EXPECT_EQ(f.coordinator.TilesInFlight(), tiles.size()) << step;
        }
        f.coordinator.RequestTiles(final, 1.0f);
        EXPECT_EQ(f.coordinator.TilesInFlight(), 1u); // the others' marks went with them
        EXPECT_EQ(f.coordinator.Stats().cancelled, asked);
        gate.Release();
    }
    ASSERT_TRUE(f.host.WaitFor(1, 0));
    Drain(f.pool);
    // Only the final zoom's tile was rendered; the cancelled jobs never started.
    EXPECT_EQ(f.coordinator.Stats().tilesRendered, 1u);
    EXPECT_EQ(mark.Count("Worker starting tile"), 1);
    f.coordinator.ProcessCompletedTiles(&f.d2d);
    EXPECT_EQ(f.coordinator.TilesInFlight(), 0u);
    EXPECT_TRUE(f.cache.LookupExact({0, 0, 0, 0.1f}));
    EXPECT_FALSE(f.cache.Lookup({0, 0, 0, 0.25f}));

    // A frame that wants nothing cancels what is queued; a document change cancels the rest.
    {
        Gate gate(f.pool);
        f.coordinator.RequestTiles(TilesOfPage(0, 0.5f, 2, 2), 1.0f);
        f.coordinator.RequestThumbnail(0, 100.0f);
        EXPECT_EQ(f.coordinator.TilesInFlight(), 4u);
        f.coordinator.RequestFrame(FrameRequest{}, 1.0f);
        EXPECT_EQ(f.coordinator.TilesInFlight(), 0u);
        EXPECT_EQ(f.coordinator.ThumbnailsInFlight(), 1u);
        f.coordinator.SetDocument(OpenFixture("text.pdf"));
        EXPECT_EQ(f.coordinator.ThumbnailsInFlight(), 0u);
        gate.Release();
    }
    Drain(f.pool);
    EXPECT_EQ(f.coordinator.Stats().tilesRendered, 1u);
    EXPECT_EQ(f.coordinator.Stats().thumbnailsRendered, 0u);
}

TEST(RenderCoordinator, VisibleTilesBeforePreviewsBeforePrefetchedTiles) {
    Fixture f;
    f.coordinator.SetDocument(OpenFixture("sizes.pdf"));
    const LogCapture mark;
    FrameRequest request;
    request.prefetch = TilesOfPage(1, 0.1f, 1, 1);
    request.previews = {PreviewRequest{2, 40, 50}};
    request.visible = TilesOfPage(0, 0.1f, 1, 1);
    request.keepPreviews = {2};
    {
        Gate gate(f.pool);
        f.coordinator.RequestFrame(request, 1.0f);
        EXPECT_EQ(f.coordinator.TilesInFlight(), 2u);
        EXPECT_EQ(f.coordinator.PreviewsInFlight(), 1u);
        // The same wishes again: nothing is asked twice.
        f.coordinator.RequestFrame(request, 1.0f);
        EXPECT_EQ(f.coordinator.Stats().cancelled, 0u);
        gate.Release();
    }
    ASSERT_TRUE(f.host.WaitFor(3, 0));
    Drain(f.pool);
    EXPECT_EQ(mark.Count("Worker starting tile (0, 0) on page 0"), 1);
    EXPECT_EQ(mark.Count("Worker starting tile (0, 0) on page 1"), 1);
    // On one worker the visible tile ran first and the prefetched one last, after the preview.
    EXPECT_EQ(f.coordinator.Stats().previewsRendered, 1u);
    f.coordinator.ProcessCompletedTiles(&f.d2d);
    EXPECT_EQ(f.coordinator.PreviewsInFlight(), 0u);
    const auto preview = f.coordinator.Previews().Lookup(2);
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->Width(), 40);
    EXPECT_EQ(preview->Height(), 50);
    EXPECT_TRUE(f.cache.LookupExact({1, 0, 0, 0.1f}));
}

TEST(RenderCoordinator, OnlyTilesOnViewRepaintWhenTheyArrive) {
    // A prefetched tile changes nothing on screen: its arrival is stored without a repaint,
    // which would redraw the whole window for nothing while the reader pages on.
    Fixture f;
    f.coordinator.SetDocument(OpenFixture("sizes.pdf"));
    FrameRequest request;
    request.prefetch = TilesOfPage(1, 0.1f, 1, 1);
    request.onView = {TileKey{0, 0, 0, 0.1f}};
    request.nearView = {TileKey{1, 0, 0, 0.1f}}; // the next screen, its original kept
    f.cache.Store(TileKey{0, 0, 0, 0.1f},
                  std::make_shared<Bitmap>(4, 4, 16, std::vector<std::uint8_t>(64)), 0);
    f.coordinator.RequestFrame(request, 1.0f);
    ASSERT_TRUE(f.host.WaitFor(1, 0));
    Drain(f.pool);
    f.coordinator.ProcessCompletedTiles(&f.d2d);
    EXPECT_TRUE(f.cache.LookupExact({1, 0, 0, 0.1f}));
    EXPECT_EQ(f.host.invalidations, 0);
    // The reader paged on: the tile of the next frame's view arrives and repaints.
    FrameRequest next;
    next.visible = TilesOfPage(2, 0.1f, 1, 1);
    f.coordinator.RequestFrame(next, 1.0f);
    ASSERT_TRUE(f.host.WaitFor(2, 0));
    Drain(f.pool);
    f.coordinator.ProcessCompletedTiles(&f.d2d);
    EXPECT_TRUE(f.cache.LookupExact({2, 0, 0, 0.1f}));
    EXPECT_EQ(f.host.invalidations, 1);
    // Taken in by a frame as it starts drawing the pages: that frame shows the tile itself,
    // and a repaint after it would draw the same frame again.
    FrameRequest third;
    third.visible = TilesOfPage(3, 0.1f, 1, 1);
    f.coordinator.RequestFrame(third, 1.0f);
    ASSERT_TRUE(f.host.WaitFor(3, 0));
    Drain(f.pool);
    f.coordinator.ProcessCompletedTiles(&f.d2d, true);
    EXPECT_TRUE(f.cache.LookupExact({3, 0, 0, 0.1f}));
    EXPECT_EQ(f.host.invalidations, 1);
}

TEST(RenderCoordinator, ThumbnailsAreFedAFewAtATimeInTheOrderWanted) {
    Fixture f;
    f.coordinator.SetDocument(OpenFixture("sizes.pdf"));
    {
        Gate gate(f.pool);
        f.coordinator.RequestThumbnails({3, 1, 0, 2}, 30, 40);
        EXPECT_EQ(f.coordinator.ThumbnailsInFlight(),
                  static_cast<std::size_t>(RenderCoordinator::kThumbnailJobsAtOnce));
        gate.Release();
    }
    std::vector<int> arrived;
    for (int round = 0; round < 20 && arrived.size() < 4; ++round) {
        ASSERT_TRUE(f.host.WaitFor(0, static_cast<int>(arrived.size()) + 1));
        Drain(f.pool);
        for (auto& [page, bitmap] : f.coordinator.ProcessCompletedThumbnails(&f.d2d)) {
            arrived.push_back(page);
            EXPECT_EQ(bitmap->Width(), 30);
            EXPECT_EQ(bitmap->Height(), 40);
        }
    }
    EXPECT_EQ(arrived, (std::vector<int>{3, 1, 0, 2}));
    EXPECT_EQ(f.coordinator.ThumbnailsInFlight(), 0u);
}

TEST(RenderCoordinator, ThumbnailsCutShortByAModeChangeAllArriveInTheNewMode) {
    auto doc = OpenFixture("search.pdf"); // six pages
    ASSERT_TRUE(doc);
    Fixture f;
    f.coordinator.SetDocument(doc);
    {
        // Some thumbnails queued, the rest waiting to be fed, when the mode changes: the queued
        // ones are now stale and dropped; every page must still come, in the new mode.
        Gate gate(f.pool);
        f.coordinator.RequestThumbnails({0, 1, 2, 3, 4, 5}, 30, 40);
        ASSERT_GT(f.coordinator.ThumbnailsInFlight(), 0u);
        f.coordinator.SetReadingMode(ReadingMode::Sepia);
        gate.Release();
    }
    const ScopedContext own = doc->CloneContext();
    std::vector<int> arrived;
    for (int round = 0; round < 40 && arrived.size() < 6; ++round) {
        ASSERT_TRUE(f.host.WaitFor(0, static_cast<int>(arrived.size()) + 1));
        Drain(f.pool);
        for (auto& [page, bitmap] : f.coordinator.ProcessCompletedThumbnails(&f.d2d)) {
            arrived.push_back(page);
            const RenderedTile want = doc->GetPage(page)->RenderPageImage(
                own.get(), 30, 40, ReadingMode::Sepia, PictureRule::Natural);
            ASSERT_EQ(bitmap->ByteSize(), want.pixels.size()) << page;
            EXPECT_EQ(std::memcmp(bitmap->Pixels(), want.pixels.data(), want.pixels.size()), 0)
                << "page " << page << " in the new mode";
        }
    }
    std::sort(arrived.begin(), arrived.end());
    EXPECT_EQ(arrived, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(f.coordinator.ThumbnailsInFlight(), 0u);
}

// The sidebar's thumbnails keep their pixels as drawn: after a mode change the thumbnails it
// asks for again are recoloured from those, nothing drawn, each exactly what a fresh render
// in the new mode gives (a page of text, and a page with a photo whose picture keeps its own
// look); a thumbnail of another size is drawn.
TEST(RenderCoordinator, ThumbnailsAskedForAgainAfterAModeChangeAreRecolouredFromTheirOriginals) {
    TempDir dir;
    const std::string pictures = (dir.path() / "pictures.pdf").string();
    ASSERT_TRUE(WritePictureFixture(pictures));
    for (const std::u16string& path : {FixturePath("search.pdf"), FromUtf8(pictures)}) {
        SCOPED_TRACE(ToUtf8(path));
        auto doc = std::make_shared<Document>();
        ASSERT_TRUE(doc->Open(path));
        std::vector<int> pages(static_cast<std::size_t>(doc->GetPageCount()));
        for (std::size_t i = 0; i < pages.size(); ++i)
            pages[i] = static_cast<int>(i);
        Fixture f;
        f.coordinator.SetDocument(doc);
        const ScopedContext own = doc->CloneContext();
        int posts = 0;
        // Asks for every page's thumbnail and checks each against a fresh render.
        const auto askAndCheck = [&](ReadingMode mode, int width, int height) {
            f.coordinator.RequestThumbnails(pages, width, height);
            std::vector<int> arrived;
            for (int round = 0; round < 40 && arrived.size() < pages.size(); ++round) {
                ASSERT_TRUE(f.host.WaitFor(0, posts + 1));
                Drain(f.pool);
                for (auto& [page, bitmap] : f.coordinator.ProcessCompletedThumbnails(&f.d2d)) {
                    ++posts;
                    arrived.push_back(page);
                    const RenderedTile want = doc->GetPage(page)->RenderPageImage(
                        own.get(), width, height, mode, PictureRule::Natural);
                    ASSERT_EQ(bitmap->ByteSize(), want.pixels.size()) << page;
                    EXPECT_EQ(std::memcmp(bitmap->Pixels(), want.pixels.data(), want.pixels.size()),
                              0)
                        << "page " << page << ", mode " << static_cast<int>(mode);
                }
            }
            EXPECT_EQ(arrived.size(), pages.size());
        };
        const auto count = static_cast<std::uint64_t>(pages.size());
        askAndCheck(ReadingMode::SmartInvert, 30, 40);
        EXPECT_EQ(f.coordinator.Stats().thumbnailsRendered, count);
        for (const ReadingMode mode :
             {ReadingMode::Sepia, ReadingMode::FullInvert, ReadingMode::Original}) {
            const RenderStats before = f.coordinator.Stats();
            f.coordinator.SetReadingMode(mode);
            askAndCheck(mode, 30, 40);
            EXPECT_EQ(f.coordinator.Stats().thumbnailsRendered, before.thumbnailsRendered);
            EXPECT_EQ(f.coordinator.Stats().thumbnailsRecoloured,
                      before.thumbnailsRecoloured + count);
        }
        const RenderStats before = f.coordinator.Stats();
        askAndCheck(ReadingMode::Original, 36, 48);
        EXPECT_EQ(f.coordinator.Stats().thumbnailsRendered, before.thumbnailsRendered + count);
    }
}

TEST(RenderCoordinator, TheThumbnailsNearestTheViewKeepTheirOriginalsWhenTheBudgetIsFull) {
    // The sidebar asks for the rows on view first, then outward. When more thumbnails are made
    // than the kept originals' budget holds, the first wishes are the ones kept: after a mode
    // change the rows on view are recoloured at once, not drawn again (the oldest originals,
    // which were the rows on view, used to be the ones dropped).
    TempDir dir;
    const std::string file = (dir.path() / "ten.pdf").string();
    ASSERT_TRUE(WriteManyPagesPdf(file, 10));
    auto doc = std::make_shared<Document>();
    ASSERT_TRUE(doc->Open(FromUtf8(file)));
    Fixture f;
    f.coordinator.SetDocument(doc);
    // 500 × 640 thumbnails: the budget holds three.
    constexpr int kWidth = 500, kHeight = 640;
    const std::size_t fit = static_cast<std::size_t>(RenderCoordinator::kThumbnailOriginalsBudget /
                                                     (std::uint64_t{kWidth} * kHeight * 4));
    ASSERT_EQ(fit, 3u);
    int posts = 0;
    const auto ask = [&](const std::vector<int>& pages) {
        f.coordinator.RequestThumbnails(pages, kWidth, kHeight);
        std::size_t arrived = 0;
        for (int round = 0; round < 40 && arrived < pages.size(); ++round) {
            ASSERT_TRUE(f.host.WaitFor(0, posts + 1));
            Drain(f.pool);
            for (auto& arrival : f.coordinator.ProcessCompletedThumbnails(&f.d2d)) {
                (void)arrival;
                ++posts;
                ++arrived;
            }
        }
        EXPECT_EQ(arrived, pages.size());
    };
    // The view shows rows 4 and 5; the wishes go outward from there.
    const std::vector<int> wishes{4, 5, 6, 3, 7, 2, 8, 1, 9, 0};
    ask(wishes);
    EXPECT_EQ(f.coordinator.Stats().thumbnailsRendered, wishes.size());

    f.coordinator.SetReadingMode(ReadingMode::Sepia);
    const RenderStats before = f.coordinator.Stats();
    ask({4, 5, 6});
    EXPECT_EQ(f.coordinator.Stats().thumbnailsRendered, before.thumbnailsRendered);
    EXPECT_EQ(f.coordinator.Stats().thumbnailsRecoloured, before.thumbnailsRecoloured + 3);
}

TEST(RenderCoordinator, TilesAndThumbnailsCarryThePictureRule) {
    // Both rules on a page with a photo: each job's pixels equal the page rendered directly
    // with the rule the coordinator held when the job was requested.
    TempDir dir;
    const std::string file = (dir.path() / "pictures.pdf").string();
    ASSERT_TRUE(WritePictureFixture(file));
    auto doc = std::make_shared<Document>();
    ASSERT_TRUE(doc->Open(FromUtf8(file)));
    Fixture f;
    f.coordinator.SetDocument(doc);
    const ScopedContext own = doc->CloneContext();
    const RenderedTile naturalTile = doc->GetPage(0)->RenderTile(
        own.get(), 0, 0, 0.25f, ReadingMode::SmartInvert, PictureRule::Natural);
    const RenderedTile formulaTile = doc->GetPage(0)->RenderTile(
        own.get(), 0, 0, 0.25f, ReadingMode::SmartInvert, PictureRule::Recolour);
    ASSERT_NE(naturalTile.pixels, formulaTile.pixels);
    int posts = 0;
    for (PictureRule rule : {PictureRule::Natural, PictureRule::Recolour}) {
        // A change keeps the tiles shown as stand-ins until their recoloured twins arrive; what
        // is checked is what the cache holds once the work has settled.
        f.coordinator.SetPictureRule(rule);
        EXPECT_EQ(f.coordinator.CurrentPictureRule(), rule);
        f.coordinator.RequestTiles(TilesOfPage(0, 0.25f, 1, 1), 1.0f);
        f.coordinator.RequestThumbnail(0, 120.0f);
        ++posts;
        ASSERT_TRUE(f.host.WaitFor(posts, posts));
        Drain(f.pool);
        f.coordinator.ProcessCompletedTiles(&f.d2d);
        const auto tile = f.cache.Lookup(TileKey{0, 0, 0, 0.25f});
        ASSERT_TRUE(tile);
        const RenderedTile& want = rule == PictureRule::Natural ? naturalTile : formulaTile;
        ASSERT_EQ(tile->ByteSize(), want.pixels.size());
        EXPECT_EQ(std::memcmp(tile->Pixels(), want.pixels.data(), want.pixels.size()), 0);
        const auto thumbs = f.coordinator.ProcessCompletedThumbnails(&f.d2d);
        ASSERT_EQ(thumbs.size(), 1u);
        const RenderedTile wantThumb =
            doc->GetPage(0)->RenderThumbnail(own.get(), 120.0f, ReadingMode::SmartInvert, rule);
        ASSERT_EQ(thumbs[0].second->ByteSize(), wantThumb.pixels.size());
        EXPECT_EQ(std::memcmp(thumbs[0].second->Pixels(), wantThumb.pixels.data(),
                              wantThumb.pixels.size()),
                  0)
            << "thumbnails follow the rule of the pages";
    }
}
