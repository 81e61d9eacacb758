// RenderCoordinator: request filtering and cancellation, the tile, preview and thumbnail jobs,
// and the hand-over of their pixels to the UI thread. Three independent mutexes, never nested:
// the in-flight tile and preview marks, the finished tiles and previews, and the thumbnails
// (in-flight pages and finished results).
#include "render/RenderCoordinator.h"

#include "base/Logger.h"
#include "base/MemoryRelease.h"
#include "document/Page.h"
#include "document/RenderRecolour.h"
#include "render/D2DContext.h"
#include "render/ThreadPool.h"

#include <mupdf/fitz.h>

#include <algorithm>
#include <ranges>

namespace Quillmere {

namespace {

// A queued job that nobody wants any more is cancelled; a job already taken by a worker
// (running, or finished with its result waiting) is left to end normally.
bool CancelIfQueued(const std::shared_ptr<TaskControl>& control) {
    if (!control || control->State() != TaskState::Queued) return false;
    control->Cancel();
    return true;
}

} // namespace

RenderCoordinator::RenderCoordinator(RenderHost* host, ThreadPool* pool, TileCache* cache)
    : host(host), pool(pool), cache(cache), tilesInFlight(8) {
    tilesInFlight.max_load_factor(1.0f);
    thumbnailsInFlight.rehash(8);
    thumbnailsInFlight.max_load_factor(1.0f);
}

RenderCoordinator::~RenderCoordinator() {
    ClearPending();
}

void RenderCoordinator::RequestTiles(const std::vector<TileInfo>& tiles, float newDpr) {
    FrameRequest request;
    request.visible = tiles;
    RequestFrame(request, newDpr);
}

void RenderCoordinator::RequestFrame(const FrameRequest& request, float newDpr) {
    dpr = newDpr;
    if (!document || !pool || !cache) {
        LogWarn("RequestTiles aborted: doc=%p, pool=%p, cache=%p",
                static_cast<void*>(document.get()), static_cast<void*>(pool),
                static_cast<void*>(cache));
        return;
    }
    if (!request.visible.empty())
        LogInfo("RequestTiles: %zu visible tiles requested", request.visible.size());
    const std::uint64_t gen = generation.load(std::memory_order_relaxed);

    // Drop, before it starts, the queued work this frame no longer wants.
    std::unordered_set<TileKey, TileKeyHash> wantedTiles;
    for (const TileInfo& t : request.visible)
        wantedTiles.insert({t.page, t.tileX, t.tileY, t.zoom});
    for (const TileInfo& t : request.prefetch)
        wantedTiles.insert({t.page, t.tileX, t.tileY, t.zoom});
    // What the view shows and what it would go to next keeps its original pixels.
    lastWanted = wantedTiles;
    lastWanted.insert(request.onView.begin(), request.onView.end());
    lastWanted.insert(request.nearView.begin(), request.nearView.end());
    lastShown.clear();
    lastShown.insert(request.onView.begin(), request.onView.end());
    lastMissingPages.clear();
    for (const TileInfo& t : request.visible) {
        lastShown.insert({t.page, t.tileX, t.tileY, t.zoom});
        lastMissingPages.insert(t.page);
    }
    std::unordered_set<int> wantedPreviews;
    for (const PreviewRequest& p : request.previews)
        wantedPreviews.insert(p.page);
    {
        std::lock_guard lock(tilesInFlightMutex);
        for (auto it = tilesInFlight.begin(); it != tilesInFlight.end();) {
            if (!wantedTiles.count(it->first) && CancelIfQueued(it->second.control)) {
                it = tilesInFlight.erase(it);
                ++cancelled;
            } else {
                ++it;
            }
        }
        for (auto it = previewsInFlight.begin(); it != previewsInFlight.end();) {
            if (!wantedPreviews.count(it->first) && CancelIfQueued(it->second.control)) {
                it = previewsInFlight.erase(it);
                ++cancelled;
            } else {
                ++it;
            }
        }
    }

    SubmitTiles(request.visible, false, gen);
    // A peek lasts as long as a key is held: nothing is prepared beyond the tiles on view.
    // Nor is it before a document's first screen is whole.
    if (!peeking && !holdingForFirstScreen) {
        SubmitPreviews(request.previews, gen);
        SubmitTiles(request.prefetch, true, gen);
    }
    keepPreviews = request.keepPreviews;
}

void RenderCoordinator::SubmitTiles(const std::vector<TileInfo>& tiles, bool lowPriority,
                                    std::uint64_t gen) {
    std::size_t refusedNow = 0;
    TileCache* target = ShownTiles();
    for (const TileInfo& info : tiles) {
        const TileKey key{info.page, info.tileX, info.tileY, info.zoom};
        if (target->LookupExact(key)) continue;
        // The mark is made under the lock that the job's end takes, so a job that finishes at
        // once still finds it. A tile in flight in the mode while peeking is asked for again
        // once it has arrived.
        std::lock_guard lock(tilesInFlightMutex);
        if (tilesInFlight.count(key)) continue;
        // A tile whose original pixels are kept (a mode change since, its recolour job
        // cancelled or never asked for) is recoloured from them, not drawn again. During a
        // peek those pixels were shown already; the rest is drawn in Original.
        std::optional<OriginalTile> kept;
        if (!peeking) kept = originals.FindOne(key);
        auto control =
            kept ? SubmitRecolour(std::move(*kept), lowPriority, gen)
                 : pool->TrySubmit(
                       [this, doc = document, key, mode = ShownMode(), pictures = pictureRule, gen,
                        forPeek = peeking] { RunTileJob(doc, key, mode, pictures, gen, forPeek); },
                       lowPriority);
        if (!control) {
            ++refusedNow;
            continue;
        }
        tilesInFlight.emplace(key, Mark{gen, std::move(control), peeking});
    }
    if (refusedNow > 0) {
        refused += refusedNow;
        LogWarn("RequestTiles: the pool's queue is full; %zu tiles wait for a later frame",
                refusedNow);
    }
}

void RenderCoordinator::SubmitPreviews(const std::vector<PreviewRequest>& wanted,
                                       std::uint64_t gen) {
    for (const PreviewRequest& request : wanted) {
        if (previews.Contains(request.page) || request.width < 1 || request.height < 1) continue;
        std::lock_guard lock(tilesInFlightMutex);
        if (previewsInFlight.count(request.page)) continue;
        auto control = pool->TrySubmit([this, doc = document, request, mode = readingMode,
                                        pictures = pictureRule,
                                        gen] { RunPreviewJob(doc, request, mode, pictures, gen); },
                                       true);
        if (!control) {
            ++refused;
            LogWarn("RequestFrame: the pool's queue is full; preview of page %d waits",
                    request.page);
            continue;
        }
        previewsInFlight.emplace(request.page, Mark{gen, std::move(control)});
    }
}

void RenderCoordinator::RequestThumbnails(std::vector<int> pages, int width, int height) {
    if (!document || !pool) return;
    const std::unordered_set<int> wanted(pages.begin(), pages.end());
    {
        std::lock_guard lock(thumbnailsMutex);
        for (auto it = thumbnailsInFlight.begin(); it != thumbnailsInFlight.end();) {
            if (!wanted.count(it->first) && CancelIfQueued(it->second.control)) {
                it = thumbnailsInFlight.erase(it);
                ++cancelled;
            } else {
                ++it;
            }
        }
    }
    thumbnailWishes = std::move(pages);
    thumbnailCursor = 0;
    thumbnailWidth = width;
    thumbnailHeight = height;
    FeedThumbnails();
}

void RenderCoordinator::FeedThumbnails() {
    if (!document || !pool) return;
    const std::uint64_t gen = generation.load(std::memory_order_relaxed);
    while (thumbnailCursor < thumbnailWishes.size()) {
        const int page = thumbnailWishes[thumbnailCursor];
        // Kept in its original colours at this size: recoloured, a fraction of a millisecond,
        // so not counted among the renders fed a few at a time, and on the high queue, beside
        // the tiles on view (the rows on view are the first wishes).
        std::optional<OriginalTile> kept = thumbnailOriginals.FindOne(ThumbnailKey(page));
        const bool recolour =
            kept && kept->width == thumbnailWidth && kept->height == thumbnailHeight;
        std::lock_guard lock(thumbnailsMutex);
        if (!recolour &&
            thumbnailsInFlight.size() >= static_cast<std::size_t>(kThumbnailJobsAtOnce))
            return;
        ++thumbnailCursor;
        if (thumbnailsInFlight.count(page)) continue;
        std::shared_ptr<TaskControl> control;
        if (recolour)
            control = pool->TrySubmit(
                [this, original = std::move(*kept), mode = readingMode, pictures = pictureRule,
                 gen]() mutable {
                    RunThumbnailRecolourJob(std::move(original), mode, pictures, gen);
                },
                false);
        else
            control = pool->TrySubmit(
                [this, doc = document, page, w = thumbnailWidth, h = thumbnailHeight,
                 mode = readingMode, pictures = pictureRule,
                 gen] { RunThumbnailJob(doc, page, 0.0f, w, h, mode, pictures, gen); },
                true);
        if (!control) {
            // Asked for again when a running thumbnail ends or the sidebar asks anew.
            --thumbnailCursor;
            ++refused;
            LogWarn("Thumbnails: the pool's queue is full; page %d waits", page);
            return;
        }
        thumbnailsInFlight.emplace(page, Mark{gen, std::move(control)});
    }
}

void RenderCoordinator::RequestThumbnail(int page, float size) {
    if (!document || !pool) return;
    const std::uint64_t gen = generation.load(std::memory_order_relaxed);
    std::lock_guard lock(thumbnailsMutex);
    if (thumbnailsInFlight.count(page)) return;
    auto control = pool->TrySubmit(
        [this, doc = document, page, size, mode = readingMode, pictures = pictureRule, gen] {
            RunThumbnailJob(doc, page, size, 0, 0, mode, pictures, gen);
        },
        true);
    if (!control) {
        ++refused;
        LogWarn("Thumbnails: the pool's queue is full; page %d waits", page);
        return;
    }
    thumbnailsInFlight.emplace(page, Mark{gen, std::move(control)});
}

void RenderCoordinator::RunTileJob(const std::shared_ptr<Document>& doc, TileKey key,
                                   ReadingMode mode, PictureRule pictures, std::uint64_t gen,
                                   bool forPeek) {
    // Work for a document or mode replaced since the request is dropped before it costs
    // anything; its mark was cleared with the change.
    if (generation.load(std::memory_order_relaxed) != gen) return;
    LogInfo("Worker starting tile (%d, %d) on page %d", key.tileX, key.tileY, key.page);
    const ScopedContext own = doc->CloneContext();
    fz_context* wctx = own.get();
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
        auto original = std::make_shared<std::vector<std::uint8_t>>();
        auto plan = std::make_shared<RecolourPlan>();
        RenderedTile tile = page->RenderTile(wctx, key.tileX, key.tileY, key.zoom, mode, pictures,
                                             original.get(), plan.get());
        tilesRendered.fetch_add(1, std::memory_order_relaxed);
        if (tile.pixels.empty()) {
            LogWarn("Worker: tile (%d, %d) returned empty pixels", key.tileX, key.tileY);
        } else {
            LogInfo("Worker finished tile (%d, %d) on page %d: %u bytes", key.tileX, key.tileY,
                    key.page, static_cast<unsigned>(tile.pixels.size()));
            {
                std::lock_guard lock(completedTilesMutex);
                completedTiles.push_back(Result{std::move(tile), gen, ResultKind::Tile,
                                                std::move(original), std::move(plan), forPeek});
            }
            tileHandedOver.notify_all();
            queued = true;
            if (host) host->PostMessage(WM_TILES_READY);
        }
    }
    // A queued result keeps its mark until the UI thread has stored it, so a paint between the
    // two does not ask for the same tile again.
    if (!queued) FinishTile(key, gen);
}

RenderedTile RenderCoordinator::RecolouredCopy(const OriginalTile& original, ReadingMode mode,
                                               PictureRule pictures) {
    RenderedTile out;
    out.page = original.key.page;
    out.width = original.width;
    out.height = original.height;
    out.stride = original.stride;
    out.pixels = *original.pixels;
    // The same colour step a fresh render takes (the plan holds its dark page and pictures).
    if (original.plan)
        ApplyRecolour(out.pixels.data(), out.width, out.height, out.stride, mode, pictures,
                      *original.plan);
    else
        ApplyReadingMode(out.pixels.data(), out.width, out.height, out.stride,
                         &GetReadingModeInfo(mode), mode);
    return out;
}

void RenderCoordinator::RunRecolourJob(OriginalTile original, ReadingMode mode,
                                       PictureRule pictures, std::uint64_t gen) {
    if (generation.load(std::memory_order_relaxed) != gen) return;
    RenderedTile tile = RecolouredCopy(original, mode, pictures);
    tile.tileX = original.key.tileX;
    tile.tileY = original.key.tileY;
    tile.zoom = original.key.zoom;
    tilesRecoloured.fetch_add(1, std::memory_order_relaxed);
    {
        std::lock_guard lock(completedTilesMutex);
        completedTiles.push_back(Result{std::move(tile), gen, ResultKind::Tile,
                                        std::move(original.pixels), std::move(original.plan)});
    }
    if (host) host->PostMessage(WM_TILES_READY);
}

std::shared_ptr<TaskControl>
RenderCoordinator::SubmitRecolour(OriginalTile original, bool lowPriority, std::uint64_t gen) {
    return pool->TrySubmit(
        [this, original = std::move(original), mode = readingMode, pictures = pictureRule,
         gen]() mutable { RunRecolourJob(std::move(original), mode, pictures, gen); },
        lowPriority);
}

void RenderCoordinator::RecolourKeptTiles() {
    if (!pool || !cache) return;
    const std::uint64_t gen = generation.load(std::memory_order_relaxed);
    // The tiles on view first, so the view is whole in the new mode as soon as they are; those
    // of the screens around it after them.
    std::vector<OriginalTile> kept = originals.Find(lastWanted);
    std::stable_partition(kept.begin(), kept.end(),
                          [this](const OriginalTile& t) { return lastShown.count(t.key) > 0; });
    for (OriginalTile& original : kept) {
        const TileKey key = original.key;
        const bool onView = lastShown.count(key) > 0;
        std::lock_guard lock(tilesInFlightMutex);
        if (tilesInFlight.count(key)) continue;
        auto control = SubmitRecolour(std::move(original), !onView, gen);
        if (!control) {
            ++refused;
            LogWarn("Mode change: the pool's queue is full; tile (%d, %d) on page %d is drawn "
                    "again instead",
                    key.tileX, key.tileY, key.page);
            continue;
        }
        tilesInFlight.emplace(key, Mark{gen, std::move(control)});
    }
}

void RenderCoordinator::RunPreviewJob(const std::shared_ptr<Document>& doc, PreviewRequest request,
                                      ReadingMode mode, PictureRule pictures, std::uint64_t gen) {
    if (generation.load(std::memory_order_relaxed) != gen) return;
    const ScopedContext own = doc->CloneContext();
    fz_context* wctx = own.get();
    if (!wctx) {
        LogError("Worker: CloneContext failed");
        FinishPreview(request.page, gen);
        return;
    }
    bool queued = false;
    if (std::shared_ptr<Page> page = doc->GetPage(request.page)) {
        RenderedTile image =
            page->RenderPageImage(wctx, request.width, request.height, mode, pictures);
        previewsRendered.fetch_add(1, std::memory_order_relaxed);
        if (!image.pixels.empty()) {
            {
                std::lock_guard lock(completedTilesMutex);
                completedTiles.push_back(
                    Result{std::move(image), gen, ResultKind::Preview, nullptr, nullptr});
            }
            queued = true;
            if (host) host->PostMessage(WM_TILES_READY);
        }
    } else {
        LogError("Worker: GetPage(%d) returned null", request.page);
    }
    if (!queued) FinishPreview(request.page, gen);
}

void RenderCoordinator::RunThumbnailJob(const std::shared_ptr<Document>& doc, int pageIndex,
                                        float size, int width, int height, ReadingMode mode,
                                        PictureRule pictures, std::uint64_t gen) {
    if (generation.load(std::memory_order_relaxed) != gen) return;
    if (const ScopedContext own = doc->CloneContext()) {
        fz_context* wctx = own.get();
        if (std::shared_ptr<Page> page = doc->GetPage(pageIndex)) {
            // A sidebar thumbnail (of a given size) keeps its pixels as drawn for the next mode
            // change.
            std::vector<std::uint8_t> original;
            RecolourPlan plan;
            RenderedTile thumb = width > 0 ? page->RenderPageImage(wctx, width, height, mode,
                                                                   pictures, &original, &plan)
                                           : page->RenderThumbnail(wctx, size, mode, pictures);
            thumbnailsRendered.fetch_add(1, std::memory_order_relaxed);
            if (!thumb.pixels.empty()) {
                std::shared_ptr<const std::vector<std::uint8_t>> kept;
                std::shared_ptr<const RecolourPlan> keptPlan;
                if (!original.empty()) {
                    kept = std::make_shared<const std::vector<std::uint8_t>>(std::move(original));
                    keptPlan = std::make_shared<const RecolourPlan>(std::move(plan));
                }
                std::lock_guard lock(thumbnailsMutex);
                completedThumbnails.push_back(Result{std::move(thumb), gen, ResultKind::Tile,
                                                     std::move(kept), std::move(keptPlan)});
            }
        }
    } else {
        LogError("Worker: CloneContext failed");
    }
    FinishThumbnail(pageIndex, gen);
    // Posted whether or not there is a picture: the UI thread feeds the next thumbnail then.
    if (host) host->PostMessage(WM_THUMBNAIL_READY);
}

void RenderCoordinator::RunThumbnailRecolourJob(OriginalTile original, ReadingMode mode,
                                                PictureRule pictures, std::uint64_t gen) {
    const int page = original.key.page;
    if (generation.load(std::memory_order_relaxed) != gen) return;
    RenderedTile thumb = RecolouredCopy(original, mode, pictures);
    thumbnailsRecoloured.fetch_add(1, std::memory_order_relaxed);
    {
        std::lock_guard lock(thumbnailsMutex);
        completedThumbnails.push_back(Result{std::move(thumb), gen, ResultKind::Tile,
                                             std::move(original.pixels), std::move(original.plan)});
    }
    FinishThumbnail(page, gen);
    if (host) host->PostMessage(WM_THUMBNAIL_READY);
}

// A job removes only its own mark: after a document or mode change the set may hold the mark
// of a newer request for the same key.
void RenderCoordinator::FinishTile(const TileKey& key, std::uint64_t gen) {
    std::lock_guard lock(tilesInFlightMutex);
    const auto it = tilesInFlight.find(key);
    if (it != tilesInFlight.end() && it->second.generation == gen) tilesInFlight.erase(it);
}

void RenderCoordinator::FinishPreview(int page, std::uint64_t gen) {
    std::lock_guard lock(tilesInFlightMutex);
    const auto it = previewsInFlight.find(page);
    if (it != previewsInFlight.end() && it->second.generation == gen) previewsInFlight.erase(it);
}

void RenderCoordinator::FinishThumbnail(int page, std::uint64_t gen) {
    {
        std::lock_guard lock(thumbnailsMutex);
        const auto it = thumbnailsInFlight.find(page);
        if (it != thumbnailsInFlight.end() && it->second.generation == gen)
            thumbnailsInFlight.erase(it);
    }
    // Every thumbnail job ends here, its result (if any) queued before: one wake-up for both.
    thumbnailHandedOver.notify_all();
}

std::shared_ptr<Bitmap> RenderCoordinator::MakeBitmap(DeviceContext* dc, RenderedTile& tile) const {
    std::shared_ptr<Bitmap> bitmap;
    if (Failed(dc->CreateBitmap(tile.width, tile.height, std::move(tile.pixels), tile.stride, dpr,
                                &bitmap)))
        return nullptr;
    return bitmap;
}

void RenderCoordinator::ProcessCompletedTiles(D2DContext* context, bool intoThisFrame) {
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
    bool stored = false, shown = false;
    for (Result& r : results) {
        if (r.generation != gen) continue; // rendered for a document or mode since replaced
        const int page = r.tile.page;
        if (r.kind == ResultKind::Preview) {
            std::shared_ptr<Bitmap> bitmap = MakeBitmap(dc, r.tile);
            if (bitmap) {
                previews.Store(page, std::move(bitmap));
                stored = true;
                shown = shown || lastMissingPages.count(page) > 0;
            }
            FinishPreview(page, r.generation);
            continue;
        }
        const TileKey key{page, r.tile.tileX, r.tile.tileY, r.tile.zoom};
        if (r.original)
            originals.Store(OriginalTile{key, r.tile.width, r.tile.height, r.tile.stride,
                                         std::move(r.original), std::move(r.plan)});
        // A tile made for a peek that has ended since is not wanted any more.
        TileCache* target = !r.forPeek ? cache : peeking ? &peekTiles : nullptr;
        std::shared_ptr<Bitmap> bitmap = target ? MakeBitmap(dc, r.tile) : nullptr;
        if (bitmap) {
            target->Store(key, std::move(bitmap), PerfCounter());
            stored = true;
            shown = shown || lastShown.count(key) > 0;
        }
        FinishTile(key, r.generation); // stored, or failed and free to be requested again
    }
    if (!stored) return;
    const std::uint64_t held = HeldBytes();
    cache->Evict();
    peekTiles.Evict();
    previews.Evict(keepPreviews);
    originals.Evict(lastWanted);
    ReleaseWhenDue(held - std::min(held, HeldBytes()));
    if (host && shown && !intoThisFrame) host->Invalidate();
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
    bool stored = false;
    for (Result& r : results) {
        const int page = r.tile.page;
        // The original pixels are the same whatever the mode they were recoloured for.
        if (r.original) {
            stored = true;
            thumbnailOriginals.Store(OriginalTile{ThumbnailKey(page), r.tile.width, r.tile.height,
                                                  r.tile.stride, std::move(r.original),
                                                  std::move(r.plan)});
        }
        if (r.generation != gen) continue;
        if (auto bitmap = MakeBitmap(dc, r.tile)) out.emplace_back(page, std::move(bitmap));
    }
    // The wishes come nearest the sidebar's view first: the originals of as many of those as
    // the budget holds are kept, so that the rows on view are recoloured, not drawn again, at
    // the next mode change (the oldest, which are the rows on view, would go first otherwise).
    if (stored)
        thumbnailOriginals.EvictKeepingFirst(thumbnailWishes | std::views::transform(ThumbnailKey));
    FeedThumbnails();
    return out;
}

void RenderCoordinator::SetReadingMode(ReadingMode mode) {
    if (mode == readingMode) return;
    readingMode = mode;
    RecolourEverything();
}

RenderCoordinator::Progress RenderCoordinator::ShownTilesProgress() {
    if (!cache || peeking) return Progress::Current;
    // A tile job stays in flight until its result is taken in on this thread.
    std::lock_guard lock(tilesInFlightMutex);
    Progress progress = Progress::Current;
    for (const TileKey& key : lastShown) {
        if (cache->Peek(key)) continue;
        if (!tilesInFlight.count(key)) return Progress::Missing;
        progress = Progress::Coming;
    }
    return progress;
}

bool RenderCoordinator::ThumbnailComing(int page) {
    for (std::size_t i = thumbnailCursor; i < thumbnailWishes.size(); ++i)
        if (thumbnailWishes[i] == page) return true;
    // A thumbnail job leaves the in-flight set when it ends, before its result is taken in:
    // the results waiting count as coming (both are read under the same lock).
    std::lock_guard lock(thumbnailsMutex);
    if (thumbnailsInFlight.count(page)) return true;
    for (const Result& r : completedThumbnails)
        if (r.tile.page == page) return true;
    return false;
}

void RenderCoordinator::SetPeek(bool on, D2DContext* context) {
    if (on == peeking) return;
    peeking = on;
    if (!on) {
        peekTiles.Clear();
        // Renders queued for the peek are not wanted any more; one already running ends and
        // its result is dropped.
        std::lock_guard lock(tilesInFlightMutex);
        for (auto it = tilesInFlight.begin(); it != tilesInFlight.end();) {
            if (it->second.forPeek && CancelIfQueued(it->second.control)) {
                it = tilesInFlight.erase(it);
                ++cancelled;
            } else {
                ++it;
            }
        }
        if (host) host->Invalidate();
        return;
    }
    DeviceContext* dc = context ? context->GetDeviceContext() : nullptr;
    if (dc) {
        for (const OriginalTile& original : originals.Find(lastWanted)) {
            RenderedTile tile;
            tile.width = original.width;
            tile.height = original.height;
            tile.stride = original.stride;
            tile.pixels = *original.pixels;
            if (std::shared_ptr<Bitmap> bitmap = MakeBitmap(dc, tile))
                peekTiles.Store(original.key, std::move(bitmap), PerfCounter());
        }
    }
    if (host) host->Invalidate();
}

void RenderCoordinator::SetPictureRule(PictureRule rule) {
    if (rule == pictureRule) return;
    pictureRule = rule;
    RecolourEverything();
}

void RenderCoordinator::RecolourEverything() {
    // The thumbnails already made are the sidebar's to ask for again (it marks them out of
    // date); the ones still wanted (in flight, whose results are now stale, and not yet fed)
    // are made in the new mode, from their original pixels where those are kept.
    std::vector<int> stillWanted;
    {
        std::lock_guard lock(thumbnailsMutex);
        for (const auto& [page, mark] : thumbnailsInFlight)
            stillWanted.push_back(page);
    }
    for (std::size_t i = thumbnailCursor; i < thumbnailWishes.size(); ++i)
        stillWanted.push_back(thumbnailWishes[i]);
    ClearPending();
    // The old mode's tiles stay, stale, until their recoloured twins replace them.
    if (cache) cache->MarkAllStale();
    previews.Clear();
    RecolourKeptTiles();
    thumbnailWishes = std::move(stillWanted);
    thumbnailCursor = 0;
    FeedThumbnails();
}

void RenderCoordinator::SetDocument(std::shared_ptr<Document> doc) {
    ClearPending();
    if (cache) cache->Clear();
    peekTiles.Clear();
    previews.Clear();
    originals.Clear();
    thumbnailOriginals.Clear();
    lastWanted.clear();
    lastShown.clear();
    lastMissingPages.clear();
    thumbnailWishes.clear();
    thumbnailCursor = 0;
    keepPreviews.clear();
    holdingForFirstScreen = false;
    document = std::move(doc);
}

void RenderCoordinator::HoldUntilFirstScreen() {
    holdingForFirstScreen = true;
}

bool RenderCoordinator::ReleaseFirstScreenHold() {
    return std::exchange(holdingForFirstScreen, false);
}

bool RenderCoordinator::AwaitFirstScreenThumbnail(std::chrono::milliseconds limit) {
    if (!holdingForFirstScreen) return false;
    std::unique_lock lock(thumbnailsMutex);
    // A job's mark goes just after its result is queued, or when it failed: the wait ends with
    // a result, or when no thumbnail is on its way any more.
    return thumbnailHandedOver.wait_for(lock, limit, [&] {
        return !completedThumbnails.empty() || thumbnailsInFlight.empty();
    }) && !completedThumbnails.empty();
}

std::size_t RenderCoordinator::AwaitFirstScreenTiles(std::chrono::milliseconds limit) {
    if (!holdingForFirstScreen) return 0;
    // A tile keeps its mark from its request until the UI thread (this one, waiting here) has
    // stored it, so the tiles in flight now are handed over one by one and none is added.
    const std::size_t inFlight = TilesInFlight();
    if (inFlight == 0) return 0;
    std::unique_lock lock(completedTilesMutex);
    tileHandedOver.wait_for(lock, limit, [&] {
        const auto handedOver =
            std::count_if(completedTiles.begin(), completedTiles.end(),
                          [](const Result& r) { return r.kind == ResultKind::Tile; });
        return static_cast<std::size_t>(handedOver) >= inFlight;
    });
    return inFlight;
}

void RenderCoordinator::ClearPending() {
    generation.fetch_add(1, std::memory_order_relaxed);
    {
        std::lock_guard lock(tilesInFlightMutex);
        for (auto& [key, mark] : tilesInFlight)
            if (CancelIfQueued(mark.control)) ++cancelled;
        for (auto& [page, mark] : previewsInFlight)
            if (CancelIfQueued(mark.control)) ++cancelled;
        tilesInFlight.clear();
        previewsInFlight.clear();
    }
    {
        std::lock_guard lock(completedTilesMutex);
        completedTiles.clear();
    }
    std::lock_guard lock(thumbnailsMutex);
    for (auto& [page, mark] : thumbnailsInFlight)
        if (CancelIfQueued(mark.control)) ++cancelled;
    thumbnailsInFlight.clear();
    completedThumbnails.clear();
}

std::uint64_t RenderCoordinator::HeldBytes() const {
    return cache->Bytes() + peekTiles.Bytes() + previews.Bytes() + originals.Bytes();
}

void RenderCoordinator::ReleaseWhenDue(std::uint64_t dropped) {
    droppedSinceRelease += dropped;
    if (droppedSinceRelease < kReleaseAfterBytes || !pool) return;
    // On a worker, after the work queued before it: walking the heaps takes milliseconds
    // (more while the workers allocate), which the UI thread must not wait for. Asked for
    // again after the next batch when the pool has no room now.
    if (!pool->TrySubmit(
            [] {
                const std::int64_t start = PerfCounter();
                ReleaseFreeMemory();
                LogInfo("Free memory handed back to the system in %.2f ms",
                        static_cast<double>(PerfCounter() - start) * 1000.0 / PerfFrequency());
            },
            true))
        return;
    droppedSinceRelease = 0;
}

std::size_t RenderCoordinator::TilesInFlight() {
    std::lock_guard lock(tilesInFlightMutex);
    return tilesInFlight.size();
}

std::size_t RenderCoordinator::PreviewsInFlight() {
    std::lock_guard lock(tilesInFlightMutex);
    return previewsInFlight.size();
}

std::size_t RenderCoordinator::ThumbnailsInFlight() {
    std::lock_guard lock(thumbnailsMutex);
    return thumbnailsInFlight.size();
}

RenderStats RenderCoordinator::Stats() const {
    RenderStats s;
    s.tilesRendered = tilesRendered.load(std::memory_order_relaxed);
    s.previewsRendered = previewsRendered.load(std::memory_order_relaxed);
    s.thumbnailsRendered = thumbnailsRendered.load(std::memory_order_relaxed);
    s.tilesRecoloured = tilesRecoloured.load(std::memory_order_relaxed);
    s.thumbnailsRecoloured = thumbnailsRecoloured.load(std::memory_order_relaxed);
    s.cancelled = cancelled;
    s.refused = refused;
    return s;
}

} // namespace Quillmere
