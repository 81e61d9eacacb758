// Shared pages under several threads: two workers rendering tiles of one page at once (each
// with its own cloned context, racing to build the display list), the page cache from several
// threads, search on a worker next to rendering, and a page released last on a worker.
#include "document/Document.h"
#include "support/DocumentTestSupport.h"

#include <mupdf/fitz.h>

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <thread>

using namespace Quillmere;
using namespace QuillmereTest;

namespace {

constexpr float kZoom = 0.5f; // text.pdf page 0: 1615 × 2090 pixels, 4 × 5 tiles

// Renders every tile of `page` in grid order on the calling thread with a clone of its own.
std::vector<RenderedTile> RenderAllTiles(const Document& doc, Page& page, ReadingMode mode) {
    const ScopedContext own = doc.CloneContext();
    std::vector<RenderedTile> tiles;
    const PixelSize grid = TileGridSize(page.GetWidth(), page.GetHeight(), kZoom);
    for (int y = 0; y < grid.height; ++y)
        for (int x = 0; x < grid.width; ++x)
            tiles.push_back(page.RenderTile(own.get(), x, y, kZoom, mode));
    return tiles;
}

} // namespace

TEST(PageConcurrency, TwoThreadsRenderTilesOfOnePageAtOnce) {
    // The reference: the same tiles rendered by one thread of a separate document.
    auto reference = OpenFixture("text.pdf");
    ASSERT_TRUE(reference);
    const std::vector<RenderedTile> expected =
        RenderAllTiles(*reference, *reference->GetPage(0), ReadingMode::SmartInvert);
    ASSERT_EQ(expected.size(), 20u);

    for (int round = 0; round < 4; ++round) {
        // A fresh document each round, so both threads race to build the display list.
        auto doc = OpenFixture("text.pdf");
        ASSERT_TRUE(doc);
        std::shared_ptr<Page> page = doc->GetPage(0);
        std::vector<RenderedTile> results[2];
        std::latch start(2);
        auto worker = [&](int slot) {
            start.arrive_and_wait();
            results[slot] = RenderAllTiles(*doc, *page, ReadingMode::SmartInvert);
        };
        std::thread a(worker, 0), b(worker, 1);
        a.join();
        b.join();
        for (const auto& tiles : results) {
            ASSERT_EQ(tiles.size(), expected.size());
            for (std::size_t i = 0; i < tiles.size(); ++i) {
                EXPECT_FALSE(tiles[i].pixels.empty()) << "round " << round << " tile " << i;
                EXPECT_EQ(tiles[i].pixels, expected[i].pixels)
                    << "round " << round << " tile " << i;
            }
        }
    }
}

TEST(PageConcurrency, GetPageFromSeveralThreadsHandsOutOneObject) {
    auto doc = OpenFixture("search.pdf");
    ASSERT_TRUE(doc);
    constexpr int kThreads = 4;
    Page* seen[kThreads][5] = {};
    std::latch start(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            start.arrive_and_wait();
            for (int i = 0; i < 5; ++i)
                seen[t][(i + t) % 5] = doc->GetPage((i + t) % 5).get();
        });
    }
    for (auto& t : threads)
        t.join();
    for (int i = 0; i < 5; ++i) {
        ASSERT_NE(seen[0][i], nullptr);
        for (int t = 1; t < kThreads; ++t)
            EXPECT_EQ(seen[t][i], seen[0][i]) << i;
    }
}

TEST(PageConcurrency, SearchOnAWorkerWhileAnotherThreadRendersAndReadsText) {
    auto doc = OpenFixture("search.pdf");
    ASSERT_TRUE(doc);
    std::vector<SearchResult> found;
    std::atomic<bool> searching{true};
    std::thread searcher([&] {
        found = doc->Search(u"omega");
        searching = false;
    });
    const ScopedContext own = doc->CloneContext();
    int rendered = 0;
    do {
        for (int page = 0; page < doc->GetPageCount(); ++page) {
            const RenderedTile t =
                doc->GetPage(page)->RenderThumbnail(own.get(), 64.0f, ReadingMode::Sepia);
            rendered += t.pixels.empty() ? 0 : 1;
            EXPECT_FALSE(doc->GetPageText(page).empty());
        }
    } while (searching);
    searcher.join();
    EXPECT_EQ(found.size(), 180u);
    EXPECT_GE(rendered, doc->GetPageCount());
}

TEST(PageConcurrency, LastReferenceToAPageReleasedOnAWorker) {
    auto doc = OpenFixture("links.pdf");
    ASSERT_TRUE(doc);
    std::shared_ptr<Page> page = doc->GetPage(0);
    ScopedContext workerOwn = doc->CloneContext();
    ASSERT_TRUE(workerOwn);
    fz_context* workerCtx = workerOwn.get();
    std::latch rendered(1);
    std::latch released(1);
    std::thread worker([&, job = page]() mutable {
        EXPECT_FALSE(job->RenderTile(workerCtx, 0, 0, 1.0f, ReadingMode::Original).pixels.empty());
        EXPECT_EQ(job->ExtractLinks(workerCtx).size(), 2u);
        rendered.count_down();
        released.wait();
        job.reset();                 // the page, its document and its base context go here
        workerOwn = ScopedContext(); // the worker's context goes last, on the worker
    });
    rendered.wait();
    page.reset();
    doc->Close();
    doc.reset();
    released.count_down();
    worker.join();
}
