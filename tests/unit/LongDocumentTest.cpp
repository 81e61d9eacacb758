// A 10,000-page document, written on the fly into a temporary directory, opens in the window
// without the UI thread waiting on the pool's queue, and its layout is corrected as the sizes
// arrive from the document's own thread.
#include "document/Document.h"
#include "support/DocumentTestSupport.h"
#include "support/ManyPagesPdf.h"
#include "support/TestSupport.h"
#include "unit/FakeWindowServices.h"
#include "window/Window.h"

#include <gtest/gtest.h>

using namespace Quillmere;
using namespace QuillmereTest;

TEST(LongDocument, TenThousandPagesOpenWithoutWaitingOnTheQueue) {
    TempDir dir;
    const std::u16string path = WriteManyPagesDocument(dir.path(), 10000);
    FakeWindowServices fake;
    Window window;
    ASSERT_TRUE(CreateOnFake(window, fake));
    window.OpenFile(path);
    const std::shared_ptr<Document> doc = window.GetDocument();
    ASSERT_TRUE(doc);
    ASSERT_EQ(doc->GetPageCount(), 10000);

    // The first screen completes; no request was ever refused for want of a queue slot, and
    // thumbnails went to the pool only a few at a time.
    fake.Paint();
    EXPECT_LE(window.Coordinator()->ThumbnailsInFlight(),
              static_cast<std::size_t>(RenderCoordinator::kThumbnailJobsAtOnce));
    ASSERT_TRUE(fake.Pump([&] {
        const PageViewFrameStats& f = window.GetPageView().LastFrame();
        return f.visibleTiles > 0 && f.tilesMissing == 0;
    }));
    EXPECT_EQ(window.Coordinator()->Stats().refused, 0u);
    EXPECT_LT(window.Coordinator()->Stats().thumbnailsRendered, 200u);

    // The sizes arrive from the measuring thread and the layout takes them over.
    const Viewport& v = window.GetPageView().GetViewport();
    auto laidOutAsMeasured = [&] {
        for (int i = 0; i < 10000; ++i)
            if (v.Pages()[static_cast<std::size_t>(i)].widthPt !=
                (IsLandscapePage(i) ? 792.0f : 612.0f))
                return false;
        return true;
    };
    ASSERT_TRUE(
        fake.Pump([&] { return doc->MeasuredPageCount() == 10000 && laidOutAsMeasured(); }));
    EXPECT_GT(v.Pages()[5009].right - v.Pages()[5009].left,
              v.Pages()[5010].right - v.Pages()[5010].left);

    // End is answered at once and its screen completes.
    EXPECT_TRUE(window.OnKeyDown(kKeyEnd, kModNone));
    EXPECT_EQ(v.CurrentPage(), 9999);
    fake.Paint();
    ASSERT_TRUE(fake.Pump([&] {
        const PageViewFrameStats& f = window.GetPageView().LastFrame();
        return f.visibleTiles > 0 && f.tilesMissing == 0;
    }));
    EXPECT_EQ(window.Coordinator()->Stats().refused, 0u);
}
