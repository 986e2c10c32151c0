// Memory exhaustion at every allocation of a render: the k-th allocation of
// a pre-render or of a smart render with every stage on fails, for every k.
// EffectMain must return PF_Err_OUT_OF_MEMORY (4) in either command, check
// in every layer it checked out, release the world suite, and leak nothing
// (LeakSanitizer in the asan preset).
#include <gtest/gtest.h>

#include <vector>

#include "hostside/host.h"
#include "hostside/owned_world.h"
#include "plugin/effect_main.h"
#include "tests/reliability/test_clip.h"
#include "tests/support/alloc_failure.h"
#include "tests/support/host_popup.h"
#include "tests/support/test_scene.h"

namespace vantrel {
namespace {

namespace hs = hostside;
using test::HostChoiceOf;
using test::HostPopupValue;

void Set(hs::Host& host, const char* name, double value) {
    const std::int32_t index = hs::FindParam(host, name);
    ASSERT_GE(index, 0) << name;
    ASSERT_TRUE(hs::SetParamValue(host, index, value)) << name;
}

hs::Host EverythingOnHost(int regionMode) {
    hs::Host host = hs::MakeHost(hs::LinkedPlugin(&EffectMain, &PluginDataEntryFunction));
    EXPECT_TRUE(hs::StartPlugin(host).ok());
    Set(host, "Track IDs", 1);
    Set(host, "Jitter Smoothing", 30);
    Set(host, "Shape Style", HostPopupValue(kShapeContour));  // outline tracing allocates
    Set(host, "Fill Style", HostPopupValue(kFillHatch));
    Set(host, "Enable Markers", 1);
    Set(host, "Enable Labels", 1);
    Set(host, "Format", HostPopupValue(kLabelFormatMatrix));
    Set(host, "Background", HostPopupValue(kLabelBackgroundSolid));
    Set(host, "Leader Line", 1);
    Set(host, "Enable Lines", 1);
    Set(host, "Topology", HostPopupValue(kTopologyVoronoi));  // the triangulation allocates
    Set(host, "Distance Labels", 1);
    Set(host, "Enable Arrows", 1);
    Set(host, "Mode", regionMode);
    Set(host, "Use Exact Mask", 1);
    Set(host, "Scan Sweep", HostPopupValue(kSweepHorizontal));
    Set(host, "Birth Pop", 1);
    Set(host, "Velocity Vectors", 1);
    Set(host, "Data Panel", 1);
    Set(host, "Area Meters", 1);
    return host;
}

// Allocations are counted only while a render command runs, so that the
// host side's own bookkeeping between the commands is never the one failing.
struct Armed {
    std::int64_t k;
    PF_Cmd command;
};

class AllocExhaustion : public ::testing::TestWithParam<std::tuple<PF_PixelFormat, int>> {};

TEST_P(AllocExhaustion, EveryAllocationOfARenderCanFail) {
    const auto [format, regionMode] = GetParam();
    const hs::Host host = EverythingOnHost(regionMode);
    const test::TestClip clip = test::MakeTestClip(format, 64, 48, 3);

    for (const PF_Cmd command : {PF_Cmd_SMART_PRE_RENDER, PF_Cmd_SMART_RENDER}) {
        // Count the command's allocations once.
        std::int64_t total = 0;
        {
            hs::RenderJob job = test::JobAt(clip, format, 2);
            job.beforeCommand = [command](PF_Cmd c) {
                if (c == command) test::FailAllocationNumber(1LL << 40);
            };
            job.afterCommand = [command, &total](PF_Cmd c) {
                if (c == command) total = test::AllocationsSinceArm();
                test::DisarmAllocationFailure();
            };
            const hs::RenderOutcome out = hs::RenderFrame(host, job);
            ASSERT_EQ(out.code, PF_Err_NONE) << out.message;
        }
        ASSERT_GT(total, 0);

        for (std::int64_t k = 0; k < total; ++k) {
            bool fired = false;
            hs::RenderJob job = test::JobAt(clip, format, 2);
            job.beforeCommand = [command, k](PF_Cmd c) {
                if (c == command) test::FailAllocationNumber(k);
            };
            job.afterCommand = [&fired](PF_Cmd) {
                fired = fired || test::AllocationFailureFired();
                test::DisarmAllocationFailure();
            };
            const hs::RenderOutcome out = hs::RenderFrame(host, job);
            ASSERT_TRUE(fired) << "allocation " << k << " of command " << command;
            if (command == PF_Cmd_SMART_PRE_RENDER) {
                EXPECT_EQ(out.preRender.code, PF_Err_OUT_OF_MEMORY) << "allocation " << k;
            } else {
                EXPECT_EQ(out.render.code, PF_Err_OUT_OF_MEMORY) << "allocation " << k;
                EXPECT_TRUE(hs::LayersBalanced(out.counts)) << "allocation " << k;
                EXPECT_EQ(out.counts.suiteAcquires, out.counts.suiteReleases) << "allocation " << k;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(DepthsAndRegionEffects, AllocExhaustion,
                         ::testing::Combine(::testing::Values(PF_PixelFormat_ARGB32,
                                                              PF_PixelFormat_ARGB64,
                                                              PF_PixelFormat_ARGB128),
                                            ::testing::Values(5 /* Blur */, 9 /* Time Shift */)));

}  // namespace
}  // namespace vantrel
