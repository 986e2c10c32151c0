#include "params/read_settings.h"
#include "core/render_settings.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "params/param_index.h"
#include "tests/support/host_popup.h"

namespace vantrel {
namespace {

using test::HostPopupValue;

// A host parameter array with every entry absent unless set.
struct ParamArray {
    std::array<PF_ParamDef, kParamCount> defs{};
    std::array<PF_ParamDef*, kParamCount> ptrs{};
    PF_ParamDef& Set(ParamIndex index, PF_ParamType type) {
        defs[index] = PF_ParamDef{};
        defs[index].param_type = type;
        ptrs[index] = &defs[index];
        return defs[index];
    }
};

TEST(RenderSettings, AllAbsentGivesTheRecordDefaults) {
    RenderSettings s;
    std::memset(static_cast<void*>(&s), 0xAB, sizeof s);  // garbage that Read must overwrite
    ParamArray params;
    ReadRenderSettings(nullptr, params.ptrs.data(), s);
    const RenderSettings d{};
    EXPECT_EQ(s.detectionQuality, kQualityExtreme);
    EXPECT_EQ(s.keyColor.r, 1.0f);
    EXPECT_EQ(s.keyColor.g, 1.0f);
    EXPECT_EQ(s.backgroundColor.b, 1.0f);
    EXPECT_EQ(s.backgroundColor.a, 1.0f);
    EXPECT_EQ(s.timeSeconds, 0.0f);
    EXPECT_EQ(s.frameIndex, 0);
    EXPECT_EQ(s.maxBlobCount, 64);
    EXPECT_EQ(s.hueWidth, 30.0f);
    EXPECT_TRUE(s.enableBoxes);
    EXPECT_TRUE(s.showId);
    EXPECT_TRUE(s.arrowFilled);
    EXPECT_EQ(s.lineAaQuality, kLineAaGood);
    EXPECT_EQ(s.sweepSpeed, 1.0f);
    EXPECT_EQ(s.vectorScale, 8.0f);
    // Field by field against the value-initialised record.
    RenderSettings viaInit;
    std::memset(static_cast<void*>(&viaInit), 0x5A, sizeof viaInit);
    InitRenderSettings(viaInit);
    EXPECT_EQ(viaInit.minBlobArea, d.minBlobArea);
    EXPECT_EQ(viaInit.panelColor.a, 1.0f);

    // A null array behaves the same.
    RenderSettings t;
    ReadRenderSettings(nullptr, nullptr, t);
    EXPECT_EQ(t.threshold, 50.0f);
    EXPECT_EQ(t.fillOpacity, 50.0f);
}

TEST(RenderSettings, EachConversionKind) {
    ParamArray params;
    // Popups: the host's 1-based choice becomes the 0-based enum value.
    params.Set(kParamDetectionMode, PF_Param_POPUP).u.pd.value = HostPopupValue(kModeLumaBright);
    params.Set(kParamTopology, PF_Param_POPUP).u.pd.value = HostPopupValue(kTopologyDelaunay);
    // Float sliders: the double is narrowed to float.
    params.Set(kParamThreshold, PF_Param_FLOAT_SLIDER).u.fs_d.value = 0.1;
    // Integer sliders: taken as they are.
    params.Set(kParamMaxBlobCount, PF_Param_SLIDER).u.sd.value = 7;
    // Checkboxes: any non-zero value is on, zero is off.
    params.Set(kParamShowMask, PF_Param_CHECKBOX).u.bd.value = 5;
    params.Set(kParamEnableBoxes, PF_Param_CHECKBOX).u.bd.value = 0;
    // Angles: 16.16 fixed-point degrees, not wrapped into one turn.
    params.Set(kParamHueCenter, PF_Param_ANGLE).u.ad.value = -90 * 65536;
    params.Set(kParamHatchAngle, PF_Param_ANGLE).u.ad.value = 450 * 65536;
    params.Set(kParamArrowAngle, PF_Param_ANGLE).u.ad.value = 32768;  // 0.5 degrees
    PF_ParamDef& key = params.Set(kParamKeyColor, PF_Param_COLOR);
    key.u.cd.value = PF_Pixel{0, 255, 128, 1};  // colours: the alpha byte is ignored

    RenderSettings s;
    ReadRenderSettings(nullptr, params.ptrs.data(), s);
    EXPECT_EQ(s.detectionMode, kModeLumaBright);
    EXPECT_EQ(s.topology, kTopologyDelaunay);
    EXPECT_EQ(s.threshold, static_cast<float>(0.1));
    EXPECT_EQ(s.maxBlobCount, 7);
    EXPECT_TRUE(s.showMask);
    EXPECT_FALSE(s.enableBoxes);
    EXPECT_EQ(s.hueCenter, -90.0f);
    EXPECT_EQ(s.hatchAngle, 450.0f);
    EXPECT_EQ(s.arrowAngle, 0.5f);
    EXPECT_EQ(s.keyColor.r, 1.0f);
    EXPECT_EQ(s.keyColor.g, 128.0f / 255.0f);
    EXPECT_EQ(s.keyColor.b, 1.0f / 255.0f);
    EXPECT_EQ(s.keyColor.a, 1.0f);
}

TEST(RenderSettings, LineAaQualityIsNeverRead) {
    ParamArray params;
    params.Set(kParamLineAaQuality, PF_Param_POPUP).u.pd.value = HostPopupValue(kLineAaBest);
    RenderSettings s;
    ReadRenderSettings(nullptr, params.ptrs.data(), s);
    EXPECT_EQ(s.lineAaQuality, kLineAaGood);
}

TEST(RenderSettings, TimeConversions) {
    struct Case {
        int32_t time, step;
        uint32_t scale;
        float seconds;
        int32_t frame;
    };
    const Case cases[] = {
        {350, 100, 1000, 0.35f, 3},     // three and a half steps
        {-350, 100, 1000, -0.35f, -3},  // truncation toward zero, not floor
        {350, 0, 0, 0.0f, 0},           // zero scale and step keep the defaults
        {3003, 1001, 30000, 3003.0f / 30000.0f, 3},
    };
    for (const Case& c : cases) {
        PF_InData in{};
        in.current_time = c.time;
        in.time_step = c.step;
        in.time_scale = c.scale;
        RenderSettings s;
        ReadRenderSettings(&in, nullptr, s);
        EXPECT_EQ(s.timeSeconds, c.seconds) << c.time;
        EXPECT_EQ(s.frameIndex, c.frame) << c.time;
    }
}

}  // namespace
}  // namespace vantrel
