// Help text helpers shared by the commands' option definitions.
#pragma once

#include <CLI/CLI.hpp>

namespace vantrel::cli {

// A validator that checks as before but adds nothing to the help (the
// option's type name already says what it takes).
inline CLI::Validator Quiet(CLI::Validator validator) {
    validator.description("");
    return validator;
}

}  // namespace vantrel::cli
