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
constexpr std::int64_t kBaseBytes = std::int64_t{256} << 20;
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
    return kBaseBytes + static_cast<std::int64_t>(bytes);
}

}  // namespace

std::string BytesText(std::int64_t bytes) {
    char text[32];
    if (bytes >= (std::int64_t{1} << 30)) {
        std::snprintf(text, sizeof text, "%.1f GB", static_cast<double>(bytes) / (1 << 30));
    } else {
        std::snprintf(text, sizeof text, "%lld MB", static_cast<long long>(bytes >> 20));
    }
    return text;
}

std::int64_t ParseMemory(const std::string& text) {
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    std::string unit(end ? end : "");
    for (char& c : unit) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (unit.size() == 2 && unit[1] == 'B') unit.pop_back();
    double scale = 0.0;
    if (unit.empty() || unit == "B") scale = 1.0;
    if (unit == "K") scale = 1024.0;
    if (unit == "M") scale = 1024.0 * 1024.0;
    if (unit == "G") scale = 1024.0 * 1024.0 * 1024.0;
    if (unit == "T") scale = 1024.0 * 1024.0 * 1024.0 * 1024.0;
    const double bytes = value * scale;
    if (end == text.c_str() || scale == 0.0 || !std::isfinite(bytes) || bytes < (1 << 20) ||
        bytes > 9.0e18) {
        throw InputError("--memory " + Quoted(text) +
                         ": write an amount of memory of at least 1M, such as 4G or 512M");
    }
    return static_cast<std::int64_t>(bytes);
}

std::int64_t DefaultMemoryLimit() {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    std::int64_t physical = pages > 0 && pageSize > 0 ? static_cast<std::int64_t>(pages) * pageSize
                                                      : std::int64_t{4} << 30;
    std::ifstream cgroup("/sys/fs/cgroup/memory.max");
    std::string line;
    if (cgroup >> line && line != "max") {
        const long long limit = std::atoll(line.c_str());
        if (limit > 0 && limit < physical) physical = limit;
    }
    return physical / 2;
}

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
