// The settings reader follows the host's preview resolution: at a
// downsample factor other than 1/1 every float slider whose row scales with
// pixels is multiplied by its factor (lengths, one axis, areas), every other
// value is read as at full resolution, and at 1/1 (or a record that gives
// no usable factor) the settings are byte for byte those of a plain read.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>

#include "core/render_settings.h"
#include "params/param_defs.h"
#include "params/param_index.h"
#include "params/read_settings.h"

namespace vantrel {
namespace {

// Every parameter at a value of its own (so that a scaled value can be told
// from an unscaled one): float sliders at three quarters of their slider
// range, the rest at their registered defaults.
struct AllParams {
    std::array<PF_ParamDef, kParamCount> defs{};
    std::array<PF_ParamDef*, kParamCount> ptrs{};
    AllParams() {
        for (int i = 1; i < kParamCount; ++i) {
            const ParamRow& row = kParamTable[static_cast<std::size_t>(i)];
            defs[static_cast<std::size_t>(i)] = MakeParamDef(row);
            if (row.kind == ParamKind::kFloatSlider) {
                defs[static_cast<std::size_t>(i)].u.fs_d.value =
                    row.sliderMin + 0.75 * (static_cast<double>(row.sliderMax) - row.sliderMin);
            }
            ptrs[static_cast<std::size_t>(i)] = &defs[static_cast<std::size_t>(i)];
        }
    }
};

PF_InData InDataAt(PF_RationalScale x, PF_RationalScale y) {
    PF_InData in{};
    in.current_time = 48;
    in.time_step = 2;
    in.time_scale = 24;
    in.downsample_x = x;
    in.downsample_y = y;
    return in;
}

RenderSettings Read(const PF_InData& in, const AllParams& params) {
    RenderSettings s;
    ReadRenderSettings(&in, params.ptrs.data(), s);
    return s;
}

TEST(PreviewScale, FullResolutionReadsEveryValueUnchanged) {
    const AllParams params;
    const RenderSettings plain = Read(InDataAt({1, 1}, {1, 1}), params);
    // A record cleared to zeros, a zero denominator and a negative factor
    // give no usable factor; 3/3 is 1/1 written otherwise.
    const struct {
        PF_RationalScale x, y;
    } cases[] = {{{0, 0}, {0, 0}}, {{1, 0}, {1, 0}}, {{-1, 2}, {-1, 2}}, {{3, 3}, {3, 3}}};
    for (const auto& c : cases) {
        const RenderSettings s = Read(InDataAt(c.x, c.y), params);
        EXPECT_EQ(std::memcmp(&s, &plain, sizeof s), 0) << c.x.num << "/" << c.x.den;
    }
}

TEST(PreviewScale, PixelSizedSlidersFollowTheirFactor) {
    const AllParams params;
    const RenderSettings plain = Read(InDataAt({1, 1}, {1, 1}), params);
    // Half width, quarter height: the four kinds of rows each see their own
    // factor.
    const RenderSettings preview = Read(InDataAt({1, 2}, {1, 4}), params);
    const double x = 0.5, y = 0.25;
    int scaled = 0;
    for (const ParamRow& row : kParamTable) {
        if (row.kind != ParamKind::kFloatSlider) continue;
        double factor = 1.0;
        switch (row.scale) {
            case PixelScale::kPixels:
                factor = std::sqrt(x * y);
                break;
            case PixelScale::kPixelsX:
                factor = x;
                break;
            case PixelScale::kPixelsY:
                factor = y;
                break;
            case PixelScale::kSquarePixels:
                factor = x * y;
                break;
            case PixelScale::kNone:
                break;
        }
        scaled += factor != 1.0 ? 1 : 0;
        const double value = params.defs[static_cast<std::size_t>(row.index)].u.fs_d.value;
        EXPECT_EQ(preview.*row.field.number, static_cast<float>(value * factor)) << row.name;
        if (factor == 1.0) {
            EXPECT_EQ(preview.*row.field.number, plain.*row.field.number) << row.name;
        }
    }
    EXPECT_GE(scaled, 18);
    // Every value that is not a float slider reads as at full resolution.
    EXPECT_EQ(preview.maxBlobCount, plain.maxBlobCount);
    EXPECT_EQ(preview.hatchAngle, plain.hatchAngle);
    EXPECT_EQ(preview.frameIndex, plain.frameIndex);
    EXPECT_EQ(preview.timeSeconds, plain.timeSeconds);
}

// The rows that must scale, by what they are: lengths, the two offsets along
// their axes, the font size (a percentage of a pixel size), the areas.
TEST(PreviewScale, TheTableScalesEverySizeInTheFrame) {
    const struct {
        ParamIndex index;
        PixelScale scale;
    } cases[] = {
        {kParamBorderThickness, PixelScale::kPixels},
        {kParamCornerRadius, PixelScale::kPixels},
        {kParamBracketLength, PixelScale::kPixels},
        {kParamHatchSpacing, PixelScale::kPixels},
        {kParamBoxPadding, PixelScale::kPixels},
        {kParamMarkerSize, PixelScale::kPixels},
        {kParamMarkerLineThickness, PixelScale::kPixels},
        {kParamFontScale, PixelScale::kPixels},
        {kParamLabelOffsetX, PixelScale::kPixelsX},
        {kParamLabelOffsetY, PixelScale::kPixelsY},
        {kParamMaxDistance, PixelScale::kPixels},
        {kParamLineThickness, PixelScale::kPixels},
        {kParamDashLength, PixelScale::kPixels},
        {kParamGapLength, PixelScale::kPixels},
        {kParamArrowSize, PixelScale::kPixels},
        {kParamAntsSpeed, PixelScale::kPixels},
        {kParamMinBlobArea, PixelScale::kSquarePixels},
        {kParamMaxBlobArea, PixelScale::kSquarePixels},
        {kParamBoxScale, PixelScale::kNone},
        {kParamThreshold, PixelScale::kNone},
        {kParamVectorScale, PixelScale::kNone},
        {kParamCurvature, PixelScale::kNone},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kParamTable[static_cast<std::size_t>(c.index)].scale, c.scale)
            << kParamTable[static_cast<std::size_t>(c.index)].name;
    }
}

}  // namespace
}  // namespace vantrel
