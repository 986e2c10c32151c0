// How the program stops on SIGINT, SIGTERM and SIGHUP.
//
// The three signals are blocked in every thread and taken by one watcher
// thread. The first of them stops the program at once, without waiting
// for the frames being rendered: every temporary file is removed, no
// further file is created or put in place, one line says what was left
// ("interrupted (SIGINT); 31 complete frames kept in \"out\" ..."), and the
// program exits with code 1. SIGXFSZ is ignored, so a file-size limit is a
// failed write that is reported, not a silent end that leaves temporaries.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

namespace vantrel::cli {

// Call once, before any other thread starts.
void StartSignalWatcher();

// Says what an interruption leaves, given the number of files put in place
// by this run; "no output written" until set.
void SetInterruptReport(std::function<std::string(std::int64_t committed)> report);

// Set when SIGINT, SIGTERM or SIGHUP arrives: long loops check it and stop.
std::atomic<bool>& CancelFlag();

}  // namespace vantrel::cli
