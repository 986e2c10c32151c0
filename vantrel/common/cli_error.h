// The renderer's two kinds of failure and their exit codes.
//
// InputError: the command line, a file, a parameter or a value is wrong
// (exit code 2). RenderError: the inputs were fine but rendering or writing
// failed (exit code 1). Each carries one line of text, printed after
// "vantrel: error: ".
#pragma once

#include <cstddef>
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

// The first `limit` bytes of text (never cutting a UTF-8 character), with
// "..." and the whole length when it is longer: a value from a file or the
// command line may be any size, an error line is not.
inline std::string Shortened(const std::string& text, std::size_t limit) {
    if (text.size() <= limit) return text;
    std::size_t cut = limit;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    std::string out(text, 0, cut);
    out.append("... (").append(std::to_string(text.size())).append(" bytes)");
    return out;
}

// Longest text Quoted shows: any file name fits (PATH_MAX).
inline constexpr std::size_t kQuotedLimit = 4096;

// "name" in double quotes, for messages.
inline std::string Quoted(const std::string& text) {
    std::string out = "\"";
    out.append(Shortened(text, kQuotedLimit)).push_back('"');
    return out;
}

}  // namespace vantrel::cli
