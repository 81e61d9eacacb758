// TileCache and TileKey: key equality and hash; least-recently-used eviction to 256 hot tiles;
// the recent tier (fallback, move back, oldest-demoted trimmed first); replace; Clear.
#include "render/TileCache.h"
#include "base/Logger.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace Quillmere;

namespace {

// Every test bitmap is one pixel: budgets below are counted in those 4 bytes.
constexpr std::uint64_t kTileBytes = 4;

std::shared_ptr<Bitmap> MakeBitmap(std::uint8_t shade = 0) {
    return std::make_shared<Bitmap>(1, 1, 4, std::vector<std::uint8_t>{shade, shade, shade, 255});
}

TileKey Key(int i, float zoom = 1.0f) {
    return TileKey{i / 100, i % 10, (i / 10) % 10, zoom};
}

// Reference FNV-1a over a byte string, written independently of the cache's.
std::uint64_t ReferenceFnv1a(const std::string& bytes) {
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (unsigned char c : bytes) {
        hash ^= c;
        hash *= 0x100000001b3ull;
    }
    return hash;
}

std::string LittleEndian(std::int32_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    return std::string{static_cast<char>(u & 0xFF), static_cast<char>((u >> 8) & 0xFF),
                       static_cast<char>((u >> 16) & 0xFF), static_cast<char>((u >> 24) & 0xFF)};
}

} // namespace

TEST(TileKey, EqualityToleratesZoomsLessThanAHundredthApart) {
    struct Case {
        TileKey a, b;
        bool equal;
    };
    const Case cases[] = {
        {{1, 2, 3, 1.0f}, {1, 2, 3, 1.0f}, true},   {{1, 2, 3, 1.0f}, {1, 2, 3, 1.005f}, true},
        {{1, 2, 3, 1.0f}, {1, 2, 3, 0.992f}, true}, {{1, 2, 3, 1.0f}, {1, 2, 3, 1.02f}, false},
        {{1, 2, 3, 1.0f}, {1, 2, 3, 0.98f}, false}, {{1, 2, 3, 2.5f}, {1, 2, 3, 1.25f}, false},
        {{1, 2, 3, 1.0f}, {2, 2, 3, 1.0f}, false},  {{1, 2, 3, 1.0f}, {1, 3, 3, 1.0f}, false},
        {{1, 2, 3, 1.0f}, {1, 2, 4, 1.0f}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a.zoom << " vs " << c.b.zoom << " page " << c.b.page
                                        << " tile " << c.b.tileX << "," << c.b.tileY);
        EXPECT_EQ(c.a == c.b, c.equal);
        EXPECT_EQ(c.b == c.a, c.equal);
    }
}

TEST(TileKey, HashIsTheCombinedFnv1aOfFieldsAndZoomHundredths) {
    // The reference function itself, against published FNV-1a 64 values.
    ASSERT_EQ(ReferenceFnv1a("a"), 0xaf63dc4c8601ec8cull);
    ASSERT_EQ(ReferenceFnv1a("foobar"), 0x85944171f73967e8ull);

    struct Case {
        TileKey key;
        std::int32_t hundredths; // trunc(zoom × 100)
    };
    const Case cases[] = {{{3, 1, 2, 1.5f}, 150},
                          {{0, 0, 0, 1.0f}, 100},
                          {{9, 4, 0, 0.999f}, 99},
                          {{2, 0, 5, 2.004f}, 200},
                          {{-1, 7, -3, -1.234f}, -123}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hundredths);
        const std::uint64_t hp = ReferenceFnv1a(LittleEndian(c.key.page));
        const std::uint64_t hx = ReferenceFnv1a(LittleEndian(c.key.tileX));
        const std::uint64_t hy = ReferenceFnv1a(LittleEndian(c.key.tileY));
        const std::uint64_t hz = ReferenceFnv1a(LittleEndian(c.hundredths));
        EXPECT_EQ(Fnv1a32(c.key.page), hp);
        EXPECT_EQ(HashTileKey(c.key), hp ^ ((hx ^ ((hy ^ (hz << 1)) << 1)) << 1));
        EXPECT_EQ(TileKeyHash{}(c.key), static_cast<std::size_t>(HashTileKey(c.key)));
    }
    // Golden values computed outside this program.
    EXPECT_EQ(HashTileKey({3, 1, 2, 1.5f}), 0xd29994d32f30290aull);
    EXPECT_EQ(HashTileKey({-1, 7, -3, -1.234f}), 0xb71be82346e7c541ull);
    // Equal keys within one hundredth hash alike.
    EXPECT_EQ(HashTileKey({0, 1, 1, 1.501f}), HashTileKey({0, 1, 1, 1.509f}));
}

TEST(TileCache, StoringOneTileOverBudgetEvictsExactlyTheLeastRecentlyUsed) {
    TileCache cache(256 * kTileBytes, 512 * kTileBytes);
    // 257 distinct tiles stamped 1000..1256, stored in a scrambled order.
    std::vector<int> order(257);
    for (int i = 0; i < 257; ++i)
        order[i] = i;
    std::shuffle(order.begin(), order.end(), std::mt19937(7));
    for (int i : order)
        cache.Store(Key(i), MakeBitmap(), 1000 + i);
    ASSERT_EQ(cache.HotCount(), 257u);

    cache.Evict();
    EXPECT_EQ(cache.HotCount(), 256u);
    EXPECT_EQ(cache.TierOf(Key(0)), TileTier::Recent);
    for (int i = 1; i < 257; ++i)
        ASSERT_EQ(cache.TierOf(Key(i)), TileTier::Hot) << i;

    cache.Evict(); // within budget: nothing moves
    EXPECT_EQ(cache.HotCount(), 256u);
    EXPECT_EQ(cache.RecentCount(), 1u);
}

TEST(TileCache, WithoutRecentTierTheEvictedTileIsGoneAndReleased) {
    TileCache cache(256 * kTileBytes, 0);
    auto oldest = MakeBitmap();
    std::weak_ptr<Bitmap> watch = oldest;
    cache.Store(Key(0), std::move(oldest), 1);
    for (int i = 1; i < 257; ++i)
        cache.Store(Key(i), MakeBitmap(), 1 + i);
    cache.Evict();
    EXPECT_EQ(cache.HotCount(), 256u);
    EXPECT_EQ(cache.RecentCount(), 0u);
    EXPECT_EQ(cache.Lookup(Key(0)), nullptr);
    EXPECT_TRUE(watch.expired());
}

TEST(TileCache, TileLookedUpBeforeTheBatchSurvivesEviction) {
    TileCache cache(256 * kTileBytes, 512 * kTileBytes);
    for (int i = 0; i < 256; ++i)
        cache.Store(Key(i), MakeBitmap(), 1 + i);
    ASSERT_NE(cache.Lookup(Key(0)), nullptr); // drawn: last use becomes now
    cache.Store(Key(256), MakeBitmap(), PerfCounter());
    cache.Evict();
    EXPECT_EQ(cache.TierOf(Key(0)), TileTier::Hot);
    EXPECT_EQ(cache.TierOf(Key(1)), TileTier::Recent); // oldest undrawn tile
    EXPECT_EQ(cache.TierOf(Key(256)), TileTier::Hot);
}

TEST(TileCache, StoreWithAnEqualKeyReplacesTheBitmapWithoutGrowing) {
    TileCache cache(256 * kTileBytes, 512 * kTileBytes);
    auto first = MakeBitmap(1);
    std::weak_ptr<Bitmap> watchFirst = first;
    auto second = MakeBitmap(2);
    cache.Store({0, 1, 1, 1.501f}, std::move(first), 10);
    cache.Store({0, 1, 1, 1.505f}, second, 20);
    EXPECT_EQ(cache.HotCount(), 1u);
    EXPECT_TRUE(watchFirst.expired());
    EXPECT_EQ(cache.Lookup({0, 1, 1, 1.503f}), second);
    cache.Store({0, 1, 1, 1.5f}, nullptr, 25); // a failed upload changes nothing
    EXPECT_EQ(cache.HotCount(), 1u);
    EXPECT_EQ(cache.Lookup({0, 1, 1, 1.5f}), second);

    // A hundredth or more apart: a tile of its own.
    cache.Store({0, 1, 1, 1.52f}, MakeBitmap(3), 30);
    EXPECT_EQ(cache.HotCount(), 2u);
    EXPECT_EQ(cache.Lookup({0, 1, 1, 1.501f}), second);
    EXPECT_EQ(cache.Lookup({0, 1, 1, 1.6f}), nullptr);
    EXPECT_EQ(cache.Lookup({1, 1, 1, 1.501f}), nullptr);
}

TEST(TileCache, LookupFallsBackToRecentTierAndMovesTheTileBack) {
    TileCache cache(256 * kTileBytes, 512 * kTileBytes);
    auto bitmap = MakeBitmap(9);
    Bitmap* const raw = bitmap.get();
    cache.Store(Key(0), std::move(bitmap), 1);
    auto second = MakeBitmap(8);
    std::weak_ptr<Bitmap> watchSecond = second;
    cache.Store(Key(1), std::move(second), 2);
    for (int i = 2; i < 257; ++i)
        cache.Store(Key(i), MakeBitmap(), 1 + i);
    cache.Evict();
    ASSERT_EQ(cache.TierOf(Key(0)), TileTier::Recent);

    // Scrolling back: the very same bitmap, no render, no copy.
    EXPECT_EQ(cache.Lookup(Key(0)).get(), raw);
    EXPECT_EQ(cache.TierOf(Key(0)), TileTier::Hot);
    EXPECT_EQ(cache.HotCount(), 257u);
    EXPECT_EQ(cache.RecentCount(), 0u);

    // Its fresh last use protects it; the next least recently used tile goes instead.
    cache.Evict();
    EXPECT_EQ(cache.TierOf(Key(0)), TileTier::Hot);
    ASSERT_EQ(cache.TierOf(Key(1)), TileTier::Recent);

    // A freshly rendered tile stored over a recent entry replaces its bitmap and is hot again.
    auto fresh = MakeBitmap(5);
    cache.Store(Key(1), fresh, PerfCounter());
    EXPECT_TRUE(watchSecond.expired());
    EXPECT_EQ(cache.TierOf(Key(1)), TileTier::Hot);
    EXPECT_EQ(cache.HotCount(), 257u);
    EXPECT_EQ(cache.RecentCount(), 0u);
    EXPECT_EQ(cache.Lookup(Key(1)), fresh);
}

TEST(TileCache, RecentTierDropsTheTilesThatEnteredItFirst) {
    // Small budgets: 4 hot tiles, 2 recent ones.
    TileCache cache(4 * kTileBytes, 2 * kTileBytes);
    std::vector<std::weak_ptr<Bitmap>> watch;
    auto store = [&](int i, std::int64_t lastUse) {
        auto bitmap = MakeBitmap();
        watch.push_back(bitmap);
        cache.Store(Key(i), std::move(bitmap), lastUse);
    };
    for (int i = 0; i < 5; ++i)
        store(i, 10 * (i + 1)); // last uses 10..50
    cache.Evict();              // Key(0) (10) enters the recent tier
    store(5, 5);
    cache.Evict(); // Key(5) (5) enters second although it was used earlier than Key(0)
    store(6, 1);
    cache.Evict(); // Key(6) enters third: the tier holds three, Key(0) entered first

    EXPECT_EQ(cache.HotCount(), 4u);
    EXPECT_EQ(cache.RecentCount(), 2u);
    EXPECT_FALSE(cache.TierOf(Key(0)).has_value());
    EXPECT_TRUE(watch[0].expired());
    EXPECT_EQ(cache.TierOf(Key(5)), TileTier::Recent);
    EXPECT_EQ(cache.TierOf(Key(6)), TileTier::Recent);
    for (int i = 1; i < 5; ++i)
        EXPECT_EQ(cache.TierOf(Key(i)), TileTier::Hot) << i;
}

TEST(TileCache, TiersCountRealBitmapBytes) {
    // Tiles of different sizes: full 512 × 512 tiles (1 MiB) and 100 × 512 edge tiles.
    auto tile = [](int w) {
        return std::make_shared<Bitmap>(w, 512, w * 4,
                                        std::vector<std::uint8_t>(std::size_t(w) * 512 * 4, 200));
    };
    TileCache cache(3 << 20, 1 << 20);
    for (int i = 0; i < 3; ++i)
        cache.Store(TileKey{i, 0, 0, 1.0f}, tile(512), 1 + i);
    for (int i = 3; i < 8; ++i)
        cache.Store(TileKey{i, 0, 0, 1.0f}, tile(100), 1 + i);
    EXPECT_EQ(cache.HotBytes(), 3u * (1 << 20) + 5u * 100 * 512 * 4);
    cache.Evict();
    // The oldest full tile goes to the recent tier: 2 MiB + 5 edge tiles fit 3 MiB.
    EXPECT_EQ(cache.TierOf(TileKey{0, 0, 0, 1.0f}), TileTier::Recent);
    EXPECT_EQ(cache.HotCount(), 7u);
    EXPECT_EQ(cache.HotBytes(), 2u * (1 << 20) + 5u * 100 * 512 * 4);
    EXPECT_EQ(cache.RecentBytes(), 1u << 20);
    EXPECT_EQ(cache.Bytes(), cache.HotBytes() + cache.RecentBytes());
    // A frame that draws more than the budget keeps all of its tiles hot.
    for (int i = 8; i < 12; ++i)
        cache.Store(TileKey{i, 0, 0, 1.0f}, tile(512), 100 + i);
    cache.SetFrameBytes(5u << 20);
    cache.Evict();
    EXPECT_GE(cache.HotBytes(), 5u << 20);
    EXPECT_LE(cache.HotBytes(), (5u << 20) + (5u << 20) / 4);
    EXPECT_LE(cache.RecentBytes(), 1u << 20);
    // Replacing a bitmap counts the new one's bytes.
    cache.Store(TileKey{11, 0, 0, 1.0f}, tile(100), 200);
    EXPECT_EQ(cache.Bytes(), cache.HotBytes() + cache.RecentBytes());
    cache.Clear();
    EXPECT_EQ(cache.Bytes(), 0u);
}

TEST(TileCache, ClearEmptiesBothTiersAndReleasesEveryBitmap) {
    TileCache cache(256 * kTileBytes, 512 * kTileBytes);
    cache.Clear(); // on an empty cache: nothing happens
    EXPECT_EQ(cache.HotCount(), 0u);

    std::vector<std::weak_ptr<Bitmap>> watch;
    for (int i = 0; i < 300; ++i) {
        auto bitmap = MakeBitmap();
        watch.push_back(bitmap);
        cache.Store(Key(i), std::move(bitmap), 1 + i);
    }
    cache.Evict();
    ASSERT_EQ(cache.RecentCount(), 44u);

    cache.Clear();
    EXPECT_EQ(cache.HotCount(), 0u);
    EXPECT_EQ(cache.RecentCount(), 0u);
    for (int i = 0; i < 300; ++i) {
        ASSERT_EQ(cache.Lookup(Key(i)), nullptr) << i;
        ASSERT_TRUE(watch[i].expired()) << i;
    }
}

TEST(TileCache, DestroyingTheCacheReleasesItsBitmaps) {
    std::weak_ptr<Bitmap> hot, recent;
    {
        TileCache cache(kTileBytes, kTileBytes);
        auto a = MakeBitmap();
        auto b = MakeBitmap();
        recent = a;
        hot = b;
        cache.Store(Key(0), std::move(a), 1);
        cache.Store(Key(1), std::move(b), 2);
        cache.Evict();
        ASSERT_EQ(cache.TierOf(Key(0)), TileTier::Recent);
    }
    EXPECT_TRUE(hot.expired());
    EXPECT_TRUE(recent.expired());
}
