// PreviewCache: one small whole-page render ("preview", a few hundred pixels wide) per page,
// drawn scaled under the tiles of that page that are still missing, so a page that comes into
// view is never blank while its tiles render. UI thread only (no lock of its own). Filled by
// the render coordinator, read by the page view, trimmed to a byte budget counted in real
// bitmap bytes (least recently used first, never the pages the view says it needs), emptied
// on every document or reading-mode change.
#pragma once

#include "render/Bitmap.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace Quillmere {

class PreviewCache {
  public:
    static constexpr std::uint64_t kDefaultBudget = std::uint64_t{8} << 20; // 8 MiB

    explicit PreviewCache(std::uint64_t budget = kDefaultBudget);
    PreviewCache(const PreviewCache&) = delete;
    PreviewCache& operator=(const PreviewCache&) = delete;

    // The page's preview or null; a hit marks it used.
    std::shared_ptr<Bitmap> Lookup(int page);
    bool Contains(int page) const { return previews.count(page) != 0; }
    // Inserts or replaces the page's preview. A null bitmap is ignored.
    void Store(int page, std::shared_ptr<Bitmap> bitmap);
    // Drops least-recently-used previews until the bytes fit the budget; the pages in `keep`
    // stay whatever their age (so the cache may stay above budget when they alone exceed it).
    void Evict(const std::vector<int>& keep);
    void Clear();

    std::size_t Count() const { return previews.size(); }
    std::uint64_t Bytes() const { return bytes; }
    std::uint64_t Budget() const { return budget; }

  private:
    struct Entry {
        std::shared_ptr<Bitmap> bitmap;
        std::uint64_t lastUse = 0;
    };

    std::unordered_map<int, Entry> previews;
    std::uint64_t budget;
    std::uint64_t bytes = 0;
    std::uint64_t clock = 0; // source of Entry::lastUse
};

} // namespace Quillmere
