// The Slurm commands vantrel farm runs (sbatch, squeue, scontrol), as child
// programs found in PATH, with their output collected.
#pragma once

#include <string>
#include <vector>

namespace vantrel::cli {

struct ProgramRun {
    bool started = false;
    int code = -1;    // exit code; 128 + signal when killed
    std::string out;  // standard output
    std::string err;  // standard error
};

// Runs argv[0] (looked up in PATH) with no input and waits for it.
ProgramRun RunProgram(const std::vector<std::string>& argv);

// Splits an --sbatch argument like a shell does words: on blanks, with
// '...' and "..." quoting and backslash escapes. Throws InputError for an
// unclosed quote.
std::vector<std::string> SplitWords(const std::string& text);

}  // namespace vantrel::cli
