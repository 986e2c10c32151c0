// What a frame needs of its clip: the previous-frame rule, the time-shift
// frame count and time, the track window and history stepping; and the
// plug-in's merging of result rectangles.
#include <gtest/gtest.h>

#include <limits>

#include "clip/frame_needs.h"
#include "plugin/smart_render.h"

namespace vantrel {
namespace {

// Runs tables of settings and clip times through NeedsOfFrame and FramesBackRead, and checks the
// numbers a front end uses to request other frames; no frame is rendered. Times are in clip units,
// so a distance in frames is multiplied by the step before it is subtracted. NeedsOfFrame answers
// for one moment and may refuse a frame before the clip, while FramesBackRead depends on the
// settings alone. The last test covers MergeResultRect, which grows a rectangle in place.
bool PreviousFrameNeeded(const RenderSettings& settings, std::int32_t time, std::int32_t step) {
    const FrameNeeds needs = NeedsOfFrame(settings, ClipTime{time, step}, false);
    if (needs.previous) {
        EXPECT_EQ(needs.previousTime, time - step);
    }
    return needs.previous;
}

// Returns the shifted time even if the expectation fails, so a caller's own check still runs and
// reports too.
std::int32_t TimeShiftTime(const RenderSettings& settings, std::int32_t time, std::int32_t step) {
    const FrameNeeds needs = NeedsOfFrame(settings, ClipTime{time, step}, false);
    EXPECT_TRUE(needs.timeShift);
    return needs.timeShiftTime;
}

TEST(FrameRequests, PreviousFrameNeeded) {
    RenderSettings plain;
    RenderSettings motion;
    motion.detectionMode = kModeMotion;
    RenderSettings track;
    track.trackIds = true;
    RenderSettings jitter;
    jitter.jitterSmoothing = 0.5f;
    // The previous time is time - step and must be at least 0 and fit in 32 bits: 100 - 100 = 0 is
    // accepted, 50 - 100 = -50 is not, and the largest value minus -1 would overflow, so it is
    // refused.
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

// Motion Frame Gap moves Motion's previous frame back, and with it what a
// front end keeps; other modes compare nothing and keep one step.
TEST(FrameRequests, MotionFrameGapMovesThePreviousFrameBack) {
    RenderSettings motion;
    motion.detectionMode = kModeMotion;
    RenderSettings tracked;
    tracked.trackIds = true;
    // The step is 100, so gap 3 at 500 reads 500 - 3 * 100 = 200. Gap 40 is held to 15, giving
    // 2000 - 1500 = 500, and gap 0 counts as 1. The tracked row ignores its gap of 3 and reads one
    // step back.
    const struct {
        const RenderSettings* s;
        std::int32_t gap, time;
        bool needed;
        std::int32_t previousTime, framesBack;
    } cases[] = {
        {&motion, 1, 500, true, 400, 1},    {&motion, 3, 500, true, 200, 3},
        {&motion, 3, 300, true, 0, 3},      {&motion, 3, 200, false, 0, 3},  // before the clip
        {&motion, 40, 2000, true, 500, 15},                                  // at most 15
        {&motion, 0, 500, true, 400, 1},    {&tracked, 3, 500, true, 400, 1},
    };
    for (const auto& c : cases) {
        // A copy, because several rows point at the same settings and the gap of one must not leak
        // into the next.
        RenderSettings s = *c.s;
        s.motionFrameGap = c.gap;
        const FrameNeeds needs = NeedsOfFrame(s, ClipTime{c.time, 100}, false);
        EXPECT_EQ(needs.previous, c.needed) << c.gap << " at " << c.time;
        // Without a previous frame its time has no meaning, so the 0 in the row at time 200 is not
        // compared.
        if (c.needed) {
            EXPECT_EQ(needs.previousTime, c.previousTime) << c.gap << " at " << c.time;
        }
        // The distance comes from the settings and not from the time: it stays 3 at time 200,
        // where the previous frame itself is refused.
        EXPECT_EQ(needs.previousBack, c.framesBack) << c.gap;
        EXPECT_EQ(FramesBackRead(s), c.framesBack) << c.gap;
    }
}

TEST(FrameRequests, TimeShiftFrameCount) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The ordinary counts match 0.15 frames per unit, rounded to nearest with halves up, and at
    // least 1: 9.99 gives 1.4985 and so 1, 10 gives 1.5 and so 2, 50 gives 7.5 and so 8. NaN gives
    // 1, and a huge amount saturates at the largest 32-bit value.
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
    // Amount 50 means 8 frames, so with step 100 the time 2000 becomes 2000 - 800 = 1200.
    s.regionFxAmount = 50;
    EXPECT_EQ(TimeShiftTime(s, 3, 1), 0);  // 3 - 8 raised to 0
    EXPECT_EQ(TimeShiftTime(s, 2000, 100), 1200);
    // The frame count is now 2147483647; multiplied by the step of 100 it no longer fits in 32
    // bits, yet the result must still be 0.
    s.regionFxAmount = 1e30f;
    EXPECT_EQ(TimeShiftTime(s, 2000, 100), 0);  // no overflow on the way
}

TEST(FrameRequests, HistoryAndWindow) {
    RenderSettings frameToFrame;
    frameToFrame.trackIds = true;
    RenderSettings persistent = frameToFrame;
    persistent.trackMode = kTrackPersistent;
    RenderSettings trails = persistent;
    trails.enableTrails = true;
    trails.trailLength = 12;
    RenderSettings background;
    background.detectionMode = kModeBackground;
    // The window is 0 without persistent tracking, 1 with it, and the trail length of 12 once
    // trails are on. Learning a background reads no earlier frame directly, hence 0 frames back,
    // but it does step history.
    const struct {
        const RenderSettings* s;
        bool plated;
        bool persistent, learns;
        std::int32_t window, framesBack;
    } cases[] = {
        {&frameToFrame, false, false, false, 0, 1}, {&persistent, false, true, false, 1, 1},
        {&trails, false, true, false, 12, 1},       {&background, false, false, true, 0, 0},
        {&background, true, false, false, 0, 0},  // a plate: nothing is learnt
    };
    for (const auto& c : cases) {
        const FrameNeeds needs = NeedsOfFrame(*c.s, ClipTime{500, 100}, c.plated);
        EXPECT_EQ(needs.persistent, c.persistent);
        EXPECT_EQ(needs.learnsBackground, c.learns);
        EXPECT_EQ(needs.StepsHistory(), c.persistent || c.learns);
        EXPECT_EQ(needs.trackWindow, c.window);
        EXPECT_EQ(FramesBackRead(*c.s), c.framesBack);
    }
    RenderSettings shifted;
    shifted.regionFxMode = kRegionTimeShift;
    shifted.regionFxAmount = 100;
    EXPECT_EQ(FramesBackRead(shifted), 15);
}

TEST(FrameRequests, MergeResultRect) {
    // In the fourth row the union takes the outer edge on each side: left -5, top 0, right 64,
    // bottom 60. In the last row a plain union would pull left and top to 3, so an empty source
    // has to be skipped.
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
        // MergeResultRect writes into its first argument, so it works on a copy of the table
        // entry.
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
