// The effect's parameters as a frei0r filter offers them, and their values
// turned into the host parameter records the settings reader takes.
//
// The frei0r parameters are the controls of kParamTable (its group markers
// left out) in registration order, with Frame Rate, which only this build
// has (frei0r hosts pass no frame rate), after the first 91: that is where
// the filter has always had it, and hosts store frei0r values by position,
// so controls added to the table later come after Frame Rate; Track File,
// also this build's own, sits after the five Tracking controls (index 97)
// for the same reason, and the controls added after it follow; Clean Plate,
// a path where the plug-in has a layer, sits after the 125 controls and the
// two parameters of this build's own there were when it came (index 127),
// and the controls added after it follow it in turn. Everything
// about a control comes from its table row; this file only decides how
// frei0r carries it:
//
//   checkbox        bool       [0, 0.5) off, [0.5, 1] on
//   colour          colour     red, green, blue 0..1, each to the nearest byte
//   popup           string     a choice's text (any case) or its number, 1-based
//   float slider    double     0..1 mapped linearly onto the valid range
//   integer slider  double     0..1 mapped linearly onto the valid range, rounded
//   angle           double     0..1 mapped linearly onto -360..360 degrees
//   Frame Rate      string     "auto", or "25", "29.97", "30000/1001"
//   Track File      string     a path; "" for none
//   Clean Plate     string     a path of a PNG image; "" for none (frei0r/plate_image.h)
//
// Names are the display names; a display name that two controls share is
// written "Group/Name" for both ("Center Markers/Line Thickness",
// "Connection Lines/Line Thickness"). Each explanation gives the group, the
// range and unit (or the choices) and the default. Names and explanations
// are built at compile time from the table, so they are static read-only
// text that every instance and thread may hand out.
//
// Values a host passes are never trusted: numbers outside 0..1 are clamped,
// NaN and unreadable strings give the default, out-of-range popup numbers
// are clamped to the choices, null pointers are ignored. An unreadable text
// (a popup's or Frame Rate's) is said on the instance's log, one line per
// parameter for the instance's life. (Checkbox and slider texts never reach
// the filter: hosts turn them into numbers, MLT reading "yes" as 0.)
//
// Hosts print values with six digits (Kdenlive, MLT project files), so a
// slider default like Box Padding's 1/3 comes back as 0.333333, a fraction
// of a pixel off. A number within kDefaultSnap of a slider's or angle's
// default is taken for the default itself; values further off keep their
// exact meaning, so saved projects render as they always did. What
// GetFrei0rParam reports is the value in effect, in frei0r terms (a popup
// reports its choice's text, a bad Frame Rate the default "auto").
//
// Settings: Frei0rParams holds, next to those frei0r values, the host
// parameter record of every table row (PF_ParamDef, as MakeParamDef makes
// it for registration) with its value field set from the frei0r value.
// FillRenderSettings hands those records to ReadRenderSettings, so the
// conversions from host values to RenderSettings are the same code the
// plug-in runs. A value that is set again exactly as the host last read it
// back keeps its record unchanged, so a default survives the round trip
// through a host's text exactly.
//
// Memory: one Frei0rParams record per instance (about 20 KB), no
// allocation. Cost: setting a value is a few comparisons; filling the
// settings is one pass over the table's records.
//
// Sections:
//   compile-time text
//   the parameter list
//   value conversions
//   instance values
#pragma once

#include "frei0r/frei0r_api.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "core/render_settings.h"
#include "frei0r/frame_clock.h"
#include "hostapi/host_interface.h"
#include "params/param_index.h"
#include "params/param_table.h"
#include "params/read_settings.h"

namespace vantrel::frei0r {

// ---------------------------------------------------------------- compile-time text

// Bytes of one parameter's explanation, terminator included.
inline constexpr std::size_t kExplanationCapacity = 480;

// A zero-terminated text of at most N - 1 characters, built in constexpr code.
template <std::size_t N>
struct FixedText {
    char text[N] = {};
    std::size_t size = 0;
    bool overflow = false;  // something did not fit

    constexpr void Put(char c) {
        if (size + 1 < N) {
            text[size++] = c;
        } else {
            overflow = true;
        }
    }
    constexpr void Append(const char* s) {
        for (; *s != 0; ++s) Put(*s);
    }
    constexpr void AppendInteger(std::int64_t v) {
        if (v < 0) {
            Put('-');
            v = -v;
        }
        char digits[20] = {};
        int n = 0;
        do {
            digits[n++] = static_cast<char>('0' + v % 10);
            v /= 10;
        } while (v > 0);
        while (n > 0) Put(digits[--n]);
    }
    // v rounded to `decimals` places (half away from zero), trailing zeros
    // of the fraction dropped.
    constexpr void AppendNumber(double v, int decimals) {
        std::int64_t scale = 1;
        for (int i = 0; i < decimals; ++i) scale *= 10;
        const double scaled = v * static_cast<double>(scale);
        const std::int64_t r = scaled < 0.0 ? -static_cast<std::int64_t>(-scaled + 0.5)
                                            : static_cast<std::int64_t>(scaled + 0.5);
        const std::int64_t magnitude = r < 0 ? -r : r;
        if (r < 0) Put('-');
        AppendInteger(magnitude / scale);
        std::int64_t fraction = magnitude % scale;
        int places = decimals;
        while (places > 0 && fraction % 10 == 0) {
            fraction /= 10;
            --places;
        }
        if (places == 0) return;
        Put('.');
        char digits[20] = {};
        for (int i = places - 1; i >= 0; --i) {
            digits[i] = static_cast<char>('0' + fraction % 10);
            fraction /= 10;
        }
        for (int i = 0; i < places; ++i) Put(digits[i]);
    }
    constexpr const char* c_str() const { return text; }
};

// ---------------------------------------------------------------- the parameter list

// Controls of the table: every row but the layer and the group markers.
constexpr int CountTableControls() {
    int n = 0;
    for (const ParamRow& r : kParamTable) {
        n += r.kind != ParamKind::kLayer && r.kind != ParamKind::kGroupStart &&
                     r.kind != ParamKind::kGroupEnd
                 ? 1
                 : 0;
    }
    return n;
}

inline constexpr int kFrei0rControlCount = CountTableControls();
inline constexpr int kFrei0rFrameRate = 91;  // index of Frame Rate, after the first 91 controls
// Index of Track File: after the 96 controls there were when it came (the
// first 91, Frame Rate, the five Tracking controls); later controls follow
// it, so values hosts saved by position keep their places.
inline constexpr int kFrei0rTrackFile = 97;
// Index of Clean Plate: after the 127 parameters there were when it came
// (125 controls, Frame Rate, Track File); later controls follow it.
inline constexpr int kFrei0rCleanPlate = 127;
inline constexpr int kFrei0rParamCount =
    kFrei0rControlCount + 3;  // controls, Frame Rate, Track File, Clean Plate

// True for the parameters only the frei0r filter has (no table row).
constexpr bool IsFrei0rOwnParam(int index) {
    return index == kFrei0rFrameRate || index == kFrei0rTrackFile || index == kFrei0rCleanPlate;
}
static_assert(kFrei0rControlCount >= kFrei0rFrameRate, "Frame Rate follows the first 91 controls");
static_assert(kFrei0rControlCount >= kFrei0rTrackFile - 1,
              "Track File follows the first 96 controls and Frame Rate");
static_assert(kFrei0rControlCount >= kFrei0rCleanPlate - 2,
              "Clean Plate follows the first 125 controls, Frame Rate and Track File");

// The angle range frei0r's 0..1 is mapped onto, degrees.
inline constexpr double kAngleMin = -360.0;
inline constexpr double kAngleMax = 360.0;

// Default of Frame Rate.
inline constexpr const char* kDefaultFrameRateText = "auto";

struct Frei0rParamInfo {
    std::int32_t row = kParamInputLayer;  // the table row; kParamInputLayer for Frame Rate
    int type = F0R_PARAM_DOUBLE;          // F0R_PARAM_BOOL, _DOUBLE, _COLOR or _STRING
    FixedText<48> name;                   // display name, "Group/Name" when shared
    FixedText<kExplanationCapacity> explanation;  // group, description, range and unit or choices, default
};

namespace param_map_detail {

constexpr bool IsControl(const ParamRow& r) {
    return r.kind != ParamKind::kLayer && r.kind != ParamKind::kGroupStart &&
           r.kind != ParamKind::kGroupEnd;
}

constexpr bool SameText(const char* a, const char* b) {
    for (; *a != 0 && *a == *b; ++a, ++b) {
    }
    return *a == *b;
}

constexpr int Frei0rType(ParamKind kind) {
    switch (kind) {
        case ParamKind::kCheckbox:
            return F0R_PARAM_BOOL;
        case ParamKind::kColor:
            return F0R_PARAM_COLOR;
        case ParamKind::kPopup:
            return F0R_PARAM_STRING;
        default:
            return F0R_PARAM_DOUBLE;
    }
}

constexpr bool NameShared(const ParamRow& row) {
    int count = 0;
    for (const ParamRow& r : kParamTable) {
        if (IsControl(r) && SameText(r.name, row.name)) ++count;
    }
    return count > 1;
}

constexpr void AppendChoice(FixedText<kExplanationCapacity>& t, const char* choices, int choice) {
    int i = 1;
    for (const char* c = choices; *c != 0; ++c) {
        if (*c == '|') {
            ++i;
        } else if (i == choice) {
            t.Put(*c);
        }
    }
}

constexpr FixedText<kExplanationCapacity> Explanation(const ParamRow& r) {
    FixedText<kExplanationCapacity> t;
    t.Append(r.group);
    t.Append(": ");
    if (r.description[0] != 0) {
        t.Append(r.description);
        t.Append("; ");
    }
    switch (r.kind) {
        case ParamKind::kFloatSlider:
        case ParamKind::kIntSlider: {
            const int decimals = r.kind == ParamKind::kFloatSlider ? r.precision : 0;
            t.AppendNumber(r.validMin, decimals);
            t.Append(" to ");
            t.AppendNumber(r.validMax, decimals);
            t.Append(" (");
            t.Append(r.unit);
            if (r.kind == ParamKind::kIntSlider) t.Append(", whole numbers");
            t.Append("), mapped linearly from 0..1");
            if (r.kind == ParamKind::kIntSlider) t.Append(" and rounded");
            t.Append("; default ");
            t.AppendNumber(r.defaultValue, decimals);
            break;
        }
        case ParamKind::kAngle:
            t.AppendNumber(kAngleMin, 0);
            t.Append(" to ");
            t.AppendNumber(kAngleMax, 0);
            t.Append(" (");
            t.Append(r.unit);
            t.Append("), mapped linearly from 0..1; default ");
            t.AppendNumber(r.defaultValue, 0);
            break;
        case ParamKind::kCheckbox:
            t.Append("on or off; default ");
            t.Append(r.defaultValue != 0.0f ? "on" : "off");
            break;
        case ParamKind::kColor:
            t.Append("colour; default red ");
            t.AppendInteger(r.defaultRed);
            t.Append(", green ");
            t.AppendInteger(r.defaultGreen);
            t.Append(", blue ");
            t.AppendInteger(r.defaultBlue);
            break;
        case ParamKind::kPopup:
            t.Append("one of ");
            t.Append(r.choices);
            t.Append(" (any case), or its number 1 to ");
            t.AppendInteger(r.numChoices);
            t.Append("; default ");
            AppendChoice(t, r.choices, static_cast<int>(r.defaultValue));
            if (!r.read) {
                t.Append(
                    "; kept for parity with the effect's other host, it does not change "
                    "the picture");
            }
            break;
        default:
            break;
    }
    return t;
}

constexpr std::array<Frei0rParamInfo, kFrei0rParamCount> BuildParams() {
    std::array<Frei0rParamInfo, kFrei0rParamCount> list{};
    int n = 0;
    for (const ParamRow& r : kParamTable) {
        if (!IsControl(r)) continue;
        if (n == kFrei0rFrameRate) ++n;
        if (n == kFrei0rTrackFile) ++n;
        if (n == kFrei0rCleanPlate) ++n;
        Frei0rParamInfo& p = list[static_cast<std::size_t>(n++)];
        p.row = r.index;
        p.type = Frei0rType(r.kind);
        if (NameShared(r)) {
            p.name.Append(r.group);
            p.name.Put('/');
        }
        p.name.Append(r.name);
        p.explanation = Explanation(r);
    }
    Frei0rParamInfo& rate = list[kFrei0rFrameRate];
    rate.row = kParamInputLayer;
    rate.type = F0R_PARAM_STRING;
    rate.name.Append("Frame Rate");
    rate.explanation.Append(
        "Frames per second of the clip, for telling consecutive frames from skips: auto learns "
        "the frame step from the first two frames one frame apart at a common rate (23.976 to "
        "240); a number (12.5, 29.97) or a ratio (30000/1001) above 0 and at most 1000 accepts "
        "steps of that rate only; default ");
    rate.explanation.Append(kDefaultFrameRateText);
    Frei0rParamInfo& tracks = list[kFrei0rTrackFile];
    tracks.row = kParamInputLayer;
    tracks.type = F0R_PARAM_STRING;
    tracks.name.Append("Track File");
    tracks.explanation.Append(
        "Path of a track file (vantrel track) made with the same detection and tracking "
        "settings: with Track Mode Persistent every frame takes its ids from it, also after a "
        "seek; empty (the default): the states are stepped while frames arrive in order and "
        "start afresh at a seek");
    Frei0rParamInfo& plate = list[kFrei0rCleanPlate];
    plate.row = kParamInputLayer;
    plate.type = F0R_PARAM_STRING;
    plate.name.Append("Clean Plate");
    plate.explanation.Append(
        "Background: path of a PNG image (the only format this filter reads) of the background "
        "without the objects, which Detection Mode Background subtracts instead of the learned "
        "background, stretched to the frame (nearest pixel) when its size differs; every frame "
        "is then detected against it alone, also after a seek; empty (the default) or a file "
        "that cannot be read: the background is learned");
    return list;
}

}  // namespace param_map_detail

inline constexpr std::array<Frei0rParamInfo, kFrei0rParamCount> kFrei0rParams =
    param_map_detail::BuildParams();

namespace param_map_detail {

constexpr bool TextsFit() {
    for (const Frei0rParamInfo& p : kFrei0rParams) {
        if (p.name.overflow || p.explanation.overflow || p.name.size == 0) return false;
    }
    return true;
}

constexpr bool NamesUnique() {
    for (std::size_t i = 0; i < kFrei0rParams.size(); ++i) {
        for (std::size_t j = i + 1; j < kFrei0rParams.size(); ++j) {
            if (SameText(kFrei0rParams[i].name.c_str(), kFrei0rParams[j].name.c_str())) {
                return false;
            }
        }
    }
    return true;
}

static_assert(TextsFit(), "a frei0r parameter name or explanation does not fit its buffer");
static_assert(NamesUnique(), "two frei0r parameters have the same name");

}  // namespace param_map_detail

// ---------------------------------------------------------------- value conversions

// frei0r's 0..1 onto a float slider's valid range (NaN-free input expected:
// v already in 0..1). Values within rounding noise of 0 become 0.
double SliderValueFromUnit(const ParamRow& row, double v);

// The same for integer sliders, rounded half away from zero and kept in range.
std::int32_t IntSliderValueFromUnit(const ParamRow& row, double v);

// frei0r's 0..1 onto -360..360 degrees in the host's 16.16 fixed point.
PF_Fixed AngleFromUnit(double v);

// A slider's or angle's default as frei0r's 0..1.
double UnitFromDefault(const ParamRow& row);

// The 1-based choice a popup text names: a choice's text compared without
// regard to case, or a whole number clamped to 1..numChoices; surrounding
// spaces ignored. 0 when the text names nothing.
std::int32_t PopupChoiceFromText(const ParamRow& row, const char* text);

// ---------------------------------------------------------------- instance values

inline constexpr std::size_t kTextCapacity = 40;  // bytes, terminator included

// One frei0r parameter's value as the host reads it back.
struct Frei0rValue {
    double number = 0.0;                        // bool and double parameters: 0..1
    f0r_param_color_t color{0.0f, 0.0f, 0.0f};  // colour parameters: 0..1 each
    char text[kTextCapacity] = {};              // string parameters: choice text or rate
};

// How close to a default (in frei0r's 0..1) a number is taken for it: more
// than six printed digits lose, less than any step a slider offers.
inline constexpr double kDefaultSnap = 1e-6;

inline constexpr std::size_t kTrackFileCapacity = 4096;  // bytes of the Track File path

struct Frei0rParams {
    std::array<Frei0rValue, kFrei0rParamCount> values;  // as GetFrei0rParam reports them
    char trackFile[kTrackFileCapacity] = {};            // Track File; "" for none
    char cleanPlate[kTrackFileCapacity] = {};           // Clean Plate; "" for none
    std::array<PF_ParamDef, kParamCount> records;       // host records by table index
    FrameRateSetting frameRate;                         // Frame Rate in effect
    std::array<bool, kFrei0rParamCount> warned{};       // an unreadable text has been said
    std::FILE* log = stderr;                            // where unreadable texts are said
};

// Every parameter at its default.
void InitFrei0rParams(Frei0rParams& params);

// f0r_set_param_value: param points at a double, an f0r_param_color_t or a
// char* by the parameter's type. Null pointers and bad indices are ignored.
void SetFrei0rParam(Frei0rParams& params, int index, const void* param);

// f0r_get_param_value into the same kinds of storage. A string parameter
// gets a pointer to text inside params, valid until the next set.
void GetFrei0rParam(const Frei0rParams& params, int index, void* param);

// The render settings for a frame of width x height at `time`, through
// ReadRenderSettings (a frei0r frame is always the clip at full resolution:
// HUD Scale "Relative to 1080p" measures its height).
void FillRenderSettings(const Frei0rParams& params, const FrameTime& time, std::int32_t width,
                        std::int32_t height, RenderSettings& settings);

}  // namespace vantrel::frei0r
