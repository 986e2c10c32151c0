#include "vantrel/farm/farm_jobs.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "vantrel/analysis/blob_export.h"
#include "vantrel/common/cli_error.h"
#include "vantrel/common/output_file.h"
#include "vantrel/farm/farm_plan.h"
#include "vantrel/media/clip.h"
#include "vantrel/media/image_io.h"
#include "vantrel/media/input_limits.h"
#include "vantrel/media/open_clip.h"
#include "vantrel/render/memory_budget.h"
#include "vantrel/render/render_command.h"

namespace vantrel::cli {

namespace fs = std::filesystem;

namespace {

// The render options of the plan, for frames first..last.
CommandOptions OptionsOf(const FarmPlan& plan, std::int64_t first, std::int64_t last) {
    CommandOptions o;
    o.presets = plan.presets;
    o.sets = plan.sets;
    o.plugin = plan.plugin;
    o.plate = plan.plate;
    o.fps = plan.fps;
    o.depth = plan.depth;
    o.strict = plan.strict;
    o.frames = std::to_string(first) + ":" + std::to_string(last);
    o.quiet = true;
    if (!plan.memory.empty()) o.memory = ParseMemory(plan.memory);
    if (!plan.maxPixels.empty()) SetMaxPixels(ParseMaxPixels(plan.maxPixels));
    return o;
}

// The cores this task may run on (Slurm binds a task to its own).
int TaskCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    return std::clamp(CPU_COUNT(&set), 1, 256);
}

std::string HostName() {
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0) return "?";
    return name;
}

// Runs a job step, recording "failed: why" in its state file when it throws.
template <typename Step>
int Recorded(const std::string& stateFile, const std::string& prefix, Step step) {
    try {
        return step();
    } catch (const std::exception& e) {
        WriteLine(stateFile, prefix + "failed: " + e.what());
        throw;
    }
}

}  // namespace

int RunFarmAnalysis(const std::string& work) {
    const FarmPlan plan = ReadFarmPlan(work);
    const std::string state = FarmStateFile(work, "analysis");
    WriteLine(state, "running on " + HostName());
    return Recorded(state, "", [&] {
        CommandOptions o = OptionsOf(plan, 0, plan.rangeLast);
        o.outputFile = plan.tracksFile;
        o.force = true;
        const int code = RunTrack(plan.input, o);
        WriteLine(state, "done");
        return code;
    });
}

int RunFarmChunk(const std::string& work, int chunk, int attempt) {
    const FarmPlan plan = ReadFarmPlan(work);
    if (chunk < 0 || static_cast<std::size_t>(chunk) >= plan.chunks.size()) {
        throw InputError("chunk " + std::to_string(chunk) + ": the plan has " +
                         std::to_string(plan.chunks.size()) + " chunks");
    }
    const FarmChunk c = plan.chunks[static_cast<std::size_t>(chunk)];
    const std::string name = ChunkName(static_cast<std::size_t>(chunk));
    const std::string state = FarmStateFile(work, name);
    const std::string tried = "attempt " + std::to_string(attempt) + " ";
    WriteLine(state, "running " + tried + "on " + HostName());
    return Recorded(state, tried, [&] {
        // Each try renders the whole chunk afresh into a folder of its own
        // (no other process writes or tidies temporaries there), then
        // renames the complete frames into place: sequences to their final
        // names, video frames to frames/ for the join.
        const std::string own = work + "/chunks/" + name;
        std::error_code ec;
        fs::remove_all(own, ec);
        fs::create_directories(own, ec);
        if (ec) throw RenderError(Quoted(own) + ": cannot be made (" + ec.message() + ")");
        const std::string target = plan.video ? plan.intermediate : plan.output;
        const std::string pattern = own + "/" + fs::path(target).filename().string();
        CommandOptions o = OptionsOf(plan, c.first, c.last);
        o.tracksFile = plan.tracksFile;
        o.jobs = TaskCores();
        o.force = true;
        const int code = RunRender(plan.input, pattern, o);

        const MediaPath in = ParseInputPath(plan.input);
        ClipSource source(in, ParseRate(plan.fps), plan.strict);
        const ClipInfo& info = source.Info();
        const MediaPath from = ParseOutputPath(pattern, in.kind);
        const MediaPath to = ParseOutputPath(target, in.kind);
        for (std::int64_t i = c.first; i <= c.last; ++i) {
            const std::int64_t number = info.kind == MediaKind::kSequence ? info.numbers[i] : i;
            const std::string finalName = SequenceFileName(to, number);
            if (!plan.video && !plan.force && IdentityOf(finalName)) {
                throw InputError(Quoted(finalName) +
                                 " appeared while the chunk rendered (--force "
                                 "overwrites)");
            }
            fs::rename(SequenceFileName(from, number), finalName, ec);
            if (ec) {
                throw RenderError(Quoted(finalName) + ": cannot be put in place (" + ec.message() +
                                  ")");
            }
        }
        fs::remove_all(own, ec);
        WriteLine(state, "done " + tried + "on " + HostName());
        return code;
    });
}

int RunFarmJoin(const std::string& work) {
    const FarmPlan plan = ReadFarmPlan(work);
    const std::string state = FarmStateFile(work, "join");
    WriteLine(state, "running on " + HostName());
    return Recorded(state, "", [&] {
        CommandOptions o = OptionsOf(plan, plan.rangeFirst, plan.rangeLast);
        if (plan.video) {
            // The renderer's own output path: the same sink, encoder
            // settings and audio copy as a render on one machine, fed the
            // chunks' frames; the file goes into place when complete.
            o.renderedFrames = plan.intermediate;
            o.encoderThreads = plan.encoderThreads;
            o.force = plan.force;
            RunRender(plan.input, plan.output, o);
        } else {
            const MediaPath in = ParseInputPath(plan.input);
            ClipSource source(in, ParseRate(plan.fps), plan.strict);
            const ClipInfo& info = source.Info();
            const MediaPath out = ParseOutputPath(plan.output, in.kind);
            for (std::size_t k = 0; k < plan.chunks.size(); ++k) {
                const FarmChunk c = plan.chunks[k];
                for (std::int64_t i = c.first; i <= c.last; ++i) {
                    const std::int64_t number =
                        info.kind == MediaKind::kSequence ? info.numbers[i] : i;
                    const std::string name = SequenceFileName(out, number);
                    // A frame reaches its final name only when written whole
                    // (output_file.h), so its header tells enough.
                    bool whole = false;
                    if (IdentityOf(name)) {
                        try {
                            const ImageInfo frame = ProbeImage(name);
                            whole = frame.width == info.width && frame.height == info.height;
                        } catch (const std::exception&) {
                        }
                    }
                    if (!whole) {
                        throw RenderError(Quoted(name) + " (frame " + std::to_string(i) + " of " +
                                          ChunkName(k) + ") is missing or incomplete");
                    }
                }
            }
        }
        // The temporaries go; the plan, states and logs stay for farm status.
        std::error_code ec;
        fs::remove_all(work + "/chunks", ec);
        if (plan.video) fs::remove_all(fs::path(plan.intermediate).parent_path(), ec);
        if (!plan.tracksFile.empty()) fs::remove(plan.tracksFile, ec);
        WriteLine(state, "done");
        return kExitOk;
    });
}

}  // namespace vantrel::cli
