// `vantrel preview` as a program, each run under a time limit:
//   - when the port asked for is held on [::1] by another program, the
//     preview refuses to start, in one line, rather than serve IPv4 alone;
//   - a frame that cannot fit --memory is refused to the page (507, one
//     message) before it is decoded, and the program's peak stays under
//     the limit plus the program's own share;
//   - the settings folder of a background render is made under TMPDIR only
//     once the values are good, and is gone after a refused request, a
//     finished or failed render, and a SIGINT, SIGTERM or SIGHUP of the
//     preview during a render.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/reliability/child_process.h"
#include "tests/reliability/preview_client.h"
#include "tests/reliability/program_runs.h"

namespace vantrel::test {
namespace {

namespace fs = std::filesystem;

// Peak resident memory of a running process (the kernel's high-water
// mark, the figure /usr/bin/time -v reports), in bytes.
long long PeakBytes(int pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) return std::stoll(line.substr(6)) * 1024;
    }
    return -1;
}

// A flat RGB PNG of width x height, written row by row (a few hundred KB
// for 12000 x 12000).
void WriteFlatPng(const std::string& path, int width, int height) {
    z_stream z{};
    ASSERT_EQ(deflateInit(&z, 9), Z_OK);
    std::string row(static_cast<std::size_t>(width) * 3 + 1, '\x50');
    row[0] = 0;
    std::string data;
    char out[1 << 16];
    for (int y = 0; y <= height; ++y) {
        const bool last = y == height;
        z.next_in = last ? nullptr : reinterpret_cast<Bytef*>(row.data());
        z.avail_in = last ? 0 : static_cast<uInt>(row.size());
        do {
            z.next_out = reinterpret_cast<Bytef*>(out);
            z.avail_out = sizeof out;
            deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
            data.append(out, sizeof out - z.avail_out);
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    const auto chunk = [](const std::string& kind, const std::string& body) {
        std::string c;
        for (int shift = 24; shift >= 0; shift -= 8)
            c.push_back(static_cast<char>(body.size() >> shift));
        c += kind + body;
        const auto crc = crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(c.data() + 4),
                               static_cast<uInt>(c.size() - 4));
        for (int shift = 24; shift >= 0; shift -= 8) c.push_back(static_cast<char>(crc >> shift));
        return c;
    };
    std::string header;
    for (const int v : {width, height}) {
        for (int shift = 24; shift >= 0; shift -= 8)
            header.push_back(static_cast<char>(v >> shift));
    }
    header += std::string("\x08\x02\x00\x00\x00", 5);
    std::ofstream file(path, std::ios::binary);
    file << "\x89PNG\r\n\x1a\n"
         << chunk("IHDR", header) << chunk("IDAT", data) << chunk("IEND", "");
}

// ---------------------------------------------------------------- the IPv6 listener

// A listening socket on [::1] at a free port; -1 when the machine has no
// IPv6 loopback.
int HoldIpv6Port(int& port) {
    const int fd = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    const int one = 1;
    ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &one, sizeof one);
    sockaddr_in6 a{};
    a.sin6_family = AF_INET6;
    a.sin6_addr = in6addr_loopback;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 4) != 0) {
        ::close(fd);
        return -1;
    }
    socklen_t length = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length);
    port = ntohs(a.sin6_port);
    return fd;
}

TEST(PreviewProgram, RefusesToStartWhenItsIpv6AddressIsHeld) {
    int port = 0;
    const int held = HoldIpv6Port(port);
    if (held < 0) GTEST_SKIP() << "this machine has no IPv6 loopback";
    const std::string folder = FreshFolder("preview_ipv6_held");
    WriteMovingScene(folder, "s.%02d.png", 1);
    ChildRun run;
    run.args = {"preview", "s.00.png", "--port", std::to_string(port)};
    run.folder = folder;
    run.seconds = 30;
    const RunResult result = RunChild(run);
    ::close(held);
    ASSERT_TRUE(EndedNormally(result)) << result.err;
    EXPECT_EQ(result.code, 2) << result.err;
    EXPECT_EQ(result.out.find("open http"), std::string::npos) << result.out;
    EXPECT_EQ(result.err, "vantrel: error: --port " + std::to_string(port) +
                              ": cannot listen on [::1]:" + std::to_string(port) +
                              " (Address already in use); not starting on 127.0.0.1 alone, since "
                              "a browser that takes localhost as ::1 would reach whatever holds "
                              "it\n");
}

// ---------------------------------------------------------------- the memory limit

// What the program holds of its own (its libraries, the plug-in, the
// server): the share a render's plan allows it (docs/reliability.md).
constexpr long long kProgramBytes = 256ll << 20;

TEST(PreviewProgram, RefusesAFrameThatCannotFitItsMemory) {
    const std::string folder = FreshFolder("preview_memory");
    WriteFlatPng(folder + "/big.png", 12000, 12000);
    const long long limit = 100ll << 20;
    RunningPreview preview =
        StartPreview({"big.png", "--memory", "100M", "--port", "0"}, folder, "", 60);
    ASSERT_NE(preview.port, 0) << "the preview did not start";
    EXPECT_EQ(Exchange(preview.port, "GET", "/api/info", "", preview.token).status, 200);
    const HttpAnswer frame =
        Exchange(preview.port, "POST", "/api/frame", R"({"frame":0,"request":1})", preview.token);
    EXPECT_EQ(frame.status, 507) << frame.body;
    EXPECT_EQ(nlohmann::json::parse(frame.body, nullptr, false).value("error", ""),
              "frame 0 (12000x12000 8-bit) needs about 3.8 GB of memory to render, more than the "
              "50 MB a render may take of the preview's limit of 100 MB (--memory; the rest "
              "holds its caches)");
    const long long peak = PeakBytes(preview.child->Pid());
    EXPECT_GT(peak, 0);
    EXPECT_LT(peak, limit + kProgramBytes) << "peak " << (peak >> 20) << " MB";
    ::kill(preview.child->Pid(), SIGTERM);
    const ChildResult ended = preview.child->Wait();
    EXPECT_FALSE(ended.timedOut) << ended.Describe();
}

// ---------------------------------------------------------------- temporaries

std::vector<std::string> Temporaries(const std::string& tmpdir) {
    std::vector<std::string> found;
    for (const std::string& name : FolderEntries(tmpdir)) {
        if (name.rfind("vantrel-preview-", 0) == 0) found.push_back(name);
    }
    return found;
}

nlohmann::json WaitForRender(const RunningPreview& preview) {
    nlohmann::json state;
    for (int i = 0; i < 600; ++i) {
        state = nlohmann::json::parse(
            Exchange(preview.port, "GET", "/api/render", "", preview.token).body, nullptr, false);
        if (!state.is_object() || state.value("state", "") != "running") break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return state;
}

TEST(PreviewProgram, RemovesItsTemporariesAfterRefusalsAndRenders) {
    const std::string folder = FreshFolder("preview_temporaries");
    const std::string tmpdir = folder + "/tmp";
    fs::create_directory(tmpdir);
    WriteMovingScene(folder, "s.%02d.png", 60);
    RunningPreview preview = StartPreview({"s.%02d.png", "--port", "0"}, folder, tmpdir, 120);
    ASSERT_NE(preview.port, 0) << "the preview did not start";
    const auto render = [&](const nlohmann::json& body) {
        return Exchange(preview.port, "POST", "/api/render", body.dump(), preview.token);
    };
    struct Refusal {
        const char* what;
        nlohmann::json body;
    };
    const std::vector<Refusal> refusals = {
        {"bad value", {{"output", "o.%02d.png"}, {"values", {{"Threshold", 1000}}}}},
        {"unknown control", {{"output", "o.%02d.png"}, {"values", {{"No Such", 1}}}}},
        {"bad name", {{"output", "../o.png"}}},
        {"bad range", {{"output", "o.%02d.png"}, {"first", 5}, {"last", 2}}},
    };
    for (const Refusal& r : refusals) {
        EXPECT_EQ(render(r.body).status, 400) << r.what;
        EXPECT_EQ(Temporaries(tmpdir), std::vector<std::string>{}) << r.what;
    }
    // A finished render and a failed one leave nothing.
    ASSERT_EQ(render({{"output", "done.%02d.png"}, {"first", 0}, {"last", 1}}).status, 200);
    EXPECT_EQ(WaitForRender(preview).value("state", ""), "done");
    EXPECT_EQ(Temporaries(tmpdir), std::vector<std::string>{});
    ASSERT_EQ(render({{"output", "failed.xyz"}, {"first", 0}, {"last", 1}}).status, 200);
    const nlohmann::json failed = WaitForRender(preview);
    EXPECT_EQ(failed.value("state", ""), "failed");
    EXPECT_EQ(failed.value("message", "").rfind("vantrel: error: ", 0), 0u) << failed.dump();
    EXPECT_EQ(Temporaries(tmpdir), std::vector<std::string>{});
    ::kill(preview.child->Pid(), SIGTERM);
    const ChildResult ended = preview.child->Wait();
    EXPECT_FALSE(ended.timedOut) << ended.Describe();
}

// A signal during a render: the settings folder goes with the preview.
TEST(PreviewProgram, RemovesItsTemporariesWhenStoppedDuringARender) {
    const std::string folder = FreshFolder("preview_stopped");
    const std::string tmpdir = folder + "/tmp";
    fs::create_directory(tmpdir);
    WriteMovingScene(folder, "s.%02d.png", 60);
    for (const auto& [signal, name] : {std::pair{SIGINT, "SIGINT"}, std::pair{SIGTERM, "SIGTERM"},
                                       std::pair{SIGHUP, "SIGHUP"}}) {
        RunningPreview preview = StartPreview({"s.%02d.png", "--port", "0"}, folder, tmpdir, 60);
        ASSERT_NE(preview.port, 0) << name << ": the preview did not start";
        const nlohmann::json body = {{"output", std::string("long-") + name + ".%02d.png"},
                                     {"values", {{"Detection Mode", "Background"}}}};
        ASSERT_EQ(Exchange(preview.port, "POST", "/api/render", body.dump(), preview.token).status,
                  200)
            << name;
        EXPECT_EQ(Temporaries(tmpdir).size(), 1u) << name;
        const nlohmann::json running = nlohmann::json::parse(
            Exchange(preview.port, "GET", "/api/render", "", preview.token).body, nullptr, false);
        EXPECT_EQ(running.value("state", ""), "running") << name << ": " << running.dump();
        ::kill(preview.child->Pid(), signal);
        const ChildResult ended = preview.child->Wait();
        EXPECT_FALSE(ended.timedOut) << ended.Describe();
        EXPECT_EQ(ended.code, 1) << ended.Describe();
        EXPECT_NE(ended.err.find(std::string("interrupted (") + name + "); the preview stopped"),
                  std::string::npos)
            << ended.Describe();
        EXPECT_EQ(Temporaries(tmpdir), std::vector<std::string>{}) << name;
    }
}

}  // namespace
}  // namespace vantrel::test
