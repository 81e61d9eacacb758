// TileKey: equality with a zoom tolerance of 0.01 and the combined FNV-1a hash. Pure functions,
// callable from any thread.
#include "render/TileKey.h"

#include <cmath>
#include <limits>

namespace Quillmere {

namespace {

constexpr std::uint64_t kFnvOffsetBasis = 14695981039346656037ull;
constexpr std::uint64_t kFnvPrime = 1099511628211ull;

// trunc(zoom × 100) as a signed 32-bit value. Out-of-range or NaN zooms (never produced by the
// page view) are clamped rather than left to an undefined conversion.
std::int32_t ZoomHundredths(float zoom) {
    const float scaled = zoom * 100.0f;
    if (std::isnan(scaled)) return 0;
    if (scaled >= 2147483648.0f) return std::numeric_limits<std::int32_t>::max();
    if (scaled < -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(scaled); // truncates toward zero
}

} // namespace

bool TileKey::operator==(const TileKey& other) const {
    return page == other.page && tileX == other.tileX && tileY == other.tileY &&
           std::fabs(zoom - other.zoom) < 0.01f;
}

std::uint64_t Fnv1a32(std::int32_t value) {
    const auto bits = static_cast<std::uint32_t>(value);
    std::uint64_t hash = kFnvOffsetBasis;
    for (int byte = 0; byte < 4; ++byte) { // little-endian byte order, whatever the machine's
        hash ^= (bits >> (8 * byte)) & 0xFFu;
        hash *= kFnvPrime;
    }
    return hash;
}

std::uint64_t HashTileKey(const TileKey& key) {
    const std::uint64_t hp = Fnv1a32(key.page);
    const std::uint64_t hx = Fnv1a32(key.tileX);
    const std::uint64_t hy = Fnv1a32(key.tileY);
    const std::uint64_t hz = Fnv1a32(ZoomHundredths(key.zoom));
    return hp ^ ((hx ^ ((hy ^ (hz << 1)) << 1)) << 1);
}

} // namespace Quillmere
