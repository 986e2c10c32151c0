// Inputs the fuzzers found slow or broken, kept as plain regression cases.
#include <gtest/gtest.h>

#include <vector>

#include "raster/primitives.h"
#include "tests/support/test_scene.h"

namespace vantrel {
namespace {

// A dashed box side 3e13 px long with a 3.6e25 px stroke once walked every
// dash of the whole side; only the stretch that can reach the frame is
// walked now (dashes more than 4096 px outside the frame are left out), so
// this finishes at once.
TEST(ExtremeGeometry, DashedStrokeOfAbsurdThicknessAndLengthFinishes) {
    test::OwnedFrame f = test::MakeFrame(20, 16, 255, 0, 0, 0);
    const std::vector<PointF> path = {
        {-1.7e13f, -1.7e13f}, {1.7e13f, -1.7e13f}, {1.7e13f, 1.7e13f}};
    const ColorRGBA white{1, 1, 1, 1};
    const float phase =
        StrokePolyline(f.view, path, 3.6e25f, white, 1.0f, true, 6.0f, 4.0f, 2.4e37f);
    EXPECT_TRUE(phase == phase);  // a number, not NaN

    // The same path nearer the frame is still walked and drawn.
    const std::vector<PointF> near = {{-5000.0f, 8.0f}, {5000.0f, 8.0f}};
    StrokePolyline(f.view, near, 4.0f, white, 1.0f, true, 6.0f, 4.0f, 0.0f);
    int lit = 0;
    for (int x = 0; x < 20; ++x) lit += f.Pixel(x, 8)[kRed] == 255 ? 1 : 0;
    EXPECT_GT(lit, 0);
    EXPECT_LT(lit, 20);  // dashed: some pixels fall in gaps
}

}  // namespace
}  // namespace vantrel
