// The preview's background render (background_render.h).

#include "vantrel/preview/background_render.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "vantrel/common/cli_error.h"

namespace vantrel::cli {

namespace fs = std::filesystem;

namespace {

// A line of the child's terminal without the control sequences that lead
// it: the progress bar starts each line it redraws with "\r\033[K", and a
// message printed over it keeps the "\033[K" once split at the "\r".
std::string WithoutLeadingControls(const std::string& line) {
    std::size_t at = 0;
    while (at < line.size() && line[at] == '\033' && at + 1 < line.size() && line[at + 1] == '[') {
        std::size_t end = at + 2;
        while (end < line.size() && (line[end] < 0x40 || line[end] > 0x7e)) ++end;
        if (end == line.size()) break;
        at = end + 1;
    }
    return line.substr(at);
}

// fd moved above the standard descriptors (still close-on-exec), so that
// placing it at 0, 1 or 2 never overwrites another; async-signal-safe.
int AboveStandard(int fd) {
    if (fd < 0 || fd > 2) return fd;
    const int high = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    ::close(fd);
    return high;
}

}  // namespace

BackgroundRender::~BackgroundRender() {
    Cancel();
    if (reader_.joinable()) reader_.join();
}

nlohmann::json BackgroundRender::State() {
    std::lock_guard<std::mutex> lock(mutex_);
    return {{"state", state_},
            {"done", done_},
            {"total", total_},
            {"message", message_},
            {"output", output_}};
}

void BackgroundRender::Cancel() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (pid_ > 0 && state_ == "running") ::kill(pid_, SIGTERM);
}

void BackgroundRender::Stop() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (pid_ > 0 && state_ == "running") ::kill(pid_, SIGTERM);
    // The child read its settings when it started; the preview is ending.
    if (!settingsFolder_.empty()) {
        std::error_code ec;
        fs::remove_all(settingsFolder_, ec);
    }
}

bool BackgroundRender::Start(const std::vector<std::string>& argv, const std::string& output,
                             std::int64_t total, std::string presetFile) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (state_ == "running") return false;
    if (reader_.joinable()) reader_.join();
    // The child's standard error is a terminal, so it draws its progress.
    // ptsname_r: other threads (the server's) may be looking up terminals too.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    char slave[128];
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0 ||
        ::ptsname_r(master, slave, sizeof slave) != 0) {
        if (master >= 0) ::close(master);
        throw RenderError("cannot open a pseudo-terminal for the render");
    }
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(master);
        throw RenderError("cannot start the render");
    }
    if (pid == 0) {
        // Only system calls between fork and exec. The child stays in
        // the preview's process group, so Ctrl-C in its terminal stops
        // both. The terminal and /dev/null are opened close-on-exec and
        // closed once copied: the render holds them as 0, 1 and 2 only.
        const int tty = AboveStandard(::open(slave, O_RDWR | O_CLOEXEC));
        const int null = AboveStandard(::open("/dev/null", O_RDWR | O_CLOEXEC));
        if (tty < 0 || null < 0) ::_exit(127);
        if (::dup2(null, 0) < 0 || ::dup2(null, 1) < 0 || ::dup2(tty, 2) < 0) ::_exit(127);
        ::close(tty);
        ::close(null);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    pid_ = pid;
    state_ = "running";
    done_ = 0;
    total_ = total;
    message_.clear();
    output_ = output;
    settingsFolder_ = fs::path(presetFile).parent_path().string();
    reader_ = std::thread([this, master, pid] { Read(master, pid); });
    return true;
}

void BackgroundRender::Read(int master, pid_t pid) {
    std::string pending;
    std::string lastLine;
    char chunk[4096];
    while (true) {
        const ssize_t n = ::read(master, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // EIO once the child has closed the terminal
        pending.append(chunk, static_cast<std::size_t>(n));
        std::size_t cut;
        while ((cut = pending.find_first_of("\r\n")) != std::string::npos) {
            const std::string line = WithoutLeadingControls(pending.substr(0, cut));
            pending.erase(0, cut + 1);
            long long done = 0, total = 0;
            const std::size_t bracket = line.find("] ");
            if (bracket != std::string::npos &&
                std::sscanf(line.c_str() + bracket + 2, "%lld/%lld", &done, &total) == 2) {
                std::lock_guard<std::mutex> lock(mutex_);
                done_ = done;
                total_ = total;
            } else if (line.rfind("vantrel:", 0) == 0) {
                lastLine = line;
            }
        }
    }
    ::close(master);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    std::lock_guard<std::mutex> lock(mutex_);
    // The settings folder goes before the state says the child has ended.
    std::error_code ec;
    fs::remove_all(settingsFolder_, ec);
    settingsFolder_.clear();
    const bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    state_ = ok ? "done" : "failed";
    if (ok) done_ = total_;
    message_ = !lastLine.empty() ? lastLine
               : ok              ? std::string("rendered")
                                 : std::string("the render stopped");
    pid_ = -1;
}

}  // namespace vantrel::cli
