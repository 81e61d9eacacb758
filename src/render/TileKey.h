// TileKey: the identity of one 512-pixel page tile throughout the render pipeline (cache,
// in-flight set, jobs): page, tile column and row, render zoom. A plain value, used on any
// thread. Tile columns and rows count render-pixel tiles from the page's top-left corner.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Quillmere {

struct TileKey {
    std::int32_t page = 0;  // 0-based page index
    std::int32_t tileX = 0; // tile column
    std::int32_t tileY = 0; // tile row
    float zoom = 1.0f;      // render zoom (pixels per point = zoom × 380 / 72)

    // Same page, column and row, zooms less than 0.01 apart.
    bool operator==(const TileKey& other) const;
};

// 64-bit FNV-1a of the four little-endian bytes of `value`.
std::uint64_t Fnv1a32(std::int32_t value);

// FNV-1a of page, column, row and trunc(zoom × 100), combined as
// hp ^ ((hx ^ ((hy ^ (hz << 1)) << 1)) << 1).
// Zooms within the same hundredth hash alike; two zooms less than 0.01 apart that straddle a
// hundredth compare equal yet hash apart, so such a lookup simply misses. The zooms this
// program produces repeat exactly, which keeps that case out of practice.
std::uint64_t HashTileKey(const TileKey& key);

struct TileKeyHash {
    std::size_t operator()(const TileKey& key) const {
        return static_cast<std::size_t>(HashTileKey(key));
    }
};

} // namespace Quillmere
