/*
 * Turns a render request into a work folder and a chain of Slurm jobs. The request is first
 * resolved and checked on the submitting machine: paths, presets, plug-in, clip, frame count and
 * free outputs. Only then is the work folder made afresh, the plan and job scripts written into
 * it, and sbatch called for the analysis if needed, the chunk array and the join, each depending
 * on the one before. The plan object is filled in along the way and must be complete when it is
 * written, since the scripts pass the jobs nothing but the work folder, the chunk index and the
 * attempt number.
 */
#include "vantrel/farm/farm_submit.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "detect/detect_and_track.h"
#include "vantrel/analysis/detection_pass.h"
#include "vantrel/common/cli_error.h"
#include "vantrel/common/install_paths.h"
#include "vantrel/common/output_file.h"
#include "vantrel/common/shell_words.h"
#include "vantrel/effect/effect_settings.h"
#include "vantrel/effect/plugin_host.h"
#include "vantrel/farm/farm_plan.h"
#include "vantrel/farm/farm_slurm.h"
#include "vantrel/media/clip.h"
#include "vantrel/media/input_limits.h"
#include "vantrel/media/open_clip.h"
#include "vantrel/render/memory_budget.h"

namespace vantrel::cli {

namespace fs = std::filesystem;

namespace {

// Works for outputs that do not exist yet: lexically_normal removes "." and ".." by text alone,
// without looking at the disk. On an error the path is returned as given.
std::string Absolute(const std::string& path) {
    std::error_code ec;
    const fs::path a = fs::absolute(path, ec);
    return ec ? path : a.lexically_normal().string();
}

// The program every job runs: this one, by its absolute name.
std::string ProgramPath(const std::string& argv0) {
    std::error_code ec;
    // The link names the running binary even when argv[0] is a bare name that the shell found in
    // PATH; argv[0] is used only if the link cannot be read.
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? Absolute(argv0) : self.string();
}

void WriteScript(const std::string& path, const std::string& text) {
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out) throw RenderError(Quoted(path) + ": cannot be written");
    }
    // The inner block has closed the stream by now, so the text is flushed before the mode is set.
    // The mode becomes 0755 whatever the umask, which lets the script be executed.
    fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
}

// The text becomes a single shell comment line, so it must not contain a newline.
std::string ScriptHead(const std::string& what) {
    return "#!/bin/sh\n# " + what + " (written by vantrel farm submit)\n";
}

// One sbatch call; returns the job id it prints (--parsable).
std::string Submit(std::vector<std::string> args, const std::string& script,
                   const FarmSubmitRequest& request, const std::vector<std::string>& submitted) {
    // All options have to stand before the script name, because sbatch hands whatever follows it
    // to the script as arguments. The job's own options come first, then the partition, then the
    // user's words.
    std::vector<std::string> argv{"sbatch", "--parsable"};
    argv.insert(argv.end(), args.begin(), args.end());
    if (!request.partition.empty()) argv.push_back("--partition=" + request.partition);
    for (const std::string& word : SplitWords(request.sbatch)) argv.push_back(word);
    argv.push_back(script);
    const ProgramRun run = RunProgram(argv);
    // --parsable prints the id alone or with a cluster name behind a semicolon: "4711;east" gives
    // 4711, which is the form --dependency and scancel take.
    std::string id = run.out.substr(0, run.out.find_first_of(";\n"));
    if (!run.started || run.code != 0 || id.empty()) {
        // What went in already is taken back: half a job graph renders nothing.
        for (const std::string& job : submitted) RunProgram({"scancel", job});
        // The reason is sbatch's own error text without its trailing newlines; if that is empty,
        // the exit code is given instead.
        std::string why =
            run.started ? run.err : "sbatch could not be started (is Slurm installed?)";
        while (!why.empty() && (why.back() == '\n' || why.back() == ' ')) why.pop_back();
        throw RenderError("sbatch failed for " + Quoted(script) + ": " +
                          (why.empty() ? "exit code " + std::to_string(run.code) : why));
    }
    return id;
}

// The plan's paths and options from the request, every path absolute and
// every file it names checked now; in and out: the input's and output's names.
FarmPlan PlanOf(const FarmSubmitRequest& request, MediaPath& in, MediaPath& out) {
    FarmPlan plan;
    plan.program = ProgramPath(request.program);
    plan.input = Absolute(request.input);
    plan.output = Absolute(request.output);
    in = ParseInputPath(plan.input);
    // The output is parsed with the input's kind at hand, so the input has to be parsed first.
    out = ParseOutputPath(plan.output, in.kind);
    if (in.kind == MediaKind::kImage) {
        throw InputError(Quoted(request.input) +
                         ": one image is one frame; render it with vantrel render");
    }
    if (out.kind == MediaKind::kImage) {
        throw InputError(Quoted(request.output) +
                         ": a farm render writes an image sequence (NAME.%04d.EXT) or a video");
    }
    ApplyMaxPixels(request.maxPixels);
    // The parsed value is dropped here; the plan keeps the text as given.
    if (!request.memory.empty()) ParseMemory(request.memory);
    plan.video = out.kind == MediaKind::kVideo;
    // Preset names become absolute files in the order given. The jobs run with the work folder as
    // their current folder, where a relative name would no longer lead to the file.
    for (const std::string& preset : request.render.presets)
        plan.presets.push_back(Absolute(FindPreset(preset)));
    plan.sets = request.render.sets;
    plan.plugin = Absolute(FindPlugin(request.render.plugin));
    if (!request.render.plate.empty()) {
        ReadPlate(request.render.plate);  // a bad image is refused now, naming it
        plan.plate = Absolute(request.render.plate);
    }
    plan.fps = request.render.fps;
    plan.maxPixels = request.maxPixels;
    plan.memory = request.memory;
    plan.depth = request.render.depth;
    plan.strict = request.render.strict;
    plan.force = request.render.force;
    // At least one try: with 0 or less the loop in chunk.sh would not run once, and each task
    // would end with code 1 without rendering.
    plan.attempts = std::max(1, request.attempts);

    return plan;
}

// A fresh work folder for the plan, unless a farm render of the same output
// is under way or failed there (--force starts afresh).
void PrepareWorkFolder(FarmPlan& plan) {
    plan.work = FarmWorkFolder(plan.output);
    // plan.json marks a folder as a farm render. An empty join line counts as under way, so
    // without --force only a render whose join is done is replaced.
    if (fs::exists(plan.work + "/plan.json")) {
        const std::string join = FirstLine(FarmStateFile(plan.work, "join"));
        if (join.rfind("done", 0) != 0 && !plan.force) {
            throw InputError(Quoted(plan.work) +
                             ": a farm render of this output is under way or failed there "
                             "(vantrel farm status; --force starts afresh)");
        }
    }
    std::error_code ec;
    // Old state lines must go before new jobs start, or status would count chunks of the earlier
    // render as done.
    fs::remove_all(plan.work, ec);
    // The empty name comes first and makes the work folder itself.
    for (const char* sub : {"", "/logs", "/state", "/frames", "/chunks"}) {
        fs::create_directories(plan.work + sub, ec);
        if (ec)
            throw InputError(Quoted(plan.work + sub) + ": cannot be made (" + ec.message() + ")");
    }
}

// The job scripts: the analysis, a chunk (tried again within its task), the join.
void WriteJobScripts(const FarmPlan& plan) {
    // Both paths are quoted for the shell once and then pasted into the scripts as they are, so
    // blanks or quotes in them do not split a command.
    const std::string work = ShellQuoted(plan.work);
    const std::string program = ShellQuoted(plan.program);
    // exec puts the program in the shell's place, so its exit code is the job's and signals reach
    // it directly.
    WriteScript(plan.work + "/analysis.sh",
                ScriptHead("The track states of every frame, for all chunks") + "exec " + program +
                    " farm analyse " + work + "\n");
    // No exec here: the shell has to outlive the program to try again. It counts attempts from 1
    // and leaves with 0 at the first success. A code above 128 means death by a signal, when the
    // program could not record a reason itself, so the shell writes the state line: 137 becomes
    // "killed by signal 9". For task 7 that file is state/chunk-007. After the last try the task
    // exits with 1, which keeps the join from running.
    WriteScript(
        plan.work + "/chunk.sh",
        ScriptHead("One chunk of frames; a failed try is tried again") +
            "n=\"$SLURM_ARRAY_TASK_ID\"\n"
            "state=" +
            work +
            "/state/chunk-$(printf %03d \"$n\")\n"
            "attempt=1\n"
            "while [ \"$attempt\" -le " +
            std::to_string(plan.attempts) +
            " ]; do\n"
            "    " +
            program + " farm chunk " + work +
            " \"$n\" --attempt \"$attempt\"\n"
            "    code=$?\n"
            "    [ \"$code\" -eq 0 ] && exit 0\n"
            "    if [ \"$code\" -gt 128 ]; then\n"
            "        echo \"attempt $attempt failed: killed by signal $((code - 128))\" > "
            "\"$state\"\n"
            "    fi\n"
            "    echo \"vantrel farm: chunk $n, attempt $attempt ended with code $code\" >&2\n"
            "    attempt=$((attempt + 1))\n"
            "done\n"
            "exit 1\n");
    WriteScript(plan.work + "/join.sh", ScriptHead("The chunks joined into the output") + "exec " +
                                            program + " farm join " + work + "\n");
}

// The ids are kept as text, the form sbatch prints and the one status demands when it reads
// jobs.json.
struct SubmittedJobs {
    std::string analysis;  // "" when the settings do not track persistently
    std::string chunks;
    std::string join;
};

// The job graph: the analysis (persistent tracking only), the chunks' array
// after it, the join after every chunk.
SubmittedJobs SubmitJobs(const FarmPlan& plan, const FarmSubmitRequest& request, bool persistent) {
    // Grows by one id after each successful sbatch call; Submit cancels what is in it when a later
    // call fails.
    std::vector<std::string> submitted;
    // --chdir does more than set the current folder: it is the WorkDir that scontrol shows, by
    // which status finds the work folder from a job id. Append mode keeps the log of the first run
    // when Slurm requeues a job.
    const std::vector<std::string> common{"--chdir=" + plan.work, "--requeue",
                                          "--open-mode=append"};
    auto with = [&](std::vector<std::string> extra) {
        std::vector<std::string> args = common;
        args.insert(args.end(), extra.begin(), extra.end());
        return args;
    };
    SubmittedJobs jobs;
    std::string& analysis = jobs.analysis;
    if (persistent) {
        analysis = Submit(
            with({"--job-name=vantrel-analysis", "--output=" + FarmLogFile(plan.work, "analysis")}),
            plan.work + "/analysis.sh", request, submitted);
        submitted.push_back(analysis);
    }
    // Slurm's range includes both ends, so 4 chunks give 0-3 and the task id is the index into
    // plan.chunks. There must be at least one chunk, as size() - 1 is unsigned and would wrap. %3a
    // pads the index in the log name: task 7 writes chunk-007.log.
    std::vector<std::string> chunkArgs{"--job-name=vantrel-chunks",
                                       "--array=0-" + std::to_string(plan.chunks.size() - 1),
                                       "--output=" + plan.work + "/logs/chunk-%3a.log"};
    if (!analysis.empty()) {
        // afterok holds the chunks until the analysis has ended with code 0. If it fails, the
        // dependency can never be met, and the kill option removes the chunks instead of leaving
        // them pending forever.
        chunkArgs.push_back("--dependency=afterok:" + analysis);
        chunkArgs.push_back("--kill-on-invalid-dep=yes");
    }
    jobs.chunks = Submit(with(chunkArgs), plan.work + "/chunk.sh", request, submitted);
    submitted.push_back(jobs.chunks);
    // afterok on an array's id waits for all its tasks to succeed, so one chunk that fails for
    // good cancels the join.
    jobs.join =
        Submit(with({"--job-name=vantrel-join", "--output=" + FarmLogFile(plan.work, "join"),
                     "--dependency=afterok:" + jobs.chunks, "--kill-on-invalid-dep=yes"}),
               plan.work + "/join.sh", request, submitted);

    return jobs;
}

}  // namespace

int RunFarmSubmit(const FarmSubmitRequest& request) {
    MediaPath in, out;
    FarmPlan plan = PlanOf(request, in, out);

    // The clip and the settings, as a render reads them.
    PluginHost plugin(plan.plugin);
    CommandOptions resolved = request.render;
    // The settings are built from the same absolute preset files that the plan names for the jobs.
    resolved.presets = plan.presets;
    const ParamTable params = BuildParams(plugin, resolved, nullptr);
    const OpenedClip clip = OpenClip(plan.input, resolved, request.input);
    const ClipSource& source = *clip.source;
    const ClipInfo& info = source.Info();
    if (!info.countExact) {
        throw InputError(Quoted(request.input) +
                         ": its frame count is not recorded, so it cannot be split into chunks");
    }
    const FrameRange& range = clip.range;
    plan.rangeFirst = range.first;
    plan.rangeLast = range.last;
    const RenderSettings settings = SettingsOfRequests(params, info.rate, info.width, info.height);
    const Depth depth = clip.depth;
    if (plan.video) CheckVideoOutput(plan.output, info.width, info.height);

    // The outputs must be free (or --force), as for vantrel render.
    std::vector<std::int64_t> numbers;
    // For an image sequence the range holds positions and info.numbers gives the number in the
    // file name: with files from 1001 on, positions 0 to 2 become 1001 to 1003. Other clips use
    // the position itself.
    for (std::int64_t i = range.first; i <= range.last; ++i) {
        numbers.push_back(info.kind == MediaKind::kSequence ? info.numbers[i] : i);
    }
    // These checks come before PrepareWorkFolder, which deletes the old folder, so a refused
    // output leaves an earlier render's files alone.
    for (const std::string& name : OutputFileNames(out, numbers)) CheckOutputPath(name, plan.force);
    CheckNotInput(source, OutputFileNames(out, numbers));

    PrepareWorkFolder(plan);
    const std::int64_t frames = range.last - range.first + 1;
    // Without --chunk the range is divided by four and rounded up: 10 frames give (10 + 3) / 4 = 3
    // per chunk. The result is at least 1 for any range that is not empty; 5 frames give 2 per
    // chunk, which takes three chunks instead of four.
    const std::int64_t chunk = request.chunk > 0 ? request.chunk : (frames + 3) / 4;
    plan.chunks = PlanChunks(range.first, range.last, chunk);
    // Only a video output gets a frame pattern inside the work folder, along with the encoder
    // thread count worked out on this machine.
    if (plan.video) {
        plan.intermediate = plan.work + "/frames/f.%06d.tif";
        plan.encoderThreads = EncoderThreadsHere(out.extension, info.height);
    }
    const bool persistent = TracksPersistently(settings);
    // A tracksFile that is not empty is also what makes status print the analysis line.
    if (persistent) plan.tracksFile = plan.work + "/tracks.jsonl";
    // The plan and scripts must be on disk before the first sbatch call, since Slurm may start a
    // job at once.
    WriteFarmPlan(plan);
    WriteJobScripts(plan);

    const SubmittedJobs jobs = SubmitJobs(plan, request, persistent);
    const std::string& analysis = jobs.analysis;
    // The analysis id is an empty string when there is no such job. The list can be written only
    // once all ids are known; until then status works with an empty one.
    const nlohmann::json ids = {
        {"analysis", analysis}, {"chunks", jobs.chunks}, {"join", jobs.join}};
    std::ofstream(plan.work + "/jobs.json") << ids.dump(2) << "\n";
    if (!analysis.empty()) std::printf("analysis %s\n", analysis.c_str());
    std::printf("chunks %s\njoin %s\n", jobs.chunks.c_str(), jobs.join.c_str());
    // The ids go to standard output for scripts to read, the summary to standard error, so quiet
    // silences only the latter.
    if (!request.render.quiet) {
        std::fprintf(
            stderr, "vantrel farm: %lld frames of %s in %zu chunk%s (%s), work folder %s\n",
            static_cast<long long>(frames), Quoted(plan.output).c_str(), plan.chunks.size(),
            plan.chunks.size() == 1 ? "" : "s", DepthName(depth), Quoted(plan.work).c_str());
    }
    return kExitOk;
}

}  // namespace vantrel::cli
