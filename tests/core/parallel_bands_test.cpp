// ForEachBand: every item in exactly one band, bands in order and whole,
// and many callers at once sharing the pool.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "core/parallel_bands.h"

namespace vantrel {
namespace {

// Records which items and bands ForEachBand hands to its callback, first from one caller and then
// from eight threads at once. Both tests read their results straight after the call or the joins,
// so they rely on ForEachBand returning only when its bands have finished.
TEST(ForEachBand, CoversEveryItemOnceInWholeBands) {
    const struct {
        // A count of 0 must make no callback at all, and a minimum band of 0 must still cover its
        // 7 items.
        std::size_t count;
        std::size_t minBand;
    } cases[] = {{0, 16}, {1, 16}, {15, 16}, {32, 16}, {100000, 1000}, {100003, 1}, {7, 0}};
    for (const auto& c : cases) {
        std::vector<std::uint8_t> seen(c.count, 0);
        std::mutex mutex;
        std::vector<std::pair<std::size_t, std::size_t>> bands;
        ForEachBand(c.count, c.minBand, [&](std::size_t begin, std::size_t end) {
            for (std::size_t i = begin; i < end; ++i) ++seen[i];
            // Bands may run at the same time and share this vector, so appending needs the lock.
            // The counters above need none as long as bands do not overlap, and an overlap is what
            // the check for exactly 1 looks for.
            const std::lock_guard<std::mutex> lock(mutex);
            bands.emplace_back(begin, end);
        });
        for (std::size_t i = 0; i < c.count; ++i) ASSERT_EQ(seen[i], 1) << c.count << " item " << i;
        for (const auto& [begin, end] : bands) {
            EXPECT_LT(begin, end) << c.count;
            // A loop below two bands' worth stays one band on the caller.
            if (c.count < 2 * c.minBand) EXPECT_EQ(end - begin, c.count);
        }
        EXPECT_EQ(bands.empty(), c.count == 0);
    }
}

TEST(ForEachBand, ManyCallersAtOnceEachGetTheirOwnResult) {
    constexpr int kCallers = 8;
    constexpr std::size_t kCount = 50000;
    // Sized in full before the threads start, so they write to separate elements and nothing is
    // reallocated under them.
    std::vector<std::vector<std::uint32_t>> out(kCallers, std::vector<std::uint32_t>(kCount));
    std::vector<std::thread> callers;
    for (int t = 0; t < kCallers; ++t) {
        callers.emplace_back([&out, t] {
            for (int round = 0; round < 20; ++round) {
                ForEachBand(kCount, 1000, [&](std::size_t begin, std::size_t end) {
                    for (std::size_t i = begin; i < end; ++i) {
                        out[static_cast<std::size_t>(t)][i] =
                            static_cast<std::uint32_t>(i * 7 + static_cast<std::size_t>(t) + round);
                    }
                });
            }
        });
    }
    for (std::thread& c : callers) c.join();
    for (int t = 0; t < kCallers; ++t) {
        for (std::size_t i = 0; i < kCount; ++i) {
            // Rounds overwrite the same buffer and the last is 19, so caller 2 must hold 2 * 7 + 2
            // + 19 = 35 at item 2; a band left over from an earlier round or another caller would
            // show a different number.
            ASSERT_EQ(out[static_cast<std::size_t>(t)][i], i * 7 + static_cast<std::size_t>(t) + 19);
        }
    }
}

}  // namespace
}  // namespace vantrel
