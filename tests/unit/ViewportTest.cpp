// Viewport: page placement, fit to width, zoom limits and anchoring (the page point under the
// pointer, at the centre or at the top-left corner kept through every zoom, fit, resize and
// panel slide), scroll clamping in both directions, the current-page rule after scrolls, zooms,
// resizes and opening, navigation and hit testing.
#include "ui/Viewport.h"

#include "unit/ViewportTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

using namespace Quillmere;

namespace {

std::vector<PageSize> Letters(int n) {
    std::vector<PageSize> sizes;
    for (int i = 0; i < n; ++i)
        sizes.push_back({i, 612.0f, 792.0f});
    return sizes;
}

struct Recorder {
    std::vector<int> pages;
    std::vector<float> zooms;
    int invalidations = 0;
    void Attach(Viewport& v) {
        v.onPageChanged = [this](int p) { pages.push_back(p); };
        v.onZoomChanged = [this](float z) { zooms.push_back(z); };
        v.onInvalidate = [this] { ++invalidations; };
    }
};

} // namespace

TEST(Viewport, FitWidthOfALetterPageInA1000PixelView) {
    Viewport v;
    v.Resize({0, 0, 1000, 700}, 1.0f);
    v.SetPages(Letters(3));
    EXPECT_NEAR(v.Zoom(), (1000.0f - 56.0f) / (1.3333334f * 612.0f), 1e-5f);
    EXPECT_NEAR(v.Zoom(), 1.1569f, 1e-4f);
    EXPECT_TRUE(v.IsFitWidth());
    const PageLayout& p0 = v.Pages()[0];
    EXPECT_EQ(p0.left, 28.0f);
    EXPECT_EQ(p0.top, 28.0f);
    EXPECT_EQ(p0.right, 972.0f);
    // pages follow each other 20 pixels apart
    EXPECT_EQ(v.Pages()[1].top, p0.bottom + 20.0f);
    EXPECT_EQ(v.ContentHeight(), v.Pages()[2].bottom + 28.0f);
}

TEST(Viewport, LayoutTableForDprAndViewWidths) {
    struct Case {
        float dpr, viewWidth, zoom;
        float left, right;
    };
    for (const Case c : {Case{1.0f, 2000, 1.0f, 592, 1408}, Case{1.0f, 500, 1.0f, 28, 844},
                         Case{2.0f, 3000, 1.0f, 684, 2316}, Case{1.5f, 400, 0.5f, 42, 654}}) {
        Viewport v;
        v.Resize({0, 0, c.viewWidth, 800}, c.dpr);
        v.SetPages(Letters(1));
        v.SetZoom(c.zoom);
        EXPECT_EQ(v.Pages()[0].left, c.left) << c.dpr << " " << c.viewWidth;
        EXPECT_EQ(v.Pages()[0].right, c.right) << c.dpr << " " << c.viewWidth;
        EXPECT_EQ(v.Pages()[0].top, std::round(28.0f * c.dpr));
    }
}

TEST(Viewport, ZoomStopsAtItsLimitsAndReportsOnlyRealChanges) {
    Viewport v;
    Recorder r;
    r.Attach(v);
    v.Resize({0, 0, 800, 600}, 1.0f);
    v.SetPages(Letters(2));
    v.SetZoom(4.0f);
    r.zooms.clear();
    v.ZoomBy(8.0f, 0, 0);
    EXPECT_EQ(v.Zoom(), 8.0f);
    EXPECT_FALSE(v.IsFitWidth());
    v.ZoomBy(1.15f, 0, 0);
    EXPECT_EQ(r.zooms, std::vector<float>{8.0f});
    v.SetZoom(12.0f);
    EXPECT_EQ(v.Zoom(), 8.0f);
    v.SetZoom(0.05f);
    EXPECT_EQ(v.Zoom(), 0.1f);
    v.SetZoom(-1.0f); // negative fits the width again
    EXPECT_TRUE(v.IsFitWidth());
    EXPECT_NEAR(v.Zoom(), (800.0f - 56.0f) / (1.3333334f * 612.0f), 1e-5f);
}

TEST(Viewport, ZoomKeepsTheAnchoredDocumentPointInPlace) {
    Viewport v;
    v.Resize({0, 0, 3000, 600}, 1.0f); // wide enough that pages stay centred without clamping
    v.SetPages(Letters(20));
    v.SetZoom(1.0f);
    v.ScrollBy(0, 5000);
    const float anchorY = v.ScrollY() + 300; // content y under the middle of the view
    const float before = anchorY / v.Scale();
    const auto pointBefore = v.HitTestPage(1500, 300);
    ASSERT_TRUE(pointBefore);
    v.ZoomBy(1.25f, v.ScrollX() + 1500, anchorY);
    const float after = (v.ScrollY() + 300) / v.Scale();
    // the same document distance lies under the anchor, up to the per-page rounding and gaps
    EXPECT_NEAR(after, before, 20.0f);
    // and the same page point, to the pixel: the gaps between the pages above do not grow with
    // the zoom, so scaling the content offset by 1.25 would leave it 25 pixels off here
    const auto pointAfter = v.HitTestPage(1500, 300);
    ASSERT_TRUE(pointAfter);
    EXPECT_EQ(pointAfter->page, pointBefore->page);
    EXPECT_NEAR((pointAfter->x - pointBefore->x) * v.Scale(), 0.0f, 1.0f);
    EXPECT_NEAR((pointAfter->y - pointBefore->y) * v.Scale(), 0.0f, 1.0f);
}

namespace {

// Mixed page sizes, as real documents have: letter, A5 and landscape pages in turn.
std::vector<PageSize> MixedPages(int n) {
    std::vector<PageSize> sizes;
    for (int i = 0; i < n; ++i) {
        const float w[] = {612, 420, 792};
        const float h[] = {792, 595, 612};
        sizes.push_back({i, w[i % 3], h[i % 3]});
    }
    return sizes;
}

} // namespace

TEST(Viewport, EveryZoomFitAndResizeKeepsThePagePointAtItsAnchorAndTheCurrentPageFollows) {
    // Deep in a long document (page 150 of 200, where 150 gaps and a margin lie above), each
    // change keeps the page point at its anchor: the pointer for the wheel, the view's centre
    // for the keys, a chosen zoom and fit width, the top edge for resizes. The current page is
    // then the page at the middle of the view, reported once through onPageChanged when it
    // changed.
    enum class Anchor { Pointer, Centre, Top };
    struct Case {
        const char* what;
        Anchor anchor;
        std::function<void(Viewport&)> change;
        float zoomBefore;    // negative: fitted
        float scrollXBefore; // pixels
        bool keepsX;         // false where the new zoom shows the whole width (fit width, a
                             // chosen zoom starting from the left edge) or the anchor is an edge
    };
    const RectF rect{280, 92, 1280, 892};
    const PointF pointer{rect.left + 700, rect.top + 150};
    const auto wheel = [&](float factor) {
        return [&, factor](Viewport& v) {
            v.ZoomBy(factor, pointer.x - rect.left + v.ScrollX(),
                     pointer.y - rect.top + v.ScrollY());
        };
    };
    const Case cases[] = {
        {"wheel zoom in about the pointer", Anchor::Pointer, wheel(1.15f), -1, 0, true},
        {"wheel zoom out about the pointer", Anchor::Pointer, wheel(1 / 1.15f), 3.0f, 600, true},
        {"zoom in about the centre", Anchor::Centre, [](Viewport& v) { v.ZoomAboutCentre(1.25f); },
         -1, 0, true},
        {"zoom out about the centre", Anchor::Centre, [](Viewport& v) { v.ZoomAboutCentre(0.8f); },
         2.0f, 300, true},
        {"zoom out four times about the centre", Anchor::Centre,
         [](Viewport& v) {
             for (int i = 0; i < 4; ++i)
                 v.ZoomAboutCentre(0.8f);
         },
         -1, 0, true},
        {"fit width from zoomed out", Anchor::Centre, [&](Viewport& v) { v.FitWidth(rect); }, 0.4f,
         0, false},
        {"fit width from zoomed in", Anchor::Centre, [&](Viewport& v) { v.FitWidth(rect); }, 2.5f,
         0, false},
        {"chosen zoom", Anchor::Centre, [](Viewport& v) { v.SetZoom(0.5f); }, -1, 0, false},
        {"narrower window, refitted", Anchor::Top,
         [](Viewport& v) {
             v.Resize({280, 92, 700, 892}, 1.0f);
         },
         -1, 0, false},
        {"much narrower window: the next page comes to the middle", Anchor::Top,
         [](Viewport& v) {
             v.Resize({280, 92, 500, 892}, 1.0f);
         },
         -1, 0, false},
        {"wider and shorter window at a chosen zoom", Anchor::Top,
         [](Viewport& v) {
             v.Resize({0, 92, 1900, 500}, 1.0f);
         },
         0.7f, 0, false},
        {"another ratio", Anchor::Top,
         [](Viewport& v) {
             v.Resize({280, 92, 1280, 892}, 2.0f);
         },
         -1, 0, false},
        {"a panel sliding in", Anchor::Top,
         [](Viewport& v) {
             v.ResizeKeepingZoom({280, 92, 940, 892});
         },
         -1, 0, false},
    };
    // The anchor in view pixels; for the top edge, the point of it above the view's centre line
    // (the pages are centred, so it lies on a page).
    const auto anchorIn = [&](const Viewport& v, Anchor anchor) {
        const RectF& r = v.Rect();
        switch (anchor) {
        case Anchor::Pointer:
            return pointer;
        case Anchor::Centre:
            return PointF{r.left + r.Width() / 2, r.top + r.Height() / 2};
        case Anchor::Top:
            break;
        }
        return PointF{r.left + r.Width() / 2, r.top + 0.5f};
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Viewport v;
        Recorder r;
        r.Attach(v);
        v.Resize(rect, 1.0f);
        v.SetPages(MixedPages(200));
        if (c.zoomBefore > 0) v.SetZoom(c.zoomBefore);
        v.GoToPage(150);
        v.ScrollBy(c.scrollXBefore, 100);
        ASSERT_EQ(v.CurrentPage(), QuillmereTest::PageAtMiddleOf(v));
        const PointF at = anchorIn(v, c.anchor);
        const auto before = v.HitTestPage(at.x, at.y);
        ASSERT_TRUE(before);
        const int pageBefore = v.CurrentPage();
        r.pages.clear();

        c.change(v);

        const PointF now = anchorIn(v, c.anchor);
        const auto after = v.HitTestPage(now.x, now.y);
        if (!after) { // the anchor fell beside the pages: the place was lost
            ADD_FAILURE() << "no page under the anchor";
            continue;
        }
        EXPECT_EQ(after->page, before->page);
        // Within a pixel: page edges are rounded to whole pixels.
        EXPECT_NEAR((after->y - before->y) * v.Scale(), 0.0f, 1.0f);
        if (c.keepsX) {
            EXPECT_NEAR((after->x - before->x) * v.Scale(), 0.0f, 1.0f);
        }
        EXPECT_EQ(v.CurrentPage(), QuillmereTest::PageAtMiddleOf(v));
        EXPECT_EQ(r.pages, v.CurrentPage() == pageBefore ? std::vector<int>{}
                                                         : std::vector<int>{v.CurrentPage()});
    }
}

TEST(Viewport, ASlidingPanelKeepsTheZoomUntilTheResizeThatFollowsFitsOnce) {
    Viewport v;
    Recorder r;
    r.Attach(v);
    v.Resize({0, 0, 1200, 800}, 1.0f);
    v.SetPages(Letters(200));
    v.GoToPage(80);
    v.ScrollBy(0, 250);
    const float zoom = v.Zoom();
    const auto top = v.HitTestPage(600, 0.5f);
    ASSERT_TRUE(top);
    r.zooms.clear();
    // Frames of a slide: the view narrows step by step; the zoom (and so every rendered tile)
    // stays, the pages are centred again and the top-left page point stays put.
    for (float right = 1180; right >= 860; right -= 20) {
        v.ResizeKeepingZoom({0, 0, right, 800});
        EXPECT_EQ(v.Zoom(), zoom) << right;
        EXPECT_TRUE(v.IsFitWidth());
        EXPECT_EQ(v.Pages()[80].left, std::max(28.0f, std::round((right - 816.0f * zoom) / 2)));
        const auto now = v.HitTestPage(right / 2, 0.5f);
        ASSERT_TRUE(now) << right;
        EXPECT_EQ(now->page, top->page);
        EXPECT_NEAR((now->y - top->y) * v.Scale(), 0.0f, 1.0f) << right;
    }
    EXPECT_TRUE(r.zooms.empty());
    // The slide's end: one fit to the final width, the same page point at the top.
    v.Resize({0, 0, 860, 800}, 1.0f);
    EXPECT_NEAR(v.Zoom(), (860.0f - 56.0f) / (1.3333334f * 612.0f), 1e-5f);
    EXPECT_EQ(r.zooms.size(), 1u);
    const auto fitted = v.HitTestPage(430, 0.5f);
    ASSERT_TRUE(fitted);
    EXPECT_EQ(fitted->page, top->page);
    EXPECT_NEAR((fitted->y - top->y) * v.Scale(), 0.0f, 1.0f);
    EXPECT_EQ(v.CurrentPage(), QuillmereTest::PageAtMiddleOf(v));
}

TEST(Viewport, OpeningADocumentResetsAndReportsTheCurrentPage) {
    Viewport v;
    Recorder r;
    r.Attach(v);
    v.Resize({0, 0, 1000, 800}, 1.0f);
    v.SetPages(Letters(30));
    v.GoToPage(7);
    ASSERT_EQ(v.CurrentPage(), 7);
    r.pages.clear();
    v.SetPages(Letters(3)); // the next document
    EXPECT_EQ(v.CurrentPage(), 0);
    EXPECT_EQ(v.ScrollY(), 0.0f);
    EXPECT_EQ(r.pages, std::vector<int>{0});
    // Reported even when the page was 0 already, and before any view size is known.
    r.pages.clear();
    v.SetPages(Letters(5));
    EXPECT_EQ(r.pages, std::vector<int>{0});
    Viewport fresh;
    Recorder f;
    f.Attach(fresh);
    fresh.SetPages(Letters(2));
    EXPECT_EQ(f.pages, std::vector<int>{0});
}

TEST(Viewport, ScrollClampsAtBothEndsAndShortDocumentsDoNotScroll) {
    Viewport v;
    v.Resize({0, 40, 1000, 840}, 1.0f);
    v.SetPages(Letters(10));
    v.ScrollBy(0, 1e7f);
    EXPECT_EQ(v.ScrollY(), v.ContentHeight() - 800.0f);
    v.ScrollBy(0, -1e7f);
    EXPECT_EQ(v.ScrollY(), 0.0f);

    Viewport small;
    small.Resize({0, 0, 1000, 5000}, 1.0f);
    small.SetPages(Letters(1));
    small.ScrollBy(0, 300);
    EXPECT_EQ(small.ScrollY(), 0.0f);
}

TEST(Viewport, HorizontalScrollReachesWidePagesAndStaysZeroWhenTheyFit) {
    Viewport v;
    v.Resize({0, 0, 600, 800}, 1.0f);
    v.SetPages(Letters(2));
    v.ScrollBy(500, 0);
    EXPECT_EQ(v.ScrollX(), 0.0f); // fitted to width: nothing to scroll to
    v.SetZoom(2.0f);              // page is 1632 px wide, view 600
    v.ScrollBy(5000, 0);
    const float pageWidth = v.Pages()[0].right - v.Pages()[0].left;
    EXPECT_EQ(v.ScrollX(), 28.0f + pageWidth + 28.0f - 600.0f);
    v.ScrollBy(-10000, 0);
    EXPECT_EQ(v.ScrollX(), 0.0f);
    v.ScrollBy(300, 0);
    v.SetZoom(3.0f); // a chosen zoom starts from the left edge again
    EXPECT_EQ(v.ScrollX(), 0.0f);
}

TEST(Viewport, CurrentPageFollowsTheMiddleOfTheView) {
    Viewport v;
    Recorder r;
    r.Attach(v);
    v.Resize({0, 0, 1000, 800}, 1.0f);
    v.SetPages(Letters(5));
    r.pages.clear();
    const PageLayout& p2 = v.Pages()[2];
    v.ScrollBy(0, (p2.top + p2.bottom) / 2 - 400);
    EXPECT_EQ(v.CurrentPage(), 2);
    EXPECT_EQ(r.pages, std::vector<int>{2});
    v.ScrollBy(0, 1); // still nearest to page 2: no callback
    EXPECT_EQ(r.pages.size(), 1u);
}

TEST(Viewport, GoToPageAndSearchResultNavigation) {
    Viewport v;
    Recorder r;
    r.Attach(v);
    v.Resize({0, 0, 1000, 800}, 1.0f);
    v.SetPages(Letters(30));
    v.GoToPage(3);
    EXPECT_EQ(v.ScrollY(), v.Pages()[3].top - 28.0f);
    v.GoToPage(3); // reported even without a change
    EXPECT_EQ(std::count(r.pages.begin(), r.pages.end(), 3), 2);
    v.GoToPage(29); // a page taller than the view reaches the top
    EXPECT_EQ(v.ScrollY(), v.Pages()[29].top - 28.0f);
    Viewport tall; // a view taller than a page: the last page cannot reach the top
    tall.Resize({0, 0, 1000, 2000}, 1.0f);
    tall.SetPages(Letters(30));
    tall.GoToPage(29);
    EXPECT_EQ(tall.ScrollY(), tall.ContentHeight() - 2000.0f);
    EXPECT_LT(tall.ScrollY(), tall.Pages()[29].top - 28.0f);
    EXPECT_EQ(tall.CurrentPage(), 29);
    const std::size_t calls = r.pages.size();
    v.GoToPage(30);
    v.GoToPage(-1);
    EXPECT_EQ(r.pages.size(), calls);

    v.SetSearchResults(
        {{7, {100, 300, 150, 312}, u"hit", {}}, {99, {0, 0, 1, 1}, u"bad page", {}}});
    v.GoToSearchResult(0);
    EXPECT_EQ(v.SelectedResult(), 0);
    EXPECT_NEAR(v.ScrollY(), v.Scale() * 300 + v.Pages()[7].top - 320.0f, 0.01f);
    EXPECT_EQ(v.CurrentPage(), 7);
    const float y = v.ScrollY();
    v.GoToSearchResult(1); // selection moves, the view does not
    EXPECT_EQ(v.SelectedResult(), 1);
    EXPECT_EQ(v.ScrollY(), y);
    v.GoToSearchResult(2);
    EXPECT_EQ(v.SelectedResult(), 1);
}

TEST(Viewport, HitTestMapsViewPointsToPagePointsAndMissesTheGap) {
    Viewport v;
    v.Resize({280, 92, 1280, 892}, 1.0f);
    v.SetPages(Letters(3));
    v.SetZoom(1.0f);
    const PageLayout& p0 = v.Pages()[0];
    const auto hit = v.HitTestPage(280 + p0.left + 133.3333f, 92 + p0.top + 66.66667f);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->page, 0);
    EXPECT_NEAR(hit->x, 100.0f, 1e-3f);
    EXPECT_NEAR(hit->y, 50.0f, 1e-3f);
    EXPECT_FALSE(v.HitTestPage(280 + p0.left + 10, 92 + p0.bottom + 10)); // in the 20 px gap
    EXPECT_FALSE(v.HitTestPage(280 + p0.right, 92 + p0.top + 10));        // right edge exclusive
    EXPECT_FALSE(Viewport().HitTestPage(10, 10));
}

TEST(Viewport, WithoutPagesNothingMoves) {
    Viewport v;
    v.Resize({0, 0, 1000, 800}, 1.0f);
    v.ScrollBy(0, 500);
    v.GoToPage(0);
    EXPECT_EQ(v.ScrollY(), 0.0f);
    EXPECT_EQ(v.ContentHeight(), 0.0f);
    EXPECT_EQ(v.CurrentPage(), 0);
}

TEST(Viewport, ResizingKeepsThePlaceInTheDocument) {
    // Fit to width follows a narrower view (the notes panel sliding in, a smaller window);
    // the page point at the top of the view stays there.
    Viewport v;
    v.Resize({0, 0, 1200, 800}, 1.0f);
    v.SetPages(Letters(200));
    v.GoToPage(150);
    v.ScrollBy(0, 300); // 272 pixels into page 150 (GoToPage leaves the 28-pixel margin)
    const float pointsIn = (v.ScrollY() - v.Pages()[150].top) / v.Scale();
    ASSERT_NEAR(pointsIn * v.Scale(), 272.0f, 0.5f);
    v.Resize({0, 0, 860, 800}, 1.0f);
    EXPECT_TRUE(v.IsFitWidth());
    EXPECT_NEAR(v.Zoom(), (860.0f - 56.0f) / (1.3333334f * 612.0f), 1e-5f);
    EXPECT_NEAR(v.ScrollY(), v.Pages()[150].top + pointsIn * v.Scale(), 0.5f);
    EXPECT_EQ(v.CurrentPage(), 150);
    // At a fixed zoom too (only the centring changes), and back at the first width.
    v.SetZoom(1.0f);
    const float y = v.ScrollY();
    v.Resize({0, 0, 1000, 800}, 1.0f);
    EXPECT_NEAR(v.ScrollY(), y, 0.5f);
}

TEST(Viewport, FitPageShowsTheWholeCurrentPageThroughResizesUntilAZoomIsChosen) {
    Viewport v;
    Recorder rec;
    rec.Attach(v);
    v.Resize({0, 0, 1000, 700}, 1.0f);
    v.SetPages(Letters(5));
    v.GoToPage(2);
    v.FitPage(v.Rect());
    EXPECT_EQ(v.GetZoomMode(), ZoomMode::FitPage);
    EXPECT_FALSE(v.IsFitWidth());
    // The height decides in a wide view: 700 less the margins over 792 points.
    EXPECT_NEAR(v.Zoom(), (700.0f - 56.0f) / (1.3333334f * 792.0f), 1e-5f);
    EXPECT_NEAR(rec.zooms.back(), v.Zoom(), 1e-6f);
    EXPECT_EQ(v.CurrentPage(), 2);
    const PageLayout& page = v.Pages()[2];
    EXPECT_GE(page.top - v.ScrollY(), 0.0f); // the whole page between the view's edges
    EXPECT_LE(page.bottom - v.ScrollY(), 700.0f);

    // A narrow, tall view: the width decides, and the resize fits again.
    v.Resize({0, 0, 400, 1200}, 1.0f);
    EXPECT_EQ(v.GetZoomMode(), ZoomMode::FitPage);
    EXPECT_NEAR(v.Zoom(), (400.0f - 56.0f) / (1.3333334f * 612.0f), 1e-5f);

    // A chosen zoom ends the fit; resizing keeps that zoom.
    v.ZoomAboutCentre(1.25f);
    EXPECT_EQ(v.GetZoomMode(), ZoomMode::Fixed);
    const float chosen = v.Zoom();
    v.Resize({0, 0, 1000, 700}, 1.0f);
    EXPECT_FLOAT_EQ(v.Zoom(), chosen);
}

TEST(Viewport, PositionRoundTripsThroughGoToPosition) {
    Viewport v;
    v.Resize({0, 0, 1000, 700}, 1.0f);
    v.SetPages(Letters(6));
    v.GoToPage(3);
    v.ScrollBy(0.0f, 250.0f);
    const auto left = v.Position();
    ASSERT_TRUE(left);
    EXPECT_EQ(left->page, 3);
    v.GoToPage(0);
    v.SetZoom(2.0f); // the place is in page points: it survives another zoom
    v.GoToPosition(*left);
    const auto back = v.Position();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->page, 3);
    EXPECT_NEAR(back->y, left->y, 0.5f);
    EXPECT_EQ(v.CurrentPage(), 3);
    v.GoToPosition(PageHit{9, 0, 0}); // no such page: nothing moves
    EXPECT_EQ(v.Position()->page, 3);
}

// The few pages a frame, a hit test or the current page look at are found by binary search;
// across the whole column, in the margins and gaps too, they are exactly what a scan of every
// page finds, for mixed page sizes, several zooms and device pixel ratios.
TEST(Viewport, PagesNearTheViewAreWhatAScanOfEveryPageFinds) {
    std::vector<PageSize> mixed;
    for (int i = 0; i < 200; ++i) {
        const bool landscape = i % 7 == 3, tiny = i % 11 == 5;
        mixed.push_back({i,
                         tiny        ? 100.0f
                         : landscape ? 792.0f
                                     : 612.0f,
                         tiny        ? 50.0f
                         : landscape ? 612.0f
                                     : 792.0f});
    }
    struct Case {
        float dpr, zoom;
    };
    for (const Case c : {Case{1.0f, 1.0f}, Case{1.0f, 0.1f}, Case{1.5f, 2.5f}, Case{2.0f, 0.35f}}) {
        SCOPED_TRACE("dpr " + std::to_string(c.dpr) + " zoom " + std::to_string(c.zoom));
        Viewport v;
        v.Resize({280, 92, 1280, 892}, c.dpr);
        v.SetPages(mixed);
        v.SetZoom(c.zoom);
        const std::vector<PageLayout>& pages = v.Pages();
        float widest = 0;
        for (const PageLayout& p : pages)
            widest = std::max(widest, p.right + Viewport::kMargin * c.dpr);
        EXPECT_FLOAT_EQ(v.ContentWidth(), widest);

        const float h = v.Rect().Height();
        const float step = std::max(7.0f, (v.ContentHeight() - h) / 300.0f);
        for (float y = 0; y <= v.ContentHeight(); y += step) {
            v.ScrollBy(0, y - v.ScrollY());
            const float top = v.ScrollY(), bottom = top + h;
            int first = static_cast<int>(pages.size()), end = 0;
            for (const PageLayout& p : pages)
                if (p.bottom > top && p.top < bottom) {
                    first = std::min(first, p.page);
                    end = std::max(end, p.page + 1);
                }
            const PageRange found = v.PagesBetween(top, bottom);
            if (end > 0) {
                EXPECT_EQ(found.first, first) << "scroll " << top;
                EXPECT_EQ(found.end, end) << "scroll " << top;
            } else {
                EXPECT_EQ(found.first, found.end) << "scroll " << top;
            }
            EXPECT_EQ(v.CurrentPage(), QuillmereTest::PageAtMiddleOf(v)) << "scroll " << top;

            // Points down the view's middle column and near the left edge of the pages.
            for (float py = 92; py < 892; py += 37.5f)
                for (const float px : {300.0f, 280 + pages[0].left - v.ScrollX() + 1, 780.0f}) {
                    std::optional<int> scanned;
                    for (const PageLayout& p : pages) {
                        const PointF tl = v.ToView({p.left, p.top});
                        const PointF br = v.ToView({p.right, p.bottom});
                        if (px >= tl.x && px < br.x && py >= tl.y && py < br.y) {
                            scanned = p.page;
                            break;
                        }
                    }
                    const std::optional<PageHit> hit = v.HitTestPage(px, py);
                    ASSERT_EQ(hit.has_value(), scanned.has_value()) << px << ", " << py;
                    if (hit) {
                        EXPECT_EQ(hit->page, *scanned) << px << ", " << py;
                    }
                }
        }
    }
}
