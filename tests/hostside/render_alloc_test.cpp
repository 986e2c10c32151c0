// Memory exhaustion inside render commands, through the host side: the
// test allocator fails the k-th allocation made while the command runs
// (the host side allocates nothing during a command), for every k the
// command reaches.
#include <gtest/gtest.h>

#include "params/param_index.h"
#include "tests/hostside/plugin_fixture.h"
#include "tests/support/alloc_failure.h"
#include "tests/support/host_popup.h"
#include "tests/support/test_scene.h"

namespace vantrel {
namespace {

using hostside::Host;
using hostside::RenderJob;
using hostside::RenderOutcome;
using test::HostPopupValue;

// Builds six frames, with the scene index equal to the frame number and a step of 100 time units.
// Frame 5 is therefore the last one, and earlier frames exist for the previous-frame and
// time-shift requests.
test::FrameList Clip(PF_PixelFormat format) {
    test::FrameList list;
    list.timeStep = 100;
    for (int i = 0; i < 6; ++i) {
        list.frames.push_back(
            hostside::WorldFromFrame(test::MakeTestScene(48, 32, i).view, format));
    }
    return list;
}

// Every stage that allocates is on, and all three layers are held.
Host BusyHost() {
    Host host = test::StartedHost();
    for (const auto& [index, value] : {std::pair{kParamTrackIds, 1.0},
                                       {kParamJitterSmoothing, 30.0},
                                       {kParamRegionFxMode, HostPopupValue(kRegionTimeShift)},
                                       {kParamEnableLabels, 1.0},
                                       {kParamEnableMarkers, 1.0},
                                       {kParamEnableLines, 1.0},
                                       {kParamTopology, HostPopupValue(kTopologyDelaunay)},
                                       {kParamDistanceLabels, 1.0},
                                       {kParamShapeStyle, HostPopupValue(kShapeContour)},
                                       {kParamDataPanel, 1.0},
                                       {kParamAreaMeters, 1.0},
                                       {kParamVelocityVectors, 1.0}}) {
        hostside::SetParamValue(host, index, value);
    }
    return host;
}

// Arms the allocator for the chosen command only.
void ArmDuring(RenderJob& job, PF_Cmd cmd, std::int64_t k) {
    // Both hooks capture cmd and k by value because they outlive this call. k counts from 0, so 0
    // fails the first allocation of the command. Disarming right after the command keeps the host
    // side's and the test's own later allocations from failing.
    job.beforeCommand = [cmd, k](PF_Cmd c) {
        if (c == cmd) test::FailAllocationNumber(k);
    };
    job.afterCommand = [cmd](PF_Cmd c) {
        if (c == cmd) test::DisarmAllocationFailure();
    };
}

// Dry run that gives the upper bound for k. The job is taken by value, so the counting hooks
// replace those of a copy and the caller's base job stays free to be armed for a real failure.
std::int64_t AllocationsDuring(const Host& host, RenderJob job, PF_Cmd cmd) {
    std::int64_t count = 0;
    job.beforeCommand = [cmd](PF_Cmd c) {
        if (c == cmd) test::FailAllocationNumber(std::int64_t{1} << 40);  // count only
    };
    job.afterCommand = [cmd, &count](PF_Cmd c) {
        if (c != cmd) return;
        count = test::AllocationsSinceArm();
        test::DisarmAllocationFailure();
    };
    const RenderOutcome r = hostside::RenderFrame(host, job);
    // A render that failed would have stopped early and given too small a count, leaving later
    // allocations untested.
    EXPECT_EQ(r.code, 0) << r.message;
    return count;
}

TEST(RenderAllocation, ExhaustionInSmartRenderGivesOutOfMemoryWithEveryLayerCheckedIn) {
    const Host host = BusyHost();
    // The count is taken anew for each format, because the working copies needed differ with the
    // bit depth.
    for (const PF_PixelFormat format :
         {PF_PixelFormat_ARGB32, PF_PixelFormat_ARGB64, PF_PixelFormat_ARGB128}) {
        const test::FrameList clip = Clip(format);
        const RenderJob base = test::JobAt(clip, 5, format);
        const std::int64_t total = AllocationsDuring(host, base, PF_Cmd_SMART_RENDER);
        // No lower bound is asked at 8 bits, where the render works directly in the host's world.
        if (format != PF_PixelFormat_ARGB32) {
            EXPECT_GE(total, 4);  // working copies and snapshot at least
        }
        // With a total of 4 this renders four times, failing allocation 0, 1, 2 and 3 in turn. It
        // relies on the same job making the same allocations each time, since a k that was never
        // reached would give code 0.
        for (std::int64_t k = 0; k < total; ++k) {
            RenderJob job = base;
            ArmDuring(job, PF_Cmd_SMART_RENDER, k);
            const RenderOutcome r = hostside::RenderFrame(host, job);
            EXPECT_EQ(r.code, PF_Err_OUT_OF_MEMORY) << "allocation " << k;
            // One check-in each for the current, previous and time-shifted frame, wherever the
            // render stopped.
            EXPECT_EQ(r.counts.pixelCheckins, (std::array<std::int32_t, 3>{1, 1, 1}))
                << "allocation " << k;
            EXPECT_TRUE(hostside::LayersBalanced(r.counts)) << "allocation " << k;
            EXPECT_EQ(r.counts.suiteAcquires, 1);
            EXPECT_EQ(r.counts.suiteReleases, 1) << "allocation " << k;
            // The pre-render finished normally, so its data belongs to the host side and is
            // deleted once even though the render failed.
            EXPECT_EQ(r.counts.preRenderDeletes, 1);
        }
    }
}

TEST(RenderAllocation, ExhaustionInPreRenderGivesOutOfMemory) {
    const Host host = BusyHost();
    const test::FrameList clip = Clip(PF_PixelFormat_ARGB32);
    const RenderJob base = test::JobAt(clip, 5, PF_PixelFormat_ARGB32);
    const std::int64_t total = AllocationsDuring(host, base, PF_Cmd_SMART_PRE_RENDER);
    EXPECT_EQ(total, 1);  // the settings record and nothing else
    RenderJob job = base;
    // The count above is 1, so k = 0 is the only failure point and no loop is needed.
    ArmDuring(job, PF_Cmd_SMART_PRE_RENDER, 0);
    const RenderOutcome r = hostside::RenderFrame(host, job);
    EXPECT_EQ(r.code, PF_Err_OUT_OF_MEMORY);
    EXPECT_FALSE(r.rendered);
    // The record is allocated before the first parameter is checked out, so a failure here leaves
    // no parameter to check back in.
    EXPECT_EQ(r.counts.paramCheckouts, 0);
    EXPECT_EQ(r.counts.preRenderDeletes, 0);  // nothing was handed over
}

// The legacy render runs the same pipeline without the smart render's
// bridge: out of memory there is the same code.
TEST(RenderAllocation, ExhaustionInLegacyRenderGivesOutOfMemory) {
    const Host host = BusyHost();
    hostside::OwnedWorld input =
        hostside::WorldFromFrame(test::MakeTestScene(48, 32, 0).view, PF_PixelFormat_ARGB32);
    hostside::OwnedWorld output = hostside::MakeWorld(48, 32, PF_PixelFormat_ARGB32);
    // Declared outside the block because the counting hook fills it and the loop below uses it as
    // its bound.
    std::int64_t total = 0;
    {
        RenderJob counting;
        counting.beforeCommand = [](PF_Cmd) { test::FailAllocationNumber(std::int64_t{1} << 40); };
        counting.afterCommand = [&total](PF_Cmd) {
            total = test::AllocationsSinceArm();
            test::DisarmAllocationFailure();
        };
        ASSERT_EQ(hostside::RenderLegacy(host, counting, input.world, output.world).code, 0);
    }
    // With a total of 0 the loop would not run and the test would pass without checking a failure.
    EXPECT_GE(total, 1);
    for (std::int64_t k = 0; k < total; ++k) {
        RenderJob job;
        ArmDuring(job, PF_Cmd_RENDER, k);
        const RenderOutcome r = hostside::RenderLegacy(host, job, input.world, output.world);
        EXPECT_EQ(r.code, PF_Err_OUT_OF_MEMORY) << "allocation " << k;
    }
}

}  // namespace
}  // namespace vantrel
