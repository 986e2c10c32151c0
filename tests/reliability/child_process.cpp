#include "tests/reliability/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

namespace vantrel::test {

namespace fs = std::filesystem;

namespace {

// Captured output lives beside the folder, so the folder holds only what
// the program left.
std::string CapturePath(const ChildRun& run, const char* stream) {
    return run.folder + ".run-" + stream;
}

}  // namespace

std::string ProgramUnderTest() {
    const char* other = std::getenv("VANTREL_TEST_PROGRAM");
    return other && *other ? other : VantrelProgram();
}

namespace {

pid_t Start(const ChildRun& run, const std::string& program);

}  // namespace

pid_t StartChild(const ChildRun& run) {
    return Start(run, ProgramUnderTest());
}

RunResult RunTool(const std::string& program, const std::vector<std::string>& args,
                  const std::string& folder, double seconds) {
    ChildRun run;
    run.args = args;
    run.folder = folder;
    run.seconds = seconds;
    return FinishChild(Start(run, program), run);
}

namespace {

pid_t Start(const ChildRun& run, const std::string& program) {
    const std::string home = run.folder + ".home";
    fs::create_directories(home + "/tmp");
    const std::string outPath =
        run.stdoutPath.empty() ? CapturePath(run, "stdout") : run.stdoutPath;
    const std::string errPath = CapturePath(run, "stderr");
    std::vector<std::string> env{"HOME=" + home, "TMPDIR=" + home + "/tmp", "LC_ALL=C",
                                 "PATH=/usr/bin:/bin"};
    for (const char* keep : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS", "LSAN_OPTIONS"}) {
        if (const char* value = std::getenv(keep)) env.push_back(std::string(keep) + "=" + value);
    }
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : run.args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    if (::chdir(run.folder.c_str()) != 0) ::_exit(126);
    const int out = run.stdoutPath.empty()
                        ? ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644)
                        : ::open(outPath.c_str(), O_WRONLY);
    const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int in = ::open("/dev/null", O_RDONLY);
    if (out < 0 || err < 0 || in < 0) ::_exit(126);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    // The test's own signal settings are not the program's.
    ::signal(SIGXFSZ, SIG_DFL);
    ::signal(SIGPIPE, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    if (run.fileSizeLimit >= 0) {
        const rlimit limit{static_cast<rlim_t>(run.fileSizeLimit),
                           static_cast<rlim_t>(run.fileSizeLimit)};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(126);
    }
    if (run.memoryLimit >= 0) {
        const rlimit limit{static_cast<rlim_t>(run.memoryLimit),
                           static_cast<rlim_t>(run.memoryLimit)};
        if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(126);
    }
    if (run.beforeExec) run.beforeExec();
    ::execve(program.c_str(), argv.data(), envp.data());
    ::_exit(127);
}

}  // namespace

RunResult FinishChild(pid_t pid, const ChildRun& run) {
    RunResult result;
    int status = 0;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(run.seconds);
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            result.timedOut = true;
            break;
        }
        ::usleep(5000);
    }
    result.signalled = WIFSIGNALED(status);
    result.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (run.stdoutPath.empty()) result.out = ReadText(CapturePath(run, "stdout"));
    result.err = ReadText(CapturePath(run, "stderr"));
    fs::remove(CapturePath(run, "stdout"));
    fs::remove(CapturePath(run, "stderr"));
    return result;
}

RunResult RunChild(const ChildRun& run) {
    return FinishChild(StartChild(run), run);
}

bool WaitForEntry(const std::string& folder, const std::string& prefix, double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        for (const std::string& name : FolderEntries(folder)) {
            if (name.rfind(prefix, 0) == 0) return true;
        }
        ::usleep(2000);
    }
    return false;
}

}  // namespace vantrel::test
