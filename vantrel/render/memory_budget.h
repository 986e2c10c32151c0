// How many frames a render may hold, and how many it renders at once, so
// that it stays under its memory limit.
//
// The limit is --memory (default: half the physical memory, or of the
// cgroup's limit where that is lower). A render holds, in frames of the
// render depth: the window of decoded frames (the frames kept back for the
// settings' previous and time-shifted frames, plus up to two per job read
// ahead), and per job the plug-in's frames at work and the encoded file's
// buffers; a video encoder holds pictures per thread of its own. The
// figures were measured (docs/reliability.md, "Memory"); the plan takes the
// most jobs (up to --jobs, or the cores) whose estimate fits, then, only
// when one job does not fit, fewer encoder threads than the encoder would
// choose, and refuses a render that does not fit even so.
#pragma once

#include <cstdint>
#include <string>

#include "vantrel/common/memory_limit.h"
#include "vantrel/media/frame.h"

namespace vantrel::cli {

struct MemoryPlan {
    int jobs = 1;               // frames rendered at once
    int encoderThreads = 0;     // video encoder threads; 0: the encoder's own choice
    std::int64_t estimate = 0;  // bytes the render is expected to peak at
};

struct MemoryNeeds {
    std::int64_t frameBytes = 0;  // one frame at the render depth
    std::int64_t pixels = 0;      // width x height
    int framesBack = 0;           // frames the settings ask for before the current one
    std::string videoExtension;   // "mp4", "mov", "webm"; "" when no video is encoded
    int wantedJobs = 0;           // --jobs; 0 for the number of cores
    std::int64_t heldBytes = 0;   // held for the whole render besides frames (a track file)
};

// One frame at the render depth as a render holds it: a 16-bit source's
// frames also hold the file's values, as large again.
std::int64_t HeldFrameBytes(std::int64_t width, std::int64_t height, Depth renderDepth,
                            Depth sourceDepth);

// What rendering one frame at a time holds beyond the program itself: the
// frames kept back, the one read, and one job's frames at work (the
// preview's limit; a render adds the program's own share to it).
std::int64_t OneFrameBytes(const MemoryNeeds& needs);

// Throws InputError naming the limit when one job does not fit.
MemoryPlan PlanMemory(std::int64_t limit, const MemoryNeeds& needs, const std::string& what);

}  // namespace vantrel::cli
