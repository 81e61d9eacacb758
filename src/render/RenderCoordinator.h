// RenderCoordinator: the bridge between the UI thread and the thread pool. The page view asks
// for the visible tiles it lacks, opening a document asks for thumbnails; the coordinator
// drops work already cached or in flight, submits one job per missing tile or thumbnail, and
// hands the jobs' pixels back to the UI thread through posted messages, where they become
// bitmaps (tiles into the TileCache, thumbnails to the caller).
//
// Threads: every public operation runs on the UI thread; the jobs run on pool workers and talk
// back only through the result queues and RenderHost::PostMessage.
// Generations: every document or reading-mode change starts a new generation. Jobs carry the
// generation they were made for; results and in-flight marks of an older generation are
// discarded, so a late tile of the previous document or mode never reaches the cache and a
// finishing old job never clears the in-flight mark of a new request. A tile stays marked in
// flight until its result has been stored on the UI thread (or its job ended without one), so
// a paint while the result waits in the queue does not render it a second time.
#pragma once

#include "document/Document.h"
#include "document/PictureRule.h"
#include "document/ReadingMode.h"
#include "render/Bitmap.h"
#include "render/TileCache.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace Quillmere {

class ThreadPool;
class D2DContext;
class DeviceContext;

// Private window messages posted by render jobs.
inline constexpr std::uint32_t WM_TILES_READY = 0x8065;
inline constexpr std::uint32_t WM_THUMBNAIL_READY = 0x8066;

// What the coordinator needs of the window: a thread-safe post of a private message (delivered
// later on the UI thread) and a repaint request (UI thread only).
class RenderHost {
public:
    virtual ~RenderHost() = default;
    virtual void PostMessage(std::uint32_t message) = 0;
    virtual void Invalidate() = 0;
};

// One visible tile as the page view describes it: its key and its rectangle in the page's
// render pixels at that zoom (origin at the page's top-left corner).
struct TileInfo {
    int page = 0;
    int tileX = 0;
    int tileY = 0;
    float zoom = 1.0f;
    float left = 0, top = 0, right = 0, bottom = 0;
};

class RenderCoordinator {
public:
    // `host` may be null (no messages are posted, nothing is invalidated).
    RenderCoordinator(RenderHost* host, ThreadPool* pool, TileCache* cache);
    ~RenderCoordinator() = default;
    RenderCoordinator(const RenderCoordinator&) = delete;
    RenderCoordinator& operator=(const RenderCoordinator&) = delete;

    void RequestTiles(const std::vector<TileInfo>& tiles, float dpr);
    void RequestThumbnail(int page, float size);
    void SetDocument(std::shared_ptr<Document> document);
    void SetReadingMode(ReadingMode mode);
    // Whether pictures and dark pages keep their colours; a change drops pending work and the
    // cached tiles, as a mode change does.
    void SetPictureRule(PictureRule rule);
    void ClearPending();

    // On WM_TILES_READY: makes bitmaps of the finished tiles, stores them in the cache, trims
    // it and invalidates the window. Does nothing (no repaint) when no result is waiting.
    void ProcessCompletedTiles(D2DContext* context);
    // On WM_THUMBNAIL_READY: the finished thumbnails as (page, bitmap) pairs.
    std::vector<std::pair<int, std::shared_ptr<Bitmap>>> ProcessCompletedThumbnails(D2DContext* context);

    ReadingMode CurrentMode() const { return readingMode; }
    PictureRule CurrentPictureRule() const { return pictureRule; }
    const std::shared_ptr<Document>& CurrentDocument() const { return document; }
    // Number of tile keys and thumbnail pages currently marked in flight (tests, diagnostics).
    std::size_t TilesInFlight();
    std::size_t ThumbnailsInFlight();

private:
    struct Result {
        RenderedTile tile;
        std::uint64_t generation;
    };

    void RunTileJob(const std::shared_ptr<Document>& doc, TileKey key, ReadingMode mode,
                    PictureRule pictures, std::uint64_t generation);
    void RunThumbnailJob(const std::shared_ptr<Document>& doc, int page, float size,
                         ReadingMode mode, PictureRule pictures, std::uint64_t generation);
    void FinishTile(const TileKey& key, std::uint64_t generation);
    void FinishThumbnail(int page, std::uint64_t generation);
    std::shared_ptr<Bitmap> MakeBitmap(DeviceContext* dc, RenderedTile& tile) const;

    RenderHost* host;
    ThreadPool* pool;
    TileCache* cache;
    std::shared_ptr<Document> document;
    ReadingMode readingMode = ReadingMode::SmartInvert;
    PictureRule pictureRule = PictureRule::Natural;
    float dpr = 1.0f;
    // Read by workers to drop superseded results early; written on the UI thread.
    std::atomic<std::uint64_t> generation{1};

    std::mutex tilesInFlightMutex;
    // key -> generation of the job that holds the mark
    std::unordered_map<TileKey, std::uint64_t, TileKeyHash> tilesInFlight;
    std::mutex completedTilesMutex;
    std::deque<Result> completedTiles;
    std::mutex thumbnailsMutex;
    std::unordered_map<int, std::uint64_t> thumbnailsInFlight;
    std::deque<Result> completedThumbnails;
};

} // namespace Quillmere
