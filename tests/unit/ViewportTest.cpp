// Viewport: page placement, fit to width, zoom limits and anchoring, scroll clamping in both
// directions, the current-page rule, navigation and hit testing.
#include "ui/Viewport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Quillmere;

namespace {

std::vector<PageSize> Letters(int n) {
    std::vector<PageSize> sizes;
    for (int i = 0; i < n; ++i) sizes.push_back({i, 612.0f, 792.0f});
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
    struct Case { float dpr, viewWidth, zoom; float left, right; };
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
    v.ZoomBy(1.25f, v.ScrollX() + 1500, anchorY);
    const float after = (v.ScrollY() + 300) / v.Scale();
    // the same document distance lies under the anchor, up to the per-page rounding and gaps
    EXPECT_NEAR(after, before, 20.0f);
    EXPECT_NEAR(v.ScrollY(), anchorY * 1.25f - 300.0f, 0.01f);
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
    Viewport tall;  // a view taller than a page: the last page cannot reach the top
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

    v.SetSearchResults({{7, {100, 300, 150, 312}, u"hit"}, {99, {0, 0, 1, 1}, u"bad page"}});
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
    EXPECT_FALSE(v.HitTestPage(280 + p0.right, 92 + p0.top + 10));         // right edge exclusive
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
