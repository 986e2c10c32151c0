/*
 * Pins two hash functions to worked results, then sweeps them for range. HashSigned takes seed, id
 * and salt; a positive seed gives h mod 20001 / 10000 - 1, so remainder 12915 becomes 0.2915.
 * HashPhase adds an offset below 0.5, derived from the id, to time times speed and keeps the
 * fraction of a cycle.
 */
#include "raster/hash.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace vantrel {
namespace {

TEST(HashSigned, SeedZeroOrBelowGivesZero) {
    // The last seed is spelled as a subtraction because 2147483648 does not fit in int, so its
    // negation would not be an int literal.
    for (std::int32_t seed : {0, -1, -2147483647 - 1}) {
        for (std::uint32_t id : {0u, 1u, 77u, 0xFFFFFFFFu}) {
            for (std::uint32_t salt : {0u, 3u, 0xFFFFFFFFu})
                EXPECT_EQ(HashSigned(seed, id, salt), 0.0f);
        }
    }
}

// Remainders h mod 20001 computed independently with arbitrary-precision integers.
TEST(HashSigned, KnownValues) {
    struct Case {
        std::int32_t seed;
        std::uint32_t id, salt;
        int remainder;  // h mod 20001
    };
    const Case cases[] = {
        {1, 0, 0, 12915}, {1, 1, 0, 19176},      {1, 0, 1, 19976},
        {7, 3, 1, 17991}, {12345, 42, 2, 14420}, {2147483647, 0xFFFFFFFFu, 0xFFFFFFFFu, 4209},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HashSigned(c.seed, c.id, c.salt),
                  static_cast<float>(c.remainder) / 10000.0f - 1.0f)
            << c.seed << " " << c.id << " " << c.salt;
    }
}

TEST(HashSigned, StaysInRangeOnTheTenThousandthGrid) {
    for (std::int32_t seed = 1; seed < 40; seed += 3) {
        for (std::uint32_t id = 0; id < 200; ++id) {
            const float v = HashSigned(seed, id, id % 5);
            ASSERT_GE(v, -1.0f);
            ASSERT_LE(v, 1.0f);
            // Undoes the mapping to recover the remainder; the tolerance absorbs float rounding.
            const float steps = (v + 1.0f) * 10000.0f;
            ASSERT_NEAR(steps, std::round(steps), 0.01f);
        }
    }
}

TEST(HashPhase, OffsetBelowHalfACycleThenAdvancesWithTime) {
    // id 0 hashes to 0: no offset.
    EXPECT_EQ(HashPhase(0.0f, 1.0f, 0), 0.0f);
    EXPECT_EQ(HashPhase(0.25f, 1.0f, 0), 0.25f);
    // id 1: h mod 100000 = 21900, offset 0.1095.
    EXPECT_EQ(HashPhase(0.0f, 3.0f, 1), 21900.0f / 100000.0f * 0.5f);
    EXPECT_NEAR(HashPhase(2.0f, 0.5f, 1), 0.1095f, 1e-6f);  // one whole cycle later
    EXPECT_NEAR(HashPhase(0.5f, 1.0f, 7), 10819.0f / 100000.0f * 0.5f + 0.5f, 1e-6f);
}

TEST(HashPhase, NeverNegative) {
    for (std::uint32_t id = 0; id < 100; ++id) {
        for (float t : {-1000.3f, -2.5f, -0.01f, 0.0f, 0.7f, 123.4f}) {
            for (float speed : {-3.0f, -1.0f, 0.0f, 0.5f, 7.0f}) {
                const float v = HashPhase(t, speed, id);
                ASSERT_GE(v, 0.0f) << t << " " << speed << " " << id;
                // 1 itself is allowed: in float, a tiny negative remainder plus 1 can round to
                // exactly 1.
                ASSERT_LE(v, 1.0f) << t << " " << speed << " " << id;
            }
        }
    }
    // The product overflows float to infinity, and the expected phase is 0 instead of NaN.
    EXPECT_EQ(HashPhase(1e30f, 1e30f, 5), 0.0f);  // no remainder of an infinite time
}

}  // namespace
}  // namespace vantrel
