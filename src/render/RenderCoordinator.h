// RenderCoordinator: the bridge between the UI thread and the thread pool. Every frame the page
// view says what it wants rendered: the visible tiles it lacks, the previews of the pages near
// the view, and the tiles of the next and previous screens; the sidebar says which thumbnails
// it wants, nearest rows first. The coordinator drops what is cached or already in flight,
// cancels the queued work no frame wants any more (a zoom no longer shown, pages scrolled far
// away), submits the rest in order of urgency, and hands the jobs' pixels back to the UI thread
// through posted messages, where they become bitmaps (tiles into the TileCache, previews into
// the PreviewCache, thumbnails to the caller).
//
// Order of work: visible tiles on the pool's high-priority queue; previews, then prefetched
// tiles, on the low-priority queue; thumbnails last, fed to the low queue a few at a time as
// earlier ones finish, so that a 10,000-page document never fills a queue and later frames'
// previews and prefetches are not stuck behind thousands of thumbnails.
//
// Threads: every public operation runs on the UI thread; the jobs run on pool workers and talk
// back only through the result queues and RenderHost::PostMessage. The UI thread never waits
// for a queue slot: a request the pool has no room for is dropped and asked for again by a
// later frame.
// The peek (the page view in Original colours while a key is held): the kept original pixels
// of the tiles in and near the view become bitmaps of a cache of their own, which the page view
// draws from while the peek lasts; only tiles without kept originals are rendered, in Original.
// The mode's tiles stay in the tile cache meanwhile, so the release shows them at once.
// Mode changes: the original-colour pixels of the tiles in and near the view are kept
// (OriginalTileStore); a mode change recolours those on the workers (high priority) and the
// results replace the tiles of the old mode, which stay in the cache, stale, to be drawn until
// then. Tiles further away are rendered again as they come into view.
// Generations: every document or reading-mode change starts a new generation and cancels every
// queued job. Jobs carry the generation they were made for; results and in-flight marks of an
// older generation are discarded, so a late tile of the previous document or mode never
// reaches a cache and a finishing old job never clears the in-flight mark of a new request. A
// tile stays marked in flight until its result has been stored on the UI thread (or its job
// ended without one, or it was cancelled before it started).
#pragma once

#include "document/Document.h"
#include "document/PictureRule.h"
#include "document/ReadingMode.h"
#include "render/Bitmap.h"
#include "render/OriginalTileStore.h"
#include "render/PreviewCache.h"
#include "render/TaskControl.h"
#include "render/TileCache.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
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

// One tile as the page view describes it: its key and its rectangle in the page's render
// pixels at that zoom (origin at the page's top-left corner).
struct TileInfo {
    int page = 0;
    int tileX = 0;
    int tileY = 0;
    float zoom = 1.0f;
    float left = 0, top = 0, right = 0, bottom = 0;
};

// A page's preview: the whole page in `width` × `height` pixels.
struct PreviewRequest {
    int page = 0;
    int width = 0;
    int height = 0;
};

// Everything one frame wants rendered, each list most urgent first.
struct FrameRequest {
    std::vector<TileInfo> visible;        // visible tiles not in the cache
    std::vector<PreviewRequest> previews; // pages near the view without a preview
    std::vector<TileInfo> prefetch;       // tiles of the screens the reader may go to next
    // Pages whose previews the preview cache must keep (in and near the view).
    std::vector<int> keepPreviews;
    // Every tile in view, and every tile of the screens prefetched, cached or not: their
    // original pixels are kept for the next mode change. Only the arrival of one in view
    // repaints.
    std::vector<TileKey> onView;
    std::vector<TileKey> nearView;
};

// Counters since construction (tests, diagnostics, benchmarks).
struct RenderStats {
    std::uint64_t tilesRendered = 0; // tile jobs that ran to a result (or a failure)
    std::uint64_t previewsRendered = 0;
    std::uint64_t thumbnailsRendered = 0;
    std::uint64_t tilesRecoloured = 0;      // tiles made from kept original pixels
    std::uint64_t thumbnailsRecoloured = 0; // thumbnails made from kept original pixels
    std::uint64_t cancelled = 0;            // queued jobs cancelled before they started
    std::uint64_t refused = 0;              // requests the pool had no room for
};

class RenderCoordinator {
  public:
    // Thumbnail jobs waiting in or running on the pool at any time.
    static constexpr int kThumbnailJobsAtOnce = 2;
    // Bytes of sidebar thumbnails kept in their original colours (a few screens of rows), so
    // that a mode change recolours them instead of drawing them again.
    static constexpr std::uint64_t kThumbnailOriginalsBudget = std::uint64_t{4} << 20;
    // Bytes of bitmaps and kept pixels the caches drop between two hand-overs of the
    // allocator's free memory to the system (ReleaseFreeMemory). Paging on, the workers' heaps
    // would otherwise keep as much free memory resident as the caches ever dropped in them.
    static constexpr std::uint64_t kReleaseAfterBytes = std::uint64_t{48} << 20;

    // `host` may be null (no messages are posted, nothing is invalidated).
    RenderCoordinator(RenderHost* host, ThreadPool* pool, TileCache* cache);
    // Cancels every queued job. The pool must be shut down (or drained) before the coordinator
    // goes: running jobs refer to it.
    ~RenderCoordinator();
    RenderCoordinator(const RenderCoordinator&) = delete;
    RenderCoordinator& operator=(const RenderCoordinator&) = delete;

    // The frame's wishes replace the previous frame's: queued tile and preview jobs that this
    // frame does not want are cancelled; the missing ones are submitted.
    void RequestFrame(const FrameRequest& request, float dpr);
    // A frame that wants only these visible tiles.
    void RequestTiles(const std::vector<TileInfo>& tiles, float dpr);
    // The thumbnails the sidebar wants, in the order it wants them, each page's image
    // `width` × `height` pixels; replaces the earlier list (queued thumbnail jobs of pages no
    // longer in it are cancelled). Fed to the pool kThumbnailJobsAtOnce at a time; a page whose
    // thumbnail of this size is kept in its original colours is recoloured from those at once.
    void RequestThumbnails(std::vector<int> pages, int width, int height);
    // One page's thumbnail with its longer side `size` pixels, submitted at once.
    void RequestThumbnail(int page, float size);
    void SetDocument(std::shared_ptr<Document> document);
    // Until the first screen of a document is whole, the workers render its visible tiles and
    // then the thumbnails on view (both part of that screen), but no previews and no prefetched
    // screens: those would take the processors and memory from the first frame. Held from a
    // document's opening (HoldUntilFirstScreen, after SetDocument) to ReleaseFirstScreenHold;
    // the next frame's request brings the previews and prefetch. A new document (SetDocument)
    // ends the hold of the last one.
    void HoldUntilFirstScreen();
    // Ends the hold; true when there was one.
    bool ReleaseFirstScreenHold();
    bool HoldingUntilFirstScreen() const { return holdingForFirstScreen; }
    // While the first screen is held: waits up to `limit` until every tile in flight has been
    // handed over by its worker (ProcessCompletedTiles then takes them). A frame that would
    // otherwise show the first screen with a tile missing, that tile finishing a few
    // milliseconds later, waits for it instead of drawing a second whole frame for it. A tile
    // that fails ends the wait only at the limit. Returns how many tiles were waited for (0 when
    // not held or none in flight); UI thread only.
    std::size_t AwaitFirstScreenTiles(std::chrono::milliseconds limit);
    // While the first screen is held: waits up to `limit` for a thumbnail in flight to be
    // handed over. False at once when none is in flight, or when the limit passed first.
    bool AwaitFirstScreenThumbnail(std::chrono::milliseconds limit);
    void SetReadingMode(ReadingMode mode);
    // Starts or ends the peek. Starting makes bitmaps of the kept originals of the tiles the
    // last frame wanted (`context` makes them; none without it); ending drops them and
    // cancels the queued renders made for the peek. Neither renders anything.
    void SetPeek(bool on, D2DContext* context);
    bool Peeking() const { return peeking; }
    // The colours the page view shows: Original while peeking, else the mode.
    ReadingMode ShownMode() const { return peeking ? ReadingMode::Original : readingMode; }
    // The tiles the page view draws: the peek's while peeking, else the tile cache.
    TileCache* ShownTiles() { return peeking ? &peekTiles : cache; }
    // How far the tiles the last frame showed (or asked for to show) are from the current
    // colours: all cached in them (Current; also while peeking, which shows the original
    // colours, and without a cache), the rest with a job queued or running (Coming: a recolour
    // after a mode change), or some with no job at all (Missing).
    enum class Progress { Current, Coming, Missing };
    Progress ShownTilesProgress();
    // True when a thumbnail job for `page` is queued or running, or waits to be fed.
    bool ThumbnailComing(int page);
    // Whether pictures and dark pages keep their colours; a change recolours the kept tiles and
    // asks for the thumbnails again, as a mode change does.
    void SetPictureRule(PictureRule rule);
    // Cancels every queued job, forgets every mark and waiting result, starts a new generation.
    void ClearPending();

    // On WM_TILES_READY: makes bitmaps of the finished tiles and previews, stores them in
    // their caches, trims the caches and invalidates the window. Does nothing (no repaint)
    // when no result is waiting. A frame that takes the results in before it draws the pages
    // passes `intoThisFrame`: it shows them itself, and a repaint would only draw it again.
    void ProcessCompletedTiles(D2DContext* context, bool intoThisFrame = false);
    // On WM_THUMBNAIL_READY: the finished thumbnails as (page, bitmap) pairs; feeds the pool
    // the next wanted thumbnails.
    std::vector<std::pair<int, std::shared_ptr<Bitmap>>>
    ProcessCompletedThumbnails(D2DContext* context);

    ReadingMode CurrentMode() const { return readingMode; }
    PictureRule CurrentPictureRule() const { return pictureRule; }
    const std::shared_ptr<Document>& CurrentDocument() const { return document; }
    PreviewCache& Previews() { return previews; }
    const OriginalTileStore& Originals() const { return originals; }
    // Number of tile keys, previews and thumbnail pages currently marked in flight.
    std::size_t TilesInFlight();
    std::size_t PreviewsInFlight();
    std::size_t ThumbnailsInFlight();
    RenderStats Stats() const;

  private:
    enum class ResultKind : std::uint8_t { Tile, Preview };
    struct Result {
        RenderedTile tile;
        std::uint64_t generation;
        ResultKind kind = ResultKind::Tile;
        // The tile's pixels before recolouring (tiles only; kept for the next mode change) and
        // what recolouring them needs.
        std::shared_ptr<const std::vector<std::uint8_t>> original;
        std::shared_ptr<const RecolourPlan> plan;
        bool forPeek = false; // a tile rendered in Original for the peek
    };
    struct Mark {
        std::uint64_t generation = 0;
        std::shared_ptr<TaskControl> control; // null until submitted
        bool forPeek = false;
    };

    void SubmitTiles(const std::vector<TileInfo>& tiles, bool lowPriority, std::uint64_t gen);
    void SubmitPreviews(const std::vector<PreviewRequest>& wanted, std::uint64_t gen);
    void FeedThumbnails();
    void RunTileJob(const std::shared_ptr<Document>& doc, TileKey key, ReadingMode mode,
                    PictureRule pictures, std::uint64_t generation, bool forPeek);
    void RunRecolourJob(OriginalTile original, ReadingMode mode, PictureRule pictures,
                        std::uint64_t generation);
    // A RunRecolourJob for the current mode and picture rule submitted to the pool; null when
    // the queue is full. The caller marks it in flight.
    std::shared_ptr<TaskControl> SubmitRecolour(OriginalTile original, bool lowPriority,
                                                std::uint64_t generation);
    // The kept pixels copied and recoloured for `mode` (tile or thumbnail; the page set, the
    // tile's place left to the caller).
    static RenderedTile RecolouredCopy(const OriginalTile& original, ReadingMode mode,
                                       PictureRule pictures);
    void RecolourKeptTiles();
    // A mode or picture rule changed: kept tiles recoloured, previews and thumbnails again.
    void RecolourEverything();
    // The thumbnails still wanted (in flight, whose results are now stale, and not yet fed) are
    // made again in the current mode and picture rule.
    void RequestThumbnailsAgain();
    void RunPreviewJob(const std::shared_ptr<Document>& doc, PreviewRequest request,
                       ReadingMode mode, PictureRule pictures, std::uint64_t generation);
    void RunThumbnailJob(const std::shared_ptr<Document>& doc, int page, float size, int width,
                         int height, ReadingMode mode, PictureRule pictures,
                         std::uint64_t generation);
    // A sidebar thumbnail made from its kept original pixels in `mode`.
    void RunThumbnailRecolourJob(OriginalTile original, ReadingMode mode, PictureRule pictures,
                                 std::uint64_t generation);
    // The key a page's sidebar thumbnail is kept under among thumbnailOriginals.
    static TileKey ThumbnailKey(int page) { return TileKey{page, 0, 0, 0.0f}; }
    void FinishTile(const TileKey& key, std::uint64_t generation);
    void FinishPreview(int page, std::uint64_t generation);
    void FinishThumbnail(int page, std::uint64_t generation);
    std::shared_ptr<Bitmap> MakeBitmap(DeviceContext* dc, RenderedTile& tile) const;
    // Bytes the tile, peek, preview and original caches hold.
    std::uint64_t HeldBytes() const;
    // Counts `dropped` bytes; once kReleaseAfterBytes have been dropped, a low-priority job
    // hands the free memory back to the system.
    void ReleaseWhenDue(std::uint64_t dropped);

    RenderHost* host;
    ThreadPool* pool;
    TileCache* cache;
    PreviewCache previews;
    OriginalTileStore originals;
    // The sidebar thumbnails' original pixels, each under ThumbnailKey of its page (its size is
    // in the entry: only a thumbnail of the size asked for now is recoloured).
    OriginalTileStore thumbnailOriginals{kThumbnailOriginalsBudget};
    // While peeking: bitmaps of original-colour tiles, made from the kept originals or
    // rendered in Original for the peek. Empty otherwise.
    TileCache peekTiles;
    bool peeking = false;
    bool holdingForFirstScreen = false; // HoldUntilFirstScreen until ReleaseFirstScreenHold
    // The tiles the last frame wanted (visible and prefetched): their originals are kept.
    std::unordered_set<TileKey, TileKeyHash> lastWanted;
    // The tiles the last frame showed or asked for to show: only their arrival repaints (a
    // prefetched tile arriving changes nothing on screen).
    std::unordered_set<TileKey, TileKeyHash> lastShown;
    // The pages the last frame lacked tiles of: a preview arriving for one stands in for them.
    std::unordered_set<int> lastMissingPages;
    std::shared_ptr<Document> document;
    ReadingMode readingMode = ReadingMode::SmartInvert;
    PictureRule pictureRule = PictureRule::Natural;
    float dpr = 1.0f;
    // Read by workers to drop superseded results early; written on the UI thread.
    std::atomic<std::uint64_t> generation{1};

    std::mutex tilesInFlightMutex; // guards tilesInFlight and previewsInFlight
    std::unordered_map<TileKey, Mark, TileKeyHash> tilesInFlight;
    std::unordered_map<int, Mark> previewsInFlight;
    std::mutex completedTilesMutex;
    std::deque<Result> completedTiles;
    std::condition_variable tileHandedOver; // a result joined completedTiles

    std::mutex thumbnailsMutex;
    std::unordered_map<int, Mark> thumbnailsInFlight;
    std::deque<Result> completedThumbnails;
    std::condition_variable thumbnailHandedOver; // a thumbnail job ended (FinishThumbnail)
    // The sidebar's wishes (UI thread only): pages in order, the next one to feed.
    std::vector<int> thumbnailWishes;
    std::vector<int> keepPreviews; // the last frame's pages in and near the view
    std::size_t thumbnailCursor = 0;
    int thumbnailWidth = 0;
    int thumbnailHeight = 0;

    std::atomic<std::uint64_t> tilesRendered{0};
    std::atomic<std::uint64_t> previewsRendered{0};
    std::atomic<std::uint64_t> thumbnailsRendered{0};
    std::atomic<std::uint64_t> tilesRecoloured{0};
    std::atomic<std::uint64_t> thumbnailsRecoloured{0};
    std::uint64_t cancelled = 0;           // UI thread
    std::uint64_t refused = 0;             // UI thread
    std::uint64_t droppedSinceRelease = 0; // UI thread, see ReleaseWhenDue
};

} // namespace Quillmere
