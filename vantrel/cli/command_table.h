// Every command of the program, in the order the usage and the help list
// them; each is declared, with its options, in its own folder.
#pragma once

#include <vector>

#include <CLI/CLI.hpp>

#include "vantrel/common/command_line.h"

namespace vantrel::cli {

// Adds every command to the parser; argv0 is the running program (farm
// jobs run it again).
std::vector<Command> AddCommands(CLI::App& app, const char* argv0);

}  // namespace vantrel::cli
