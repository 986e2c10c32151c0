/*
 * Starts a preview process for the tests and talks HTTP to it over raw loopback sockets.
 * StartPreview sends the program's output to a file and polls it for the printed address, which
 * holds the port and token a caller then passes to Exchange. Exchange opens a new connection
 * through ConnectLoopback for each request and closes it once the answer is read. A failed
 * connection or start comes back as a value to check: -1, status 0 or port 0.
 */
#include "tests/reliability/preview_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/reliability/child_process.h"

namespace vantrel::test {

int ConnectLoopback(int port, int family, double seconds) {
    const int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    // 2.5 seconds becomes 2 s and 500000 µs. Both limits are set before connecting because on
    // Linux the send timeout bounds connect too; 0 would mean no limit.
    timeval timeout{static_cast<time_t>(seconds),
                    static_cast<suseconds_t>((seconds - static_cast<int>(seconds)) * 1e6)};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    int ok = -1;
    if (family == AF_INET) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<std::uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    } else {
        sockaddr_in6 a{};
        a.sin6_family = AF_INET6;
        a.sin6_port = htons(static_cast<std::uint16_t>(port));
        a.sin6_addr = in6addr_loopback;
        ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    }
    if (ok != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

HttpAnswer Exchange(int port, const std::string& method, const std::string& target,
                    const std::string& body, const std::string& token, double sendAfter) {
    HttpAnswer answer;
    const int fd = ConnectLoopback(port);
    if (fd < 0) return answer;
    if (sendAfter > 0) std::this_thread::sleep_for(std::chrono::duration<double>(sendAfter));
    std::string request = method + " " + target +
                          " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                          "\r\nX-Vantrel-Token: " + token + "\r\nConnection: close\r\n";
    // A POST states its length even when the body is empty, as 0, so the server knows nothing
    // follows the headers.
    if (!body.empty() || method == "POST") {
        request +=
            "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
            "\r\n";
    }
    request += "\r\n" + body;
    std::size_t sent = 0;
    while (sent < request.size()) {
        // One call may take only part of the request, so the loop resumes at sent. MSG_NOSIGNAL
        // makes writing to a closed connection an error rather than a SIGPIPE that would kill the
        // test.
        const ssize_t n = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
    }
    std::string received;
    char chunk[65536];
    while (true) {
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0) break;
        received.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(fd);
    const std::size_t head = received.find("\r\n\r\n");
    // Status stays 0 unless the whole head arrived. The prefix is 9 characters long, so "HTTP/1.1
    // 507 " gives 507.
    if (received.rfind("HTTP/1.1 ", 0) != 0 || head == std::string::npos) return answer;
    answer.status = std::stoi(received.substr(9, 3));
    answer.body = received.substr(head + 4);
    return answer;
}

RunningPreview StartPreview(const std::vector<std::string>& args, const std::string& folder,
                            const std::string& tmpdir, double seconds) {
    RunningPreview preview;
    ChildOptions options;
    options.argv = {ProgramUnderTest(), "preview"};
    options.argv.insert(options.argv.end(), args.begin(), args.end());
    options.workDir = folder;
    options.timeLimitSeconds = seconds;
    options.stdoutPath = folder + "/preview.out";
    if (!tmpdir.empty()) options.env = {{"TMPDIR", tmpdir}};
    preview.child = std::make_unique<ChildProcess>();
    if (!preview.child->Start(options)) return preview;
    // "vantrel preview: open http://127.0.0.1:PORT/?t=TOKEN"
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        std::ifstream in(options.stdoutPath);
        std::stringstream text;
        text << in.rdbuf();
        const std::string out = text.str();
        const std::size_t at = out.find("http://127.0.0.1:");
        const std::size_t token = out.find("/?t=", at);
        const std::size_t end = out.find('\n', token);
        if (at != std::string::npos && token != std::string::npos && end != std::string::npos) {
            preview.port = std::stoi(out.substr(at + 17, token - at - 17));
            preview.token = out.substr(token + 4, end - token - 4);
            return preview;
        }
        // Once the process group is gone no address can follow, so this gives up before the 30
        // seconds pass.
        if (!ProcessGroupAlive(preview.child->Pid())) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return preview;
}

}  // namespace vantrel::test
