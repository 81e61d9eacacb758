// SidebarLayout: the sidebar's boxes, rows and click targets, computed from the panel
// rectangle, `dpr` and the scroll offset. Drawing measures from the content rectangle (which
// stops one pixel short of the panel's right edge, at the border line); clicks measure from
// the panel rectangle itself. UI thread (pure).
#include "ui/SidebarLayout.h"

#include <algorithm>

namespace Quillmere {

namespace {

// Row index for an offset below a list's first row; truncation, as the offset is never
// negative where it is used.
int RowIndex(float offset, float rowHeight) {
    // A negative offset has to be refused before the cast: truncation goes towards zero, so -0.5
    // would otherwise become row 0. The height test keeps a panel too narrow to have rows from
    // dividing by zero.
    if (offset < 0.0f || rowHeight <= 0.0f) return -1;
    return static_cast<int>(offset / rowHeight);
}

bool ValidIndex(int index, int count) {
    return index >= 0 && index < count;
}

} // namespace

// A scale that is not above zero becomes 1, because MaxScroll divides by it. The scroll offset is
// taken as given, not clamped; MaxScroll supplies the limit to hold it to.
SidebarLayout::SidebarLayout(const RectF& rect, float dpr, float scroll)
    : rect(rect), s(dpr > 0.0f ? dpr : 1.0f), scroll(scroll) {}

// --- Tab bar --------------------------------------------------------------------------------

RectF SidebarLayout::TabBar() const {
    return RectF{rect.left, rect.top, rect.right, rect.top + kTabBarHeight * s};
}

// Both edges come from the same multiplication, so one column's right is the next one's left and
// no rounding gap opens. With four tabs in a 300-pixel panel, tab 2 spans 150 to 225.
RectF SidebarLayout::TabColumn(int tab) const {
    const RectF bar = TabBar();
    const float width = bar.Width() / kSidebarTabCount;
    return RectF{bar.left + tab * width, bar.top, bar.left + (tab + 1) * width, bar.bottom};
}

// Only the height is tested here. A point beside the bar gets the nearest end column, so the
// caller must first rule out points outside the panel.
int SidebarLayout::TabAt(PointF p) const {
    const RectF bar = TabBar();
    if (p.y < bar.top || p.y >= bar.bottom) return -1;
    const float width = bar.Width() / kSidebarTabCount;
    if (width <= 0.0f) return -1;
    const int column = static_cast<int>((p.x - bar.left) / width);
    // A point exactly on the bar's right edge divides to kSidebarTabCount, one past the last
    // column; the clamp brings it back.
    return std::clamp(column, 0, kSidebarTabCount - 1);
}

// The border is one physical pixel at every scale, so the 1 is not multiplied by `s`.
RectF SidebarLayout::Content() const {
    return RectF{rect.left, ContentTop(), rect.right - 1.0f, rect.bottom};
}

// --- Pages ----------------------------------------------------------------------------------

float SidebarLayout::ThumbWidth() const {
    return Content().Width() - 2.0f * kMargin * s;
}

float SidebarLayout::ThumbHeight() const {
    return ThumbWidth() * kThumbAspect;
}

// The box is computed for any index, on view or not; scrolled rows get a top above the content.
RectF SidebarLayout::ThumbBox(int index) const {
    const RectF content = Content();
    const float x = content.left + kMargin * s;
    const float y = content.top + kMargin * s - ScrollPx() + index * ThumbStep();
    return RectF{x, y, x + ThumbWidth(), y + ThumbHeight()};
}

// Turns the point into an offset within the unscrolled list, then finds the row by division.
// Neither x nor the content's top edge is tested: once the list is scrolled, a point on the tab
// bar can match a hidden row, so tab clicks must be handled first.
int SidebarLayout::ThumbAt(PointF p, int count) const {
    const float offset = ScrollPx() + p.y - ContentTop();
    const float step = ThumbStep();
    const int index = RowIndex(offset, step);
    if (!ValidIndex(index, count)) return -1;
    // A row starts with its margin and the box follows, so a point in the space between two
    // thumbnails hits neither.
    const float first = index * step + kMargin * s;
    if (offset < first || offset > first + ThumbHeight()) return -1;
    return index;
}

// --- Outline --------------------------------------------------------------------------------

float SidebarLayout::OutlineRowTop(int index) const {
    return Content().top - ScrollPx() + index * kOutlineRowHeight * s;
}

RectF SidebarLayout::OutlineRow(int index) const {
    const RectF content = Content();
    const float y = OutlineRowTop(index);
    return RectF{content.left, y, content.right, y + kOutlineRowHeight * s};
}

// Depth moves only the left edge, so a deeper entry has less room for its text.
RectF SidebarLayout::OutlineTextRect(int index, int depth) const {
    const RectF row = OutlineRow(index);
    return RectF{row.left + kMargin * s + depth * kOutlineIndent * s, row.top,
                 row.right - kMargin * s, row.bottom};
}

// As in ThumbAt, a point above the content is not turned away once the list is scrolled.
int SidebarLayout::OutlineRowAt(PointF p, int count) const {
    const int index = RowIndex(ScrollPx() + p.y - ContentTop(), kOutlineRowHeight * s);
    return ValidIndex(index, count) ? index : -1;
}

// --- Search ---------------------------------------------------------------------------------

namespace {
constexpr int kSearchToggleCount = 2;
}

RectF SidebarLayout::SearchBoxDrawn() const {
    const RectF content = Content();
    // Each toggle reserves its own width plus the gap before it, which puts the last toggle's
    // right edge exactly at the content's right margin.
    const float toggles = kSearchToggleCount * (kSearchToggleSize + kSearchToggleGap) * s;
    return RectF{content.left + kMargin * s, content.top + kSearchBoxTop * s,
                 content.right - kMargin * s - toggles, content.top + kSearchBoxBottom * s};
}

// Repeats the arithmetic of SearchBoxDrawn from the panel's edge, so it reaches one pixel further
// right; change both together.
bool SidebarLayout::InSearchBox(PointF p) const {
    const float ct = ContentTop();
    const float toggles = kSearchToggleCount * (kSearchToggleSize + kSearchToggleGap) * s;
    return p.x >= rect.left + kMargin * s && p.x < rect.right - kMargin * s - toggles &&
           p.y >= ct + kSearchBoxTop * s && p.y < ct + kSearchBoxBottom * s;
}

RectF SidebarLayout::SearchToggle(int which) const {
    const RectF box = SearchBoxDrawn();
    const float left = box.right + kSearchToggleGap * s +
                       static_cast<float>(which) * (kSearchToggleSize + kSearchToggleGap) * s;
    return RectF{left, box.top, left + kSearchToggleSize * s, box.bottom};
}

// Tests the drawn boxes themselves, so a click in the gap beside a toggle gives -1.
int SidebarLayout::SearchToggleAt(PointF p) const {
    for (int i = 0; i < kSearchToggleCount; ++i) {
        const RectF t = SearchToggle(i);
        if (p.x >= t.left && p.x < t.right && p.y >= t.top && p.y < t.bottom) return i;
    }
    return -1;
}

RectF SidebarLayout::SearchProgressBar() const {
    const RectF box = SearchBoxDrawn();
    const float top = box.bottom + 2.0f * s;
    return RectF{box.left, top, SearchToggle(kSearchToggleCount - 1).right, top + 2.0f * s};
}

// Runs from 5 to 23 DIPs below the search box (2 of space, a 2-high bar, 1 more of space, then 18
// for the text). kSearchResultsOffset has to leave room for that, or the cards would start under
// this line.
RectF SidebarLayout::SearchStatusLine() const {
    const RectF bar = SearchProgressBar();
    return RectF{bar.left, bar.bottom + 1.0f * s, bar.right, bar.bottom + 19.0f * s};
}

RectF SidebarLayout::SearchResultArea() const {
    const RectF content = Content();
    return RectF{content.left, content.top + kSearchResultsOffset * s, content.right,
                 content.bottom};
}

float SidebarLayout::SearchRowTop(int index) const {
    return SearchResultArea().top - ScrollPx() + index * kSearchRowHeight * s;
}

RectF SidebarLayout::SearchCard(int index) const {
    const RectF area = SearchResultArea();
    const float y = SearchRowTop(index);
    return RectF{area.left + kMargin * s, y, area.right - kMargin * s, y + kSearchCardHeight * s};
}

// Any x matches, as does space left below a card within its row.
int SidebarLayout::SearchResultAt(PointF p, int count) const {
    const float first = ContentTop() + kSearchResultsOffset * s;
    // Scrolled rows continue behind the search box. With 100 pixels scrolled, a point 30 above the
    // list has offset 70, which RowIndex would accept, so it is refused here.
    if (p.y < first) return -1;
    const int index = RowIndex(ScrollPx() + p.y - first, kSearchRowHeight * s);
    return ValidIndex(index, count) ? index : -1;
}

// --- Bookmarks ------------------------------------------------------------------------------

RectF SidebarLayout::BookmarkButtonDrawn() const {
    const RectF content = Content();
    return RectF{content.left + kMargin * s, content.top + 6.0f * s, content.right - kMargin * s,
                 content.top + 34.0f * s};
}

// The 6 and 34 must stay equal to those in BookmarkButtonDrawn, or the button would react beside
// where it is drawn.
bool SidebarLayout::InBookmarkButton(PointF p) const {
    const float ct = ContentTop();
    return p.x >= rect.left + kMargin * s && p.x < rect.right - kMargin * s &&
           p.y >= ct + 6.0f * s && p.y < ct + 34.0f * s;
}

RectF SidebarLayout::BookmarkListArea() const {
    const RectF content = Content();
    return RectF{content.left, content.top + kBookmarkListOffset * s, content.right,
                 content.bottom};
}

float SidebarLayout::BookmarkRowTop(int index) const {
    return BookmarkListArea().top - ScrollPx() + index * kBookmarkRowHeight * s;
}

RectF SidebarLayout::BookmarkCard(int index) const {
    const RectF area = BookmarkListArea();
    const float y = BookmarkRowTop(index);
    return RectF{area.left + kMargin * s, y, area.right - kMargin * s, y + kBookmarkCardHeight * s};
}

// A square of 20 DIPs, 12 in from the right edge; BookmarkAt repeats these numbers for clicks.
RectF SidebarLayout::BookmarkRemoveGlyph(int index) const {
    const RectF area = BookmarkListArea();
    const float y = BookmarkRowTop(index);
    return RectF{area.right - 32.0f * s, y + 4.0f * s, area.right - 12.0f * s, y + 24.0f * s};
}

BookmarkRowHit SidebarLayout::BookmarkAt(PointF p, int count) const {
    const float first = ContentTop() + kBookmarkListOffset * s;
    if (p.y < first) return {};
    const int index = RowIndex(p.y - first + ScrollPx(), kBookmarkRowHeight * s);
    if (!ValidIndex(index, count)) return {};
    const float rowTop = first + index * kBookmarkRowHeight * s - ScrollPx();
    // Measured from the panel's edge, the target lies one pixel right of the drawn glyph: at scale
    // 1 with the panel ending at 300, the glyph covers 267 to 287 and clicks count from 268 up to
    // 288. Elsewhere in the row, the hit carries the index with `remove` false.
    const bool remove = p.x >= rect.right - 32.0f * s && p.x < rect.right - 12.0f * s &&
                        p.y >= rowTop + 4.0f * s && p.y < rowTop + 24.0f * s;
    return BookmarkRowHit{index, remove};
}

// --- Scrolling ------------------------------------------------------------------------------

float SidebarLayout::MaxScroll(SidebarTab tab, int itemCount) const {
    if (itemCount <= 0) return 0.0f;
    const RectF content = Content();
    float extent = 0.0f;  // height of the scrolled list, pixels
    float visible = 0.0f; // height of the area it scrolls in, pixels
    switch (tab) {
    case SidebarTab::Pages:
        extent = kMargin * s + itemCount * ThumbStep(); // the last box keeps its margin below
        visible = content.Height();
        break;
    case SidebarTab::Outline:
        extent = itemCount * kOutlineRowHeight * s;
        visible = content.Height();
        break;
    case SidebarTab::Search:
        extent = itemCount * kSearchRowHeight * s;
        // The search box and status line stay put, so only the area below them counts as visible.
        visible = SearchResultArea().Height();
        break;
    case SidebarTab::Bookmarks:
        extent = itemCount * kBookmarkRowHeight * s;
        visible = BookmarkListArea().Height();
        break;
    }
    // A panel shorter than its fixed parts gives a negative visible height, which would lengthen
    // the scroll range if not raised to 0. The outer max gives 0 when the whole list fits.
    return std::max(0.0f, (extent - std::max(0.0f, visible)) / s);
}

} // namespace Quillmere
