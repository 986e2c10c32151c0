// The preview's HTTP server: loopback only, one token, bounded in every
// dimension.
//
// It listens on 127.0.0.1 (and ::1 where the system has it) at one port
// and answers each request in its own connection thread, passing to the
// handler only requests that
//   - name this server in Host: exactly "127.0.0.1:PORT", "localhost:PORT"
//     or "[::1]:PORT" (a page served under another name, as DNS rebinding
//     makes, is refused with 421);
//   - carry the token, as the query parameter t= or the X-Vantrel-Token
//     field (403 otherwise; compared in constant time);
//   - come with no Origin, or the Origin of one of those names (403);
//   - stay within the rate (429) and the parser's limits (4xx, then close).
// A connection waits in a pool of kMaxWaiting until its first request
// passes those checks, for kWaitSeconds at most. Every local user connects
// from the same loopback address, so the pool is shared by user (the owner
// of the client's socket, from the kernel's socket diagnostics): a user holds at
// most kMaxWaitingPerUser places, and a newcomer beyond that, or in a full
// pool, closes the connection waiting longest of its own user, or of the
// user holding most; so connections that never show the token cannot keep
// out one that does, least of all another user's. At most kMaxConnections
// connections that showed the token are served at once (others get 503
// and are closed); one that sends nothing for kIdleSeconds, or takes
// longer than kHeaderSeconds for one request's header, is closed.
//
// Both loopback addresses are bound at the one port, or the server is not
// started (InputError): only a system without an IPv6 loopback is served
// on 127.0.0.1 alone.
// Every answer carries no-store, nosniff, no-referrer and a content
// security policy that lets the page load nothing from anywhere.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "vantrel/preview/http_request.h"

namespace vantrel::cli {

struct HttpResponse {
    int status = 200;
    std::string contentType = "application/json";
    std::string body;
    std::vector<std::pair<std::string, std::string>> fields;  // extra header fields
};

// An answer of JSON {"error": message}.
HttpResponse ErrorResponse(int status, const std::string& message);

using HttpHandler = std::function<HttpResponse(const HttpRequest&)>;

struct ServerOptions {
    int port = 0;       // 0: any free port
    std::string token;  // required of every request
    HttpLimits limits;
    double requestsPerSecond = 200.0;  // sustained rate over all connections
    double burst = 400.0;              // requests above the rate allowed at once
};

class PreviewServer {
public:
    static constexpr int kMaxConnections = 32;
    static constexpr int kIdleSeconds = 30;
    static constexpr int kHeaderSeconds = 10;
    static constexpr int kMaxWaiting = 48;
    static constexpr int kMaxWaitingPerUser = 16;
    static constexpr int kWaitSeconds = 3;

    // Binds the loopback addresses; throws InputError when the port is
    // taken on either.
    PreviewServer(const ServerOptions& options, HttpHandler handler);
    ~PreviewServer();  // stops and joins every thread
    PreviewServer(const PreviewServer&) = delete;
    PreviewServer& operator=(const PreviewServer&) = delete;

    int Port() const;
    bool HasIpv6() const;
    // "http://127.0.0.1:PORT/?t=TOKEN"
    std::string Url() const;

    // Serves until Stop (from any thread).
    void Run();
    void Stop();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// 32 random bytes from the system's generator, as 64 hex digits.
std::string RandomToken();

}  // namespace vantrel::cli
