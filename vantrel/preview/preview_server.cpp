/*
 * Serves HTTP/1.1 requests on the loopback addresses, handing those that pass its checks to a
 * caller-supplied handler. Run polls the listeners and accepts connections, and each connection
 * gets its own detached thread, which parses, checks and answers its requests in turn. A new
 * connection sits in a small waiting pool until a request shows the token, then takes one of a
 * fixed number of served places. The threads share that bookkeeping under one mutex and the
 * request rate under another. Stop ends accepting, and the destructor then waits for the
 * connection threads before the shared state goes away.
 */
#include "vantrel/preview/preview_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include <nlohmann/json.hpp>

#include "vantrel/common/cli_error.h"

namespace vantrel::cli {

namespace {

using Clock = std::chrono::steady_clock;

const char* StatusText(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 204:
            return "No Content";
        case 400:
            return "Bad Request";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
        case 408:
            return "Request Timeout";
        case 409:
            return "Conflict";
        case 415:
            return "Unsupported Media Type";
        case 413:
            return "Content Too Large";
        case 414:
            return "URI Too Long";
        case 421:
            return "Misdirected Request";
        case 429:
            return "Too Many Requests";
        case 431:
            return "Request Header Fields Too Large";
        case 500:
            return "Internal Server Error";
        case 503:
            return "Service Unavailable";
        case 507:
            return "Insufficient Storage";
        case 505:
            return "HTTP Version Not Supported";
        default:
            // An unlisted status gets a phrase by its range: 206 gives "OK", 418 "Bad Request" and
            // 502 "Server Error".
            return status < 400 ? "OK" : status < 500 ? "Bad Request" : "Server Error";
    }
}

// send may take only part of the data, so the loop moves on by what was taken until nothing is
// left. MSG_NOSIGNAL matters: without it, writing to a connection the client has closed would
// raise SIGPIPE, which by default ends the process.
bool SendAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        // A send that runs into the timeout set in Accept also lands here, so a client that stops
        // reading loses its connection instead of holding its thread.
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool SendResponse(int fd, const HttpResponse& response, bool keepAlive, bool headOnly) {
    std::string head =
        "HTTP/1.1 " + std::to_string(response.status) + " " + StatusText(response.status) + "\r\n";
    head += "Content-Type: " + response.contentType + "\r\n";
    // The length is that of the body even when headOnly keeps the body back, so HEAD reports the
    // size that GET would send.
    head += "Content-Length: " + std::to_string(response.body.size()) + "\r\n";
    head += "Cache-Control: no-store\r\n";
    head += "X-Content-Type-Options: nosniff\r\n";
    // The page's address carries the token in its query, and this keeps the browser from passing
    // that address on as a referrer.
    head += "Referrer-Policy: no-referrer\r\n";
    head += "X-Frame-Options: DENY\r\n";
    // Everything is denied first, then only what the page needs is opened: its own inline script
    // and style, images from data and blob addresses, and requests back to this server. A page
    // that starts loading anything else needs a change here too.
    head +=
        "Content-Security-Policy: default-src 'none'; script-src 'unsafe-inline'; "
        "style-src 'unsafe-inline'; img-src data: blob:; connect-src 'self'; "
        "frame-ancestors 'none'; base-uri 'none'; form-action 'none'\r\n";
    for (const auto& [name, value] : response.fields) head += name + ": " + value + "\r\n";
    head += keepAlive ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
    if (!SendAll(fd, head.data(), head.size())) return false;
    if (headOnly) return true;
    return SendAll(fd, response.body.data(), response.body.size());
}

bool SameToken(const std::string& given, const std::string& token) {
    // Constant time over the token's length.
    unsigned char diff = given.size() == token.size() ? 0 : 1;
    // Missing characters count as 0, so a short guess is never read past its end. A longer one is
    // caught by the length flag set above: "abcd" against "abc" matches in the loop but still
    // leaves diff at 1.
    for (std::size_t i = 0; i < token.size(); ++i) {
        diff |= static_cast<unsigned char>(token[i] ^ (i < given.size() ? given[i] : 0));
    }
    return diff == 0;
}

// Changes ASCII letters only, whatever the locale. Check compares the result with hosts and
// origins, whose entries are stored in lower case.
std::string Lower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

// Resetting to -1 makes a second call harmless, so the constructor's failure paths and the
// destructor can both use it.
void CloseFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// The user that owns the other end of a loopback connection: the kernel's
// socket diagnostics (what `ss` asks) looked up for the client's socket,
// whose local address is our peer and whose remote one is ours; one exact
// lookup, whatever the number of sockets. -1 when it cannot be told.
long PeerUser(int fd) {
    sockaddr_storage own{}, peer{};
    socklen_t ownLength = sizeof own, peerLength = sizeof peer;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&own), &ownLength) != 0 ||
        ::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0 ||
        own.ss_family != peer.ss_family) {
        return -1;
    }
    // Netlink expects the request directly behind its header in one message, hence the single
    // struct sent whole.
    struct {
        nlmsghdr header;
        inet_diag_req_v2 request;
    } ask{};
    ask.header.nlmsg_len = sizeof ask;
    ask.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    // Without the dump flag the kernel answers for one socket instead of listing many.
    ask.header.nlmsg_flags = NLM_F_REQUEST;
    inet_diag_req_v2& r = ask.request;
    r.sdiag_family = static_cast<std::uint8_t>(own.ss_family);
    r.sdiag_protocol = IPPROTO_TCP;
    r.idiag_states = ~0u;
    // The client socket's cookie is not known, so this value asks for a match by addresses and
    // ports alone.
    r.id.idiag_cookie[0] = r.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
    if (own.ss_family == AF_INET) {
        const auto& o = reinterpret_cast<const sockaddr_in&>(own);
        const auto& p = reinterpret_cast<const sockaddr_in&>(peer);
        // Source and destination are swapped on purpose, as seen from the client: for a client at
        // port 50000 talking to our port 8080, sport is 50000 and dport 8080. Both are already in
        // network byte order, which the request also uses, so nothing is converted.
        r.id.idiag_sport = p.sin_port;
        r.id.idiag_dport = o.sin_port;
        std::memcpy(r.id.idiag_src, &p.sin_addr, sizeof p.sin_addr);
        std::memcpy(r.id.idiag_dst, &o.sin_addr, sizeof o.sin_addr);
    } else {
        const auto& o = reinterpret_cast<const sockaddr_in6&>(own);
        const auto& p = reinterpret_cast<const sockaddr_in6&>(peer);
        r.id.idiag_sport = p.sin6_port;
        r.id.idiag_dport = o.sin6_port;
        std::memcpy(r.id.idiag_src, &p.sin6_addr, sizeof p.sin6_addr);
        std::memcpy(r.id.idiag_dst, &o.sin6_addr, sizeof o.sin6_addr);
    }
    const int diag = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
    if (diag < 0) return -1;
    // PeerUser runs on the thread that accepts connections, so the wait for an answer is capped at
    // 0.2 seconds; after that the user stays -1.
    timeval timeout{0, 200000};
    ::setsockopt(diag, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    long user = -1;
    // The buffer is read as an nlmsghdr, so it needs that type's alignment.
    alignas(nlmsghdr) char answer[8192];
    if (::send(diag, &ask, sizeof ask, 0) == static_cast<ssize_t>(sizeof ask)) {
        const ssize_t n = ::recv(diag, answer, sizeof answer, 0);
        const auto* h = reinterpret_cast<const nlmsghdr*>(answer);
        // The length is checked before any field is trusted. A failed lookup comes back as a
        // message of another type and leaves user at -1.
        if (n > 0 && NLMSG_OK(h, static_cast<std::uint32_t>(n)) &&
            h->nlmsg_type == SOCK_DIAG_BY_FAMILY &&
            h->nlmsg_len >= NLMSG_LENGTH(sizeof(inet_diag_msg))) {
            user = static_cast<long>(static_cast<const inet_diag_msg*>(NLMSG_DATA(h))->idiag_uid);
        }
    }
    ::close(diag);
    return user;
}

}  // namespace

// The JSON library does the quoting, so a message may contain quotes or line breaks. Check and
// ServeRequests use this for their refusals.
HttpResponse ErrorResponse(int status, const std::string& message) {
    HttpResponse response;
    response.status = status;
    response.body = nlohmann::json{{"error", message}}.dump();
    return response;
}

// Turns 32 random bytes into 64 hex digits, the high half of each byte first: 0x3f becomes "3f".
// It throws when the system gives no random bytes, so no weaker token is ever returned.
std::string RandomToken() {
    unsigned char bytes[32];
    std::size_t got = 0;
    while (got < sizeof bytes) {
        const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw RenderError("no random numbers from the system for the preview's token");
        got += static_cast<std::size_t>(n);
    }
    static const char* kHex = "0123456789abcdef";
    std::string token;
    for (unsigned char b : bytes) {
        token.push_back(kHex[b >> 4]);
        token.push_back(kHex[b & 15]);
    }
    return token;
}

// State shared by the accepting thread and the connection threads. The mutex guards connections,
// threads, waiting and authenticated; rateMutex guards allowance and lastRefill. The options,
// handler, port, hosts and origins are filled in by the constructor and then read without a lock,
// so they must not change once Run has started.
struct PreviewServer::Impl {
    ServerOptions options;
    HttpHandler handler;
    int listen4 = -1;
    int listen6 = -1;
    int wakeRead = -1;
    int wakeWrite = -1;
    int port = 0;
    std::set<std::string> hosts;    // accepted Host values
    std::set<std::string> origins;  // accepted Origin values
    // Set once by Stop and never cleared, so a stopped server cannot be run again.
    std::atomic<bool> stopping{false};

    std::mutex mutex;
    std::condition_variable idle;
    // Holds waiting and admitted sockets alike, and also those pushed out of the waiting pool,
    // until their threads close them.
    std::set<int> connections;  // open connection sockets
    int threads = 0;            // connection threads alive
    // Connections that have not yet sent a request with the token, by
    // socket: when each was accepted and the user at its other end; and
    // how many have.
    struct Waiting {
        Clock::time_point since;
        long user = -1;
    };
    std::map<int, Waiting> waiting;
    int authenticated = 0;

    // Rate: a token bucket over all connections.
    std::mutex rateMutex;
    double allowance = 0.0;
    Clock::time_point lastRefill = Clock::now();

    // Refills by the time passed, capped at burst, then takes one whole unit. At 5 requests per
    // second an empty bucket holds 2.5 after half a second: two requests pass, the third is
    // refused, and 0.5 is kept for later.
    bool TakeRequestSlot() {
        std::lock_guard<std::mutex> lock(rateMutex);
        const Clock::time_point now = Clock::now();
        allowance = std::min(
            options.burst, allowance + options.requestsPerSecond *
                                           std::chrono::duration<double>(now - lastRefill).count());
        lastRefill = now;
        if (allowance < 1.0) return false;
        allowance -= 1.0;
        return true;
    }

    // Returns status 0, which is no HTTP status, when the request may go on; any other status is
    // the refusal to send. The rate comes last, so requests without the right token use up none of
    // the allowance.
    HttpResponse Check(const HttpRequest& request) {
        const std::string* host = request.Field("host");
        if (!host || !hosts.count(Lower(*host))) {
            return ErrorResponse(421, "this server answers only to its loopback address");
        }
        // A missing Origin is accepted, since browsers leave it out of many plain requests; one
        // that is present must match.
        if (const std::string* origin = request.Field("origin")) {
            if (!origins.count(Lower(*origin))) return ErrorResponse(403, "foreign origin");
        }
        const std::string* token = request.Query("t");
        if (!token) token = request.Field("x-vantrel-token");
        if (!token || !SameToken(*token, options.token)) {
            return ErrorResponse(403, "the token is missing or wrong");
        }
        if (!TakeRequestSlot()) return ErrorResponse(429, "too many requests");
        HttpResponse ok;
        ok.status = 0;
        return ok;
    }

    // Moves a connection whose request carried the token out of the
    // waiting pool; false when every served slot is taken.
    bool Admit(int fd) {
        std::lock_guard<std::mutex> lock(mutex);
        // Tested and counted under the same lock, so two threads cannot both take the last place.
        if (authenticated >= kMaxConnections) return false;
        waiting.erase(fd);
        ++authenticated;
        return true;
    }

    // ServeRequests has many ways out; this wrapper gives the served place back once for all of
    // them.
    void Serve(int fd) {
        bool admitted = false;
        ServeRequests(fd, admitted);
        if (admitted) {
            std::lock_guard<std::mutex> lock(mutex);
            --authenticated;
        }
    }

    // Parses what is buffered before reading more, so several requests that arrive together are
    // answered in order. Sets admitted once the connection holds a served place, which Serve must
    // then give back.
    void ServeRequests(int fd, bool& admitted) {
        std::string buffer;
        const Clock::time_point accepted = Clock::now();
        Clock::time_point requestStart = accepted;
        char chunk[65536];
        while (!stopping.load()) {
            HttpRequest request;
            const ParseOutcome outcome = ParseHttpRequest(buffer, options.limits, request);
            if (outcome.state == ParseState::kRefused) {
                SendResponse(fd, ErrorResponse(outcome.status, outcome.reason), false, false);
                return;
            }
            if (outcome.state == ParseState::kComplete) {
                buffer.erase(0, outcome.consumed);
                // Bytes of a following request may already be in the buffer; its header deadline
                // counts from here, because the restart after recv applies only to an empty
                // buffer.
                requestStart = Clock::now();
                HttpResponse response = Check(request);
                if (response.status == 0 && !admitted) {
                    admitted = Admit(fd);
                    if (!admitted) response = ErrorResponse(503, "too many connections");
                }
                if (response.status == 0) {
                    const bool head = request.method == "HEAD";
                    // The handler sees only GET; the remembered head flag makes SendResponse leave
                    // the body out.
                    if (head) request.method = "GET";
                    try {
                        // Called from many connection threads with no lock held, so the handler
                        // must cope with concurrent calls. It may throw only types derived from
                        // std::exception, since anything else would leave the thread and end the
                        // process.
                        response = handler(request);
                    } catch (const std::bad_alloc&) {
                        response = ErrorResponse(503, "out of memory");
                    } catch (const std::exception& e) {
                        response = ErrorResponse(500, e.what());
                    }
                    if (!SendResponse(fd, response, request.keepAlive, head)) return;
                    if (!request.keepAlive) return;
                } else {
                    // Refusals close the connection: nothing more is read from it.
                    SendResponse(fd, response, false, false);
                    return;
                }
                continue;
            }
            // Incomplete: wait for more within the idle and header deadlines;
            // a connection yet to show the token has kWaitSeconds in all.
            const auto headerLeft =
                admitted ? std::chrono::seconds(buffer.empty() ? kIdleSeconds : kHeaderSeconds) -
                               (Clock::now() - requestStart)
                         : std::chrono::seconds(kWaitSeconds) - (Clock::now() - accepted);
            const int wait = static_cast<int>(
                std::chrono::duration_cast<std::chrono::milliseconds>(headerLeft).count());
            if (wait <= 0) {
                // A client that was partway through a request is told why; a connection with
                // nothing buffered is just closed.
                if (!buffer.empty()) {
                    SendResponse(fd, ErrorResponse(408, "request took too long"), false, false);
                }
                return;
            }
            pollfd p{fd, POLLIN, 0};
            // Waits at most half a second at a time, so that stopping is noticed even on a silent
            // connection. A timeout goes round the loop, where the deadline is worked out again.
            const int ready = ::poll(&p, 1, std::min(wait, 500));
            if (ready < 0 && errno != EINTR) return;
            if (ready <= 0) continue;
            const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return;
            // The first bytes of a request start its header deadline; otherwise the idle time
            // before them would be counted against it.
            if (buffer.empty()) requestStart = Clock::now();
            buffer.append(chunk, static_cast<std::size_t>(n));
        }
    }

    // Makes room in the waiting pool for a connection of `user`: closes
    // (its thread sees the end and leaves) the one waiting longest of that
    // user when it holds kMaxWaitingPerUser, else, when the pool is full,
    // of the user holding most. A newcomer always gets in, and one user's
    // connections never push out another's while that one holds fewer: a
    // page shows its token in its first packet, long before its own few
    // places turn over. Under mutex.
    void MakeRoomFor(long user) {
        // Connections whose user could not be told share the key -1 and so are limited together as
        // one user.
        std::map<long, int> held;
        for (const auto& [fd, w] : waiting) ++held[w.user];
        long from = user;
        if (held[user] < kMaxWaitingPerUser) {
            if (static_cast<int>(waiting.size()) < kMaxWaiting) return;
            for (const auto& [u, count] : held) {
                // Only a strictly larger count moves the choice, so on a tie the newcomer's own
                // user gives up a place. With a full pool where A holds 5 and B 2, a newcomer of B
                // below its own limit costs A its oldest connection.
                if (count > held[from]) from = u;
            }
        }
        auto oldest = waiting.end();
        for (auto it = waiting.begin(); it != waiting.end(); ++it) {
            if (it->second.user != from) continue;
            if (oldest == waiting.end() || it->second.since < oldest->second.since) oldest = it;
        }
        if (oldest == waiting.end()) return;
        ::shutdown(oldest->first, SHUT_RDWR);
        // The entry goes at once to free the place, but the socket is only shut down, not closed.
        // Its descriptor stays with its thread until release, so the number cannot be reused while
        // that thread still works with it.
        waiting.erase(oldest);
    }

    void Accept(int listener) {
        const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) return;
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        // Limits each blocked send to 30 seconds, not the response as a whole.
        timeval sendTimeout{30, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &sendTimeout, sizeof sendTimeout);
        // Asked before taking the mutex, so a slow answer does not hold up the connection threads.
        const long user = PeerUser(fd);
        {
            std::lock_guard<std::mutex> lock(mutex);
            // The destructor sets stopping before it takes this mutex, so a connection is either
            // dropped here or already listed in connections for the destructor to shut down.
            if (stopping.load()) {
                ::close(fd);
                return;
            }
            MakeRoomFor(user);
            // Counted before the thread exists, so the destructor cannot miss one that is about to
            // start.
            ++threads;
            connections.insert(fd);
            waiting.emplace(fd, Waiting{Clock::now(), user});
        }
        // Runs once for each registered connection, on its thread or, if that could not be
        // started, on this one. The entries go before the close, so a reused descriptor number
        // never meets old ones. Notifying under the lock keeps the destructor from destroying idle
        // while it is still in use here.
        const auto release = [this, fd] {
            std::lock_guard<std::mutex> lock(mutex);
            waiting.erase(fd);
            connections.erase(fd);
            ::close(fd);
            --threads;
            idle.notify_all();
        };
        try {
            std::thread([this, fd, release] {
                Serve(fd);
                release();
            }).detach();
        } catch (const std::system_error&) {
            release();
        }
    }
};

namespace {

// A listening socket on the loopback address of `family`, or -1 with
// `error` set to the errno of what failed.
int Listen(int family, int port, int& boundPort, int& error) {
    const int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = errno;
        return -1;
    }
    // Lets the preview be started again on the same port while old connections are still in
    // TIME_WAIT.
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    int ok = -1;
    if (family == AF_INET) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<std::uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ok = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    } else {
        ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &one, sizeof one);
        sockaddr_in6 a{};
        a.sin6_family = AF_INET6;
        a.sin6_port = htons(static_cast<std::uint16_t>(port));
        a.sin6_addr = in6addr_loopback;
        ok = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    }
    if (ok != 0 || ::listen(fd, 64) != 0) {
        // Saved before close, which may change errno.
        error = errno;
        ::close(fd);
        return -1;
    }
    // With port 0 the system picks the port, so the real one is read back; the constructor needs
    // it for the ::1 twin.
    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length);
    boundPort = family == AF_INET ? ntohs(reinterpret_cast<sockaddr_in*>(&bound)->sin_port)
                                  : ntohs(reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port);
    return fd;
}

}  // namespace

PreviewServer::PreviewServer(const ServerOptions& options, HttpHandler handler)
    : impl_(std::make_unique<Impl>()) {
    impl_->options = options;
    impl_->handler = std::move(handler);
    impl_->allowance = options.burst;
    // Listen narrows the port to 16 bits, where 65536 would turn into 0 and quietly mean any port.
    if (options.port < 0 || options.port > 65535) throw InputError("--port: write 0 to 65535");
    // Both loopback addresses at one port, or none: a client that resolves
    // localhost to ::1 must never reach another program holding [::1]:PORT.
    // Only a system without an IPv6 loopback serves 127.0.0.1 alone. A port
    // chosen by the system is chosen again when its ::1 twin is taken.
    for (int attempt = 0;; ++attempt) {
        int error = 0;
        impl_->listen4 = Listen(AF_INET, options.port, impl_->port, error);
        if (impl_->listen4 < 0) {
            throw InputError("--port " + std::to_string(options.port) +
                             ": cannot listen on 127.0.0.1 (" + std::strerror(error) + ")");
        }
        int port6 = 0;
        impl_->listen6 = Listen(AF_INET6, impl_->port, port6, error);
        if (impl_->listen6 >= 0 || error == EAFNOSUPPORT || error == EADDRNOTAVAIL) break;
        // A constructor that throws runs no destructor for PreviewServer, so the open socket must
        // be closed by hand before the throw, and also before another try.
        CloseFd(impl_->listen4);
        // A port given by the user is tried once; with port 0 there are up to eight tries,
        // attempts 0 to 7.
        if (options.port != 0 || attempt == 7) {
            const std::string port = std::to_string(impl_->port);
            throw InputError((options.port != 0 ? "--port " + port + ": " : std::string()) +
                             "cannot listen on [::1]:" + port + " (" + std::strerror(error) +
                             "); not starting on 127.0.0.1 alone, since a browser that takes "
                             "localhost as ::1 would reach whatever holds it");
        }
    }
    int pipeFds[2];
    // Non-blocking, so the write in Stop can never hang.
    if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) {
        CloseFd(impl_->listen4);
        CloseFd(impl_->listen6);
        throw RenderError("cannot make the server's wake-up pipe");
    }
    impl_->wakeRead = pipeFds[0];
    impl_->wakeWrite = pipeFds[1];
    const std::string port = std::to_string(impl_->port);
    for (const std::string name : {"127.0.0.1", "localhost", "[::1]"}) {
        impl_->hosts.insert(name + ":" + port);
        impl_->origins.insert("http://" + name + ":" + port);
    }
}

// Run must have returned before this, since the listeners it polls are closed here. Shutting the
// sockets down wakes threads blocked on them, and the wait releases the mutex so that they can
// finish; a handler still running delays it.
PreviewServer::~PreviewServer() {
    Stop();
    {
        std::unique_lock<std::mutex> lock(impl_->mutex);
        for (int fd : impl_->connections) ::shutdown(fd, SHUT_RDWR);
        impl_->idle.wait(lock, [this] { return impl_->threads == 0; });
    }
    CloseFd(impl_->listen4);
    CloseFd(impl_->listen6);
    CloseFd(impl_->wakeRead);
    CloseFd(impl_->wakeWrite);
}

int PreviewServer::Port() const {
    return impl_->port;
}

bool PreviewServer::HasIpv6() const {
    return impl_->listen6 >= 0;
}

// Includes the token under the query name that Check looks for, so whoever has this address has
// access.
std::string PreviewServer::Url() const {
    return "http://127.0.0.1:" + std::to_string(impl_->port) + "/?t=" + impl_->options.token;
}

// Blocks until Stop is called. Without an IPv6 listener only the first two entries are polled. One
// connection is accepted per ready listener and round; others still queued make the next poll
// return at once.
void PreviewServer::Run() {
    while (!impl_->stopping.load()) {
        pollfd fds[3] = {
            {impl_->wakeRead, POLLIN, 0}, {impl_->listen4, POLLIN, 0}, {impl_->listen6, POLLIN, 0}};
        const int count = impl_->listen6 >= 0 ? 3 : 2;
        const int ready = ::poll(fds, static_cast<nfds_t>(count), 1000);
        if (ready <= 0) continue;
        if (fds[0].revents) break;
        for (int i = 1; i < count; ++i) {
            if (fds[i].revents & POLLIN) impl_->Accept(fds[i].fd);
        }
    }
}

// Only the first call writes to the pipe, which wakes Run at once. Open connections are not cut
// here: their threads see the flag between requests or waits, or are shut down by the destructor.
void PreviewServer::Stop() {
    if (impl_->stopping.exchange(true)) return;
    const char byte = 1;
    if (impl_->wakeWrite >= 0) {
        // The result can be ignored, because Run's poll times out after a second and the flag is
        // then read anyway.
        [[maybe_unused]] const ssize_t n = ::write(impl_->wakeWrite, &byte, 1);
    }
}

}  // namespace vantrel::cli
