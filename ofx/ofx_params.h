// The effect's controls as OpenFX parameters, from the one parameter table.
//
// Every row of params/param_table.h becomes one parameter: a group start an
// OpenFX group (closed, as in the other host), a popup a choice with its
// texts, a float slider a double with its range, display range, digits and
// increment, an integer slider an integer, an angle a double of the angle
// type in degrees, a colour an RGB colour, a checkbox a boolean; defaults
// and hints (the table's descriptions) as in the table, and everything
// animates. A vertical offset in the frame (a signed size following the
// vertical scale, which the table counts downwards) is negated both ways,
// so that positive values move up as OpenFX's y axis does. Group ends define nothing; the Clean
// Plate layer is the general context's optional clip instead.
//
// Names: each parameter's name and script name is derived from its row's
// display name (lower camel case of its letters and digits; groups end in
// "Group"), checked unique at compile time (a host drops every parameter
// after a duplicate), and stable: appending rows never renames one.
//
// Reading: the values at a time go into the other host's value records
// (MakeParamDef of each row with its value set), which params/read_settings
// turns into RenderSettings exactly as for the other host; the render scale
// is that host's downsample factor, so pixel-sized controls shrink with a
// proxy render the same way.
#pragma once

#include <array>
#include <cstdint>

#include "core/render_settings.h"
#include "ofxapi/ofx_records.h"
#include "params/param_table.h"

namespace vantrel::ofx {

inline constexpr std::size_t kScriptNameCapacity = 48;

struct ScriptName {
    char text[kScriptNameCapacity] = {};
};

constexpr bool SameText(const char* a, const char* b) {
    for (; *a != 0 && *a == *b; ++a, ++b) {
    }
    return *a == *b;
}

// Lower camel case of a text's letters and digits appended to n (at k).
constexpr void PutCamel(ScriptName& n, std::size_t& k, const char* text) {
    bool upper = k > 0;
    const auto put = [&](char c) {
        if (k + 1 < kScriptNameCapacity) n.text[k++] = c;
    };
    for (const char* c = text; *c != 0; ++c) {
        const char ch = *c;
        const bool lower = ch >= 'a' && ch <= 'z';
        const bool up = ch >= 'A' && ch <= 'Z';
        const bool digit = ch >= '0' && ch <= '9';
        if (!lower && !up && !digit) {
            upper = k > 0;
            continue;
        }
        char out = ch;
        if (k == 0 && up) out = static_cast<char>(ch - 'A' + 'a');
        if (k > 0 && upper && lower) out = static_cast<char>(ch - 'a' + 'A');
        if (k == 0 && digit) put('p');
        put(out);
        upper = false;
    }
}

// The script name of row i: lower camel case of the display name's letters
// and digits ("Group" appended for group starts); a name an earlier row
// already has is prefixed with its group's ("Line Thickness" of Connection
// Lines: connectionLinesLineThickness), so appended rows never rename an
// existing one. "" for rows that define no parameter (layers, group ends).
constexpr ScriptName ScriptNameOf(std::size_t i) {
    ScriptName n;
    const ParamRow& row = kParamTable[i];
    if (row.kind == ParamKind::kLayer || row.kind == ParamKind::kGroupEnd) return n;
    std::size_t k = 0;
    bool repeated = false;
    for (std::size_t j = 0; j < i; ++j) {
        const ParamRow& r = kParamTable[j];
        if (r.kind != ParamKind::kLayer && r.kind != ParamKind::kGroupEnd &&
            (r.kind == ParamKind::kGroupStart) == (row.kind == ParamKind::kGroupStart) &&
            SameText(r.name, row.name)) {
            repeated = true;
        }
    }
    if (repeated) PutCamel(n, k, row.group);
    PutCamel(n, k, row.name);
    if (row.kind == ParamKind::kGroupStart) PutCamel(n, k, "Group");
    return n;
}

inline constexpr auto kScriptNames = [] {
    std::array<ScriptName, kParamTable.size()> names{};
    for (std::size_t i = 0; i < kParamTable.size(); ++i) names[i] = ScriptNameOf(i);
    return names;
}();

constexpr bool ScriptNamesUniqueAndFit() {
    for (std::size_t i = 0; i < kScriptNames.size(); ++i) {
        const char* a = kScriptNames[i].text;
        if (a[0] == 0) continue;
        std::size_t length = 0;
        while (a[length] != 0) ++length;
        if (length + 1 >= kScriptNameCapacity) return false;
        for (std::size_t j = i + 1; j < kScriptNames.size(); ++j) {
            if (SameText(a, kScriptNames[j].text)) return false;
        }
    }
    return true;
}
static_assert(ScriptNamesUniqueAndFit(), "two controls would share an OpenFX name");

// Defines every parameter in a describe-in-context parameter set. Returns
// the first failing status (a host refusing a type is not an error: that
// control is left out).
OfxStatus DefineParameters(OfxParamSetHandle paramSet);

// The instance's parameter handles, by table row (null for rows without one).
using ParamHandles = std::array<OfxParamHandle, kParamTable.size()>;
OfxStatus FetchParamHandles(OfxParamSetHandle paramSet, ParamHandles& handles);

// Where a render lies: its time in frames, the clip's frame rate, the
// render scale and the frame's full-resolution height.
struct RenderPlace {
    double time = 0.0;
    std::int32_t rateNum = 24;  // frame rate as num / den frames a second
    std::int32_t rateDen = 1;
    double scaleX = 1.0;
    double scaleY = 1.0;
    std::int32_t fullHeight = 0;
};

// The frame rate as a fraction: whole rates n / 1, NTSC rates n / 1001,
// else thousandths.
void RateOf(double fps, std::int32_t& num, std::int32_t& den);

// The settings of a render at `place`: every value at that time.
void ReadSettingsAt(const ParamHandles& handles, const RenderPlace& place,
                    RenderSettings& settings);

}  // namespace vantrel::ofx
