#include "vantrel/render/memory_budget.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "vantrel/common/cli_error.h"

namespace vantrel::cli {

namespace {

// Measured (see docs/reliability.md): the program with its libraries, and
// what one job holds beyond its frame in the window (the output frame, the
// plug-in's working copies, the exported and encoded file), in frames.
constexpr std::int64_t kBaseBytes = kProgramBytes;
constexpr double kFramesPerJob = 6.0;

// Video encoders, in bytes per pixel: a part each encoder holds whatever its
// threads (libx264's look-ahead, libvpx's reference frames), and a part per
// thread, measured at 2048 x 2048 with 1, 4 and 15 threads.
struct EncoderMemory {
    double fixed;
    double perThread;
};

EncoderMemory EncoderBytesPerPixel(const std::string& extension) {
    if (extension == "mp4") return {170.0, 12.0};
    if (extension == "mov") return {35.0, 26.0};
    return {130.0, 2.0};
}

int AutoEncoderThreads(const std::string& extension, int cores) {
    return extension == "mp4" ? cores * 3 / 2 : cores;
}

std::int64_t Estimate(const MemoryNeeds& needs, int jobs, int encoderThreads) {
    // The frames kept back, the one being read, and per job its frames at
    // work (input, output, the plug-in's copies, the exported file).
    const double frames = needs.framesBack + 1.0 + kFramesPerJob * jobs;
    double bytes = frames * static_cast<double>(needs.frameBytes);
    if (!needs.videoExtension.empty()) {
        // Rendered frames waiting for their turn, and the encoder's pictures.
        bytes += 2.0 * jobs * static_cast<double>(needs.frameBytes);
        const EncoderMemory encoder = EncoderBytesPerPixel(needs.videoExtension);
        bytes += (encoder.fixed + encoder.perThread * encoderThreads) *
                 static_cast<double>(needs.pixels);
    }
    return kBaseBytes + needs.heldBytes + static_cast<std::int64_t>(bytes);
}

}  // namespace

std::int64_t HeldFrameBytes(std::int64_t width, std::int64_t height, Depth renderDepth,
                            Depth sourceDepth) {
    std::int64_t bytes = width * height * 4 * BytesPerChannel(renderDepth);
    if (renderDepth == Depth::k16 && sourceDepth == Depth::k16) bytes *= 2;
    return bytes;
}

std::int64_t OneFrameBytes(const MemoryNeeds& needs) {
    return Estimate(needs, 1, 0) - kBaseBytes;
}

MemoryPlan PlanMemory(std::int64_t limit, const MemoryNeeds& needs, const std::string& what) {
    const int cores = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 64u));
    const int most = needs.wantedJobs > 0 ? needs.wantedJobs : cores;
    const int autoThreads = AutoEncoderThreads(needs.videoExtension, cores);
    MemoryPlan plan;
    plan.jobs = most;
    while (plan.jobs > 1 && Estimate(needs, plan.jobs, autoThreads) > limit) --plan.jobs;
    int threads = autoThreads;
    if (!needs.videoExtension.empty()) {
        while (threads > 1 && Estimate(needs, plan.jobs, threads) > limit) --threads;
        if (threads < autoThreads) plan.encoderThreads = threads;
    }
    plan.estimate = Estimate(needs, plan.jobs, threads);
    if (plan.estimate > limit) {
        throw InputError(what + " needs about " + BytesText(plan.estimate) +
                         " of memory even one frame at a time, more than the limit of " +
                         BytesText(limit) + " (--memory)");
    }
    return plan;
}

}  // namespace vantrel::cli
