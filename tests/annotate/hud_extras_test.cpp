#include "annotate/hud_extras.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tests/support/blob_builders.h"
#include "tests/support/test_scene.h"

namespace vantrel {
namespace {

using test::MakeFrame;
using test::OwnedFrame;

// A box blob counting `area` pixels, which may differ from the box's.
Blob BoxBlob(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
             std::int32_t area) {
    Blob b = test::BoxBlob(0, x0, y0, x1, y1);
    b.area = area;
    return b;
}

// A 4 x 4 blob centred on (cx, cy) moving by (vx, vy) per frame.
Blob MovingBlob(float cx, float cy, float vx, float vy) {
    Blob b = test::SquareBlob(0, cx, cy, 4);
    b.vx = vx;
    b.vy = vy;
    return b;
}

RenderSettings AllExtras() {
    RenderSettings s;
    s.velocityVectors = true;
    s.trackIds = true;
    s.dataPanel = true;
    s.areaMeters = true;
    return s;
}

// ---------------------------------------------------------------- Stage entry

TEST(DrawHudExtras, OverlayOpacityZeroOrInvalidDrawsNothing) {
    const DetectionResult r =
        test::ResultWith({MovingBlob(40, 40, 5, 0), BoxBlob(10, 10, 30, 30, 100)});
    for (float opacity : {0.0f, -10.0f, std::nanf("")}) {
        OwnedFrame f = MakeFrame(160, 120, 255, 200, 200, 200);
        RenderSettings s = AllExtras();
        s.overlayOpacity = opacity;
        DrawHudExtras(f.view, r, s);
        EXPECT_EQ(f.pixels, MakeFrame(160, 120, 255, 200, 200, 200).pixels) << opacity;
    }
}

// A buffer without pixels (no data, or data but no area) is never written:
// the bytes behind it stay as they were, where the same call on the whole
// buffer draws.
TEST(DrawHudExtras, FrameWithoutPixelsIsIgnored) {
    const DetectionResult r =
        test::ResultWith({MovingBlob(40, 40, 5, 0), BoxBlob(10, 10, 30, 30, 100)});
    const OwnedFrame untouched = MakeFrame(160, 120, 255, 200, 200, 200);
    struct Case {
        const char* name;
        std::int32_t width, height;
        bool data;
    };
    const Case cases[] = {
        {"no width", 0, 120, true},          {"no height", 160, 0, true},
        {"negative width", -160, 120, true}, {"negative height", 160, -120, true},
        {"no data", 160, 120, false},
    };
    for (const Case& c : cases) {
        OwnedFrame f = MakeFrame(160, 120, 255, 200, 200, 200);
        FrameBuffer view = f.view;
        view.width = c.width;
        view.height = c.height;
        if (!c.data) view.data = nullptr;
        DrawHudExtras(view, r, AllExtras());
        EXPECT_EQ(f.pixels, untouched.pixels) << c.name;
    }
    OwnedFrame whole = MakeFrame(160, 120, 255, 200, 200, 200);
    DrawHudExtras(whole.view, r, AllExtras());
    EXPECT_NE(whole.pixels, untouched.pixels);
}

// ---------------------------------------------------------------- Data panel

TEST(ModeShortNames, OneNamePerDetectionMode) {
    const char* expected[] = {"LUMA+", "LUMA-", "KEY",  "ALPHA", "MOTION", "RED",
                              "GREEN", "BLUE",  "SAT+", "SAT-",  "HUE",    "EDGES", "BKGND"};
    ASSERT_EQ(kModeShortNameCount, 13u);
    for (std::size_t i = 0; i < kModeShortNameCount; ++i)
        EXPECT_STREQ(ModeShortNames[i], expected[i]);
    EXPECT_STREQ(ModeShortName(15), "BKGND");
    EXPECT_STREQ(ModeShortName(-2), "LUMA+");
}

TEST(DataPanel, WorkedTopRightExample) {
    RenderSettings s;
    s.dataPanel = true;
    s.panelCorner = kPanelTopRight;
    s.frameIndex = 12;
    s.detectionMode = kModeLumaBright;
    const DetectionResult r = test::ResultWith(
        {BoxBlob(0, 0, 4, 4, 16), BoxBlob(9, 9, 12, 12, 9), BoxBlob(20, 20, 22, 22, 4)});
    const DataPanelLayout p = LayoutDataPanel(r, s, 1920, 1080);
    EXPECT_STREQ(p.lines[0], "BLOBS 3");
    EXPECT_STREQ(p.lines[1], "FRAME 12");
    EXPECT_STREQ(p.lines[2], "MODE LUMA+");
    EXPECT_FLOAT_EQ(p.width, 68.0f);
    EXPECT_FLOAT_EQ(p.left, 1844.0f);
    EXPECT_FLOAT_EQ(p.left + p.width, 1912.0f);
    EXPECT_FLOAT_EQ(p.top, 8.0f);
    EXPECT_FLOAT_EQ(p.top + p.height, 52.0f);

    // Drawn: a 0.7 black box over white from x 1844 to 1911 and y 8 to 51.
    OwnedFrame f = MakeFrame(1920, 1080, 255, 255, 255, 255);
    DrawDataPanel(f.view, r, s, 1.0f);
    EXPECT_EQ(f.Pixel(1844, 8)[kRed], 76);  // (0 - 255) * 0.7 + 255 = 76.5
    EXPECT_EQ(f.Pixel(1911, 51)[kGreen], 76);
    EXPECT_EQ(f.Pixel(1843, 8)[kRed], 255);
    EXPECT_EQ(f.Pixel(1912, 8)[kRed], 255);
    EXPECT_EQ(f.Pixel(1844, 7)[kRed], 255);
    EXPECT_EQ(f.Pixel(1844, 52)[kRed], 255);
}

TEST(DataPanel, Corners) {
    RenderSettings s;
    s.dataPanel = true;
    s.frameIndex = 5;  // "BLOBS 0" and "FRAME 5" are 42 wide, "MODE KEY" 48
    s.detectionMode = kModeColorKey;
    const struct {
        std::int32_t corner;
        float left, top;
    } cases[] = {{kPanelTopLeft, 8, 8},
                 {kPanelTopLeft - 4, 8, 8},  // below the list: top left
                 {kPanelTopRight, 200 - 8 - 56, 8},
                 {kPanelBottomLeft, 8, 100 - 52},
                 {kPanelBottomRight, 200 - 8 - 56, 100 - 52},
                 {kPanelBottomRight + 6, 200 - 8 - 56, 100 - 52}};  // past the list: bottom right
    for (const auto& c : cases) {
        s.panelCorner = c.corner;
        const DataPanelLayout p = LayoutDataPanel(DetectionResult{}, s, 200, 100);
        EXPECT_FLOAT_EQ(p.width, 56.0f) << c.corner;
        EXPECT_FLOAT_EQ(p.left, c.left) << c.corner;
        EXPECT_FLOAT_EQ(p.top, c.top) << c.corner;
    }
}

TEST(DataPanel, ClampedModeNameAndEmptyList) {
    RenderSettings s;
    s.detectionMode = kModeBackground + 4;  // past the last mode
    s.frameIndex = -3;
    const DataPanelLayout p = LayoutDataPanel(DetectionResult{}, s, 64, 64);
    EXPECT_STREQ(p.lines[0], "BLOBS 0");
    EXPECT_STREQ(p.lines[1], "FRAME -3");
    EXPECT_STREQ(p.lines[2], "MODE BKGND");
}

TEST(DataPanel, TooSmallFrameIsClippedNotMoved) {
    RenderSettings s;
    s.dataPanel = true;
    s.panelCorner = kPanelBottomRight;
    const DataPanelLayout p = LayoutDataPanel(DetectionResult{}, s, 20, 20);
    EXPECT_LT(p.left, 0.0f);
    EXPECT_FLOAT_EQ(p.top, 20.0f - 52.0f);
    OwnedFrame f = MakeFrame(20, 20, 255, 255, 255, 255);
    DrawDataPanel(f.view, DetectionResult{}, s, 1.0f);
    // The panel ends 8 pixels before the right and bottom edges: x 11, y 11.
    EXPECT_EQ(f.Pixel(10, 8)[kRed], 76);
    EXPECT_EQ(f.Pixel(11, 11)[kRed], 76);
    EXPECT_EQ(f.Pixel(12, 11)[kRed], 255);
    EXPECT_EQ(f.Pixel(11, 12)[kRed], 255);
}

// ---------------------------------------------------------------- Velocity vectors

TEST(VelocityArrow, SpeedThreshold) {
    EXPECT_FALSE(ComputeVelocityArrow(MovingBlob(50, 50, 0.3f, 0.0f), 8.0f).visible);
    EXPECT_FALSE(ComputeVelocityArrow(MovingBlob(50, 50, 0.0f, -0.3f), 8.0f).visible);
    EXPECT_FALSE(ComputeVelocityArrow(MovingBlob(50, 50, 0.0f, 0.0f), 8.0f).visible);
    const VelocityArrow a = ComputeVelocityArrow(MovingBlob(50, 50, 0.31f, 0.0f), 8.0f);
    ASSERT_TRUE(a.visible);
    EXPECT_NEAR(a.length, 2.48f, 1e-5f);
    EXPECT_FLOAT_EQ(a.head, 3.0f);
    EXPECT_FLOAT_EQ(a.start.x, 50.0f);
    EXPECT_NEAR(a.tip.x, 52.48f, 1e-5f);
    EXPECT_FLOAT_EQ(a.tip.y, 50.0f);
}

TEST(VelocityArrow, LongVectorsAreCappedAt200) {
    const VelocityArrow a = ComputeVelocityArrow(MovingBlob(100, 80, 100.0f, 0.0f), 8.0f);
    ASSERT_TRUE(a.visible);
    EXPECT_FLOAT_EQ(a.length, 200.0f);
    EXPECT_FLOAT_EQ(a.head, 10.0f);
    EXPECT_FLOAT_EQ(a.tip.x, 300.0f);
    EXPECT_FLOAT_EQ(a.tip.y, 80.0f);

    const VelocityArrow d = ComputeVelocityArrow(MovingBlob(0, 0, -300.0f, 400.0f), 8.0f);
    EXPECT_FLOAT_EQ(d.length, 200.0f);
    EXPECT_NEAR(d.tip.x, -120.0f, 1e-3f);
    EXPECT_NEAR(d.tip.y, 160.0f, 1e-3f);
}

TEST(VelocityArrow, HeadCornersTurn25DegreesFromTheBackwardDirection) {
    const VelocityArrow a =
        ComputeVelocityArrow(MovingBlob(10, 20, 3.0f, 4.0f), 4.0f);  // length 20, head 6
    ASSERT_TRUE(a.visible);
    EXPECT_FLOAT_EQ(a.length, 20.0f);
    EXPECT_FLOAT_EQ(a.head, 6.0f);
    const float backX = -0.6f;
    const float backY = -0.8f;
    for (const PointF& p : {a.back1, a.back2}) {
        const float ex = p.x - a.tip.x;
        const float ey = p.y - a.tip.y;
        EXPECT_NEAR(std::sqrt(ex * ex + ey * ey), 6.0f, 1e-4f);
        EXPECT_NEAR((ex * backX + ey * backY) / 6.0f, std::cos(0.4363323f), 1e-5f);
    }
    // One corner on each side of the shaft.
    const float side1 = (a.back1.x - a.tip.x) * backY - (a.back1.y - a.tip.y) * backX;
    const float side2 = (a.back2.x - a.tip.x) * backY - (a.back2.y - a.tip.y) * backX;
    EXPECT_LT(side1 * side2, 0.0f);
}

TEST(VelocityArrow, ScaleIsLimitedAndNonFiniteMotionIsSkipped) {
    EXPECT_FLOAT_EQ(ComputeVelocityArrow(MovingBlob(0, 0, 2.0f, 0.0f), 0.0f).length,
                    2.0f);  // scale 1
    EXPECT_FLOAT_EQ(ComputeVelocityArrow(MovingBlob(0, 0, 2.0f, 0.0f), 100.0f).length,
                    100.0f);  // scale 50
    const float inf = INFINITY;
    EXPECT_FALSE(ComputeVelocityArrow(MovingBlob(0, 0, inf, 0.0f), 8.0f).visible);
    EXPECT_FALSE(ComputeVelocityArrow(MovingBlob(0, 0, std::nanf(""), 1.0f), 8.0f).visible);
    // Finite motion whose squared length overflows has no direction to draw.
    EXPECT_FALSE(ComputeVelocityArrow(MovingBlob(0, 0, 3e19f, 0.0f), 8.0f).visible);
    const VelocityArrow huge = ComputeVelocityArrow(MovingBlob(0, 0, 1e18f, 0.0f), 8.0f);
    ASSERT_TRUE(huge.visible);
    EXPECT_FLOAT_EQ(huge.length, 200.0f);
    EXPECT_FLOAT_EQ(huge.tip.x, 200.0f);
}

TEST(DrawVelocityVectors, NeedTrackIds) {
    const DetectionResult r = test::ResultWith({MovingBlob(40, 40, 3, 1)});
    RenderSettings s;
    s.velocityVectors = true;
    s.trackIds = false;
    OwnedFrame f = MakeFrame(96, 96);
    DrawVelocityVectors(f.view, r, s, 1.0f);
    EXPECT_EQ(f.pixels, MakeFrame(96, 96).pixels);
    s.trackIds = true;
    DrawVelocityVectors(f.view, r, s, 1.0f);
    EXPECT_NE(f.pixels, MakeFrame(96, 96).pixels);
}

TEST(DrawVelocityVectors, DrawnInMarkerColorUpToTheTip) {
    RenderSettings s;
    s.velocityVectors = true;
    s.trackIds = true;
    s.markerColor = ColorRGBA{1.0f, 0.0f, 0.0f, 1.0f};
    OwnedFrame f = MakeFrame(400, 120);
    DrawVelocityVectors(f.view, test::ResultWith({MovingBlob(50.5f, 60.5f, 100.0f, 0.0f)}), s,
                        1.0f);
    EXPECT_EQ(f.Pixel(100, 60)[kRed], 255);  // on the shaft
    EXPECT_EQ(f.Pixel(100, 60)[kGreen], 0);
    EXPECT_EQ(f.Pixel(245, 62)[kRed], 255);  // inside the head, below the shaft
    EXPECT_EQ(f.Pixel(252, 60)[kRed], 0);    // beyond the tip at x 250.5
    EXPECT_EQ(f.Pixel(100, 64)[kRed], 0);    // the shaft is 2 pixels thick
}

// ---------------------------------------------------------------- Area meters

RenderSettings MetersOnly() {
    RenderSettings s;
    s.areaMeters = true;
    s.borderColor = ColorRGBA{1.0f, 1.0f, 1.0f, 1.0f};
    return s;
}

bool Touched(OwnedFrame& f, int x, int y) {
    return f.Pixel(x, y)[kRed] != 0;
}

TEST(DrawAreaMeters, SingleBlobGetsAFullBar) {
    OwnedFrame f = MakeFrame(64, 64);
    DrawAreaMeters(f.view, test::ResultWith({BoxBlob(10, 20, 30, 40, 50)}), MetersOnly(), 1.0f);
    // Track row 41, bar rows 41..43, columns 10..29.
    for (int y = 41; y <= 43; ++y) {
        EXPECT_TRUE(Touched(f, 10, y)) << y;
        EXPECT_TRUE(Touched(f, 29, y)) << y;
        EXPECT_FALSE(Touched(f, 9, y)) << y;
        EXPECT_FALSE(Touched(f, 30, y)) << y;
    }
    EXPECT_FALSE(Touched(f, 20, 40));
    EXPECT_FALSE(Touched(f, 20, 44));
    // Track: white x 0.3 at 0.6 = 45; bar over it: (255 - 45) x 0.8 + 45 = 213.
    EXPECT_EQ(f.Pixel(20, 41)[kRed], 213);
    EXPECT_EQ(f.Pixel(20, 42)[kRed], 204);  // bar only: 255 x 0.8
}

TEST(DrawAreaMeters, BarLengthIsTheShareOfTheLargestArea) {
    OwnedFrame f = MakeFrame(64, 64);
    DrawAreaMeters(f.view,
                   test::ResultWith({BoxBlob(10, 20, 30, 40, 50), BoxBlob(40, 5, 50, 10, 200)}),
                   MetersOnly(), 1.0f);
    // First blob: a quarter bar (10..14), the track runs to 29.
    EXPECT_TRUE(Touched(f, 14, 43));
    EXPECT_FALSE(Touched(f, 15, 43));
    EXPECT_EQ(f.Pixel(25, 41)[kRed], 45);
    // Second blob: full bar under y 10.
    EXPECT_TRUE(Touched(f, 49, 13));
    EXPECT_FALSE(Touched(f, 50, 13));
}

TEST(DrawAreaMeters, NothingWhenAllAreasAreZeroOrTheListIsEmpty) {
    OwnedFrame f = MakeFrame(64, 64);
    DrawAreaMeters(f.view, test::ResultWith({BoxBlob(10, 20, 30, 40, 0), BoxBlob(1, 1, 5, 5, -3)}),
                   MetersOnly(), 1.0f);
    DrawAreaMeters(f.view, DetectionResult{}, MetersOnly(), 1.0f);
    EXPECT_EQ(f.pixels, MakeFrame(64, 64).pixels);
}

TEST(DrawAreaMeters, EmptyBoxesAreSkippedButCountForTheLargestArea) {
    OwnedFrame f = MakeFrame(64, 64);
    DrawAreaMeters(f.view,
                   test::ResultWith({BoxBlob(10, 20, 30, 40, 50), BoxBlob(40, 40, 40, 50, 100)}),
                   MetersOnly(), 1.0f);
    EXPECT_TRUE(Touched(f, 19, 43));  // half bar: 10..19
    EXPECT_FALSE(Touched(f, 20, 43));
    EXPECT_FALSE(Touched(f, 40, 51));  // nothing for the empty box
}

TEST(DrawAreaMeters, SquarifyWidensTheMeter) {
    OwnedFrame f = MakeFrame(200, 200);
    RenderSettings s = MetersOnly();
    s.squarify = true;
    DrawAreaMeters(f.view, test::ResultWith({BoxBlob(100, 100, 110, 140, 400)}), s, 1.0f);
    // A 40 x 40 rectangle centred on x 105: columns 85..124, bar below y 140.
    EXPECT_TRUE(Touched(f, 85, 142));
    EXPECT_TRUE(Touched(f, 124, 142));
    EXPECT_FALSE(Touched(f, 84, 142));
    EXPECT_FALSE(Touched(f, 125, 142));
}

TEST(DrawAreaMeters, FollowPaddingAndScale) {
    OwnedFrame f = MakeFrame(64, 64);
    RenderSettings s = MetersOnly();
    s.boxPadding = 5.0f;
    s.boxScale = 50.0f;
    // The rectangle (12.5, 25)-(27.5, 45): meter columns 12..27 from y 46.
    DrawAreaMeters(f.view, test::ResultWith({BoxBlob(10, 20, 30, 50, 10)}), s, 1.0f);
    EXPECT_TRUE(Touched(f, 12, 46));
    EXPECT_TRUE(Touched(f, 27, 48));
    EXPECT_FALSE(Touched(f, 11, 46));
    EXPECT_FALSE(Touched(f, 28, 46));
    EXPECT_FALSE(Touched(f, 20, 45));
    s.boxScale = 0.0f;  // zero width: no meter at all
    OwnedFrame g = MakeFrame(64, 64);
    DrawAreaMeters(g.view, test::ResultWith({BoxBlob(10, 20, 30, 50, 10)}), s, 1.0f);
    EXPECT_EQ(g.pixels, MakeFrame(64, 64).pixels);
}

}  // namespace
}  // namespace vantrel
