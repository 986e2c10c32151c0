// Sections:
//   Value conversions ..... SliderValueFromUnit, IntSliderValueFromUnit, AngleFromUnit,
//                           UnitFromDefault, PopupChoiceFromText
//   Instance values ....... InitFrei0rParams, SetFrei0rParam, GetFrei0rParam
//   Settings .............. FillRenderSettings

#include "frei0r/param_map.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/numeric.h"
#include "params/param_defs.h"

namespace vantrel::frei0r {

namespace {

// For table controls only: the parameters without a row (Frame Rate, Track File, Clean Plate)
// carry kParamInputLayer and would give the layer's row, so callers sort those indices out first.
// The index is not checked here.
const ParamRow& RowOf(int index) {
    return kParamTable[static_cast<std::size_t>(
        kFrei0rParams[static_cast<std::size_t>(index)].row)];
}

// NaN-safe clamp to 0..1; NaN gives `fallback`.
double ClampUnit(double v, double fallback) {
    // NaN compares false with everything, so without this test it would slip past both bounds
    // below and be returned as it is.
    if (std::isnan(v)) return fallback;
    if (v < 0.0) return 0.0;
    if (v > 1.0) return 1.0;
    return v;
}

// Works on ASCII letters alone and ignores the locale; all other bytes, such as those of UTF-8
// text, come back unchanged and so have to match exactly.
char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Copies at most kTextCapacity - 1 bytes of [begin, end).
void StoreText(char (&dest)[kTextCapacity], const char* begin, const char* end) {
    std::size_t n = static_cast<std::size_t>(end - begin);
    // Longer text is cut without notice, which leaves room for the terminator written below.
    if (n > kTextCapacity - 1) n = kTextCapacity - 1;
    std::memcpy(dest, begin, n);
    dest[n] = 0;
}

// The text of a popup's 1-based choice.
void StoreChoice(char (&dest)[kTextCapacity], const ParamRow& row, std::int32_t choice) {
    const char* begin = row.choices;
    // Each round skips one choice and its bar: for choice 3 of "A|B|C" it passes "A|" and then
    // "B|". A number past the last choice stops at the terminator and stores an empty text; a
    // number below 1 gives the first choice.
    for (std::int32_t i = 1; i < choice && *begin != 0; ++i) {
        while (*begin != 0 && *begin != '|') ++begin;
        if (*begin == '|') ++begin;
    }
    const char* end = begin;
    while (*end != 0 && *end != '|') ++end;
    StoreText(dest, begin, end);
}

void StoreCString(char (&dest)[kTextCapacity], const char* text) {
    StoreText(dest, text, text + std::strlen(text));
}

// A Frame Rate setting in its canonical text: "auto", "25" or "30000/1001".
void StoreRate(char (&dest)[kTextCapacity], const FrameRateSetting& setting) {
    if (setting.automatic) {
        StoreCString(dest, "auto");
        return;
    }
    // The buffer is as large as dest, so StoreCString has nothing left to cut.
    FixedText<kTextCapacity> t;
    t.AppendInteger(setting.rate.num);
    // A whole rate is written without its denominator: 25 over 1 becomes "25", while 30000 over
    // 1001 keeps both parts.
    if (setting.rate.den != 1) {
        t.Put('/');
        t.AppendInteger(setting.rate.den);
    }
    StoreCString(dest, t.c_str());
}

// The value field of a table row's record, from a frei0r value.
void ApplyNumber(PF_ParamDef& record, const ParamRow& row, double v) {
    switch (row.kind) {
        case ParamKind::kCheckbox:
            record.u.bd.value = v >= 0.5 ? 1 : 0;
            break;
        case ParamKind::kFloatSlider:
            record.u.fs_d.value = SliderValueFromUnit(row, v);
            break;
        case ParamKind::kIntSlider:
            record.u.sd.value = IntSliderValueFromUnit(row, v);
            break;
        case ParamKind::kAngle:
            record.u.ad.value = AngleFromUnit(v);
            break;
        default:
            break;
    }
}

// Says once per parameter that its text named nothing and what is used.
void WarnUnreadable(Frei0rParams& params, int index, const char* text, const char* used) {
    bool& warned = params.warned[static_cast<std::size_t>(index)];
    // Without a log the flag stays clear, so the parameter can still be reported once a log is
    // set.
    if (warned || params.log == nullptr) return;
    warned = true;
    // The precision limits how much of the host's text reaches the log to 200 bytes.
    std::fprintf(params.log, "vantrel: %s: cannot read \"%.200s\", using %s\n",
                 kFrei0rParams[static_cast<std::size_t>(index)].name.c_str(),
                 text != nullptr ? text : "", used);
}

}  // namespace

// ---------------------------------------------------------------- value conversions

double SliderValueFromUnit(const ParamRow& row, double v) {
    const double lo = row.validMin;
    const double hi = row.validMax;
    const double range = hi - lo;
    // NaN would land on the low end here; SetFrei0rParam has already replaced it with the
    // parameter's default by then.
    double value = lo + ClampUnit(v, 0.0) * range;
    // lo + v * range cancels to a few units in the last place of the range
    // where the result should be 0 (Box Padding at 1/3 of -100..200).
    if (std::fabs(value) <= range * 1e-12) value = 0.0;
    // Rounding in the sum above can overshoot a bound by a last digit, so the result is held to
    // the exact limits.
    if (value < lo) value = lo;
    if (value > hi) value = hi;
    return value;
}

std::int32_t IntSliderValueFromUnit(const ParamRow& row, double v) {
    // On a range of 1 to 10, v = 0.5 gives 5.5 and so 6. As the bounds are whole, rounding cannot
    // leave the range.
    const double value = std::round(SliderValueFromUnit(row, v));
    // The valid range is a pair of whole numbers well inside 32 bits.
    return static_cast<std::int32_t>(value);
}

PF_Fixed AngleFromUnit(double v) {
    // NaN becomes the midpoint, which is 0 degrees. For v = 0.75 the result is 180 degrees, stored
    // as 180 * 65536 = 11796480; even 360 degrees stays well inside 32 bits.
    const double degrees = kAngleMin + ClampUnit(v, 0.5) * (kAngleMax - kAngleMin);
    return static_cast<PF_Fixed>(std::llround(degrees * 65536.0));
}

// The inverse of the conversions above: a default of 0 on -100..200 gives 100 / 300, or 1/3.
// Angles use the fixed -360..360 instead of the row's own range, to match AngleFromUnit.
double UnitFromDefault(const ParamRow& row) {
    if (row.kind == ParamKind::kAngle) {
        return (static_cast<double>(row.defaultValue) - kAngleMin) / (kAngleMax - kAngleMin);
    }
    if (row.kind == ParamKind::kCheckbox) return row.defaultValue != 0.0f ? 1.0 : 0.0;
    const double range = static_cast<double>(row.validMax) - static_cast<double>(row.validMin);
    // Guards the division: an empty or reversed range gives 0, and the negated test catches NaN
    // too.
    if (!(range > 0.0)) return 0.0;
    return (static_cast<double>(row.defaultValue) - static_cast<double>(row.validMin)) / range;
}

std::int32_t PopupChoiceFromText(const ParamRow& row, const char* text) {
    if (text == nullptr || row.kind != ParamKind::kPopup) return 0;
    const char* begin = text;
    while (IsSpace(*begin)) ++begin;
    const char* end = begin + std::strlen(begin);
    while (end > begin && IsSpace(end[-1])) --end;
    if (begin == end) return 0;

    // A choice's text.
    std::int32_t choice = 1;
    // Texts are tried before numbers, so a choice whose text is itself a number is found by that
    // text and not by its position.
    const char* c = row.choices;
    while (true) {
        const char* choiceEnd = c;
        while (*choiceEnd != 0 && *choiceEnd != '|') ++choiceEnd;
        // Equal lengths are required first, so a mere prefix of a choice does not match and the
        // loop below can stop on `a` alone.
        if (choiceEnd - c == end - begin) {
            bool same = true;
            for (const char *a = begin, *b = c; a != end; ++a, ++b) {
                if (LowerAscii(*a) != LowerAscii(*b)) {
                    same = false;
                    break;
                }
            }
            if (same) return choice;
        }
        if (*choiceEnd == 0) break;
        c = choiceEnd + 1;
        ++choice;
    }

    // A whole number, optionally signed.
    const char* p = begin;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    // A sign with no digits after it names nothing.
    if (p == end) return 0;
    std::int64_t n = 0;
    for (; p != end; ++p) {
        // One stray character rejects the whole text: "2.0" or "3 px" gives 0, and the caller
        // falls back to the default.
        if (*p < '0' || *p > '9') return 0;
        // Once n has seven digits it stops growing, so a very long number cannot overflow; the
        // remaining characters are still checked for being digits.
        if (n < 1000000) n = n * 10 + (*p - '0');
    }
    // Numbers out of range are clamped, not refused: "0" and "-3" give 1, and "7" with four
    // choices gives 4.
    if (negative || n < 1) return 1;
    return n > row.numChoices ? row.numChoices : static_cast<std::int32_t>(n);
}

// ---------------------------------------------------------------- instance values

void InitFrei0rParams(Frei0rParams& params) {
    // Records are made for every table row, layer and group markers included, because the settings
    // reader is handed pointers by table index. The warned flags and the log are left alone, so a
    // second call does not repeat warnings.
    for (int i = 0; i < kParamCount; ++i) {
        params.records[static_cast<std::size_t>(i)] =
            MakeParamDef(kParamTable[static_cast<std::size_t>(i)]);
    }
    for (int i = 0; i < kFrei0rParamCount; ++i) {
        // These have no row to take a default from; they are set after the loop.
        if (IsFrei0rOwnParam(i)) continue;
        const ParamRow& row = RowOf(i);
        Frei0rValue& value = params.values[static_cast<std::size_t>(i)];
        value = Frei0rValue{};
        switch (row.kind) {
            case ParamKind::kColor:
                value.color.r = static_cast<float>(row.defaultRed) / 255.0f;
                value.color.g = static_cast<float>(row.defaultGreen) / 255.0f;
                value.color.b = static_cast<float>(row.defaultBlue) / 255.0f;
                break;
            case ParamKind::kPopup:
                StoreChoice(value.text, row, static_cast<std::int32_t>(row.defaultValue));
                break;
            default:
                value.number = UnitFromDefault(row);
                break;
        }
    }
    params.frameRate = FrameRateSetting{};
    // The default goes through the same parser and writer as a host's text, so what is read back
    // has the same form either way.
    ParseFrameRateSetting(kDefaultFrameRateText, params.frameRate);
    StoreRate(params.values[kFrei0rFrameRate].text, params.frameRate);
    params.trackFile[0] = 0;
    params.cleanPlate[0] = 0;
}

void SetFrei0rParam(Frei0rParams& params, int index, const void* param) {
    if (param == nullptr || index < 0 || index >= kFrei0rParamCount) return;
    Frei0rValue& value = params.values[static_cast<std::size_t>(index)];

    if (index == kFrei0rTrackFile || index == kFrei0rCleanPlate) {
        // A path longer than the buffer names no file.
        char(&path)[kTrackFileCapacity] =
            index == kFrei0rTrackFile ? params.trackFile : params.cleanPlate;
        const char* text = *static_cast<const char* const*>(param);
        const std::size_t n = text != nullptr ? std::strlen(text) : 0;
        // A path of 4095 bytes still fits with its terminator. A longer one is dropped whole,
        // since a shortened path could name a different file.
        if (n >= sizeof path) {
            path[0] = 0;
        } else {
            std::memcpy(path, text != nullptr ? text : "", n + 1);
        }
        return;
    }
    if (index == kFrei0rFrameRate) {
        const char* text = *static_cast<const char* const*>(param);
        // Parsed into a local, so a failed attempt never touches the rate in effect; the default
        // is then parsed over it.
        FrameRateSetting setting;
        if (!ParseFrameRateSetting(text, setting)) {
            ParseFrameRateSetting(kDefaultFrameRateText, setting);
            WarnUnreadable(params, index, text, kDefaultFrameRateText);
        }
        params.frameRate = setting;
        // The host reads back text rebuilt from the parsed setting, not its own spelling.
        StoreRate(value.text, setting);
        return;
    }

    const ParamRow& row = RowOf(index);
    // Records go by table index, which differs from the frei0r index because the table also counts
    // the layer and the group markers and lacks the filter's own parameters.
    PF_ParamDef& record = params.records[static_cast<std::size_t>(row.index)];
    switch (row.kind) {
        case ParamKind::kColor: {
            const f0r_param_color_t c = *static_cast<const f0r_param_color_t*>(param);
            // One NaN channel resets the whole colour to its default, so no mixture of host and
            // default channels arises.
            if (std::isnan(c.r) || std::isnan(c.g) || std::isnan(c.b)) {
                value.color.r = static_cast<float>(row.defaultRed) / 255.0f;
                value.color.g = static_cast<float>(row.defaultGreen) / 255.0f;
                value.color.b = static_cast<float>(row.defaultBlue) / 255.0f;
                record.u.cd.value =
                    PF_Pixel{255, row.defaultRed, row.defaultGreen, row.defaultBlue};
                return;
            }
            // The clamped floats are kept beside the bytes in the record, so a host that sets 0.5
            // reads back 0.5 and not the nearest byte's fraction.
            value.color.r = Clamp01(c.r);
            value.color.g = Clamp01(c.g);
            value.color.b = Clamp01(c.b);
            record.u.cd.value = PF_Pixel{255, ColorChannelToByte(c.r), ColorChannelToByte(c.g),
                                         ColorChannelToByte(c.b)};
            return;
        }
        case ParamKind::kPopup: {
            const char* text = *static_cast<const char* const*>(param);
            std::int32_t choice = PopupChoiceFromText(row, text);
            const bool unreadable = choice == 0;
            if (unreadable) choice = static_cast<std::int32_t>(row.defaultValue);
            record.u.pd.value = choice;
            // Has to come before the warning, which quotes value.text as the choice now in use.
            StoreChoice(value.text, row, choice);
            if (unreadable) WarnUnreadable(params, index, text, value.text);
            return;
        }
        default: {
            // Checkboxes come here as well as sliders and angles, since frei0r passes a bool as a
            // double. For a default of 1/3, a host's 0.333333 is about 3.3e-7 away, under
            // kDefaultSnap, and so becomes exactly 1/3 below.
            const double unitDefault = UnitFromDefault(row);
            double v = ClampUnit(*static_cast<const double*>(param), unitDefault);
            // A default printed with six digits is the default.
            if (std::fabs(v - unitDefault) <= kDefaultSnap) v = unitDefault;
            // The value the host last read back keeps the record as it is.
            if (v == value.number) return;
            // The default's record is rebuilt from the table instead of being computed from v, so
            // no rounding from the 0..1 scale gets into it.
            if (v == unitDefault) {
                record = MakeParamDef(row);
            } else {
                ApplyNumber(record, row, v);
            }
            // Stored together with the record, because the early return above relies on this
            // number describing what the record holds.
            value.number = v;
            return;
        }
    }
}

void GetFrei0rParam(const Frei0rParams& params, int index, void* param) {
    if (param == nullptr || index < 0 || index >= kFrei0rParamCount) return;
    const Frei0rValue& value = params.values[static_cast<std::size_t>(index)];
    // The parameter's type decides what `param` must point at; bools share the double branch.
    // Strings are handed out as pointers into params, not as copies, so params must outlive their
    // use.
    switch (kFrei0rParams[static_cast<std::size_t>(index)].type) {
        case F0R_PARAM_COLOR:
            *static_cast<f0r_param_color_t*>(param) = value.color;
            break;
        case F0R_PARAM_STRING:
            *static_cast<const char**>(param) = index == kFrei0rTrackFile    ? params.trackFile
                                                : index == kFrei0rCleanPlate ? params.cleanPlate
                                                                             : value.text;
            break;
        default:
            *static_cast<double*>(param) = value.number;
            break;
    }
}

// ---------------------------------------------------------------- settings

void FillRenderSettings(const Frei0rParams& params, const FrameTime& time, std::int32_t width,
                        std::int32_t height, RenderSettings& settings) {
    PF_InData inData;
    // Fields not set below reach the reader as zero instead of as leftover stack contents.
    std::memset(&inData, 0, sizeof inData);
    inData.width = width;
    inData.height = height;
    inData.current_time = time.currentTime;
    inData.time_step = time.timeStep;
    inData.time_scale = time.timeScale;

    // The records are only read; the reader's signature is the host's.
    std::array<PF_ParamDef*, kParamCount> entries{};
    // Entry 0 stays null; the others point straight at the records in table order, so the values
    // set by SetFrei0rParam are read without a copy.
    for (std::size_t i = 1; i < entries.size(); ++i) {
        entries[i] = const_cast<PF_ParamDef*>(&params.records[i]);
    }
    ReadRenderSettings(&inData, entries.data(), settings);
}

}  // namespace vantrel::frei0r
