// Viewport: page placement, scrolling, zoom about an anchor, fit to width, navigation and
// hit testing. Every zoom, fit and resize finds the page point under its anchor first and
// scrolls it back under the anchor after the new layout, then lets the current page follow the
// middle of the view. Every change that moves the view ends by asking for a repaint, except
// the resizes, which the window repaints itself.
#include "ui/Viewport.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <ranges>

namespace Quillmere {

void Viewport::SetPages(const std::vector<PageSize>& sizes) {
    pages.clear();
    pages.reserve(sizes.size());
    for (const PageSize& s : sizes)
        pages.push_back(PageLayout{s.index, 0, 0, 0, 0, s.width, s.height});
    searchResults.clear();
    selectedResult = -1;
    zoomMode = ZoomMode::FitWidth;
    const std::optional<float> fitted = viewRect.Width() > 50.0f ? FitZoom(viewRect) : std::nullopt;
    if (fitted) zoom = *fitted;
    Relayout(viewRect);
    scrollX = 0;
    scrollY = 0;
    if (fitted) ZoomChanged();
    // A new document starts on its first page, and everything showing the page hears so, even
    // when the previous document was on page 0 too.
    currentPage = 0;
    PageChanged(0);
    Invalidate();
}

void Viewport::UpdatePageSizes(const std::vector<PageSize>& sizes) {
    if (sizes.size() != pages.size()) return;
    const auto anchor = LocateContent(scrollX, scrollY);
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        pages[i].widthPt = sizes[i].width;
        pages[i].heightPt = sizes[i].height;
    }
    Relayout(viewRect);
    if (anchor)
        Place(*anchor, 0.0f, 0.0f);
    else
        ClampScroll();
    Invalidate();
}

void Viewport::Resize(const RectF& rect, float newDpr) {
    // The reader keeps their place across a resize: the page point at the top-left corner of
    // the view stays there when the pages are laid out again at another size or zoom.
    const Sight before = CurrentSight();
    const auto anchor = LocateContent(scrollX, scrollY);
    dpr = newDpr;
    viewRect = rect;
    const std::optional<float> fitted =
        viewRect.Width() > 50.0f ? ModeZoom(viewRect) : std::nullopt;
    if (fitted) zoom = *fitted;
    Relayout(viewRect);
    if (anchor)
        Place(*anchor, 0.0f, 0.0f);
    else
        ClampScroll();
    if (fitted) ZoomChanged();
    FollowCurrentPage(before);
}

void Viewport::ResizeKeepingZoom(const RectF& rect) {
    const Sight before = CurrentSight();
    const auto anchor = LocateContent(scrollX, scrollY);
    viewRect = rect;
    Relayout(viewRect);
    if (anchor)
        Place(*anchor, 0.0f, 0.0f);
    else
        ClampScroll();
    FollowCurrentPage(before);
}

std::optional<PageHit> Viewport::LocateContent(float x, float y) const {
    const float s = Scale();
    if (pages.empty() || s <= 0.001f) return std::nullopt;
    // Pages are in content order; the last one whose top is at or above y (the first when none
    // is). A point in the gap below a page thus stays with that page.
    const auto after = std::upper_bound(pages.begin() + 1, pages.end(), y,
                                        [](float v, const PageLayout& p) { return v < p.top; });
    const PageLayout& page = *(after - 1);
    return PageHit{static_cast<int>(after - 1 - pages.begin()), (x - page.left) / s,
                   (y - page.top) / s};
}

void Viewport::Place(const PageHit& anchor, float offsetX, float offsetY) {
    if (anchor.page >= 0 && anchor.page < static_cast<int>(pages.size())) {
        const PageLayout& page = pages[static_cast<std::size_t>(anchor.page)];
        const float s = Scale();
        scrollX = page.left + anchor.x * s - offsetX;
        scrollY = page.top + anchor.y * s - offsetY;
    }
    ClampScroll();
}

std::optional<float> Viewport::FitZoom(const RectF& rect) const {
    if (pages.empty() || rect.Width() <= 10.0f || pages.front().widthPt <= 0.0f)
        return std::nullopt;
    return std::clamp((rect.Width() - 2.0f * kMargin * dpr) /
                          (dpr * kPointsToDips * pages.front().widthPt),
                      kMinZoom, kMaxZoom);
}

std::optional<float> Viewport::FitPageZoom(const RectF& rect, int index) const {
    if (index < 0 || index >= static_cast<int>(pages.size()) || rect.Width() <= 10.0f ||
        rect.Height() <= 10.0f)
        return std::nullopt;
    const PageLayout& page = pages[static_cast<std::size_t>(index)];
    if (page.widthPt <= 0.0f || page.heightPt <= 0.0f) return std::nullopt;
    // The page's top sits one margin under the view's top when it is gone to, so a margin on
    // every side keeps the whole page and a strip of the canvas around it in sight.
    const float margin = 2.0f * kMargin * dpr;
    const float perPoint = dpr * kPointsToDips;
    const float byWidth = (rect.Width() - margin) / (perPoint * page.widthPt);
    const float byHeight = (rect.Height() - margin) / (perPoint * page.heightPt);
    return std::clamp(std::min(byWidth, byHeight), kMinZoom, kMaxZoom);
}

std::optional<float> Viewport::ModeZoom(const RectF& rect) const {
    switch (zoomMode) {
    case ZoomMode::FitWidth:
        return FitZoom(rect);
    case ZoomMode::FitPage:
        return FitPageZoom(rect, currentPage);
    case ZoomMode::Fixed:
        break;
    }
    return std::nullopt;
}

int Viewport::PageAtMiddle() const {
    if (pages.empty()) return 0;
    const float middle = viewRect.Height() / 2.0f + scrollY;
    const auto centre = [](const PageLayout& p) { return (p.top + p.bottom) / 2.0f; };
    // Centres grow down the column: the nearest is the first at or below the middle or the one
    // before it, which wins a tie.
    const auto below = std::partition_point(
        pages.begin(), pages.end(), [&](const PageLayout& p) { return centre(p) < middle; });
    if (below == pages.end()) return static_cast<int>(pages.size()) - 1;
    if (below == pages.begin()) return 0;
    const auto above = below - 1;
    const bool earlier = std::fabs(centre(*above) - middle) <= std::fabs(centre(*below) - middle);
    return static_cast<int>((earlier ? above : below) - pages.begin());
}

PageRange Viewport::PagesBetween(float top, float bottom) const {
    const auto first = std::partition_point(pages.begin(), pages.end(),
                                            [&](const PageLayout& p) { return p.bottom <= top; });
    const auto end = std::partition_point(first, pages.end(),
                                          [&](const PageLayout& p) { return p.top < bottom; });
    return PageRange{static_cast<int>(first - pages.begin()),
                     static_cast<int>(end - pages.begin())};
}

void Viewport::FollowCurrentPage(const Sight& before) {
    // Unmoved, the view keeps the page it was sent to (GoToPage names the page even when the
    // last pages cannot reach the top of the view).
    if (CurrentSight() == before) return;
    const int page = PageAtMiddle();
    if (page == currentPage) return;
    currentPage = page;
    PageChanged(page);
}

void Viewport::Relayout(const RectF& rect) {
    contentWidth = 0.0f;
    if (pages.empty()) return;
    const float viewWidth = rect.right - rect.left;
    const float margin = kMargin * dpr;
    const float s = dpr * zoom * kPointsToDips;
    float y = margin;
    for (PageLayout& p : pages) {
        const float w = s * p.widthPt;
        const float left = std::max(margin, (viewWidth - w) * 0.5f);
        p.left = std::round(left);
        p.top = std::round(y);
        p.right = std::round(left + w);
        p.bottom = std::round(s * p.heightPt + y);
        y = p.bottom + kGap * dpr;
        contentWidth = std::max(contentWidth, p.right + margin);
    }
}

float Viewport::ContentHeight() const {
    return pages.empty() ? 0.0f : pages.back().bottom + kMargin * dpr;
}

void Viewport::ClampScroll() {
    const float maxY = std::max(0.0f, ContentHeight() - viewRect.Height());
    scrollY = scrollY < 0.0f ? 0.0f : std::min(scrollY, maxY);
    // Pages wider than the view can be scrolled to; when everything fits, scrollX stays 0.
    const float maxX = std::max(0.0f, ContentWidth() - viewRect.Width());
    scrollX = scrollX < 0.0f ? 0.0f : std::min(scrollX, maxX);
}

void Viewport::ScrollBy(float dx, float dy) {
    scrollX += dx;
    scrollY += dy;
    ClampScroll();
    const int nearest = PageAtMiddle();
    if (nearest != currentPage) {
        currentPage = nearest;
        PageChanged(nearest);
    }
    Invalidate();
}

void Viewport::ZoomBy(float factor, float anchorX, float anchorY) {
    zoomMode = ZoomMode::Fixed;
    const float newZoom = std::clamp(zoom * factor, kMinZoom, kMaxZoom);
    if (std::fabs(newZoom - zoom) < 0.0001f) return;
    // The page point under the anchor is found before the zoom and put back under it after:
    // margins and gaps do not grow with the zoom, so scaling the content offset would drift by
    // a gap's growth for every page above the anchor.
    const Sight before = CurrentSight();
    const float offsetX = anchorX - scrollX;
    const float offsetY = anchorY - scrollY;
    const auto anchor = LocateContent(anchorX, anchorY);
    zoom = newZoom;
    Relayout(viewRect);
    if (anchor)
        Place(*anchor, offsetX, offsetY);
    else
        ClampScroll();
    FollowCurrentPage(before);
    ZoomChanged();
    Invalidate();
}

void Viewport::ZoomAboutCentre(float factor) {
    ZoomBy(factor, scrollX + viewRect.Width() * 0.5f, scrollY + viewRect.Height() * 0.5f);
}

Viewport Viewport::ZoomedCopy(float factor) const {
    Viewport next;
    next.dpr = dpr;
    next.viewRect = viewRect;
    next.scrollX = scrollX;
    next.scrollY = scrollY;
    next.zoom = zoom;
    next.currentPage = currentPage;
    next.pages = pages;
    next.contentWidth = contentWidth;
    next.zoomMode = zoomMode;
    next.ZoomAboutCentre(factor);
    return next;
}

void Viewport::SetZoom(float z) {
    if (z < 0.0f) {
        FitWidth(viewRect);
        return;
    }
    const Sight before = CurrentSight();
    const float halfWidth = viewRect.Width() * 0.5f;
    const float halfHeight = viewRect.Height() * 0.5f;
    const auto anchor = LocateContent(scrollX + halfWidth, scrollY + halfHeight);
    zoom = std::clamp(z, kMinZoom, kMaxZoom);
    Relayout(viewRect);
    if (anchor) Place(*anchor, halfWidth, halfHeight);
    scrollX = 0.0f; // a chosen zoom starts again from the left edge
    ClampScroll();
    FollowCurrentPage(before);
    ZoomChanged();
    Invalidate();
    zoomMode = ZoomMode::Fixed;
}

void Viewport::FitWidth(const RectF& rect) {
    const std::optional<float> fitted = FitZoom(rect);
    if (!fitted) return;
    const Sight before = CurrentSight();
    const float halfWidth = viewRect.Width() * 0.5f;
    const float halfHeight = viewRect.Height() * 0.5f;
    const auto anchor = LocateContent(scrollX + halfWidth, scrollY + halfHeight);
    zoom = *fitted;
    Relayout(viewRect);
    if (anchor)
        Place(*anchor, halfWidth, halfHeight);
    else
        ClampScroll();
    FollowCurrentPage(before);
    ZoomChanged();
    Invalidate();
    zoomMode = ZoomMode::FitWidth;
}

void Viewport::FitPage(const RectF& rect) {
    const int page = currentPage;
    const std::optional<float> fitted = FitPageZoom(rect, page);
    if (!fitted) return;
    zoom = *fitted;
    Relayout(viewRect);
    zoomMode = ZoomMode::FitPage;
    ZoomChanged();
    GoToPage(page); // the whole page from its top; reports the page and repaints
}

std::optional<PageHit> Viewport::Position() const {
    return LocateContent(scrollX, scrollY);
}

void Viewport::GoToPosition(const PageHit& position) {
    if (position.page < 0 || position.page >= static_cast<int>(pages.size())) return;
    Place(position, 0.0f, 0.0f);
    const int middle = PageAtMiddle();
    if (middle != currentPage) {
        currentPage = middle;
        PageChanged(middle);
    }
    Invalidate();
}

void Viewport::GoToPage(int index) {
    if (index < 0 || index >= static_cast<int>(pages.size())) return;
    scrollY = std::max(0.0f, pages[index].top - kMargin * dpr);
    currentPage = index;
    ClampScroll();
    PageChanged(index);
    Invalidate();
}

void Viewport::SetSearchResults(std::vector<SearchResult> results) {
    searchResults = std::move(results);
    selectedResult = -1;
}

void Viewport::AppendSearchResults(std::vector<SearchResult> more) {
    if (searchResults.empty()) {
        searchResults = std::move(more);
        return;
    }
    searchResults.insert(searchResults.end(), std::make_move_iterator(more.begin()),
                         std::make_move_iterator(more.end()));
}

void Viewport::GoToSearchResult(int index) {
    if (index < 0 || index >= static_cast<int>(searchResults.size())) return;
    selectedResult = index;
    const SearchResult& hit = searchResults[index];
    if (hit.page < 0 || hit.page >= static_cast<int>(pages.size())) return;
    const float offset = viewRect.Height() > 0.0f ? 0.4f * viewRect.Height() : 200.0f;
    scrollY = std::max(0.0f, Scale() * hit.rect.y0 + pages[hit.page].top - offset);
    currentPage = hit.page;
    ClampScroll();
    PageChanged(hit.page);
    Invalidate();
}

std::optional<PageHit> Viewport::HitTestPage(float x, float y) const {
    const float s = Scale();
    // The page at the point's row, and a neighbour on either side for rounding at the edges.
    const float row = ToContent({x, y}).y;
    const PageRange near = PagesBetween(row - 1.0f, row + 1.0f);
    const auto from = pages.begin() + std::max(0, near.first - 1);
    const auto to = pages.begin() + std::min(static_cast<int>(pages.size()), near.end + 1);
    for (const PageLayout& p : std::ranges::subrange(from, to)) {
        const auto [left, top] = ToView({p.left, p.top});
        const auto [right, bottom] = ToView({p.right, p.bottom});
        if (x >= left && x < right && y >= top && y < bottom && s > 0.001f)
            return PageHit{p.page, (x - left) / s, (y - top) / s};
    }
    return std::nullopt;
}

void Viewport::PageChanged(int page) {
    if (onPageChanged) onPageChanged(page);
}

void Viewport::ZoomChanged() {
    if (onZoomChanged) onZoomChanged(zoom);
}

void Viewport::Invalidate() {
    if (onInvalidate) onInvalidate();
}

} // namespace Quillmere
