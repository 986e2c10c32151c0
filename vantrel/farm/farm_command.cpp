/*
 * Declares the farm command line with CLI11 and maps the sub-command that was parsed to its
 * RunFarm function. Options are bound to fields of one FarmArgs, so parsing fills that object and
 * the returned callback reads it afterwards. The callback shares ownership of it, which keeps the
 * bound fields alive once AddFarmCommand has returned.
 */
#include "vantrel/farm/farm_command.h"

#include <memory>
#include <string>

#include "vantrel/common/cli_error.h"
#include "vantrel/farm/farm_jobs.h"
#include "vantrel/farm/farm_status.h"
#include "vantrel/farm/farm_submit.h"

namespace vantrel::cli {

namespace {

// The sub-command pointers are kept so that the callback can ask which one was parsed; the
// CLI::App tree owns them.
struct FarmArgs {
    CLI::App* submit = nullptr;
    CLI::App* status = nullptr;
    CLI::App* analyse = nullptr;
    CLI::App* chunk = nullptr;
    CLI::App* join = nullptr;
    FarmSubmitRequest request;
    // Shared by status, analyse, chunk and join, which works because one run accepts a single
    // sub-command.
    std::string target;
    int chunkIndex = 0;
    int attempt = 1;
};

// farm submit: the render's own options (the same declarations as vantrel
// render's) and the farm's.
CLI::App* AddSubmit(CLI::App* farm, FarmArgs& a) {
    // A reference, not a copy: CLI11 writes to these fields during parsing, after this function
    // has returned.
    CommandOptions& o = a.request.render;
    CLI::App* submit = farm->add_subcommand(
        "submit", "Submit a render as Slurm jobs: analysis, one array task per chunk, join");
    submit->add_option("INPUT", a.request.input, "Image sequence or video")->required();
    submit->add_option("OUTPUT", a.request.output, "Image sequence or video (.mp4, .mov, .webm)")
        ->required();
    AddSetOption(submit, o.sets);
    AddPresetOption(submit, o.presets);
    AddPluginOption(submit, o.plugin);
    AddFramesOption(submit, o.frames);
    AddFpsOption(submit, o.fps);
    AddDepthOption(submit, o.depth);
    AddMaxPixelsOption(submit, a.request.maxPixels);
    submit->add_option("--memory", a.request.memory, "Memory each task's render stays under")
        ->type_name("LIMIT");
    AddStrictOption(submit, o.strict);
    submit
        ->add_option("--plate", o.plate,
                     "Clean Plate image that Detection Mode Background subtracts (every node "
                     "must see it)")
        ->type_name("IMAGE");
    submit->add_flag("--force,-y", o.force, "Overwrite existing output files");
    submit->add_flag("--quiet,-q", o.quiet, "Print only the job ids");
    // Both bounds are inclusive, so one frame per chunk passes and 0 is refused while parsing.
    submit->add_option("--chunk", a.request.chunk, "Frames per chunk (default: four chunks)")
        ->check(Quiet(CLI::Range(1, 1 << 30)))
        ->type_name("FRAMES");
    submit->add_option("--partition", a.request.partition, "Slurm partition of every job")
        ->type_name("P");
    submit
        ->add_option("--sbatch", a.request.sbatch,
                     "More sbatch options for every job, as one argument")
        ->type_name("\"ARGS\"");
    submit
        ->add_option("--attempts", a.request.attempts,
                     "Tries of a chunk within its task before it fails (default 3)")
        ->check(Quiet(CLI::Range(1, 100)))
        ->type_name("N");
    return submit;
}

}  // namespace

Command AddFarmCommand(CLI::App& app, const char* argv0) {
    auto a = std::make_shared<FarmArgs>();
    a->request.program = argv0 != nullptr ? argv0 : "vantrel";
    CLI::App* farm = app.add_subcommand(
        "farm", "Render split across the machines of a Slurm cluster (docs/farm.md)");
    // Minimum and maximum are both one: a bare farm is a parse error, and the callback finds one
    // of its tests true.
    farm->require_subcommand(1, 1);
    a->submit = AddSubmit(farm, *a);

    a->status = farm->add_subcommand("status", "Chunks done, running and failed of a farm render");
    a->status->add_option("JOB", a->target, "A job id of the render, its work folder or its output")
        ->required();

    // The steps the submitted job scripts run.
    a->analyse = farm->add_subcommand("analyse", "(job step) the track file of a farm render");
    a->analyse->add_option("WORK", a->target, "Work folder")->required();
    a->chunk = farm->add_subcommand("chunk", "(job step) one chunk of a farm render");
    a->chunk->add_option("WORK", a->target, "Work folder")->required();
    a->chunk->add_option("CHUNK", a->chunkIndex, "Chunk number")->required();
    // When left out, attempt keeps its initial 1.
    a->chunk->add_option("--attempt", a->attempt, "Try number")->type_name("N");
    a->join = farm->add_subcommand("join", "(job step) the chunks joined into the output");
    a->join->add_option("WORK", a->target, "Work folder")->required();

    // Capturing the shared pointer by value keeps FarmArgs alive as long as the callback. Each
    // test dereferences first because a CLI::App converts to true only if it was parsed, whereas
    // the pointers themselves are all non-null by now.
    return {farm, [a] {
                if (*a->submit) return RunFarmSubmit(a->request);
                if (*a->status) return RunFarmStatus(a->target);
                if (*a->analyse) return RunFarmAnalysis(a->target);
                if (*a->chunk) return RunFarmChunk(a->target, a->chunkIndex, a->attempt);
                if (*a->join) return RunFarmJoin(a->target);
                // A fallback for a call without a parsed sub-command, which require_subcommand
                // already turns away.
                return kExitUsage;
            }};
}

}  // namespace vantrel::cli
