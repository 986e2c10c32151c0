// What the preview takes in over its port cannot crash it, hang it or lock
// out the page. A real server on loopback with a real session, each case
// bounded in time:
//   - /api/info lists every control of the parameter table, layers too,
//     each with its default, under 16 threads of mixed requests;
//   - a body nested 100000 deep is refused on every POST route, and the
//     server goes on serving;
//   - 64 idle connections that never send the token do not keep out the
//     page's requests, and are closed after the short wait;
//   - no request number freezes a page, and a second page never makes the
//     first one's requests stale;
//   - Copy command writes names that start with '-' as files, not options;
//   - a background render's failure shows the child's own error line.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "params/param_table.h"
#include "tests/reliability/child_process.h"
#include "tests/reliability/preview_client.h"
#include "tests/reliability/program_runs.h"
#include "tests/support/child_process.h"
#include "vantrel/preview/background_render.h"
#include "vantrel/preview/preview_server.h"
#include "vantrel/preview/preview_session.h"

namespace vantrel::test {
namespace {

using cli::PreviewOptions;
using cli::PreviewServer;
using cli::PreviewSession;
using Clock = std::chrono::steady_clock;

// A preview of a small moving scene, served on a free loopback port.
class Preview {
public:
    explicit Preview(const std::string& name, int frames = 4) : folder_(FreshFolder(name)) {
        WriteMovingScene(folder_, "s.%02d.png", frames);
        PreviewOptions options;
        options.input = folder_ + "/s.%02d.png";
        options.rendersFolder = folder_;
        options.memory = std::int64_t{64} << 20;
        options.program = ProgramUnderTest();
        options.command.plugin = VANTREL_BUILD_DIR "/lib/Vantrel.so";
        session_ = std::make_unique<PreviewSession>(options);
        cli::ServerOptions server;
        server.token = kTestToken;
        server.requestsPerSecond = 1e6;
        server.burst = 1e6;
        server_ = std::make_unique<PreviewServer>(
            server, [this](const cli::HttpRequest& r) { return session_->Handle(r); });
        thread_ = std::thread([this] { server_->Run(); });
    }
    ~Preview() {
        server_->Stop();
        thread_.join();
        server_.reset();
        session_->StopRenders();
    }
    int Port() const { return server_->Port(); }
    const std::string& Folder() const { return folder_; }
    HttpAnswer Post(const std::string& path, const nlohmann::json& body) const {
        return Exchange(Port(), "POST", path, body.dump());
    }
    HttpAnswer Get(const std::string& path) const { return Exchange(Port(), "GET", path); }

private:
    std::string folder_;
    std::unique_ptr<PreviewSession> session_;
    std::unique_ptr<PreviewServer> server_;
    std::thread thread_;
};

nlohmann::json Json(const HttpAnswer& answer) {
    return nlohmann::json::parse(answer.body, nullptr, false);
}

// ---------------------------------------------------------------- the info route

// The "Group/Name" of every control row of the parameter table.
std::vector<std::string> TableControls() {
    std::vector<std::string> keys;
    std::string group;
    for (int i = 1; i < kParamCount; ++i) {
        const ParamRow& row = kParamTable[static_cast<std::size_t>(i)];
        if (row.kind == ParamKind::kGroupStart) group = row.name;
        if (row.kind == ParamKind::kGroupEnd) group.clear();
        if (row.kind == ParamKind::kGroupStart || row.kind == ParamKind::kGroupEnd) continue;
        keys.push_back(group.empty() ? row.name : group + "/" + row.name);
    }
    return keys;
}

TEST(PreviewInfo, ListsEveryControlOfTheTableWithItsDefault) {
    Preview preview("preview_info");
    const HttpAnswer answer = preview.Get("/api/info");
    ASSERT_EQ(answer.status, 200) << answer.body;
    const nlohmann::json info = Json(answer);
    std::vector<std::string> listed;
    std::set<std::string> kinds;
    for (const auto& group : info.at("groups")) {
        for (const auto& control : group.at("controls")) {
            listed.push_back(control.at("key").get<std::string>());
            kinds.insert(control.at("kind").get<std::string>());
            ASSERT_TRUE(control.contains("default")) << control.dump();
            // A value's default is the one the defaults object gives; a layer has none.
            const auto given = info.at("defaults").find(listed.back());
            if (control.at("kind") == "layer") {
                EXPECT_TRUE(control.at("default").is_null()) << control.dump();
                EXPECT_EQ(given, info.at("defaults").end()) << control.dump();
            } else {
                ASSERT_NE(given, info.at("defaults").end()) << control.dump();
                EXPECT_EQ(control.at("default"), *given) << control.dump();
            }
        }
    }
    EXPECT_EQ(listed, TableControls());
    EXPECT_TRUE(kinds.count("layer")) << "the Clean Plate layer is listed";
}

// Mixed requests from 16 threads for a few seconds: every one answered
// with what it asks for, and the server serves on.
TEST(PreviewInfo, AnswersSixteenThreadsOfMixedRequests) {
    Preview preview("preview_load");
    struct Kind {
        const char* what;
        std::string method, path;
        nlohmann::json body;
        std::set<int> statuses;
    };
    const std::vector<Kind> kinds = {
        {"info", "GET", "/api/info", nullptr, {200}},
        {"frame",
         "POST",
         "/api/frame",
         {{"frame", 1}, {"values", {{"Threshold", 40}}}},
         {200, 204}},
        {"frame ahead", "POST", "/api/frame", {{"frame", 0}, {"ahead", 3}}, {200, 204}},
        {"bad value", "POST", "/api/frame", {{"values", {{"Threshold", 1000}}}}, {400}},
        {"command", "POST", "/api/command", {{"values", {{"Shape Style", "Ellipse"}}}}, {200}},
        {"no presets folder", "POST", "/api/preset", {{"name", "x"}}, {409}},
        {"render state", "GET", "/api/render", nullptr, {200}},
        {"page", "GET", "/", nullptr, {200}},
    };
    std::atomic<int> done{0};
    std::mutex mutex;
    std::vector<std::string> wrong;
    const auto until = Clock::now() + std::chrono::seconds(3);
    std::vector<std::thread> threads;
    for (int t = 0; t < 16; ++t) {
        threads.emplace_back([&, t] {
            for (std::size_t i = static_cast<std::size_t>(t); Clock::now() < until; ++i) {
                const Kind& k = kinds[i % kinds.size()];
                const HttpAnswer a = Exchange(preview.Port(), k.method, k.path,
                                              k.body.is_null() ? "" : k.body.dump());
                ++done;
                if (!k.statuses.count(a.status)) {
                    std::lock_guard<std::mutex> lock(mutex);
                    wrong.push_back(std::string(k.what) + ": " + std::to_string(a.status) + " " +
                                    a.body.substr(0, 200));
                }
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_TRUE(wrong.empty()) << wrong.size() << " wrong answers, first: " << wrong.front();
    EXPECT_GT(done.load(), 16);
    EXPECT_EQ(preview.Get("/api/info").status, 200);
}

// ---------------------------------------------------------------- request bodies

std::string Deep(char open, char close, int depth) {
    return std::string(static_cast<std::size_t>(depth), open) + "1" +
           std::string(static_cast<std::size_t>(depth), close);
}

TEST(PreviewBodies, DeepValuesAreRefusedOnEveryPostRoute) {
    Preview preview("preview_deep");
    const std::string arrays =
        R"({"values":{"Detection/Threshold":)" + Deep('[', ']', 100000) + "}}";
    std::string objects = R"({"values":{"Detection/Threshold":)";
    const std::vector<const std::string*> bodies = {&arrays, &objects};
    for (int i = 0; i < 100000; ++i) objects += R"({"a":)";
    objects += "1" + std::string(100000, '}') + "}}";
    for (const char* route :
         {"/api/frame", "/api/preset", "/api/command", "/api/render", "/api/render/cancel",
          "/api/plate", "/api/preset/load"}) {
        for (const std::string* body : bodies) {
            const HttpAnswer a = Exchange(preview.Port(), "POST", route, *body);
            EXPECT_EQ(a.status, 400) << route;
            EXPECT_NE(a.body.find("nested more than 4 levels deep"), std::string::npos)
                << route << ": " << a.body;
        }
    }
    EXPECT_EQ(preview.Get("/api/info").status, 200);
    EXPECT_EQ(preview.Post("/api/frame", {{"values", {{"Border Color", {1, 2, 3}}}}}).status, 200);
}

// ---------------------------------------------------------------- idle connections

TEST(PreviewConnections, TokenHoldersAreServedWhileIdleSocketsAreHeld) {
    Preview preview("preview_idle");
    std::vector<int> idle;
    for (int i = 0; i < 64; ++i) {
        const int fd = ConnectLoopback(preview.Port());
        ASSERT_GE(fd, 0);
        if (i % 2) {
            const std::string part = "GET / HTTP/1.1\r\n";  // an unfinished header
            ASSERT_EQ(::send(fd, part.data(), part.size(), MSG_NOSIGNAL),
                      static_cast<ssize_t>(part.size()));
        }
        idle.push_back(fd);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    for (int i = 0; i < 20; ++i) {
        const auto start = Clock::now();
        EXPECT_EQ(preview.Get("/api/info").status, 200) << "request " << i;
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(2)) << "request " << i;
    }
    // And the idle ones are closed once the short wait has passed.
    std::this_thread::sleep_for(std::chrono::seconds(PreviewServer::kWaitSeconds + 1));
    int closed = 0;
    for (const int fd : idle) {
        // Closed: whatever was answered (408 to an unfinished header), then the end.
        char chunk[4096];
        ssize_t n;
        while ((n = ::recv(fd, chunk, sizeof chunk, MSG_DONTWAIT)) > 0) {
        }
        closed += n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
        ::close(fd);
    }
    EXPECT_EQ(closed, 64);
}

// Another user connecting as fast as it can, holding up to 200 sockets
// and never sending a byte, does not push the page's connections out, even
// those that send their request only 1.5 s after connecting (as a
// browser's preconnected sockets do): its places are its own. The flood
// runs in a forked child as user nobody for kFloodSeconds (system calls
// only; the parent ends it if it overstays).
TEST(PreviewConnections, AnotherUsersFloodLeavesThePageItsPlaces) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to connect as another user";
    constexpr int kFloodSeconds = 6;  // longer than the page's requests take
    Preview preview("preview_flood");
    const int port = preview.Port();
    const pid_t flood = ::fork();
    ASSERT_GE(flood, 0);
    if (flood == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
        int held[200];
        for (int& fd : held) fd = -1;
        timespec start{}, now{};
        ::clock_gettime(CLOCK_MONOTONIC, &start);
        for (unsigned i = 0;; ++i) {
            ::clock_gettime(CLOCK_MONOTONIC, &now);
            if (now.tv_sec - start.tv_sec >= kFloodSeconds) ::_exit(0);
            int& slot = held[i % 200];
            if (slot >= 0) ::close(slot);
            slot = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons(static_cast<std::uint16_t>(port));
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            ::connect(slot, reinterpret_cast<sockaddr*>(&a), sizeof a);
        }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    int served = 0;
    for (int i = 0; i < 3; ++i) {
        const auto start = Clock::now();
        const int status = Exchange(port, "GET", "/api/info", "", kTestToken, 1.5).status;
        served += status == 200;
        EXPECT_EQ(status, 200) << "request " << i;
        EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(1500 + 2000)) << "request " << i;
    }
    int status = 0;
    for (int i = 0; i < 100 && ::waitpid(flood, &status, WNOHANG) == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (::waitpid(flood, &status, WNOHANG) == 0) {
        ::kill(flood, SIGKILL);
        ::waitpid(flood, &status, 0);
        ADD_FAILURE() << "the flood outlived its time";
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "flood status " << status;
    EXPECT_EQ(served, 3);
}

// ---------------------------------------------------------------- request numbers

struct CounterStep {
    const char* tab;
    long long request;
    int status;
};
struct CounterCase {
    const char* name;
    std::vector<CounterStep> steps;
};

TEST(PreviewRequests, NoNumberFreezesAPage) {
    const std::vector<CounterCase> cases = {
        {"largest number, then counting from 1",
         {{"", 9223372036854775807LL, 400}, {"", 1, 200}, {"", 2, 200}}},
        {"a jump past the window is refused and changes nothing",
         {{"a", 5, 200}, {"a", 5 + (1 << 20) + 1, 400}, {"a", 6, 200}, {"a", 4, 204}}},
        {"a second page starts at 1 without making the first stale",
         {{"first", 40, 200}, {"second", 1, 200}, {"first", 41, 200}, {"second", 2, 200}}},
        {"older numbers of the same page are stale",
         {{"p", 10, 200}, {"p", 9, 204}, {"p", 11, 200}}},
    };
    Preview preview("preview_counters");
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const CounterCase& c = cases[i];
        for (const CounterStep& step : c.steps) {
            const std::string tab = std::to_string(i) + step.tab;  // pages of one case only
            const HttpAnswer a =
                preview.Post("/api/frame", {{"frame", 0}, {"request", step.request}, {"tab", tab}});
            EXPECT_EQ(a.status, step.status)
                << c.name << ", request " << step.request << ": " << a.body.substr(0, 200);
        }
    }
}

// ---------------------------------------------------------------- Copy command

TEST(PreviewCommand, NamesThatLookLikeOptionsAreWrittenAsFiles) {
    Preview preview("preview_copy", 1);
    const std::vector<std::string> outputs = {"--plugin=evil.png", "-o.png", "-y.png", "plain.png",
                                              "with space.png"};
    for (const std::string& output : outputs) {
        const HttpAnswer a =
            preview.Post("/api/command", {{"values", {{"Threshold", 41}}}, {"output", output}});
        ASSERT_EQ(a.status, 200) << a.body;
        std::string command = Json(a).at("command");
        ASSERT_EQ(command.rfind("vantrel ", 0), 0u) << command;
        // Pasted into a shell, it renders exactly that file.
        command = "'" + ProgramUnderTest() + "'" + command.substr(7) + " -q -y";
        ChildOptions options = ShellCommand(command, preview.Folder());
        options.timeLimitSeconds = 60;
        const ChildResult run = RunChild(options);
        EXPECT_TRUE(run.Ok()) << run.Describe();
        EXPECT_TRUE(FileExists(preview.Folder() + "/" + output)) << command;
        std::error_code ec;
        std::filesystem::remove(preview.Folder() + "/" + output, ec);
    }
}

// ---------------------------------------------------------------- background renders

TEST(PreviewBackgroundRender, ShowsTheChildsOwnErrorLine) {
    struct Case {
        const char* name;
        std::string script;
        const char* state;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"over the progress bar",
         R"(printf '\r\033[K[##   ] 1/4 frames\r\033[Kvantrel: error: "o.png": No space left\n'; exit 1)",
         "failed", R"(vantrel: error: "o.png": No space left)"},
        {"after a newline", R"(printf 'vantrel: error: cannot read\n' >&2; exit 2)", "failed",
         "vantrel: error: cannot read"},
        {"no line at all", "exit 3", "failed", "the render stopped"},
        {"success", R"(printf '\r\033[K[#####] 4/4 frames\n'; exit 0)", "done", "rendered"},
    };
    const std::string folder = FreshFolder("preview_child_line");
    for (const Case& c : cases) {
        std::filesystem::create_directories(folder + "/settings");
        cli::BackgroundRender render;
        ASSERT_TRUE(render.Start({"/bin/sh", "-c", "exec 1>&2; " + c.script}, "o.png", 4,
                                 folder + "/settings/x.json"));
        nlohmann::json state;
        for (int i = 0; i < 400; ++i) {
            state = render.State();
            if (state["state"] != "running") break;
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        EXPECT_EQ(state["state"], c.state) << c.name;
        EXPECT_EQ(state["message"], c.message) << c.name;
        EXPECT_FALSE(std::filesystem::exists(folder + "/settings")) << c.name;
    }
}

}  // namespace
}  // namespace vantrel::test
