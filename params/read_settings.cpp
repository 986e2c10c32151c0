#include "params/read_settings.h"

#include "params/param_index.h"
#include "params/param_table.h"

#include <cmath>

namespace vantrel {
namespace {

// What a pixel-sized row is multiplied by, per axis: the host's preview
// resolution (1 at full resolution), times frame height / 1080 when HUD
// Scale counts in pixels of a 1080-row frame (exactly 1 otherwise).
struct PreviewFactors {
    double x = 1.0;
    double y = 1.0;
    double design = 1.0;  // frame pixels per pixel of a 1080-row frame, at full resolution
};

// The frame height HUD Scale "Relative to 1080p" measures against.
constexpr double kDesignFrameHeight = 1080.0;

double AxisFactor(const PF_RationalScale& r) {
    if (r.num <= 0 || r.den == 0) return 1.0;
    return static_cast<double>(r.num) / static_cast<double>(r.den);
}

double LengthFactor(const PreviewFactors& preview) {
    return preview.x == preview.y ? preview.x : std::sqrt(preview.x * preview.y);
}

double FactorOf(PixelScale scale, const PreviewFactors& preview) {
    const double d = preview.design;
    switch (scale) {
        case PixelScale::kPixels:
            return LengthFactor(preview) * d;
        case PixelScale::kPixelsX:
            return preview.x * d;
        case PixelScale::kPixelsY:
            return preview.y * d;
        case PixelScale::kSquarePixels:
            return preview.x * preview.y * (d * d);
        case PixelScale::kNone:
            break;
    }
    return 1.0;
}

// True when the HUD Scale parameter asks for sizes relative to a 1080-row
// frame. Read ahead of the other rows: its row comes after the sizes it scales.
bool RelativeTo1080p(PF_ParamDef* const* params) {
    const PF_ParamDef* p = params[kParamHudScale];
    return p != nullptr && p->u.pd.value - 1 == kHudScaleRelative1080p;
}

// True when Area Units asks for percentages. Read ahead of the other rows:
// its row comes after the areas it switches.
bool AreaUnitsPercent(PF_ParamDef* const* params) {
    const PF_ParamDef* p = params[kParamAreaUnits];
    return p != nullptr && p->u.pd.value - 1 == kAreaUnitsPercent;
}

void ReadRow(const ParamRow& row, const PF_ParamDef& p, const PreviewFactors& preview,
             bool percentAreas, RenderSettings& settings) {
    const SettingsField& f = row.field;
    switch (row.kind) {
        case ParamKind::kPopup:
            settings.*f.integer = p.u.pd.value - 1;
            break;
        case ParamKind::kFloatSlider: {
            const double factor =
                percentAreas && row.followsAreaUnits ? 1.0 : FactorOf(row.scale, preview);
            const double value = p.u.fs_d.value;
            settings.*f.number = static_cast<float>(factor == 1.0 ? value : value * factor);
            break;
        }
        case ParamKind::kIntSlider:
            settings.*f.integer = p.u.sd.value;
            break;
        case ParamKind::kCheckbox:
            settings.*f.flag = p.u.bd.value != 0;
            break;
        case ParamKind::kAngle:
            settings.*f.number =
                static_cast<float>(static_cast<double>(p.u.ad.value) * (1.0 / 65536.0));
            break;
        case ParamKind::kColor: {
            const PF_Pixel& c = p.u.cd.value;
            ColorRGBA& color = settings.*f.color;
            color.r = static_cast<float>(c.red) / 255.0f;
            color.g = static_cast<float>(c.green) / 255.0f;
            color.b = static_cast<float>(c.blue) / 255.0f;
            color.a = 1.0f;
            break;
        }
        case ParamKind::kLayer:
        case ParamKind::kGroupStart:
        case ParamKind::kGroupEnd:
            break;
    }
}

}  // namespace

void ReadRenderSettings(const PF_InData* inData, PF_ParamDef* const* params,
                        RenderSettings& settings) {
    InitRenderSettings(settings);

    PreviewFactors preview;
    if (inData != nullptr) {
        preview.x = AxisFactor(inData->downsample_x);
        preview.y = AxisFactor(inData->downsample_y);
        if (inData->time_scale != 0) {
            settings.timeSeconds =
                static_cast<float>(inData->current_time) / static_cast<float>(inData->time_scale);
        }
        if (inData->time_step != 0) {
            settings.frameIndex = inData->current_time / inData->time_step;
        }
    }

    if (params == nullptr) return;
    if (RelativeTo1080p(params)) {
        if (inData != nullptr && inData->height > 0) {
            preview.design = static_cast<double>(inData->height) / kDesignFrameHeight;
        }
        settings.sizeFactor = static_cast<float>(LengthFactor(preview) * preview.design);
    }
    const bool percentAreas = AreaUnitsPercent(params);
    for (const ParamRow& row : kParamTable) {
        if (!row.read) continue;
        if (const PF_ParamDef* p = params[row.index]) {
            ReadRow(row, *p, preview, percentAreas, settings);
        }
    }
}

}  // namespace vantrel
