// SidebarLayout: the sidebar's geometry for one panel rectangle, device pixel ratio and scroll
// offset: the tab bar and its columns, the boxes and rows of each tab, which of them a point
// falls on, and how far each tab may scroll. Pure values used on the UI thread. Rectangles and
// points are physical pixels of the client area; lengths are DIPs times `dpr`; the scroll offset
// is in DIPs.
#pragma once

#include "render/Geometry.h"

#include <cstdint>

namespace Quillmere {

enum class SidebarTab : std::uint8_t { Pages = 0, Outline = 1, Search = 2, Bookmarks = 3 };
inline constexpr int kSidebarTabCount = 4;

// What a click on a bookmark row reached.
struct BookmarkRowHit {
    int index = -1;      // row, -1 for none
    bool remove = false; // the remove glyph rather than the row itself
};

class SidebarLayout {
  public:
    // Lengths in DIPs.
    static constexpr float kTabBarHeight = 44.0f;
    static constexpr float kMargin = 8.0f;        // around thumbnails, cards and boxes
    static constexpr float kThumbAspect = 1.414f; // every thumbnail box is w × 1.414 w
    static constexpr float kOutlineRowHeight = 28.0f;
    static constexpr float kOutlineIndent = 16.0f; // per depth level
    static constexpr float kSearchBoxTop = 8.0f;
    static constexpr float kSearchBoxBottom = 36.0f;
    static constexpr float kSearchToggleSize = 28.0f; // the case and whole-word toggles
    static constexpr float kSearchToggleGap = 4.0f;
    static constexpr float kSearchResultsOffset = 62.0f; // below the box, its bar and its count
    static constexpr float kSearchRowHeight = 48.0f;
    static constexpr float kSearchCardHeight = 44.0f;
    static constexpr float kBookmarkListOffset = 40.0f; // rows start below the button
    static constexpr float kBookmarkRowHeight = 46.0f;
    static constexpr float kBookmarkCardHeight = 42.0f;
    // One wheel notch (120 units of delta) moves the content this far.
    static constexpr float kWheelNotch = 48.0f;

    SidebarLayout(const RectF& rect, float dpr, float scroll);

    float S() const { return s; }
    const RectF& Panel() const { return rect; }
    // Scroll offset in physical pixels.
    float ScrollPx() const { return s * scroll; }

    // --- Tab bar --------------------------------------------------------------------------
    RectF TabBar() const;
    // Column i of the four equal columns of the bar.
    RectF TabColumn(int tab) const;
    // The tab whose column holds `p` when p lies in the bar's height, else -1. `p` must be
    // inside the panel.
    int TabAt(PointF p) const;

    // Area the active tab draws in: below the bar, left of the 1-pixel border line.
    RectF Content() const;
    // Top of the content in the click rules (the bar's bottom).
    float ContentTop() const { return rect.top + kTabBarHeight * s; }

    // --- Pages ----------------------------------------------------------------------------
    float ThumbWidth() const;
    float ThumbHeight() const;
    float ThumbStep() const { return ThumbHeight() + kMargin * s; }
    RectF ThumbBox(int index) const;
    // The slot whose thumbnail (both vertical ends inclusive) holds `p`; -1 for the gaps
    // between thumbnails and beyond the last.
    int ThumbAt(PointF p, int count) const;

    // --- Outline --------------------------------------------------------------------------
    float OutlineRowTop(int index) const;
    RectF OutlineRow(int index) const;                 // the full row
    RectF OutlineTextRect(int index, int depth) const; // indented by depth
    int OutlineRowAt(PointF p, int count) const;

    // --- Search ---------------------------------------------------------------------------
    RectF SearchBoxDrawn() const;     // the box as drawn, in the content rectangle
    bool InSearchBox(PointF p) const; // the box as clicked, in the panel rectangle
    // The two toggles right of the box, 0 matching case and 1 whole words; drawn and clicked
    // alike. SearchToggleAt gives the toggle under `p`, or -1.
    RectF SearchToggle(int which) const;
    int SearchToggleAt(PointF p) const;
    // The thin bar under the box that fills while pages are being searched, and the line
    // under it that counts the hits.
    RectF SearchProgressBar() const;
    RectF SearchStatusLine() const;
    RectF SearchResultArea() const;
    float SearchRowTop(int index) const;
    RectF SearchCard(int index) const;
    // The result row under `p` (rows are 48 DIPs apart, the cards 44 high); -1 above the
    // result area or past the last row.
    int SearchResultAt(PointF p, int count) const;

    // --- Bookmarks ------------------------------------------------------------------------
    RectF BookmarkButtonDrawn() const;
    bool InBookmarkButton(PointF p) const;
    RectF BookmarkListArea() const;
    float BookmarkRowTop(int index) const;
    RectF BookmarkCard(int index) const;
    RectF BookmarkRemoveGlyph(int index) const; // as drawn
    BookmarkRowHit BookmarkAt(PointF p, int count) const;

    // --- Scrolling ------------------------------------------------------------------------
    // How far (DIPs) the content of `tab` holding `itemCount` entries can scroll before its end
    // reaches the bottom of the panel; 0 when it fits.
    float MaxScroll(SidebarTab tab, int itemCount) const;

  private:
    RectF rect;
    float s;
    float scroll;
};

} // namespace Quillmere
