// PageView, tile side: the render zoom the view asks for, where a page's tiles of one zoom lie
// on screen, drawing the visible tiles 1:1 with the best stand-ins under missing ones (stale
// tiles of the mode just left, tiles of another zoom, the page's preview), and planning the
// previews and prefetched tiles of each frame. UI thread only; view pixels and render pixels.
#include "ui/PageView.h"

#include "document/PageGeometry.h"
#include "render/Bitmap.h"
#include "render/D2DContext.h"
#include "render/DeviceContext.h"
#include "render/TileCache.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <ranges>
#include <unordered_set>

namespace Quillmere {

namespace {

// Edges rounded to whole pixels, halves away from zero.
RectF RoundRect(float l, float t, float r, float b) {
    return RectF{std::round(l), std::round(t), std::round(r), std::round(b)};
}

} // namespace

float PageView::RenderZoom() const {
    return RenderZoomFor(viewport.Zoom(), viewport.Dpr(), oversample);
}

PageView::TilePlacement PageView::PlaceTiles(const PageLayout& page, const RectF& onScreen,
                                             float zoom) const {
    TilePlacement place;
    const float r = RenderScale(zoom);
    place.renderWidth = page.widthPt * r;
    place.renderHeight = page.heightPt * r;
    if (!(place.renderWidth > 0.0f) || !(place.renderHeight > 0.0f)) return place;
    // Content pixels per render pixel: 1 when the tiles are rendered at the screen's
    // resolution (the page's width on screen is rounded to whole pixels, the render width is
    // not, so the ratio is snapped), 1 / N when oversampled N times.
    float c = (page.right - page.left) / place.renderWidth;
    if (!(c > 0.0f)) return place;
    if (std::fabs(c - 1.0f) < 2.0f / place.renderWidth) c = 1.0f;
    place.c = c;
    place.origin = PointF{onScreen.left, onScreen.top};
    return place;
}

RectF PageView::TileRectOnScreen(const TilePlacement& place, const TileInfo& tile) {
    const float c = place.c;
    return RectF{c * tile.left + place.origin.x, c * tile.top + place.origin.y,
                 c * tile.right + place.origin.x, c * tile.bottom + place.origin.y};
}

std::vector<TileInfo> PageView::TilesInRect(const PageLayout& page, const TilePlacement& place,
                                            float zoom, const RectF& rect) const {
    std::vector<TileInfo> out;
    if (!(place.c > 0.0f)) return out;
    const float c = place.c;
    const RectF inRender{(rect.left - place.origin.x) / c, (rect.top - place.origin.y) / c,
                         (rect.right - place.origin.x) / c, (rect.bottom - place.origin.y) / c};
    for (const TileInfo& tile :
         ComputeTileGrid(page.page, place.renderWidth, place.renderHeight, zoom))
        if (IsTileVisible(tile, inRender)) out.push_back(tile);
    return out;
}

bool PageView::CollectTiles(const PageLayout& page, const TilePlacement& place, float zoom,
                            FrameRequest& request,
                            std::vector<std::pair<RectF, std::shared_ptr<Bitmap>>>* found) {
    bool anyMissing = false;
    for (const TileInfo& tile : TilesInRect(page, place, zoom, viewport.Rect())) {
        if (found) { // a frame being drawn: counted in its figures
            ++lastFrame.visibleTiles;
            lastFrame.visibleBytes += static_cast<std::uint64_t>((tile.right - tile.left) *
                                                                 (tile.bottom - tile.top) * 4.0f);
        }
        const TileKey key{tile.page, tile.tileX, tile.tileY, tile.zoom};
        request.onView.push_back(key);
        std::shared_ptr<Bitmap> bitmap;
        if (TileCache* tiles = Tiles()) bitmap = tiles->LookupExact(key);
        if (!bitmap) {
            request.visible.push_back(tile);
            anyMissing = true;
            continue;
        }
        if (!found) continue;
        const RectF r = TileRectOnScreen(place, tile);
        found->emplace_back(RoundRect(r.left, r.top, r.right, r.bottom), std::move(bitmap));
    }
    return anyMissing;
}

bool PageView::DrawTiles(DeviceContext* dc, const PageLayout& page, const RectF& onScreen,
                         const RectF& paper, FrameRequest& request) {
    const float zoom = RenderZoom();
    const TilePlacement place = PlaceTiles(page, onScreen, zoom);
    std::vector<std::pair<RectF, std::shared_ptr<Bitmap>>> found;
    const bool anyMissing = CollectTiles(page, place, zoom, request, &found);
    // The paper, where it can be seen: everywhere while tiles are missing; else only around
    // the tiles, which meet edge to edge, where the page's edge is not a whole pixel of them.
    Brush* paperBrush = context->GetBrush(context->PageColor());
    if (anyMissing || found.empty()) {
        dc->FillRectangle(paper, paperBrush);
    } else {
        RectF tiles = found.front().first;
        for (const auto& [dest, bitmap] : found)
            tiles = RectF{std::min(tiles.left, dest.left), std::min(tiles.top, dest.top),
                          std::max(tiles.right, dest.right), std::max(tiles.bottom, dest.bottom)};
        for (const RectF& band : BandsAround(paper, tiles))
            if (!band.IsEmpty()) dc->FillRectangle(band, paperBrush);
    }
    // While tiles are missing, the best pixels there are go under them: the page's preview,
    // then the tiles of another zoom; the tiles of this zoom are drawn over both.
    const bool covered = anyMissing && DrawStandIns(dc, page, onScreen, zoom, place);
    for (const auto& [dest, bitmap] : found) {
        // At the screen's resolution the tile fits its rectangle 1:1 and is copied unfiltered;
        // an oversampled tile is area-filtered once for its size.
        dc->DrawBitmap(bitmap.get(), dest, 1.0f, InterpolationMode::HighQuality);
        ++lastFrame.tilesDrawn;
    }
    return anyMissing && !covered;
}

bool PageView::DrawStandIns(DeviceContext* dc, const PageLayout& page, const RectF& onScreen,
                            float zoom, const TilePlacement& place) {
    bool drew = false;
    // Previews are in the mode's colours: not drawn under a peek at the original ones.
    if (coordinator && !coordinator->Peeking()) {
        if (std::shared_ptr<Bitmap> preview = coordinator->Previews().Lookup(page.page)) {
            dc->DrawBitmap(preview.get(), onScreen, 1.0f, InterpolationMode::Linear);
            ++lastFrame.previewsDrawn;
            drew = true;
        }
    }
    TileCache* tiles = Tiles();
    if (!tiles) return drew;
    // The cached zoom closest to this one (by ratio), the larger on a tie.
    float best = 0.0f;
    float bestDistance = 0.0f;
    for (const float z : tiles->ZoomsOf(page.page)) {
        if (!(z > 0.0f) || std::fabs(z - zoom) <= 1e-4f * zoom) continue;
        const float distance = std::fabs(std::log(z / zoom)) - (z > zoom ? 1e-3f : 0.0f);
        if (best == 0.0f || distance < bestDistance) {
            best = z;
            bestDistance = distance;
        }
    }
    if (best > 0.0f) {
        const TilePlacement other = PlaceTiles(page, onScreen, best);
        for (const TileInfo& tile : TilesInRect(page, other, best, viewport.Rect())) {
            const std::shared_ptr<Bitmap> bitmap =
                tiles->Peek(TileKey{tile.page, tile.tileX, tile.tileY, tile.zoom});
            if (!bitmap) continue;
            dc->DrawBitmap(bitmap.get(), TileRectOnScreen(other, tile), 1.0f,
                           InterpolationMode::Linear);
            ++lastFrame.standInTiles;
            drew = true;
        }
    }
    // Best of all, this zoom's tile of the reading mode just left, until its recoloured twin
    // arrives (a mode change).
    for (const TileInfo& tile : TilesInRect(page, place, zoom, viewport.Rect())) {
        const std::shared_ptr<Bitmap> bitmap =
            tiles->Peek(TileKey{tile.page, tile.tileX, tile.tileY, tile.zoom}, true);
        if (!bitmap) continue;
        const RectF r = TileRectOnScreen(place, tile);
        dc->DrawBitmap(bitmap.get(), RoundRect(r.left, r.top, r.right, r.bottom), 1.0f,
                       InterpolationMode::HighQuality);
        ++lastFrame.standInTiles;
        drew = true;
    }
    return drew;
}

void PageView::CollectPreviews(int firstVisible, int lastVisible, FrameRequest& request) const {
    const auto& pages = viewport.Pages();
    const int count = static_cast<int>(pages.size());
    const float dpr = viewport.Dpr();
    // In and near the view first, then the first and last pages (Home and End).
    std::vector<int> wanted;
    for (int i = firstVisible; i <= lastVisible; ++i)
        wanted.push_back(i);
    for (int d = 1; d <= kPreviewNeighbours; ++d) {
        if (lastVisible + d < count) wanted.push_back(lastVisible + d);
        if (firstVisible - d >= 0) wanted.push_back(firstVisible - d);
    }
    for (const int edge : {0, count - 1})
        if (std::find(wanted.begin(), wanted.end(), edge) == wanted.end()) wanted.push_back(edge);
    request.keepPreviews = wanted;
    for (const int i : wanted) {
        const PageLayout& p = pages[static_cast<std::size_t>(i)];
        if (!(p.widthPt > 0.0f) || !(p.heightPt > 0.0f)) continue;
        if (coordinator->Previews().Contains(i)) continue;
        const int width = static_cast<int>(kPreviewWidth * dpr);
        const int height = std::max(1, static_cast<int>(width * p.heightPt / p.widthPt));
        request.previews.push_back(PreviewRequest{i, width, height});
    }
}

void PageView::CollectPrefetch(FrameRequest& request) const {
    // A peek shows the screen on view only.
    if (!cache || (coordinator && coordinator->Peeking())) return;
    const auto& pages = viewport.Pages();
    const RectF& view = viewport.Rect();
    const float h = view.Height();
    const float maxScroll = std::max(0.0f, viewport.ContentHeight() - h);
    const float margin = Viewport::kMargin * viewport.Dpr();
    const int current = viewport.CurrentPage();
    const int count = static_cast<int>(pages.size());
    auto pageTop = [&](int i) {
        return std::clamp(pages[static_cast<std::size_t>(i)].top - margin, 0.0f, maxScroll);
    };
    const bool viewComplete = request.visible.empty();
    // The view one zoom key away.
    auto zoomed = [&](float factor) -> std::optional<Viewport> {
        if (!viewComplete) return std::nullopt; // only rendered once the view is complete
        Viewport next = viewport.ZoomedCopy(factor);
        if (std::fabs(next.Zoom() - viewport.Zoom()) < 1e-4f) return std::nullopt; // at a limit
        return next;
    };
    const std::optional<Viewport> zoomedIn = zoomed(kZoomInStep);
    const std::optional<Viewport> zoomedOut = zoomed(kZoomOutStep);

    // The screens the reader reaches with one key: Page Down / Space (next page), the next
    // screen (wheel, arrows), their backward twins, zoom in, End and Home, zoom out.
    struct Screen {
        const Viewport* layout;
        float scrollY;
    };
    const float y = viewport.ScrollY();
    std::vector<Screen> screens;
    if (current + 1 < count) screens.push_back({&viewport, pageTop(current + 1)});
    if (y < maxScroll) screens.push_back({&viewport, std::min(y + h, maxScroll)});
    if (current > 0) screens.push_back({&viewport, pageTop(current - 1)});
    if (y > 0.0f) screens.push_back({&viewport, std::max(y - h, 0.0f)});
    if (zoomedIn) screens.push_back({&*zoomedIn, zoomedIn->ScrollY()});
    screens.push_back({&viewport, maxScroll});
    screens.push_back({&viewport, 0.0f});
    if (zoomedOut) screens.push_back({&*zoomedOut, zoomedOut->ScrollY()});

    // Everything wanted must fit the tile cache's hot tier at once, or prefetched tiles would
    // push each other out and be rendered again and again.
    std::uint64_t bytes = 0;
    const std::uint64_t room = cache->HotBudget() / 2;
    for (const TileInfo& t : request.visible)
        bytes += static_cast<std::uint64_t>((t.right - t.left) * (t.bottom - t.top) * 4.0f);
    std::unordered_set<TileKey, TileKeyHash> seen;
    for (const Screen& screen : screens) {
        const Viewport& layout = *screen.layout;
        if (&layout == &viewport && std::fabs(screen.scrollY - y) < 1.0f)
            continue; // the screen on view
        const float zoom = RenderZoomFor(layout.Zoom(), layout.Dpr(), oversample);
        const float dy = std::round(view.top - screen.scrollY);
        const float dx = std::round(layout.ToView({0.0f, 0.0f}).x);
        const auto& laidOut = layout.Pages();
        const PageRange rows = layout.PagesBetween(view.top - dy, view.bottom - dy);
        const int from = std::max(0, rows.first - 1);
        for (const PageLayout& page :
             std::ranges::subrange(laidOut.begin() + from, laidOut.end())) {
            if (page.bottom + dy <= view.top) continue;
            if (page.top + dy >= view.bottom) break;
            const RectF onScreen{page.left + dx, page.top + dy, page.right + dx, page.bottom + dy};
            const TilePlacement place = PlaceTiles(page, onScreen, zoom);
            for (const TileInfo& tile : TilesInRect(page, place, zoom, view)) {
                const TileKey key{tile.page, tile.tileX, tile.tileY, tile.zoom};
                if (!seen.insert(key).second) continue;
                bytes += static_cast<std::uint64_t>((tile.right - tile.left) *
                                                    (tile.bottom - tile.top) * 4.0f);
                if (bytes > room) return;
                request.nearView.push_back(key);
                // Looked up (and so kept recent) whether cached or not: a prefetched tile
                // stays until the reader goes elsewhere. Rendered only once the screen on view
                // is complete: a zoom the wheel passes through on its way would otherwise keep
                // the workers busy with its next screens when the final zoom's tiles come.
                if (!cache->LookupExact(key) && viewComplete) request.prefetch.push_back(tile);
            }
        }
    }
}

} // namespace Quillmere
