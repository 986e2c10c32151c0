// An interrupted render says exactly what it left, leaves no temporary
// file, and can be resumed to the very bytes of an uninterrupted render.
//
// SIGINT, SIGTERM and SIGHUP alike: the program stops at once, removes its
// temporaries and reports the complete frames it kept. SIGKILL cannot be
// handled: its temporaries are removed by the next run into that folder,
// while those of a process still running (its lock held) are kept.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/reliability/child_process.h"
#include "tests/reliability/output_fixtures.h"
#include "tests/reliability/program_runs.h"

namespace vantrel::test {
namespace {

namespace fs = std::filesystem;

constexpr int kFrames = 40;  // frames of the clip; a render takes a few seconds

// A clip of noise frames with settings that keep every frame busy, so that
// a signal arrives while frames are still to come.
std::vector<std::string> SlowRender(const std::string& output) {
    return {"render",   "s.%02d.png",
            output,     "--jobs",
            "1",        "--quiet",
            "--preset", "showcase",
            "--set",    "Threshold=80",
            "--set",    "Min Blob Area=0",
            "--set",    "Max Blob Count=512",
            "--set",    "Detection Quality=Extreme"};
}

// The slow render of folder's clip into output, as the tests start it.
ChildRun SlowRun(const std::string& folder, const std::string& output) {
    ChildRun run;
    run.args = SlowRender(output);
    run.folder = folder;
    run.seconds = FrameBudgetSeconds(kFrames);
    return run;
}

void WriteSlowClip(const std::string& folder) {
    WriteNoisePng(folder + "/s.00.png", 640, 480, 7);
    WriteNoisePng(folder + "/s.01.png", 640, 480, 8);
    for (int n = 2; n < kFrames; ++n) {
        fs::copy_file(folder + "/" + NumberedName("s.%02d.png", n % 2),
                      folder + "/" + NumberedName("s.%02d.png", n));
    }
}

int CountFrames(const std::string& folder) {
    int count = 0;
    for (const std::string& name : FolderEntries(folder)) {
        count += name.rfind("o.", 0) == 0 ? 1 : 0;
    }
    return count;
}

// The frames of an uninterrupted render, once per test program.
const std::vector<std::string>& ReferenceFrames() {
    static const std::vector<std::string> frames = [] {
        const std::string folder = FreshFolder("interrupt_reference_" + std::to_string(::getpid()));
        WriteSlowClip(folder);
        fs::create_directory(folder + "/out");
        ChildRun run = SlowRun(folder, "out/o.%02d.png");
        const RunResult result = RunChild(run);
        std::vector<std::string> bytes;
        if (result.code != 0) return bytes;
        for (int n = 0; n < kFrames; ++n) {
            bytes.push_back(Bytes(folder + "/out/" + NumberedName("o.%02d.png", n)));
        }
        return bytes;
    }();
    return frames;
}

struct SignalCase {
    const char* name;
    int signal;
};

void PrintTo(const SignalCase& c, std::ostream* os) {
    *os << c.name;
}

const SignalCase kSignals[] = {{"SIGINT", SIGINT}, {"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP}};

class Interrupted : public ::testing::TestWithParam<SignalCase> {};

TEST_P(Interrupted, SaysWhatItKeptAndResumesToTheSameBytes) {
    const SignalCase& c = GetParam();
    ASSERT_EQ(ReferenceFrames().size(), static_cast<std::size_t>(kFrames));
    const std::string folder = FreshFolder(std::string("interrupt_") + c.name);
    WriteSlowClip(folder);
    fs::create_directory(folder + "/out");

    ChildRun run = SlowRun(folder, "out/o.%02d.png");
    const pid_t pid = StartChild(run);
    ASSERT_TRUE(WaitForEntry(folder + "/out", "o.02", run.seconds));
    ::kill(pid, c.signal);
    const RunResult stopped = FinishChild(pid, run);
    ASSERT_TRUE(EndedNormally(stopped)) << stopped.err;
    EXPECT_EQ(stopped.code, 1);
    const int kept = CountFrames(folder + "/out");
    EXPECT_LT(kept, kFrames) << "the render ended before the signal";
    EXPECT_EQ(stopped.err, std::string("vantrel: error: interrupted (") + c.name + "); " +
                               std::to_string(kept) +
                               " complete frames kept in \"out\" (--resume renders the rest)\n");
    EXPECT_EQ(Temporaries(folder + "/out"), std::vector<std::string>{});
    for (int n = 0; n < kept; ++n) {
        EXPECT_EQ(Bytes(folder + "/out/" + NumberedName("o.%02d.png", n)), ReferenceFrames()[n])
            << n;
    }

    // An incomplete frame among them is rendered again.
    WriteText(folder + "/out/o.01.png", "not a picture");
    run.args.push_back("--resume");
    const RunResult resumed = RunChild(run);
    ASSERT_EQ(resumed.code, 0) << resumed.err;
    for (int n = 0; n < kFrames; ++n) {
        EXPECT_EQ(Bytes(folder + "/out/" + NumberedName("o.%02d.png", n)), ReferenceFrames()[n])
            << n;
    }
    // Once complete, a resumed render has nothing to do.
    run.args.erase(std::find(run.args.begin(), run.args.end(), "--quiet"));
    const RunResult again = RunChild(run);
    EXPECT_EQ(again.code, 0) << again.err;
    EXPECT_EQ(again.err, "vantrel: note: every frame of \"out/o.%02d.png\" is already complete\n");
}

INSTANTIATE_TEST_SUITE_P(Signals, Interrupted, ::testing::ValuesIn(kSignals),
                         [](const ::testing::TestParamInfo<SignalCase>& info) {
                             return std::string(info.param.name);
                         });

// A video is written whole or not at all: interrupted, nothing is left.
TEST(InterruptedVideo, LeavesNothing) {
    const std::string folder = FreshFolder("interrupt_video");
    WriteSlowClip(folder);
    ChildRun run = SlowRun(folder, "out.mp4");
    const pid_t pid = StartChild(run);
    ASSERT_TRUE(WaitForEntry(folder, ".vantrel-partial-", run.seconds));
    ::usleep(300000);
    ::kill(pid, SIGTERM);
    const RunResult stopped = FinishChild(pid, run);
    EXPECT_EQ(stopped.code, 1);
    EXPECT_EQ(stopped.err, "vantrel: error: interrupted (SIGTERM); no output written\n");
    EXPECT_FALSE(FileExists(folder + "/out.mp4"));
    EXPECT_EQ(Temporaries(folder), std::vector<std::string>{});
}

// SIGKILL leaves temporaries behind; the next run into the folder removes
// them, but not one a running process still holds.
TEST(KilledRender, NextRunRemovesItsTemporaries) {
    const std::string folder = FreshFolder("interrupt_killed");
    WriteSlowClip(folder);
    fs::create_directory(folder + "/out");
    ChildRun run = SlowRun(folder, "out/o.%02d.png");
    const pid_t pid = StartChild(run);
    ASSERT_TRUE(WaitForEntry(folder + "/out", "o.01", run.seconds));
    ASSERT_TRUE(WaitForEntry(folder + "/out", ".vantrel-partial-", run.seconds));
    ::kill(pid, SIGKILL);
    FinishChild(pid, run);
    ASSERT_FALSE(Temporaries(folder + "/out").empty()) << "SIGKILL left nothing to clean up";

    // A temporary of a live process: its lock is held (here, by the test).
    const std::string live = folder + "/out/.vantrel-partial-1-0123456789abcdef-o.99.png";
    const int fd = ::open(live.c_str(), O_RDWR | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);

    run.args.push_back("--resume");
    const RunResult resumed = RunChild(run);
    ::close(fd);
    EXPECT_EQ(resumed.code, 0) << resumed.err;
    EXPECT_EQ(Temporaries(folder + "/out"),
              std::vector<std::string>{".vantrel-partial-1-0123456789abcdef-o.99.png"});
    EXPECT_EQ(CountFrames(folder + "/out"), kFrames);
}

}  // namespace
}  // namespace vantrel::test
