// BrushCache: the interface's solid-colour brushes, one per exact colour, at most 64. Hands
// out plain pointers owned by the cache; a pointer stays valid until the cache is emptied
// (resize, DPI change, reading-mode change), so callers ask for their brush per primitive
// and never keep it. UI thread only.
#pragma once

#include "document/Color.h"
#include "render/Brush.h"

#include <array>
#include <memory>

namespace Quillmere {

class DeviceContext;

class BrushCache {
  public:
    static constexpr int kCapacity = 64;

    // The context that creates the brushes; null unbinds. Binding empties the cache.
    void Bind(const DeviceContext* target);

    // The brush of exactly `color` (all four components equal; NaN never matches). A miss
    // takes the next free entry; with all 64 in use, or no context bound, the result is null.
    // An entry whose brush could not be created keeps answering null for its colour.
    Brush* Get(const Color& color);

    // Releases every brush; the next requests start again from entry 0.
    void Clear();

    int Count() const { return count; }

  private:
    struct Entry {
        Color color;
        std::unique_ptr<Brush> brush;
        bool inUse = false;
    };

    std::array<Entry, kCapacity> entries{};
    const DeviceContext* target = nullptr;
    int count = 0;
};

} // namespace Quillmere
