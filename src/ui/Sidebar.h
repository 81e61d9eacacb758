// Sidebar: the panel on the window's left edge with four tabs (page thumbnails, outline,
// search, bookmarks). Owns the thumbnail slots, outline rows, search query and result list and
// the open document's bookmarks; draws itself into the rectangle the window gives it and turns
// clicks, wheel turns, characters and the search box's keys into callbacks. UI thread only.
// Rectangles and points are physical client pixels; lengths are DIPs times `dpr`; the scroll
// offset is in DIPs; page indices are 0-based.
//
// The window calls:
//  - Init(context) in its creation handler and again after a DPI change;
//  - Draw(dc, sidebarRect) from its paint handler while the sidebar is shown;
//  - OnLButtonDown / UpdateHover / ClearHover / OnWheel from its pointer handlers with
//    `sidebarRect`; OnChar and OnKeyDown (Backspace, Escape) from its keyboard handlers while
//    the sidebar is shown; FocusSearch for Ctrl+F and "find"; ToggleBookmark for Ctrl+Shift+B,
//    "bookmark" and the toolbar;
//  - the setters when a document opens (SetThumbnailSlots, SetOutlineRows, SetBookmarks), when
//    a thumbnail arrives (SetThumbnailBitmap), when search results arrive (SetSearchResults)
//    and when the page view reports a new current page (SetCurrentPage).
// Every visible change asks for a repaint through onInvalidate.
#pragma once

#include "document/Color.h"
#include "document/TextTypes.h"
#include "notes/Bookmark.h"
#include "render/Geometry.h"
#include "render/TextFormat.h"
#include "ui/KeyCodes.h"
#include "ui/OutlineRows.h"
#include "ui/SidebarLayout.h"
#include "ui/TextField.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Quillmere {

class Bitmap;
class Brush;
class D2DContext;
class DeviceContext;

// One page's thumbnail place; `bitmap` stays null until the page's thumbnail arrives.
struct ThumbnailSlot {
    int page = 0;
    std::shared_ptr<Bitmap> bitmap;
    // Made in colours no longer shown (another reading mode or picture rule): still drawn
    // until its replacement arrives, and asked for again.
    bool stale = false;
};

// One search hit as the result list shows it: page, snippet, and the hit's box in page points.
struct SidebarSearchResult {
    int page = 0;
    std::u16string context;
    PageRect rect;
};

inline constexpr char16_t kSearchPlaceholder[] = u"Search document...";

class Sidebar {
  public:
    // Navigate to a page (the window wires it to the page view's GoToPage; -1 comes from an
    // outline entry without a target and is ignored there).
    std::function<void(int page)> onNavigate;
    // A result card was clicked: its index in the list, its page and the hit's box. When unset,
    // a result click navigates through onNavigate instead.
    std::function<void(int index, int page, const PageRect& rect)> onSearchResult;
    // The query changed (a character typed or removed); the whole query each time.
    std::function<void(const std::u16string& query)> onQueryChanged;
    // The bookmark list changed; the window saves the sidecar file.
    std::function<void()> onBookmarksChanged;
    // Something visible changed.
    std::function<void()> onInvalidate;

    Sidebar();
    ~Sidebar();
    Sidebar(const Sidebar&) = delete;
    Sidebar& operator=(const Sidebar&) = delete;

    // Binds the context (not owned), copies its `dpr` and makes the text formats at that scale.
    void Init(D2DContext* context);
    // Draws the whole sidebar into `rect`. Also brings the scroll offset back within the active
    // tab's content, which may have shrunk (fewer results, a narrower window) since the last
    // frame. Skips everything without a context.
    void Draw(DeviceContext* dc, const RectF& rect);
    // Raises onThumbnailsWanted for the rows the Pages tab will show in `rect`, as its next
    // draw would, so that a document's first thumbnails render while the window's first
    // frame is still to come. Nothing when another tab is active.
    void AskForThumbnailsAhead(const RectF& rect);
    // The pages of the thumbnail rows the last frame showed whose thumbnails are missing or
    // in colours since left (none when no thumbnails were drawn).
    std::vector<int> OutOfDateThumbnailsOnView() const;

    // --- Input ------------------------------------------------------------------------------
    // True when consumed; false outside `rect`, outside every row and on empty lists.
    bool OnLButtonDown(PointF point, const RectF& rect);
    void UpdateHover(PointF point, const RectF& rect);
    void ClearHover(); // pointer left the window
    // Raw wheel delta (120 per notch, positive away from the user): 48 DIPs per notch, kept
    // between 0 and the end of the active tab's content inside `rect`.
    void OnWheel(int delta, const RectF& rect);
    // A typed character: appended to the query (and onQueryChanged raised) only when the
    // Search tab is active, the box focused and ch >= U+0020.
    bool OnChar(char16_t ch);
    // The focused search box's keys: Escape empties it, its results and lets go of the focus;
    // the editing keys (TextField: Backspace, Delete, Home, End, Left, Right, with Shift to
    // select, Ctrl+A) act on the query, raising onQueryChanged when its text changed. True when
    // consumed; false when the box is not focused or the key is not one of these.
    bool OnKeyDown(int key, KeyModifiers mods = kModNone);
    void FocusSearch();

    // --- Bookmarks --------------------------------------------------------------------------
    // Removes the page's bookmark when it has one, else adds "Page N" stamped with the tick
    // count and keeps the list in page order. Raises onBookmarksChanged either way.
    void ToggleBookmark(int page);
    // Removes the page's bookmark; onBookmarksChanged only when something was removed.
    void RemoveBookmark(int page);
    // Replaces the list (sidecar loader); raises nothing. Bookmarks on pages the document does
    // not have are kept as they are (and so saved back unchanged): their rows read "page
    // unknown" and do not navigate.
    void SetBookmarks(std::vector<Bookmark> list);
    const std::vector<Bookmark>& Bookmarks() const { return bookmarks; }
    bool IsBookmarked(int page) const;
    // The open document's page count: one thumbnail slot per page (0 with no document).
    int PageCount() const { return static_cast<int>(thumbnails.size()); }
    // The first line of a bookmark's row: "Page N" (1-based) for a page of the document, else
    // "page unknown".
    std::u16string BookmarkPageLabel(int page) const;

    // --- Thumbnails ---------------------------------------------------------------------------
    // Bytes of thumbnail bitmaps the sidebar holds at most (thumbnails far from the rows on
    // view are dropped beyond it, and made again when the reader scrolls back to them).
    static constexpr std::uint64_t kThumbnailBudget = std::uint64_t{8} << 20;
    // Raised by Draw (Pages tab) when the rows on view or the thumbnail size changed: the
    // pages whose thumbnails are missing, the rows on view first, then rows further out as long
    // as everything held fits kThumbnailBudget; each thumbnail `width` × `height` pixels, the
    // size it is drawn at.
    std::function<void(std::vector<int> pages, int width, int height)> onThumbnailsWanted;
    std::uint64_t ThumbnailBytes() const { return thumbnailBytes; }

    // --- Content set by the window ------------------------------------------------------------
    // One empty slot per page, in page order (a document opened).
    void SetThumbnailSlots(int pageCount);
    // The slot of `page` takes the bitmap, dropping the one it held; without such a slot the
    // bitmap is dropped here (the document changed meanwhile). Returns whether a slot took it.
    bool SetThumbnailBitmap(int page, std::shared_ptr<Bitmap> bitmap);
    // The reading mode or the picture rule changed: every thumbnail held is made again, the
    // rows on view first, each drawn in its old colours until its new one arrives.
    void ThumbnailsOutOfDate();
    const std::vector<ThumbnailSlot>& ThumbnailSlots() const { return thumbnails; }
    void SetOutlineRows(std::vector<OutlineRow> rows);
    const std::vector<OutlineRow>& OutlineRows() const { return outlineRows; }
    // Results of the search for `query`. They replace the list (scroll back to 0) only while
    // `query` is still the box's query; results for any other query (the box was cleared with
    // Escape, or edited meanwhile) are refused and false is returned, so that the caller does
    // not hand them to the page view either.
    bool SetSearchResults(const std::u16string& query, const std::vector<SearchResult>& results);
    // More results of the same search, added after those shown (the scroll stays). Refused,
    // as SetSearchResults, for a query that is not the box's.
    bool AppendSearchResults(const std::u16string& query, const std::vector<SearchResult>& more);
    // How far the search of the box's query has got: `searched` of `total` pages; `finished`
    // once every page was searched. The bar under the box fills while it is not finished.
    void SetSearchProgress(int searched, int total, bool finished);
    // The hit the page view shows as current (F3, a click), -1 for none: its card is marked,
    // scrolled into view at the next draw, and counted in the status line ("37 of 398").
    void SetCurrentSearchResult(int index);
    int CurrentSearchResult() const { return currentResult; }
    // The line under the box: "" with no query, "Searching..." before the first hit,
    // "398 results" (or "1 result"), "37 of 398" with a current hit; "No matches found" only
    // shows as the empty list's message.
    std::u16string SearchStatusText() const;
    bool IsSearching() const { return !query.Text().empty() && !searchFinished; }
    // The case and whole-word toggles beside the box, both off at first. A click on either
    // flips it and raises onQueryChanged with the box's query so the search runs again.
    const SearchOptions& GetSearchOptions() const { return searchOptions; }
    // Empties the result list (an empty query).
    void ClearSearchResults();
    // Another document was opened: the search text, its results and the box's focus go, and the
    // list scrolls back to its top (the tab stays).
    void ResetForNewDocument();
    const std::vector<SidebarSearchResult>& SearchResults() const { return searchResults; }
    // The page the reader is on: its thumbnail is marked and, at the next draw, scrolled into
    // view when it is out of sight (the list follows the reader).
    void SetCurrentPage(int page);
    // Where a thumbnail bitmap is drawn in its box: its own shape, fitted and centred.
    static RectF FitInside(const RectF& box, const Bitmap& bitmap);

    // --- State ----------------------------------------------------------------------------
    SidebarTab ActiveTab() const { return activeTab; }
    // Shows `tab` as a click on it would (scrolled to its top, the search box not focused).
    void SelectTab(SidebarTab tab) { SwitchTab(tab); }
    int HoveredTab() const { return hoveredTab; }
    float ScrollOffset() const { return scroll; }
    int CurrentPage() const { return currentPage; }
    const std::u16string& Query() const { return query.Text(); }
    const TextField& QueryField() const { return query; }
    bool IsSearchFocused() const { return searchFocused; }
    float Dpr() const { return dpr; }

    // The text formats the panel made at its last Init (null where one could not be made), in
    // a fixed order: a DPI change must remake every one of them at the new scale.
    std::vector<const TextFormat*> TextFormats() const {
        return {captionFormat.get(), bodyFormat.get(), iconFormat.get(), messageFormat.get()};
    }

  private:
    void Invalidate();
    void SwitchTab(SidebarTab tab);
    int ItemCount(SidebarTab tab) const;
    void ClampScroll(const SidebarLayout& layout);
    // The layout of `rect` at the scroll offset the next frame shows: the current page's
    // thumbnail and the current search hit followed, the offset kept within the content.
    SidebarLayout ScrolledLayout(const RectF& rect);
    // Scrolls the Pages list so that the current page's thumbnail shows, once per page change.
    void FollowCurrentPage(const RectF& rect);
    // Scrolls the result list so that the current hit's card shows, once per change.
    void FollowCurrentResult(const RectF& rect);
    // Scrolls just far enough that the rows from `top` to `bottom` (pixels) show in `area`.
    void ScrollToShow(float top, float bottom, const RectF& area);
    bool ClickContent(PointF p, const SidebarLayout& layout);
    bool ClickSearch(PointF p, const SidebarLayout& layout);
    bool ClickBookmarks(PointF p, const SidebarLayout& layout);

    Brush* Paint(const Color& colour) const;
    void DrawTabBar(DeviceContext* dc, const SidebarLayout& layout);
    void DrawEmptyState(DeviceContext* dc, const RectF& rect, char16_t glyph,
                        std::u16string_view message);
    void DrawPages(DeviceContext* dc, const SidebarLayout& layout);
    // The thumbnail rows `layout` shows (first = last = -1 when none) and the whole-pixel size
    // of a thumbnail box.
    struct RowsShown {
        int first = -1, last = -1;
        int width = 0, height = 0;
    };
    RowsShown ThumbnailRowsOnView(const SidebarLayout& layout) const;
    // Works out, for the rows first..last on view and thumbnails of width × height, which
    // thumbnails to hold, drops the others when over budget, and raises onThumbnailsWanted.
    void WantThumbnails(int first, int last, int width, int height);
    void DrawOutline(DeviceContext* dc, const SidebarLayout& layout);
    void DrawSearch(DeviceContext* dc, const SidebarLayout& layout);
    void DrawSearchBar(DeviceContext* dc, const SidebarLayout& layout);
    // The query in the box: the selection's tint, the text and, while focused, the caret.
    void DrawQuery(DeviceContext* dc, const RectF& textRect);
    void DrawBookmarks(DeviceContext* dc, const SidebarLayout& layout);

    D2DContext* context = nullptr;
    std::unique_ptr<TextFormat> captionFormat; // 13, 600, centred both ways
    std::unique_ptr<TextFormat> bodyFormat;    // 13, 400, leading, centred vertically, one line
    std::unique_ptr<TextFormat> iconFormat;    // icon font 18, centred both ways
    std::unique_ptr<TextFormat> messageFormat; // 13, 400, centred, top-aligned (empty states)
    float dpr = 1.0f;
    SidebarTab activeTab = SidebarTab::Pages;
    int hoveredTab = -1;
    bool followCurrentPage = false; // the current page changed since the last draw
    float scroll = 0.0f;            // DIPs, one offset shared by all tabs
    int currentPage = 0;
    std::vector<ThumbnailSlot> thumbnails;
    std::uint64_t thumbnailBytes = 0; // bytes of the bitmaps in `thumbnails`
    // What the last onThumbnailsWanted was raised for; -1 forces the next one.
    int wantedFirst = -1, wantedLast = -1, wantedWidth = 0, wantedHeight = 0;
    // The thumbnail rows the last frame showed (-1 when the thumbnails were not drawn).
    int shownFirst = -1, shownLast = -1;
    std::vector<OutlineRow> outlineRows;
    std::vector<SidebarSearchResult> searchResults;
    std::vector<Bookmark> bookmarks;
    TextField query;
    bool searchFocused = false;
    SearchOptions searchOptions;
    int searchPagesDone = 0, searchPageCount = 0;
    bool searchFinished = true;
    int currentResult = -1;
    bool followCurrentResult = false; // the current hit changed since the last draw
};

} // namespace Quillmere
