// vantrel_child_run: the shared child-process runner as a command, for
// tests CTest starts directly with an external program (the Windows build's
// Wine test, whose own build has no Linux programs).
//
//   vantrel_child_run [--time-limit SECONDS] [--env NAME=VALUE]... -- PROGRAM ARG...
//
// Runs PROGRAM under the limit in the controlled environment, copies its
// output through and exits with its exit code; on a time-out or a crash it
// prints what happened with the tail of the output and exits 124 (time-out)
// or 128 + the signal.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "tests/support/child_process.h"

int main(int argc, char** argv) {
    using namespace vantrel::test;
    ChildOptions options;
    int i = 1;
    for (; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--") {
            ++i;
            break;
        } else if (a == "--time-limit" && i + 1 < argc) {
            options.timeLimitSeconds = std::atof(argv[++i]);
        } else if (a == "--env" && i + 1 < argc) {
            const std::string nv = argv[++i];
            const std::size_t eq = nv.find('=');
            if (eq == std::string::npos) {
                std::cerr << "vantrel_child_run: --env wants NAME=VALUE\n";
                return 2;
            }
            options.env.push_back({nv.substr(0, eq), nv.substr(eq + 1)});
        } else {
            std::cerr << "usage: vantrel_child_run [--time-limit S] [--env NAME=VALUE]... -- "
                         "PROGRAM ARG...\n";
            return 2;
        }
    }
    for (; i < argc; ++i) options.argv.push_back(argv[i]);
    if (options.argv.empty() || options.timeLimitSeconds <= 0.0) {
        std::cerr << "vantrel_child_run: no program, or no time limit\n";
        return 2;
    }
    const ChildResult run = RunChild(options);
    std::cout << run.out << std::flush;
    std::cerr << run.err << std::flush;
    if (run.Ok()) return 0;
    if (!run.started || run.timedOut || run.signalled) {
        std::cerr << "vantrel_child_run: " << run.Describe();
        return !run.started ? 127 : run.timedOut ? 124 : run.code;
    }
    return run.code;
}
