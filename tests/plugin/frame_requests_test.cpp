// The frame-needed rule, the time-shift frame count and time, and the merging
// of result rectangles.
#include <gtest/gtest.h>

#include <limits>

#include "plugin/smart_render.h"

namespace vantrel {
namespace {

// Tables of times, amounts and rectangles are checked against expected results, without rendering
// a frame. The previous frame lies at time minus step and is wanted only if a setting uses it and
// that time is representable and not below 0: 100 - 100 = 0 still counts. TimeShiftFrameCount and
// TimeShiftTime belong together, since the count is the number of steps the second goes back.
TEST(FrameRequests, PreviousFrameNeeded) {
    RenderSettings plain;
    RenderSettings motion;
    motion.detectionMode = kModeMotion;
    RenderSettings track;
    track.trackIds = true;
    RenderSettings jitter;
    jitter.jitterSmoothing = 0.5f;
    const struct {
        const RenderSettings* s;
        std::int32_t time, step;
        bool needed;
    } cases[] = {
        {&plain, 500, 100, false},
        {&motion, 500, 100, true},
        {&track, 500, 100, true},
        {&jitter, 500, 100, true},
        {&track, 0, 100, false},
        {&track, 50, 100, false},
        {&track, 100, 100, true},
        {&motion, -100, 100, false},
        {&track, 100, -100, true},  // previous time 200: after, but not below 0
        {&track, std::numeric_limits<std::int32_t>::max(), -1, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PreviousFrameNeeded(*c.s, c.time, c.step), c.needed) << c.time << " " << c.step;
    }
}

// The finite rows fit 0.15 frames per unit, rounded, with a minimum of 1: 10 gives 1.5 and so 2.
// NaN falls back to 1, and huge amounts stop at the 32-bit maximum.
TEST(FrameRequests, TimeShiftFrameCount) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        float amount;
        std::int32_t frames;
    } cases[] = {{0, 1},   {3, 1},   {9, 1},      {9.99f, 1},         {10, 2}, {50, 8}, {100, 15},
                 {-50, 1}, {nan, 1}, {1000, 150}, {1e30f, 2147483647}};
    for (const auto& c : cases) EXPECT_EQ(TimeShiftFrameCount(c.amount), c.frames) << c.amount;
}

TEST(FrameRequests, TimeShiftTimeStopsAtZero) {
    RenderSettings s;
    s.regionFxMode = kRegionTimeShift;
    s.regionFxAmount = 50;
    EXPECT_EQ(TimeShiftTime(s, 3, 1), 0);  // 3 - 8 raised to 0
    // An amount of 50 means 8 frames, so 2000 - 8 * 100 = 1200.
    EXPECT_EQ(TimeShiftTime(s, 2000, 100), 1200);
    s.regionFxAmount = 1e30f;
    EXPECT_EQ(TimeShiftTime(s, 2000, 100), 0);  // no overflow on the way
}

// The merge is the smallest rectangle around both, except that an empty one adds nothing, wherever
// its corners lie.
TEST(FrameRequests, MergeResultRect) {
    const PF_LRect input{0, 0, 64, 48};
    const struct {
        PF_LRect into, from, merged;
    } cases[] = {
        {{0, 0, 0, 0}, input, input},
        {{5, 5, 5, 20}, input, input},     // zero width is empty
        {{10, 10, 20, 20}, input, input},  // covered
        {{-5, 10, 20, 60}, input, {-5, 0, 64, 60}},
        {{10, 10, 20, 20}, {3, 3, 3, 9}, {10, 10, 20, 20}},  // empty from changes nothing
    };
    for (const auto& c : cases) {
        PF_LRect r = c.into;
        MergeResultRect(r, c.from);
        EXPECT_EQ(r.left, c.merged.left);
        EXPECT_EQ(r.top, c.merged.top);
        EXPECT_EQ(r.right, c.merged.right);
        EXPECT_EQ(r.bottom, c.merged.bottom);
    }
}

}  // namespace
}  // namespace vantrel
