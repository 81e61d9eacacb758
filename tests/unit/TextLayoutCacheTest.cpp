// Text layout cache: a layout is found again only under the same text, fonts, alignment,
// wrapping, width and resolution, and the least recently used go beyond the capacity.
#include "render/TextLayoutCache_qt.h"

#include <gtest/gtest.h>

#include <string>

using namespace Quillmere;

namespace {

TextLayoutKey Key(const QString& text) {
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(14);
    return TextLayoutKey{text,  font,  QFont(), false, static_cast<int>(Qt::AlignLeading),
                         false, 120.0, 96};
}

std::unique_ptr<CachedTextLayout> Layout(const QString& text) {
    return std::make_unique<CachedTextLayout>(text, QFont(), nullptr);
}

} // namespace

TEST(TextLayoutCache, FoundOnlyUnderTheSameKey) {
    TextLayoutCache cache;
    CachedTextLayout* stored = cache.Store(Key(QStringLiteral("Pages")), Layout("Pages"));
    EXPECT_EQ(cache.Find(Key(QStringLiteral("Pages"))), stored);

    // Each field that changes the layout makes another key.
    std::vector<TextLayoutKey> others(8, Key(QStringLiteral("Pages")));
    others[0].text = QStringLiteral("Outline");
    others[1].mainFont.setPixelSize(15);
    others[2].mainFont.setBold(true);
    others[3].alignment = static_cast<int>(Qt::AlignHCenter);
    others[4].wrap = true;
    others[5].width = 121.0;
    others[6].dpi = 144;
    others[7].otherRuns = true;
    for (std::size_t i = 0; i < others.size(); ++i)
        EXPECT_EQ(cache.Find(others[i]), nullptr) << i;
    // The other font counts only when the text has runs in it.
    TextLayoutKey otherFont = Key(QStringLiteral("Pages"));
    otherFont.otherFont.setPixelSize(30);
    EXPECT_EQ(cache.Find(otherFont), stored);
    otherFont.otherRuns = true;
    TextLayoutKey withRuns = Key(QStringLiteral("Pages"));
    withRuns.otherRuns = true;
    cache.Store(withRuns, Layout("Pages"));
    EXPECT_EQ(cache.Find(otherFont), nullptr);
    EXPECT_NE(cache.Find(withRuns), nullptr);
}

TEST(TextLayoutCache, TheLeastRecentlyUsedGoBeyondTheCapacity) {
    TextLayoutCache cache;
    const auto text = [](std::size_t i) { return QString::number(static_cast<qulonglong>(i)); };
    for (std::size_t i = 0; i < TextLayoutCache::kCapacity; ++i)
        cache.Store(Key(text(i)), Layout(text(i)));
    EXPECT_EQ(cache.Count(), TextLayoutCache::kCapacity);
    ASSERT_NE(cache.Find(Key(text(0))), nullptr); // used again: now the most recent
    cache.Store(Key(QStringLiteral("new")), Layout("new"));
    EXPECT_EQ(cache.Count(), TextLayoutCache::kCapacity);
    EXPECT_NE(cache.Find(Key(text(0))), nullptr);
    EXPECT_EQ(cache.Find(Key(text(1))), nullptr); // the oldest unused one went
    EXPECT_NE(cache.Find(Key(text(2))), nullptr);
    // Storing a key again replaces its layout without growing.
    CachedTextLayout* again = cache.Store(Key(text(2)), Layout(text(2)));
    EXPECT_EQ(cache.Find(Key(text(2))), again);
    EXPECT_EQ(cache.Count(), TextLayoutCache::kCapacity);
}
