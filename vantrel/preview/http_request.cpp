/*
 * Turns the bytes received so far on a connection into one HttpRequest, or says that more are
 * needed or that the request is refused. ParseHttpRequest finds the end of the header, cuts it
 * into lines, checks the request line, the target and the fields, and reads the body only after
 * the framing fields have been judged. No state is kept between calls: after kIncomplete the
 * caller passes the same bytes again with more behind them, and parsing restarts at the first
 * byte. The small helpers work on views into that buffer, and what lasts is copied into the
 * request's own strings.
 */
#include "vantrel/preview/http_request.h"

#include <algorithm>
#include <cctype>

namespace vantrel::cli {

namespace {

// Builds the kRefused outcome with its status and reason; consumed stays 0, so a refusal does not
// say where a next request would begin.
ParseOutcome Refuse(int status, std::string reason) {
    ParseOutcome outcome;
    outcome.state = ParseState::kRefused;
    outcome.status = status;
    outcome.reason = std::move(reason);
    return outcome;
}

// RFC 9110 token characters (method and field names).
bool IsTokenChar(unsigned char c) {
    // The parameter is an unsigned char because std::isalnum is undefined for negative values,
    // which a plain char above 0x7f can be. In the "C" locale such bytes are not alphanumeric and
    // fall through to the refusal below.
    if (std::isalnum(c)) return true;
    switch (c) {
        case '!':
        case '#':
        case '$':
        case '%':
        case '&':
        case '\'':
        case '*':
        case '+':
        case '-':
        case '.':
        case '^':
        case '_':
        case '`':
        case '|':
        case '~':
            return true;
        default:
            return false;
    }
}

// Path characters the server's routes use; nothing that needs decoding.
bool IsPathChar(unsigned char c) {
    // '%' is left out, so an escaped path such as "/api%2Fframe" is refused rather than decoded,
    // and routes can be compared as plain text.
    return std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.';
}

// Visible characters, space and tab: what a field value may hold.
bool IsFieldValueChar(unsigned char c) {
    // Bytes from 0x80 up pass, so a value may hold something other than ASCII. CR, LF and NUL do
    // not, so a stored value cannot break a line if it is written out again.
    return c == '\t' || (c >= 0x20 && c != 0x7f);
}

// Field names are matched without regard to case, so they are stored lowercased;
// HttpRequest::Field relies on that and compares exactly. The cast to unsigned char keeps
// std::tolower defined for bytes above 0x7f.
std::string Lowercase(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Returns a narrower view of the same bytes, valid as long as the caller's buffer is. Text made of
// spaces and tabs alone comes back empty.
std::string_view TrimSpaces(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// Gives 0 to 15 for a hex digit of either case and -1 for anything else, which the decoder tests
// as a negative value.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Splits the target at its first '?' into a checked path and decoded query pairs. The path is
// stored before the query is read, so after a false return the request may be partly filled and
// must not be used.
bool ParseTarget(std::string_view target, HttpRequest& request) {
    const std::size_t question = target.find('?');
    const std::string_view path = target.substr(0, question);
    if (path.empty() || path.front() != '/') return false;
    if (!std::all_of(path.begin(), path.end(),
                     [](char c) { return IsPathChar(static_cast<unsigned char>(c)); })) {
        return false;
    }
    // No dot segments and no empty segments: one spelling per route.
    std::size_t start = 1;
    // Walks the segments between slashes; the bound includes path.size() so that an empty last
    // segment is visited too. "/" and "/api/" pass, because their empty segment ends at the end of
    // the path, while "//api" fails at start 1, where the empty segment ends at 1 and the path
    // goes on.
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        const std::string_view segment = path.substr(start, end - start);
        if (segment == "." || segment == "..") return false;
        if (segment.empty() && end != path.size()) return false;
        start = end + 1;
    }
    request.path = std::string(path);
    if (question == std::string_view::npos) return true;
    std::string_view query = target.substr(question + 1);
    // Takes one "name=value" part per turn and shortens the query past its '&'. For "a=1&&b" the
    // empty middle part is skipped and b gets an empty value, leaving two pairs.
    while (!query.empty()) {
        const std::size_t amp = query.find('&');
        const std::string_view part = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        if (part.empty()) continue;
        // The split is at the first '=' and comes before decoding, so "a=b=c" gives the value
        // "b=c", and an escaped "%3D" in a name does not act as a separator.
        const std::size_t eq = part.find('=');
        std::string name, value;
        if (!DecodeQueryComponent(part.substr(0, eq), name)) return false;
        if (eq != std::string_view::npos && !DecodeQueryComponent(part.substr(eq + 1), value)) {
            return false;
        }
        // Tested before the append, so 32 parameters are accepted and a 33rd refuses the whole
        // target. Repeated names are all kept and count towards the 32.
        if (request.query.size() >= 32) return false;
        request.query.emplace_back(std::move(name), std::move(value));
    }
    return true;
}

// Reads a plain decimal number no greater than limit and leaves length untouched on failure.
// Signs, spaces and an empty value are refused.
bool ParseLength(std::string_view text, std::size_t limit, std::size_t& length) {
    // At most 12 digits means the value is at most 999999999999, so the multiplication below
    // cannot overflow a 64-bit size_t. Leading zeros count as digits.
    if (text.empty() || text.size() > 12) return false;
    std::size_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<std::size_t>(c - '0');
    }
    if (value > limit) return false;
    length = value;
    return true;
}

}  // namespace

// A linear search, short because the field count is bounded by the limits. The pointer refers into
// this request's fields and dies with them, or when the object is parsed into again.
const std::string* HttpRequest::Field(std::string_view lowercaseName) const {
    for (const auto& [name, value] : fields) {
        if (name == lowercaseName) return &value;
    }
    return nullptr;
}

// Names are compared after decoding and with case kept. A parameter without '=' yields a pointer
// to an empty string, so the caller can tell it from a missing one, which yields null.
const std::string* HttpRequest::Query(std::string_view name) const {
    for (const auto& [key, value] : query) {
        if (key == name) return &value;
    }
    return nullptr;
}

// Decodes in a single pass, so the output is not decoded again: "%2B" becomes '+', not a space,
// and "%2541" becomes "%41". On false, out holds what was decoded up to the fault. As out is
// cleared first, text must not be a view of it.
bool DecodeQueryComponent(std::string_view text, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '+') {
            c = ' ';
        } else if (c == '%') {
            // Both digits must lie inside the text: for "%4" at i = 0, 0 + 2 reaches the size 2
            // and it is refused, while "%41" has size 3 and passes.
            if (i + 2 >= text.size()) return false;
            const int hi = HexValue(text[i + 1]), lo = HexValue(text[i + 2]);
            if (hi < 0 || lo < 0) return false;
            // For "%2F" this is 2 * 16 + 15 = 47, the '/' character. Skipping two more characters
            // then leaves the loop's own ++i to step past the escape.
            c = static_cast<char>(hi * 16 + lo);
            i += 2;
        }
        const auto u = static_cast<unsigned char>(c);
        // Tested after decoding, so "%0A" is refused just like a raw line feed. Bytes from 0x80 up
        // pass and are not checked to be valid UTF-8.
        if (u < 0x20 || u == 0x7f) return false;
        out.push_back(c);
    }
    return true;
}

// The request is cleared first and filled as the checks go, so it is meaningful only after
// kComplete. The order of the checks decides which status is reported when several faults are
// present: for instance an unsupported version is answered before an overlong target.
ParseOutcome ParseHttpRequest(std::string_view data, const HttpLimits& limits,
                              HttpRequest& request) {
    request = HttpRequest{};
    // Leading empty lines before a request line are tolerated (RFC 9112 2.2).
    std::size_t begin = 0;
    while (begin + 1 < data.size() && data[begin] == '\r' && data[begin + 1] == '\n') begin += 2;
    // Four CRLF pairs leave begin at 8 and pass; a fifth makes it 10 and is refused. Without a
    // bound a client could send empty lines for as long as it liked.
    if (begin > 8) return Refuse(400, "empty lines before the request");

    const std::size_t headerEnd = data.find("\r\n\r\n", begin);
    if (headerEnd == std::string_view::npos) {
        // With no end of header in sight, every byte so far counts as header. Exactly
        // maxHeaderBytes still waits for more, and one byte beyond is refused, so the caller's
        // buffer need not grow without end.
        if (data.size() > limits.maxHeaderBytes) return Refuse(431, "request header too large");
        // A bare LF or a control character fails now rather than at the limit.
        for (std::size_t i = begin; i < data.size(); ++i) {
            const auto c = static_cast<unsigned char>(data[i]);
            // The i == 0 test keeps data[i - 1] inside the buffer. A CR without its LF is not
            // refused here, since the LF may simply not have arrived yet.
            if (c == '\n' && (i == 0 || data[i - 1] != '\r')) return Refuse(400, "bare line feed");
            if (c == 0) return Refuse(400, "NUL in the request header");
        }
        return ParseOutcome{};
    }
    // The same limit once the end is found, as a large header may arrive whole in one read. The 4
    // is the closing CRLFCRLF, and skipped empty lines count too, because headerEnd is an offset
    // from the start of data.
    if (headerEnd + 4 > limits.maxHeaderBytes) return Refuse(431, "request header too large");
    // The head leaves out the CRLF that ends its last line, so the split below must accept a line
    // that ends with the head itself.
    const std::string_view head = data.substr(begin, headerEnd - begin);

    // Lines: CRLF only.
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    // Runs at least once, even for an empty head, so lines.front() below is valid. After the last
    // line start becomes head.size() + 2, which ends the loop.
    while (start <= head.size()) {
        std::size_t end = head.find("\r\n", start);
        if (end == std::string_view::npos) end = head.size();
        lines.push_back(head.substr(start, end - start));
        start = end + 2;
    }
    // The split consumed each CRLF pair, so any CR or LF still inside a line stands alone. This
    // must come before the fields are read, or such a byte would become part of a name or value.
    for (std::string_view line : lines) {
        if (line.find('\r') != std::string_view::npos ||
            line.find('\n') != std::string_view::npos) {
            return Refuse(400, "bare CR or LF in the request header");
        }
    }

    // Request line: METHOD SP TARGET SP HTTP/1.x
    const std::string_view requestLine = lines.front();
    const std::size_t sp1 = requestLine.find(' ');
    // Exactly two spaces are accepted. "GET /a b HTTP/1.1" has a third and is refused, rather than
    // guessing which part is the target.
    const std::size_t sp2 = sp1 == std::string_view::npos ? sp1 : requestLine.find(' ', sp1 + 1);
    if (sp1 == std::string_view::npos || sp2 == std::string_view::npos ||
        requestLine.find(' ', sp2 + 1) != std::string_view::npos) {
        return Refuse(400, "malformed request line");
    }
    const std::string_view method = requestLine.substr(0, sp1);
    const std::string_view target = requestLine.substr(sp1 + 1, sp2 - sp1 - 1);
    const std::string_view version = requestLine.substr(sp2 + 1);
    if (method.empty() || method.size() > 16 ||
        !std::all_of(method.begin(), method.end(),
                     [](char c) { return IsTokenChar(static_cast<unsigned char>(c)); })) {
        return Refuse(400, "malformed method");
    }
    if (version != "HTTP/1.1" && version != "HTTP/1.0") {
        // "HTTP/2.0" is a version this server does not speak and gets 505; text without the
        // "HTTP/" prefix is no version at all and gets 400. The comparison is case-sensitive.
        return Refuse(version.rfind("HTTP/", 0) == 0 ? 505 : 400, "unsupported HTTP version");
    }
    if (target.size() > limits.maxTarget) return Refuse(414, "request target too long");
    if (!ParseTarget(target, request)) return Refuse(400, "malformed request target");
    request.method = std::string(method);
    // The version sets the default, which a Connection field may change further down.
    request.keepAlive = version == "HTTP/1.1";

    // Fields: name ":" OWS value OWS
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        if (line.empty()) return Refuse(400, "empty header line");
        // A line starting with a space or tab would continue the field before it in the old folded
        // form. Refusing it keeps one field to one line.
        if (line.front() == ' ' || line.front() == '\t') {
            return Refuse(400, "folded header lines are not accepted");
        }
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos || colon == 0) return Refuse(400, "malformed header");
        const std::string_view name = line.substr(0, colon);
        if (!std::all_of(name.begin(), name.end(),
                         [](char c) { return IsTokenChar(static_cast<unsigned char>(c)); })) {
            return Refuse(400, "malformed header name");
        }
        const std::string_view value = TrimSpaces(line.substr(colon + 1));
        if (!std::all_of(value.begin(), value.end(),
                         [](char c) { return IsFieldValueChar(static_cast<unsigned char>(c)); })) {
            return Refuse(400, "control character in a header value");
        }
        // Tested before the append: with the default limit 64 fields are stored and the 65th is
        // refused. Repeated fields stay separate entries in the order they came.
        if (request.fields.size() >= limits.maxFields) return Refuse(431, "too many header fields");
        request.fields.emplace_back(Lowercase(name), std::string(value));
    }

    // Fields that must not repeat, and the body's framing.
    std::size_t hosts = 0, lengths = 0;
    // Stays 0 without a Content-Length, so such a request has an empty body and is complete at the
    // end of its header.
    std::size_t bodyLength = 0;
    for (const auto& [name, value] : request.fields) {
        if (name == "host") ++hosts;
        // Content-Length is the one way to mark a body here. Refusing Transfer-Encoding outright
        // avoids a request whose end could be read in two ways.
        if (name == "transfer-encoding") return Refuse(400, "Transfer-Encoding is not accepted");
        if (name == "content-length") {
            // A second Content-Length is refused even when it repeats the same number.
            if (++lengths > 1) return Refuse(400, "repeated Content-Length");
            // The wide limit passed here keeps "malformed" apart from "too large". With the
            // default limits "2000000" parses and is then answered 413 below, while "12a" or a
            // number of 13 digits gets 400.
            if (!ParseLength(value, static_cast<std::size_t>(-1) / 2, bodyLength)) {
                return Refuse(400, "malformed Content-Length");
            }
            // Judged from the announced length, so an oversized body is refused before its bytes
            // have been received.
            if (bodyLength > limits.maxBody) return Refuse(413, "request body too large");
        }
        if (name == "connection") {
            // Lowercased because the options in this field ignore case; the search finds "close"
            // in a list such as "Upgrade, Close" as well.
            const std::string v = Lowercase(value);
            if (v.find("close") != std::string::npos) request.keepAlive = false;
            if (v.find("keep-alive") != std::string::npos && version == "HTTP/1.0") {
                request.keepAlive = true;
            }
        }
    }
    // One Host is required of HTTP/1.0 requests too. After kComplete, Field("host") is therefore
    // not null and unambiguous.
    if (hosts != 1) return Refuse(400, hosts == 0 ? "no Host header" : "repeated Host header");

    const std::size_t bodyStart = headerEnd + 4;
    // The header end was found, so the subtraction cannot wrap. With the body starting at 60 and a
    // Content-Length of 10, 65 bytes of data give 5 < 10 and wait; at 70 the request is complete.
    if (data.size() - bodyStart < bodyLength) return ParseOutcome{};
    request.body = std::string(data.substr(bodyStart, bodyLength));
    ParseOutcome outcome;
    outcome.state = ParseState::kComplete;
    // Counted from the start of data, skipped empty lines included. Bytes beyond it are left for
    // the caller and may be the start of the next request.
    outcome.consumed = bodyStart + bodyLength;
    return outcome;
}

}  // namespace vantrel::cli
