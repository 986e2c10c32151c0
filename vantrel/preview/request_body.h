// A POST body of the preview, read the one way every route reads it: the
// JSON text parsed within a preset's limits (the nesting refused while
// parsing, so no deep value reaches a recursive copy or comparison), an
// object, each field looked up with a checked lookup and its type checked,
// and "values" applied to a copy of the plug-in's defaults as a preset is.
//
// Errors are InputError with one line (the route answers 400 with it).
#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "vantrel/effect/param_values.h"

namespace vantrel::cli {

class RequestBody {
public:
    // Throws InputError for text that is not a JSON object within the limits.
    explicit RequestBody(const std::string& text);

    // The field as a whole number, a string or true/false; `fallback` when
    // the body has none; InputError when it has another type.
    std::int64_t Integer(const char* name, std::int64_t fallback) const;
    std::string Text(const char* name, const std::string& fallback) const;
    bool Flag(const char* name, bool fallback) const;

    // "values" (an empty object when absent), as sent.
    const nlohmann::json& Values() const { return values_; }

private:
    nlohmann::json fields_;
    nlohmann::json values_;
};

// The defaults with the values set (an object of "Group/Name": value, as in
// a preset); throws InputError for what the table refuses.
ParamTable ApplyValues(const ParamTable& defaults, const nlohmann::json& values);

}  // namespace vantrel::cli
