// DocumentWarmup: the command line's document opened on a thread of its own hands the window a
// document that is open, with the display list of the page to be shown first already built
// (the page typed on the command line, clamped to the pages there are), and the next page's
// too when the window has not taken it by then; a file that does not open hands over nothing,
// so that the window opens it again and tells the user why.
#include "app/DocumentWarmup.h"

#include "document/Document.h"
#include "document/Page.h"
#include "support/ManyPagesPdf.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace Quillmere;
using namespace QuillmereTest;

TEST(DocumentWarmup, HandsOverTheDocumentWithTheFirstPageShownReady) {
    TempDir dir;
    const std::filesystem::path pdf = dir.path() / "twelve.pdf";
    ASSERT_TRUE(WriteManyPagesPdf(pdf.string(), 12));
    struct Case {
        int typed;    // --page as typed (1 without it)
        int expected; // 0-based page made ready
    };
    for (const Case c : {Case{1, 0}, Case{5, 4}, Case{40, 11}, Case{0, 0}}) {
        SCOPED_TRACE(c.typed);
        DocumentWarmup warmup(pdf, c.typed);
        const std::shared_ptr<Document> document = warmup.Take();
        ASSERT_TRUE(document);
        EXPECT_EQ(document->GetPageCount(), 12);
        EXPECT_GE(document->CachedPageCount(), 1u);
        EXPECT_GT(document->GetPage(c.expected)->MemoryBytes(), 0u); // its list is built
        EXPECT_EQ(warmup.Take(), nullptr);                           // handed over once
    }
}

// Left to itself while the window system starts, the thread builds the next page's list too;
// the last page has none after it.
TEST(DocumentWarmup, WarmsTheNextPageUntilTheDocumentIsTaken) {
    TempDir dir;
    const std::filesystem::path pdf = dir.path() / "twelve.pdf";
    ASSERT_TRUE(WriteManyPagesPdf(pdf.string(), 12));
    struct Case {
        int typed;
        int first; // 0-based page shown first
        int next;  // the page warmed after it, or -1
    };
    for (const Case c : {Case{1, 0, 1}, Case{5, 4, 5}, Case{12, 11, -1}}) {
        SCOPED_TRACE(c.typed);
        DocumentWarmup warmup(pdf, c.typed);
        warmup.Wait();
        const std::shared_ptr<Document> document = warmup.Take();
        ASSERT_TRUE(document);
        EXPECT_EQ(document->CachedPageCount(), c.next >= 0 ? 2u : 1u);
        EXPECT_GT(document->GetPage(c.first)->MemoryBytes(), 0u);
        if (c.next >= 0) {
            EXPECT_GT(document->GetPage(c.next)->MemoryBytes(), 0u);
        }
    }
}

TEST(DocumentWarmup, AFileThatDoesNotOpenHandsOverNothing) {
    TempDir dir;
    const std::filesystem::path damaged = dir.path() / "damaged.pdf";
    WriteFile(damaged, "%PDF-1.4\nthis is not a PDF\n");
    for (const std::filesystem::path& path : {dir.path() / "missing.pdf", damaged}) {
        SCOPED_TRACE(path.string());
        DocumentWarmup warmup(path, 1);
        EXPECT_EQ(warmup.Take(), nullptr);
    }
}
