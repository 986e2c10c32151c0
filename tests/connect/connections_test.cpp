#include "connect/connections.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "connect/topology.h"
#include "raster/font.h"
#include "raster/primitives.h"
#include "tests/support/blob_builders.h"
#include "tests/support/settings_builders.h"
#include "tests/support/test_scene.h"

namespace vantrel {
namespace {

using test::MakeFrame;
using test::OwnedFrame;

// ---------------------------------------------------------------- Edge paths

TEST(EdgePath, StraightIsTheTwoCentres) {
    // Straight, and values outside the list that are not Bezier or Steps.
    const int styles[] = {kLineStraight, kLineStraight - 1, kLineSteps + 1, kLineSteps + 5};
    for (int style : styles) {
        const std::vector<PointF> path = BuildEdgePath({1, 2}, {30, 40}, style, 80.0f, 1);
        ASSERT_EQ(path.size(), 2u) << style;
        EXPECT_EQ(path[0].x, 1.0f);
        EXPECT_EQ(path[1].y, 40.0f);
    }
}

TEST(EdgePath, StepCountsFollowTheEdgeIndex) {
    const struct {
        int edgeIndex;
        int steps;
    } cases[] = {{0, 2}, {1, 3}, {2, 4}, {3, 2}, {7, 3}, {-1, 4}};
    for (const auto& c : cases) {
        const std::vector<PointF> path =
            BuildEdgePath({10, 20}, {70, 50}, kLineSteps, 0.0f, c.edgeIndex);
        ASSERT_EQ(path.size(), static_cast<std::size_t>(2 * c.steps + 1)) << c.edgeIndex;
        // Horizontal first, then vertical, alternating, in equal steps.
        for (int i = 1; i <= c.steps; ++i) {
            const PointF h = path[2 * i - 1];
            const PointF v = path[2 * i];
            EXPECT_EQ(h.y, path[2 * i - 2].y) << c.edgeIndex << " step " << i;
            EXPECT_EQ(v.x, h.x) << c.edgeIndex << " step " << i;
            EXPECT_NEAR(h.x, 10.0f + 60.0f * i / c.steps, 1e-4f);
            EXPECT_NEAR(v.y, 20.0f + 30.0f * i / c.steps, 1e-4f);
        }
        EXPECT_NEAR(path.back().x, 70.0f, 1e-4f);
        EXPECT_NEAR(path.back().y, 50.0f, 1e-4f);
        EXPECT_NEAR(PolylineLength(path), 90.0f, 1e-3f);
    }
}

TEST(EdgePath, BezierWithoutCurvatureIsSampledEveryFourPixels) {
    const std::vector<PointF> path = BuildEdgePath({0, 10}, {100, 10}, kLineBezier, 0.0f, 0);
    ASSERT_EQ(path.size(), 26u);  // ceil(100 x 0.25) = 25 segments
    for (std::size_t i = 0; i < path.size(); ++i) {
        EXPECT_NEAR(path[i].x, 4.0f * i, 1e-4f);
        EXPECT_NEAR(path[i].y, 10.0f, 1e-5f);  // the three weights sum to 1 only up to rounding
    }
    EXPECT_EQ(path.front().x, 0.0f);
    EXPECT_EQ(path.back().x, 100.0f);
}

TEST(EdgePath, BezierSidesAlternateWithTheEdgeIndex) {
    // Curvature 100: the control point lies one centre distance off the
    // midpoint, so the curve's middle lies half that distance off the line.
    const struct {
        int edgeIndex;
        float middleY;
    } cases[] = {{0, 50.0f}, {1, -50.0f}, {2, 50.0f}, {5, -50.0f}};
    for (const auto& c : cases) {
        const std::vector<PointF> path =
            BuildEdgePath({0, 0}, {100, 0}, kLineBezier, 100.0f, c.edgeIndex);
        ASSERT_EQ(path.size(), 76u) << c.edgeIndex;  // ceil((2 x 100 + 100) x 0.25) = 75 segments
        EXPECT_EQ(path.front().x, 0.0f);
        EXPECT_EQ(path.back().x, 100.0f);
        EXPECT_EQ(path.back().y, 0.0f);
        // Segment 37.5 of 75 is not a sample; the middle sample pair straddles it.
        const float y = 0.5f * (path[37].y + path[38].y);
        EXPECT_NEAR(y, c.middleY, 0.05f) << c.edgeIndex;
    }
    // Negative curvature flips the side.
    EXPECT_LT(BuildEdgePath({0, 0}, {100, 0}, kLineBezier, -100.0f, 0)[30].y, 0.0f);
    // An upward line (to -y) bends to +x on even edges: the normal is (-dy, dx) / D.
    EXPECT_GT(BuildEdgePath({0, 100}, {0, 0}, kLineBezier, 50.0f, 0)[10].x, 0.0f);
}

TEST(EdgePath, DegenerateAndExtremeBeziersStayBounded) {
    const std::vector<PointF> dot = BuildEdgePath({5, 5}, {5, 5}, kLineBezier, 100.0f, 0);
    ASSERT_EQ(dot.size(), 3u);  // at least 2 segments
    for (const PointF& p : dot) {
        EXPECT_EQ(p.x, 5.0f);
        EXPECT_EQ(p.y, 5.0f);
    }
    const std::vector<PointF> far = BuildEdgePath({-3e38f, 0}, {3e38f, 0}, kLineBezier, 100.0f, 0);
    EXPECT_LE(far.size(), static_cast<std::size_t>(kMaxBezierSegments) + 1);
    const std::vector<PointF> huge = BuildEdgePath({0, 0}, {1e9f, 0}, kLineBezier, 100.0f, 1);
    EXPECT_EQ(huge.size(), static_cast<std::size_t>(kMaxBezierSegments) + 1);
}

// ---------------------------------------------------------------- Walking along a path

TEST(PathWalk, LengthAndPointsAlongAStaircase) {
    const std::vector<PointF> path =
        BuildEdgePath({0, 0}, {40, 20}, kLineSteps, 0.0f, 0);  // 2 steps
    const float length = PolylineLength(path);
    EXPECT_FLOAT_EQ(length, 60.0f);
    EXPECT_EQ(PolylineLength({}), 0.0f);
    EXPECT_EQ(PolylineLength({{3, 4}}), 0.0f);

    const struct {
        float s;
        float x, y, dx, dy;
    } cases[] = {
        {0.0f, 0, 0, 1, 0},                            // start
        {-5.0f, 0, 0, 1, 0},                           // before the start
        {10.0f, 10, 0, 1, 0},  {20.0f, 20, 0, 1, 0},   // a corner belongs to the earlier segment
        {25.0f, 20, 5, 0, 1},  {30.0f, 20, 10, 0, 1},  // half the path length: on the first riser
        {60.0f, 40, 20, 0, 1},                         // the end
        {99.0f, 40, 20, 0, 1},                         // past the end: clamped to the last point
    };
    for (const auto& c : cases) {
        const PathPoint p = PointAlongPath(path, c.s);
        EXPECT_NEAR(p.point.x, c.x, 1e-5f) << c.s;
        EXPECT_NEAR(p.point.y, c.y, 1e-5f) << c.s;
        EXPECT_EQ(p.direction.x, c.dx) << c.s;
        EXPECT_EQ(p.direction.y, c.dy) << c.s;
    }
    const PathPoint nan = PointAlongPath(path, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(nan.point.x, 0.0f);
}

TEST(PathWalk, ZeroLengthSegmentsPointAlongX) {
    const PathPoint p = PointAlongPath({{7, 8}, {7, 8}}, 3.0f);
    EXPECT_EQ(p.point.x, 7.0f);
    EXPECT_EQ(p.point.y, 8.0f);
    EXPECT_EQ(p.direction.x, 1.0f);
    EXPECT_EQ(p.direction.y, 0.0f);
    // A zero-length segment in the middle is stepped over.
    const PathPoint q = PointAlongPath({{0, 0}, {10, 0}, {10, 0}, {10, 10}}, 15.0f);
    EXPECT_EQ(q.point.x, 10.0f);
    EXPECT_EQ(q.point.y, 5.0f);
    EXPECT_EQ(q.direction.y, 1.0f);
}

// ---------------------------------------------------------------- Arrow wings

TEST(Arrow, WingsForAngle30Size8) {
    const ArrowWings right = ArrowHeadWings({50, 40}, {1, 0}, 8.0f, 30.0f);
    EXPECT_NEAR(right.wing1.x, 50.0f - 6.9282f, 1e-4f);
    EXPECT_NEAR(right.wing1.y, 44.0f, 1e-4f);
    EXPECT_NEAR(right.wing2.x, 50.0f - 6.9282f, 1e-4f);
    EXPECT_NEAR(right.wing2.y, 36.0f, 1e-4f);
    // Pointing down (+y): the wings sit above the tip, wing1 to the left.
    const ArrowWings down = ArrowHeadWings({50, 40}, {0, 1}, 8.0f, 30.0f);
    EXPECT_NEAR(down.wing1.x, 46.0f, 1e-4f);
    EXPECT_NEAR(down.wing1.y, 40.0f - 6.9282f, 1e-4f);
    EXPECT_NEAR(down.wing2.x, 54.0f, 1e-4f);
    EXPECT_NEAR(down.wing2.y, 40.0f - 6.9282f, 1e-4f);
}

// ---------------------------------------------------------------- Drawing

DetectionResult BlobsAt(const std::vector<PointF>& centres) {
    DetectionResult r;
    for (std::size_t i = 0; i < centres.size(); ++i) {
        r.blobs.push_back(
            test::CentreOnlyBlob(static_cast<std::int32_t>(i), centres[i].x, centres[i].y));
    }
    return r;
}

RenderSettings LinesOn(int topology) {
    RenderSettings s = test::LinesOnly(topology);
    s.lineColor = ColorRGBA{1.0f, 0.5f, 0.0f, 1.0f};
    s.lineThickness = 2.0f;
    return s;
}

ColorRGBA LineColor() {
    return ColorRGBA{1.0f, 0.5f, 0.0f, 1.0f};
}

const std::uint8_t kBase[4] = {255, 10, 20, 30};

OwnedFrame Blank(int w = 160, int h = 100) {
    return MakeFrame(w, h, kBase[0], kBase[1], kBase[2], kBase[3]);
}

bool Touched(const OwnedFrame& f) {
    return f.pixels != Blank(f.view.width, f.view.height).pixels;
}

TEST(DrawConnections, NothingIsDrawnWhenOffTransparentOrThin) {
    const DetectionResult r = BlobsAt({{20, 20}, {120, 70}, {60, 80}});
    struct Case {
        const char* what;
        void (*change)(RenderSettings&);
    };
    const Case cases[] = {
        {"lines off", [](RenderSettings& s) { s.enableLines = false; }},
        {"line opacity 0", [](RenderSettings& s) { s.lineOpacity = 0.0f; }},
        {"line opacity negative", [](RenderSettings& s) { s.lineOpacity = -20.0f; }},
        {"overlay opacity 0", [](RenderSettings& s) { s.overlayOpacity = 0.0f; }},
        {"thickness 0", [](RenderSettings& s) { s.lineThickness = 0.0f; }},
        {"thickness NaN",
         [](RenderSettings& s) { s.lineThickness = std::numeric_limits<float>::quiet_NaN(); }},
    };
    for (const Case& c : cases) {
        for (int topology : {kTopologySequential, kTopologyVoronoi}) {
            RenderSettings s = LinesOn(topology);
            s.enableArrows = true;
            s.distanceLabels = true;
            c.change(s);
            OwnedFrame f = Blank();
            DrawConnections(f.view, r, s);
            EXPECT_FALSE(Touched(f)) << c.what << " topology " << topology;
        }
    }
    // A frame without pixels is left alone.
    FrameBuffer none;
    DrawConnections(none, r, LinesOn(kTopologySequential));
}

TEST(DrawConnections, TooFewBlobsDrawNothing) {
    for (int topology = kTopologySequential; topology <= kTopologyVoronoi; ++topology) {
        RenderSettings s = LinesOn(topology);
        s.enableArrows = true;
        s.distanceLabels = true;
        for (const DetectionResult& r : {BlobsAt({}), BlobsAt({{50, 50}})}) {
            OwnedFrame f = Blank();
            DrawConnections(f.view, r, s);
            EXPECT_FALSE(Touched(f)) << topology;
        }
    }
    // Voronoi needs three centres off one line.
    for (const DetectionResult& r :
         {BlobsAt({{20, 20}, {120, 70}}), BlobsAt({{10, 10}, {50, 30}, {90, 50}})}) {
        OwnedFrame f = Blank();
        DrawConnections(f.view, r, LinesOn(kTopologyVoronoi));
        EXPECT_FALSE(Touched(f));
    }
}

// Draws what one edge should look like with the primitives directly.
void DrawExpectedEdge(OwnedFrame& f, PointF a, PointF b, int style, float curvature, int index,
                      const RenderSettings& s, float opacity) {
    const std::vector<PointF> path = BuildEdgePath(a, b, style, curvature, index);
    StrokePolyline(f.view, path, s.lineThickness, s.lineColor, opacity, s.dashed, s.dashLength,
                   s.gapLength, 0.0f);
}

TEST(DrawConnections, EachEdgeIsItsPathStrokedWithAFreshDashPattern) {
    const std::vector<PointF> centres = {{10, 30}, {25, 30}, {40, 60}, {140, 20}};
    RenderSettings s = LinesOn(kTopologySequential);
    s.lineStyle = kLineSteps;
    s.dashed = true;
    s.lineOpacity = 80.0f;
    s.overlayOpacity = 50.0f;
    OwnedFrame actual = Blank();
    DrawConnections(actual.view, BlobsAt(centres), s);
    OwnedFrame expected = Blank();
    for (int i = 0; i < 3; ++i)
        DrawExpectedEdge(expected, centres[i], centres[i + 1], kLineSteps, 0.0f, i, s, 0.4f);
    EXPECT_EQ(actual.pixels, expected.pixels);
    EXPECT_TRUE(Touched(actual));

    // The second edge restarts its dashes at x = 25: 25..31 ink, 31..35 gap.
    // A pattern carried over from the first edge (length 15) would leave 26..30 blank.
    RenderSettings flat = LinesOn(kTopologySequential);
    flat.dashed = true;
    flat.lineThickness = 1.0f;
    OwnedFrame dashes = Blank();
    DrawConnections(dashes.view, BlobsAt({{10, 30.5f}, {25, 30.5f}, {40, 30.5f}}), flat);
    EXPECT_EQ(dashes.Pixel(28, 30)[kRed], 255);
    EXPECT_EQ(dashes.Pixel(33, 30)[kRed], kBase[1]);
}

TEST(DrawConnections, LineStyleOutOfRangeActsAsTheEnds) {
    const DetectionResult r = BlobsAt({{10, 10}, {150, 90}, {20, 80}});
    auto render = [&r](int style) {
        RenderSettings s = LinesOn(kTopologySequential);
        s.lineStyle = style;
        s.curvature = 60.0f;
        OwnedFrame f = Blank();
        DrawConnections(f.view, r, s);
        return f.pixels;
    };
    EXPECT_EQ(render(-3), render(0));
    EXPECT_EQ(render(9), render(2));
    EXPECT_NE(render(1), render(0));
}

TEST(DrawConnections, MaxDistanceRenumbersTheRemainingEdges) {
    // Sequential edges 0-1 (long, removed), 1-2 and 2-3; what remains is
    // numbered 0 and 1, so the staircases have 2 and 3 steps.
    const std::vector<PointF> centres = {{5, 5}, {150, 90}, {120, 60}, {90, 90}};
    RenderSettings s = LinesOn(kTopologySequential);
    s.lineStyle = kLineSteps;
    s.maxDistance = 50.0f;
    OwnedFrame actual = Blank();
    DrawConnections(actual.view, BlobsAt(centres), s);
    OwnedFrame expected = Blank();
    DrawExpectedEdge(expected, centres[1], centres[2], kLineSteps, 0.0f, 0, s, 1.0f);
    DrawExpectedEdge(expected, centres[2], centres[3], kLineSteps, 0.0f, 1, s, 1.0f);
    EXPECT_EQ(actual.pixels, expected.pixels);
}

TEST(DrawConnections, ArrowHeadsFilledOrStrokedAtTheChosenPoint) {
    const std::vector<PointF> centres = {{20, 50}, {140, 50}};
    const struct {
        float position;
        float tipX;
        bool filled;
    } cases[] = {
        {1.0f, 140.0f, true},  {0.0f, 20.0f, true},  {0.5f, 80.0f, false},
        {2.0f, 140.0f, false}, {-1.0f, 20.0f, true},
    };
    for (const auto& c : cases) {
        RenderSettings s = LinesOn(kTopologySequential);
        s.enableArrows = true;
        s.arrowPosition = c.position;
        s.arrowFilled = c.filled;
        s.arrowSize = 12.0f;
        OwnedFrame actual = Blank();
        DrawConnections(actual.view, BlobsAt(centres), s);

        OwnedFrame expected = Blank();
        DrawExpectedEdge(expected, centres[0], centres[1], 0, 0.0f, 0, s, 1.0f);
        const PointF tip{c.tipX, 50.0f};
        const ArrowWings w = ArrowHeadWings(tip, {1, 0}, 12.0f, 30.0f);
        if (c.filled) {
            FillTriangle(expected.view, tip, w.wing1, w.wing2, LineColor(), 1.0f);
        } else {
            DrawSegment(expected.view, tip.x, tip.y, w.wing1.x, w.wing1.y, 2.0f, LineColor(), 1.0f);
            DrawSegment(expected.view, tip.x, tip.y, w.wing2.x, w.wing2.y, 2.0f, LineColor(), 1.0f);
        }
        EXPECT_EQ(actual.pixels, expected.pixels) << c.position;
    }
    // Size 0 draws the line only.
    RenderSettings s = LinesOn(kTopologySequential);
    s.enableArrows = true;
    s.arrowSize = 0.0f;
    OwnedFrame actual = Blank();
    DrawConnections(actual.view, BlobsAt(centres), s);
    OwnedFrame expected = Blank();
    DrawExpectedEdge(expected, centres[0], centres[1], 0, 0.0f, 0, s, 1.0f);
    EXPECT_EQ(actual.pixels, expected.pixels);
}

TEST(DrawConnections, DistanceLabelSitsBelowARightwardLineAndAboveALeftwardOne) {
    const struct {
        PointF from, to;
        float textX, textY;
    } cases[] = {
        {{20, 50}, {120, 50}, 61.0f, 48.0f},  // middle (70, 50), normal (0, 1): 4 below, lifted 6
        {{120, 50}, {20, 50}, 61.0f, 40.0f},  // normal (0, -1): centred 4 above
    };
    for (const auto& c : cases) {
        RenderSettings s = LinesOn(kTopologySequential);
        s.lineThickness = 1.0f;
        s.distanceLabels = true;
        OwnedFrame actual = Blank();
        DrawConnections(actual.view, BlobsAt({c.from, c.to}), s);
        OwnedFrame expected = Blank();
        DrawExpectedEdge(expected, c.from, c.to, 0, 0.0f, 0, s, 1.0f);
        DrawText(expected.view, c.textX, c.textY, "100", LineColor(), 1.0f);
        EXPECT_EQ(actual.pixels, expected.pixels) << c.from.x;
        EXPECT_TRUE(actual.pixels != [&] {
            OwnedFrame lineOnly = Blank();
            DrawExpectedEdge(lineOnly, c.from, c.to, 0, 0.0f, 0, s, 1.0f);
            return lineOnly.pixels;
        }());
    }
}

TEST(DrawConnections, DistanceLabelOnACurveShowsTheCentreDistance) {
    const PointF a{30, 60}, b{130, 60};
    RenderSettings s = LinesOn(kTopologySequential);
    s.lineStyle = kLineBezier;
    s.curvature = 50.0f;
    s.distanceLabels = true;
    OwnedFrame actual = Blank();
    DrawConnections(actual.view, BlobsAt({a, b}), s);

    const std::vector<PointF> path = BuildEdgePath(a, b, kLineBezier, 50.0f, 0);
    const float length = PolylineLength(path);
    EXPECT_GT(length, 110.0f);  // the drawn path is longer than the 100 shown
    const PathPoint mid = PointAlongPath(path, length * 0.5f);
    EXPECT_NEAR(mid.point.y, 85.0f, 0.1f);  // half of the 50-pixel control offset, toward +y
    OwnedFrame expected = Blank();
    DrawExpectedEdge(expected, a, b, kLineBezier, 50.0f, 0, s, 1.0f);
    DrawText(expected.view, mid.point.x - 4.0f * mid.direction.y - 9.0f,
             mid.point.y + 4.0f * mid.direction.x - 6.0f, "100", LineColor(), 1.0f);
    EXPECT_EQ(actual.pixels, expected.pixels);
}

TEST(DrawConnections, DistanceLabelRoundsHalfAwayFromZero) {
    // 3-4-5 scaled: 12.5 pixels apart shows 13, 12.49 shows 12.
    const struct {
        float dy;
        const char* text;
    } cases[] = {{12.5f, "13"}, {12.49f, "12"}};
    for (const auto& c : cases) {
        RenderSettings s = LinesOn(kTopologySequential);
        s.distanceLabels = true;
        s.lineThickness = 1.0f;
        const PointF a{80, 20}, b{80, 20 + c.dy};
        OwnedFrame actual = Blank();
        DrawConnections(actual.view, BlobsAt({a, b}), s);
        OwnedFrame expected = Blank();
        DrawExpectedEdge(expected, a, b, 0, 0.0f, 0, s, 1.0f);
        const PathPoint mid = PointAlongPath({a, b}, c.dy * 0.5f);
        DrawText(expected.view, mid.point.x - 4.0f - 6.0f, mid.point.y - 6.0f, c.text, LineColor(),
                 1.0f);
        EXPECT_EQ(actual.pixels, expected.pixels) << c.text;
    }
}

TEST(DrawConnections, VoronoiDrawsItsSegmentsPlainly) {
    const DetectionResult r = BlobsAt({{30, 20}, {120, 30}, {80, 60}, {40, 85}, {130, 80}});
    RenderSettings s = LinesOn(kTopologyVoronoi);
    s.dashed = true;
    s.lineStyle = kLineBezier;  // styles, arrows and labels do not apply
    s.curvature = 80.0f;
    s.enableArrows = true;
    s.distanceLabels = true;
    OwnedFrame actual = Blank();
    DrawConnections(actual.view, r, s);
    OwnedFrame expected = Blank();
    for (const VoronoiSegment& seg : VoronoiSegments(r.blobs, 160, 100)) {
        StrokePolyline(expected.view, {{seg.startX, seg.startY}, {seg.endX, seg.endY}}, 2.0f,
                       LineColor(), 1.0f, true, 6.0f, 4.0f, 0.0f);
    }
    EXPECT_EQ(actual.pixels, expected.pixels);
    EXPECT_TRUE(Touched(actual));
}

TEST(DrawConnections, FarGeometryIsClippedWithoutChangingVisiblePixels) {
    // Solid line from far off-frame: same pixels as the whole line.
    const std::vector<PointF> centres = {{-9000, 30.25f}, {150, 70.75f}};
    RenderSettings s = LinesOn(kTopologySequential);
    OwnedFrame actual = Blank();
    DrawConnections(actual.view, BlobsAt(centres), s);
    OwnedFrame expected = Blank();
    DrawExpectedEdge(expected, centres[0], centres[1], 0, 0.0f, 0, s, 1.0f);
    EXPECT_EQ(actual.pixels, expected.pixels);
    EXPECT_TRUE(Touched(actual));

    // Dashed: the dashes stay where the whole line has them (up to float
    // rounding of the long walk).
    s.dashed = true;
    OwnedFrame dashedActual = Blank();
    DrawConnections(dashedActual.view, BlobsAt(centres), s);
    OwnedFrame dashedExpected = Blank();
    DrawExpectedEdge(dashedExpected, centres[0], centres[1], 0, 0.0f, 0, s, 1.0f);
    int worst = 0;
    for (std::size_t i = 0; i < dashedActual.pixels.size(); ++i) {
        worst = std::max(worst, std::abs(dashedActual.pixels[i] - dashedExpected.pixels[i]));
    }
    EXPECT_LE(worst, 8);
    EXPECT_TRUE(Touched(dashedActual));
}

TEST(DrawConnections, HugeAndBrokenCentresFinishAndDrawWhatIsVisible) {
    // Dashes of length 0 with no gap over a line ten million pixels long each way.
    RenderSettings s = LinesOn(kTopologySequential);
    s.dashed = true;
    s.dashLength = 0.0f;
    s.gapLength = 0.0f;
    s.enableArrows = true;
    s.distanceLabels = true;
    OwnedFrame f = Blank();
    DrawConnections(f.view, BlobsAt({{-1e7f, 50.5f}, {1e7f, 50.5f}}), s);
    EXPECT_EQ(f.Pixel(80, 50)[kRed], 255);

    // The same as a flat Bezier: 65536 segments of about 30000 pixels each,
    // all but one far outside the frame.
    s.lineStyle = kLineBezier;
    OwnedFrame curve = Blank();
    DrawConnections(curve.view, BlobsAt({{-1e9f, 50.5f}, {1e9f, 50.5f}}), s);
    EXPECT_EQ(curve.Pixel(80, 50)[kRed], 255);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (int topology = kTopologySequential; topology <= kTopologyVoronoi; ++topology) {
        for (int style = kLineStraight; style <= kLineSteps; ++style) {
            RenderSettings t = LinesOn(topology);
            t.lineStyle = style;
            t.curvature = 100.0f;
            t.enableArrows = true;
            t.distanceLabels = true;
            t.dashed = style == 1;
            OwnedFrame g = Blank();
            DrawConnections(g.view,
                            BlobsAt({{nan, 5},
                                     {3e38f, -3e38f},
                                     {20, 20},
                                     {inf, 0},
                                     {140, 80},
                                     {-3e38f, 1},
                                     {60, 90}}),
                            t);
        }
    }
}

}  // namespace
}  // namespace vantrel
