// Reference images of the connection lines: one scene per topology, per line
// style, and for dashes, arrow heads and distance labels, rendered through the
// whole frame pipeline (detection included) and compared byte for byte.
#include <gtest/gtest.h>

#include <string>

#include "connect/connections.h"
#include "connect/topology.h"
#include "pipeline/frame_pipeline.h"
#include "tests/support/reference_image.h"
#include "tests/support/settings_builders.h"
#include "tests/support/test_scene.h"

namespace vantrel {
namespace {

using test::OwnedFrame;

// The shared test scene with eight more small bright patches, so that the
// graphs have enough blobs to show their shape.
OwnedFrame ConnectScene() {
    OwnedFrame f = test::MakeTestScene(320, 240, 0);
    const int patches[][4] = {{268, 28, 282, 40},   {150, 30, 160, 42},   {20, 110, 32, 120},
                              {290, 200, 304, 214}, {110, 100, 118, 112}, {240, 76, 252, 84},
                              {200, 210, 212, 222}, {90, 18, 98, 26}};
    for (const auto& p : patches) test::PaintRect(f, p[0], p[1], p[2], p[3], 235, 235, 225);
    return f;
}

// Lines only: no boxes, markers or labels, so the images show this layer alone.
RenderSettings LineScene() {
    RenderSettings s = test::LinesOnly();
    s.detectionQuality = kQualityStandard;
    s.lineColor = ColorRGBA{0.3f, 0.9f, 1.0f, 1.0f};
    s.lineThickness = 1.5f;
    s.lineOpacity = 90.0f;
    return s;
}

::testing::AssertionResult Renders(const std::string& name, const RenderSettings& settings) {
    OwnedFrame frame = ConnectScene();
    RunFramePipeline(frame.view, nullptr, nullptr, settings);
    return test::MatchesReference("connect/" + name, frame.view);
}

TEST(ConnectReference, OneScenePerTopology) {
    const struct {
        int topology;
        const char* name;
    } cases[] = {
        {kTopologySequential, "topology_sequential"}, {kTopologyStar, "topology_star"},
        {kTopologyFullMesh, "topology_full_mesh"},    {kTopologyMst, "topology_mst"},
        {kTopologyNearestK, "topology_nearest_k"},    {kTopologyDelaunay, "topology_delaunay"},
        {kTopologyVoronoi, "topology_voronoi"},
    };
    for (const auto& c : cases) {
        RenderSettings s = LineScene();
        s.topology = c.topology;
        s.kNeighbors = 2;
        EXPECT_TRUE(Renders(c.name, s));
    }
}

TEST(ConnectReference, OneScenePerLineStyle) {
    const struct {
        int style;
        const char* name;
    } cases[] = {
        {kLineStraight, "style_straight"},
        {kLineBezier, "style_bezier"},
        {kLineSteps, "style_steps"},
    };
    for (const auto& c : cases) {
        RenderSettings s = LineScene();
        s.topology = kTopologyMst;
        s.lineStyle = c.style;
        s.curvature = 35.0f;
        s.lineThickness = 2.0f;
        EXPECT_TRUE(Renders(c.name, s));
    }
}

TEST(ConnectReference, DashesArrowsAndDistanceLabels) {
    RenderSettings dashed = LineScene();
    dashed.topology = kTopologyDelaunay;
    dashed.dashed = true;
    dashed.dashLength = 8.0f;
    dashed.gapLength = 5.0f;
    EXPECT_TRUE(Renders("dashed", dashed));

    RenderSettings voronoiDashed = dashed;
    voronoiDashed.topology = kTopologyVoronoi;
    voronoiDashed.lineColor = ColorRGBA{1.0f, 0.8f, 0.2f, 1.0f};
    EXPECT_TRUE(Renders("voronoi_dashed", voronoiDashed));

    RenderSettings filled = LineScene();
    filled.topology = kTopologyMst;
    filled.lineStyle = kLineBezier;
    filled.curvature = 30.0f;
    filled.enableArrows = true;
    filled.arrowSize = 9.0f;
    filled.arrowPosition = 0.6f;
    EXPECT_TRUE(Renders("arrows_filled", filled));

    RenderSettings stroked = LineScene();
    stroked.topology = kTopologyStar;
    stroked.lineStyle = kLineSteps;
    stroked.enableArrows = true;
    stroked.arrowFilled = false;
    stroked.arrowAngle = 40.0f;
    stroked.arrowSize = 7.0f;
    EXPECT_TRUE(Renders("arrows_stroked", stroked));

    RenderSettings labels = LineScene();
    labels.topology = kTopologyMst;
    labels.lineStyle = kLineBezier;
    labels.curvature = 25.0f;
    labels.distanceLabels = true;
    labels.lineColor = ColorRGBA{1.0f, 1.0f, 1.0f, 1.0f};
    EXPECT_TRUE(Renders("distance_labels", labels));

    RenderSettings limited = LineScene();
    limited.topology = kTopologyFullMesh;
    limited.maxDistance = 110.0f;
    limited.overlayOpacity = 70.0f;
    EXPECT_TRUE(Renders("full_mesh_max_distance", limited));
}

}  // namespace
}  // namespace vantrel
