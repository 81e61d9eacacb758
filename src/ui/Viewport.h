// Viewport: the geometric core of the page view. Stacks the pages in one continuous column,
// keeps scroll offsets, zoom and the current page, and maps view points to page points.
// UI thread only; no document objects, only the page sizes reported at open.
// Spaces: page points (1/72 in, top-left origin); content pixels (the whole column, physical
// pixels, s = zoom x dpr x 96/72 per point); view pixels (client area, physical pixels).
#pragma once

#include "document/PageGeometry.h"
#include "document/TextTypes.h"
#include "render/Geometry.h"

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

struct PageHit {
    int page = 0;
    float x = 0; // page points
    float y = 0;
};

class Viewport {
public:
    static constexpr float kMinZoom = 0.1f;
    static constexpr float kMaxZoom = 8.0f;
    static constexpr float kMargin = 28.0f; // DIPs: above the first page, left minimum, below the last
    static constexpr float kGap = 20.0f;    // DIPs between pages
    static constexpr float kPointsToDips = 1.3333334f; // 96 / 72

    std::function<void(int)> onPageChanged;
    std::function<void(float)> onZoomChanged;
    std::function<void()> onInvalidate;

    // A document was opened: one layout per page, fit to width, scroll and current page reset.
    void SetPages(const std::vector<PageSize>& sizes);
    // New sizes for the same pages (measured after the document opened): the pages are laid
    // out again and the page point at the top of the view stays there. Ignored when the
    // number of pages differs.
    void UpdatePageSizes(const std::vector<PageSize>& sizes);
    // The window was resized or moved to another DPI.
    void Resize(const RectF& rect, float dpr);

    void Relayout(const RectF& rect);
    void ClampScroll();
    void ScrollBy(float dx, float dy);
    void ZoomBy(float factor, float anchorX, float anchorY);
    void SetZoom(float z);
    void FitWidth(const RectF& rect);
    void GoToPage(int index);
    void GoToSearchResult(int index);
    std::optional<PageHit> HitTestPage(float x, float y) const;
    float ContentHeight() const;
    // The widest page plus its margins; horizontal scrolling is bounded by it.
    float ContentWidth() const;

    void SetSearchResults(std::vector<SearchResult> results);
    const std::vector<SearchResult>& SearchResults() const { return searchResults; }
    int SelectedResult() const { return selectedResult; }

    // Pixels per page point in content space.
    float Scale() const { return zoom * dpr * kPointsToDips; }
    float Zoom() const { return zoom; }
    float Dpr() const { return dpr; }
    float ScrollX() const { return scrollX; }
    float ScrollY() const { return scrollY; }
    int CurrentPage() const { return currentPage; }
    bool IsFitWidth() const { return fitWidth; }
    const RectF& Rect() const { return viewRect; }
    const std::vector<PageLayout>& Pages() const { return pages; }

private:
    // The page at the top of the view and the offset into it in points (y; may be negative in
    // the margin above the page), or nothing without pages.
    std::optional<PageHit> TopAnchor() const;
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
    bool fitWidth = false;
    std::vector<SearchResult> searchResults;
    int selectedResult = -1;
};

} // namespace Quillmere
