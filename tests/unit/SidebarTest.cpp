// Sidebar: tab switching and hover, the click rules of each tab (thumbnail against gap, outline
// row with scroll, search box against result rows, bookmark button against remove glyph against
// row), bookmark toggling and removal, the search box's typing keys, thumbnail slots, wheel
// scrolling bounded at both ends, and frames of every tab and empty state drawn offscreen and
// checked at known pixels. The expected geometry is written out here from the panel's rules.
#include "ui/Sidebar.h"

#include "base/Clock.h"
#include "base/Logger.h"
#include "document/ReadingMode.h"
#include "render/Bitmap.h"
#include "render/D2DContext.h"
#include "support/LogCapture.h"
#include "unit/SurfaceTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <tuple>

using namespace Quillmere;
using namespace QuillmereTest;

namespace {

SearchResult Hit(int page, std::u16string context, float x0 = 10, float y0 = 20) {
    return SearchResult{page, PageRect{x0, y0, x0 + 30, y0 + 12}, std::move(context), {}};
}

class SidebarTest : public ::testing::Test {
  protected:
    void SetUp() override { Bind(96); }
    void TearDown() override { SetCurrentReadingMode(savedMode); }

    // A fresh context at `dpi` and the sidebar bound to it with every callback recorded.
    void Bind(std::uint32_t dpi) {
        ASSERT_EQ(ctx.InitOffscreen(kWidth, kHeight, dpi), kOk);
        sidebar.Init(&ctx);
        sidebar.onNavigate = [this](int page) { navigated.push_back(page); };
        sidebar.onSearchResult = [this](int index, int page, const PageRect& r) {
            picked.emplace_back(index, page, r);
        };
        sidebar.onQueryChanged = [this](const std::u16string& q) { queries.push_back(q); };
        sidebar.onBookmarksChanged = [this] { ++bookmarkChanges; };
        sidebar.onInvalidate = [this] { ++invalidations; };
    }

    bool Click(float x, float y) { return sidebar.OnLButtonDown(PointF{x, y}, rect); }
    void Wheel(int notches) { sidebar.OnWheel(-120 * notches, rect); } // positive: down
    void SelectTab(SidebarTab tab) {
        const float column = rect.Width() / 4;
        Click(rect.left + column * (static_cast<int>(tab) + 0.5f), rect.top + 10);
        ASSERT_EQ(sidebar.ActiveTab(), tab);
    }
    void TypeQuery(const std::u16string& text) {
        for (char16_t c : text)
            ASSERT_TRUE(sidebar.OnChar(c));
    }

    static constexpr std::uint32_t kWidth = 480;
    static constexpr std::uint32_t kHeight = 800;
    ReadingMode savedMode = CurrentReadingMode();
    D2DContext ctx;
    Sidebar sidebar;
    RectF rect{0, 40, 300, 740}; // at dpr 1: tab bar 40..84, content from 84
    std::vector<int> navigated;
    std::vector<std::tuple<int, int, PageRect>> picked;
    std::vector<std::u16string> queries;
    int bookmarkChanges = 0;
    int invalidations = 0;
};

// ------------------------------------------------------------------------------------------
// Tabs and hover

TEST_F(SidebarTest, TabClicksSwitchResetScrollAndUnfocusSearch) {
    EXPECT_EQ(sidebar.ActiveTab(), SidebarTab::Pages);
    sidebar.SetThumbnailSlots(20);
    Wheel(3);
    ASSERT_FLOAT_EQ(sidebar.ScrollOffset(), 144.0f);

    // The active tab again: no switch, no reset; the click lies above the content: refused.
    const LogCapture mark;
    EXPECT_FALSE(Click(30, 50));
    EXPECT_TRUE(mark.Contains(
        "Sidebar::OnLButtonDown lp=(30, 50) hitTab=0 activeTab=0 rect=[0.0, 40.0, 300.0, "
        "740.0]"));
    EXPECT_FLOAT_EQ(sidebar.ScrollOffset(), 144.0f);

    // Every tab gets enough content to scroll.
    sidebar.SetOutlineRows(std::vector<OutlineRow>(40, OutlineRow{u"r", 0, 0}));
    for (int i = 0; i < 30; ++i)
        sidebar.ToggleBookmark(i);
    sidebar.FocusSearch();
    TypeQuery(u"q");
    ASSERT_TRUE(sidebar.SetSearchResults(u"q", std::vector<SearchResult>(30, Hit(0, u"q"))));
    Click(30, 50); // back to Pages

    // Columns are 75 pixels wide; the bar covers 40 <= y < 84.
    struct Case {
        float x, y;
        SidebarTab expected;
    };
    for (const Case c :
         {Case{75.0f, 40.0f, SidebarTab::Outline}, Case{150.0f, 83.9f, SidebarTab::Search},
          Case{299.9f, 60.0f, SidebarTab::Bookmarks}, Case{74.9f, 60.0f, SidebarTab::Pages}}) {
        Wheel(1);
        ASSERT_GT(sidebar.ScrollOffset(), 0.0f);
        if (sidebar.ActiveTab() == SidebarTab::Search) {
            ASSERT_TRUE(Click(100, 100)); // focus the box
            ASSERT_TRUE(sidebar.IsSearchFocused());
        }
        EXPECT_TRUE(Click(c.x, c.y)) << c.x << "," << c.y;
        EXPECT_EQ(sidebar.ActiveTab(), c.expected);
        EXPECT_FLOAT_EQ(sidebar.ScrollOffset(), 0.0f);
        EXPECT_FALSE(sidebar.IsSearchFocused());
    }
    // Outside the rectangle (right and bottom edges excluded): not consumed, nothing changes.
    for (PointF p : {PointF{300, 60}, PointF{10, 740}, PointF{-1, 60}, PointF{10, 39.9f}})
        EXPECT_FALSE(sidebar.OnLButtonDown(p, rect));
    EXPECT_EQ(sidebar.ActiveTab(), SidebarTab::Pages);
    EXPECT_TRUE(navigated.empty());
}

TEST_F(SidebarTest, HoverFollowsThePointerOverTheTabBar) {
    sidebar.UpdateHover(PointF{160, 50}, rect);
    EXPECT_EQ(sidebar.HoveredTab(), 2);
    const int before = invalidations;
    sidebar.UpdateHover(PointF{170, 60}, rect); // same tab: no repaint
    EXPECT_EQ(invalidations, before);
    sidebar.UpdateHover(PointF{160, 84}, rect); // below the bar
    EXPECT_EQ(sidebar.HoveredTab(), -1);
    sidebar.UpdateHover(PointF{10, 50}, rect);
    EXPECT_EQ(sidebar.HoveredTab(), 0);
    sidebar.UpdateHover(PointF{310, 50}, rect); // outside the panel
    EXPECT_EQ(sidebar.HoveredTab(), -1);
    sidebar.UpdateHover(PointF{230, 50}, rect);
    sidebar.ClearHover();
    EXPECT_EQ(sidebar.HoveredTab(), -1);
    EXPECT_EQ(invalidations, before + 5);
}

// ------------------------------------------------------------------------------------------
// Click rules per tab

TEST_F(SidebarTest, PagesClickOnThumbnailsNotInGaps) {
    sidebar.SetThumbnailSlots(10);
    // Content 299 wide from y = 84: thumbnails 283 wide, 283 × 1.414 high, 8 apart, first at 92.
    const float h = 283.0f * 1.414f;
    const float step = h + 8.0f;
    struct Case {
        float x, y;
        int page; // -1: refused
    };
    const Case cases[] = {
        {150, 84 + 7.5f, -1},         // margin above the first
        {150, 84 + 8, 0},             // its top edge
        {150, 84 + 8 + h - 0.01f, 0}, // just above its bottom edge
        {150, 84 + 8 + h + 4, -1},    // the gap
        {150, 84 + step + 8.5f, 1},   // the second
        {1, 84 + 100, 0},             // x beside the box still counts
        {150, 739, 1},
    };
    for (const Case& c : cases) {
        navigated.clear();
        EXPECT_EQ(Click(c.x, c.y), c.page >= 0) << c.y;
        EXPECT_EQ(navigated, c.page >= 0 ? std::vector<int>{c.page} : std::vector<int>{}) << c.y;
    }
    // Scrolled 8 notches (384 DIPs): offsets below the content top are 384 + (y - 84).
    Wheel(8);
    ASSERT_FLOAT_EQ(sidebar.ScrollOffset(), 384.0f);
    for (const Case& c : {Case{150, 84 + 20, 0}, Case{150, 84 + 26, -1}, Case{150, 84 + 33, 1}}) {
        navigated.clear();
        EXPECT_EQ(Click(c.x, c.y), c.page >= 0) << c.y;
        EXPECT_EQ(navigated, c.page >= 0 ? std::vector<int>{c.page} : std::vector<int>{}) << c.y;
    }
    // Beyond the last slot.
    sidebar.SetThumbnailSlots(1);
    Wheel(-100);
    navigated.clear();
    EXPECT_FALSE(Click(150, 84 + step + 50));
    EXPECT_TRUE(navigated.empty());
}

TEST_F(SidebarTest, OutlineRowsWithScrollAndRowsWithoutTarget) {
    std::vector<OutlineRow> rows;
    for (int i = 0; i < 40; ++i)
        rows.push_back(OutlineRow{u"Entry", i == 3 ? -1 : 10 + i, i % 3});
    sidebar.SetOutlineRows(rows);
    SelectTab(SidebarTab::Outline);
    struct Case {
        float y;
        int scrollNotches;
        bool consumed;
        int page;
    };
    // Rows are 28 high from y = 84; scrolling one notch moves them up by 48.
    for (const Case c : {Case{84, 0, true, 10}, Case{84 + 2 * 28 + 1, 0, true, 12},
                         Case{84 + 3 * 28 + 27, 0, true, -1}, // no target: -1 passed on
                         Case{84 + 10, 1, true, 12},          // (48 + 10) / 28: row 2
                         Case{84 + 66, 1, true, 14}}) {
        Wheel(-10);
        Wheel(c.scrollNotches);
        navigated.clear();
        EXPECT_EQ(Click(200, c.y), c.consumed) << c.y;
        EXPECT_EQ(navigated, std::vector<int>{c.page}) << c.y;
    }
    // Past the last row.
    sidebar.SetOutlineRows({OutlineRow{u"Only", 4, 0}});
    Wheel(-10);
    navigated.clear();
    EXPECT_FALSE(Click(200, 84 + 28));
    EXPECT_TRUE(Click(200, 84 + 27));
    EXPECT_EQ(navigated, std::vector<int>{4});
}

TEST_F(SidebarTest, SearchBoxFocusAndResultRows) {
    SelectTab(SidebarTab::Search);
    // Box: 8 <= x < 228, 92 <= y < 120; the two toggles right of it, 28 wide, 4 apart.
    EXPECT_TRUE(Click(8, 92));
    EXPECT_TRUE(sidebar.IsSearchFocused());
    EXPECT_FALSE(Click(292, 100)); // right of the toggles: unfocuses, no row there
    EXPECT_FALSE(sidebar.IsSearchFocused());
    EXPECT_TRUE(Click(227.5f, 119.5f));
    EXPECT_FALSE(Click(150, 145)); // between the box and the first row: bar and count
    EXPECT_FALSE(sidebar.IsSearchFocused());

    sidebar.FocusSearch();
    TypeQuery(u"wor");
    std::vector<SearchResult> results = {Hit(2, u"a word"), Hit(5, u"words", 40, 50),
                                         Hit(9, u"world")};
    ASSERT_TRUE(sidebar.SetSearchResults(u"wor", results));
    // Rows are 48 apart from y = 146.
    EXPECT_TRUE(Click(150, 146));
    EXPECT_FALSE(sidebar.IsSearchFocused());
    EXPECT_TRUE(Click(150, 146 + 48 + 47));
    EXPECT_FALSE(Click(150, 146 + 3 * 48));
    ASSERT_EQ(picked.size(), 2u);
    EXPECT_EQ(picked[0], std::make_tuple(0, 2, results[0].rect));
    EXPECT_EQ(picked[1], std::make_tuple(1, 5, results[1].rect));
    EXPECT_TRUE(navigated.empty());

    // Without the result callback a click still goes to the page.
    sidebar.onSearchResult = nullptr;
    EXPECT_TRUE(Click(150, 146 + 2 * 48 + 1));
    EXPECT_EQ(navigated, std::vector<int>{9});
}

TEST_F(SidebarTest, SearchTogglesRunTheQueryAgainAndTheCountFollows) {
    SelectTab(SidebarTab::Search);
    std::vector<std::u16string> queries;
    sidebar.onQueryChanged = [&queries](const std::u16string& q) { queries.push_back(q); };
    // Flipped without a query: nothing to search again.
    EXPECT_TRUE(Click(231, 100));
    EXPECT_TRUE(sidebar.GetSearchOptions().matchCase);
    EXPECT_TRUE(queries.empty());
    sidebar.FocusSearch();
    TypeQuery(u"wo");
    queries.clear();
    // Each toggle flips its own option and runs the box's query again.
    struct Case {
        float x;
        bool matchCase, wholeWords;
    };
    for (const Case c : {Case{258.5f, false, false}, Case{240, true, false}, Case{263, true, true},
                         Case{290.5f, true, false}}) {
        EXPECT_TRUE(Click(c.x, 100)) << c.x;
        EXPECT_EQ(sidebar.GetSearchOptions().matchCase, c.matchCase) << c.x;
        EXPECT_EQ(sidebar.GetSearchOptions().wholeWords, c.wholeWords) << c.x;
    }
    EXPECT_EQ(queries, (std::vector<std::u16string>(4, u"wo")));
    EXPECT_FALSE(Click(260, 100)); // the gap between them

    // The count under the box while results stream in and once a hit is current.
    sidebar.SetSearchProgress(0, 6, false);
    ASSERT_TRUE(sidebar.SetSearchResults(u"wo", {}));
    EXPECT_EQ(sidebar.SearchStatusText(), u"Searching...");
    ASSERT_TRUE(sidebar.AppendSearchResults(u"wo", {Hit(1, u"wo")}));
    EXPECT_EQ(sidebar.SearchStatusText(), u"1 result");
    ASSERT_TRUE(sidebar.AppendSearchResults(u"wo", {Hit(2, u"wo"), Hit(4, u"wo")}));
    EXPECT_FALSE(sidebar.AppendSearchResults(u"w", {Hit(5, u"w")})); // another query's
    EXPECT_EQ(sidebar.SearchResults().size(), 3u);
    EXPECT_TRUE(sidebar.IsSearching());
    sidebar.SetSearchProgress(6, 6, true);
    EXPECT_FALSE(sidebar.IsSearching());
    EXPECT_EQ(sidebar.SearchStatusText(), u"3 results");
    sidebar.SetCurrentSearchResult(1);
    EXPECT_EQ(sidebar.SearchStatusText(), u"2 of 3");
    sidebar.SetCurrentSearchResult(7); // not a result: none current
    EXPECT_EQ(sidebar.CurrentSearchResult(), -1);
    // A finished search without hits says so in the list, not in the count.
    ASSERT_TRUE(sidebar.SetSearchResults(u"wo", {}));
    EXPECT_EQ(sidebar.SearchStatusText(), u"");
}

TEST_F(SidebarTest, BookmarkButtonRemoveGlyphAndRows) {
    sidebar.SetThumbnailSlots(10); // a document of ten pages
    SelectTab(SidebarTab::Bookmarks);
    sidebar.SetCurrentPage(6);
    // Button: 8 <= x < 292, 90 <= y < 118.
    EXPECT_TRUE(Click(8, 90));
    ASSERT_EQ(sidebar.Bookmarks().size(), 1u);
    EXPECT_EQ(sidebar.Bookmarks()[0].page, 6);
    EXPECT_FALSE(Click(150, 118)); // below the button, above the list (starts at 124)
    EXPECT_FALSE(Click(292, 100));
    sidebar.SetCurrentPage(2);
    EXPECT_TRUE(Click(291.9f, 117.9f));
    sidebar.SetCurrentPage(9);
    EXPECT_TRUE(Click(100, 100));
    ASSERT_EQ(sidebar.Bookmarks().size(), 3u); // pages 2, 6, 9
    EXPECT_EQ(bookmarkChanges, 3);

    // Rows 46 apart from 124; remove glyph 268 <= x < 288, row top + 4 <= y < row top + 24.
    struct Case {
        float x, y;
        bool consumed;
        int navigatedTo; // -1: none
        int removedPage; // -1: none
    };
    const Case cases[] = {
        {150, 124 + 46 + 1, true, 6, -1},   // row 1
        {150, 124 + 46 + 45, true, 6, -1},  // its lower gap is still the row
        {268, 124 + 4, true, -1, 2},        // remove glyph of row 0 (page 2)
        {287.9f, 124 + 23.9f, true, -1, 6}, // now row 0 is page 6
        {288, 124 + 10, true, 9, -1},       // right of the glyph: the row
        {150, 124 + 46, false, -1, -1},     // below the only row left
    };
    for (const Case& c : cases) {
        navigated.clear();
        const std::vector<Bookmark> before = sidebar.Bookmarks();
        EXPECT_EQ(Click(c.x, c.y), c.consumed) << c.x << "," << c.y;
        EXPECT_EQ(navigated,
                  c.navigatedTo >= 0 ? std::vector<int>{c.navigatedTo} : std::vector<int>{});
        if (c.removedPage >= 0) {
            EXPECT_EQ(sidebar.Bookmarks().size(), before.size() - 1);
            EXPECT_FALSE(sidebar.IsBookmarked(c.removedPage));
        } else {
            EXPECT_EQ(sidebar.Bookmarks(), before);
        }
    }
    EXPECT_EQ(bookmarkChanges, 5);
}

TEST_F(SidebarTest, ClickGeometryScalesWithDpr) {
    Bind(144); // dpr 1.5
    ASSERT_FLOAT_EQ(sidebar.Dpr(), 1.5f);
    rect = RectF{0, 60, 450, 1110};
    // Bar 60..126; content 449 wide; thumbnails 449 - 24 = 425 wide, 12 apart, first at 138.
    sidebar.SetThumbnailSlots(3);
    const float h = 425.0f * 1.414f;
    EXPECT_FALSE(Click(200, 126 + 11.5f));
    EXPECT_TRUE(Click(200, 126 + 12));
    EXPECT_FALSE(Click(200, 126 + 12 + h + 6));
    EXPECT_TRUE(Click(200, 126 + 12 + h + 12 + 1));
    EXPECT_EQ(navigated, (std::vector<int>{0, 1}));
    // Search box 12 <= x < 342, 138 <= y < 180; results from 219, 72 apart.
    EXPECT_TRUE(Click(5 * 450.0f / 8, 70)); // Search tab column
    ASSERT_EQ(sidebar.ActiveTab(), SidebarTab::Search);
    EXPECT_TRUE(Click(12, 138));
    EXPECT_TRUE(sidebar.IsSearchFocused());
    TypeQuery(u"q");
    ASSERT_TRUE(sidebar.SetSearchResults(u"q", {Hit(0, u"q"), Hit(1, u"q")}));
    EXPECT_TRUE(Click(350, 150)); // the case toggle, 6 right of the box
    EXPECT_TRUE(sidebar.GetSearchOptions().matchCase);
    EXPECT_FALSE(Click(200, 218));
    EXPECT_TRUE(Click(200, 219 + 72));
    ASSERT_EQ(picked.size(), 1u);
    EXPECT_EQ(std::get<0>(picked[0]), 1);
}

// ------------------------------------------------------------------------------------------
// Bookmarks

TEST_F(SidebarTest, ToggleTwiceRestoresTheListAndOrderIsByPage) {
    const std::uint64_t before = WallClockMs(); // bookmarks are stamped with the date
    for (int page : {11, 3, 40, 0})
        sidebar.ToggleBookmark(page);
    const std::uint64_t after = WallClockMs();
    ASSERT_EQ(sidebar.Bookmarks().size(), 4u);
    const std::pair<int, std::u16string> expected[] = {
        {0, u"Page 1"}, {3, u"Page 4"}, {11, u"Page 12"}, {40, u"Page 41"}};
    for (int i = 0; i < 4; ++i) {
        const Bookmark& b = sidebar.Bookmarks()[i];
        EXPECT_EQ(b.page, expected[i].first);
        EXPECT_EQ(b.label, expected[i].second);
        EXPECT_GE(b.createdAt, before);
        EXPECT_LE(b.createdAt, after);
    }
    EXPECT_EQ(bookmarkChanges, 4);

    const std::vector<Bookmark> saved = sidebar.Bookmarks();
    sidebar.ToggleBookmark(7);
    ASSERT_EQ(sidebar.Bookmarks().size(), 5u);
    EXPECT_EQ(sidebar.Bookmarks()[2].page, 7);
    sidebar.ToggleBookmark(7);
    EXPECT_EQ(sidebar.Bookmarks(), saved);
    EXPECT_EQ(bookmarkChanges, 6); // one per toggle

    // Removing an existing one reports; removing a missing one does nothing at all.
    sidebar.RemoveBookmark(3);
    EXPECT_EQ(bookmarkChanges, 7);
    EXPECT_FALSE(sidebar.IsBookmarked(3));
    const int repaints = invalidations;
    sidebar.RemoveBookmark(3);
    EXPECT_EQ(bookmarkChanges, 7);
    EXPECT_EQ(invalidations, repaints);

    // A loaded list replaces the old one without reporting a change.
    sidebar.SetBookmarks({Bookmark{5, u"Chapter", 99}});
    EXPECT_EQ(bookmarkChanges, 7);
    EXPECT_EQ(sidebar.Bookmarks(), (std::vector<Bookmark>{Bookmark{5, u"Chapter", 99}}));
}

// ------------------------------------------------------------------------------------------
// Typing in the search box

TEST_F(SidebarTest, TypingBackspaceAndEscape) {
    // Not on the Search tab, or not focused: characters and keys are not taken.
    EXPECT_FALSE(sidebar.OnChar(u'a'));
    SelectTab(SidebarTab::Search);
    EXPECT_FALSE(sidebar.OnChar(u'a'));
    EXPECT_FALSE(sidebar.OnKeyDown(kKeyBackspace));
    sidebar.FocusSearch();

    EXPECT_FALSE(sidebar.OnChar(u'\t')); // control characters
    EXPECT_FALSE(sidebar.OnChar(u'\r'));
    TypeQuery(u"ab c");
    EXPECT_EQ(queries, (std::vector<std::u16string>{u"a", u"ab", u"ab ", u"ab c"}));

    queries.clear();
    EXPECT_TRUE(sidebar.OnKeyDown(kKeyBackspace));
    EXPECT_EQ(queries, std::vector<std::u16string>{u"ab "});
    for (int i = 0; i < 3; ++i)
        sidebar.OnKeyDown(kKeyBackspace);
    EXPECT_EQ(sidebar.Query(), u"");
    ASSERT_EQ(queries.size(), 4u);
    EXPECT_EQ(queries.back(), u"");
    // Backspace on an empty query: consumed, but no search is raised.
    const int repaints = invalidations;
    EXPECT_TRUE(sidebar.OnKeyDown(kKeyBackspace));
    EXPECT_EQ(queries.size(), 4u);
    EXPECT_EQ(invalidations, repaints + 1);
    EXPECT_FALSE(sidebar.OnKeyDown(0x41)); // other keys are not the box's

    // A character outside the BMP (two UTF-16 units) goes with one Backspace.
    TypeQuery(u"x\U0001F600");
    EXPECT_EQ(sidebar.Query().size(), 3u);
    sidebar.OnKeyDown(kKeyBackspace);
    EXPECT_EQ(sidebar.Query(), u"x");

    // Escape: query and results cleared, focus gone, no search raised.
    ASSERT_TRUE(sidebar.SetSearchResults(u"x", {Hit(1, u"x")}));
    queries.clear();
    EXPECT_TRUE(sidebar.OnKeyDown(kKeyEscape));
    EXPECT_EQ(sidebar.Query(), u"");
    EXPECT_TRUE(sidebar.SearchResults().empty());
    EXPECT_FALSE(sidebar.IsSearchFocused());
    EXPECT_TRUE(queries.empty());
    EXPECT_FALSE(sidebar.OnChar(u'z'));
}

TEST_F(SidebarTest, ResultsForAnotherQueryAreRefused) {
    sidebar.FocusSearch();
    TypeQuery(u"alpha");
    std::vector<SearchResult> many;
    for (int i = 0; i < 30; ++i)
        many.push_back(Hit(i, u"alpha"));
    ASSERT_TRUE(sidebar.SetSearchResults(u"alpha", many));
    Wheel(5);
    EXPECT_GT(sidebar.ScrollOffset(), 0.0f);
    // Late results of an older query (or of a query cleared with Escape) change nothing.
    EXPECT_FALSE(sidebar.SetSearchResults(u"alph", {Hit(0, u"alph")}));
    EXPECT_EQ(sidebar.SearchResults().size(), 30u);
    EXPECT_GT(sidebar.ScrollOffset(), 0.0f);
    // New results of the current query replace the list and scroll back to the top.
    ASSERT_TRUE(sidebar.SetSearchResults(u"alpha", {Hit(4, u"one alpha", 1, 2)}));
    ASSERT_EQ(sidebar.SearchResults().size(), 1u);
    EXPECT_EQ(sidebar.SearchResults()[0].page, 4);
    EXPECT_EQ(sidebar.SearchResults()[0].context, u"one alpha");
    EXPECT_EQ(sidebar.SearchResults()[0].rect, (PageRect{1, 2, 31, 14}));
    EXPECT_FLOAT_EQ(sidebar.ScrollOffset(), 0.0f);
    sidebar.ClearSearchResults();
    EXPECT_TRUE(sidebar.SearchResults().empty());
}

// ------------------------------------------------------------------------------------------
// Thumbnails and scrolling

TEST_F(SidebarTest, ThumbnailSlotsTakeAndReleaseBitmaps) {
    sidebar.SetThumbnailSlots(4);
    ASSERT_EQ(sidebar.ThumbnailSlots().size(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(sidebar.ThumbnailSlots()[i].page, i);
        EXPECT_EQ(sidebar.ThumbnailSlots()[i].bitmap, nullptr);
    }
    auto make = [] {
        return std::make_shared<Bitmap>(2, 2, 8, std::vector<std::uint8_t>(16, 255));
    };
    std::shared_ptr<Bitmap> first = make();
    std::weak_ptr<Bitmap> firstWeak = first;
    EXPECT_TRUE(sidebar.SetThumbnailBitmap(2, std::move(first)));
    EXPECT_FALSE(firstWeak.expired()); // held by the slot
    EXPECT_EQ(sidebar.ThumbnailSlots()[2].bitmap.get(), firstWeak.lock().get());

    // A replacement releases the previous bitmap.
    EXPECT_TRUE(sidebar.SetThumbnailBitmap(2, make()));
    EXPECT_TRUE(firstWeak.expired());

    // A page without a slot: the bitmap is released, nothing else changes.
    for (int page : {4, -1, 100}) {
        std::shared_ptr<Bitmap> orphan = make();
        std::weak_ptr<Bitmap> orphanWeak = orphan;
        EXPECT_FALSE(sidebar.SetThumbnailBitmap(page, std::move(orphan)));
        EXPECT_TRUE(orphanWeak.expired()) << page;
    }
    // A new document's slots drop every bitmap of the old one.
    std::weak_ptr<Bitmap> held = sidebar.ThumbnailSlots()[2].bitmap;
    sidebar.SetThumbnailSlots(2);
    EXPECT_TRUE(held.expired());
}

TEST_F(SidebarTest, WheelMovesFortyEightDipsAndStopsAtBothEnds) {
    // 615 pages at dpr 1: 8 + 615 × (283 × 1.414 + 8) pixels of thumbnails in 656 visible.
    sidebar.SetThumbnailSlots(615);
    Wheel(-3);
    EXPECT_FLOAT_EQ(sidebar.ScrollOffset(), 0.0f); // never above the top
    Wheel(1);
    EXPECT_FLOAT_EQ(sidebar.ScrollOffset(), 48.0f);
    sidebar.OnWheel(-60, rect); // half a notch
    EXPECT_FLOAT_EQ(sidebar.ScrollOffset(), 72.0f);
    sidebar.OnWheel(60, rect);
    const float end = 8.0f + 615.0f * (283.0f * 1.414f + 8.0f) - 656.0f;
    Wheel(100000);
    EXPECT_NEAR(sidebar.ScrollOffset(), end, 0.5f);
    // At the end the last thumbnail is fully visible and clickable, nothing lies beyond it.
    EXPECT_TRUE(Click(150, 739 - 8 - 1));
    EXPECT_EQ(navigated, std::vector<int>{614});
    Wheel(5);
    EXPECT_NEAR(sidebar.ScrollOffset(), end, 0.5f);
    Wheel(-100000);
    EXPECT_FLOAT_EQ(sidebar.ScrollOffset(), 0.0f);

    // Each tab bounds by its own content; content that fits does not scroll.
    struct Case {
        SidebarTab tab;
        float end; // DIPs
    };
    std::vector<OutlineRow> rows(50, OutlineRow{u"r", 0, 0});
    sidebar.SetOutlineRows(rows);
    for (int i = 0; i < 30; ++i)
        sidebar.ToggleBookmark(i);
    sidebar.FocusSearch();
    TypeQuery(u"q");
    std::vector<SearchResult> hits(20, Hit(0, u"q"));
    ASSERT_TRUE(sidebar.SetSearchResults(u"q", hits));
    for (const Case c : {Case{SidebarTab::Outline, 50 * 28.0f - 656.0f},
                         Case{SidebarTab::Search, 20 * 48.0f - (656.0f - 62.0f)},
                         Case{SidebarTab::Bookmarks, 30 * 46.0f - (656.0f - 40.0f)}}) {
        SelectTab(c.tab);
        Wheel(1000);
        EXPECT_NEAR(sidebar.ScrollOffset(), c.end, 0.01f) << static_cast<int>(c.tab);
    }
    sidebar.SetOutlineRows({OutlineRow{u"r", 0, 0}});
    SelectTab(SidebarTab::Outline);
    Wheel(3);
    EXPECT_FLOAT_EQ(sidebar.ScrollOffset(), 0.0f);
}

TEST_F(SidebarTest, DrawBringsScrollBackWhenContentShrinks) {
    sidebar.FocusSearch();
    TypeQuery(u"q");
    ASSERT_TRUE(sidebar.SetSearchResults(u"q", std::vector<SearchResult>(40, Hit(0, u"q"))));
    Wheel(1000);
    ASSERT_GT(sidebar.ScrollOffset(), 1000.0f);
    // A taller panel shows more of the list: the offset shrinks to the new end on the next frame.
    rect.bottom = 790;
    ctx.BeginFrame();
    sidebar.Draw(ctx.GetDeviceContext(), rect);
    ASSERT_EQ(ctx.EndFrame(), kOk);
    EXPECT_NEAR(sidebar.ScrollOffset(), 40 * 48.0f - (706.0f - 62.0f), 0.01f);
}

// ------------------------------------------------------------------------------------------
// Frames

class SidebarFrameTest : public SidebarTest {
  protected:
    void SetUp() override {
        SetCurrentReadingMode(ReadingMode::Forest);
        SidebarTest::SetUp();
        info = &CurrentModeInfo();
    }

    // Draws one frame: the whole target painted a marker colour first, so that everything the
    // sidebar covers is its own.
    void Frame(const char* name) {
        ctx.BeginFrame();
        DeviceContext* dc = ctx.GetDeviceContext();
        dc->FillRectangle(RectF{0, 0, float(kWidth), float(kHeight)}, ctx.GetBrush(kMarker));
        sidebar.Draw(dc, rect);
        ASSERT_EQ(ctx.EndFrame(), kOk);
        if (const char* dir = std::getenv("QM_SIDEBAR_FRAMES"))
            dc->SaveImage(std::string(dir) + "/sidebar-" + name + ".png");
    }
    std::uint32_t Px(int x, int y) const { return ctx.GetDeviceContext()->PixelAt(x, y); }
    std::uint32_t Bg() const { return Opaque(info->backgroundColor); }
    PixelBox Ink(PixelBox area, std::uint32_t under) const {
        return InkBox(*ctx.GetDeviceContext(), area, under);
    }

    static constexpr Color kMarker{1.0f, 0.0f, 1.0f, 1.0f};
    const ReadingModeInfo* info = nullptr;
};

TEST_F(SidebarFrameTest, TabBarActiveHoveredAndBorders) {
    sidebar.UpdateHover(PointF{160, 50}, rect); // Search hovered, Pages active
    Frame("tabbar");
    EXPECT_EQ(Px(0, 40), Opaque(info->activeColor)); // active column 0..75
    EXPECT_EQ(Px(74, 60), Opaque(info->activeColor));
    EXPECT_EQ(Px(77, 42), Bg());
    EXPECT_EQ(Px(152, 42), Opaque(info->hoverColor));
    EXPECT_EQ(Px(227, 42), Bg());
    // Underline 6..69 wide, y 81.5..83.5, accent over the active fill.
    const std::uint32_t underline = Blend(info->accentColor, Opaque(info->activeColor));
    EXPECT_LE(Diff(Px(37, 82), underline), 2);
    EXPECT_LE(Diff(Px(10, 82), underline), 2);
    EXPECT_EQ(Px(3, 82), Opaque(info->activeColor));
    // Glyph in the upper 58 % of each column, caption below 55 %; the active glyph in accent.
    for (int i = 0; i < 4; ++i) {
        const std::uint32_t fill = i == 0   ? Opaque(info->activeColor)
                                   : i == 2 ? Opaque(info->hoverColor)
                                            : Bg();
        const PixelBox glyph = Ink(PixelBox{i * 75 + 1, 41, i * 75 + 74, 65}, fill);
        EXPECT_GT(glyph.right - glyph.left, 8) << i;
        const PixelBox caption = Ink(PixelBox{i * 75 + 1, 65, i * 75 + 74, 80}, fill);
        EXPECT_GT(caption.right - caption.left, 20) << i;
        // Centred: equal margins to within a few pixels.
        EXPECT_NEAR((caption.left + caption.right) / 2.0, i * 75 + 37.5, 3.0) << i;
    }
    // Line across the bar at y = 83 and down the right edge at x = 299: not background.
    EXPECT_NE(Px(150, 83), Bg());
    EXPECT_NE(Px(299, 400), Bg());
    EXPECT_EQ(Px(296, 400), Bg());
    EXPECT_EQ(Px(301, 400), Opaque(kMarker)); // nothing outside the rectangle
    EXPECT_EQ(Px(150, 39), Opaque(kMarker));
    EXPECT_EQ(Px(150, 741), Opaque(kMarker));
}

TEST_F(SidebarFrameTest, EmptyStatesShowGlyphAndMessageWithLineBreaks) {
    // Content 0..299 × 84..740: centre (149.5, 412). Search: the area below the box,
    // 128..740 (centre 434); bookmarks: 124..740 (centre 432).
    struct Case {
        SidebarTab tab;
        float cy;
        int lines;
        const char* name;
    };
    for (const Case c : {Case{SidebarTab::Pages, 412, 2, "empty-pages"},
                         Case{SidebarTab::Outline, 412, 1, "empty-outline"},
                         Case{SidebarTab::Search, 434, 1, "empty-search"},
                         Case{SidebarTab::Bookmarks, 432, 2, "empty-bookmarks"}}) {
        if (sidebar.ActiveTab() != c.tab) SelectTab(c.tab);
        Frame(c.name);
        const int cy = static_cast<int>(c.cy);
        const PixelBox glyph = Ink(PixelBox{100, cy - 40, 200, cy}, Bg());
        EXPECT_GE(glyph.bottom - glyph.top, 6) << c.name;
        EXPECT_NEAR((glyph.left + glyph.right) / 2.0, 149.5, 3.0) << c.name;
        const PixelBox message = Ink(PixelBox{1, cy + 4, 298, cy + 40}, Bg());
        const int height = message.bottom - message.top;
        if (c.lines == 2) {
            EXPECT_GT(height, 22) << c.name;
        } else {
            EXPECT_GT(height, 6) << c.name;
            EXPECT_LT(height, 17) << c.name;
        }
        // Muted text: no ink pixel is brighter than the text colour itself.
        EXPECT_EQ(CountPixels(*ctx.GetDeviceContext(), PixelBox{1, cy + 4, 298, cy + 40},
                              [&](std::uint32_t p) {
                                  return Diff(p, Bg()) >
                                         Diff(Opaque(info->textColor), Bg()) * 3 / 4;
                              }),
                  0)
            << c.name;
    }
    // The search prompt turns into "No matches found" once a query is typed: other ink.
    const PixelBox prompt = Ink(PixelBox{1, 438, 298, 474}, Bg());
    sidebar.FocusSearch();
    TypeQuery(u"zzz");
    Frame("empty-search-nomatch");
    const PixelBox nomatch = Ink(PixelBox{1, 438, 298, 474}, Bg());
    EXPECT_NE(nomatch.right - nomatch.left, prompt.right - prompt.left);
}

TEST_F(SidebarFrameTest, PagesPlaceholderCurrentTintAndThumbnail) {
    sidebar.SetThumbnailSlots(3);
    sidebar.SetCurrentPage(1);
    // Page 0 gets a solid blue bitmap.
    std::vector<std::uint8_t> blue(4 * 4 * 4);
    for (std::size_t i = 0; i < blue.size(); i += 4) {
        blue[i] = 255;
        blue[i + 3] = 255;
    }
    sidebar.SetThumbnailBitmap(0, std::make_shared<Bitmap>(4, 4, 16, blue));
    Wheel(5); // 240 DIPs: box 0 spans 92-240 .. 492-240, box 1 starts at 500-240 = 260
    Frame("pages");
    const float h = 283.0f * 1.414f;
    EXPECT_EQ(Px(150, 100), Argb(255, 0, 0, 255)); // thumbnail of page 0
    EXPECT_EQ(Px(150, 84), Argb(255, 0, 0, 255));  // clipped at the bar
    const int box1Top = static_cast<int>(std::ceil(92 + h + 8 - 240));
    // Current page: tinted ring 3 pixels around its box.
    // accentTintColor is the accent at alpha 0.2.
    const Color tintColour{info->accentColor.r, info->accentColor.g, info->accentColor.b, 0.2f};
    EXPECT_LE(Diff(Px(6, box1Top + 100), Blend(tintColour, Bg())), 2);
    EXPECT_EQ(Px(3, box1Top + 100), Bg()); // outside the ring
    // Placeholder: page colour inside, the page number centred in muted text.
    EXPECT_EQ(Px(20, box1Top + 20), Opaque(PaperColor(CurrentReadingMode())));
    const int mid = box1Top + static_cast<int>(h / 2);
    const PixelBox number =
        Ink(PixelBox{20, mid - 30, 280, mid + 30}, Opaque(PaperColor(CurrentReadingMode())));
    EXPECT_GT(number.bottom - number.top, 5);
    EXPECT_NEAR((number.left + number.right) / 2.0, 8 + 283 / 2.0, 3.0);
    // Nothing below the content: box 2 starts beyond the panel.
    EXPECT_EQ(Px(150, 741), Opaque(kMarker));
}

TEST_F(SidebarFrameTest, OutlineRowsIndentedWithCurrentRowHighlighted) {
    sidebar.SetOutlineRows({OutlineRow{u"Introduction", 0, 0}, OutlineRow{u"Background", 2, 1},
                            OutlineRow{u"Details of the method", 5, 2},
                            OutlineRow{u"A very long title that cannot possibly fit in the "
                                       u"sidebar row and is clipped",
                                       9, 0}});
    sidebar.SetCurrentPage(2);
    SelectTab(SidebarTab::Outline);
    Frame("outline");
    // Row 1 (84 + 28 .. 84 + 56) is current: filled with the active colour across the row.
    EXPECT_EQ(Px(1, 113), Opaque(info->activeColor));
    EXPECT_EQ(Px(297, 138), Opaque(info->activeColor));
    EXPECT_EQ(Px(1, 100), Bg());
    // Text starts at 8 + depth × 16.
    const int startX[] = {8, 24, 40};
    for (int row = 0; row < 3; ++row) {
        const std::uint32_t under = row == 1 ? Opaque(info->activeColor) : Bg();
        const PixelBox ink = Ink(PixelBox{1, 84 + row * 28 + 1, 298, 84 + row * 28 + 27}, under);
        EXPECT_NEAR(ink.left, startX[row], 2) << row;
    }
    // The long title is cut at right - 8.
    const PixelBox longInk = Ink(PixelBox{1, 84 + 3 * 28, 297, 84 + 4 * 28}, Bg());
    EXPECT_LE(longInk.right, 299 - 8 + 1);
    EXPECT_GT(longInk.right, 260);
}

TEST_F(SidebarFrameTest, SearchBoxCaretPlaceholderAndCards) {
    SelectTab(SidebarTab::Search);
    Frame("search-placeholder");
    // Box 8..227 × 92..120 in the content: outline in the border colour when unfocused.
    EXPECT_NE(Px(8, 106), Bg());
    const PixelBox placeholder = Ink(PixelBox{13, 97, 222, 115}, Bg());
    EXPECT_GT(placeholder.right - placeholder.left, 60); // "Search document..."

    sidebar.FocusSearch();
    Frame("search-caret");
    const PixelBox caret = Ink(PixelBox{13, 97, 222, 115}, Bg());
    EXPECT_LT(caret.right - caret.left, 5); // only "|"
    EXPECT_GT(caret.bottom - caret.top, 8);
    const std::uint32_t focusedEdge = Px(150, 92);

    TypeQuery(u"word");
    ASSERT_TRUE(sidebar.SetSearchResults(
        u"word", {Hit(0, u"...a word here..."), Hit(11, u"...another word..."), Hit(12, u"w")}));
    Frame("search-results");
    const PixelBox typed = Ink(PixelBox{13, 97, 222, 115}, Bg());
    EXPECT_GT(typed.right - typed.left, 20);
    EXPECT_EQ(Px(150, 92), focusedEdge); // still focused: accent outline
    // Card 1 at 146 + 48: "Page 12" centred in accent, snippet below at the left.
    const PixelBox label = Ink(PixelBox{14, 194 + 4, 286, 194 + 22}, Bg());
    EXPECT_NEAR((label.left + label.right) / 2.0, 150, 4.0);
    const PixelBox snippet = Ink(PixelBox{14, 194 + 22, 286, 194 + 40}, Bg());
    EXPECT_NEAR(snippet.left, 14, 3);
    // Unfocused again: the box edge changes colour and the caret goes.
    Click(150, 127);
    Frame("search-unfocused");
    EXPECT_NE(Px(150, 92), focusedEdge);
}

TEST_F(SidebarFrameTest, SearchProgressCountTogglesAndTheCurrentCard) {
    SelectTab(SidebarTab::Search);
    sidebar.FocusSearch();
    TypeQuery(u"word");
    ASSERT_TRUE(sidebar.SetSearchResults(u"word", {Hit(0, u"a word"), Hit(3, u"words")}));
    sidebar.SetSearchProgress(1, 4, false);
    Frame("search-progress");
    // The bar under the box (y 122..124, x 8..291): a quarter filled in accent, the rest in
    // the border colour.
    const std::uint32_t filled = Px(20, 122), empty = Px(280, 122);
    EXPECT_NE(filled, empty);
    EXPECT_NE(filled, Bg());
    EXPECT_NE(empty, Bg());
    EXPECT_EQ(Px(70, 122), filled);
    EXPECT_EQ(Px(90, 122), empty);
    // The count under it.
    const PixelBox count = Ink(PixelBox{8, 125, 291, 143}, Bg());
    EXPECT_GT(count.right - count.left, 30); // "2 results"
    const std::uint32_t toggleOff = Px(245, 94);

    // Finished: no bar. A toggle on is filled; the current card is marked.
    sidebar.SetSearchProgress(4, 4, true);
    Click(231, 100);
    sidebar.SetCurrentSearchResult(1);
    Frame("search-current");
    EXPECT_EQ(Px(20, 122), Bg());
    EXPECT_EQ(Px(280, 122), Bg());
    EXPECT_NE(Px(245, 94), toggleOff);
    EXPECT_NE(Px(150, 194 + 42), Bg()); // card 1 is filled as the current one...
    EXPECT_EQ(Px(150, 146 + 42), Bg()); // ...card 0 is not
}

TEST_F(SidebarFrameTest, BookmarksButtonStatesAndRows) {
    sidebar.SetThumbnailSlots(5); // a document of five pages
    SelectTab(SidebarTab::Bookmarks);
    sidebar.SetCurrentPage(4);
    Frame("bookmarks-empty");
    const std::uint32_t idleButton = Px(20, 104);
    EXPECT_EQ(idleButton, Bg());
    sidebar.ToggleBookmark(4);
    sidebar.ToggleBookmark(1);
    sidebar.SetBookmarks({Bookmark{1, u"Page 2", 1}, Bookmark{4, u"Methods", 2}});
    Frame("bookmarks");
    // Current page bookmarked: the button is filled with the active colour.
    EXPECT_EQ(Px(20, 104), Opaque(info->activeColor));
    // Row 0 (page 1) at 124, row 1 (page 4, current) at 170: card 8..291, filled active.
    EXPECT_EQ(Px(100, 124 + 2), Bg());
    EXPECT_EQ(Px(100, 170 + 2), Opaque(info->activeColor));
    // Accent bar 8..11 × y + 4 .. y + 38.
    EXPECT_LE(Diff(Px(9, 124 + 20), Blend(info->accentColor, Bg())), 2);
    EXPECT_LE(Diff(Px(9, 170 + 20), Blend(info->accentColor, Opaque(info->activeColor))), 2);
    // Page line, label line and the remove glyph at 267..287.
    EXPECT_GT(Ink(PixelBox{18, 124 + 4, 263, 124 + 20}, Bg()).right, 30);
    EXPECT_GT(Ink(PixelBox{18, 124 + 20, 263, 124 + 40}, Bg()).right, 30);
    const PixelBox cross = Ink(PixelBox{265, 124 + 4, 290, 124 + 24}, Bg());
    EXPECT_GE(cross.left, 266);
    EXPECT_GT(cross.right - cross.left, 3);
}

} // namespace

// A thumbnail keeps its page's shape in its box: a landscape slide is fitted and centred, not
// squeezed into the portrait box.
TEST(SidebarThumbnails, KeepTheirPagesShape) {
    const RectF box{8, 100, 291, 500}; // 283 x 400
    const struct {
        int w, h;
        RectF expected;
    } cases[] = {
        {200, 150, RectF{8, 194, 291, 406}},   // landscape 4:3: full width, centred
        {283, 400, RectF{8, 100, 291, 500}},   // the box's own shape: the box
        {100, 400, RectF{100, 100, 200, 500}}, // narrower than the box: full height, centred
    };
    for (const auto& c : cases) {
        const Bitmap bitmap(c.w, c.h, c.w * 4,
                            std::vector<std::uint8_t>(static_cast<std::size_t>(c.w * c.h * 4)));
        const RectF r = Sidebar::FitInside(box, bitmap);
        EXPECT_NEAR(r.left, c.expected.left, 1.0f) << c.w << "x" << c.h;
        EXPECT_NEAR(r.top, c.expected.top, 1.0f);
        EXPECT_NEAR(r.right, c.expected.right, 1.0f);
        EXPECT_NEAR(r.bottom, c.expected.bottom, 1.0f);
    }
}

// The page list follows the reader: when the current page changes, its thumbnail is scrolled
// into view at the next draw; scrolling the list by hand afterwards is left alone.
TEST_F(SidebarFrameTest, OnlyAThumbnailOnViewRepaints) {
    // Thumbnails of a long document keep arriving in the background; a repaint of the whole
    // window for each one out of sight would cost every key and scroll its frames.
    sidebar.SetThumbnailSlots(40);
    Frame("arrivals");
    auto make = [] {
        return std::make_shared<Bitmap>(2, 2, 8, std::vector<std::uint8_t>(16, 255));
    };
    struct Case {
        int page;
        bool repaints;
    };
    for (const Case c : {Case{0, true}, Case{1, true}, Case{30, false}, Case{39, false}}) {
        const int before = invalidations;
        EXPECT_TRUE(sidebar.SetThumbnailBitmap(c.page, make()));
        EXPECT_EQ(invalidations, before + (c.repaints ? 1 : 0)) << c.page;
    }
    // Scrolled down to row 30, that row repaints and row 0 does not.
    sidebar.SetCurrentPage(30);
    Frame("arrivals-30");
    int before = invalidations;
    sidebar.SetThumbnailBitmap(30, make());
    EXPECT_EQ(invalidations, before + 1);
    before = invalidations;
    sidebar.SetThumbnailBitmap(0, make());
    EXPECT_EQ(invalidations, before);
    // Another tab on view: no thumbnail shows.
    sidebar.SelectTab(SidebarTab::Outline);
    Frame("arrivals-outline");
    before = invalidations;
    sidebar.SetThumbnailBitmap(30, make());
    EXPECT_EQ(invalidations, before);
}

TEST_F(SidebarFrameTest, ThumbnailsOutOfDateAreAskedForAgainAndDrawnUntilReplaced) {
    // After a mode change the thumbnails on view are made again in the new mode; until each
    // arrives its old one stays on screen instead of a blank placeholder.
    std::vector<int> asked;
    int askedWidth = 0, askedHeight = 0;
    sidebar.onThumbnailsWanted = [&](std::vector<int> pages, int width, int height) {
        asked = std::move(pages);
        askedWidth = width;
        askedHeight = height;
    };
    sidebar.SetThumbnailSlots(40);
    Frame("stale-first");
    ASSERT_FALSE(asked.empty());
    const std::vector<int> first = asked;
    auto make = [&] {
        return std::make_shared<Bitmap>(
            askedWidth, askedHeight, askedWidth * 4,
            std::vector<std::uint8_t>(static_cast<std::size_t>(askedWidth) * askedHeight * 4, 200));
    };
    for (const int page : first)
        sidebar.SetThumbnailBitmap(page, make());
    asked = {1000};
    Frame("stale-made");                      // the same rows, all made: nothing asked again
    EXPECT_EQ(asked, std::vector<int>{1000}); // not raised again for the same rows

    const Bitmap* before = sidebar.ThumbnailSlots()[0].bitmap.get();
    sidebar.ThumbnailsOutOfDate();
    Frame("stale-after-mode");
    EXPECT_EQ(asked, first); // every held thumbnail again, the rows on view first
    EXPECT_EQ(sidebar.ThumbnailSlots()[0].bitmap.get(), before); // still drawn meanwhile
    sidebar.SetThumbnailBitmap(0, make());
    EXPECT_FALSE(sidebar.ThumbnailSlots()[0].stale);
    EXPECT_TRUE(sidebar.ThumbnailSlots()[1].stale);
}

TEST_F(SidebarFrameTest, ThumbnailsAskedForAheadAreWhatTheFirstDrawWouldAskFor) {
    // A document's first thumbnails are asked for before the window's first frame, so that they
    // render while it is still to come. The wish must be the one the draw makes (the same rows
    // and size), or the first frame would ask again and the thumbnails on view would be late.
    struct Wish {
        std::vector<int> pages;
        int width = 0, height = 0;
        int raised = 0;
    };
    auto listen = [this](Wish& wish) {
        sidebar.onThumbnailsWanted = [&wish](std::vector<int> pages, int width, int height) {
            wish.pages = std::move(pages);
            wish.width = width;
            wish.height = height;
            ++wish.raised;
        };
    };
    struct Case {
        const char* name;
        int currentPage; // the page the document opens at (the list scrolls to it)
    };
    for (const Case c : {Case{"first page", 0}, Case{"page 30", 30}}) {
        SCOPED_TRACE(c.name);
        // What the first draw asks for, with nothing asked ahead.
        Sidebar drawn;
        drawn.Init(&ctx);
        drawn.SetThumbnailSlots(40);
        drawn.SetCurrentPage(c.currentPage);
        Wish byDraw;
        drawn.onThumbnailsWanted = [&byDraw](std::vector<int> pages, int width, int height) {
            byDraw.pages = std::move(pages);
            byDraw.width = width;
            byDraw.height = height;
            ++byDraw.raised;
        };
        ctx.BeginFrame();
        drawn.Draw(ctx.GetDeviceContext(), rect);
        ASSERT_EQ(ctx.EndFrame(), kOk);
        ASSERT_EQ(byDraw.raised, 1);
        ASSERT_FALSE(byDraw.pages.empty());

        Wish ahead;
        listen(ahead);
        sidebar.SetThumbnailSlots(40);
        sidebar.SetCurrentPage(c.currentPage);
        sidebar.AskForThumbnailsAhead(rect);
        EXPECT_EQ(ahead.raised, 1);
        EXPECT_EQ(ahead.pages, byDraw.pages);
        EXPECT_EQ(ahead.pages.front(), byDraw.pages.front());
        EXPECT_EQ(ahead.width, byDraw.width);
        EXPECT_EQ(ahead.height, byDraw.height);
        // The first frame then shows those rows and does not ask again.
        Frame("ahead");
        EXPECT_EQ(ahead.raised, 1);
    }

    // Another tab on view: no thumbnail shows, none is asked for.
    Wish other;
    listen(other);
    sidebar.SetThumbnailSlots(40);
    sidebar.SelectTab(SidebarTab::Outline);
    sidebar.AskForThumbnailsAhead(rect);
    EXPECT_EQ(other.raised, 0);
}

TEST_F(SidebarFrameTest, TheCurrentPagesThumbnailIsScrolledIntoView) {
    sidebar.SetThumbnailSlots(40);
    Frame("follow-start");
    EXPECT_FLOAT_EQ(sidebar.ScrollOffset(), 0.0f);
    sidebar.SetCurrentPage(20);
    Frame("follow-20");
    const float step = SidebarLayout::kMargin + 283.0f * SidebarLayout::kThumbAspect;
    // Box 20 ends at 8 + 20 * step + 400 DIPs below the content top: just in view now.
    EXPECT_GT(sidebar.ScrollOffset(), 19.0f * step);
    EXPECT_LT(sidebar.ScrollOffset(), 21.0f * step);
    const float followed = sidebar.ScrollOffset();
    Wheel(-3); // the reader scrolls the list back a little: it stays there
    Frame("follow-wheel");
    EXPECT_LT(sidebar.ScrollOffset(), followed);
    sidebar.SetCurrentPage(2); // far above: brought back into view
    Frame("follow-2");
    EXPECT_LE(sidebar.ScrollOffset(), 2.0f * step + 0.5f);
}
