// TextLayoutCache: laid-out interface text kept between frames (see the header).
#include "render/TextLayoutCache_qt.h"

#include <QHashFunctions>

namespace Quillmere {

bool TextLayoutKey::operator==(const TextLayoutKey& o) const {
    // The second font counts only when the text has runs in it, so two plain texts differing only
    // in `otherFont` share one layout.
    return text == o.text && alignment == o.alignment && wrap == o.wrap && width == o.width &&
           dpi == o.dpi && otherRuns == o.otherRuns && mainFont == o.mainFont &&
           (!otherRuns || otherFont == o.otherFont);
}

std::size_t TextLayoutKeyHash::operator()(const TextLayoutKey& key) const {
    std::size_t seed = qHash(key.text);
    // `otherFont` stays out of the hash because keys that compare equal may differ in it; equal
    // keys must hash alike.
    seed = qHashMulti(seed, key.width, key.alignment, key.wrap, key.dpi, key.otherRuns,
                      key.mainFont.pixelSize(), key.mainFont.weight());
    return seed;
}

CachedTextLayout* TextLayoutCache::Find(const TextLayoutKey& key) {
    const auto it = index.find(key);
    if (it == index.end()) return nullptr;
    // Splicing relinks the node without invalidating iterators, so the one held in `index` stays
    // good.
    entries.splice(entries.begin(), entries, it->second);
    return it->second->layout.get();
}

CachedTextLayout* TextLayoutCache::Store(TextLayoutKey key,
                                         std::unique_ptr<CachedTextLayout> layout) {
    if (const auto it = index.find(key); it != index.end()) {
        // Frees the old layout, so pointers handed out earlier for this key dangle.
        entries.erase(it->second);
        index.erase(it);
    }
    entries.push_front(Entry{std::move(key), std::move(layout)});
    index.emplace(entries.front().key, entries.begin());
    while (entries.size() > kCapacity) {
        // Erase from `index` first, while the entry still owns the key; a 513th layout evicts one.
        index.erase(entries.back().key);
        entries.pop_back();
    }
    return entries.front().layout.get();
}

} // namespace Quillmere
