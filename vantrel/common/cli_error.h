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

// Text from outside (a file name, a preset's value) as it may reach a
// terminal: every control character (C0, DEL and the C1 range U+0080 to
// U+009F) written as \xHH, so that no name can move the cursor, recolour
// or retitle the terminal, ring its bell, or cut a message short at a NUL.
// Everything else, backslashes included, is kept as it is, so escaping
// twice changes nothing.
inline std::string PrintableText(const std::string& text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    const auto escape = [&](unsigned char c) {
        out.append("\\x").push_back(kHex[c >> 4]);
        out.push_back(kHex[c & 15]);
    };
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = byte(i);
        if (c < 0x20 || c == 0x7F) {
            escape(c);
            ++i;
            continue;
        }
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
            ++i;
            continue;
        }
        // A UTF-8 sequence is kept whole, but for the C1 controls (C2 80 to
        // C2 9F); a byte outside any sequence is escaped when it is a C1
        // control itself (8-bit CSI and the like).
        const std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        std::size_t n = 1;
        while (length > 1 && n < length && i + n < text.size() && (byte(i + n) & 0xC0) == 0x80) ++n;
        if (length == 1 || n < length) {
            if (c <= 0x9F) {
                escape(c);
            } else {
                out.push_back(static_cast<char>(c));
            }
            ++i;
        } else if (c == 0xC2 && byte(i + 1) <= 0x9F) {
            escape(byte(i + 1));
            i += 2;
        } else {
            out.append(text, i, n);
            i += n;
        }
    }
    return out;
}

// Longest text Quoted shows: any file name fits (PATH_MAX).
inline constexpr std::size_t kQuotedLimit = 4096;

// "name" in double quotes, for messages, its control characters escaped.
inline std::string Quoted(const std::string& text) {
    std::string out = "\"";
    out.append(PrintableText(Shortened(text, kQuotedLimit))).push_back('"');
    return out;
}

}  // namespace vantrel::cli
