// The one way tests start other programs (FFmpeg, melt, the vantrel
// renderer, cmake --install, Wine): argv-based (no shell), in a new process
// group, under a time limit, in a controlled environment, with its output
// captured.
//
// Time limit: a child still running after its limit gets SIGTERM on its whole
// process group, then SIGKILL after a short grace; the result is marked
// timedOut. Whatever is left of the group once the child ends is killed as
// well, so no test leaves processes behind.
//
// Environment: built from an explicit allow-list of the test's own
// environment (PATH, the sanitizer options, MLT_REPOSITORY, ...) plus fresh
// temporary HOME and XDG_* folders, LADSPA_PATH / LV2_PATH / FREI0R_PATH at
// an empty folder, LC_ALL=C, no DISPLAY, WINEDEBUG=-all and a private
// WINEPREFIX; then the test's own variables on top. A child therefore sees
// the same world with or without Kdenlive, Shotcut, their plug-ins or a
// user's configuration installed.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace vantrel::test {

// Seconds a child may run when a test names no limit: a hang guard far
// above what any child of the suite needs, even under the sanitizers, and
// below the CTest time limit of the test (CMakePresets.json).
inline constexpr double kChildTimeLimitSeconds = 120.0;

struct ChildOptions {
    std::vector<std::string> argv;  // argv[0]: the program (a path, or a name looked up in PATH)
    std::string workDir;            // run in this folder; empty: the test's own
    double timeLimitSeconds = kChildTimeLimitSeconds;  // > 0
    double killGraceSeconds = 2.0;                     // between SIGTERM and SIGKILL
    // Variables for this child on top of the controlled environment
    // (an empty value sets the variable to the empty string).
    std::vector<std::pair<std::string, std::string>> env;
    std::vector<std::string> unsetEnv;  // variables to leave out altogether
    std::string stdinPath = "/dev/null";
    std::string stdoutPath;         // "": standard output captured; else written to this file
                                    // (created or truncated; /dev/full for a full disk)
    bool mergeStderr = false;       // standard error into standard output
    long long fileSizeLimit = -1;   // RLIMIT_FSIZE in bytes for the child; -1 for none
    long long memoryLimit = -1;     // RLIMIT_AS in bytes for the child; -1 for none
    long long openFilesLimit = -1;  // RLIMIT_NOFILE for the child (ulimit -n); -1 for none
    // Runs in the child after the fork, just before exec (only system calls:
    // the child of a threaded test may not take locks).
    std::function<void()> beforeExec;
    int userId = -1;               // run as this user and group id (needs root); -1: ours
    std::size_t tailBytes = 4000;  // how much of each stream Describe() shows
};

struct ChildResult {
    std::vector<std::string> argv;
    int code = -1;         // exit code (128 + signal when ended by a signal)
    bool started = false;  // false: could not start (see startError)
    std::string startError;
    bool timedOut = false;   // killed for running past its time limit
    bool signalled = false;  // ended by a signal (a crash, or killed)
    int signal = 0;
    double seconds = 0.0;  // wall-clock time from start to end
    double timeLimitSeconds = 0.0;
    bool groupLeftovers = false;  // processes of its group were still alive after it ended
    std::string out;              // standard output (everything)
    std::string err;              // standard error (everything; empty when merged)
    std::size_t tailBytes = 4000;

    bool Ok() const { return started && !timedOut && !signalled && code == 0; }
    // The command, how it ended, and the last bytes of its output: what a
    // test failure should carry.
    std::string Describe() const;
};

// Runs the child to its end (or its time limit).
ChildResult RunChild(const ChildOptions& options);

// A child started without waiting for it; Wait() collects it. The destructor
// kills the group of a child never waited for.
class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool Start(const ChildOptions& options);  // false when it could not start
    ChildResult Wait();                       // until it ends or its limit is spent
    int Pid() const { return pid_; }

private:
    void Pump(int timeoutMs);
    void CleanUp();

    ChildOptions options_;
    ChildResult result_;
    int pid_ = -1;
    int outFd_ = -1;
    int errFd_ = -1;
    double startedAt_ = 0.0;
    std::string envRoot_;  // the fresh HOME, XDG_* and empty plug-in folders
};

// A shell script (sh -c) as a child: for the few tests that chain commands.
// Every process of the script is in the child's group and goes with it.
ChildOptions ShellCommand(const std::string& script, const std::string& workDir = "");

// The quoted command line, for messages.
std::string CommandLine(const std::vector<std::string>& argv);

// The last `bytes` bytes of text ("[... n bytes before]" in front when cut).
std::string Tail(const std::string& text, std::size_t bytes);

// True when some process is still in the process group `group`.
bool ProcessGroupAlive(int group);

// Variables a child inherits from the test's environment when set there.
const std::vector<std::string>& InheritedVariables();

}  // namespace vantrel::test
