#include <gtest/gtest.h>

#include <new>

#include "pipeline/frame_pipeline.h"
#include "tests/support/alloc_failure.h"
#include "tests/support/test_scene.h"

namespace vantrel {
namespace {

// Every stage on, so that every allocation the pipeline and its stages make
// is reached by some k.
RenderSettings EverythingOn() {
    RenderSettings s;
    s.detectionQuality = kQualityStandard;
    s.trackIds = true;
    s.jitterSmoothing = 50;
    s.regionFxMode = kRegionBlur;
    s.useExactMask = true;
    s.enableMarkers = true;
    s.enableLabels = true;
    s.enableLines = true;
    s.topology = kTopologyDelaunay;
    s.distanceLabels = true;
    s.velocityVectors = true;
    s.dataPanel = true;
    s.areaMeters = true;
    s.shapeStyle = kShapeContour;
    return s;
}

// Failing the k-th allocation, for every k, either completes the render or
// raises std::bad_alloc; the leak checker of the asan preset proves that
// what was made before the failure is released.
TEST(FramePipelineAlloc, EveryAllocationFailureIsRaisedAndReleased) {
    const test::OwnedFrame scene = test::MakeTestScene(64, 48, 0);
    const test::OwnedFrame previous = test::MakeTestScene(64, 48, 1);
    const RenderSettings s = EverythingOn();

    test::OwnedFrame probe = scene;
    test::FailAllocationNumber(1 << 30);  // count only
    RunFramePipeline(probe.view, &previous.view, &previous.view, s);
    const std::int64_t total = test::AllocationsSinceArm();
    test::DisarmAllocationFailure();
    ASSERT_GT(total, 0);

    for (std::int64_t k = 0; k <= total; ++k) {
        test::OwnedFrame f = scene;
        test::FailAllocationNumber(k);
        bool threw = false;
        try {
            RunFramePipeline(f.view, &previous.view, &previous.view, s);
        } catch (const std::bad_alloc&) {
            threw = true;
        }
        const bool fired = test::AllocationFailureFired();
        test::DisarmAllocationFailure();
        EXPECT_EQ(threw, fired) << "allocation " << k;
    }
}

}  // namespace
}  // namespace vantrel
