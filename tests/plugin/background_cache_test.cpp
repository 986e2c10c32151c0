// The learned-background cache: checkpoints and the latest model, resuming
// only on the same pixels, and its memory budget.
#include "plugin/background_cache.h"

#include <gtest/gtest.h>

namespace vantrel {
namespace {

BackgroundModel ModelOf(std::int32_t learned, std::size_t cells = 16) {
    BackgroundModel m;
    m.mapScale = 1;
    m.mapWidth = static_cast<std::int32_t>(cells);
    m.mapHeight = 1;
    m.learned = learned;
    m.luma.assign(cells, static_cast<float>(learned));
    return m;
}

constexpr BackgroundCacheKey kKey{7, 16, 1};

TEST(BackgroundCache, KeepsCheckpointsAndTheLatestModelOnly) {
    BackgroundCache cache;
    for (std::int32_t n = 0; n <= 40; ++n) cache.Store(kKey, n, 1000u + n, ModelOf(n + 1));
    struct Case {
        std::int32_t at;
        std::int32_t resumesFrom;
    };
    // Stored: checkpoints 0, 16, 32 and the latest, 40.
    for (const Case c : {Case{40, 40}, Case{39, 32}, Case{20, 16}, Case{15, 0}, Case{100, 40}}) {
        BackgroundModel model;
        std::uint64_t hash = 0;
        EXPECT_EQ(cache.LatestAtOrBefore(kKey, c.at, model, hash), c.resumesFrom) << c.at;
        EXPECT_EQ(model, ModelOf(c.resumesFrom + 1)) << c.at;
        EXPECT_EQ(hash, 1000u + static_cast<std::uint64_t>(c.resumesFrom)) << c.at;
    }
    BackgroundModel model;
    std::uint64_t hash = 0;
    EXPECT_EQ(cache.LatestAtOrBefore(BackgroundCacheKey{8, 16, 1}, 40, model, hash), -1);
}

TEST(BackgroundCache, OtherPixelsDropTheEntry) {
    BackgroundCache cache;
    cache.Store(kKey, 0, 11, ModelOf(1));
    cache.Store(kKey, 16, 12, ModelOf(17));
    BackgroundModel model;
    EXPECT_TRUE(cache.Find(kKey, 16, 12, model));
    EXPECT_FALSE(cache.Find(kKey, 16, 99, model));  // the clip changed
    std::uint64_t hash = 0;
    EXPECT_EQ(cache.LatestAtOrBefore(kKey, 16, model, hash), -1);
    EXPECT_EQ(cache.Bytes(), 0u);
}

TEST(BackgroundCache, StaysWithinItsBudget) {
    BackgroundCache cache;
    // 4 MB models: far more checkpoints than the budget holds.
    const std::size_t cells = (4u << 20) / sizeof(float);
    for (std::int32_t n = 0; n < 100 * BackgroundCache::kCheckpointEvery;
         n += BackgroundCache::kCheckpointEvery) {
        cache.Store(kKey, n, 1, ModelOf(n + 1, cells));
        ASSERT_LE(cache.Bytes(), BackgroundCache::kMaxBytes) << n;
    }
    // The latest model stays.
    BackgroundModel model;
    std::uint64_t hash = 0;
    EXPECT_EQ(cache.LatestAtOrBefore(kKey, 1 << 20, model, hash),
              99 * BackgroundCache::kCheckpointEvery);
}

}  // namespace
}  // namespace vantrel
