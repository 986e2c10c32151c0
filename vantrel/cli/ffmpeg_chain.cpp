// Sections:
//   values
//   chain

#include "vantrel/cli/ffmpeg_chain.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <regex>

#include "vantrel/common/cli_error.h"

#if VANTREL_WITH_FREI0R
#include "params/param_defs.h"
#endif

#if VANTREL_WITH_FREI0R
#include "frei0r/param_map.h"
#endif

namespace vantrel::cli {

// ---------------------------------------------------------------- values

namespace {

#if VANTREL_WITH_FREI0R

// The shortest text that reads back as v itself.
std::string Number(double v) {
    char text[40];
    // Seventeen significant digits are enough to tell any two doubles apart, so for a finite v the
    // loop ends with a text that reads back exactly even if no shorter one did. A value such as
    // 0.5 stops at the first pass.
    for (int digits = 1; digits <= 17; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, v);
        if (std::strtod(text, nullptr) == v) break;
    }
    return text;
}

// The 0..1 number the filter maps back onto exactly `value` (within the
// last few units of the nearest one).
double UnitFor(const ParamRow& row, double value) {
    const double range = static_cast<double>(row.validMax) - static_cast<double>(row.validMin);
    double u = (value - static_cast<double>(row.validMin)) / range;
    // A value outside the row's valid range is held to the nearest end, so the search below starts
    // within 0..1.
    u = u < 0.0 ? 0.0 : u > 1.0 ? 1.0 : u;
    double up = u;
    double down = u;
    // Rounding in the division can leave u a few representable numbers away from one that maps
    // back exactly. The first pass tests u itself, and the following seven test one neighbour
    // further up and down each time.
    for (int step = 0; step < 8; ++step) {
        if (frei0r::SliderValueFromUnit(row, up) == value) return up;
        if (frei0r::SliderValueFromUnit(row, down) == value) return down;
        // The targets 2.0 and -1.0 only give the direction. They lie beyond 0..1 so that a step is
        // still taken when u sits on either end.
        up = std::nextafter(up, 2.0);
        down = std::nextafter(down, -1.0);
    }
    // No neighbour gave the value back, so the plain estimate is returned and UnitText writes it
    // in full.
    return u;
}

// The shortest text of a 0..1 number the filter maps onto exactly `value`,
// else the text of the nearest number.
std::string UnitText(const ParamRow& row, double value) {
    const double u = UnitFor(row, value);
    char text[40];
    // Each text is judged by what the filter's mapping makes of it, not by whether it equals u, so
    // a rounded number is accepted as soon as it yields the same value. For u = 0.5 the first text
    // tried is "0.5".
    for (int digits = 1; digits <= 17; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, u);
        if (frei0r::SliderValueFromUnit(row, std::strtod(text, nullptr)) == value) return text;
    }
    return Number(u);
}

// One table row's value as FFmpeg's frei0r filter reads it.
std::string ParameterText(const ParamRow& row, const PF_ParamDef& value) {
    // The row's default is built in the same form as the value, so the slider and angle cases can
    // compare the two directly.
    const PF_ParamDef defaults = MakeParamDef(row);
    switch (row.kind) {
        case ParamKind::kCheckbox:
            return value.u.bd.value != 0 ? "y" : "n";
        case ParamKind::kPopup:
            return std::to_string(value.u.pd.value);
        case ParamKind::kColor: {
            char text[16];
            // Two hex digits for each channel: red 255, green 128, blue 0 gives 0xFF8000. That is
            // eight characters and the terminator, well within the buffer.
            std::snprintf(text, sizeof text, "0x%02X%02X%02X", value.u.cd.value.red,
                          value.u.cd.value.green, value.u.cd.value.blue);
            return text;
        }
        case ParamKind::kFloatSlider:
            // An untouched slider sends the filter's own default number and skips the search, so
            // the chain states the same default the filter starts from.
            if (value.u.fs_d.value == defaults.u.fs_d.value) {
                return Number(frei0r::UnitFromDefault(row));
            }
            return UnitText(row, value.u.fs_d.value);
        case ParamKind::kIntSlider:
            if (value.u.sd.value == defaults.u.sd.value)
                return Number(frei0r::UnitFromDefault(row));
            // An int of 32 bits converts to double without loss, so the exact comparisons in the
            // search hold for integer sliders too.
            return UnitText(row, static_cast<double>(value.u.sd.value));
        case ParamKind::kAngle: {
            if (value.u.ad.value == defaults.u.ad.value)
                return Number(frei0r::UnitFromDefault(row));
            // Angles are fixed point with 65536 units to the degree: 5898240 / 65536 = 90. The
            // result is then placed linearly between kAngleMin and kAngleMax, without the search
            // the sliders use.
            const double degrees = static_cast<double>(value.u.ad.value) / 65536.0;
            return Number((degrees - frei0r::kAngleMin) / (frei0r::kAngleMax - frei0r::kAngleMin));
        }
        default:
            // Other kinds have no text, but the caller still stores the empty string, which keeps
            // later parameters in their positions.
            return "";
    }
}

#endif

}  // namespace

// ---------------------------------------------------------------- chain

std::string FfmpegChain(const ParamTable& values, int width, int height) {
#if VANTREL_WITH_FREI0R
    // The filter's own parameters (no table row) at their defaults.
    auto defaults = std::make_unique<frei0r::Frei0rParams>();
    frei0r::InitFrei0rParams(*defaults);
    std::vector<std::string> texts;
    for (int i = 0; i < frei0r::kFrei0rParamCount; ++i) {
        const frei0r::Frei0rParamInfo& p = frei0r::kFrei0rParams[static_cast<std::size_t>(i)];
        // This row number marks a parameter that belongs to the filter alone. It must be caught
        // before p.row is used as an index below.
        if (p.row == kParamInputLayer) {
            const char* text = "";
            frei0r::GetFrei0rParam(*defaults, i, &text);
            texts.emplace_back(text != nullptr ? text : "");
        } else {
            const ParamRow& row = kParamTable[static_cast<std::size_t>(p.row)];
            // The same index picks the row and its value, so kParamTable and values.Values() must
            // keep the same order.
            texts.push_back(ParameterText(row, values.Values()[static_cast<std::size_t>(p.row)]));
        }
    }
    // An empty text at the end would end the list; those left out keep
    // their defaults, which is what they are.
    while (!texts.empty() && texts.back().empty()) texts.pop_back();
    std::string chain = "frei0r=filter_name=vantrel:filter_params=";
    // Position alone identifies a parameter, so an empty text in the middle still gets its
    // separators: "y", "" and "0.5" become "y||0.5".
    for (std::size_t i = 0; i < texts.size(); ++i) chain += (i == 0 ? "" : "|") + texts[i];
    if (width > 0 && height > 0 && width % kFfmpegRowPixels != 0) {
        // Rounds up to the next multiple of 16: for 854, (854 + 15) / 16 is 54 in whole numbers,
        // and 54 * 16 = 864. The chain pads to 864, filters, then crops back to 854 from the left
        // edge, where the picture was placed.
        const int padded = (width + kFfmpegRowPixels - 1) / kFfmpegRowPixels * kFfmpegRowPixels;
        chain = "pad=" + std::to_string(padded) + ":" + std::to_string(height) + ":0:0," + chain +
                ",crop=" + std::to_string(width) + ":" + std::to_string(height) + ":0:0";
    }
    return chain;
#else
    (void)values;
    (void)width;
    (void)height;
    throw InputError("--ffmpeg: this build has no frei0r filter (frei0r.h was not found)");
#endif
}

void ParseFrameSize(const std::string& text, int& width, int& height) {
    // The whole text must match, with no sign, space or leading zero, so "0x480" is refused. At
    // most six digits keeps each number to 999999, which std::stoi can always hold. On a mismatch
    // width and height are left untouched.
    static const std::regex pattern("([1-9][0-9]{0,5})x([1-9][0-9]{0,5})");
    std::smatch m;
    if (!std::regex_match(text, m, pattern)) {
        throw InputError("--size: expected WIDTHxHEIGHT (such as 854x480), got \"" + text + "\"");
    }
    width = std::stoi(m[1].str());
    height = std::stoi(m[2].str());
}

}  // namespace vantrel::cli
