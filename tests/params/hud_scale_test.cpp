// HUD Scale "Relative to 1080p": the reader multiplies every row its table
// marks as a size by frame height / 1080 on top of the preview's downsample
// factor (lengths once, one-axis offsets by their axis, areas squared), sets
// sizeFactor to the length factor, and leaves every other value as "Pixels"
// reads it; "Pixels" ignores the frame height altogether. The tracking key
// follows the effective detection areas.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>

#include "core/render_settings.h"
#include "params/param_defs.h"
#include "params/param_index.h"
#include "params/read_settings.h"
#include "params/settings_key.h"
#include "tests/support/host_popup.h"

namespace vantrel {
namespace {

// Every parameter at a value of its own: float sliders at three quarters of
// their slider range, the rest at their registered defaults; HUD Scale as given.
struct AllParams {
    std::array<PF_ParamDef, kParamCount> defs{};
    std::array<PF_ParamDef*, kParamCount> ptrs{};
    explicit AllParams(std::int32_t hudScale) {
        for (int i = 1; i < kParamCount; ++i) {
            const ParamRow& row = kParamTable[static_cast<std::size_t>(i)];
            PF_ParamDef& def = defs[static_cast<std::size_t>(i)];
            def = MakeParamDef(row);
            if (row.kind == ParamKind::kFloatSlider) {
                def.u.fs_d.value =
                    row.sliderMin + 0.75 * (static_cast<double>(row.sliderMax) - row.sliderMin);
            }
            ptrs[static_cast<std::size_t>(i)] = &def;
        }
        defs[kParamHudScale].u.pd.value = test::HostPopupValue(hudScale);
    }
    double Value(const ParamRow& row) const {
        return defs[static_cast<std::size_t>(row.index)].u.fs_d.value;
    }
};

PF_InData InData(std::int32_t height, PF_RationalScale x, PF_RationalScale y) {
    PF_InData in{};
    in.current_time = 48;
    in.time_step = 2;
    in.time_scale = 24;
    in.width = height * 16 / 9;
    in.height = height;
    in.downsample_x = x;
    in.downsample_y = y;
    return in;
}

RenderSettings Read(const PF_InData& in, const AllParams& params) {
    RenderSettings s;
    ReadRenderSettings(&in, params.ptrs.data(), s);
    return s;
}

TEST(HudScale, RelativeModeScalesEachKindOfRowByHeightOver1080) {
    const struct {
        const char* name;
        std::int32_t height;  // full-resolution frame height
        PF_RationalScale x, y;
        double design;  // frame height / 1080 (1 when the host gives no height)
    } cases[] = {
        {"1080p", 1080, {1, 1}, {1, 1}, 1.0},
        {"720p", 720, {1, 1}, {1, 1}, 720.0 / 1080.0},
        {"4K", 2160, {1, 1}, {1, 1}, 2.0},
        {"4K at half resolution", 2160, {1, 2}, {1, 2}, 2.0},
        {"1080p at half width, quarter height", 1080, {1, 2}, {1, 4}, 1.0},
        {"384 rows at a third", 384, {1, 3}, {1, 3}, 384.0 / 1080.0},
        {"no height given", 0, {1, 2}, {1, 2}, 1.0},
    };
    const AllParams relative(kHudScaleRelative1080p);
    const AllParams pixels(kHudScalePixels);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PF_InData in = InData(c.height, c.x, c.y);
        const RenderSettings s = Read(in, relative);
        const RenderSettings plain = Read(in, pixels);
        const double dx = static_cast<double>(c.x.num) / c.x.den;
        const double dy = static_cast<double>(c.y.num) / c.y.den;
        const double length = std::sqrt(dx * dy) * c.design;
        int scaled = 0;
        for (const ParamRow& row : kParamTable) {
            if (row.kind != ParamKind::kFloatSlider) continue;
            double factor = 1.0;
            switch (row.scale) {
                case PixelScale::kPixels:
                    factor = length;
                    break;
                case PixelScale::kPixelsX:
                    factor = dx * c.design;
                    break;
                case PixelScale::kPixelsY:
                    factor = dy * c.design;
                    break;
                case PixelScale::kSquarePixels:
                    factor = dx * dy * c.design * c.design;
                    break;
                case PixelScale::kNone:
                    break;
            }
            scaled += row.scale != PixelScale::kNone ? 1 : 0;
            EXPECT_FLOAT_EQ(s.*row.field.number, static_cast<float>(relative.Value(row) * factor))
                << row.name;
            if (row.scale == PixelScale::kNone) {
                EXPECT_EQ(s.*row.field.number, plain.*row.field.number) << row.name;
            }
        }
        EXPECT_GE(scaled, 19);  // the lengths, both offsets, Font Scale, both areas
        EXPECT_FLOAT_EQ(s.sizeFactor, static_cast<float>(length));
        EXPECT_EQ(plain.sizeFactor, 1.0f);
        // No integer slider is a size: counts, frames and seeds read as they are.
        EXPECT_EQ(s.maxBlobCount, plain.maxBlobCount);
        EXPECT_EQ(s.kNeighbors, plain.kNeighbors);
        EXPECT_EQ(s.trailLength, plain.trailLength);
        EXPECT_EQ(s.hatchAngle, plain.hatchAngle);
        EXPECT_EQ(s.frameIndex, plain.frameIndex);
    }
}

TEST(HudScale, PixelsModeIgnoresTheFrameHeight) {
    const AllParams pixels(kHudScalePixels);
    for (const PF_RationalScale d : {PF_RationalScale{1, 1}, PF_RationalScale{1, 2}}) {
        const RenderSettings none = Read(InData(0, d, d), pixels);
        for (const std::int32_t height : {384, 1080, 2160}) {
            const RenderSettings s = Read(InData(height, d, d), pixels);
            EXPECT_EQ(std::memcmp(&s, &none, sizeof s), 0) << height << " rows at 1/" << d.den;
        }
        EXPECT_EQ(none.sizeFactor, 1.0f);
    }
    // At 1080 rows and full resolution the two modes read the same values.
    const RenderSettings relative1080 =
        Read(InData(1080, {1, 1}, {1, 1}), AllParams(kHudScaleRelative1080p));
    RenderSettings pixels1080 = Read(InData(1080, {1, 1}, {1, 1}), pixels);
    pixels1080.hudScale = kHudScaleRelative1080p;
    EXPECT_EQ(std::memcmp(&relative1080, &pixels1080, sizeof pixels1080), 0);
}

// Area Units "Percent of Frame": the rows that follow it are percentages
// and read as they stand at any preview and HUD Scale; every other size row
// is scaled as before, and "Pixels" scales the marked rows too.
TEST(HudScale, PercentAreaUnitsReadTheirRowsUnscaled) {
    const PF_InData in = InData(1440, {1, 2}, {1, 2});  // lengths x 2/3, areas x 4/9
    AllParams percent(kHudScaleRelative1080p);
    percent.defs[kParamAreaUnits].u.pd.value = test::HostPopupValue(kAreaUnitsPercent);
    const AllParams pixels(kHudScaleRelative1080p);
    const RenderSettings p = Read(in, percent);
    const RenderSettings px = Read(in, pixels);
    int marked = 0;
    for (const ParamRow& row : kParamTable) {
        if (row.kind != ParamKind::kFloatSlider) continue;
        const float unscaled = static_cast<float>(percent.Value(row));
        if (row.followsAreaUnits) {
            ++marked;
            EXPECT_EQ(p.*row.field.number, unscaled) << row.name;
            EXPECT_NE(px.*row.field.number, unscaled) << row.name;
        } else {
            EXPECT_EQ(p.*row.field.number, px.*row.field.number) << row.name;
        }
    }
    EXPECT_EQ(marked, 4);  // Min and Max Blob Area, Merge Distance, Merge When Busy
}

// The key is taken over the effective areas: a relative look at 540 rows
// keys like the Pixels look whose areas are a quarter of its own.
TEST(HudScale, TrackingKeyFollowsTheEffectiveAreas) {
    AllParams relative(kHudScaleRelative1080p);
    AllParams quarter(kHudScalePixels);
    for (const ParamIndex row : {kParamMinBlobArea, kParamMaxBlobArea}) {
        quarter.defs[row].u.fs_d.value = relative.defs[row].u.fs_d.value / 4.0;
    }
    // Merge Distance and Merge When Busy, lengths detection reads too: half.
    for (const ParamIndex row : {kParamMergeDistance, kParamMergeWhenBusy}) {
        quarter.defs[row].u.fs_d.value = relative.defs[row].u.fs_d.value / 2.0;
    }
    const PF_InData at540 = InData(540, {1, 1}, {1, 1});
    const RenderSettings r540 = Read(at540, relative);
    EXPECT_EQ(r540.minBlobArea, Read(at540, quarter).minBlobArea);
    EXPECT_EQ(TrackingSettingsKey(r540), TrackingSettingsKey(Read(at540, quarter)));
    EXPECT_NE(TrackingSettingsKey(r540),
              TrackingSettingsKey(Read(InData(1080, {1, 1}, {1, 1}), relative)));
}

}  // namespace
}  // namespace vantrel
