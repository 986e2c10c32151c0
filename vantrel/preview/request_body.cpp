/*
 * Parses a body once in the constructor, which settles its shape, so the getters only look up a
 * field and check its type; ApplyValues then lays a values object over a copied table.
 */
#include "vantrel/preview/request_body.h"

#include <limits>

#include "vantrel/common/cli_error.h"

namespace vantrel::cli {

RequestBody::RequestBody(const std::string& text)
    : fields_(ParsePresetJson(text, "the request's body")) {
    // find() on a non-object returns end(), so without this check a body such as [1] would pass as
    // one with no fields.
    if (!fields_.is_object()) throw InputError("the body is not a JSON object");
    const auto values = fields_.find("values");
    values_ = values == fields_.end() ? nlohmann::json::object() : *values;
    if (!values_.is_object()) throw InputError("values must be a JSON object");
}

std::int64_t RequestBody::Integer(const char* name, std::int64_t fallback) const {
    const auto found = fields_.find(name);
    if (found == fields_.end()) return fallback;
    // Non-negative integers parse as unsigned, and get() would wrap 9223372036854775808 to a
    // negative number, so values above the signed maximum are refused; 3.0 is a float and is
    // refused too.
    if (!found->is_number_integer() ||
        (found->is_number_unsigned() &&
         found->get<std::uint64_t>() >
             static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))) {
        throw InputError(std::string(name) + " must be a whole number");
    }
    return found->get<std::int64_t>();
}

std::string RequestBody::Text(const char* name, const std::string& fallback) const {
    const auto found = fields_.find(name);
    if (found == fields_.end()) return fallback;
    // An explicit null is refused here, not treated as absent.
    if (!found->is_string()) throw InputError(std::string(name) + " must be a string");
    return found->get<std::string>();
}

bool RequestBody::Flag(const char* name, bool fallback) const {
    const auto found = fields_.find(name);
    if (found == fields_.end()) return fallback;
    if (!found->is_boolean()) throw InputError(std::string(name) + " must be true or false");
    return found->get<bool>();
}

ParamTable ApplyValues(const ParamTable& defaults, const nlohmann::json& values) {
    if (!values.is_object()) throw InputError("the values must be a JSON object");
    // Setting values on a copy leaves the defaults unchanged even when a later key throws.
    ParamTable table = defaults;
    for (const auto& [key, value] : values.items()) table.SetJson(key, value, "the page");
    return table;
}

}  // namespace vantrel::cli
