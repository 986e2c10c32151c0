// Parameter lookup, value parsing, presets and the parameter listing.
//
// Sections:
//   Text helpers
//   Table and lookup
//   Values
//   Presets
//   Listing

#include "vantrel/effect/param_values.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>

#include "params/param_table.h"
#include "vantrel/common/cli_error.h"
#include "vantrel/common/input_file.h"
#include "vantrel/common/output_file.h"
#include "vantrel/media/media_path.h"

namespace vantrel::cli {

// ---------------------------------------------------------------- Text helpers

namespace {

// Longest value or name an error line shows (the rest is counted, not shown).
constexpr std::size_t kShownValueLimit = 100;


// Text of nothing but white space gives an empty string. The casts are needed because isspace is
// undefined for negative char values.
std::string Trim(const std::string& text) {
    std::size_t a = 0, b = text.size();
    while (a < b && std::isspace(static_cast<unsigned char>(text[a]))) ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(text[b - 1]))) --b;
    return text.substr(a, b - a);
}

// Parses a whole string as a finite number.
bool ParseNumber(const std::string& text, double& value) {
    const std::string t = Trim(text);
    if (t.empty()) return false;
    char* end = nullptr;
    errno = 0;
    // strtod stops at the first character it cannot use, so the end must match the whole text:
    // "12px" is refused. "1e999" and "nan" parse but are not finite, so they are refused as well.
    // On failure value may still have been overwritten.
    value = std::strtod(t.c_str(), &end);
    return end == t.c_str() + t.size() && std::isfinite(value);
}

// The fewest single-byte insertions, deletions and replacements that turn a into b, computed with
// one row of the usual table: "blob" to "glow" is 2. Time grows with the product of the lengths,
// which is why Find limits what it compares.
std::size_t EditDistance(const std::string& a, const std::string& b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        // Holds the previous row's value at j - 1, which the inner loop has already overwritten in
        // row.
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t up = row[j];
            // The three choices are a deletion, an insertion, and a replacement that costs nothing
            // when the bytes match.
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1])});
            diagonal = up;
        }
    }
    return row[b.size()];
}

// Puts last before the final item only: three items with " or " give A, B or C, and two give A or
// B. One item gets no separator.
std::string JoinQuoted(const std::vector<std::string>& items, const char* last) {
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) out += i + 1 == items.size() ? last : ", ";
        out += Quoted(items[i]);
    }
    return out;
}

// Describe pads these names to 10 columns by subtracting their length as an unsigned number, so a
// new name must not be longer than 10 characters.
std::string KindName(PF_ParamType type) {
    switch (type) {
        case PF_Param_POPUP:
            return "popup";
        case PF_Param_CHECKBOX:
            return "checkbox";
        case PF_Param_COLOR:
            return "colour";
        case PF_Param_ANGLE:
            return "angle";
        case PF_Param_FLOAT_SLIDER:
            return "float";
        case PF_Param_SLIDER:
            return "integer";
        case PF_Param_LAYER:
            return "layer";
        default:
            return "other";
    }
}

// Eight bytes hold the hash, six digits and the terminator. Alpha is left out, as StoreColorParts
// sets it to 255 for every colour.
std::string ColorText(const PF_Pixel& p) {
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", p.red, p.green, p.blue);
    return text;
}

// Angles are fixed point with 16 fraction bits, so 65536 is one degree: 2981888 gives 45.5.
double FixedToDegrees(PF_Fixed v) {
    return static_cast<double>(v) / 65536.0;
}

std::string DegreesText(PF_Fixed v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.10g", FixedToDegrees(v));
    return text;
}

}  // namespace

// Shortest text that still stands for the same float, shared by the range messages, the listing
// and ToPreset.
std::string FloatText(float value) {
    char text[48];
    const double v = static_cast<double>(value);
    if (v == std::floor(v) && std::fabs(v) < 1e9) {
        // Negative zero compares equal to 0.0 and is replaced by it, so the text is "0" and not
        // "-0".
        std::snprintf(text, sizeof text, "%.0f", v == 0.0 ? 0.0 : v);
        return text;
    }
    // The fewest significant digits that read back as the same float,
    // written without an exponent where that stays short.
    for (int precision = 1; precision <= 9; ++precision) {
        // The float 0.1 is 0.100000001 as a double, yet "0.1" reads back as the same float, so the
        // loop stops at one digit. Nine digits are enough for any float, so the last round is
        // always exact, and it is accepted even with an exponent.
        std::snprintf(text, sizeof text, "%.*g", precision, v);
        if (std::strtof(text, nullptr) == value &&
            (std::strchr(text, 'e') == nullptr || precision == 9)) {
            break;
        }
    }
    return text;
}

std::vector<std::string> PopupChoices(const PF_ParamDef& def) {
    std::vector<std::string> choices;
    // The type must be tested first, since namesptr is meaningful only in a popup's part of the
    // union.
    if (def.param_type != PF_Param_POPUP || def.u.pd.u.namesptr == nullptr) return choices;
    std::string current;
    // The names are one string separated by bars. Empty names are kept, because a choice's place
    // in the list, counted from 1, is the value the popup stores.
    for (const char* c = def.u.pd.u.namesptr; *c; ++c) {
        if (*c == '|') {
            choices.push_back(current);
            current.clear();
        } else {
            current += *c;
        }
    }
    choices.push_back(current);
    return choices;
}

// ---------------------------------------------------------------- Table and lookup

ParamTable::ParamTable(const std::vector<PF_ParamDef>& definitions) : values_(definitions) {
    std::string group;
    // Starts at 1 because entry 0 is the input layer, which is no setting.
    for (std::size_t i = 1; i < definitions.size(); ++i) {
        const PF_ParamDef& def = definitions[i];
        switch (def.param_type) {
            case PF_Param_GROUP_START:
                group = def.name;
                break;
            case PF_Param_GROUP_END:
                // Only one level of grouping is tracked: after a group ends, controls have no
                // group until the next one starts.
                group.clear();
                break;
            case PF_Param_POPUP:
            case PF_Param_CHECKBOX:
            case PF_Param_COLOR:
            case PF_Param_ANGLE:
            case PF_Param_FLOAT_SLIDER:
            case PF_Param_SLIDER:
            case PF_Param_LAYER: {  // listed; its image comes from --plate, not from a value
                ParamEntry entry;
                // The index ties this entry to its record in values_. Setting a value changes only
                // that record, while entry.def keeps the definition as registered, which Describe
                // needs for the defaults.
                entry.index = static_cast<int>(i);
                entry.group = group;
                entry.name = def.name;
                entry.def = def;
                // The table's line, where the plug-in registered this row
                // as the table has it (another --plugin may differ).
                if (i < kParamTable.size() && entry.name == kParamTable[i].name) {
                    entry.description = kParamTable[i].description;
                    entry.unit = kParamTable[i].unit;
                }
                controls_.push_back(entry);
                break;
            }
            default:
                break;
        }
    }
}

// The same Group/Name form that Find accepts, so text from here can be given back as a name.
std::string ParamTable::FullName(const ParamEntry& entry) {
    return entry.group.empty() ? entry.name : entry.group + "/" + entry.name;
}

// Looks a control up by name without regard to case, either bare or as Group/Name. Returns only on
// exactly one match and throws InputError otherwise, so callers need no check. The reference
// points into controls_ and is valid only as long as that list is unchanged.
const ParamEntry& ParamTable::Find(const std::string& rawName, const std::string& origin) const {
    const std::string name = Trim(rawName);
    const std::string wanted = ToLower(name);
    std::vector<const ParamEntry*> matches;
    // Only the first slash separates: "Time/In/Out" is looked up as control "in/out" in group
    // "time". Spaces around the slash are ignored.
    const std::size_t slash = wanted.find('/');
    if (slash != std::string::npos) {
        const std::string group = Trim(wanted.substr(0, slash));
        const std::string control = Trim(wanted.substr(slash + 1));
        for (const ParamEntry& e : controls_) {
            if (ToLower(e.group) == group && ToLower(e.name) == control) matches.push_back(&e);
        }
    } else {
        for (const ParamEntry& e : controls_) {
            if (ToLower(e.name) == wanted) matches.push_back(&e);
        }
    }
    if (matches.size() == 1) return *matches[0];
    // A bare name that several groups share is refused rather than resolved to the first, and the
    // message lists the full forms to choose from.
    if (matches.size() > 1) {
        std::vector<std::string> forms;
        for (const ParamEntry* e : matches) forms.push_back(FullName(*e));
        throw InputError(origin + ": " + Quoted(Shortened(name, kShownValueLimit)) + " is in " +
                         std::to_string(matches.size()) + " groups; write " +
                         JoinQuoted(forms, " or "));
    }

    // Unknown: offer the closest display names and Group/Name forms.
    struct Candidate {
        std::size_t distance;
        std::size_t order;
        std::string text;
    };
    std::vector<Candidate> candidates;
    // No name is near one many times longer than any name (and the edit
    // distance of a name megabytes long would take minutes).
    constexpr std::size_t kLongestComparedName = 200;
    // The length test is part of the loop condition, so an overlong name leaves the candidates
    // empty and the message points to the listing instead.
    for (std::size_t i = 0; i < controls_.size() && wanted.size() <= kLongestComparedName; ++i) {
        const ParamEntry& e = controls_[i];
        // Compares in the form the user typed, full or bare. The conditional yields a temporary
        // string, which the const reference keeps alive until the end of the loop body.
        const std::string& shown = slash != std::string::npos ? FullName(e) : e.name;
        const std::size_t distance = EditDistance(wanted, ToLower(shown));
        candidates.push_back({distance, i, shown});
    }
    // Nearest first; equal distances keep the order of the table, so the suggestions are the same
    // on every run.
    std::stable_sort(
        candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
            return a.distance != b.distance ? a.distance < b.distance : a.order < b.order;
        });
    std::vector<std::string> closest;
    // Longer names may be further off: 4 characters allow a distance of 3, 10 characters allow 5.
    const std::size_t limit = std::max<std::size_t>(3, wanted.size() / 2);
    for (const Candidate& c : candidates) {
        // The list is sorted by distance, so the first candidate beyond the limit ends the search.
        if (closest.size() == 3 || c.distance > limit) break;
        // A bare name that occurs in several groups is suggested once.
        if (std::find(closest.begin(), closest.end(), c.text) == closest.end()) {
            closest.push_back(c.text);
        }
    }
    std::string message = origin + ": no parameter " + Quoted(Shortened(name, kShownValueLimit));
    if (!closest.empty()) {
        message += "; closest: " + JoinQuoted(closest, ", ");
    } else {
        message += " (vantrel params lists them)";
    }
    throw InputError(message);
}

// ---------------------------------------------------------------- Values

namespace {

// For float and integer sliders only: any other type would have its union read as an integer
// slider.
std::string RangeText(const PF_ParamDef& def) {
    if (def.param_type == PF_Param_FLOAT_SLIDER) {
        return FloatText(def.u.fs_d.valid_min) + " to " + FloatText(def.u.fs_d.valid_max);
    }
    return std::to_string(def.u.sd.valid_min) + " to " + std::to_string(def.u.sd.valid_max);
}

// The Clean Plate layer holds an image, which --plate gives, not a value.
void RefuseLayer(const ParamEntry& entry, const std::string& origin) {
    if (entry.def.param_type != PF_Param_LAYER) return;
    throw InputError(origin + ": " + Quoted(ParamTable::FullName(entry)) +
                     " is a layer, not a value: give its image with --plate IMAGE");
}

// Being noreturn matters to the callers: the checks below go on as if the value were good, and a
// case in SetJson ends with this call.
[[noreturn]] void BadValue(const std::string& origin, const ParamEntry& entry,
                           const std::string& value, const std::string& expected) {
    throw InputError(origin + ": " + Quoted(ParamTable::FullName(entry)) + " cannot be " +
                     Quoted(Shortened(value, kShownValueLimit)) + ": " + expected);
}

// Checks a number against the control's own limits and stores it in the form that type uses. Each
// check comes before the store, so a refused number leaves the old value in place. Types not
// listed are left unchanged.
void StoreNumber(PF_ParamDef& def, const ParamEntry& entry, double number, const std::string& shown,
                 const std::string& origin) {
    switch (def.param_type) {
        case PF_Param_FLOAT_SLIDER: {
            // Compared as a float because the limits are floats: the float 0.7 is slightly below
            // the double 0.7, so a double comparison would refuse a maximum of 0.7 typed exactly.
            // The negated test also refuses NaN.
            const float f = static_cast<float>(number);
            if (!(f >= def.u.fs_d.valid_min && f <= def.u.fs_d.valid_max)) {
                BadValue(origin, entry, shown, "the valid range is " + RangeText(def));
            }
            def.u.fs_d.value = number;
            break;
        }
        case PF_Param_SLIDER: {
            // Refused rather than rounded: 2.5 is an error, while 2.0 is stored as 2.
            if (number != std::floor(number)) {
                BadValue(origin, entry, shown,
                         "a whole number from " + RangeText(def) + " is needed");
            }
            if (!(number >= def.u.sd.valid_min && number <= def.u.sd.valid_max)) {
                BadValue(origin, entry, shown, "the valid range is " + RangeText(def));
            }
            def.u.sd.value = static_cast<std::int32_t>(number);
            break;
        }
        case PF_Param_ANGLE: {
            // Keeps the fixed-point value within 32 bits: 32767 * 65536 is 2147418112, just below
            // the largest signed value, and 32768 degrees would overflow.
            if (!(std::fabs(number) <= 32767.0)) {
                BadValue(origin, entry, shown,
                         "an angle in degrees from -32767 to 32767 is needed");
            }
            // Rounds to the nearest step of 1/65536 degree: 0.1 becomes 6554, not the 6553 that
            // truncation would give.
            def.u.ad.value = static_cast<PF_Fixed>(std::llround(number * 65536.0));
            break;
        }
        default:
            break;
    }
}

void StorePopup(PF_ParamDef& def, const ParamEntry& entry, const std::string& text,
                const std::string& origin) {
    const std::vector<std::string> choices = PopupChoices(def);
    const std::string wanted = ToLower(Trim(text));
    // Names are tried before positions, so a choice whose text is itself a number is found by that
    // text.
    for (std::size_t i = 0; i < choices.size(); ++i) {
        if (ToLower(choices[i]) == wanted) {
            // Popup values count from 1, the vector from 0.
            def.u.pd.value = static_cast<std::int32_t>(i + 1);
            return;
        }
    }
    double number = 0.0;
    // The range test comes before the cast below, so the stored position always names a choice.
    // With three choices, 1 to 3 are accepted.
    if (ParseNumber(text, number) && number == std::floor(number) && number >= 1 &&
        number <= static_cast<double>(choices.size())) {
        def.u.pd.value = static_cast<std::int32_t>(number);
        return;
    }
    BadValue(origin, entry, text,
             "the choices are " + JoinQuoted(choices, " or ") + " (or 1 to " +
                 std::to_string(choices.size()) + ")");
}

void StoreCheckbox(PF_ParamDef& def, const ParamEntry& entry, const std::string& text,
                   const std::string& origin) {
    // Compared as text, not parsed as a number, so "1" is accepted and "1.0" is not.
    const std::string t = ToLower(Trim(text));
    if (t == "on" || t == "true" || t == "1") {
        def.u.bd.value = 1;
    } else if (t == "off" || t == "false" || t == "0") {
        def.u.bd.value = 0;
    } else {
        BadValue(origin, entry, text, "a checkbox is on, off, true, false, 1 or 0");
    }
}

bool StoreColorParts(PF_ParamDef& def, double r, double g, double b) {
    // All three parts are checked before the first is stored, so a refused colour leaves the old
    // one whole. NaN fails the range test.
    for (double c : {r, g, b}) {
        if (!(c >= 0 && c <= 255) || c != std::floor(c)) return false;
    }
    def.u.cd.value.alpha = 255;
    def.u.cd.value.red = static_cast<std::uint8_t>(r);
    def.u.cd.value.green = static_cast<std::uint8_t>(g);
    def.u.cd.value.blue = static_cast<std::uint8_t>(b);
    return true;
}

constexpr const char* kColorForms = "a colour is #RRGGBB or R,G,B with each 0 to 255";

void StoreColor(PF_ParamDef& def, const ParamEntry& entry, const std::string& text,
                const std::string& origin) {
    const std::string t = Trim(text);
    // Exactly six hex digits must follow the hash. Checking them first means strtoul cannot stop
    // early or meet a sign.
    if (t.size() == 7 && t[0] == '#' && std::all_of(t.begin() + 1, t.end(), [](char c) {
            return std::isxdigit(static_cast<unsigned char>(c));
        })) {
        // Red is in the highest byte: #FF8000 gives 255, 128 and 0.
        const unsigned long v = std::strtoul(t.c_str() + 1, nullptr, 16);
        StoreColorParts(def, static_cast<double>((v >> 16) & 255),
                        static_cast<double>((v >> 8) & 255), static_cast<double>(v & 255));
        return;
    }
    std::vector<std::string> parts;
    std::stringstream stream(t);
    std::string part;
    while (std::getline(stream, part, ',')) parts.push_back(part);
    double rgb[3];
    // ParseNumber trims each part, so "255, 128, 0" works. StoreColorParts comes last because it
    // is the step that writes; a failure anywhere ends in the one message below.
    if (parts.size() == 3 && ParseNumber(parts[0], rgb[0]) && ParseNumber(parts[1], rgb[1]) &&
        ParseNumber(parts[2], rgb[2]) && StoreColorParts(def, rgb[0], rgb[1], rgb[2])) {
        return;
    }
    BadValue(origin, entry, text, kColorForms);
}

// Entry point for values given as text, from --set and from JSON strings alike. Popups, checkboxes
// and colours have their own forms; the rest are numbers.
void StoreText(PF_ParamDef& def, const ParamEntry& entry, const std::string& text,
               const std::string& origin) {
    switch (def.param_type) {
        case PF_Param_POPUP:
            StorePopup(def, entry, text, origin);
            return;
        case PF_Param_CHECKBOX:
            StoreCheckbox(def, entry, text, origin);
            return;
        case PF_Param_COLOR:
            StoreColor(def, entry, text, origin);
            return;
        default:
            break;
    }
    double number = 0.0;
    if (!ParseNumber(text, number)) {
        // Reached by angles and the two slider types. RangeText is evaluated only for the sliders,
        // the types it can read.
        const std::string what = def.param_type == PF_Param_ANGLE ? "an angle in degrees"
                                 : def.param_type == PF_Param_SLIDER
                                     ? "a whole number from " + RangeText(def)
                                     : "a number from " + RangeText(def);
        BadValue(origin, entry, text, what + " is needed");
    }
    StoreNumber(def, entry, number, Trim(text), origin);
}

}  // namespace

// The name is resolved and layers are turned away before the value is looked at, so an unknown
// name is reported ahead of a bad value.
void ParamTable::SetText(const std::string& name, const std::string& value,
                         const std::string& origin) {
    const ParamEntry& entry = Find(name, origin);
    RefuseLayer(entry, origin);
    StoreText(values_[entry.index], entry, value, origin);
}

void ParamTable::SetFromArgument(const std::string& argument) {
    const std::string origin = "--set " + Quoted(Shortened(argument, kShownValueLimit));
    // Splits at the first equals sign, so the value may contain more of them: "Label=a=b" gives
    // the value "a=b".
    const std::size_t eq = argument.find('=');
    if (eq == std::string::npos) throw InputError(origin + ": write NAME=VALUE");
    SetText(argument.substr(0, eq), argument.substr(eq + 1), origin);
}

// Takes a value as JSON holds it. Strings follow the same rules as --set, while booleans, numbers
// and arrays are accepted only where they suit the control's type.
void ParamTable::SetJson(const std::string& name, const nlohmann::json& value,
                         const std::string& origin) {
    const ParamEntry& entry = Find(name, origin);
    RefuseLayer(entry, origin);
    PF_ParamDef& def = values_[entry.index];
    if (value.is_string()) {
        StoreText(def, entry, value.get<std::string>(), origin);
        return;
    }
    const std::string shown = Shortened(value.dump(), kShownValueLimit);
    if (value.is_boolean()) {
        if (def.param_type != PF_Param_CHECKBOX) {
            BadValue(origin, entry, shown, "true and false are for checkboxes");
        }
        def.u.bd.value = value.get<bool>() ? 1 : 0;
        return;
    }
    if (value.is_number()) {
        const double number = value.get<double>();
        switch (def.param_type) {
            case PF_Param_POPUP:
            case PF_Param_CHECKBOX:
                // Goes through the text form to share its rules: a popup takes a choice's
                // position, and a checkbox only 1 or 0.
                StoreText(def, entry, shown, origin);
                return;
            case PF_Param_COLOR:
                // Does not fall through to the next case, because BadValue always throws.
                BadValue(origin, entry, shown, kColorForms);
            default:
                StoreNumber(def, entry, number, shown, origin);
                return;
        }
    }
    // The order counts: size and element types are tested before the elements are read as numbers,
    // and StoreColorParts, which writes, runs last. A failed test falls through to the error
    // below.
    if (value.is_array() && def.param_type == PF_Param_COLOR && value.size() == 3 &&
        std::all_of(value.begin(), value.end(),
                    [](const nlohmann::json& c) { return c.is_number(); }) &&
        StoreColorParts(def, value[0].get<double>(), value[1].get<double>(),
                        value[2].get<double>())) {
        return;
    }
    BadValue(origin, entry, shown,
             def.param_type == PF_Param_COLOR
                 ? std::string(kColorForms)
                 : "a " + KindName(def.param_type) + " value is needed");
}

// ---------------------------------------------------------------- Presets

nlohmann::json ParsePresetJson(const std::string& text, const std::string& origin) {
    // A preset is an object of values, and a colour value an array: depth 2.
    // Deeper nesting is refused while parsing, before anything recursive
    // (copying a value, printing it, comparing it) could run out of stack.
    const auto limitDepth = [&](int depth, nlohmann::json::parse_event_t, nlohmann::json&) {
        if (depth > kMaxPresetDepth) {
            throw InputError(origin + ": values are nested more than " +
                             std::to_string(kMaxPresetDepth) +
                             " levels deep; a preset is an object of values, a colour an array");
        }
        // True tells the parser to keep the value; false would silently drop it.
        return true;
    };
    try {
        return nlohmann::json::parse(text, limitDepth);
    } catch (const nlohmann::json::exception& e) {  // syntax errors and numbers out of range
        std::string what = e.what();
        // The library's messages begin with an identifier in square brackets; the text after it is
        // what a user can act on.
        const std::size_t colon = what.find("] ");
        if (colon != std::string::npos) what = what.substr(colon + 2);
        throw InputError(origin + ": not valid JSON: " + what);
    }
}

// Applies the entries on top of the current values, so controls the preset does not name keep
// theirs and a later preset overrides an earlier one. Entries are stored one at a time: when one
// is refused, those before it have already taken effect.
void ParamTable::LoadPresetText(const std::string& text, const std::string& origin) {
    const nlohmann::json preset = ParsePresetJson(text, origin);
    if (!preset.is_object()) {
        throw InputError(origin + ": a preset is a JSON object of \"Group/Name\": value pairs");
    }
    // nlohmann::json sorts its keys, so entries are applied in key order, not file order. This
    // shows only when two keys name the same control, one bare and one with its group: the later
    // key wins.
    for (auto it = preset.begin(); it != preset.end(); ++it) {
        if (it.key() == kPresetDescriptionKey) {
            if (!it.value().is_string()) {
                throw InputError(origin + ": \"" + kPresetDescriptionKey +
                                 "\" is the preset's one-line description, a string");
            }
            // The description is not a control, so Find would refuse it as an unknown name.
            continue;
        }
        SetJson(it.key(), it.value(),
                origin + ", " + Quoted(Shortened(it.key(), kShownValueLimit)));
    }
}

void ParamTable::LoadPreset(const std::string& path) {
    // Registered before reading, so that an output naming this same file can be refused.
    NoteInputFile(path, "a preset (--preset)");
    const std::string origin = "preset " + Quoted(path);
    LoadPresetText(ReadInputFile(path, origin, kPresetFileLimit), origin);
}

// Gives an empty string when the file cannot be read, is not a JSON object or has no description
// string, so one bad preset does not stop the caller. LoadPreset is where such problems are
// reported.
std::string PresetDescription(const std::string& path) {
    std::string text;
    try {
        text = ReadInputFile(path, Quoted(path), kPresetFileLimit);
    } catch (const InputError&) {
        return "";
    }
    // With exceptions off, a syntax error yields a discarded value, which is not an object and so
    // is caught by the next test.
    const nlohmann::json preset = nlohmann::json::parse(text, nullptr, false);
    if (!preset.is_object()) return "";
    const auto it = preset.find(kPresetDescriptionKey);
    return it != preset.end() && it->is_string() ? it->get<std::string>() : "";
}

namespace {

nlohmann::ordered_json NumberJson(double value) {
    // Whole numbers are written as 5 rather than 5.0. Below 1e15 a double holds every whole number
    // exactly and the cast cannot overflow.
    if (value == std::floor(value) && std::fabs(value) < 1e15) {
        return static_cast<std::int64_t>(value);
    }
    return value;
}

}  // namespace

// Writes the current values in the form LoadPresetText reads, in table order, which ordered_json
// keeps. Controls still at their defaults are included, so the preset does not depend on what the
// defaults are.
nlohmann::ordered_json ParamTable::ToPreset() const {
    nlohmann::ordered_json preset = nlohmann::ordered_json::object();
    for (const ParamEntry& e : controls_) {
        const PF_ParamDef& def = values_[e.index];
        const std::string key = FullName(e);
        switch (def.param_type) {
            case PF_Param_POPUP: {
                const std::vector<std::string> choices = PopupChoices(def);
                const int v = def.u.pd.value;
                // A position outside the list has no text, so the bare number is written and the
                // vector is not indexed.
                if (v >= 1 && v <= static_cast<int>(choices.size())) {
                    preset[key] = choices[v - 1];
                } else {
                    preset[key] = v;
                }
                break;
            }
            case PF_Param_CHECKBOX:
                preset[key] = def.u.bd.value != 0;
                break;
            case PF_Param_COLOR:
                preset[key] = ColorText(def.u.cd.value);
                break;
            case PF_Param_ANGLE:
                // Gives the stored angle, which may differ slightly from the one typed: 0.1 was
                // rounded to 6554 steps and is written as 0.100006103515625, which loads as 6554
                // again.
                preset[key] = NumberJson(FixedToDegrees(def.u.ad.value));
                break;
            case PF_Param_FLOAT_SLIDER:
                // Passes through the shortest float text so that the file shows 0.1 and not
                // 0.10000000149011612, the same float widened to a double.
                preset[key] = NumberJson(
                    std::strtod(FloatText(static_cast<float>(def.u.fs_d.value)).c_str(), nullptr));
                break;
            case PF_Param_SLIDER:
                preset[key] = def.u.sd.value;
                break;
            // Layers end up here and are left out; SetJson would refuse them when the preset is
            // loaded.
            default:
                break;
        }
    }
    return preset;
}

// ---------------------------------------------------------------- Listing

namespace {

// A control's value as the listing shows it.
std::string ValueText(const PF_ParamDef& d, bool defaultValue) {
    switch (d.param_type) {
        case PF_Param_POPUP: {
            const std::vector<std::string> choices = PopupChoices(d);
            const int v = defaultValue ? d.u.pd.default_value : d.u.pd.value;
            // A value outside the list is shown as its number instead of indexing past the
            // choices.
            return v >= 1 && v <= static_cast<int>(choices.size()) ? choices[v - 1]
                                                                   : std::to_string(v);
        }
        case PF_Param_CHECKBOX:
            return (defaultValue ? d.u.bd.default_value : d.u.bd.value) ? "on" : "off";
        case PF_Param_COLOR:
            return ColorText(defaultValue ? d.u.cd.default_value : d.u.cd.value);
        case PF_Param_ANGLE:
            return DegreesText(defaultValue ? d.u.ad.default_value : d.u.ad.value) + " degrees";
        case PF_Param_FLOAT_SLIDER:
            return FloatText(
                static_cast<float>(defaultValue ? d.u.fs_d.default_value : d.u.fs_d.value));
        case PF_Param_SLIDER:
            return std::to_string(defaultValue ? d.u.sd.default_value : d.u.sd.value);
        default:
            return "";
    }
}

}  // namespace

// Builds the whole listing as one string: a heading for each run of controls in the same group,
// then a line per control with its name, kind, range and value, and its description below. Column
// widths are counted in bytes.
std::string ParamTable::Describe() const {
    std::ostringstream out;
    // Differs from the empty group name, so that a first control without a group still gets its
    // "(no group)" heading.
    std::string group = "\x01";
    std::size_t width = 0;
    for (const ParamEntry& e : controls_) width = std::max(width, e.name.size());
    for (const ParamEntry& e : controls_) {
        if (e.group != group) {
            group = e.group;
            // The blank line goes between groups, not before the first.
            out << (out.tellp() > 0 ? "\n" : "") << (group.empty() ? "(no group)" : group) << "\n";
        }
        // The value set (by --preset and --set), and the default where it differs.
        const PF_ParamDef& d = e.def;
        const std::string value = ValueText(values_[e.index], false);
        const std::string initial = ValueText(d, true);
        // Compares the shown texts, not the stored numbers, so a value that prints the same as the
        // default counts as the default.
        const std::string shown =
            value == initial ? "default " + initial : value + " (default " + initial + ")";
        // Pads to the longest name plus two spaces; width is the maximum over the same list, so
        // the subtraction cannot go below 2.
        out << "  " << e.name << std::string(width + 2 - e.name.size(), ' ');
        const std::string kind = KindName(d.param_type);
        out << kind << std::string(10 - kind.size(), ' ');
        switch (d.param_type) {
            case PF_Param_POPUP: {
                const std::vector<std::string> choices = PopupChoices(d);
                out << shown << "; choices:";
                for (std::size_t i = 0; i < choices.size(); ++i) {
                    out << (i ? " | " : " ") << choices[i];
                }
                break;
            }
            case PF_Param_CHECKBOX:
            case PF_Param_COLOR:
            case PF_Param_ANGLE:
                out << shown;
                break;
            case PF_Param_FLOAT_SLIDER:
                out << FloatText(d.u.fs_d.valid_min) << " to " << FloatText(d.u.fs_d.valid_max)
                    << " (slider " << FloatText(d.u.fs_d.slider_min) << " to "
                    << FloatText(d.u.fs_d.slider_max) << "), " << shown << ", "
                    << d.u.fs_d.precision << (d.u.fs_d.precision == 1 ? " decimal" : " decimals");
                break;
            case PF_Param_SLIDER:
                out << d.u.sd.valid_min << " to " << d.u.sd.valid_max << " (slider "
                    << d.u.sd.slider_min << " to " << d.u.sd.slider_max << "), " << shown;
                break;
            case PF_Param_LAYER:
                out << "default None; an image with --plate IMAGE";
                break;
            default:
                break;
        }
        const bool slider =
            d.param_type == PF_Param_FLOAT_SLIDER || d.param_type == PF_Param_SLIDER;
        // The table may give a unit for any control, but it is shown only for the two slider
        // types.
        if (slider && !e.unit.empty()) out << "; unit: " << e.unit;
        out << "\n";
        if (!e.description.empty()) {
            // Lines up with the column after the kind: 2 for the indent, width + 2 for the name
            // and 10 for the kind make width + 14.
            out << std::string(width + 14, ' ') << e.description << "\n";
        }
    }
    return out.str();
}

}  // namespace vantrel::cli
