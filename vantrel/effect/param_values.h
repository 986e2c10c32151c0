// The plug-in's parameters as the renderer offers them: found by display
// name, set from text or JSON, listed, and written as a preset.
//
// The table is built from the parameter definitions the plug-in registered
// (entry 0, the input layer, excluded): each control gets the name of the
// group it sits in. A control is found by its display name or as
// "Group/Name" (both case-insensitive); a display name used in two groups
// must be written with its group. Values are checked against the control's
// kind and valid range before they are stored in the control's record:
//
//   popup     choice text (case-insensitive) or 1-based number
//   checkbox  on, off, true, false, 1, 0
//   colour    #RRGGBB or R,G,B (0-255); in JSON also [R, G, B]
//   angle     degrees (stored in 16.16 fixed point)
//   slider    a number within the valid range (whole for integer sliders)
//   layer     listed, never set: the Clean Plate's image comes from --plate
//
// Errors are InputError with one line naming where the value came from,
// the parameter and what is wrong (the closest names for an unknown name,
// the Group/Name forms for an ambiguous one, the range for a value outside).
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "hostapi/host_interface.h"

namespace vantrel::cli {

struct ParamEntry {
    int index = 0;            // position in the host's parameter array
    std::string group;        // display name of the enclosing group, "" when none
    std::string name;         // display name
    PF_ParamDef def;          // the definition as registered (defaults)
    std::string description;  // one line on what it does (the parameter table's); "" for none
    std::string unit;         // sliders: what the value counts (the table's); "" for none
};

class ParamTable {
public:
    // definitions[i] is the record registered at array index i (i >= 1;
    // entry 0, the layer, is ignored). Group markers become group names.
    explicit ParamTable(const std::vector<PF_ParamDef>& definitions);

    // Current values, one record per array index, starting as the defaults.
    const std::vector<PF_ParamDef>& Values() const { return values_; }

    // --set NAME=VALUE. `origin` is used in messages.
    void SetFromArgument(const std::string& argument);
    // Name and value from any source; origin names it in messages.
    void SetText(const std::string& name, const std::string& value, const std::string& origin);
    void SetJson(const std::string& name, const nlohmann::json& value, const std::string& origin);

    // A JSON object of "Group/Name": value pairs, from a file. The key
    // "description" (kPresetDescriptionKey), a string, is the preset's one
    // line for vantrel presets and sets nothing.
    void LoadPreset(const std::string& path);
    void LoadPresetText(const std::string& text, const std::string& origin);

    // Every control's current value as a preset ("Group/Name" keys, in
    // registration order); LoadPreset reads it back unchanged.
    nlohmann::ordered_json ToPreset() const;

    // Human-readable listing by group: name, kind, current value (and the
    // default where it differs), ranges, choices, and the description.
    std::string Describe() const;

    // Controls (group markers excluded), in registration order.
    const std::vector<ParamEntry>& Controls() const { return controls_; }

    // Resolves a name to its control; throws InputError (origin in the message).
    const ParamEntry& Find(const std::string& name, const std::string& origin) const;

    // The "Group/Name" form of a control.
    static std::string FullName(const ParamEntry& entry);

private:
    std::vector<PF_ParamDef> values_;
    std::vector<ParamEntry> controls_;
};

// The preset key that holds a preset's one-line description.
inline constexpr const char* kPresetDescriptionKey = "description";

// The deepest nesting of a preset's text, and of every JSON text of values
// read from outside (the preview's request bodies too): an object of
// values and a colour array are 2; the rest is room to spare.
inline constexpr int kMaxPresetDepth = 4;

// Parses JSON text within that nesting; throws InputError (origin in the
// message) for text nested too deep or not JSON. The nesting is refused
// while parsing, so nothing recursive ever sees a deep value. (The size of
// a text is bounded where it is read: a request body by the server's
// limit, a value by the checks of the control it sets.)
nlohmann::json ParsePresetJson(const std::string& text, const std::string& origin);

// The description stored in a preset file; "" when it has none or cannot
// be read (vantrel presets lists what it can).
std::string PresetDescription(const std::string& path);

// Splits a popup's choice string at its vertical bars.
std::vector<std::string> PopupChoices(const PF_ParamDef& def);

// Shortest decimal text that reads back as the same float.
std::string FloatText(float value);

}  // namespace vantrel::cli
