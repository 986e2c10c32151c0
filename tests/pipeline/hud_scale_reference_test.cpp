// Reference renders of one look with HUD Scale "Relative to 1080p" at two
// frame sizes: the settings are read from parameter records as a host hands
// them over (the frame's height in the input record), the shared synthetic
// scene goes through the whole frame pipeline, and the images are compared
// byte for byte with tests/reference/pipeline/. Sizes, strokes and label
// fonts follow the frame height; the data panel and the distance labels stay
// at the small face's 12-pixel line, the smallest text there is.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>

#include "params/param_defs.h"
#include "params/param_index.h"
#include "params/read_settings.h"
#include "pipeline/frame_pipeline.h"
#include "tests/support/host_popup.h"
#include "tests/support/reference_image.h"
#include "tests/support/test_scene.h"

namespace vantrel {
namespace {

using test::HostPopupValue;

// A look designed at 1080 rows: brackets, crosshairs, id labels on a
// backing, dashed Delaunay lines with distances, the data panel.
RenderSettings RelativeLook(std::int32_t width, std::int32_t height) {
    std::array<PF_ParamDef, kParamCount> defs{};
    std::array<PF_ParamDef*, kParamCount> entries{};
    for (int i = 1; i < kParamCount; ++i) {
        defs[static_cast<std::size_t>(i)] = MakeParamDef(kParamTable[static_cast<std::size_t>(i)]);
        entries[static_cast<std::size_t>(i)] = &defs[static_cast<std::size_t>(i)];
    }
    const std::pair<ParamIndex, double> values[] = {
        {kParamHudScale, HostPopupValue(kHudScaleRelative1080p)},
        {kParamMinBlobArea, 400.0},
        {kParamShapeStyle, HostPopupValue(kShapeBrackets)},
        {kParamBorderThickness, 8.0},
        {kParamBracketLength, 64.0},
        {kParamBoxPadding, 12.0},
        {kParamEnableMarkers, 1},
        {kParamMarkerType, HostPopupValue(kMarkerCrosshair)},
        {kParamMarkerSize, 28.0},
        {kParamMarkerLineThickness, 4.0},
        {kParamEnableLabels, 1},
        {kParamShowCoordinates, 0},
        {kParamFontScale, 400.0},
        {kParamLabelBackground, HostPopupValue(kLabelBackgroundSolid)},
        {kParamEnableLines, 1},
        {kParamTopology, HostPopupValue(kTopologyDelaunay)},
        {kParamLineThickness, 4.0},
        {kParamDashed, 1},
        {kParamDashLength, 32.0},
        {kParamGapLength, 16.0},
        {kParamDistanceLabels, 1},
        {kParamDataPanel, 1},
    };
    for (const auto& [index, value] : values) {
        PF_ParamDef& def = defs[index];
        switch (def.param_type) {
            case PF_Param_POPUP:
                def.u.pd.value = static_cast<std::int32_t>(value);
                break;
            case PF_Param_CHECKBOX:
                def.u.bd.value = static_cast<std::int32_t>(value);
                break;
            default:
                def.u.fs_d.value = value;
                break;
        }
    }
    PF_InData in{};
    in.width = width;
    in.height = height;
    RenderSettings settings;
    ReadRenderSettings(&in, entries.data(), settings);
    settings.borderColor = ColorRGBA{0.3f, 0.95f, 1.0f, 1.0f};
    settings.markerColor = ColorRGBA{1.0f, 0.45f, 0.2f, 1.0f};
    settings.lineColor = ColorRGBA{1.0f, 0.85f, 0.2f, 1.0f};
    return settings;
}

TEST(HudScaleReference, OneLookAtTwoFrameSizes) {
    const struct {
        const char* name;
        int width, height;
    } cases[] = {{"pipeline/hud_scale_relative_270p", 480, 270},
                 {"pipeline/hud_scale_relative_540p", 960, 540}};
    for (const auto& c : cases) {
        test::OwnedFrame f = test::MakeTestScene(c.width, c.height);
        RunFramePipeline(f.view, nullptr, nullptr, RelativeLook(c.width, c.height));
        EXPECT_TRUE(test::MatchesReference(c.name, f.view));
    }
}

}  // namespace
}  // namespace vantrel
