// Long documents on more than one thread, written on the fly into a temporary directory: Open
// measures only the first pages and the rest are measured on demand (from any thread) or on
// the document's own thread, which also loads the outline; the page cache keeps to its byte
// budget but never drops the pages the view keeps. Part of the ThreadSanitizer run.
#include "document/Document.h"
#include "document/Page.h"
#include "support/DocumentTestSupport.h"
#include "support/ManyPagesPdf.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

using namespace Quillmere;
using namespace QuillmereTest;

TEST(LongDocument, OpenMeasuresTheFirstPagesAndTheRestOnDemandOrInTheBackground) {
    TempDir dir;
    Document doc;
    ASSERT_TRUE(doc.Open(WriteManyPagesDocument(dir.path(), 200)));
    EXPECT_EQ(doc.GetPageCount(), 200);
    EXPECT_EQ(doc.MeasuredPageCount(), Document::kPagesMeasuredAtOpen);
    auto sizes = doc.GetPageSizes();
    ASSERT_EQ(sizes.size(), 200u);
    EXPECT_EQ(sizes[9].width, 792.0f);  // measured: landscape
    EXPECT_EQ(sizes[19].width, 612.0f); // not yet: the estimate of the last measured page

    // A page made before the measuring reached it is measured then, and carries its size.
    const std::shared_ptr<Page> page = doc.GetPage(19);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->GetWidth(), 792.0f);
    EXPECT_EQ(doc.GetPageSizes()[19].width, 792.0f);
    EXPECT_EQ(doc.MeasuredPageCount(), Document::kPagesMeasuredAtOpen + 1);

    const std::uint64_t version = doc.SizesVersion();
    std::atomic<int> notices{0};
    doc.StartBackgroundWork([&] { ++notices; });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (doc.MeasuredPageCount() < 200 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_EQ(doc.MeasuredPageCount(), 200);
    while (notices.load() < 2 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_GE(notices.load(), 2); // the outline's and at least the final one
    EXPECT_TRUE(doc.TakeOutline().has_value());
    EXPECT_FALSE(doc.TakeOutline().has_value()); // handed over once
    EXPECT_GT(doc.SizesVersion(), version);
    sizes = doc.GetPageSizes();
    for (int i = 0; i < 200; ++i) {
        EXPECT_EQ(sizes[static_cast<std::size_t>(i)].width, IsLandscapePage(i) ? 792.0f : 612.0f)
            << i;
        EXPECT_EQ(sizes[static_cast<std::size_t>(i)].height, IsLandscapePage(i) ? 612.0f : 792.0f);
    }
}

TEST(LongDocument, PageCacheKeepsToItsBudgetButNeverDropsTheKeptPages) {
    TempDir dir;
    auto doc = std::make_shared<Document>();
    ASSERT_TRUE(doc->Open(WriteManyPagesDocument(dir.path(), 120)));
    constexpr std::size_t kBudget = 64 * 1024;
    doc->SetPageCacheBudget(kBudget);
    doc->KeepPages(50, 52);
    const ScopedContext ctx = doc->CloneContext();
    std::vector<std::weak_ptr<Page>> kept;
    std::size_t keptBytes = 0;
    for (int i = 0; i < 120; ++i) {
        const std::shared_ptr<Page> page = doc->GetPage(i);
        ASSERT_TRUE(page);
        page->EnsureDisplayList(ctx.get());
        EXPECT_GT(page->MemoryBytes(), 0u);
        if (i >= 50 && i <= 52) {
            kept.push_back(page);
            keptBytes += page->MemoryBytes();
        }
    }
    doc->KeepPages(50, 52); // trims what the last page added
    EXPECT_LT(doc->CachedPageCount(), 120u);
    EXPECT_LE(doc->CachedPageBytes(), kBudget + keptBytes);
    for (int i = 0; i < 3; ++i) {
        const std::shared_ptr<Page> again = doc->GetPage(50 + i);
        EXPECT_EQ(again.get(), kept[static_cast<std::size_t>(i)].lock().get()) << i;
    }
    // The most recently used pages stayed; the oldest went.
    const std::size_t before = doc->CachedPageCount();
    doc->GetPage(119);
    EXPECT_EQ(doc->CachedPageCount(), before);
    // Without a budget to speak of only the kept pages stay.
    doc->SetPageCacheBudget(0);
    EXPECT_EQ(doc->CachedPageCount(), 3u);
    EXPECT_EQ(doc->CachedPageBytes(), keptBytes);
}
