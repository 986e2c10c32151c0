#include "tests/support/child_process.h"

#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>

namespace vantrel::test {

namespace fs = std::filesystem;

namespace {

double Now() {
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// A program name without a slash, found in PATH the way execvp would.
std::string Resolve(const std::string& program) {
    if (program.find('/') != std::string::npos) return program;
    const char* path = ::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/local/bin:/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        const std::string candidate = (dir.empty() ? "." : dir) + "/" + program;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return program;
}

// Orphans of a child's group are handed to the test process rather than to
// PID 1 (which in a container may never reap them), so that killed
// grandchildren can be reaped and the group seen gone.
void BecomeSubreaper() {
    static const bool once = [] {
        ::prctl(PR_SET_CHILD_SUBREAPER, 1);
        return true;
    }();
    (void)once;
}

// Reaps whatever of the group has ended (the leader excluded: it is
// collected on its own).
void ReapGroup(int group) {
    int status = 0;
    while (::waitpid(-group, &status, WNOHANG) > 0) {
    }
}

// Processes of the group (other than `except`) that have not ended, from
// /proc: zombies count as ended.
std::vector<int> LiveGroupMembers(int group, int except) {
    std::vector<int> members;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator("/proc", ec)) {
        const std::string name = e.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::FILE* f = std::fopen((e.path() / "stat").c_str(), "r");
        if (!f) continue;
        char buffer[1024];
        const std::size_t n = std::fread(buffer, 1, sizeof buffer - 1, f);
        std::fclose(f);
        buffer[n] = 0;
        // pid (comm) state ppid pgrp ...: comm may hold anything, so from its last ')'.
        const char* close = std::strrchr(buffer, ')');
        if (!close) continue;
        char state = 0;
        int ppid = 0, pgrp = 0;
        if (std::sscanf(close + 1, " %c %d %d", &state, &ppid, &pgrp) != 3) continue;
        const int pid = std::atoi(name.c_str());
        if (pgrp == group && pid != except && state != 'Z' && state != 'X') members.push_back(pid);
    }
    return members;
}

void KillGroup(int group, int signal) {
    if (group > 0) ::kill(-group, signal);
}

std::string MakeEnvRoot() {
    std::string pattern = (fs::temp_directory_path() / "vantrel-child-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) return "";
    for (const char* sub : {"home", "config", "cache", "data", "runtime", "tmp", "no-plugins"}) {
        fs::create_directories(fs::path(pattern) / sub);
    }
    ::chmod((pattern + "/runtime").c_str(), 0700);
    return pattern;
}

void ChownTree(const std::string& root, unsigned id) {
    if (::chown(root.c_str(), id, id) != 0) return;
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(root, ec)) {
        if (::lchown(e.path().c_str(), id, id) != 0) return;
    }
}

std::map<std::string, std::string> ControlledEnvironment(const std::string& root,
                                                         const ChildOptions& options) {
    std::map<std::string, std::string> env;
    for (const std::string& name : InheritedVariables()) {
        if (const char* value = ::getenv(name.c_str())) env[name] = value;
    }
    if (env.find("PATH") == env.end()) env["PATH"] = "/usr/local/bin:/usr/bin:/bin";
    env["HOME"] = root + "/home";
    env["XDG_CONFIG_HOME"] = root + "/config";
    env["XDG_CACHE_HOME"] = root + "/cache";
    env["XDG_DATA_HOME"] = root + "/data";
    env["XDG_RUNTIME_DIR"] = root + "/runtime";
    env["TMPDIR"] = root + "/tmp";
    env.insert_or_assign("LC_ALL", std::string(1, 'C'));
    // Audio and video plug-ins only where the test means them: none unless
    // it says so (FREI0R_PATH for the frei0r tests).
    for (const char* name : {"LADSPA_PATH", "LV2_PATH", "DSSI_PATH", "VST_PATH", "LXVST_PATH",
                             "FREI0R_PATH", "GST_PLUGIN_PATH"}) {
        env[name] = root + "/no-plugins";
    }
    env["GST_REGISTRY"] = root + "/cache/gst-registry.bin";
    env["WINEDEBUG"] = "-all";
    env["WINEPREFIX"] = root + "/wine";
    env["WINEDLLOVERRIDES"] = "mscoree,mshtml=";
    for (const auto& [name, value] : options.env) env[name] = value;
    for (const std::string& name : options.unsetEnv) env.erase(name);
    return env;
}

}  // namespace

const std::vector<std::string>& InheritedVariables() {
    static const std::vector<std::string> names = {
        "PATH",
        "LD_LIBRARY_PATH",
        "USER",
        "LOGNAME",
        "TZ",
        "ASAN_OPTIONS",
        "UBSAN_OPTIONS",
        "LSAN_OPTIONS",
        "TSAN_OPTIONS",
        "MSAN_OPTIONS",
        "MLT_REPOSITORY",
        "MLT_DATA",
        "MLT_PROFILES_PATH",
        "MLT_PRESETS_PATH",
        "WINELOADER",
        "WINESERVER",
    };
    return names;
}

ChildOptions ShellCommand(const std::string& script, const std::string& workDir) {
    ChildOptions options;
    options.argv = {"/bin/sh", "-c", script};
    options.workDir = workDir;
    return options;
}

std::string CommandLine(const std::vector<std::string>& argv) {
    std::string line;
    for (const std::string& a : argv) {
        if (!line.empty()) line += ' ';
        if (!a.empty() && a.find_first_of(" \t\n'\"\\$`*?[]{}()<>|&;#~") == std::string::npos) {
            line += a;
            continue;
        }
        line += '\'';
        for (char c : a) line += c == '\'' ? std::string("'\\''") : std::string(1, c);
        line += '\'';
    }
    return line;
}

std::string Tail(const std::string& text, std::size_t bytes) {
    if (text.size() <= bytes) return text;
    return "[... " + std::to_string(text.size() - bytes) + " bytes before]\n" +
           text.substr(text.size() - bytes);
}

bool ProcessGroupAlive(int group) {
    if (group <= 0) return false;
    ReapGroup(group);
    return !LiveGroupMembers(group, -1).empty();
}

std::string ChildResult::Describe() const {
    std::ostringstream s;
    s << "command: " << CommandLine(argv) << "\n";
    if (!started) {
        s << "could not start: " << startError << "\n";
        return s.str();
    }
    char secs[64];
    std::snprintf(secs, sizeof secs, "%.1f s", seconds);
    if (timedOut) {
        std::snprintf(secs, sizeof secs, "%.1f s (time limit %.0f s)", seconds, timeLimitSeconds);
        s << "TIMED OUT after " << secs << ": its process group was killed\n";
    } else if (signalled) {
        s << "ended by signal " << signal << " (" << ::strsignal(signal) << ") after " << secs
          << "\n";
    } else {
        s << "exit code " << code << " after " << secs << "\n";
    }
    if (groupLeftovers) s << "processes of its group outlived it (killed)\n";
    s << "--- last standard output ---\n" << Tail(out, tailBytes);
    if (!out.empty() && out.back() != '\n') s << "\n";
    if (!err.empty()) {
        s << "--- last standard error ---\n" << Tail(err, tailBytes);
        if (err.back() != '\n') s << "\n";
    }
    return s.str();
}

ChildProcess::~ChildProcess() {
    if (pid_ > 0) {
        KillGroup(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        ReapGroup(pid_);
    }
    CleanUp();
}

void ChildProcess::CleanUp() {
    if (outFd_ >= 0) ::close(outFd_);
    if (errFd_ >= 0) ::close(errFd_);
    outFd_ = errFd_ = -1;
    if (!envRoot_.empty()) {
        std::error_code ec;
        fs::remove_all(envRoot_, ec);
        envRoot_.clear();
    }
}

bool ChildProcess::Start(const ChildOptions& options) {
    BecomeSubreaper();
    options_ = options;
    result_ = ChildResult{};
    result_.argv = options.argv;
    result_.tailBytes = options.tailBytes;
    result_.timeLimitSeconds = options.timeLimitSeconds;
    if (options.argv.empty()) {
        result_.startError = "no program";
        return false;
    }
    envRoot_ = MakeEnvRoot();
    if (envRoot_.empty()) {
        result_.startError = std::string("cannot make its folders: ") + ::strerror(errno);
        return false;
    }
    if (options.userId >= 0) ChownTree(envRoot_, static_cast<unsigned>(options.userId));

    // Everything the child needs, made before fork: after it only
    // async-signal-safe calls.
    const std::string program = Resolve(options.argv[0]);
    std::vector<char*> argv;
    for (const std::string& a : options.argv) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> envStrings;
    for (const auto& [name, value] : ControlledEnvironment(envRoot_, options)) {
        envStrings.push_back(name + "=" + value);
    }
    std::vector<char*> envp;
    for (std::string& e : envStrings) envp.push_back(e.data());
    envp.push_back(nullptr);

    int outPipe[2], errPipe[2], execPipe[2];
    if (::pipe2(outPipe, O_CLOEXEC) != 0) return false;
    if (::pipe2(errPipe, O_CLOEXEC) != 0) {
        ::close(outPipe[0]);
        ::close(outPipe[1]);
        return false;
    }
    if (::pipe2(execPipe, O_CLOEXEC) != 0) {
        for (int fd : {outPipe[0], outPipe[1], errPipe[0], errPipe[1]}) ::close(fd);
        return false;
    }
    const char* workDir = options.workDir.empty() ? nullptr : options.workDir.c_str();
    const char* stdinPath = options.stdinPath.c_str();
    const char* stdoutPath = options.stdoutPath.empty() ? nullptr : options.stdoutPath.c_str();
    const long long fileSizeLimit = options.fileSizeLimit;
    const long long memoryLimit = options.memoryLimit;
    const long long openFilesLimit = options.openFilesLimit;
    const std::function<void()>& beforeExec = options.beforeExec;
    const bool merge = options.mergeStderr;
    const int userId = options.userId;

    startedAt_ = Now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The child: its own process group, default signals, then exec.
        ::setpgid(0, 0);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        for (int s : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGCHLD, SIGXFSZ})
            ::signal(s, SIG_DFL);
        const auto fail = [&](int step) {
            const int code[2] = {step, errno};
            (void)!::write(execPipe[1], code, sizeof code);
            ::_exit(127);
        };
        if (workDir && ::chdir(workDir) != 0) fail(1);
        const int in = ::open(stdinPath, O_RDONLY);
        if (in < 0) fail(2);
        ::dup2(in, 0);
        int out = outPipe[1];
        if (stdoutPath != nullptr) {
            out = ::open(stdoutPath, O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (out < 0) fail(5);
        }
        ::dup2(out, 1);
        ::dup2(merge ? out : errPipe[1], 2);
        if (fileSizeLimit >= 0) {
            const rlimit limit{static_cast<rlim_t>(fileSizeLimit),
                               static_cast<rlim_t>(fileSizeLimit)};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) fail(6);
        }
        if (openFilesLimit >= 0) {
            const rlimit limit{static_cast<rlim_t>(openFilesLimit),
                               static_cast<rlim_t>(openFilesLimit)};
            if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) fail(6);
        }
        if (memoryLimit >= 0) {
            const rlimit limit{static_cast<rlim_t>(memoryLimit), static_cast<rlim_t>(memoryLimit)};
            if (::setrlimit(RLIMIT_AS, &limit) != 0) fail(6);
        }
        if (userId >= 0) {
            const auto id = static_cast<unsigned>(userId);
            if (::setgroups(0, nullptr) != 0 || ::setgid(id) != 0 || ::setuid(id) != 0) fail(3);
        }
        if (beforeExec) beforeExec();
        ::execve(program.c_str(), argv.data(), envp.data());
        fail(4);
    }
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    ::close(execPipe[1]);
    if (pid < 0) {
        result_.startError = std::string("fork: ") + ::strerror(errno);
        for (int fd : {outPipe[0], errPipe[0], execPipe[0]}) ::close(fd);
        CleanUp();
        return false;
    }
    ::setpgid(pid, pid);  // also here, so that the group exists before any kill
    pid_ = pid;
    outFd_ = outPipe[0];
    errFd_ = errPipe[0];
    int code[2] = {0, 0};
    ssize_t n;
    do {
        n = ::read(execPipe[0], code, sizeof code);
    } while (n < 0 && errno == EINTR);
    ::close(execPipe[0]);
    if (n == static_cast<ssize_t>(sizeof code)) {
        static const char* const steps[] = {
            "",     "chdir to the work folder",      "open stdin",          "switch user",
            "exec", "open the standard output file", "set a resource limit"};
        const int step = code[0] >= 1 && code[0] <= 6 ? code[0] : 4;
        result_.startError = std::string(steps[step]) + " " + program + ": " + ::strerror(code[1]);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        CleanUp();
        return false;
    }
    result_.started = true;
    return true;
}

void ChildProcess::Pump(int timeoutMs) {
    pollfd fds[2];
    int count = 0;
    if (outFd_ >= 0) fds[count++] = {outFd_, POLLIN, 0};
    if (errFd_ >= 0) fds[count++] = {errFd_, POLLIN, 0};
    if (count == 0) {
        ::usleep(static_cast<useconds_t>(timeoutMs) * 1000);
        return;
    }
    if (::poll(fds, static_cast<nfds_t>(count), timeoutMs) <= 0) return;
    char buffer[65536];
    for (int i = 0; i < count; ++i) {
        if (fds[i].revents == 0) continue;
        const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
        std::string& to = fds[i].fd == outFd_ ? result_.out : result_.err;
        if (n > 0) {
            to.append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
            ::close(fds[i].fd);
            (fds[i].fd == outFd_ ? outFd_ : errFd_) = -1;
        }
    }
}

ChildResult ChildProcess::Wait() {
    if (pid_ <= 0) {
        CleanUp();
        return result_;
    }
    const double deadline = startedAt_ + options_.timeLimitSeconds;
    double killAt = 0.0;  // when SIGKILL follows SIGTERM
    siginfo_t info{};
    for (;;) {
        info.si_pid = 0;
        // Ended? (WNOWAIT: the leader stays a zombie, so its group id cannot
        // be reused while what is left of the group is killed.)
        if (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
            info.si_pid == pid_) {
            break;
        }
        const double now = Now();
        if (!result_.timedOut && now >= deadline) {
            result_.timedOut = true;
            KillGroup(pid_, SIGTERM);
            killAt = now + options_.killGraceSeconds;
        } else if (result_.timedOut && killAt > 0.0 && now >= killAt) {
            KillGroup(pid_, SIGKILL);
            killAt = 0.0;
        }
        Pump(20);
    }
    result_.seconds = Now() - startedAt_;
    // Whatever of the group outlived the leader goes too.
    result_.groupLeftovers = !LiveGroupMembers(pid_, pid_).empty();
    KillGroup(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    const double reapUntil = Now() + 2.0;
    while (Now() < reapUntil) {
        ReapGroup(pid_);
        if (LiveGroupMembers(pid_, -1).empty()) break;
        KillGroup(pid_, SIGKILL);
        ::usleep(2000);
    }
    // The rest of the output; a process that left the group and holds the
    // pipes open does not hold the test for longer than a moment.
    const double drainUntil = Now() + 2.0;
    while ((outFd_ >= 0 || errFd_ >= 0) && Now() < drainUntil) Pump(20);

    result_.signalled = WIFSIGNALED(status);
    result_.signal = result_.signalled ? WTERMSIG(status) : 0;
    result_.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    pid_ = -1;
    CleanUp();
    return result_;
}

ChildResult RunChild(const ChildOptions& options) {
    ChildProcess child;
    if (!child.Start(options)) return ChildResult(child.Wait());
    return child.Wait();
}

}  // namespace vantrel::test
