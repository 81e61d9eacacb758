// PreviewCache: lookup, store and least-recently-used trimming of the page previews by their
// real bitmap bytes. UI thread only; a pure container, tested without threads.
#include "render/PreviewCache.h"

#include <algorithm>

namespace Quillmere {

PreviewCache::PreviewCache(std::uint64_t budget) : budget(budget) {}

std::shared_ptr<Bitmap> PreviewCache::Lookup(int page) {
    const auto it = previews.find(page);
    if (it == previews.end()) return nullptr;
    it->second.lastUse = ++clock;
    return it->second.bitmap;
}

void PreviewCache::Store(int page, std::shared_ptr<Bitmap> bitmap) {
    if (!bitmap) return;
    Entry& entry = previews[page];
    if (entry.bitmap) bytes -= entry.bitmap->ByteSize();
    bytes += bitmap->ByteSize();
    entry.bitmap = std::move(bitmap);
    entry.lastUse = ++clock;
}

void PreviewCache::Evict(const std::vector<int>& keep) {
    if (bytes <= budget) return;
    std::vector<std::pair<std::uint64_t, int>> order; // (last use, page), oldest first
    order.reserve(previews.size());
    for (const auto& [page, entry] : previews)
        if (std::find(keep.begin(), keep.end(), page) == keep.end())
            order.emplace_back(entry.lastUse, page);
    std::sort(order.begin(), order.end());
    for (const auto& [lastUse, page] : order) {
        if (bytes <= budget) break;
        const auto it = previews.find(page);
        bytes -= it->second.bitmap->ByteSize();
        previews.erase(it);
    }
}

void PreviewCache::Clear() {
    previews.clear();
    bytes = 0;
}

} // namespace Quillmere
