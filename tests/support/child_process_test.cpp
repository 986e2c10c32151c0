// The shared child-process runner (child_process.h): a child that hangs is
// killed within its limit together with everything it started, the result
// carries its last output, and children see the controlled environment.
#include "tests/support/child_process.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

namespace vantrel::test {
namespace {

// A child that writes a little, starts a grandchild in its group and
// blocks: the shape of melt stuck on a lock after its start-up messages.
ChildOptions Hanging(double limit) {
    ChildOptions options = ShellCommand(
        "echo starting up; echo warming plug-ins >&2; sleep 1000 & echo grandchild $!; "
        "echo last words before the hang; sleep 1000");
    options.timeLimitSeconds = limit;
    options.killGraceSeconds = 0.5;
    return options;
}

TEST(ChildProcess, HangingChildIsKilledWithinItsLimit) {
    ChildProcess child;
    // Timed from before the start: the limit runs from the runner's own start.
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(child.Start(Hanging(1.0)));
    const int group = child.Pid();
    const ChildResult run = child.Wait();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_TRUE(run.timedOut);
    EXPECT_FALSE(run.Ok());
    EXPECT_TRUE(run.signalled);
    EXPECT_EQ(run.signal, SIGTERM);
    // The limit, plus a moment to collect it: never the 1000 s it asked for.
    EXPECT_GE(seconds, 1.0);
    EXPECT_LT(seconds, 4.0);
    // Its whole group is gone: the grandchild sleep too.
    EXPECT_FALSE(ProcessGroupAlive(group));
    EXPECT_NE(::kill(-group, 0), 0);
    // Its last output is in what a failure prints.
    const std::string message = run.Describe();
    EXPECT_NE(message.find("TIMED OUT"), std::string::npos) << message;
    EXPECT_NE(message.find("last words before the hang"), std::string::npos) << message;
    EXPECT_NE(message.find("warming plug-ins"), std::string::npos) << message;
    EXPECT_NE(message.find("sleep 1000"), std::string::npos) << message;
}

// A child that ignores SIGTERM is killed (SIGKILL) after the grace.
TEST(ChildProcess, ChildIgnoringTermIsKilledAfterTheGrace) {
    ChildOptions options = ShellCommand("trap '' TERM; echo stubborn; while :; do sleep 0.1; done");
    options.timeLimitSeconds = 0.5;
    options.killGraceSeconds = 0.5;
    ChildProcess child;
    ASSERT_TRUE(child.Start(options));
    const int group = child.Pid();
    const ChildResult run = child.Wait();
    EXPECT_TRUE(run.timedOut);
    EXPECT_EQ(run.signal, SIGKILL);
    EXPECT_LT(run.seconds, 3.0);
    EXPECT_FALSE(ProcessGroupAlive(group));
    EXPECT_NE(run.out.find("stubborn"), std::string::npos);
}

// A test whose child hangs fails, and the failure carries the child's
// last output: the way every program start of the suite reports.
TEST(ChildProcess, TestOfAHangingChildFailsWithItsLastOutput) {
    EXPECT_NONFATAL_FAILURE(
        {
            const ChildResult run = RunChild(Hanging(0.5));
            EXPECT_TRUE(run.Ok()) << run.Describe();
        },
        "last words before the hang");
}

// Processes a finished child leaves in its group do not outlive it.
TEST(ChildProcess, LeftoversOfTheGroupAreKilled) {
    ChildOptions options = ShellCommand("sleep 1000 & echo $! ; exit 0");
    const ChildResult run = RunChild(options);
    EXPECT_EQ(run.code, 0);
    EXPECT_TRUE(run.groupLeftovers);
    const int grandchild = std::atoi(run.out.c_str());
    ASSERT_GT(grandchild, 0);
    // Gone (or at most a zombie about to be reaped).
    for (int i = 0; i < 100 && ::kill(grandchild, 0) == 0; ++i) {
        ::waitpid(grandchild, nullptr, WNOHANG);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_NE(::kill(grandchild, 0), 0);
}

TEST(ChildProcess, OutputAndExitCode) {
    const ChildResult run = RunChild(ShellCommand("echo out; echo err >&2; exit 3"));
    EXPECT_TRUE(run.started);
    EXPECT_EQ(run.code, 3);
    EXPECT_EQ(run.out, "out\n");
    EXPECT_EQ(run.err, "err\n");
    EXPECT_FALSE(run.timedOut);
    EXPECT_NE(run.Describe().find("exit code 3"), std::string::npos);
}

TEST(ChildProcess, TailIsBounded) {
    ChildOptions options =
        ShellCommand("i=0; while [ $i -lt 5000 ]; do echo line $i; i=$((i+1)); done");
    options.tailBytes = 200;
    const ChildResult run = RunChild(options);
    EXPECT_EQ(run.code, 0);
    EXPECT_GT(run.out.size(), 20000u);
    const std::string message = run.Describe();
    EXPECT_LT(message.size(), 600u) << message;
    EXPECT_NE(message.find("line 4999"), std::string::npos);
    EXPECT_NE(message.find("bytes before"), std::string::npos);
}

TEST(ChildProcess, MissingProgramDoesNotStart) {
    ChildOptions options;
    options.argv = {"/nonexistent/program", "x"};
    const ChildResult run = RunChild(options);
    EXPECT_FALSE(run.started);
    EXPECT_FALSE(run.Ok());
    EXPECT_NE(run.Describe().find("No such file"), std::string::npos) << run.Describe();
}

TEST(ChildProcess, EnvironmentIsControlled) {
    ::setenv("DISPLAY", ":99", 1);
    ::setenv("LADSPA_PATH", "/usr/lib/ladspa", 1);
    ::setenv("VANTREL_SOMETHING_PRIVATE", "1", 1);
    ChildOptions options = ShellCommand(
        "echo HOME=$HOME; echo CFG=$XDG_CONFIG_HOME; echo CACHE=$XDG_CACHE_HOME; "
        "echo DATA=$XDG_DATA_HOME; echo RUN=$XDG_RUNTIME_DIR; echo LADSPA=$LADSPA_PATH; "
        "echo FREI0R=$FREI0R_PATH; echo DISPLAY=${DISPLAY-unset}; echo WINEDEBUG=$WINEDEBUG; "
        "echo WINEPREFIX=$WINEPREFIX; echo PRIVATE=${VANTREL_SOMETHING_PRIVATE-unset}; "
        "echo MINE=$MINE; ls -A \"$LADSPA_PATH\" | wc -l; ls -A \"$HOME\" | wc -l");
    options.env = {{"MINE", "yes"}};
    const ChildResult run = RunChild(options);
    ::unsetenv("DISPLAY");
    ::unsetenv("LADSPA_PATH");
    ::unsetenv("VANTREL_SOMETHING_PRIVATE");
    ASSERT_TRUE(run.Ok()) << run.Describe();
    const std::string& o = run.out;
    EXPECT_EQ(o.find("HOME=" + std::string(::getenv("HOME") ? ::getenv("HOME") : "-") + "\n"),
              std::string::npos)
        << o;
    EXPECT_NE(o.find("/vantrel-child-"), std::string::npos) << o;
    EXPECT_NE(o.find("DISPLAY=unset\n"), std::string::npos) << o;
    EXPECT_NE(o.find("WINEDEBUG=-all\n"), std::string::npos) << o;
    EXPECT_NE(o.find("PRIVATE=unset\n"), std::string::npos) << o;
    EXPECT_NE(o.find("MINE=yes\n"), std::string::npos) << o;
    EXPECT_EQ(o.find("LADSPA=/usr/lib/ladspa"), std::string::npos) << o;
    EXPECT_NE(o.find("no-plugins"), std::string::npos) << o;
    EXPECT_NE(o.find("\n0\n0\n"), std::string::npos)
        << "plug-in folder and HOME start empty: " << o;
}

// Two runs never share their HOME, and the folders go with the run.
TEST(ChildProcess, EachRunHasItsOwnFolders) {
    const ChildResult a = RunChild(ShellCommand("echo $HOME"));
    const ChildResult b = RunChild(ShellCommand("echo $HOME"));
    ASSERT_TRUE(a.Ok() && b.Ok());
    EXPECT_NE(a.out, b.out);
    EXPECT_NE(::access(a.out.substr(0, a.out.size() - 1).c_str(), F_OK), 0);
}

// Standard output to a file, a file-size limit and a step before exec.
TEST(ChildProcess, OutputFileLimitsAndAStepBeforeExec) {
    const std::string folder = std::filesystem::temp_directory_path() /
                               ("vantrel-child-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    ChildOptions toFile = ShellCommand("echo into the file", folder);
    toFile.stdoutPath = folder + "/out.txt";
    ASSERT_TRUE(RunChild(toFile).Ok());
    std::ifstream written(folder + "/out.txt");
    std::string line;
    std::getline(written, line);
    EXPECT_EQ(line, "into the file");

    ChildOptions full = ShellCommand("echo nowhere to go");
    full.stdoutPath = "/dev/full";
    EXPECT_FALSE(RunChild(full).Ok());

    ChildOptions big = ShellCommand("head -c 100000 /dev/zero > big.bin", folder);
    big.fileSizeLimit = 1000;
    const ChildResult limited = RunChild(big);
    EXPECT_FALSE(limited.Ok());
    EXPECT_LE(std::filesystem::file_size(folder + "/big.bin"), 1000u);

    ChildOptions planted = ShellCommand("cat planted.txt", folder);
    const std::string plantedPath = folder + "/planted.txt";
    planted.beforeExec = [path = plantedPath.c_str()] {
        const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        (void)!::write(fd, "planted\n", 8);
        ::close(fd);
    };
    const ChildResult read = RunChild(planted);
    EXPECT_TRUE(read.Ok()) << read.Describe();
    EXPECT_EQ(read.out, "planted\n");
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace vantrel::test
