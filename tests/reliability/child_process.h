// Runs of the vantrel program for the output-safety tests, through the
// shared child runner (tests/support/child_process.h): each in its own
// folder with its own HOME and TMPDIR, under a time limit, with standard
// output sent where the test says (a file, /dev/full), optional resource
// limits (a file-size limit, an address-space limit) and an optional step
// run in the child just before the program starts (to plant files that
// depend on its process id). A started child is known by its process id
// (the tests signal it) until FinishChild collects it.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/vantrel/vantrel_run.h"

namespace vantrel::test {

struct ChildRun {
    std::vector<std::string> args;  // arguments after the program name
    std::string folder;             // working folder
    double seconds = 60.0;          // time limit; the program is stopped after it
    std::string stdoutPath;         // "" to capture standard output, else this file (/dev/full)
    long long fileSizeLimit = -1;   // RLIMIT_FSIZE in bytes, -1 for none
    long long memoryLimit = -1;     // RLIMIT_AS in bytes, -1 for none
    long long openFilesLimit = -1;  // RLIMIT_NOFILE (ulimit -n), -1 for none
    std::vector<std::pair<std::string, std::string>> env;  // variables on top of the child's own
    std::function<void()> beforeExec;  // runs in the child; must only make system calls
};

// The program the tests run: the build's, or $VANTREL_TEST_PROGRAM (to
// check that a test fails on an older build).
std::string ProgramUnderTest();

// Starts the program; returns its process id.
pid_t StartChild(const ChildRun& run);

// Waits for a started program (killing it when its time is up) and
// collects its result.
RunResult FinishChild(pid_t pid, const ChildRun& run);

// StartChild then FinishChild.
RunResult RunChild(const ChildRun& run);

// Runs another program (an absolute path, e.g. /usr/bin/ffmpeg) in folder
// under the same limits; its output is discarded, its result returned.
RunResult RunTool(const std::string& program, const std::vector<std::string>& args,
                  const std::string& folder, double seconds);

// Waits until a file whose name starts with `prefix` appears in folder;
// false after `seconds`.
bool WaitForEntry(const std::string& folder, const std::string& prefix, double seconds);

}  // namespace vantrel::test
