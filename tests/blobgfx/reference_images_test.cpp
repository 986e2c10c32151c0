// Reference renders of the blob graphics: the shared synthetic scene through
// the whole frame pipeline, one image per shape style, fill style, marker
// type and animation, compared byte for byte with tests/reference/blobgfx/.
#include <gtest/gtest.h>

#include "blobgfx/box_shapes.h"
#include "blobgfx/markers.h"
#include "core/render_settings.h"
#include "pipeline/frame_pipeline.h"
#include "raster/primitives.h"
#include "tests/support/reference_image.h"
#include "tests/support/test_scene.h"

namespace vantrel {
namespace {

RenderSettings SceneSettings() {
    RenderSettings s;
    InitRenderSettings(s);
    s.borderColor = ColorRGBA{0.25f, 1.0f, 0.45f, 1.0f};
    s.borderThickness = 2.0f;
    s.fillColor = ColorRGBA{1.0f, 0.6f, 0.1f, 1.0f};
    s.markerColor = ColorRGBA{1.0f, 0.25f, 0.25f, 1.0f};
    s.markerSize = 6.0f;
    return s;
}

struct ReferenceCase {
    const char* name;                    // below tests/reference/
    void (*configure)(RenderSettings&);  // changes from SceneSettings
};

const ReferenceCase kCases[] = {
    {"blobgfx/shape_rectangle", [](RenderSettings& s) { s.shapeStyle = kShapeRectangle; }},
    {"blobgfx/shape_rounded", [](RenderSettings& s) { s.shapeStyle = kShapeRounded; }},
    {"blobgfx/shape_brackets",
     [](RenderSettings& s) {
         s.shapeStyle = kShapeBrackets;
         s.bracketLength = 10.0f;
     }},
    {"blobgfx/shape_crop_marks",
     [](RenderSettings& s) {
         s.shapeStyle = kShapeCropMarks;
         s.bracketLength = 6.0f;
         s.cornerRadius = 0.0f;
         s.boxPadding = 3.0f;
     }},
    {"blobgfx/shape_ellipse", [](RenderSettings& s) { s.shapeStyle = kShapeEllipse; }},
    {"blobgfx/shape_hexagon", [](RenderSettings& s) { s.shapeStyle = kShapeHexagon; }},
    {"blobgfx/shape_underline", [](RenderSettings& s) { s.shapeStyle = kShapeUnderline; }},
    {"blobgfx/shape_contour", [](RenderSettings& s) { s.shapeStyle = kShapeContour; }},
    {"blobgfx/shape_convex_hull", [](RenderSettings& s) { s.shapeStyle = kShapeConvexHull; }},
    {"blobgfx/fill_none",
     [](RenderSettings& s) {
         s.shapeStyle = kShapeRounded;
         s.fillStyle = kFillNone;
     }},
    {"blobgfx/fill_solid",
     [](RenderSettings& s) {
         s.shapeStyle = kShapeRounded;
         s.fillStyle = kFillSolid;
     }},
    {"blobgfx/fill_hatch",
     [](RenderSettings& s) {
         s.shapeStyle = kShapeRounded;
         s.fillStyle = kFillHatch;
         s.fillOpacity = 80.0f;
         s.randomSeed = 3;
     }},
    {"blobgfx/fill_cross_hatch",
     [](RenderSettings& s) {
         s.shapeStyle = kShapeRounded;
         s.fillStyle = kFillCrossHatch;
         s.fillOpacity = 80.0f;
     }},
    {"blobgfx/fill_cross_hatch_convex_hull",
     [](RenderSettings& s) {
         s.shapeStyle = kShapeConvexHull;
         s.fillStyle = kFillCrossHatch;
         s.hatchAngle = 30.0f;
         s.randomSeed = 5;
     }},
    {"blobgfx/fill_solid_contour",
     [](RenderSettings& s) {
         s.shapeStyle = kShapeContour;
         s.fillStyle = kFillSolid;
         s.detectionQuality = kQualityMedium;  // coarser cells make the cell-exact fill visible
     }},
    {"blobgfx/marker_dot",
     [](RenderSettings& s) {
         s.enableBoxes = false;
         s.enableMarkers = true;
         s.markerType = kMarkerDot;
     }},
    {"blobgfx/marker_plus",
     [](RenderSettings& s) {
         s.enableBoxes = false;
         s.enableMarkers = true;
         s.markerType = kMarkerPlus;
     }},
    {"blobgfx/marker_cross",
     [](RenderSettings& s) {
         s.enableBoxes = false;
         s.enableMarkers = true;
         s.markerType = kMarkerCross;
     }},
    {"blobgfx/marker_ring",
     [](RenderSettings& s) {
         s.enableBoxes = false;
         s.enableMarkers = true;
         s.markerType = kMarkerRing;
     }},
    {"blobgfx/marker_crosshair",
     [](RenderSettings& s) {
         s.enableBoxes = false;
         s.enableMarkers = true;
         s.markerType = kMarkerCrosshair;
     }},
    {"blobgfx/anim_marching_ants",
     [](RenderSettings& s) {
         s.shapeStyle = kShapeRounded;
         s.antsSpeed = 10.0f;
         s.timeSeconds = 0.3f;
     }},
    {"blobgfx/anim_bracket_spin",
     [](RenderSettings& s) {
         s.shapeStyle = kShapeBrackets;
         s.bracketLength = 10.0f;
         s.bracketSpin = 90.0f;
         s.timeSeconds = 0.25f;
     }},
    {"blobgfx/anim_scan_sweep",
     [](RenderSettings& s) {
         s.shapeStyle = kShapeEllipse;
         s.scanSweep = kSweepHorizontal;
         s.sweepBrightness = 100.0f;
         s.timeSeconds = 0.2f;
     }},
    {"blobgfx/box_padding_squarify",
     [](RenderSettings& s) {
         s.boxPadding = 4.0f;
         s.squarify = true;
         s.boxOpacity = 70.0f;
         s.enableMarkers = true;
         s.markerType = kMarkerCrosshair;
     }},
};

class BlobGraphicsReference : public ::testing::TestWithParam<ReferenceCase> {};

TEST_P(BlobGraphicsReference, PipelineRenderMatchesReference) {
    const ReferenceCase& c = GetParam();
    RenderSettings s = SceneSettings();
    c.configure(s);
    test::OwnedFrame frame = test::MakeTestScene(160, 120, 0);
    RunFramePipeline(frame.view, nullptr, nullptr, s);
    EXPECT_TRUE(test::MatchesReference(c.name, frame.view));
}

std::string CaseName(const ::testing::TestParamInfo<ReferenceCase>& info) {
    std::string out;
    bool upper = true;
    for (char ch : std::string(info.param.name + std::string("blobgfx/").size())) {
        if (ch == '_') {
            upper = true;
            continue;
        }
        out.push_back(upper && ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch);
        upper = false;
    }
    return out;
}

INSTANTIATE_TEST_SUITE_P(Styles, BlobGraphicsReference, ::testing::ValuesIn(kCases), CaseName);

}  // namespace
}  // namespace vantrel
