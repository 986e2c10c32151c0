// The preview's tests' side of the wire: a request over a fresh loopback
// connection (Connection: close), and a running `vantrel preview` found by
// the address it prints. Every wait is bounded.
#pragma once

#include <sys/socket.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/child_process.h"

namespace vantrel::test {

struct HttpAnswer {
    int status = 0;  // 0: no answer (refused, closed or timed out)
    std::string body;
};

// The preview's token every test server here uses.
inline const std::string kTestToken = "0123456789abcdef0123456789abcdef";

// A connected loopback socket with a receive timeout, or -1.
int ConnectLoopback(int port, int family = AF_INET, double seconds = 10.0);

// One request; body sent as application/json when not empty; sent
// `sendAfter` seconds after connecting (as a browser's preconnected socket).
HttpAnswer Exchange(int port, const std::string& method, const std::string& target,
                    const std::string& body = "", const std::string& token = kTestToken,
                    double sendAfter = 0.0);

// `vantrel preview ARGS --port 0` started in folder with TMPDIR at tmpdir:
// the port and token it printed (port 0 when it printed none in time).
struct RunningPreview {
    std::unique_ptr<ChildProcess> child;
    int port = 0;
    std::string token;
};
RunningPreview StartPreview(const std::vector<std::string>& args, const std::string& folder,
                            const std::string& tmpdir, double seconds);

}  // namespace vantrel::test
