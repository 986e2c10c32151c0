#include "blobgfx/markers.h"

#include <gtest/gtest.h>

#include <cmath>

#include "raster/primitives.h"
#include "tests/support/test_scene.h"

namespace vantrel {
namespace {

using test::MakeFrame;
using test::OwnedFrame;

const ColorRGBA kWhite{1, 1, 1, 1};

OwnedFrame Marker(std::int32_t type, float x, float y, float size, float thickness, float opacity) {
    OwnedFrame f = MakeFrame(48, 48, 255, 0, 0, 0);
    DrawMarker(f.view, x, y, type, kWhite, size, thickness, opacity);
    return f;
}

int Changed(OwnedFrame f) {
    int n = 0;
    for (int y = 0; y < f.view.height; ++y)
        for (int x = 0; x < f.view.width; ++x) n += f.Pixel(x, y)[kRed] != 0;
    return n;
}

TEST(DrawMarker, SizeZeroOrOpacityZeroDrawsNothing) {
    for (std::int32_t type = kMarkerDot; type <= kMarkerCrosshair; ++type) {
        EXPECT_EQ(Changed(Marker(type, 24, 24, 0, 5, 1)), 0) << type;
        EXPECT_EQ(Changed(Marker(type, 24, 24, 6, 2, 0)), 0) << type;
        EXPECT_GT(Changed(Marker(type, 24, 24, 6, 2, 1)), 0) << type;
    }
}

TEST(DrawMarker, DotOfSizeEightCoversCentresCloserThanEightAndAHalf) {
    OwnedFrame f = Marker(kMarkerDot, 24.5f, 24.5f, 8, 0, 1);  // thickness unused
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 48; ++x) {
            const float d = std::sqrt((x + 0.5f - 24.5f) * (x + 0.5f - 24.5f) +
                                      (y + 0.5f - 24.5f) * (y + 0.5f - 24.5f));
            EXPECT_EQ(f.Pixel(x, y)[kRed] != 0, d < 8.5f) << x << "," << y;
            if (d <= 7.5f) {
                EXPECT_EQ(f.Pixel(x, y)[kRed], 255);
            }
        }
    }
}

TEST(DrawMarker, StrokedTypesNeedAThickness) {
    for (std::int32_t type : {kMarkerPlus, kMarkerCross, kMarkerRing, kMarkerCrosshair}) {
        EXPECT_EQ(Changed(Marker(type, 24, 24, 8, 0, 1)), 0) << type;
    }
}

TEST(DrawMarker, CrossingArmsBlendTheCentreTwice) {
    for (std::int32_t type : {kMarkerPlus, kMarkerCross, kMarkerCrosshair}) {
        OwnedFrame f = Marker(type, 24.5f, 24.5f, 8, 1, 0.5f);
        EXPECT_EQ(f.Pixel(24, 24)[kRed], 191) << type;  // 127, then halfway to 255
    }
    OwnedFrame plus = Marker(kMarkerPlus, 24.5f, 24.5f, 8, 1, 0.5f);
    EXPECT_EQ(plus.Pixel(28, 24)[kRed], 127);  // one arm only
}

TEST(DrawMarker, ShapesOfTheTypes) {
    // Cross arms are the diagonals of the square of half-side s; Plus arms axis-aligned.
    OwnedFrame cross = Marker(kMarkerCross, 24.5f, 24.5f, 8, 1, 1);
    OwnedFrame plus = Marker(kMarkerPlus, 24.5f, 24.5f, 8, 1, 1);
    OwnedFrame ring = Marker(kMarkerRing, 24.5f, 24.5f, 8, 1, 1);
    OwnedFrame hair = Marker(kMarkerCrosshair, 24.5f, 24.5f, 8, 1, 1);
    EXPECT_EQ(cross.Pixel(31, 31)[kRed], 255);
    EXPECT_EQ(plus.Pixel(31, 31)[kRed], 0);
    EXPECT_EQ(plus.Pixel(31, 24)[kRed], 255);
    EXPECT_EQ(ring.Pixel(24, 24)[kRed], 0);
    EXPECT_EQ(ring.Pixel(24, 16)[kRed], 255);
    EXPECT_EQ(hair.Pixel(24, 24)[kRed], 255);
    EXPECT_EQ(hair.Pixel(24, 16)[kRed], 255);
    EXPECT_GT(hair.Pixel(30, 18)[kRed], 0);  // near the ring: 8.49 from the centre
    EXPECT_EQ(hair.Pixel(27, 21)[kRed], 0);  // between arms and ring
}

TEST(DrawMarker, MarkerAtTheFrameEdgeDrawsItsInsidePart) {
    for (std::int32_t type = kMarkerDot; type <= kMarkerCrosshair; ++type) {
        OwnedFrame f = Marker(type, 0.5f, 47.5f, 6, 2, 1);
        EXPECT_GT(Changed(f), 0) << type;
        EXPECT_EQ(f.Pixel(0, 47)[kRed], type == kMarkerRing ? 0 : 255) << type;
    }
}

}  // namespace
}  // namespace vantrel
