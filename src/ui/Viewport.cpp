// Viewport: page placement, scrolling, zoom about an anchor, fit to width, navigation and
// hit testing. Every change that moves the view ends by asking for a repaint.
#include "ui/Viewport.h"

#include <algorithm>
#include <cmath>

namespace Quillmere {

void Viewport::SetPages(const std::vector<PageSize>& sizes) {
    pages.clear();
    pages.reserve(sizes.size());
    for (const PageSize& s : sizes) pages.push_back(PageLayout{s.index, 0, 0, 0, 0, s.width, s.height});
    searchResults.clear();
    selectedResult = -1;
    fitWidth = true;
    if (viewRect.Width() > 50.0f) FitWidth(viewRect);
    else Relayout(viewRect);
    scrollX = 0;
    scrollY = 0;
    currentPage = 0;
}

void Viewport::UpdatePageSizes(const std::vector<PageSize>& sizes) {
    if (sizes.size() != pages.size()) return;
    const auto anchor = TopAnchor();
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        pages[i].widthPt = sizes[i].width;
        pages[i].heightPt = sizes[i].height;
    }
    Relayout(viewRect);
    if (anchor) scrollY = pages[anchor->page].top + anchor->y * Scale();
    ClampScroll();
    Invalidate();
}

void Viewport::Resize(const RectF& rect, float newDpr) {
    // The reader keeps their place across a resize: the page point at the top of the view stays
    // at the top when the pages are laid out again at another size or zoom.
    const auto anchor = TopAnchor();
    dpr = newDpr;
    viewRect = rect;
    if (fitWidth && !pages.empty() && viewRect.Width() > 50.0f) {
        FitWidth(viewRect);
    } else {
        Relayout(viewRect);
    }
    if (anchor) scrollY = pages[anchor->page].top + anchor->y * Scale();
    ClampScroll();
}

std::optional<PageHit> Viewport::TopAnchor() const {
    const float s = Scale();
    if (pages.empty() || s <= 0.001f) return std::nullopt;
    // The last page whose top is at or above the view's top edge (the first when none is).
    std::size_t i = 0;
    while (i + 1 < pages.size() && pages[i + 1].top <= scrollY) ++i;
    return PageHit{static_cast<int>(i), 0.0f, (scrollY - pages[i].top) / s};
}

void Viewport::Relayout(const RectF& rect) {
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
    }
}

float Viewport::ContentHeight() const {
    return pages.empty() ? 0.0f : pages.back().bottom + kMargin * dpr;
}

float Viewport::ContentWidth() const {
    float width = 0.0f;
    for (const PageLayout& p : pages) width = std::max(width, p.right + kMargin * dpr);
    return width;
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
    const float middle = viewRect.Height() / 2.0f + scrollY;
    float best = 1e9f;
    int nearest = 0;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const float distance = std::fabs((pages[i].top + pages[i].bottom) / 2.0f - middle);
        if (distance < best) {
            best = distance;
            nearest = static_cast<int>(i);
        }
    }
    if (nearest != currentPage) {
        currentPage = nearest;
        PageChanged(nearest);
    }
    Invalidate();
}

void Viewport::ZoomBy(float factor, float anchorX, float anchorY) {
    fitWidth = false;
    const float newZoom = std::clamp(zoom * factor, kMinZoom, kMaxZoom);
    if (std::fabs(newZoom - zoom) < 0.0001f) return;
    const float k = newZoom / zoom;
    scrollX = anchorX * k - (anchorX - scrollX);
    scrollY = anchorY * k - (anchorY - scrollY);
    zoom = newZoom;
    Relayout(viewRect);
    ClampScroll();
    ZoomChanged();
    Invalidate();
}

void Viewport::SetZoom(float z) {
    if (z < 0.0f) {
        FitWidth(viewRect);
        return;
    }
    zoom = std::clamp(z, kMinZoom, kMaxZoom);
    Relayout(viewRect);
    scrollX = 0.0f; // a chosen zoom starts again from the left edge
    ClampScroll();
    ZoomChanged();
    Invalidate();
    fitWidth = false;
}

void Viewport::FitWidth(const RectF& rect) {
    if (pages.empty() || rect.Width() <= 10.0f || pages.front().widthPt <= 0.0f) return;
    zoom = std::clamp((rect.Width() - 2.0f * kMargin * dpr) / (dpr * kPointsToDips * pages.front().widthPt),
                      kMinZoom, kMaxZoom);
    Relayout(viewRect);
    ClampScroll();
    ZoomChanged();
    Invalidate();
    fitWidth = true;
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
    for (const PageLayout& p : pages) {
        const float left = p.left - scrollX + viewRect.left;
        const float top = p.top - scrollY + viewRect.top;
        const float right = p.right - scrollX + viewRect.left;
        const float bottom = p.bottom - scrollY + viewRect.top;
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
