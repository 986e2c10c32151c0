/*
 * Runs a child program in two steps joined by a process id. Starting one turns a ChildRun into the
 * shared runner's options, launches it and parks its ChildProcess in a mutex-guarded map;
 * FinishChild takes it out again, waits and copies the outcome into a RunResult. A failed start
 * travels as id -1, which has no map entry, so FinishChild reports it and callers need no separate
 * check.
 */
#include "tests/reliability/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>

#include "tests/support/child_process.h"

namespace vantrel::test {

namespace fs = std::filesystem;

namespace {

// The children started and not yet finished, by process id: the tests
// signal a running child by its id, then finish it.
std::mutex gChildrenMutex;
std::map<pid_t, std::unique_ptr<ChildProcess>> gChildren;

ChildOptions OptionsOf(const ChildRun& run, const std::string& program) {
    ChildOptions options;
    // The program is argv[0] and the arguments follow, so args {"render", "a.png"} make an argv of
    // three.
    options.argv.push_back(program);
    options.argv.insert(options.argv.end(), run.args.begin(), run.args.end());
    options.workDir = run.folder;
    options.timeLimitSeconds = run.seconds;
    options.stdoutPath = run.stdoutPath;
    options.fileSizeLimit = run.fileSizeLimit;
    options.memoryLimit = run.memoryLimit;
    options.openFilesLimit = run.openFilesLimit;
    options.env = run.env;
    options.beforeExec = run.beforeExec;
    return options;
}

pid_t Start(const ChildRun& run, const std::string& program) {
    auto child = std::make_unique<ChildProcess>();
    if (!child->Start(OptionsOf(run, program))) return -1;
    const pid_t pid = child->Pid();
    std::lock_guard<std::mutex> lock(gChildrenMutex);
    gChildren[pid] = std::move(child);
    return pid;
}

}  // namespace

std::string ProgramUnderTest() {
    const char* other = std::getenv("VANTREL_TEST_PROGRAM");
    // A variable set to the empty string counts as unset.
    return other && *other ? other : VantrelProgram();
}

pid_t StartChild(const ChildRun& run) {
    return Start(run, ProgramUnderTest());
}

RunResult RunTool(const std::string& program, const std::vector<std::string>& args,
                  const std::string& folder, double seconds) {
    ChildRun run;
    run.args = args;
    run.folder = folder;
    run.seconds = seconds;
    // Calls Start directly, so VANTREL_TEST_PROGRAM never replaces the tool.
    return FinishChild(Start(run, program), run);
}

// The run is not consulted, as its limits were handed over at the start. An id can be finished
// once; a second call finds no entry and returns the start error.
RunResult FinishChild(pid_t pid, const ChildRun& /*run*/) {
    RunResult result;
    std::unique_ptr<ChildProcess> child;
    {
        std::lock_guard<std::mutex> lock(gChildrenMutex);
        const auto found = gChildren.find(pid);
        if (found != gChildren.end()) {
            // Ownership leaves the map under the lock, but Wait comes after its release, so a slow
            // child does not block other threads starting or finishing theirs.
            child = std::move(found->second);
            gChildren.erase(found);
        }
    }
    if (child == nullptr) {
        result.err = "the program could not be started";
        return result;
    }
    const ChildResult ended = child->Wait();
    result.code = ended.code;
    result.out = ended.out;
    result.err = ended.err;
    result.timedOut = ended.timedOut;
    result.signalled = ended.signalled;
    if (!ended.started) result.err += ended.startError;
    return result;
}

RunResult RunChild(const ChildRun& run) {
    return FinishChild(StartChild(run), run);
}

bool WaitForEntry(const std::string& folder, const std::string& prefix, double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // With zero or negative seconds the folder is never looked at.
    while (std::chrono::steady_clock::now() < deadline) {
        for (const std::string& name : FolderEntries(folder)) {
            // Matches at position 0 only: "out." accepts "out.mp4" but not "my_out.mp4".
            if (name.rfind(prefix, 0) == 0) return true;
        }
        ::usleep(2000);
    }
    return false;
}

}  // namespace vantrel::test
