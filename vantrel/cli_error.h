// The renderer's two kinds of failure and their exit codes.
//
// InputError: the command line, a file, a parameter or a value is wrong
// (exit code 2). RenderError: the inputs were fine but rendering or writing
// failed (exit code 1). Each carries one line of text, printed after
// "vantrel: error: ".
#pragma once

#include <stdexcept>
#include <string>

namespace vantrel::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitRenderFailed = 1;
inline constexpr int kExitUsage = 2;

struct InputError : std::runtime_error {
    explicit InputError(const std::string& message) : std::runtime_error(message) {}
};

struct RenderError : std::runtime_error {
    explicit RenderError(const std::string& message) : std::runtime_error(message) {}
};

// "name" in double quotes, for messages.
inline std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";
}

}  // namespace vantrel::cli
