// OriginalTileStore: storing, finding and trimming the original-colour tile pixels. UI thread
// only; a pure container, tested without threads.
#include "render/OriginalTileStore.h"

#include <algorithm>

namespace Quillmere {

OriginalTileStore::OriginalTileStore(std::uint64_t budget) : budget(budget) {}

void OriginalTileStore::Store(OriginalTile tile) {
    if (!tile.pixels || tile.pixels->empty()) return;
    // Read before the tile is moved into the map below, as `bytes` needs it afterwards.
    const std::uint64_t size = tile.pixels->size();
    auto it = tiles.find(tile.key);
    if (it != tiles.end()) {
        bytes -= it->second.tile.pixels->size();
        // Erased rather than left in place: emplace does nothing when an equal key exists, and the
        // old key may carry a slightly different zoom.
        tiles.erase(it);
    }
    const TileKey key = tile.key;
    tiles.emplace(key, Entry{std::move(tile), ++clock});
    bytes += size;
}

// With a budget of 12 MiB and 15 MiB held in 1 MiB tiles, the three lowest stamps outside `keep`
// go. If `keep` alone exceeds the budget, the total stays above it.
void OriginalTileStore::Evict(const std::unordered_set<TileKey, TileKeyHash>& keep) {
    if (bytes <= budget) return;
    std::vector<std::pair<std::uint64_t, TileKey>> order;
    order.reserve(tiles.size());
    // Stamps are set only in Store, so finding a tile does not make it younger.
    for (const auto& [key, entry] : tiles)
        if (!keep.count(key)) order.emplace_back(entry.stamp, key);
    std::sort(order.begin(), order.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [stamp, key] : order) {
        if (bytes <= budget) break;
        const auto it = tiles.find(key);
        bytes -= it->second.tile.pixels->size();
        tiles.erase(it);
    }
}

std::vector<OriginalTile>
OriginalTileStore::Find(const std::unordered_set<TileKey, TileKeyHash>& wanted) const {
    std::vector<OriginalTile> found;
    for (const TileKey& key : wanted)
        if (std::optional<OriginalTile> tile = FindOne(key)) found.push_back(std::move(*tile));
    return found;
}

std::optional<OriginalTile> OriginalTileStore::FindOne(const TileKey& key) const {
    const auto it = tiles.find(key);
    // Keys count zooms less than 0.01 apart as equal: only the tile of this zoom itself.
    if (it == tiles.end() || it->second.tile.key.zoom != key.zoom) return std::nullopt;
    // The copy shares the pixel buffer, which therefore outlives a later Evict or Clear.
    return it->second.tile;
}

// `clock` runs on, so later stamps still rise.
void OriginalTileStore::Clear() {
    tiles.clear();
    bytes = 0;
}

} // namespace Quillmere
