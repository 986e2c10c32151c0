/*
 * Turns a stop signal into an orderly end of the process. StartSignalWatcher blocks the signals
 * and starts Watch, which sleeps in sigwait, then raises the cancel flag, has the temporaries
 * removed, prints one line and exits. Other threads are not joined.
 */
#include "vantrel/common/interrupt.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <mutex>
#include <thread>

#include "vantrel/common/cli_error.h"
#include "vantrel/common/output_file.h"

namespace vantrel::cli {

std::atomic<bool>& CancelFlag() {
    static std::atomic<bool> flag{false};
    return flag;
}

namespace {

std::mutex g_reportMutex;
std::function<std::string(std::int64_t)> g_report;

sigset_t StopSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    return set;
}

void Watch() {
    const sigset_t set = StopSignals();
    int signal = 0;
    while (sigwait(&set, &signal) != 0) {
    }
    CancelFlag().store(true);
    const std::int64_t committed = CloseAllTemporaries();
    std::string left = "no output written";
    {
        std::lock_guard<std::mutex> lock(g_reportMutex);
        // The report runs while the lock taken by CloseAllTemporaries is still held, so it must
        // use the count it is given: calling CommittedFiles here would wait on that lock.
        if (g_report) left = g_report(committed);
    }
    const char* name = signal == SIGINT ? "SIGINT" : signal == SIGTERM ? "SIGTERM" : "SIGHUP";
    const std::string line =
        std::string("vantrel: error: interrupted (") + name + "); " + left + "\n";
    // A progress bar may be on the line: start a fresh one.
    if (::isatty(STDERR_FILENO)) (void)!::write(STDERR_FILENO, "\r\033[K", 4);
    (void)!::write(STDERR_FILENO, line.data(), line.size());
    ::_exit(kExitRenderFailed);
}

}  // namespace

void StartSignalWatcher() {
    ::signal(SIGXFSZ, SIG_IGN);
    const sigset_t set = StopSignals();
    // A new thread inherits this mask, so blocking has to come before the watcher and every later
    // thread is started.
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    std::thread(Watch).detach();
}

void SetInterruptReport(std::function<std::string(std::int64_t committed)> report) {
    std::lock_guard<std::mutex> lock(g_reportMutex);
    g_report = std::move(report);
}

}  // namespace vantrel::cli
