// TileCache: the bitmaps of rendered page tiles, keyed by TileKey, so that a tile drawn once is
// drawn again without rendering. UI thread only (no lock of its own). Filled by the render
// coordinator, read by the page view, trimmed least-recently-used first, emptied on every
// document or reading-mode change.
#pragma once

#include "render/Bitmap.h"
#include "render/TileKey.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace Quillmere {

enum class TileTier : std::uint8_t {
    Hot = 0,    // within the tile budget: what the page view is drawing or drew lately
    Recent = 1, // evicted from the hot tier, kept so that scrolling back needs no render
};

struct TileCacheEntry {
    TileKey key;
    std::shared_ptr<Bitmap> bitmap;
    std::int64_t lastUse = 0; // PerfCounter() of the last store or lookup hit
    TileTier tier = TileTier::Hot;
    std::uint64_t demotedAt = 0; // order of entry into the recent tier (oldest trimmed first)
    bool stale = false;          // made in a reading mode since left; drawn only until replaced
};

// Two tiers in one map. The hot tier holds at most `tileBudget` bytes of bitmaps after Evict
// (more when one frame draws more, see SetFrameBytes); the entries Evict removes from it,
// least recently used first, move (bitmap and all, no copy) to the recent tier, which keeps at
// most `recentBudget` bytes of them, dropping the ones that entered it first. A lookup hit in
// the recent tier moves the entry back to the hot tier. Bytes are the bitmaps' real pixel
// bytes (a full 512 × 512 tile is 1 MiB, an edge tile less).
class TileCache {
  public:
    static constexpr std::uint64_t kDefaultTileBudget = std::uint64_t{32} << 20;  // 32 MiB
    static constexpr std::uint64_t kDefaultRecentBudget = std::uint64_t{8} << 20; // 8 MiB

    explicit TileCache(std::uint64_t tileBudget = kDefaultTileBudget,
                       std::uint64_t recentBudget = kDefaultRecentBudget);
    ~TileCache();
    TileCache(const TileCache&) = delete;
    TileCache& operator=(const TileCache&) = delete;

    // The tile's bitmap, or null. A hit (in either tier) stamps the entry's last use with
    // PerfCounter() and leaves it in the hot tier. One hash probe; allocates nothing. The
    // returned reference keeps the bitmap alive for the caller even if the cache drops it
    // meanwhile (a Clear during a paint, for instance).
    std::shared_ptr<Bitmap> Lookup(const TileKey& key);
    // As Lookup, but only a tile rendered at `key.zoom` itself (within a relative 1e-4), and
    // not stale, is a hit. Keys count zooms less than 0.01 apart as equal, and at small zooms two
    // zoom steps of the view can be that close: a tile of the other step must not be drawn as this
    // one.
    std::shared_ptr<Bitmap> LookupExact(const TileKey& key);

    // Inserts a hot entry, or replaces key, bitmap and last use of the entry with an equal key
    // (in either tier; it becomes hot). The cache keeps its own reference to `bitmap`. A null
    // bitmap is ignored.
    void Store(const TileKey& key, std::shared_ptr<Bitmap> bitmap, std::int64_t lastUse);

    // Moves least-recently-used hot entries to the recent tier until the hot tier fits its
    // budget, then drops the recent entries that entered first until that tier fits its own.
    // Meant once per batch of stored results, after all of them.
    void Evict();

    // Drops every entry of both tiers, releasing the cache's bitmap references.
    void Clear();

    // The tile rendered at `key.zoom` itself (as LookupExact) without touching its last use,
    // when its staleness is `stale`: for drawing a tile of another zoom, or the stale tile of
    // this one, in place of a missing one.
    std::shared_ptr<Bitmap> Peek(const TileKey& key, bool stale = false) const;
    // Every tile becomes stale (a reading-mode change): kept, and drawn by the page view only
    // while its replacement in the new mode is missing; Store of the same key replaces it.
    void MarkAllStale();
    // The distinct render zooms of the tiles (not stale) cached for `page`, in no order.
    std::vector<float> ZoomsOf(int page) const;
    // Bytes of the cached bitmaps (their pixels), both tiers.
    std::uint64_t Bytes() const { return hotBytes + recentBytes; }

    // The tier holding `key`, without touching its last use; empty when the key is absent.
    std::optional<TileTier> TierOf(const TileKey& key) const;

    // The bytes of the tiles one frame draws: the hot tier keeps at least 1.25 times that, so
    // that a view larger than the budget (a high oversampling) does not evict its own tiles.
    void SetFrameBytes(std::uint64_t bytes) { frameBytes = bytes; }

    std::size_t HotCount() const { return hotCount; }
    std::size_t RecentCount() const { return recentCount; }
    std::uint64_t HotBytes() const { return hotBytes; }
    std::uint64_t RecentBytes() const { return recentBytes; }
    std::uint64_t HotBudget() const { return tileBudget; }

  private:
    void MakeHot(TileCacheEntry& entry);

    std::unordered_map<TileKey, TileCacheEntry, TileKeyHash> tiles;
    std::uint64_t tileBudget;
    std::uint64_t recentBudget;
    std::size_t hotCount = 0;
    std::size_t recentCount = 0;
    std::uint64_t hotBytes = 0;
    std::uint64_t recentBytes = 0;
    std::uint64_t frameBytes = 0;
    std::uint64_t demotions = 0; // source of TileCacheEntry::demotedAt
};

} // namespace Quillmere
