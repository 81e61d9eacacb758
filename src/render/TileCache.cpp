// TileCache: lookup, store, two-tier eviction by real bitmap bytes and clearing. UI thread only.
// Eviction is a pure function of the entries' last-use stamps and demotion order, so it is tested
// without threads.
#include "render/TileCache.h"

#include "base/Logger.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Quillmere {

// Keeps rendered tile bitmaps in one hash map, where a tag on each entry places it in the hot or
// the recent tier, with a running count and byte total for each tier. Store and lookup hits make
// an entry hot; Evict alone demotes entries or trims them to the budgets, so either total may
// exceed its budget until it runs. Evict and Bytes trust the totals and never recount, so any
// change of an entry's tier or bitmap must adjust them in the same step.
TileCache::TileCache(std::uint64_t tileBudget, std::uint64_t recentBudget)
    : tiles(8), tileBudget(tileBudget), recentBudget(recentBudget) {
    tiles.max_load_factor(1.0f);
}

TileCache::~TileCache() {
    Clear();
}

namespace {

// Bytes are added and later subtracted through this size, so it must stay the same for as long as
// a bitmap is cached.
std::uint64_t BytesOf(const TileCacheEntry& entry) {
    return entry.bitmap ? entry.bitmap->ByteSize() : 0;
}

} // namespace

// Leaves demotedAt as it was: that number is read only for recent entries, and the next demotion
// overwrites it. The hot tier may grow past its limit here until the next Evict.
void TileCache::MakeHot(TileCacheEntry& entry) {
    if (entry.tier == TileTier::Hot) return;
    entry.tier = TileTier::Hot;
    --recentCount;
    ++hotCount;
    recentBytes -= BytesOf(entry);
    hotBytes += BytesOf(entry);
}

// Also returns stale tiles and tiles of a nearly equal zoom; LookupExact filters out both.
std::shared_ptr<Bitmap> TileCache::Lookup(const TileKey& key) {
    const auto it = tiles.find(key);
    if (it == tiles.end()) return nullptr;
    TileCacheEntry& entry = it->second;
    entry.lastUse = PerfCounter();
    MakeHot(entry);
    return entry.bitmap;
}

std::shared_ptr<Bitmap> TileCache::LookupExact(const TileKey& key) {
    const auto it = tiles.find(key);
    if (it == tiles.end()) return nullptr;
    TileCacheEntry& entry = it->second;
    if (entry.stale) return nullptr;
    // Compares with the entry's own key, since Store may have updated it while the map key stayed.
    // Zooms 0.052 and 0.057 share a map slot, but their difference of 0.005 far exceeds the
    // allowed 0.0000052, so this is a miss.
    if (std::fabs(entry.key.zoom - key.zoom) > 1e-4f * std::fabs(key.zoom)) return nullptr;
    entry.lastUse = PerfCounter();
    MakeHot(entry);
    return entry.bitmap;
}

std::shared_ptr<Bitmap> TileCache::Peek(const TileKey& key, bool stale) const {
    const auto it = tiles.find(key);
    if (it == tiles.end() || it->second.stale != stale) return nullptr;
    if (std::fabs(it->second.key.zoom - key.zoom) > 1e-4f * std::fabs(key.zoom)) return nullptr;
    return it->second.bitmap;
}

void TileCache::MarkAllStale() {
    // Tiers and totals stay as they are: a stale tile uses budget until it is replaced or evicted.
    for (auto& [key, entry] : tiles)
        entry.stale = true;
}

std::vector<float> TileCache::ZoomsOf(int page) const {
    std::vector<float> zooms;
    for (const auto& [key, entry] : tiles) {
        if (entry.key.page != page || entry.stale) continue;
        const float z = entry.key.zoom;
        if (std::find(zooms.begin(), zooms.end(), z) == zooms.end()) zooms.push_back(z);
    }
    return zooms;
}

std::optional<TileTier> TileCache::TierOf(const TileKey& key) const {
    const auto it = tiles.find(key);
    if (it == tiles.end()) return std::nullopt;
    return it->second.tier;
}

void TileCache::Store(const TileKey& key, std::shared_ptr<Bitmap> bitmap, std::int64_t lastUse) {
    if (!bitmap) return; // a failed upload: keep whatever the cache had
    const auto it = tiles.find(key);
    if (it == tiles.end()) {
        // The size must be read before the pointer is moved into the map.
        hotBytes += bitmap->ByteSize();
        tiles.emplace(key, TileCacheEntry{key, std::move(bitmap), lastUse});
        ++hotCount;
        return;
    }
    // The map keeps the key it was inserted with; the entry records the newest one.
    TileCacheEntry& entry = it->second;
    // Must come before the bitmap is swapped: it carries the old bitmap's bytes into the hot
    // total, from which they are then subtracted.
    MakeHot(entry);
    hotBytes -= BytesOf(entry);
    hotBytes += bitmap->ByteSize();
    entry.key = key;
    entry.bitmap = std::move(bitmap); // releases the old bitmap
    entry.lastUse = lastUse;
    entry.stale = false;
}

void TileCache::Evict() {
    // With the 32 MiB default, a 40 MiB frame raises the limit to 50 MiB, while a 20 MiB frame (25
    // MiB) leaves it at 32 MiB.
    const std::uint64_t hotLimit = std::max(tileBudget, frameBytes + frameBytes / 4);
    if (hotBytes > hotLimit) {
        std::vector<TileCacheEntry*> hot;
        hot.reserve(hotCount);
        for (auto& [key, entry] : tiles)
            if (entry.tier == TileTier::Hot) hot.push_back(&entry);
        // Least recently used first; ties in no particular order.
        std::sort(hot.begin(), hot.end(), [](const TileCacheEntry* a, const TileCacheEntry* b) {
            return a->lastUse < b->lastUse;
        });
        for (TileCacheEntry* entry : hot) {
            if (hotBytes <= hotLimit) break;
            entry->tier = TileTier::Recent;
            // Demotion runs from the least recently used entry, so that one gets the lowest number
            // of the batch and is the first of it to be dropped.
            entry->demotedAt = ++demotions;
            --hotCount;
            ++recentCount;
            hotBytes -= BytesOf(*entry);
            recentBytes += BytesOf(*entry);
        }
    }

    // Runs after the demotions so that their bytes count here; a tile demoted above can be dropped
    // in the same call.
    if (recentBytes > recentBudget) {
        using Iterator = decltype(tiles)::iterator;
        std::vector<Iterator> recent;
        recent.reserve(recentCount);
        for (auto it = tiles.begin(); it != tiles.end(); ++it)
            if (it->second.tier == TileTier::Recent) recent.push_back(it);
        std::sort(recent.begin(), recent.end(), [](const Iterator& a, const Iterator& b) {
            return a->second.demotedAt < b->second.demotedAt;
        });
        // Erasing one element leaves the other iterators of an unordered map valid.
        for (const Iterator& it : recent) {
            if (recentBytes <= recentBudget) break;
            // Must precede the erase, which destroys the entry.
            recentBytes -= BytesOf(it->second);
            tiles.erase(it);
            --recentCount;
        }
    }
}

// Bitmaps still held by callers survive. The demotion counter is not reset, as only the order of
// its numbers matters.
void TileCache::Clear() {
    tiles.clear();
    hotCount = 0;
    recentCount = 0;
    hotBytes = 0;
    recentBytes = 0;
}

} // namespace Quillmere
