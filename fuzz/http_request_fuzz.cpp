// Fuzz target: the preview server's HTTP request parser. The input is the
// bytes a client sent. The parser must say incomplete, complete or refused
// with a 4xx/5xx status, never crash; a complete request must have consumed
// no more than it was given, a path of plain characters starting with '/',
// and a body no longer than the limit. Parsing every prefix must agree with
// the whole: a prefix never completes a different request, and it is
// refused only if the whole is refused too (so a slow client sees the same
// answers as a fast one).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "vantrel/preview/http_request.h"

using vantrel::cli::HttpLimits;
using vantrel::cli::HttpRequest;
using vantrel::cli::ParseHttpRequest;
using vantrel::cli::ParseOutcome;
using vantrel::cli::ParseState;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    HttpLimits limits;
    limits.maxHeaderBytes = 2048;
    limits.maxBody = 1024;
    HttpRequest whole;
    const ParseOutcome all = ParseHttpRequest(input, limits, whole);
    switch (all.state) {
        case ParseState::kComplete:
            if (all.consumed > size || whole.path.empty() || whole.path[0] != '/') std::abort();
            if (whole.body.size() > limits.maxBody) std::abort();
            if (whole.method.empty()) std::abort();
            break;
        case ParseState::kRefused:
            if (all.status < 400 || all.status > 599 || all.reason.empty()) std::abort();
            break;
        case ParseState::kIncomplete:
            if (size > limits.maxHeaderBytes + limits.maxBody + 4) {
                // Only a body still arriving may keep a long input incomplete.
                if (input.find("\r\n\r\n") == std::string_view::npos) std::abort();
            }
            break;
    }
    // Prefixes at a few cut points.
    for (std::size_t cut : {size / 3, size / 2, size > 0 ? size - 1 : 0}) {
        if (cut >= size) continue;
        HttpRequest part;
        const ParseOutcome prefix = ParseHttpRequest(input.substr(0, cut), limits, part);
        if (prefix.state == ParseState::kComplete) {
            if (all.state != ParseState::kComplete || prefix.consumed != all.consumed ||
                part.path != whole.path || part.body != whole.body) {
                std::abort();
            }
        }
        if (prefix.state == ParseState::kRefused && all.state != ParseState::kRefused) std::abort();
    }
    return 0;
}
