// vantrel preview: the request parser, the server's refusals over real
// loopback sockets, and the session's frames against `vantrel render`.
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/vantrel/synthetic_clips.h"
#include "tests/vantrel/vantrel_run.h"
#include "vantrel/common/cli_error.h"
#include "vantrel/preview/background_render.h"
#include "vantrel/preview/http_request.h"
#include "vantrel/preview/preview_server.h"
#include "vantrel/preview/preview_session.h"

namespace {

using namespace vantrel::cli;
using vantrel::test::FreshFolder;
using vantrel::test::ReadPicture;
using vantrel::test::RunVantrel;

// ---------------------------------------------------------------- the parser

struct ParseCase {
    const char* what;
    std::string bytes;
    ParseState state;
    int status;  // refusals
};

TEST(PreviewHttpRequest, ParsesOrRefusesEachCase) {
    const std::string host = "Host: 127.0.0.1:9\r\n";
    const std::vector<ParseCase> cases = {
        {"plain GET", "GET /api/info?t=ab%20c+d HTTP/1.1\r\n" + host + "\r\n",
         ParseState::kComplete, 0},
        {"POST with body", "POST /api/frame HTTP/1.1\r\n" + host + "Content-Length: 2\r\n\r\n{}",
         ParseState::kComplete, 0},
        {"body still coming", "POST / HTTP/1.1\r\n" + host + "Content-Length: 5\r\n\r\nab",
         ParseState::kIncomplete, 0},
        {"header still coming", "GET / HTTP/1.1\r\nHo", ParseState::kIncomplete, 0},
        {"no Host", "GET / HTTP/1.1\r\n\r\n", ParseState::kRefused, 400},
        {"two Hosts", "GET / HTTP/1.1\r\n" + host + host + "\r\n", ParseState::kRefused, 400},
        {"dot segment", "GET /a/../b HTTP/1.1\r\n" + host + "\r\n", ParseState::kRefused, 400},
        {"percent in path", "GET /%2e%2e/x HTTP/1.1\r\n" + host + "\r\n", ParseState::kRefused,
         400},
        {"absolute form", "GET http://x/ HTTP/1.1\r\n" + host + "\r\n", ParseState::kRefused, 400},
        {"chunked", "POST / HTTP/1.1\r\n" + host + "Transfer-Encoding: chunked\r\n\r\n",
         ParseState::kRefused, 400},
        {"two lengths",
         "POST / HTTP/1.1\r\n" + host + "Content-Length: 1\r\nContent-Length: 1\r\n\r\nx",
         ParseState::kRefused, 400},
        {"negative length", "POST / HTTP/1.1\r\n" + host + "Content-Length: -1\r\n\r\n",
         ParseState::kRefused, 400},
        {"huge length", "POST / HTTP/1.1\r\n" + host + "Content-Length: 99999999999\r\n\r\n",
         ParseState::kRefused, 413},
        {"folded field", "GET / HTTP/1.1\r\n" + host + "X: a\r\n b\r\n\r\n", ParseState::kRefused,
         400},
        {"bare LF", "GET / HTTP/1.1\n" + host, ParseState::kRefused, 400},
        {"NUL in value", std::string("GET / HTTP/1.1\r\nX: a\0b\r\n", 24) + host + "\r\n",
         ParseState::kRefused, 400},
        {"HTTP/2", "GET / HTTP/2.0\r\n" + host + "\r\n", ParseState::kRefused, 505},
        {"long target", "GET /" + std::string(3000, 'a') + " HTTP/1.1\r\n" + host + "\r\n",
         ParseState::kRefused, 414},
        {"huge header", "GET / HTTP/1.1\r\nX: " + std::string(20000, 'a'), ParseState::kRefused,
         431},
        {"bad escape", "GET /?t=%zz HTTP/1.1\r\n" + host + "\r\n", ParseState::kRefused, 400},
        {"escaped control", "GET /?t=%0a HTTP/1.1\r\n" + host + "\r\n", ParseState::kRefused, 400},
    };
    for (const ParseCase& c : cases) {
        HttpRequest request;
        const ParseOutcome outcome = ParseHttpRequest(c.bytes, HttpLimits{}, request);
        EXPECT_EQ(outcome.state, c.state) << c.what;
        if (c.state == ParseState::kRefused) {
            EXPECT_EQ(outcome.status, c.status) << c.what;
        }
    }
    HttpRequest request;
    const std::string get = "GET /api/info?t=ab%20c+d&x HTTP/1.1\r\n" + host + "\r\nnext";
    const ParseOutcome outcome = ParseHttpRequest(get, HttpLimits{}, request);
    ASSERT_EQ(outcome.state, ParseState::kComplete);
    EXPECT_EQ(outcome.consumed, get.size() - 4);
    EXPECT_EQ(request.path, "/api/info");
    ASSERT_NE(request.Query("t"), nullptr);
    EXPECT_EQ(*request.Query("t"), "ab c d");
    ASSERT_NE(request.Field("host"), nullptr);
    EXPECT_EQ(*request.Field("host"), "127.0.0.1:9");
}

// ---------------------------------------------------------------- the server

// A client on a real socket: sends bytes, reads the answer's status.
class Client {
public:
    explicit Client(int port, int family = AF_INET) {
        fd_ = ::socket(family, SOCK_STREAM, 0);
        timeval timeout{5, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        if (family == AF_INET) {
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons(static_cast<std::uint16_t>(port));
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        } else {
            sockaddr_in6 a{};
            a.sin6_family = AF_INET6;
            a.sin6_port = htons(static_cast<std::uint16_t>(port));
            a.sin6_addr = in6addr_loopback;
            connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        }
    }
    ~Client() { ::close(fd_); }
    bool Connected() const { return connected_; }
    void Send(const std::string& bytes) {
        ASSERT_EQ(::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(bytes.size()));
    }
    // The status of the next answer (0 when the connection closed first);
    // its body is read by Content-Length.
    int Status(std::string* body = nullptr) {
        while (buffer_.find("\r\n\r\n") == std::string::npos) {
            if (!Fill()) return 0;
        }
        const std::size_t end = buffer_.find("\r\n\r\n") + 4;
        const std::string head = buffer_.substr(0, end);
        const std::size_t lengthAt = head.find("Content-Length: ");
        const std::size_t length =
            lengthAt == std::string::npos ? 0 : std::stoul(head.substr(lengthAt + 16));
        while (buffer_.size() < end + length) {
            if (!Fill()) return 0;
        }
        if (body) *body = buffer_.substr(end, length);
        buffer_.erase(0, end + length);
        return std::stoi(head.substr(9, 3));
    }
    bool ClosedByPeer() {
        char c;
        return ::recv(fd_, &c, 1, 0) == 0;
    }

private:
    bool Fill() {
        char chunk[65536];
        const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
        if (n <= 0) return false;
        buffer_.append(chunk, static_cast<std::size_t>(n));
        return true;
    }
    int fd_ = -1;
    bool connected_ = false;
    std::string buffer_;
};

// A server with a handler that answers 200 "ok", serving in its own thread.
struct RunningServer {
    explicit RunningServer(ServerOptions options = {}) {
        options.token = "s3cret-token-0123456789";
        server = std::make_unique<PreviewServer>(options, [](const HttpRequest&) {
            HttpResponse r;
            r.body = "ok";
            return r;
        });
        thread = std::thread([this] { server->Run(); });
    }
    ~RunningServer() {
        server->Stop();
        thread.join();
    }
    std::string Get(const std::string& target, const std::string& host,
                    const std::string& extra = "") const {
        return "GET " + target + " HTTP/1.1\r\nHost: " + host + "\r\n" + extra + "\r\n";
    }
    std::string Host() const { return "127.0.0.1:" + std::to_string(server->Port()); }
    std::unique_ptr<PreviewServer> server;
    std::thread thread;
};

TEST(PreviewServer, AnswersOnlyTheTokenUnderItsLoopbackNames) {
    RunningServer s;
    const int port = s.server->Port();
    const std::string p = ":" + std::to_string(port);
    struct Case {
        const char* what;
        std::string request;
        int status;
    };
    const std::string token = "?t=s3cret-token-0123456789";
    const std::vector<Case> cases = {
        {"token in the query", s.Get("/" + token, "127.0.0.1" + p), 200},
        {"token in the field",
         s.Get("/", "localhost" + p, "X-Vantrel-Token: s3cret-token-0123456789\r\n"), 200},
        {"IPv6 name", s.Get("/" + token, "[::1]" + p), 200},
        {"no token", s.Get("/", "127.0.0.1" + p), 403},
        {"wrong token", s.Get("/?t=s3cret-token-0123456788", "127.0.0.1" + p), 403},
        {"token prefix", s.Get("/?t=s3cret", "127.0.0.1" + p), 403},
        {"rebound name", s.Get("/" + token, "attacker.example" + p), 421},
        {"other port", s.Get("/" + token, "127.0.0.1:1"), 421},
        {"no port", s.Get("/" + token, "127.0.0.1"), 421},
        {"foreign origin",
         s.Get("/" + token, "127.0.0.1" + p, "Origin: http://attacker.example\r\n"), 403},
        {"own origin", s.Get("/" + token, "127.0.0.1" + p, "Origin: http://127.0.0.1" + p + "\r\n"),
         200},
        {"malformed", "GET /../x HTTP/1.1\r\nHost: 127.0.0.1" + p + "\r\n\r\n", 400},
        {"garbage", std::string("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03\r\n\r\n", 15), 400},
        {"body too large",
         "POST /" + token + " HTTP/1.1\r\nHost: 127.0.0.1" + p +
             "\r\nContent-Length: 2000000\r\n\r\n",
         413},
    };
    for (const Case& c : cases) {
        Client client(port);
        ASSERT_TRUE(client.Connected()) << c.what;
        client.Send(c.request);
        EXPECT_EQ(client.Status(), c.status) << c.what;
    }
    if (s.server->HasIpv6()) {
        Client client(port, AF_INET6);
        ASSERT_TRUE(client.Connected());
        client.Send(s.Get("/" + token, "[::1]" + p));
        EXPECT_EQ(client.Status(), 200);
    }
    // Keep-alive carries several requests; a refusal ends the connection.
    Client client(port);
    client.Send(s.Get("/" + token, s.Host()) + s.Get("/" + token, s.Host()));
    EXPECT_EQ(client.Status(), 200);
    EXPECT_EQ(client.Status(), 200);
    client.Send(s.Get("/", s.Host()) + s.Get("/" + token, s.Host()));
    EXPECT_EQ(client.Status(), 403);
    EXPECT_TRUE(client.ClosedByPeer());
}

TEST(PreviewServer, ListensOnLoopbackOnly) {
    RunningServer s;
    // Every non-loopback IPv4 address of this machine refuses the port.
    ifaddrs* list = nullptr;
    ASSERT_EQ(::getifaddrs(&list), 0);
    for (ifaddrs* a = list; a; a = a->ifa_next) {
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET) continue;
        sockaddr_in address = *reinterpret_cast<sockaddr_in*>(a->ifa_addr);
        if ((ntohl(address.sin_addr.s_addr) >> 24) == 127) continue;
        address.sin_port = htons(static_cast<std::uint16_t>(s.server->Port()));
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        EXPECT_NE(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0)
            << a->ifa_name;
        ::close(fd);
    }
    ::freeifaddrs(list);
}

TEST(PreviewServer, BoundsRateConnectionsAndSlowClients) {
    ServerOptions options;
    options.requestsPerSecond = 1.0;
    options.burst = 5.0;
    RunningServer s(options);
    const std::string ok = s.Get("/?t=s3cret-token-0123456789", s.Host());
    int refused = 0;
    for (int i = 0; i < 10; ++i) {
        Client client(s.server->Port());
        client.Send(ok);
        if (client.Status() == 429) ++refused;
    }
    EXPECT_GE(refused, 4);  // five in the burst, about none refilled meanwhile

    // Connections past the limit are answered 503 and closed: those that
    // showed the token hold their slots (kept alive, idle); an unfinished
    // header holds only a place in the waiting pool.
    RunningServer unlimited;
    const std::string good = unlimited.Get("/?t=s3cret-token-0123456789", unlimited.Host());
    std::vector<std::unique_ptr<Client>> held;
    for (int i = 0; i < PreviewServer::kMaxConnections; ++i) {
        held.push_back(std::make_unique<Client>(unlimited.server->Port()));
        held.back()->Send(good);
        ASSERT_EQ(held.back()->Status(), 200);
    }
    Client extra(unlimited.server->Port());
    extra.Send(good);
    EXPECT_EQ(extra.Status(), 503);
}

TEST(PreviewServer, MakesAFreshTokenEachTime) {
    const std::string a = RandomToken(), b = RandomToken();
    EXPECT_EQ(a.size(), 64u);
    EXPECT_NE(a, b);
}

// ---------------------------------------------------------------- the session

nlohmann::json Body(const HttpResponse& r) {
    return nlohmann::json::parse(r.body, nullptr, false);
}

HttpRequest Post(const std::string& path, const nlohmann::json& body) {
    HttpRequest r;
    r.method = "POST";
    r.path = path;
    r.fields = {{"content-type", "application/json"}};
    r.body = body.dump();
    return r;
}

// The session's frame `index` against `vantrel render` of that frame with
// the same settings, as a PNG, pixel for pixel.
void ExpectSameAsRender(PreviewSession& session, const std::string& folder,
                        const std::string& input, std::int64_t index, const nlohmann::json& values,
                        const std::vector<std::string>& extra = {}) {
    const auto frame = session.Render(index, values);
    std::vector<std::string> args = {
        "render", input, "out.png", "--frames", std::to_string(index) + ":" + std::to_string(index),
        "-y",     "-q"};
    for (const auto& [key, value] : values.items()) {
        if (key == "Background/Clean Plate") continue;  // a layer: the caller gives --plate
        args.push_back("--set");
        args.push_back(key + "=" + (value.is_string() ? value.get<std::string>() : value.dump()));
    }
    args.insert(args.end(), extra.begin(), extra.end());
    const auto run = RunVantrel(args, folder);
    ASSERT_EQ(run.code, 0) << run.err;
    const auto picture = ReadPicture(folder + "/out.png");
    ASSERT_EQ(picture.width, frame->width);
    ASSERT_EQ(picture.height, frame->height);
    std::size_t differing = 0;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            for (int c = 0; c < 4; ++c) {
                const auto shown =
                    frame->rgba[(static_cast<std::size_t>(y) * frame->width + x) * 4 + c];
                differing += shown != picture.Int(x, y, c);
            }
        }
    }
    EXPECT_EQ(differing, 0u) << input << " frame " << index << " " << values.dump();
}

PreviewOptions OptionsFor(const std::string& folder, const std::string& input) {
    PreviewOptions options;
    options.input = folder + "/" + input;
    options.rendersFolder = folder;
    options.memory = 64ll << 20;
    options.program = vantrel::test::VantrelProgram();
    // The session runs in this test program, which has no plug-in beside it.
    options.command.plugin = VANTREL_BUILD_DIR "/lib/Vantrel.so";
    return options;
}

TEST(PreviewSession, ShowsWhatRenderWritesForStillsSequencesAndVideo) {
    const std::string folder = FreshFolder("preview_kinds");
    vantrel::test::WriteOcclusionFrames(folder, 8);
    const nlohmann::json look = {{"Detection/Track IDs", true},
                                 {"Shape Style", "Brackets"},
                                 {"Border Color", "#20C0FF"},
                                 {"Threshold", 40}};
    {
        PreviewSession still(OptionsFor(folder, "f2.png"));
        ExpectSameAsRender(still, folder, folder + "/f2.png", 0, look);
    }
    {
        PreviewSession sequence(OptionsFor(folder, "f%d.png"));
        ExpectSameAsRender(sequence, folder, folder + "/f%d.png", 5, look);
        // Back to an earlier frame (the reader is opened again).
        ExpectSameAsRender(sequence, folder, folder + "/f%d.png", 2, look);
    }
    const auto made = RunVantrel({"render", folder + "/f%d.png", "clip.mp4", "-q", "-y"}, folder);
    ASSERT_EQ(made.code, 0) << made.err;
    PreviewSession video(OptionsFor(folder, "clip.mp4"));
    ExpectSameAsRender(video, folder, folder + "/clip.mp4", 6, look);
    ExpectSameAsRender(video, folder, folder + "/clip.mp4", 1, {{"Detection Mode", "Motion"}});
}

TEST(PreviewSession, HistoryDependentFramesMatchAFullRender) {
    const std::string folder = FreshFolder("preview_history");
    vantrel::test::WriteLifecycleFrames(folder);
    const nlohmann::json persistent = {
        {"Track IDs", true}, {"Track Mode", "Persistent"}, {"Lost Frames", 2}, {"Threshold", 40}};
    PreviewSession session(OptionsFor(folder, "f%d.png"));
    // Cold far frames (reached in steps), then one before them.
    ExpectSameAsRender(session, folder, folder + "/f%d.png", 13, persistent);
    ExpectSameAsRender(session, folder, folder + "/f%d.png", 4, persistent);

    // Background mode learns from every frame before: a far frame reached
    // cold is the one reached after others, in any order.
    const nlohmann::json background = {{"Detection Mode", "Background"}, {"Background Learn", 4}};
    PreviewSession other(OptionsFor(folder, "f%d.png"));
    const auto cold = session.Render(12, background);
    for (std::int64_t n : {5, 2, 9, 12}) other.Render(n, background);
    EXPECT_EQ(other.Render(12, background)->rgba, cold->rgba);
    EXPECT_NE(other.Render(12, nlohmann::json::object())->rgba, cold->rgba);
    // And it is the frame `vantrel render` writes, which learns from frame 0 too.
    ExpectSameAsRender(other, folder, folder + "/f%d.png", 12, background);
}

TEST(PreviewSession, SavesPresetsByNameInsideItsFolderOnly) {
    const std::string folder = FreshFolder("preview_presets");
    vantrel::test::WriteOcclusionFrames(folder, 2);
    std::filesystem::create_directory(folder + "/presets");
    PreviewOptions options = OptionsFor(folder, "f0.png");
    options.presetsFolder = folder + "/presets";
    PreviewSession session(options);
    const nlohmann::json values = {{"Threshold", 33}, {"Shape Style", "Ellipse"}};
    for (const std::string& bad : std::vector<std::string>{
             "../evil", "/tmp/evil", "a/b", ".hidden", "", "x.", "a\\b", std::string(65, 'a')}) {
        const HttpResponse r =
            session.Handle(Post("/api/preset", {{"name", bad}, {"values", values}}));
        EXPECT_EQ(r.status, 400) << bad;
    }
    HttpResponse r = session.Handle(Post("/api/preset", {{"name", "my look"}, {"values", values}}));
    ASSERT_EQ(r.status, 200) << r.body;
    EXPECT_EQ(vantrel::test::FolderEntries(folder + "/presets"),
              std::vector<std::string>{"my look.json"});
    const nlohmann::json saved =
        nlohmann::json::parse(vantrel::test::ReadText(folder + "/presets/my look.json"));
    EXPECT_EQ(saved,
              nlohmann::json({{"Detection/Threshold", 33}, {"Blob Boxes/Shape Style", "Ellipse"}}));
    // It exists: replaced only when asked; "all" writes the whole preset.
    EXPECT_EQ(session.Handle(Post("/api/preset", {{"name", "my look"}, {"values", values}})).status,
              409);
    r = session.Handle(
        Post("/api/preset",
             {{"name", "my look"}, {"values", values}, {"all", true}, {"replace", true}}));
    ASSERT_EQ(r.status, 200);
    const auto params =
        RunVantrel({"params", "--json", "--preset", folder + "/presets/my look.json"}, folder);
    EXPECT_EQ(vantrel::test::ReadText(folder + "/presets/my look.json"), params.out);
    // A link in the folder is not followed.
    std::filesystem::create_symlink(folder + "/outside.json", folder + "/presets/link.json");
    EXPECT_EQ(
        session
            .Handle(Post("/api/preset", {{"name", "link"}, {"values", values}, {"replace", true}}))
            .status,
        409);
    EXPECT_FALSE(vantrel::test::FileExists(folder + "/outside.json"));
    // Bad values and bodies are 4xx.
    EXPECT_EQ(session.Handle(Post("/api/frame", {{"values", {{"Threshold", 1000}}}})).status, 400);
    EXPECT_EQ(session.Handle(Post("/api/frame", {{"values", {{"No Such", 1}}}})).status, 400);
    EXPECT_EQ(session.Handle(Post("/api/frame", {{"frame", 5}})).status, 400);
    HttpRequest text = Post("/api/frame", {});
    text.body = "{not json";
    EXPECT_EQ(session.Handle(text).status, 400);
    HttpRequest file;
    file.method = "GET";
    file.path = "/etc/passwd";
    EXPECT_EQ(session.Handle(file).status, 404);
}

TEST(PreviewSession, CommandLineRendersTheSameFrameAndOldRequestsAreDropped) {
    const std::string folder = FreshFolder("preview_command");
    vantrel::test::WriteOcclusionFrames(folder, 2);
    std::filesystem::rename(folder + "/f1.png", folder + "/it's.png");
    PreviewSession session(OptionsFor(folder, "it's.png"));
    const nlohmann::json values = {
        {"Border Color", "#102030"}, {"Hatch Angle", 30}, {"Enable Boxes", false}};
    const HttpResponse r =
        session.Handle(Post("/api/command", {{"values", values}, {"output", "o.png"}}));
    ASSERT_EQ(r.status, 200);
    const std::string command = Body(r)["command"];
    EXPECT_EQ(command,
              "vantrel render '" + folder +
                  "/it'\\''s.png' o.png --set 'Blob Boxes/Enable Boxes=off'"
                  " --set 'Blob Boxes/Border Color=#102030' --set 'Blob Boxes/Hatch Angle=30'");
    EXPECT_EQ(session.Handle(Post("/api/frame", {{"request", 10}})).status, 200);
    EXPECT_EQ(session.Handle(Post("/api/frame", {{"request", 9}})).status, 204);
    const HttpResponse frame = session.Handle(Post("/api/frame", {{"request", 11}}));
    EXPECT_EQ(frame.status, 200);
    EXPECT_EQ(frame.body.size(), 96u * 48u * 4u);
}

TEST(PreviewSession, RendersTheClipInTheBackground) {
    const std::string folder = FreshFolder("preview_render");
    vantrel::test::WriteOcclusionFrames(folder, 6);
    PreviewSession session(OptionsFor(folder, "f%d.png"));
    EXPECT_EQ(session.Handle(Post("/api/render", {{"output", "../x.png"}})).status, 400);
    const nlohmann::json values = {{"Threshold", 45}};
    HttpResponse r = session.Handle(Post(
        "/api/render", {{"output", "out.%d.png"}, {"first", 1}, {"last", 4}, {"values", values}}));
    ASSERT_EQ(r.status, 200) << r.body;
    HttpRequest poll;
    poll.method = "GET";
    poll.path = "/api/render";
    nlohmann::json state;
    for (int i = 0; i < 300; ++i) {
        state = Body(session.Handle(poll));
        if (state["state"] != "running") break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(state["state"], "done") << state.dump();
    EXPECT_EQ(state["done"], 4);
    EXPECT_EQ(vantrel::test::FolderEntries(folder).size(), 6u + 4u);
    ExpectSameAsRender(session, folder, folder + "/f%d.png", 3, values);
    EXPECT_EQ(vantrel::test::ReadText(folder + "/out.3.png"),
              vantrel::test::ReadText(folder + "/out.png"));
}

// The render child holds the terminal (standard error) and /dev/null
// (standard input and output) as those three descriptors only: no other
// descriptor of it leads to either, so none outlives the preview in a
// render left running. The child here lists its own descriptors.
TEST(PreviewBackgroundRender, TheChildHoldsOnlyItsStandardDescriptors) {
    const std::string folder = FreshFolder("preview_child_fds");
    std::filesystem::create_directories(folder + "/settings");
    // find lists what it inherited (and the folder it reads); its output
    // goes to the terminal, where the render's lines are read.
    const std::string list =
        "exec 1>&2; printf 'vantrel: fds'; find /proc/self/fd -mindepth 1 -printf ' %f=%l'; echo";
    // Descriptors this process holds open across exec reach the child as
    // any program's do; those the render opens must not.
    std::set<int> ours;
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
        ours.insert(std::stoi(e.path().filename().string()));
    }
    BackgroundRender render;
    ASSERT_TRUE(render.Start({"/bin/sh", "-c", list}, "out", 1, folder + "/settings/x.json"));
    nlohmann::json state;
    for (int i = 0; i < 400; ++i) {
        state = render.State();
        if (state["state"] != "running") break;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    ASSERT_EQ(state["state"], "done") << state.dump();
    std::istringstream words(state["message"].get<std::string>());
    std::string word;
    words >> word >> word;  // "vantrel:" "fds"
    ASSERT_EQ(word, "fds") << state.dump();
    std::map<int, std::string> targets;
    while (words >> word) {
        const std::size_t equals = word.find('=');
        targets[std::stoi(word.substr(0, equals))] = word.substr(equals + 1);
    }
    EXPECT_EQ(targets[0], "/dev/null") << state.dump();
    EXPECT_EQ(targets[2].rfind("/dev/pts/", 0), 0u) << state.dump();
    for (const auto& [fd, target] : targets) {
        if (fd <= 2 || ours.count(fd)) continue;
        EXPECT_NE(target, "/dev/null") << "descriptor " << fd << ": " << state.dump();
        EXPECT_NE(target.rfind("/dev/pts/", 0), 0u) << "descriptor " << fd << ": " << state.dump();
    }
    // The settings folder goes once the child has ended.
    for (int i = 0; i < 100 && std::filesystem::exists(folder + "/settings"); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_FALSE(std::filesystem::exists(folder + "/settings"));
}

}  // namespace

namespace {

// The preview's blob count is the plug-in's own blob list of the frame it
// drew, in Background mode too: the count vantrel blobs lists.
TEST(PreviewSession, CountsBlobsInBackgroundModeAsBlobsLists) {
    const std::string folder = FreshFolder("preview_background_count");
    vantrel::test::WriteLifecycleFrames(folder);
    const nlohmann::json background = {{"Detection Mode", "Background"}, {"Background Learn", 4},
                                       {"Threshold", 30}};
    PreviewSession session(OptionsFor(folder, "f%d.png"));
    std::vector<std::string> args{"blobs", folder + "/f%d.png", "-o", "blobs.json"};
    for (const auto& [key, value] : background.items()) {
        args.push_back("--set");
        args.push_back(key + "=" + (value.is_string() ? value.get<std::string>() : value.dump()));
    }
    const auto run = RunVantrel(args, folder);
    ASSERT_EQ(run.code, 0) << run.err;
    const auto listed = nlohmann::json::parse(vantrel::test::ReadText(folder + "/blobs.json"))["frames"];
    int counted = 0;
    for (std::int64_t n : {9, 3, 12}) {
        const auto frame = session.Render(n, background);
        const int blobs = static_cast<int>(listed[static_cast<std::size_t>(n)]["blobs"].size());
        EXPECT_EQ(frame->blobs, blobs) << "frame " << n;
        counted += blobs;
    }
    EXPECT_GT(counted, 0);
}

}  // namespace

namespace {

// The Clean Plate as the page picks it (a path relative to the clip's
// folder) or --plate gives it: the frame `vantrel render --plate` writes,
// in Background mode alone and tracking persistently; the images of the
// clip's folder listed for picking; a plate that cannot be read refused
// with its reason, the next request served as before.
TEST(PreviewSession, CleanPlateFromThePageOrPlateMatchesRender) {
    const std::string folder = FreshFolder("preview_plate");
    vantrel::test::WriteLifecycleFrames(folder);
    std::filesystem::create_directory(folder + "/ground");
    vantrel::test::WriteSquareFrames(folder + "/ground", 96, 48, {{}});
    std::filesystem::rename(folder + "/ground/f0.png", folder + "/plate.png");
    vantrel::test::WriteText(folder + "/broken.png", "not a picture at all");
    const nlohmann::json background = {{"Detection Mode", "Background"}, {"Threshold", 30}};
    nlohmann::json persistent = background;
    persistent.update({{"Track IDs", true}, {"Track Mode", "Persistent"}});
    const std::string input = folder + "/f%d.png";
    const std::vector<std::string> plate = {"--plate", folder + "/plate.png"};

    PreviewSession page(OptionsFor(folder, "f%d.png"));
    for (const nlohmann::json& look : {background, persistent}) {
        nlohmann::json picked = look;
        picked["Background/Clean Plate"] = "plate.png";
        // The plate is used, and a frame before reached later is the same.
        const auto late = page.Render(9, picked);
        EXPECT_NE(late->rgba, page.Render(9, look)->rgba) << look.dump();
        page.Render(3, picked);
        EXPECT_EQ(page.Render(9, picked)->rgba, late->rgba);
    }
    nlohmann::json picked = background;
    picked["Background/Clean Plate"] = "plate.png";
    ExpectSameAsRender(page, folder, input, 9, picked, plate);
    PreviewOptions given = OptionsFor(folder, "f%d.png");
    given.command.plate = folder + "/plate.png";
    PreviewSession started(given);
    // The page starts from the values the info route gives, the plate's path among them.
    const nlohmann::json info = started.Info();
    ASSERT_EQ(info["values"]["Background/Clean Plate"], folder + "/plate.png");
    nlohmann::json fromStart = persistent;
    fromStart["Background/Clean Plate"] = info["values"]["Background/Clean Plate"];
    const auto frame = started.Render(7, fromStart);
    picked = persistent;
    picked["Background/Clean Plate"] = "plate.png";
    EXPECT_EQ(page.Render(7, picked)->rgba, frame->rgba);
    EXPECT_NE(started.Render(7, persistent)->rgba, frame->rgba) << "values without it: no plate";
    ExpectSameAsRender(page, folder, input, 7, picked, plate);
    EXPECT_NE(started.CommandLine(picked, "out.mp4").find(" --plate " + folder + "/plate.png"),
              std::string::npos);

    const nlohmann::json images = Body(page.Handle(
        [] { HttpRequest r; r.method = "GET"; r.path = "/api/plates"; return r; }()));
    const auto& names = images["images"];
    for (const char* name : {"plate.png", "broken.png", "f13.png"}) {
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
    }
    EXPECT_EQ(std::find(names.begin(), names.end(), "ground"), names.end()) << "no folders";
    const HttpResponse checked = page.Handle(Post("/api/plate", {{"path", "plate.png"}}));
    EXPECT_EQ(checked.status, 200) << checked.body;
    EXPECT_EQ(Body(checked)["width"], 96);

    struct Refused {
        const char* what;
        nlohmann::json value;
        const char* says;
    };
    const std::vector<Refused> refused = {
        {"missing file", "nothing.png", "nothing.png"},
        {"not an image", "broken.png", "broken.png"},
        {"a folder", "ground", "ground"},
        {"not a path", 7, "a string"},
    };
    std::int64_t number = 0;
    for (const Refused& c : refused) {
        nlohmann::json values = background;
        values["Background/Clean Plate"] = c.value;
        const HttpResponse frame =
            page.Handle(Post("/api/frame", {{"frame", 2}, {"request", ++number}, {"values", values}}));
        EXPECT_EQ(frame.status, 400) << c.what;
        EXPECT_NE(frame.body.find(c.says), std::string::npos) << c.what << ": " << frame.body;
        if (c.value.is_string()) {
            EXPECT_EQ(page.Handle(Post("/api/plate", {{"path", c.value}})).status, 400) << c.what;
        }
        const HttpResponse next =
            page.Handle(Post("/api/frame", {{"frame", 2}, {"request", ++number}, {"values", background}}));
        EXPECT_EQ(next.status, 200) << c.what << ": " << next.body;
    }
    PreviewOptions bad = OptionsFor(folder, "f%d.png");
    bad.command.plate = folder + "/broken.png";
    EXPECT_THROW(PreviewSession{bad}, InputError);
}

}  // namespace

namespace {

HttpRequest Get(const std::string& path) {
    HttpRequest r;
    r.method = "GET";
    r.path = path;
    return r;
}

// Presets from the page: listed (the bundled ones, those of the presets
// folder), loaded as --preset reads them (every value: the defaults with
// the preset applied), saved with a one-line description that vantrel
// presets shows.
TEST(PreviewSession, ListsLoadsAndDescribesPresets) {
    const std::string folder = FreshFolder("preview_preset_load");
    vantrel::test::WriteOcclusionFrames(folder, 2);
    std::filesystem::create_directory(folder + "/presets");
    PreviewOptions options = OptionsFor(folder, "f0.png");
    options.presetsFolder = folder + "/presets";
    // One's own presets folder, where --preset NAME looks last (this test
    // program has no bundled presets beside it; the browser test loads one).
    const std::string own = folder + "/config/vantrel/presets";
    std::filesystem::create_directories(own);
    vantrel::test::WriteText(own + "/own look.json", "{\"Threshold\": 61, \"Track IDs\": true}");
    ASSERT_EQ(::setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1), 0);
    PreviewSession session(options);
    const nlohmann::json values = {{"Threshold", 33}, {"Shape Style", "Ellipse"}};
    HttpResponse r = session.Handle(Post(
        "/api/preset", {{"name", "mine"}, {"description", "Ellipses at 33"}, {"values", values}}));
    ASSERT_EQ(r.status, 200) << r.body;
    EXPECT_EQ(vantrel::test::ReadText(folder + "/presets/mine.json"),
              "{\n  \"description\": \"Ellipses at 33\",\n  \"Detection/Threshold\": 33,\n"
              "  \"Blob Boxes/Shape Style\": \"Ellipse\"\n}\n");
    EXPECT_EQ(session.Handle(Post("/api/preset", {{"name", "two"}, {"description", "a\nb"}}))
                  .status,
              400);

    const nlohmann::json listed = Body(session.Handle(Get("/api/presets")));
    std::map<std::string, nlohmann::json> byName;
    for (const auto& p : listed["presets"]) byName[p["name"]] = p;
    ASSERT_TRUE(byName.count("own look")) << listed.dump();
    EXPECT_TRUE(byName["own look"]["own"].get<bool>());
    EXPECT_FALSE(byName["own look"]["saved"].get<bool>());
    ASSERT_TRUE(byName.count("mine"));
    EXPECT_TRUE(byName["mine"]["saved"].get<bool>());
    EXPECT_EQ(byName["mine"]["description"], "Ellipses at 33");

    struct Load {
        const char* what;
        nlohmann::json body;
        std::string preset;  // --preset argument; "" when refused
    };
    const std::vector<Load> loads = {
        {"one's own", {{"name", "own look"}}, own + "/own look.json"},
        {"saved", {{"name", "mine"}, {"saved", true}}, folder + "/presets/mine.json"},
        {"no such preset", {{"name", "nothing here"}}, ""},
        {"a path", {{"name", "../presets/mine"}, {"saved", true}}, ""},
    };
    for (const Load& load : loads) {
        r = session.Handle(Post("/api/preset/load", load.body));
        if (load.preset.empty()) {
            EXPECT_EQ(r.status, 400) << load.what << ": " << r.body;
            continue;
        }
        ASSERT_EQ(r.status, 200) << load.what << ": " << r.body;
        const auto params = RunVantrel({"params", "--json", "--preset", load.preset}, folder);
        ASSERT_EQ(params.code, 0) << params.err;
        EXPECT_EQ(Body(r)["values"], nlohmann::json::parse(params.out)) << load.what;
    }
}

// The info route: what each control needs to apply, read from its
// description, and the Percent units of the rows that follow Area Units.
TEST(PreviewSession, InfoTellsWhenControlsApplyAndTheirPercentUnits) {
    const std::string folder = FreshFolder("preview_applies");
    vantrel::test::WriteOcclusionFrames(folder, 1);
    PreviewSession session(OptionsFor(folder, "f0.png"));
    std::map<std::string, nlohmann::json> controls;
    const nlohmann::json info = session.Info();
    for (const auto& group : info["groups"]) {
        for (const auto& c : group["controls"]) controls[c["key"]] = c;
    }
    struct Applies {
        const char* key;
        nlohmann::json when;  // null: always
    };
    const std::vector<Applies> cases = {
        {"Detection/Key Color",
         {{{"key", "Detection/Detection Mode"}, {"choices", {"Color Key"}}}}},
        {"Tracking/Lost Frames", {{{"key", "Tracking/Track Mode"}, {"choices", {"Persistent"}}}}},
        {"Blob Boxes/Bracket Length",
         {{{"key", "Blob Boxes/Shape Style"}, {"choices", {"Brackets"}}}}},
        {"Detection/Threshold", nullptr},
        {"Detection/Detection Mode", nullptr},
    };
    for (const Applies& c : cases) {
        const nlohmann::json& control = controls.at(c.key);
        EXPECT_EQ(control.contains("appliesWhen") ? control["appliesWhen"] : nlohmann::json(),
                  c.when)
            << c.key;
    }
    EXPECT_EQ(controls.at("Detection/Min Blob Area")["percent"]["unit"], "percent of the frame");
    EXPECT_LT(controls.at("Detection/Min Blob Area")["percent"]["sliderMax"].get<double>(),
              controls.at("Detection/Min Blob Area")["sliderMax"].get<double>());
    EXPECT_FALSE(controls.at("Detection/Threshold").contains("percent"));
}

// A frame far from the tracking history stepped comes first as a draft
// (tracked frame to frame), then exact when asked for: the frame vantrel
// render writes. The source frame is the clip's own pixels.
TEST(PreviewSession, FarFramesComeAsADraftThenExact) {
    const std::string folder = FreshFolder("preview_draft");
    vantrel::test::WriteOcclusionFrames(folder, 48);
    const nlohmann::json persistent = {{"Track IDs", true},  {"Track Mode", "Persistent"},
                                       {"Lost Frames", 2},   {"Threshold", 40},
                                       {"Enable Trails", true}};
    nlohmann::json frameToFrame = persistent;
    frameToFrame["Track Mode"] = "Frame To Frame";
    PreviewSession session(OptionsFor(folder, "f%d.png"));
    std::int64_t number = 0;
    const auto ask = [&](std::int64_t index, const nlohmann::json& values, bool exact) {
        return session.Handle(Post("/api/frame", {{"frame", index},
                                                  {"request", ++number},
                                                  {"values", values},
                                                  {"exact", exact}}));
    };
    const auto field = [](const HttpResponse& r, const std::string& name) {
        for (const auto& [key, value] : r.fields) {
            if (key == name) return value;
        }
        return std::string();
    };
    const auto bytes = [](const std::shared_ptr<const PreviewFrame>& f) {
        return std::string(f->rgba.begin(), f->rgba.end());
    };
    HttpResponse draft = ask(45, persistent, false);
    ASSERT_EQ(draft.status, 200) << draft.body;
    EXPECT_EQ(field(draft, "X-Draft"), "1");
    EXPECT_EQ(field(draft, "X-Steps"), "45");
    EXPECT_TRUE(draft.body == bytes(session.Render(45, frameToFrame)));
    const HttpResponse exact = ask(45, persistent, true);
    ASSERT_EQ(exact.status, 200) << exact.body;
    EXPECT_EQ(field(exact, "X-Draft"), "0");
    EXPECT_TRUE(exact.body != draft.body) << "the trails show only in the exact frame";
    EXPECT_TRUE(exact.body == bytes(session.Render(45, persistent)));
    ExpectSameAsRender(session, folder, folder + "/f%d.png", 45, persistent);
    // A render stopped between its steps (a newer request came) keeps the
    // steps made: the next one goes on from there to the same frame.
    nlohmann::json other = persistent;
    other["Threshold"] = 50;
    int asked = 0;
    EXPECT_EQ(session.Render(44, other, [&asked] { return ++asked > 2; }), nullptr);
    EXPECT_EQ(asked, 3);
    int after = 0;
    const auto resumed = session.Render(44, other, [&after] { return ++after > 100; });
    ASSERT_NE(resumed, nullptr);
    EXPECT_LT(after, 5) << "steps taken again";
    ExpectSameAsRender(session, folder, folder + "/f%d.png", 44, other);
    // Stepped now: near frames and look changes come exact at once.
    nlohmann::json look = persistent;
    look["Shape Style"] = "Brackets";
    for (std::int64_t index : {40, 46}) {
        EXPECT_EQ(field(ask(index, look, false), "X-Draft"), "0") << index;
    }

    const HttpResponse source = session.Handle(
        Post("/api/frame", {{"frame", 7}, {"request", ++number}, {"source", true}}));
    ASSERT_EQ(source.status, 200);
    const auto picture = ReadPicture(folder + "/f7.png");
    std::string expected;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            for (int c = 0; c < 3; ++c) expected.push_back(static_cast<char>(picture.Int(x, y, c)));
            expected.push_back(static_cast<char>(255));
        }
    }
    EXPECT_TRUE(source.body == expected);
}

}  // namespace
