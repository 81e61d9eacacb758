// RenderCoordinator: request filtering, the tile and thumbnail jobs, and the hand-over of
// their pixels to the UI thread. Three independent mutexes, never nested: the in-flight tile
// keys, the finished tiles, and the thumbnails (in-flight pages and finished results).
#include "render/RenderCoordinator.h"

#include "app/Logger.h"
#include "document/Page.h"
#include "render/D2DContext.h"
#include "render/ThreadPool.h"

#include <mupdf/fitz.h>

namespace Quillmere {

RenderCoordinator::RenderCoordinator(RenderHost* host, ThreadPool* pool, TileCache* cache)
    : host(host), pool(pool), cache(cache), tilesInFlight(8) {
    tilesInFlight.max_load_factor(1.0f);
    thumbnailsInFlight.rehash(8);
    thumbnailsInFlight.max_load_factor(1.0f);
}

void RenderCoordinator::RequestTiles(const std::vector<TileInfo>& tiles, float newDpr) {
    dpr = newDpr;
    if (!document || !pool || !cache) {
        LogWarn("RequestTiles aborted: doc=%p, pool=%p, cache=%p",
                static_cast<void*>(document.get()), static_cast<void*>(pool),
                static_cast<void*>(cache));
        return;
    }
    LogInfo("RequestTiles: %zu visible tiles requested", tiles.size());
    const std::uint64_t gen = generation.load(std::memory_order_relaxed);
    for (const TileInfo& info : tiles) {
        const TileKey key{info.page, info.tileX, info.tileY, info.zoom};
        if (cache->Lookup(key)) continue;
        {
            std::lock_guard lock(tilesInFlightMutex);
            if (!tilesInFlight.emplace(key, gen).second) continue;
        }
        pool->Submit([this, doc = document, key, mode = readingMode, pictures = pictureRule,
                      gen] { RunTileJob(doc, key, mode, pictures, gen); },
                     false);
    }
}

void RenderCoordinator::RequestThumbnail(int page, float size) {
    if (!document || !pool) return;
    const std::uint64_t gen = generation.load(std::memory_order_relaxed);
    {
        std::lock_guard lock(thumbnailsMutex);
        if (!thumbnailsInFlight.emplace(page, gen).second) return;
    }
    pool->Submit([this, doc = document, page, size, mode = readingMode, pictures = pictureRule,
                  gen] { RunThumbnailJob(doc, page, size, mode, pictures, gen); },
                 true);
}

void RenderCoordinator::RunTileJob(const std::shared_ptr<Document>& doc, TileKey key,
                                   ReadingMode mode, PictureRule pictures, std::uint64_t gen) {
    // Work for a document or mode replaced since the request is dropped before it costs
    // anything; its mark was cleared with the change.
    if (generation.load(std::memory_order_relaxed) != gen) return;
    LogInfo("Worker starting tile (%d, %d) on page %d", key.tileX, key.tileY, key.page);
    fz_context* wctx = doc->CloneContext();
    if (!wctx) {
        LogError("Worker: CloneContext failed");
        FinishTile(key, gen);
        return;
    }
    bool queued = false;
    std::shared_ptr<Page> page = doc->GetPage(key.page);
    if (!page) {
        LogError("Worker: GetPage(%d) returned null", key.page);
    } else {
        RenderedTile tile = page->RenderTile(wctx, key.tileX, key.tileY, key.zoom, mode, pictures);
        if (tile.pixels.empty()) {
            LogWarn("Worker: tile (%d, %d) returned empty pixels", key.tileX, key.tileY);
        } else {
            LogInfo("Worker finished tile (%d, %d) on page %d: %u bytes", key.tileX, key.tileY,
                    key.page, static_cast<unsigned>(tile.pixels.size()));
            {
                std::lock_guard lock(completedTilesMutex);
                completedTiles.push_back(Result{std::move(tile), gen});
            }
            queued = true;
            if (host) host->PostMessage(WM_TILES_READY);
        }
    }
    fz_drop_context(wctx);
    // A queued result keeps its mark until the UI thread has stored it, so a paint between the
    // two does not ask for the same tile again.
    if (!queued) FinishTile(key, gen);
}

void RenderCoordinator::RunThumbnailJob(const std::shared_ptr<Document>& doc, int pageIndex,
                                        float size, ReadingMode mode, PictureRule pictures,
                                        std::uint64_t gen) {
    if (generation.load(std::memory_order_relaxed) != gen) return;
    fz_context* wctx = doc->CloneContext();
    if (!wctx) {
        FinishThumbnail(pageIndex, gen);
        return;
    }
    std::shared_ptr<Page> page = doc->GetPage(pageIndex);
    if (page) {
        RenderedTile thumb = page->RenderThumbnail(wctx, size, mode, pictures);
        if (!thumb.pixels.empty()) {
            {
                std::lock_guard lock(thumbnailsMutex);
                completedThumbnails.push_back(Result{std::move(thumb), gen});
            }
            if (host) host->PostMessage(WM_THUMBNAIL_READY);
        }
    }
    fz_drop_context(wctx);
    FinishThumbnail(pageIndex, gen);
}

// A job removes only its own mark: after a document or mode change the set may hold the mark
// of a newer request for the same key.
void RenderCoordinator::FinishTile(const TileKey& key, std::uint64_t gen) {
    std::lock_guard lock(tilesInFlightMutex);
    const auto it = tilesInFlight.find(key);
    if (it != tilesInFlight.end() && it->second == gen) tilesInFlight.erase(it);
}

void RenderCoordinator::FinishThumbnail(int page, std::uint64_t gen) {
    std::lock_guard lock(thumbnailsMutex);
    const auto it = thumbnailsInFlight.find(page);
    if (it != thumbnailsInFlight.end() && it->second == gen) thumbnailsInFlight.erase(it);
}

std::shared_ptr<Bitmap> RenderCoordinator::MakeBitmap(DeviceContext* dc,
                                                      RenderedTile& tile) const {
    std::shared_ptr<Bitmap> bitmap;
    if (Failed(dc->CreateBitmap(tile.width, tile.height, std::move(tile.pixels), tile.stride, dpr,
                                &bitmap)))
        return nullptr;
    return bitmap;
}

void RenderCoordinator::ProcessCompletedTiles(D2DContext* context) {
    DeviceContext* dc = context ? context->GetDeviceContext() : nullptr;
    if (!cache || !dc) return;
    std::deque<Result> results;
    {
        std::lock_guard lock(completedTilesMutex);
        results.swap(completedTiles);
    }
    if (results.empty()) return;
    LogInfo("ProcessCompletedTiles: uploading %zu tiles to GPU", results.size());
    const std::uint64_t gen = generation.load(std::memory_order_relaxed);
    bool stored = false;
    for (Result& r : results) {
        if (r.generation != gen) continue; // rendered for a document or mode since replaced
        const TileKey key{r.tile.page, r.tile.tileX, r.tile.tileY, r.tile.zoom};
        std::shared_ptr<Bitmap> bitmap = MakeBitmap(dc, r.tile);
        if (bitmap) {
            cache->Store(key, std::move(bitmap), PerfCounter());
            stored = true;
        }
        FinishTile(key, r.generation); // stored, or failed and free to be requested again
    }
    if (!stored) return;
    cache->Evict();
    if (host) host->Invalidate();
}

std::vector<std::pair<int, std::shared_ptr<Bitmap>>>
RenderCoordinator::ProcessCompletedThumbnails(D2DContext* context) {
    std::vector<std::pair<int, std::shared_ptr<Bitmap>>> out;
    DeviceContext* dc = context ? context->GetDeviceContext() : nullptr;
    if (!dc) return out;
    std::deque<Result> results;
    {
        std::lock_guard lock(thumbnailsMutex);
        results.swap(completedThumbnails);
    }
    const std::uint64_t gen = generation.load(std::memory_order_relaxed);
    for (Result& r : results) {
        if (r.generation != gen) continue;
        const int page = r.tile.page;
        if (auto bitmap = MakeBitmap(dc, r.tile)) out.emplace_back(page, std::move(bitmap));
    }
    return out;
}

void RenderCoordinator::SetReadingMode(ReadingMode mode) {
    if (mode == readingMode) return;
    readingMode = mode;
    ClearPending();
    if (cache) cache->Clear();
}

void RenderCoordinator::SetPictureRule(PictureRule rule) {
    if (rule == pictureRule) return;
    pictureRule = rule;
    ClearPending();
    if (cache) cache->Clear();
}

void RenderCoordinator::SetDocument(std::shared_ptr<Document> doc) {
    ClearPending();
    if (cache) cache->Clear();
    document = std::move(doc);
}

void RenderCoordinator::ClearPending() {
    generation.fetch_add(1, std::memory_order_relaxed);
    {
        std::lock_guard lock(tilesInFlightMutex);
        tilesInFlight.clear();
    }
    {
        std::lock_guard lock(completedTilesMutex);
        completedTiles.clear();
    }
    std::lock_guard lock(thumbnailsMutex);
    thumbnailsInFlight.clear();
    completedThumbnails.clear();
}

std::size_t RenderCoordinator::TilesInFlight() {
    std::lock_guard lock(tilesInFlightMutex);
    return tilesInFlight.size();
}

std::size_t RenderCoordinator::ThumbnailsInFlight() {
    std::lock_guard lock(thumbnailsMutex);
    return thumbnailsInFlight.size();
}

} // namespace Quillmere
