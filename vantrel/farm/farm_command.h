// The vantrel farm command line: submit, status, and the job steps the
// submitted scripts run on the nodes (analyse, chunk, join).
#pragma once

#include <CLI/CLI.hpp>

#include "vantrel/common/command_line.h"

namespace vantrel::cli {

// vantrel farm and its sub-commands; argv0 is the running program, which
// the submitted jobs run.
Command AddFarmCommand(CLI::App& app, const char* argv0);

}  // namespace vantrel::cli
