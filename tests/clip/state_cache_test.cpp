// The clip-state caches: checkpoints and the latest state, resuming only on
// the same pixels, ranges of states, least-recently-used keys, and the
// memory budget; the same cache serves track states and learnt models.
#include "clip/state_cache.h"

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

constexpr StateCacheKey kKey{7, 16, 1};

using BackgroundCache = StateCache<BackgroundModel>;
constexpr std::int32_t kCheckpointEvery = 16;
constexpr std::size_t kMaxBytes = 128u << 20;

BackgroundCache MakeBackgroundCache() {
    return BackgroundCache(kMaxBytes, kCheckpointEvery);
}

// A track state whose one track carries `n` (and `tracks` tracks in all).
TrackFrame StateOf(std::int32_t n, std::size_t tracks = 1) {
    TrackFrame state;
    state.tracks.resize(tracks);
    state.tracks[0].id = n;
    state.nextId = n + 1;
    return state;
}

TEST(BackgroundCache, KeepsCheckpointsAndTheLatestModelOnly) {
    BackgroundCache cache = MakeBackgroundCache();
    for (std::int32_t n = 0; n <= 40; ++n) cache.Store(kKey, n, 1000u + n, ModelOf(n + 1));
    struct Case {
        std::int32_t at;
        std::int32_t resumesFrom;
    };
    // Stored: checkpoints 0, 16, 32 and the latest, 40.
    for (const Case c : {Case{40, 40}, Case{39, 32}, Case{20, 16}, Case{15, 0}, Case{100, 40}}) {
        BackgroundModel model;
        std::uint64_t hash = 0;
        EXPECT_EQ(cache.LatestAtOrBefore(kKey, c.at, &model, &hash), c.resumesFrom) << c.at;
        EXPECT_EQ(model, ModelOf(c.resumesFrom + 1)) << c.at;
        EXPECT_EQ(hash, 1000u + static_cast<std::uint64_t>(c.resumesFrom)) << c.at;
    }
    BackgroundModel model;
    std::uint64_t hash = 0;
    EXPECT_EQ(cache.LatestAtOrBefore(StateCacheKey{8, 16, 1}, 40, &model, &hash), -1);
}

TEST(BackgroundCache, OtherPixelsDropTheEntry) {
    BackgroundCache cache = MakeBackgroundCache();
    cache.Store(kKey, 0, 11, ModelOf(1));
    cache.Store(kKey, 16, 12, ModelOf(17));
    BackgroundModel model;
    EXPECT_TRUE(cache.Find(kKey, 16, 12, model));
    EXPECT_FALSE(cache.Find(kKey, 16, 99, model));  // the clip changed
    std::uint64_t hash = 0;
    EXPECT_EQ(cache.LatestAtOrBefore(kKey, 16, &model, &hash), -1);
    EXPECT_EQ(cache.Bytes(), 0u);
}

TEST(BackgroundCache, StaysWithinItsBudget) {
    BackgroundCache cache = MakeBackgroundCache();
    // 4 MB models: far more checkpoints than the budget holds.
    const std::size_t cells = (4u << 20) / sizeof(float);
    for (std::int32_t n = 0; n < 100 * kCheckpointEvery; n += kCheckpointEvery) {
        cache.Store(kKey, n, 1, ModelOf(n + 1, cells));
        ASSERT_LE(cache.Bytes(), kMaxBytes) << n;
    }
    // The latest model stays.
    BackgroundModel model;
    std::uint64_t hash = 0;
    EXPECT_EQ(cache.LatestAtOrBefore(kKey, 1 << 20, &model, &hash), 99 * kCheckpointEvery);
}

TEST(BackgroundCache, ColourStatisticsAndGhostRemovalCountInTheBudget) {
    // Means, variances, the last colour and the still counts: 29 bytes a
    // cell, so 100 models of 64 Ki cells (1.9 MB each) pass the budget.
    const std::size_t cells = 1u << 16;
    BackgroundModel colour = ModelOf(1, cells);
    colour.luma.clear();
    colour.mean.assign(cells * 3, 0.0f);
    colour.variance.assign(cells * 3, 0.0f);
    colour.lastColour.assign(cells * 3, 0);
    colour.still.assign(cells, 0);
    EXPECT_EQ(StateBytes(colour) - StateBytes(BackgroundModel{}), cells * 29);
    BackgroundCache cache = MakeBackgroundCache();
    for (std::int32_t n = 0; n < 100 * kCheckpointEvery; n += kCheckpointEvery) {
        cache.Store(kKey, n, 1, colour);
        ASSERT_LE(cache.Bytes(), kMaxBytes) << n;
    }
}

TEST(TrackStateCache, KeepsEveryFrameAndCopiesWholeRangesOnly) {
    StateCache<TrackFrame> cache(256u << 20, 1);
    for (std::int32_t n : {0, 1, 2, 3, 5}) cache.Store(kKey, n, 100u + n, StateOf(n));
    // The latest stored frame at or before each frame (4 was never stored).
    const struct { std::int32_t at, latest; } cases[] = {{-1, -1}, {0, 0}, {3, 3}, {4, 3}, {9, 5}};
    for (const auto& c : cases) EXPECT_EQ(cache.LatestAtOrBefore(kKey, c.at), c.latest) << c.at;

    std::vector<TrackFrame> out{StateOf(-7)};
    ASSERT_TRUE(cache.CopyRange(kKey, 1, 3, out));
    ASSERT_EQ(out.size(), 4u);
    for (std::int32_t n = 1; n <= 3; ++n) EXPECT_EQ(out[n].tracks[0].id, n);
    EXPECT_FALSE(cache.CopyRange(kKey, 3, 5, out));  // 4 is missing: nothing appended
    EXPECT_EQ(out.size(), 4u);
    EXPECT_TRUE(cache.CopyRange(StateCacheKey{9, 16, 1}, 2, 1, out));  // an empty range

    TrackFrame found;
    EXPECT_TRUE(cache.Find(kKey, 2, 102, found));
    EXPECT_EQ(found.tracks[0].id, 2);
    // A replaced state counts once in the budget.
    const std::size_t bytes = cache.Bytes();
    cache.Store(kKey, 2, 102, StateOf(2));
    EXPECT_EQ(cache.Bytes(), bytes);
    // Other pixels at a stored frame: the clip changed, the entry goes.
    EXPECT_FALSE(cache.Find(kKey, 2, 999, found));
    EXPECT_EQ(cache.LatestAtOrBefore(kKey, 9), -1);
    EXPECT_EQ(cache.Bytes(), 0u);
}

TEST(TrackStateCache, TheLeastRecentlyUsedKeyGoesFirst) {
    // Room for about three keys of one large state each.
    const std::size_t stateBytes = StateBytes(StateOf(0, 1000));
    StateCache<TrackFrame> cache(3 * stateBytes + stateBytes / 2, 1);
    const StateCacheKey a{1, 8, 8}, b{2, 8, 8}, c{3, 8, 8}, d{4, 8, 8};
    cache.Store(a, 0, 1, StateOf(0, 1000));
    cache.Store(b, 0, 1, StateOf(0, 1000));
    cache.Store(c, 0, 1, StateOf(0, 1000));
    TrackFrame found;
    ASSERT_TRUE(cache.Find(a, 0, 1, found));  // a is now the most recently used
    cache.Store(d, 0, 1, StateOf(0, 1000));   // b goes
    EXPECT_EQ(cache.LatestAtOrBefore(b, 0), -1);
    for (const StateCacheKey& kept : {a, c, d}) EXPECT_EQ(cache.LatestAtOrBefore(kept, 0), 0);
    EXPECT_LE(cache.Bytes(), cache.MaxBytes());
}

TEST(TrackStateCache, ForgetDropsOneKey) {
    StateCache<TrackFrame> cache(1u << 20, 1);
    cache.Store(kKey, 0, 1, StateOf(0));
    cache.Store(StateCacheKey{8, 16, 1}, 0, 1, StateOf(0));
    cache.Forget(kKey);
    EXPECT_EQ(cache.LatestAtOrBefore(kKey, 0), -1);
    EXPECT_EQ(cache.LatestAtOrBefore(StateCacheKey{8, 16, 1}, 0), 0);
}

}  // namespace
}  // namespace vantrel
