// TextLayoutCache: the interface's text, shaped and broken into lines once and kept, so that
// a label drawn again in the next frame (the tabs, the buttons' captions, the status bar) is
// only drawn, not shaped again. Keyed by everything the layout depends on: the text, its
// fonts, the alignment, the wrapping, the width and the target's resolution. The least
// recently used layouts go beyond kCapacity, and texts longer than kLongestText (notes) are
// not kept. UI thread only (private to the drawing surface).
#pragma once

#include <QFont>
#include <QString>
#include <QTextLayout>

#include <cstddef>
#include <list>
#include <memory>
#include <unordered_map>

namespace Quillmere {

struct TextLayoutKey {
    QString text;
    QFont mainFont;
    QFont otherFont; // used only when the text has runs in the other font
    bool otherRuns = false;
    int alignment = 0; // Qt::Alignment
    bool wrap = false;
    double width = 0.0;
    int dpi = 0;

    bool operator==(const TextLayoutKey& o) const;
};

struct TextLayoutKeyHash {
    std::size_t operator()(const TextLayoutKey& key) const;
};

// A laid-out text and the height of its lines.
struct CachedTextLayout {
    // `text` in `font` as measured on `device`.
    CachedTextLayout(const QString& text, const QFont& font, QPaintDevice* device)
        : layout(text, font, device) {}
    QTextLayout layout;
    double height = 0.0;
};

class TextLayoutCache {
  public:
    static constexpr std::size_t kCapacity = 512;
    static constexpr qsizetype kLongestText = 200; // UTF-16 units; longer texts are not kept

    // The layout kept for `key` (made most recently used), or null.
    CachedTextLayout* Find(const TextLayoutKey& key);
    // Keeps `layout` for `key`, dropping the least recently used beyond the capacity.
    CachedTextLayout* Store(TextLayoutKey key, std::unique_ptr<CachedTextLayout> layout);

    std::size_t Count() const { return entries.size(); }

  private:
    struct Entry {
        TextLayoutKey key;
        std::unique_ptr<CachedTextLayout> layout;
    };
    std::list<Entry> entries; // most recently used first
    std::unordered_map<TextLayoutKey, std::list<Entry>::iterator, TextLayoutKeyHash> index;
};

} // namespace Quillmere
