// Viewport: the geometric core of the page view. Stacks the pages in one continuous column,
// keeps scroll offsets, zoom and the current page (the page nearest the middle of the view),
// and maps view points to page points. Every zoom, fit and resize keeps the reader's place: a
// page point under an anchor (the pointer, the view's centre or its top-left corner) is shown at
// the same spot afterwards. UI thread only; no document objects, only the page sizes reported
// at open.
// Spaces: page points (1/72 in, top-left origin); content pixels (the whole column, physical
// pixels, s = zoom x dpr x 96/72 per point); view pixels (client area, physical pixels).
#pragma once

#include "document/PageGeometry.h"
#include "document/TextTypes.h"
#include "render/Geometry.h"
#include "ui/ZoomMode.h"

#include <functional>
#include <optional>
#include <vector>

namespace Quillmere {

// One page's rectangle in content pixels (whole pixels) and its size in points.
struct PageLayout {
    int page = 0;
    float left = 0, top = 0, right = 0, bottom = 0;
    float widthPt = 0, heightPt = 0;
};

// Pages [first, end) by index.
struct PageRange {
    int first = 0;
    int end = 0;
};

// A page and a point relative to its top-left corner, in page points.
struct PageHit {
    int page = 0;
    float x = 0; // page points
    float y = 0;
};

class Viewport {
  public:
    static constexpr float kMinZoom = 0.1f;
    static constexpr float kMaxZoom = 8.0f;
    static constexpr float kMargin =
        28.0f;                           // DIPs: above the first page, left minimum, below the last
    static constexpr float kGap = 20.0f; // DIPs between pages
    static constexpr float kPointsToDips = 1.3333334f; // 96 / 72

    std::function<void(int)> onPageChanged;
    std::function<void(float)> onZoomChanged;
    std::function<void()> onInvalidate;

    // A document was opened: one layout per page, fit to width, scroll reset, and the current
    // page reset to 0 and reported through onPageChanged (even when it was 0 already).
    void SetPages(const std::vector<PageSize>& sizes);
    // New sizes for the same pages (measured after the document opened): the pages are laid
    // out again and the page point at the top of the view stays there. Ignored when the
    // number of pages differs.
    void UpdatePageSizes(const std::vector<PageSize>& sizes);
    // The window was resized or moved to another DPI: the pages are fitted to the new width
    // while fit width is on; the page point at the view's top-left corner stays there.
    void Resize(const RectF& rect, float dpr);
    // A passing size, while a panel slides: the pages are laid out again at the same zoom (no
    // tile needs rendering again) and the page point at the view's top-left corner stays there.
    // Fit width stays on, so the Resize that follows the slide fits the pages once.
    void ResizeKeepingZoom(const RectF& rect);

    void Relayout(const RectF& rect);
    void ClampScroll();
    void ScrollBy(float dx, float dy);
    // Zoom by `factor` about an anchor in content pixels: the page point under it stays at the
    // same spot of the view. Turns fit width off.
    void ZoomBy(float factor, float anchorX, float anchorY);
    // ZoomBy anchored at the centre of the view (the zoom keys and commands).
    void ZoomAboutCentre(float factor);
    // This view as ZoomAboutCentre(factor) would leave it, laid out on a copy that tells
    // nobody and holds no search hits (what the page view prefetches for the zoom keys).
    Viewport ZoomedCopy(float factor) const;
    // A chosen zoom (negative: fit width). The page point at the view's centre stays at the
    // same height; horizontally the view starts again from the left edge.
    void SetZoom(float z);
    // Fits the first page's width into `rect`; the page point at the view's centre stays there.
    void FitWidth(const RectF& rect);
    // Fits the whole current page (width and height, with the margins) into `rect` and shows
    // it from its top. Every resize fits it again until another zoom is chosen.
    void FitPage(const RectF& rect);
    // Where the reader is: the page at the view's top-left corner and the point of it shown
    // there, in page points (negative in the margin above a page). Nothing without pages.
    std::optional<PageHit> Position() const;
    // Shows `position` at the view's top-left corner (as far as the scroll bounds allow); the
    // current page follows the middle of the view. A page outside the document is ignored.
    void GoToPosition(const PageHit& position);
    void GoToPage(int index);
    void GoToSearchResult(int index);
    std::optional<PageHit> HitTestPage(float x, float y) const;
    float ContentHeight() const;
    // The widest page plus its margins; horizontal scrolling is bounded by it. Kept from the
    // last layout.
    float ContentWidth() const { return contentWidth; }
    // The pages that reach into the content rows [top, bottom) (content pixels), found by
    // binary search: the column is in page order, so a frame or a hit test looks at the few
    // pages near the view, not at every page of a long document.
    PageRange PagesBetween(float top, float bottom) const;

    void SetSearchResults(std::vector<SearchResult> results);
    // More hits of the same search (page order continues), the current one kept.
    void AppendSearchResults(std::vector<SearchResult> more);
    const std::vector<SearchResult>& SearchResults() const { return searchResults; }
    int SelectedResult() const { return selectedResult; }

    // Pixels per page point in content space.
    float Scale() const { return zoom * dpr * kPointsToDips; }
    float Zoom() const { return zoom; }
    float Dpr() const { return dpr; }
    float ScrollX() const { return scrollX; }
    float ScrollY() const { return scrollY; }
    int CurrentPage() const { return currentPage; }
    bool IsFitWidth() const { return zoomMode == ZoomMode::FitWidth; }
    ZoomMode GetZoomMode() const { return zoomMode; }
    const RectF& Rect() const { return viewRect; }
    // A point of the content (the column of pages in content pixels, origin at its top-left)
    // where the view shows it now, in client pixels; and back. Not rounded.
    PointF ToView(PointF content) const {
        return {content.x - scrollX + viewRect.left, content.y - scrollY + viewRect.top};
    }
    PointF ToContent(PointF view) const {
        return {view.x - viewRect.left + scrollX, view.y - viewRect.top + scrollY};
    }
    const std::vector<PageLayout>& Pages() const { return pages; }

  private:
    // What decides the current page: the scale, the vertical scroll and the view's height.
    struct Sight {
        float scale = 0, scrollY = 0, height = 0;
        friend bool operator==(const Sight&, const Sight&) = default;
    };
    Sight CurrentSight() const { return {Scale(), scrollY, viewRect.Height()}; }

    // Where a point in content pixels lies in the document: the last page whose top is at or
    // above it (the first page when none is) and the point relative to that page's top-left
    // corner, in page points. Unlike HitTestPage it answers in the margins and gaps too (the
    // point then lies outside the page). Nothing without pages.
    std::optional<PageHit> LocateContent(float x, float y) const;
    // Scrolls so that `anchor` is shown `offsetX`, `offsetY` view pixels from the view's
    // top-left corner (as far as the scroll bounds allow).
    void Place(const PageHit& anchor, float offsetX, float offsetY);
    // The zoom that fits the first page's width into `rect` (with the margins), when it can be
    // computed: pages, a rectangle over 10 pixels wide and a first page of positive width.
    std::optional<float> FitZoom(const RectF& rect) const;
    // The zoom that fits page `index` whole into `rect` (with the margins on every side).
    std::optional<float> FitPageZoom(const RectF& rect, int index) const;
    // The zoom the current fit mode asks for in `rect`, when there is one.
    std::optional<float> ModeZoom(const RectF& rect) const;
    // The page whose vertical centre is nearest the middle of the view (the first on ties; 0
    // without pages).
    int PageAtMiddle() const;
    // Makes the page at the middle current (and reports it) when the view moved since `before`.
    void FollowCurrentPage(const Sight& before);
    void PageChanged(int page);
    void ZoomChanged();
    void Invalidate();

    float dpr = 1.0f;
    RectF viewRect;
    float scrollX = 0;
    float scrollY = 0;
    float zoom = 1.0f;
    int currentPage = 0;
    std::vector<PageLayout> pages;
    float contentWidth = 0; // ContentWidth of the last layout
    ZoomMode zoomMode = ZoomMode::Fixed;
    std::vector<SearchResult> searchResults;
    int selectedResult = -1;
};

} // namespace Quillmere
