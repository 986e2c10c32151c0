#include "params/param_defs.h"

#include <cmath>
#include <cstring>

namespace vantrel {

namespace {

void CopyName(char (&dest)[32], const char* name) {
    std::size_t n = std::strlen(name);
    if (n > sizeof dest - 1) n = sizeof dest - 1;
    std::memcpy(dest, name, n);
    dest[n] = 0;
}

// Whole degrees to the host's 16.16 fixed point.
PF_Fixed DegreesToFixed(float degrees) {
    return static_cast<PF_Fixed>(std::lround(degrees)) * 65536;
}

}  // namespace

PF_ParamDef MakeParamDef(const ParamRow& row) {
    PF_ParamDef def;
    std::memset(&def, 0, sizeof def);
    def.param_type = HostParamType(row.kind);
    CopyName(def.name, row.name);
    switch (row.kind) {
        case ParamKind::kPopup:
            def.u.pd.num_choices = row.numChoices;
            def.u.pd.default_value = static_cast<std::int16_t>(row.defaultValue);
            def.u.pd.value = def.u.pd.default_value;
            def.u.pd.u.namesptr = row.choices;
            break;
        case ParamKind::kColor:
            def.u.cd.default_value =
                PF_Pixel{255, row.defaultRed, row.defaultGreen, row.defaultBlue};
            def.u.cd.value = def.u.cd.default_value;
            break;
        case ParamKind::kAngle:
            def.u.ad.default_value = DegreesToFixed(row.defaultValue);
            def.u.ad.value = def.u.ad.default_value;
            break;
        case ParamKind::kFloatSlider:
            def.u.fs_d.valid_min = row.validMin;
            def.u.fs_d.valid_max = row.validMax;
            def.u.fs_d.slider_min = row.sliderMin;
            def.u.fs_d.slider_max = row.sliderMax;
            def.u.fs_d.default_value = row.defaultValue;
            def.u.fs_d.value = static_cast<double>(row.defaultValue);
            def.u.fs_d.precision = row.precision;
            break;
        case ParamKind::kIntSlider:
            def.u.sd.valid_min = static_cast<std::int32_t>(row.validMin);
            def.u.sd.valid_max = static_cast<std::int32_t>(row.validMax);
            def.u.sd.slider_min = static_cast<std::int32_t>(row.sliderMin);
            def.u.sd.slider_max = static_cast<std::int32_t>(row.sliderMax);
            def.u.sd.default_value = static_cast<std::int32_t>(row.defaultValue);
            def.u.sd.value = def.u.sd.default_value;
            break;
        case ParamKind::kCheckbox:
            def.u.bd.default_value = row.defaultValue != 0.0f ? 1 : 0;
            def.u.bd.value = def.u.bd.default_value;
            def.u.bd.u.nameptr = "";
            break;
        case ParamKind::kLayer:
            def.u.ld.dephault = PF_LayerDefault_NONE;
            break;
        case ParamKind::kGroupStart:
        case ParamKind::kGroupEnd:
            break;
    }
    def.uu.id = row.id;
    return def;
}

}  // namespace vantrel
