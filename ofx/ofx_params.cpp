/*
 * Turns the parameter table into OpenFX parameters, and their values back into render settings.
 * DefineParameters declares and describes the rows, FetchParamHandles looks them up by the same
 * script names, and ReadSettingsAt reads them into the other host's parameter records and hands
 * those to ReadRenderSettings. Handles and records are found by a row's index, not by its place in
 * the table. Where the two hosts count differently, DescribeRow converts one way and ReadValue the
 * other, so the two must change together. The suites must have been fetched first, since they are
 * used without a check.
 */
#include "ofx/ofx_params.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "hostapi/host_interface.h"
#include "ofx/ofx_host.h"
#include "ofxapi/ofx_names.h"
#include "ofxapi/ofx_status.h"
#include "params/param_defs.h"
#include "params/param_index.h"
#include "params/read_settings.h"

namespace vantrel::ofx {

namespace {

// The group a row sits in, as its parent's script name ("" at the root).
const char* ParentOf(const ParamRow& row) {
    // Group starts are put at the root themselves, so groups are not nested.
    if (row.kind == ParamKind::kGroupStart || row.group[0] == 0) return "";
    for (const ParamRow& r : kParamTable) {
        if (r.kind == ParamKind::kGroupStart && std::strcmp(r.group, row.group) == 0) {
            return kScriptNames[static_cast<std::size_t>(r.index)].text;
        }
    }
    return "";
}

// A vertical offset in the frame: the table counts it downwards, as the
// other host's rows run; OpenFX's y axis points up, so its value is negated
// both ways (ranges and default mirrored, "up" and "down" swapped in the hint).
bool FlipsY(const ParamRow& row) {
    // The negative minimum tells an offset from a size: a range that starts at 0 has no direction
    // and is not mirrored.
    return row.kind == ParamKind::kFloatSlider && row.scale == PixelScale::kPixelsY &&
           row.validMin < 0.0f;
}

// Works in one pass, so a word just swapped is not swapped back as it would be by two replacements
// in turn: "move down, not up" becomes "move up, not down".
std::string SwapUpAndDown(const char* text) {
    std::string out;
    for (const char* c = text; *c != 0;) {
        if (std::strncmp(c, "down", 4) == 0) {
            out += "up";
            c += 4;
        } else if (std::strncmp(c, "up", 2) == 0) {
            out += "down";
            c += 2;
        } else {
            out += *c++;
        }
    }
    return out;
}

// The hint of a row: its description (label strings live as long as the
// binary, so the swapped ones are made once and kept).
const char* HintOf(const ParamRow& row) {
    // Built on the first call and const afterwards, so the c_str pointers stay valid. Entries are
    // placed by row index, which must therefore be below the table's size.
    static const auto hints = [] {
        std::array<std::string, kParamTable.size()> h;
        for (const ParamRow& r : kParamTable) {
            h[static_cast<std::size_t>(r.index)] =
                FlipsY(r) ? SwapUpAndDown(r.description) : std::string(r.description);
        }
        return h;
    }();
    return hints[static_cast<std::size_t>(row.index)].c_str();
}

// Null means the kind has no OpenFX parameter; defining and fetching both skip such rows. The type
// chosen here also fixes which C types ReadValue must pass to the host.
const char* TypeOf(ParamKind kind) {
    switch (kind) {
        case ParamKind::kGroupStart:
            return kOfxParamTypeGroup;
        case ParamKind::kPopup:
            return kOfxParamTypeChoice;
        case ParamKind::kColor:
            return kOfxParamTypeRGB;
        case ParamKind::kAngle:
        case ParamKind::kFloatSlider:
            return kOfxParamTypeDouble;
        case ParamKind::kIntSlider:
            return kOfxParamTypeInteger;
        case ParamKind::kCheckbox:
            return kOfxParamTypeBoolean;
        case ParamKind::kLayer:
        case ParamKind::kGroupEnd:
            break;
    }
    return nullptr;
}

void DescribeRow(const OfxPropertySuiteV1& p, OfxPropertySetHandle props, const ParamRow& row) {
    const char* script = kScriptNames[static_cast<std::size_t>(row.index)].text;
    p.propSetString(props, kOfxPropLabel, 0, row.name);
    p.propSetString(props, kOfxParamPropScriptName, 0, script);
    if (row.description[0] != 0) p.propSetString(props, kOfxParamPropHint, 0, HintOf(row));
    p.propSetString(props, kOfxParamPropParent, 0, ParentOf(row));
    switch (row.kind) {
        case ParamKind::kGroupStart:
            // The group starts out closed. It has no value, so it returns before the default and
            // the animation flag.
            p.propSetInt(props, kOfxParamPropGroupOpen, 0, 0);
            return;
        case ParamKind::kPopup: {
            std::int32_t i = 0;
            for (const ChoiceText* c = row.choiceList; i < row.numChoices; ++c, ++i) {
                p.propSetString(props, kOfxParamPropChoiceOption, i, c->text);
            }
            // The table counts choices from 1 and OpenFX from 0: default 3 is sent as 2. ReadValue
            // adds the 1 back.
            p.propSetInt(props, kOfxParamPropDefault, 0, static_cast<int>(row.defaultValue) - 1);
            break;
        }
        case ParamKind::kColor:
            // OpenFX colours run from 0 to 1, the table's from 0 to 255: 51 is sent as 0.2.
            p.propSetDouble(props, kOfxParamPropDefault, 0, row.defaultRed / 255.0);
            p.propSetDouble(props, kOfxParamPropDefault, 1, row.defaultGreen / 255.0);
            p.propSetDouble(props, kOfxParamPropDefault, 2, row.defaultBlue / 255.0);
            break;
        case ParamKind::kAngle:
            p.propSetString(props, kOfxParamPropDoubleType, 0, kOfxParamDoubleTypeAngle);
            p.propSetDouble(props, kOfxParamPropDefault, 0, row.defaultValue);
            p.propSetDouble(props, kOfxParamPropMin, 0, -36000.0);
            p.propSetDouble(props, kOfxParamPropMax, 0, 36000.0);
            p.propSetDouble(props, kOfxParamPropDisplayMin, 0, -180.0);
            p.propSetDouble(props, kOfxParamPropDisplayMax, 0, 360.0);
            p.propSetInt(props, kOfxParamPropDigits, 0, 0);
            break;
        case ParamKind::kFloatSlider:
            // Plain doubles: the pixel-sized ones follow the render scale
            // through the settings reader, not the host's coordinate types.
            p.propSetString(props, kOfxParamPropDoubleType, 0, kOfxParamDoubleTypePlain);
            if (FlipsY(row)) {
                // Negating reverses the order, so a minimum comes from the table's maximum and the
                // other way round: a valid range of -100 to 50 becomes -50 to 100.
                p.propSetDouble(props, kOfxParamPropDefault, 0, -row.defaultValue);
                p.propSetDouble(props, kOfxParamPropMin, 0, -row.validMax);
                p.propSetDouble(props, kOfxParamPropMax, 0, -row.validMin);
                p.propSetDouble(props, kOfxParamPropDisplayMin, 0, -row.sliderMax);
                p.propSetDouble(props, kOfxParamPropDisplayMax, 0, -row.sliderMin);
            } else {
                p.propSetDouble(props, kOfxParamPropDefault, 0, row.defaultValue);
                p.propSetDouble(props, kOfxParamPropMin, 0, row.validMin);
                p.propSetDouble(props, kOfxParamPropMax, 0, row.validMax);
                p.propSetDouble(props, kOfxParamPropDisplayMin, 0, row.sliderMin);
                p.propSetDouble(props, kOfxParamPropDisplayMax, 0, row.sliderMax);
            }
            p.propSetInt(props, kOfxParamPropDigits, 0, row.precision);
            // One step in the last shown digit: precision 2 gives 0.01.
            p.propSetDouble(props, kOfxParamPropIncrement, 0, std::pow(10.0, -row.precision));
            break;
        case ParamKind::kIntSlider:
            p.propSetInt(props, kOfxParamPropDefault, 0, static_cast<int>(row.defaultValue));
            p.propSetInt(props, kOfxParamPropMin, 0, static_cast<int>(row.validMin));
            p.propSetInt(props, kOfxParamPropMax, 0, static_cast<int>(row.validMax));
            p.propSetInt(props, kOfxParamPropDisplayMin, 0, static_cast<int>(row.sliderMin));
            p.propSetInt(props, kOfxParamPropDisplayMax, 0, static_cast<int>(row.sliderMax));
            break;
        case ParamKind::kCheckbox:
            p.propSetInt(props, kOfxParamPropDefault, 0, row.defaultValue != 0.0f ? 1 : 0);
            break;
        case ParamKind::kLayer:
        case ParamKind::kGroupEnd:
            return;
    }
    p.propSetInt(props, kOfxParamPropAnimates, 0, 1);
}

std::uint8_t ColourByte(double v) {
    // Written as a negated test so that NaN also ends up at 0.
    if (!(v > 0.0)) return 0;
    if (v >= 1.0) return 255;
    // Rounds to nearest: 0.5 is 127.5 and gives 128.
    return static_cast<std::uint8_t>(std::lround(v * 255.0));
}

// A scale as the other host's downsample fraction (exact for the binary
// fractions proxy renders use).
PF_RationalScale DownsampleOf(double scale) {
    constexpr double kDen = 16777216.0;
    // Zero, negative, NaN and full or larger scales are all treated as no downsampling.
    if (!(scale > 0.0) || scale >= 1.0) return PF_RationalScale{1, 1};
    // The denominator is 2 to the power 24, so a half gives 8388608 / 16777216 without rounding.
    return PF_RationalScale{static_cast<std::int32_t>(std::llround(scale * kDen)),
                            static_cast<std::uint32_t>(kDen)};
}

// One row's value at `time` into its value record (left at the default
// when the host does not answer).
void ReadValue(OfxParamHandle h, double time, const ParamRow& row, PF_ParamDef& def) {
    // The host writes through variable arguments that carry no type, so a case must pass pointers
    // of the right type and number: one int for choices, whole numbers and checkboxes, one double
    // for angles and sliders, three doubles for colours.
    const OfxParameterSuiteV1& s = *Suites().params;
    switch (row.kind) {
        case ParamKind::kPopup: {
            int v = 0;
            // An index outside the list keeps the default instead of being clamped to a
            // neighbouring choice.
            if (s.paramGetValueAtTime(h, time, &v) == kOfxStatOK && v >= 0 && v < row.numChoices) {
                def.u.pd.value = static_cast<std::int16_t>(v + 1);
            }
            break;
        }
        case ParamKind::kColor: {
            double r = 0, g = 0, b = 0;
            if (s.paramGetValueAtTime(h, time, &r, &g, &b) == kOfxStatOK) {
                def.u.cd.value.red = ColourByte(r);
                def.u.cd.value.green = ColourByte(g);
                def.u.cd.value.blue = ColourByte(b);
            }
            break;
        }
        case ParamKind::kAngle: {
            double v = 0;
            // NaN and infinity keep the default; clamp would let NaN through to the integer
            // conversion.
            if (s.paramGetValueAtTime(h, time, &v) == kOfxStatOK && std::isfinite(v)) {
                // 16.16 fixed point, 65536 to a degree: 90 becomes 5898240. The limit of 32000
                // gives 2097152000, which still fits a signed 32-bit value.
                def.u.ad.value =
                    static_cast<PF_Fixed>(std::llround(std::clamp(v, -32000.0, 32000.0) * 65536.0));
            }
            break;
        }
        case ParamKind::kFloatSlider: {
            double v = 0;
            if (s.paramGetValueAtTime(h, time, &v) == kOfxStatOK && std::isfinite(v)) {
                // Turned back before the clamp, because validMin and validMax count downwards as
                // the table does: 30 from the host becomes -30.
                if (FlipsY(row)) v = -v;
                def.u.fs_d.value = std::clamp(v, static_cast<double>(row.validMin),
                                              static_cast<double>(row.validMax));
            }
            break;
        }
        case ParamKind::kIntSlider: {
            int v = 0;
            if (s.paramGetValueAtTime(h, time, &v) == kOfxStatOK) {
                def.u.sd.value =
                    std::clamp<std::int32_t>(v, static_cast<std::int32_t>(row.validMin),
                                             static_cast<std::int32_t>(row.validMax));
            }
            break;
        }
        case ParamKind::kCheckbox: {
            int v = 0;
            if (s.paramGetValueAtTime(h, time, &v) == kOfxStatOK) def.u.bd.value = v != 0 ? 1 : 0;
            break;
        }
        case ParamKind::kLayer:
        case ParamKind::kGroupStart:
        case ParamKind::kGroupEnd:
            break;
    }
}

}  // namespace

OfxStatus DefineParameters(OfxParamSetHandle paramSet) {
    const HostSuites& s = Suites();
    for (const ParamRow& row : kParamTable) {
        const char* type = TypeOf(row.kind);
        if (type == nullptr) continue;
        OfxPropertySetHandle props = nullptr;
        const char* script = kScriptNames[static_cast<std::size_t>(row.index)].text;
        const OfxStatus st = s.params->paramDefine(paramSet, type, script, &props);
        // A type the host refuses costs that one parameter and not the whole effect: when its
        // lookup later fails, the handle stays null and ReadSettingsAt keeps the table's default.
        // Other errors end the loop with the earlier parameters already defined.
        if (st == kOfxStatErrUnsupported || st == kOfxStatErrUnknown) continue;
        if (st != kOfxStatOK) return st;
        if (props != nullptr) DescribeRow(*s.props, props, row);
    }
    return kOfxStatOK;
}

OfxStatus FetchParamHandles(OfxParamSetHandle paramSet, ParamHandles& handles) {
    const HostSuites& s = Suites();
    // Clears what an earlier fetch left, so a null handle marks a row that has no value parameter
    // or that the host did not find.
    handles.fill(nullptr);
    for (const ParamRow& row : kParamTable) {
        if (TypeOf(row.kind) == nullptr || row.kind == ParamKind::kGroupStart) continue;
        OfxParamHandle h = nullptr;
        const char* script = kScriptNames[static_cast<std::size_t>(row.index)].text;
        if (s.params->paramGetHandle(paramSet, script, &h, nullptr) == kOfxStatOK) {
            handles[static_cast<std::size_t>(row.index)] = h;
        }
    }
    // A missing handle is not an error, so the status is OK whatever the lookups gave.
    return kOfxStatOK;
}

void RateOf(double fps, std::int32_t& num, std::int32_t& den) {
    // The answer for zero, negative, NaN or too large rates. The cap of 100000 keeps the products
    // by 1001 and 1000 below well inside 32 bits.
    num = 24;
    den = 1;
    if (!(fps > 0.0) || fps > 100000.0) return;
    // Whole rates are tested first because they would pass the 1001 test as well: 25 * 1001 is
    // 25025.
    if (std::fabs(fps - std::round(fps)) < 1e-6) {
        num = static_cast<std::int32_t>(std::lround(fps));
        return;
    }
    const double ntsc = fps * 1001.0;
    // Catches whole numbers over 1001: 24000 / 1001 comes back as 24000. A rate given as 23.976
    // makes 23999.976, too far from whole, and ends up as 23976 / 1000.
    if (std::fabs(ntsc - std::round(ntsc)) < 1e-3) {
        num = static_cast<std::int32_t>(std::lround(ntsc));
        den = 1001;
        return;
    }
    // Other rates are kept to three decimals: 12.5 becomes 12500 / 1000.
    num = static_cast<std::int32_t>(std::lround(fps * 1000.0));
    den = 1000;
}

void ReadSettingsAt(const ParamHandles& handles, const RenderPlace& place,
                    RenderSettings& settings) {
    // The entries point into values, so both arrays must live until ReadRenderSettings returns.
    std::array<PF_ParamDef, kParamCount> values;
    std::array<PF_ParamDef*, kParamCount> entries{};
    for (const ParamRow& row : kParamTable) {
        const std::size_t i = static_cast<std::size_t>(row.index);
        values[i] = MakeParamDef(row);
        // The input layer's entry stays null. Other rows without a handle still get an entry,
        // holding the record MakeParamDef made from the table.
        if (row.index == kParamInputLayer) continue;
        entries[i] = &values[i];
        if (handles[i] != nullptr) ReadValue(handles[i], place.time, row, values[i]);
    }
    PF_InData inData{};
    // Rounds to the nearest frame, halves upwards: 9.5 becomes 10. The parameters above are read
    // at the unrounded time.
    const double frame = std::floor(place.time + 0.5);
    // A frame lasts rateDen ticks at rateNum ticks a second: frame 10 at 24000 / 1001 is tick
    // 10010, and dividing by the step of 1001 gives 10 again. Frames before 0 become tick 0, and
    // the upper limit keeps the cast within a signed 32-bit value.
    const double ticks = std::clamp(frame * place.rateDen, 0.0, 2147483647.0);
    inData.current_time = static_cast<std::int32_t>(ticks);
    inData.time_step = place.rateDen;
    inData.time_scale = static_cast<std::uint32_t>(place.rateNum);
    inData.height = place.fullHeight;
    inData.downsample_x = DownsampleOf(place.scaleX);
    inData.downsample_y = DownsampleOf(place.scaleY);
    ReadRenderSettings(&inData, entries.data(), settings);
}

}  // namespace vantrel::ofx
