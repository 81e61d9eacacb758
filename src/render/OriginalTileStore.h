// OriginalTileStore: the pixels of recently rendered tiles as MuPDF drew them, before any
// reading-mode recolouring, so that a mode change recolours the tiles in and near the view on
// the workers instead of drawing them again. UI thread only (the byte buffers are shared,
// read-only, with the recolour jobs). Trimmed to a byte budget, least recently stored first,
// never dropping the tiles the last frame wanted; emptied on a document change.
#pragma once

#include "render/TileKey.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace Quillmere {

struct RecolourPlan; // document/RenderRecolour.h

// One tile's original pixels: BGRA premultiplied rows of `stride` bytes.
struct OriginalTile {
    TileKey key;
    int width = 0;
    int height = 0;
    int stride = 0;
    std::shared_ptr<const std::vector<std::uint8_t>> pixels;
    // Whether the page is dark and where its pictures are in the tile: what recolouring the
    // pixels for another mode needs besides the mode.
    std::shared_ptr<const RecolourPlan> plan;
};

class OriginalTileStore {
  public:
    static constexpr std::uint64_t kDefaultBudget = std::uint64_t{12} << 20; // 12 MiB

    explicit OriginalTileStore(std::uint64_t budget = kDefaultBudget);
    OriginalTileStore(const OriginalTileStore&) = delete;
    OriginalTileStore& operator=(const OriginalTileStore&) = delete;

    // Inserts or replaces the tile's pixels (an empty buffer is ignored).
    void Store(OriginalTile tile);
    // Drops the oldest tiles beyond the budget, except those whose keys are in `keep`.
    void Evict(const std::unordered_set<TileKey, TileKeyHash>& keep);
    // Drops the oldest tiles beyond the budget, except the first tiles of `priority` (a range
    // of keys, most wanted first) that the budget holds together. The range is read only when
    // the budget is exceeded, and only as far as it fills.
    template <class Keys> void EvictKeepingFirst(const Keys& priority) {
        if (bytes <= budget) return;
        std::unordered_set<TileKey, TileKeyHash> keep;
        std::uint64_t held = 0;
        for (const TileKey& key : priority) {
            const auto it = tiles.find(key);
            if (it == tiles.end()) continue;
            held += it->second.tile.pixels->size();
            if (held > budget) break;
            keep.insert(key);
        }
        Evict(keep);
    }
    // The tiles whose keys are in `wanted`, in no particular order.
    std::vector<OriginalTile> Find(const std::unordered_set<TileKey, TileKeyHash>& wanted) const;
    // The tile of `key` (of that zoom itself), if kept.
    std::optional<OriginalTile> FindOne(const TileKey& key) const;
    void Clear();

    std::size_t Count() const { return tiles.size(); }
    std::uint64_t Bytes() const { return bytes; }

  private:
    struct Entry {
        OriginalTile tile;
        std::uint64_t stamp = 0;
    };

    std::unordered_map<TileKey, Entry, TileKeyHash> tiles;
    std::uint64_t budget;
    std::uint64_t bytes = 0;
    std::uint64_t clock = 0;
};

} // namespace Quillmere
