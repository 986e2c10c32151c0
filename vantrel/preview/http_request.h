// HTTP/1.1 requests as the preview server reads them from a socket: the
// request line, the header fields and a body of Content-Length bytes.
//
// The parser is strict and bounded, because whatever reaches the loopback
// port may come from any local program or a hostile web page: the header
// block, the number of fields, the target and the body have fixed limits;
// only origin-form targets ("/path?query") with plain path characters are
// accepted (no percent escapes, no dot segments), so a path can be compared
// as text and never names a file; chunked bodies, obsolete line folding,
// bare CRs and control characters are refused. Each refusal carries the 4xx
// status to answer with. Input is never trusted to be text.
//
// Memory: the request's own fields (at most the limits). Cost: one pass.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantrel::cli {

struct HttpLimits {
    std::size_t maxHeaderBytes = 16 * 1024;  // request line and fields, CRLFs included
    std::size_t maxFields = 64;              // header fields
    std::size_t maxTarget = 2048;            // request target
    std::size_t maxBody = 1024 * 1024;       // Content-Length
};

struct HttpRequest {
    std::string method;  // "GET", "POST", ... (case-sensitive token)
    std::string path;    // "/api/frame"
    std::vector<std::pair<std::string, std::string>> query;   // decoded name, value pairs
    std::vector<std::pair<std::string, std::string>> fields;  // lowercase name, trimmed value
    std::string body;
    bool keepAlive = true;  // HTTP/1.1 without "Connection: close"

    // The value of the first field of that lowercase name, or null.
    const std::string* Field(std::string_view lowercaseName) const;
    // The value of the first query parameter of that name, or null.
    const std::string* Query(std::string_view name) const;
};

enum class ParseState { kIncomplete, kComplete, kRefused };

struct ParseOutcome {
    ParseState state = ParseState::kIncomplete;
    int status = 0;            // kRefused: the 4xx status to answer with
    std::string reason;        // kRefused: one line for the answer's body
    std::size_t consumed = 0;  // kComplete: bytes of `data` the request took
};

// Parses one request from the start of `data` (bytes received so far).
// kIncomplete: more bytes are needed (and may come: the limits are not yet
// exceeded). kComplete: `request` holds it. kRefused: answer and close.
ParseOutcome ParseHttpRequest(std::string_view data, const HttpLimits& limits,
                              HttpRequest& request);

// Decodes %XX escapes and '+' (as a space) of a query component; false when
// an escape is malformed or the result holds a control character.
bool DecodeQueryComponent(std::string_view text, std::string& out);

}  // namespace vantrel::cli
