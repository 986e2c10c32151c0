// What the file-level reliability tests share: a small moving scene written
// as an image sequence, runs of the vantrel program under a time budget,
// and the checks every broken-input run must pass.
//
// The time budget is a hang guard, not a speed test: a fixed allowance for
// start-up plus a generous one per frame, far above what the program needs
// even under the sanitizers. A run that exceeds it is killed and fails.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/vantrel/vantrel_run.h"

namespace vantrel::test {

inline constexpr int kSceneWidth = 64;   // pixels
inline constexpr int kSceneHeight = 48;  // pixels

// Writes `frames` 8-bit RGB frames of a moving scene to folder/pattern
// (printf pattern with one %d field, e.g. "src.%02d.png"): bright squares
// of several colours that move, one that appears at frame 2 and one that
// vanishes after frame 4, over a dark gradient.
void WriteMovingScene(const std::string& folder, const char* pattern, int frames);

// A printf pattern filled with n.
std::string NumberedName(const char* pattern, int n);

// Runs the program in folder with a budget for `frames` frames.
RunResult RunGuarded(const std::vector<std::string>& args, const std::string& folder, int frames);

// Seconds a run of `frames` frames may take before it counts as hung.
double FrameBudgetSeconds(int frames);

// True when the run ended by itself (no signal, no time-out).
bool EndedNormally(const RunResult& run);

// The one error line: "vantrel: error: ..." and nothing else on standard
// error, naming `file` (in double quotes). Empty when it is so, else what
// is wrong.
std::string ErrorLineProblem(const RunResult& run, const std::string& file);

// Entries of the folder that are temporary render files.
std::vector<std::string> PartialFiles(const std::string& folder);

}  // namespace vantrel::test
