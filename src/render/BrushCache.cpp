// BrushCache: a linear scan of at most 64 entries, no allocation on a hit.
#include "render/BrushCache.h"

#include "render/DeviceContext.h"

namespace Quillmere {

// Clears before switching, so no brush made through the previous context is handed out under the
// new one.
void BrushCache::Bind(const DeviceContext* context) {
    Clear();
    target = context;
}

Brush* BrushCache::Get(const Color& color) {
    for (int i = 0; i < count; ++i) {
        Entry& e = entries[i];
        if (e.inUse && e.color.r == color.r && e.color.g == color.g && e.color.b == color.b &&
            e.color.a == color.a)
            return e.brush.get();
    }
    if (count >= kCapacity || !target) return nullptr;
    Entry& e = entries[count++];
    // Colour and flag are set before creation, so a colour that failed is found by the scan and
    // not tried again until Clear.
    e.color = color;
    e.inUse = true;
    if (Failed(target->CreateSolidColorBrush(color, &e.brush))) e.brush.reset();
    return e.brush.get();
}

// Get fills entries without gaps, so stopping at `count` reaches every brush.
void BrushCache::Clear() {
    for (int i = 0; i < count; ++i) {
        entries[i].brush.reset();
        entries[i].inUse = false;
    }
    count = 0;
}

} // namespace Quillmere
