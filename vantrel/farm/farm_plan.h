// A render split across the machines of a Slurm cluster: the plan that
// `vantrel farm submit` writes into the render's work folder and that every
// job of the render reads.
//
// The work folder lies next to the output (".NAME.farm", NAME from the
// output's file name), on the shared file system every node sees. It holds
// plan.json (this plan), jobs.json (the Slurm job ids), the job scripts,
// logs/ (each job's output), state/ (one line per chunk and for the join),
// the track file of the analysis job, chunks/ (each chunk's try renders
// into a folder of its own there) and, for video, frames/: the chunks'
// rendered frames as lossless TIFF files (8-bit, 16-bit or float as the
// render depth, alpha kept), which the join encodes once, in order.
//
// Chunks are runs of consecutive frames of the render's range, each at
// most `chunk` frames long, the last one taking the remainder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vantrel::cli {

struct FarmChunk {
    std::int64_t first = 0;  // clip index, inclusive
    std::int64_t last = 0;   // clip index, inclusive
    bool operator==(const FarmChunk&) const = default;
};

// Splits first..last into runs of at most `size` frames (size >= 1).
std::vector<FarmChunk> PlanChunks(std::int64_t first, std::int64_t last, std::int64_t size);

struct FarmPlan {
    std::string program;  // the vantrel program every job runs (absolute)
    std::string work;     // work folder (absolute)
    std::string input;    // absolute
    std::string output;   // absolute
    bool video = false;   // the output is a video: chunks write frames/, the join encodes
    // Render options, with every file name absolute.
    std::vector<std::string> presets;
    std::vector<std::string> sets;
    std::string plugin;
    std::string plate;  // Clean Plate image, or empty
    std::string fps;
    std::string maxPixels;
    std::string memory;
    int depth = 0;
    bool strict = false;
    bool force = false;
    int encoderThreads = 0;    // video: the thread count the join's encoder uses
    std::string intermediate;  // video: frames/ pattern of the chunks' TIFF files
    std::string tracksFile;    // persistent tracking: the analysis job's track file
    std::int64_t rangeFirst = 0;
    std::int64_t rangeLast = 0;
    std::vector<FarmChunk> chunks;
    int attempts = 3;  // tries of a chunk within its task before it counts as failed
};

// The work folder of an output name (absolute).
std::string FarmWorkFolder(const std::string& absoluteOutput);

// plan.json in work; throws InputError naming the file when it cannot be
// read or is not a plan.
void WriteFarmPlan(const FarmPlan& plan);
FarmPlan ReadFarmPlan(const std::string& work);

// Files of the work folder.
std::string FarmStateFile(const std::string& work, const std::string& what);  // state/<what>
std::string FarmLogFile(const std::string& work, const std::string& what);    // logs/<what>.log
std::string ChunkName(std::size_t chunk);                                     // "chunk-003"

// The first line of a text file, "" when it is missing.
std::string FirstLine(const std::string& path);
// Writes one line to a file (replacing it) through a temporary and a rename.
void WriteLine(const std::string& path, const std::string& line);

// The H.264 encoder thread count a render of this height on this machine
// lets libx264 choose (1.5 threads per core this process may run on, at
// most one per 32 rows): the join names it so that its bytes are those of
// a render on the submitting machine, wherever the join runs.
int EncoderThreadsHere(const std::string& extension, int height);

}  // namespace vantrel::cli
