// vantrel farm against a real Slurm: a one-machine cluster (munged,
// slurmctld and slurmd on 127.0.0.1, with their own key, ports, state and
// spool in a temporary folder) renders an image sequence and an MP4 in four
// chunks with persistent tracking, and the results must be the bytes of
// vantrel render on this machine; also after a chunk's render is killed in
// its task (the task tries it again), and a chunk that fails for good
// leaves no output and is named by farm status. Needs root and the
// slurm-wlm, munge and ffmpeg programs (scripts/packages.d/farm.txt);
// skipped without them.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include "tests/support/child_process.h"
#include "tests/vantrel/synthetic_clips.h"
#include "tests/vantrel/vantrel_run.h"

namespace vantrel::test {
namespace {

namespace fs = std::filesystem;

constexpr int kFrames = 48;
constexpr double kWaitSeconds = 60.0;  // bound on one farm render finishing

std::string Found(const std::string& name) {
    for (const char* folder : {"/usr/sbin/", "/usr/bin/", "/sbin/", "/bin/"}) {
        if (access((folder + name).c_str(), X_OK) == 0) return folder + name;
    }
    return "";
}

// A TCP port on 127.0.0.1 that is free now.
int FreePort() {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof a;
    int port = 0;
    if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        getsockname(s, reinterpret_cast<sockaddr*>(&a), &size) == 0) {
        port = ntohs(a.sin_port);
    }
    close(s);
    return port;
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The cluster: every daemon runs in the foreground as a child whose process
// group is killed when the cluster goes (also when a test fails or times out,
// and by the kernel should the test process die without cleaning up).
class LocalCluster {
public:
    bool Start(std::string& problem) {
        char folder[] = "/tmp/vantrel-slurm.XXXXXX";
        if (mkdtemp(folder) == nullptr) return (problem = "no temporary folder"), false;
        root_ = folder;
        for (const char* sub : {"/munge", "/state", "/spool", "/log"})
            fs::create_directory(root_ + sub);
        fs::permissions(root_ + "/munge", fs::perms::owner_all);
        {
            std::ifstream random("/dev/urandom", std::ios::binary);
            std::string key(1024, '\0');
            random.read(key.data(), static_cast<std::streamsize>(key.size()));
            std::ofstream(root_ + "/munge/key", std::ios::binary) << key;
            fs::permissions(root_ + "/munge/key", fs::perms::owner_read | fs::perms::owner_write);
        }
        const std::string socket = root_ + "/munge/socket";
        std::ofstream conf(Conf());
        conf << "ClusterName=vantreltest\n"
             << "SlurmctldHost=localhost(127.0.0.1)\n"
             << "SlurmctldPort=" << FreePort() << "\nSlurmdPort=" << FreePort() << "\n"
             << "AuthType=auth/munge\nCredType=cred/munge\nAuthInfo=socket=" << socket << "\n"
             << "SlurmUser=root\nSlurmdUser=root\n"
             << "StateSaveLocation=" << root_ << "/state\nSlurmdSpoolDir=" << root_ << "/spool\n"
             << "SlurmctldPidFile=" << root_ << "/slurmctld.pid\nSlurmdPidFile=" << root_
             << "/slurmd.pid\n"
             << "SlurmctldLogFile=" << root_ << "/log/slurmctld.log\nSlurmdLogFile=" << root_
             << "/log/slurmd.log\n"
             // One core per task: each task is bound to its own.
             << "ProctrackType=proctrack/linuxproc\nTaskPlugin=task/affinity\n"
             << "SelectType=select/cons_tres\nSelectTypeParameters=CR_Core\n"
             << "SchedulerType=sched/builtin\nReturnToService=2\nMpiDefault=none\n"
             << "AccountingStorageType=accounting_storage/none\nJobAcctGatherType=jobacct_gather/"
                "none\n"
             << "JobCompType=jobcomp/none\nMinJobAge=600\n"
             << "NodeName=localhost NodeAddr=127.0.0.1 CPUs=4 Sockets=1 CoresPerSocket=4 "
                "ThreadsPerCore=1 RealMemory=2000 State=UNKNOWN\n"
             << "PartitionName=farm Nodes=localhost Default=YES MaxTime=INFINITE State=UP\n";
        conf.close();
        if (!Daemon({Found("munged"), "-F", "--key-file=" + root_ + "/munge/key",
                     "--socket=" + socket, "--pid-file=" + root_ + "/munge/pid",
                     "--log-file=" + root_ + "/munge/log", "--seed-file=" + root_ + "/munge/seed",
                     "--force"})) {
            return (problem = "munged did not start"), false;
        }
        if (!WaitFor([&] { return fs::exists(socket); }, 10.0)) {
            return (problem = "munged made no socket"), false;
        }
        if (!Daemon({Found("slurmctld"), "-D", "-f", Conf()}) ||
            !Daemon({Found("slurmd"), "-D", "-f", Conf(), "-N", "localhost"})) {
            return (problem = "slurmctld or slurmd did not start"), false;
        }
        const bool idle = WaitFor(
            [&] {
                const ChildResult r = Run({"sinfo", "-h", "-o", "%T"}, 5.0);
                return r.Ok() && r.out.find("idle") != std::string::npos;
            },
            30.0);
        if (!idle)
            problem = "the node never became idle:\n" + ReadAll(root_ + "/log/slurmctld.log");
        return idle;
    }

    ~LocalCluster() {
        if (daemons_.size() == 3) {
            // Jobs still queued are cancelled and their steps given time to end.
            Run({"scancel", "--full", "-u", "root"}, 10.0);
            WaitFor(
                [&] {
                    const ChildResult r = Run({"squeue", "-h"}, 5.0);
                    return !r.Ok() || r.out.empty();
                },
                20.0);
        }
        daemons_.clear();  // each daemon's group: SIGTERM, then SIGKILL
        KillStrays();
        if (!root_.empty()) fs::remove_all(root_);
    }

    std::string Conf() const { return root_ + "/slurm.conf"; }

    ChildResult Run(std::vector<std::string> argv, double seconds,
                    const std::string& folder = "") const {
        ChildOptions o;
        o.argv = std::move(argv);
        o.workDir = folder;
        o.timeLimitSeconds = seconds;
        o.env = {{"SLURM_CONF", Conf()}};
        return RunChild(o);
    }

    static bool WaitFor(const std::function<bool()>& ready, double seconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            if (ready()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return ready();
    }

private:
    // Job steps run outside the daemons' process groups: whatever still runs
    // with this cluster's configuration in its environment goes.
    void KillStrays() const {
        if (root_.empty()) return;
        const std::string mark = "SLURM_CONF=" + Conf();
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator("/proc", ec)) {
            const std::string name = entry.path().filename().string();
            if (name.find_first_not_of("0123456789") != std::string::npos) continue;
            const std::string environ = ReadAll(entry.path().string() + "/environ");
            std::stringstream s(environ);
            for (std::string v; std::getline(s, v, '\0');) {
                if (v == mark) {
                    kill(std::stoi(name), SIGKILL);
                    break;
                }
            }
        }
    }

    bool Daemon(std::vector<std::string> argv) {
        if (argv[0].empty()) return false;
        ChildOptions o;
        o.argv = std::move(argv);
        o.timeLimitSeconds = 280.0;
        o.env = {{"SLURM_CONF", Conf()}};
        o.stdoutPath = root_ + "/log/" + fs::path(o.argv[0]).filename().string() + ".out";
        o.mergeStderr = true;
        // Should this test be killed outright (a CTest timeout), the daemons go too.
        o.beforeExec = [] { prctl(PR_SET_PDEATHSIG, SIGKILL); };
        auto child = std::make_unique<ChildProcess>();
        if (!child->Start(o)) return false;
        daemons_.push_back(std::move(child));
        return true;
    }

    std::string root_;
    std::vector<std::unique_ptr<ChildProcess>> daemons_;
};

class FarmCluster : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        for (const char* p : {"munged", "slurmctld", "slurmd", "sbatch", "squeue", "scontrol",
                              "scancel", "sinfo", "ffmpeg"}) {
            if (Found(p).empty()) {
                skip_ = std::string("needs the ") + p + " program (slurm-wlm, munge, ffmpeg)";
                return;
            }
        }
        if (geteuid() != 0) {
            skip_ = "needs root to start a local Slurm cluster";
            return;
        }
        cluster_ = new LocalCluster;
        std::string problem;
        if (!cluster_->Start(problem)) {
            delete cluster_;
            cluster_ = nullptr;
            startProblem_ = problem;
            return;
        }
    }
    static void TearDownTestSuite() {
        delete cluster_;
        cluster_ = nullptr;
    }
    // Each case has its own folder and clip (ctest runs the cases at once).
    void SetUp() override {
        if (!skip_.empty()) GTEST_SKIP() << skip_;
        ASSERT_TRUE(startProblem_.empty()) << startProblem_;
        folder_ = FreshFolder(std::string("farm_") +
                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::vector<std::vector<Square>> shapes(kFrames);
        for (int n = 0; n < kFrames; ++n) {
            shapes[n].push_back({4 + 2 * n, 10, 16 + 2 * n, 24});
            if (n % 12 < 7) shapes[n].push_back({70, 40, 80, 52});
            shapes[n].push_back({140 - 2 * n, 60, 150 - 2 * n, 76});
        }
        WriteSquareFrames(folder_, 160, 90, shapes);
        const ChildResult made = RunChild(ShellCommand(
            "ffmpeg -v error -y -framerate 30 -i f%d.png -f lavfi -i "
            "sine=frequency=440:sample_rate=48000 -t 1.6 -c:v libx264 -pix_fmt yuv420p "
            "-c:a aac -shortest -nostdin src.mp4",
            folder_));
        ASSERT_TRUE(made.Ok()) << "ffmpeg: " << made.Describe();
    }

    static std::vector<std::string> Look() {
        return {"--set", "Track Mode=Persistent", "--set", "Track IDs=on",
                "--set", "Enable Lines=on"};
    }
    // The render on one machine.
    static std::vector<std::string> Reference(const std::string& in, const std::string& out) {
        return {"render", in, out, "-q", "-y"};
    }
    static std::vector<std::string> With(std::vector<std::string> a,
                                         const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    }
    static ChildResult Vantrel(const std::vector<std::string>& args, double seconds = 60.0) {
        return cluster_->Run(With({VantrelProgram()}, args), seconds, folder_);
    }
    // Waits for farm status to report the render complete or failed.
    static ChildResult WaitDone(const std::string& output) {
        ChildResult status;
        LocalCluster::WaitFor(
            [&] {
                status = Vantrel({"farm", "status", output}, 10.0);
                return status.out.find("\ncomplete: ") != std::string::npos ||
                       status.out.find("\nfailed: ") != std::string::npos;
            },
            kWaitSeconds);
        return status;
    }
    // The pid of a chunk's render process (found by its command line), or -1.
    static int ChunkProcess(const std::string& work, const std::string& chunk) {
        for (const auto& entry : fs::directory_iterator("/proc")) {
            const std::string name = entry.path().filename().string();
            if (name.find_first_not_of("0123456789") != std::string::npos) continue;
            std::string cmdline = ReadAll(entry.path().string() + "/cmdline");
            std::vector<std::string> argv;
            std::stringstream s(cmdline);
            for (std::string a; std::getline(s, a, '\0');) argv.push_back(a);
            if (argv.size() >= 5 && argv[1] == "farm" && argv[2] == "chunk" && argv[3] == work &&
                argv[4] == chunk) {
                return std::stoi(name);
            }
        }
        return -1;
    }
    // Kills chunk 2's render as soon as it runs.
    static bool KillChunkTwo(const std::string& work) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < end) {
            const int pid = ChunkProcess(work, "2");
            if (pid > 0) return kill(pid, SIGKILL) == 0;
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        return false;
    }

    static inline LocalCluster* cluster_ = nullptr;
    static inline std::string skip_, startProblem_, folder_;
};

TEST_F(FarmCluster, FourChunksGiveTheBytesOfOneMachine) {
    ChildResult r = Vantrel(With(Reference("f%d.png", "ref.%02d.png"), Look()));
    ASSERT_TRUE(r.Ok()) << r.Describe();
    r = Vantrel(With(Reference("src.mp4", "ref.mp4"), Look()));
    ASSERT_TRUE(r.Ok()) << r.Describe();

    r = Vantrel(
        With({"farm", "submit", "f%d.png", "farm.%02d.png", "--chunk", "12", "-q"}, Look()));
    ASSERT_TRUE(r.Ok()) << r.Describe();
    EXPECT_NE(r.out.find("analysis "), std::string::npos) << r.out;  // persistent: a track pass
    r = Vantrel(With({"farm", "submit", "src.mp4", "farm.mp4", "--chunk", "12", "-q"}, Look()));
    ASSERT_TRUE(r.Ok()) << r.Describe();

    // A learned background: each chunk learns it from the clip's first frame.
    const std::vector<std::string> background = With(Look(), {"--set", "Detection Mode=Background"});
    r = Vantrel(With(Reference("f%d.png", "bgref.%02d.png"), background));
    ASSERT_TRUE(r.Ok()) << r.Describe();
    r = Vantrel(
        With({"farm", "submit", "f%d.png", "bg.%02d.png", "--chunk", "12", "-q"}, background));
    ASSERT_TRUE(r.Ok()) << r.Describe();

    r = WaitDone("farm.%02d.png");
    ASSERT_NE(r.out.find("\ncomplete: "), std::string::npos) << r.Describe();
    EXPECT_NE(r.out.find("4 done, 0 running, 0 waiting, 0 failed"), std::string::npos) << r.out;
    for (int n = 0; n < kFrames; ++n) {
        char name[16];
        std::snprintf(name, sizeof name, ".%02d.png", n);
        ASSERT_EQ(ReadAll(folder_ + "/farm" + name), ReadAll(folder_ + "/ref" + name)) << name;
    }
    r = WaitDone("bg.%02d.png");
    ASSERT_NE(r.out.find("\ncomplete: "), std::string::npos) << r.Describe();
    for (int n = 0; n < kFrames; ++n) {
        char name[16];
        std::snprintf(name, sizeof name, ".%02d.png", n);
        ASSERT_EQ(ReadAll(folder_ + "/bg" + name), ReadAll(folder_ + "/bgref" + name)) << name;
    }
    r = WaitDone("farm.mp4");
    ASSERT_NE(r.out.find("\ncomplete: "), std::string::npos) << r.Describe();
    const std::string reference = ReadAll(folder_ + "/ref.mp4");
    ASSERT_FALSE(reference.empty());
    EXPECT_TRUE(ReadAll(folder_ + "/farm.mp4") == reference) << "the farm's MP4 differs";
    // The temporaries went; no frame of the join was left behind.
    EXPECT_FALSE(fs::exists(folder_ + "/.farm.mp4.farm/frames"));
    EXPECT_FALSE(fs::exists(folder_ + "/.farm.mp4.farm/tracks.jsonl"));
}

TEST_F(FarmCluster, AKilledChunkIsTriedAgainToTheSameBytes) {
    ChildResult r = Vantrel(With(Reference("src.mp4", "ref.mp4"), Look()));
    ASSERT_TRUE(r.Ok()) << r.Describe();
    r = Vantrel(With({"farm", "submit", "src.mp4", "killed.mp4", "--chunk", "12", "-q"}, Look()));
    ASSERT_TRUE(r.Ok()) << r.Describe();
    ASSERT_TRUE(KillChunkTwo(folder_ + "/.killed.mp4.farm")) << "chunk 2 never ran";
    r = WaitDone("killed.mp4");
    ASSERT_NE(r.out.find("\ncomplete: "), std::string::npos) << r.Describe();
    EXPECT_NE(r.out.find("chunk-002 frames 24-35: done attempt 2"), std::string::npos) << r.out;
    EXPECT_TRUE(ReadAll(folder_ + "/killed.mp4") == ReadAll(folder_ + "/ref.mp4"))
        << "the retried render's MP4 differs";
}

TEST_F(FarmCluster, AChunkThatFailsForGoodLeavesNoOutput) {
    ChildResult r = Vantrel(
        With({"farm", "submit", "src.mp4", "failed.mp4", "--chunk", "12", "--attempts", "1", "-q"},
             Look()));
    ASSERT_TRUE(r.Ok()) << r.Describe();
    ASSERT_TRUE(KillChunkTwo(folder_ + "/.failed.mp4.farm")) << "chunk 2 never ran";
    r = WaitDone("failed.mp4");
    EXPECT_EQ(r.code, 1) << r.Describe();
    EXPECT_NE(
        r.out.find("\nfailed: chunk-002 (frames 24-35): attempt 1 failed: killed by signal 9"),
        std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("no output written"), std::string::npos) << r.out;
    EXPECT_FALSE(fs::exists(folder_ + "/failed.mp4"));
}

}  // namespace
}  // namespace vantrel::test
