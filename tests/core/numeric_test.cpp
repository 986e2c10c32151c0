// The float-to-int conversions every stage goes through: a stated result
// for NaN, infinities and values beyond the 32-bit range (under the
// sanitizer build any undefined conversion would stop the test).
#include "core/numeric.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vantrel {
namespace {

// Puts edge values through FloatToInt32, then through RoundToInt32 and TruncateToIndex, and
// compares them with fixed results. The common rule is to saturate out-of-range input at the
// nearest limit and turn NaN into 0, so callers need no check of their own before converting.
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(Numeric, FloatToInt32TruncatesAndSaturates) {
    struct Case {
        double v;
        std::int32_t expected;
    };
    const Case cases[] = {
        {0.0, 0},
        {-0.0, 0},
        {2.9, 2},
        {-2.9, -2},
        {2147483520.0, 2147483520},  // the largest float below 2^31
        {2147483646.5, 2147483646},
        {2147483647.0, INT32_MAX},
        {2147483647.9, INT32_MAX},
        {2147483648.0, INT32_MAX},
        {-2147483648.0, INT32_MIN},
        {-2147483648.9, INT32_MIN},
        {1e38, INT32_MAX},
        {-1e38, INT32_MIN},
        {std::numeric_limits<double>::max(), INT32_MAX},
        {kInf, INT32_MAX},
        {-kInf, INT32_MIN},
        {kNan, 0},
        {-kNan, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FloatToInt32(c.v), c.expected) << c.v;
        // Narrowing a finite double beyond float's range (about 3.4e38) is undefined, so such
        // values skip the float check. The float call is compared with the same value widened
        // again, not with c.v, because narrowing may round: 2147483646.5 becomes 2147483648.
        if (std::isfinite(c.v) && std::fabs(c.v) < 3e38) {
            EXPECT_EQ(FloatToInt32(static_cast<float>(c.v)),
                      FloatToInt32(static_cast<double>(static_cast<float>(c.v))))
                << c.v;
        }
    }
}

TEST(Numeric, RoundingAndIndexConversionsBuiltOnIt) {
    struct Case {
        float v;
        std::int32_t rounded;  // RoundToInt32
        std::int32_t index;    // TruncateToIndex(v, 100)
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Halves round away from zero (2.5 to 3, -2.5 to -3). The index is truncated and held to
    // 0..100 with 100 included, so 99.5 gives 99 and 1e9 gives 100.
    const Case cases[] = {
        {0.5f, 1, 0},
        {-0.5f, -1, 0},
        {2.5f, 3, 2},
        {-2.5f, -3, 0},
        {99.5f, 100, 99},
        {100.0f, 100, 100},
        {1e9f, 1000000000, 100},
        {1e38f, INT32_MAX, 100},
        {-1e38f, INT32_MIN, 0},
        {inf, INT32_MAX, 100},
        {-inf, INT32_MIN, 0},
        {nan, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RoundToInt32(c.v), c.rounded) << c.v;
        EXPECT_EQ(TruncateToIndex(c.v, 100), c.index) << c.v;
    }
}

}  // namespace
}  // namespace vantrel
