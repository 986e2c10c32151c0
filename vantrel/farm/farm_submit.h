// vantrel farm submit: a render split into chunks of frames, submitted to
// Slurm with sbatch as a small job graph (docs/farm.md):
//   analysis (only when the settings track persistently): the track file;
//   chunks: a job array, one task per chunk (afterok on the analysis),
//           each chunk tried up to `attempts` times within its task and
//           requeued by Slurm when its node fails;
//   join (afterok on every chunk; cancelled when one fails for good).
// Every path is made absolute, and nothing runs on the submitting machine
// but sbatch: the nodes share the file system the work folder is on.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vantrel/common/command_options.h"

namespace vantrel::cli {

struct FarmSubmitRequest {
    std::string input;
    std::string output;
    CommandOptions render;   // --set, --preset, --plugin, --frames, --fps, --depth, ...
    std::string maxPixels;   // --max-pixels as given
    std::string memory;      // --memory as given
    std::int64_t chunk = 0;  // --chunk: frames per chunk; 0 for four chunks
    std::string partition;   // --partition
    std::string sbatch;      // --sbatch "ARGS": more sbatch options for every job
    int attempts = 3;        // --attempts: tries of a chunk within its task
    std::string program;     // the running vantrel program (argv[0])
};

// Submits the jobs and prints their ids; returns the exit code.
int RunFarmSubmit(const FarmSubmitRequest& request);

}  // namespace vantrel::cli
