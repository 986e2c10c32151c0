// The frei0r frame clock: learning the step and the host's unit, telling
// next frames from repeats and jumps, numbering frames, and frame rates.
#include "frei0r/frame_clock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace vantrel::frei0r {
namespace {

const FrameRateSetting kAuto{};                       // the default
const FrameRateSetting k25{false, FrameRate{25, 1}};  // Frame Rate "25"

// Each step pairs the host time passed in with the link and frame number expected back. The number
// is checked for repeats and jumps too, not only for next frames.
struct Step {
    double time;
    FrameLink link;
    std::int64_t frame;
};

// Passes the times in order to the caller's clock, so each expectation depends on the steps before
// it. The clock stays with the caller, who can go on to check what it learnt or advance it
// further.
void ExpectSteps(const std::vector<Step>& steps, const FrameRateSetting& setting,
                 FrameClock& clock) {
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const FrameTime t = AdvanceFrameClock(clock, steps[i].time, setting);
        EXPECT_EQ(t.link, steps[i].link) << "step " << i << " at " << steps[i].time;
        EXPECT_EQ(t.frame, steps[i].frame) << "step " << i << " at " << steps[i].time;
    }
}

// Frame Rate 25 does not win over the times. A step of 1/24 s is near enough to 1/25 s to be
// learnt as the real one, so both settings end at 24/1.
TEST(FrameClock, SecondsAt24FramesPerSecondAutoAndStated) {
    for (const FrameRateSetting& setting : {kAuto, k25}) {
        FrameClock clock;
        ExpectSteps({{0.0, FrameLink::kFirst, 0},
                     {1.0 / 24, FrameLink::kNext, 1},
                     {2.0 / 24, FrameLink::kNext, 2},
                     {3.0 / 24, FrameLink::kNext, 3}},
                    setting, clock);
        EXPECT_FALSE(clock.milliseconds);
        EXPECT_TRUE(clock.rate == (FrameRate{24, 1}));
        // The current time counts ticks of 1/timeScale second: frame 4 with a step of 1 tick and
        // 24 ticks a second is 4/24 s, the time passed in.
        const FrameTime t = AdvanceFrameClock(clock, 4.0 / 24, setting);
        EXPECT_EQ(t.currentTime, 4);
        EXPECT_EQ(t.timeStep, 1);
        EXPECT_EQ(t.timeScale, 24u);
    }
}

TEST(FrameClock, MillisecondsAsFfmpegPassesThem) {
    FrameClock clock;
    std::vector<Step> steps;
    for (int i = 0; i < 6; ++i) {
        // The times run 0, 41.67, 83.33 and so on. The clock is not told the unit and has to find
        // it from the spacing.
        steps.push_back({i * (1.0 / 24) * 1000, i == 0 ? FrameLink::kFirst : FrameLink::kNext, i});
    }
    ExpectSteps(steps, kAuto, clock);
    EXPECT_TRUE(clock.milliseconds);
    EXPECT_TRUE(clock.rate == (FrameRate{24, 1}));
}

TEST(FrameClock, NtscRateGivesNtscTicks) {
    FrameClock clock;
    FrameTime t;
    // The last time is 3 * 1001 / 30000 = 0.1001 s. Expressed as 3003 ticks at 30000 a second it
    // is exact, which whole ticks of 1/30 s could not give.
    for (int i = 0; i < 4; ++i) t = AdvanceFrameClock(clock, i * 1001.0 / 30000.0, kAuto);
    EXPECT_EQ(t.link, FrameLink::kNext);
    EXPECT_EQ(t.frame, 3);
    EXPECT_EQ(t.currentTime, 3 * 1001);
    EXPECT_EQ(t.timeStep, 1001);
    EXPECT_EQ(t.timeScale, 30000u);
}

TEST(FrameClock, RepeatsJumpsAndTimeGoingBack) {
    for (const FrameRateSetting& setting : {kAuto, k25}) {
        FrameClock clock;
        // Jumps are numbered from their time, not from the frame before: 10/24 s after frame 2 is
        // frame 10. A single step back, from 5 to 4, is a jump as well, since only forward steps
        // count as next.
        ExpectSteps({{0.0, FrameLink::kFirst, 0},
                     {0.0, FrameLink::kRepeat, 0},  // before the step is known: the same time
                     {1.0 / 24, FrameLink::kNext, 1},
                     {1.0 / 24, FrameLink::kRepeat, 1},
                     {2.0 / 24, FrameLink::kNext, 2},
                     {10.0 / 24, FrameLink::kJump, 10},
                     {11.0 / 24, FrameLink::kNext, 11},
                     {5.0 / 24, FrameLink::kJump, 5},
                     {4.0 / 24, FrameLink::kJump, 4},
                     {5.0 / 24, FrameLink::kNext, 5},
                     {7.0 / 24, FrameLink::kJump, 7}},
                    setting, clock);
    }
}

TEST(FrameClock, EvenlySpacedSkipsAreNeverTakenForConsecutiveFramesAtAStatedRate) {
    // Every other frame of a 25 fps clip (fast playback), and a 50 fps clip
    // while Frame Rate says 25: the step is never learnt from them.
    for (const double step : {2.0 / 25, 1.0 / 50}) {
        FrameClock clock;
        for (int i = 0; i < 6; ++i) {
            const FrameTime t = AdvanceFrameClock(clock, i * step, k25);
            EXPECT_EQ(t.link, i == 0 ? FrameLink::kFirst : FrameLink::kJump) << step << " " << i;
        }
        EXPECT_FALSE(clock.learnt);
    }
    // Skipping to an uncommon rate (12.5 fps) is not learnt by auto either.
    FrameClock clock;
    // These times are also 0.08 s apart, but auto has no stated rate to compare with, so only its
    // own choice of rates keeps it from learning 12.5 fps.
    for (int i = 0; i < 4; ++i) AdvanceFrameClock(clock, i * 2.0 / 25, kAuto);
    EXPECT_FALSE(clock.learnt);
}

// Three calls, hence two intervals, must be enough to settle both rate and unit. At 25 fps, for
// instance, the spacing is 0.04 in seconds and 40 in milliseconds.
TEST(FrameClock, AutoLearnsEveryCommonRate) {
    for (const double fps : {24000.0 / 1001, 25.0, 30.0, 50.0, 60000.0 / 1001, 120.0, 240.0}) {
        for (const double unit : {1.0, 1000.0}) {
            FrameClock clock;
            FrameTime t;
            for (int i = 0; i < 3; ++i) t = AdvanceFrameClock(clock, i / fps * unit, kAuto);
            EXPECT_EQ(t.link, FrameLink::kNext) << fps << " " << unit;
            EXPECT_EQ(t.frame, 2) << fps << " " << unit;
            EXPECT_EQ(clock.milliseconds, unit == 1000.0);
            // The narrow tolerance tells 24000/1001 (about 23.976) from 24, so a rate rounded to a
            // whole number fails here.
            EXPECT_NEAR(static_cast<double>(t.timeScale) / t.timeStep, fps, 1e-9);
        }
    }
}

TEST(FrameClock, AutoCorrectsAStepLearntFromSkippedFrames) {
    // A 50 fps clip first seen at double speed (every other frame: 25 fps,
    // a common rate), then at normal speed: the shorter step takes over as
    // a jump, and frames count from there.
    FrameClock clock;
    // The first spacing of 0.04 s is learnt as 25 fps, giving frames 1 and 2. The time 5/50 s
    // comes only 0.02 s later, half a learnt step, and is numbered at the new rate: 0.1 * 50 = 5.
    ExpectSteps({{0.0, FrameLink::kFirst, 0},
                 {2.0 / 50, FrameLink::kNext, 1},
                 {4.0 / 50, FrameLink::kNext, 2},
                 {5.0 / 50, FrameLink::kJump, 5},
                 {6.0 / 50, FrameLink::kNext, 6},
                 {7.0 / 50, FrameLink::kNext, 7}},
                kAuto, clock);
    EXPECT_TRUE(clock.rate == (FrameRate{50, 1}));
}

TEST(FrameClock, FirstFrameUsesFrameRateThenTheLearntStepRenumbers) {
    // A 24 fps clip entered at 2 s with Frame Rate 25: frame 50 first, then
    // the learnt step puts the next frame where it belongs.
    FrameClock clock;
    // 2 s * 25 = 50 for the first frame. Once 1/24 s is learnt, the next time is 2.0417 * 24 = 49,
    // so the number falls although the link is kNext. The link, not the difference in numbers,
    // says that frames follow each other.
    ExpectSteps({{2.0, FrameLink::kFirst, 50},
                 {2.0 + 1.0 / 24, FrameLink::kNext, 49},
                 {2.0 + 2.0 / 24, FrameLink::kNext, 50}},
                k25, clock);
}

TEST(FrameClock, WholeMillisecondTimesCountWithoutDrift) {
    FrameClock clock;
    FrameTime t;
    for (int i = 0; i <= 2000; ++i) {
        // Rounding makes the spacing uneven: 0, 42, 83, 125 ms, so steps of 42, 41 and 42.
        // Counting by the first step alone would put the last time, 83333 ms, near frame 1984
        // instead of 2000.
        t = AdvanceFrameClock(clock, std::round(i * 1000.0 / 24.0), k25);
        ASSERT_EQ(t.link, i == 0 ? FrameLink::kFirst : FrameLink::kNext) << i;
    }
    EXPECT_EQ(t.frame, 2000);
}

TEST(FrameClock, UnusableTimesNeverBreakTheClock) {
    FrameClock clock;
    AdvanceFrameClock(clock, 0.0, k25);
    AdvanceFrameClock(clock, 1.0 / 24, k25);
    // A NaN time cannot be numbered, so it is reported as a jump to frame 0.
    FrameTime t = AdvanceFrameClock(clock, std::numeric_limits<double>::quiet_NaN(), k25);
    EXPECT_EQ(t.link, FrameLink::kJump);
    EXPECT_EQ(t.frame, 0);
    // The clock starts over after the unusable time, hence kFirst and not a jump. The time 3/24 s
    // is frame 3 at 24 fps and 3.125, still frame 3, at 25 fps.
    t = AdvanceFrameClock(clock, 3.0 / 24, k25);
    EXPECT_EQ(t.link, FrameLink::kFirst);
    EXPECT_EQ(t.frame, 3);
    t = AdvanceFrameClock(clock, std::numeric_limits<double>::infinity(), k25);
    EXPECT_EQ(t.link, FrameLink::kJump);
    // A finite time can still be far beyond 32 bits; the current time then stops at the type's
    // limit instead of overflowing, at either end.
    t = AdvanceFrameClock(clock, 1e300, k25);
    EXPECT_EQ(t.currentTime, std::numeric_limits<std::int32_t>::max());
    t = AdvanceFrameClock(clock, -1e300, k25);
    EXPECT_EQ(t.link, FrameLink::kJump);
    EXPECT_EQ(t.currentTime, std::numeric_limits<std::int32_t>::min());
    // Times before zero are valid and give negative frame numbers.
    t = AdvanceFrameClock(clock, -1.0 / 24, k25);
    EXPECT_EQ(t.frame, -1);
    EXPECT_EQ(t.currentTime, -1);
}

TEST(FrameRates, FromFrameDurations) {
    // Rates are held between 1/1000 and 1000 fps. A duration of zero gives the upper limit, while
    // a huge, negative or NaN duration gives the lower one.
    const struct {
        double seconds;
        FrameRate rate;
    } cases[] = {
        {1.0 / 25, {25, 1}},
        {1001.0 / 30000, {30000, 1001}},
        {1001.0 / 24000, {24000, 1001}},
        {1.0 / 23.5, {47, 2}},
        {0.0, {1000, 1}},
        {-1.0, {1, 1000}},
        {1e9, {1, 1000}},
        {std::numeric_limits<double>::quiet_NaN(), {1, 1000}},
    };
    for (const auto& c : cases) {
        const FrameRate r = RateFromFrameSeconds(c.seconds);
        EXPECT_TRUE(r == c.rate) << c.seconds << ": " << r.num << "/" << r.den;
    }
}

TEST(FrameRates, SettingIsAutoOrARate) {
    // Starting from a value other than the default shows that reading "auto" resets the setting.
    // Case and surrounding blanks do not matter.
    FrameRateSetting s{false, FrameRate{7, 7}};
    EXPECT_TRUE(ParseFrameRateSetting(" AUTO ", s));
    EXPECT_TRUE(s == FrameRateSetting{});
    EXPECT_TRUE(ParseFrameRateSetting("50", s));
    EXPECT_TRUE(s == (FrameRateSetting{false, FrameRate{50, 1}}));
    // The cast gives the null entry the same type as the texts, without which the list's element
    // type could not be deduced.
    for (const char* bad : {"autox", "au to", "", "automatic", static_cast<const char*>(nullptr)}) {
        FrameRateSetting kept{false, FrameRate{7, 7}};
        EXPECT_FALSE(ParseFrameRateSetting(bad, kept)) << (bad ? bad : "null");
        EXPECT_TRUE(kept == (FrameRateSetting{false, FrameRate{7, 7}}));
    }
}

TEST(FrameRates, ParsedFromText) {
    // Decimal forms of NTSC rates become the exact fraction, so "29.97" is 30000/1001 and not
    // 2997/100. Texts outside the accepted range, such as "1000.5", are refused rather than
    // limited, unlike durations in RateFromFrameSeconds.
    const struct {
        const char* text;
        bool ok;
        FrameRate rate;
    } cases[] = {
        {"25", true, {25, 1}},
        {"29.97", true, {30000, 1001}},
        {"23.976", true, {24000, 1001}},
        {"59.94", true, {60000, 1001}},
        {"30000/1001", true, {30000, 1001}},
        {"12.5", true, {25, 2}},
        {"1000", true, {1000, 1}},
        {"1000.5", false, {}},
        {"0.0001", false, {}},
        {"25fps", false, {}},
        {"/25", false, {}},
        {"25/", false, {}},
        {"3/0", false, {}},
        {"99999999999999999999", false, {}},
    };
    for (const auto& c : cases) {
        // No case expects 7/7, so finding it afterwards proves that a refused text left the
        // caller's rate untouched.
        FrameRate r{7, 7};
        EXPECT_EQ(ParseFrameRate(c.text, r), c.ok) << c.text;
        const FrameRate expected = c.ok ? c.rate : FrameRate{7, 7};
        EXPECT_TRUE(r == expected) << c.text << ": " << r.num << "/" << r.den;
    }
    FrameRate r;
    EXPECT_FALSE(ParseFrameRate(nullptr, r));
}

}  // namespace
}  // namespace vantrel::frei0r
