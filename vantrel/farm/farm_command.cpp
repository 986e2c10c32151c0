#include "vantrel/farm/farm_command.h"

#include "vantrel/common/cli_error.h"
#include "vantrel/common/cli_help.h"
#include "vantrel/farm/farm_jobs.h"
#include "vantrel/farm/farm_status.h"

namespace vantrel::cli {

FarmCommand::FarmCommand(CLI::App& app, const char* argv0) {
    request_.program = argv0 != nullptr ? argv0 : "vantrel";
    farm_ = app.add_subcommand(
        "farm", "Render split across the machines of a Slurm cluster (docs/farm.md)");
    farm_->require_subcommand(1, 1);

    CommandOptions& o = request_.render;
    submit_ = farm_->add_subcommand(
        "submit", "Submit a render as Slurm jobs: analysis, one array task per chunk, join");
    submit_->add_option("INPUT", request_.input, "Image sequence or video")->required();
    submit_->add_option("OUTPUT", request_.output, "Image sequence or video (.mp4, .mov, .webm)")
        ->required();
    submit_->add_option("--set", o.sets, "Set a parameter: NAME=VALUE; repeatable")
        ->type_name("NAME=VALUE")
        ->take_all()
        ->allow_extra_args(false);
    submit_->add_option("--preset", o.presets, "Apply a preset (file or installed name)")
        ->type_name("FILE.json")
        ->allow_extra_args(false);
    submit_->add_option("--plugin", o.plugin, "Plug-in library the jobs load")->type_name("PATH");
    submit_->add_option("--frames", o.frames, "Frames to render, 0-based and inclusive")
        ->type_name("FIRST:LAST");
    submit_->add_option("--fps", o.fps, "Frame rate of image sequences (default 30)")
        ->type_name("RATE");
    submit_->add_option("--depth", o.depth, "Bits per channel to render at")
        ->check(Quiet(CLI::IsMember({8, 16, 32})))
        ->type_name("8|16|32");
    submit_->add_option("--max-pixels", request_.maxPixels, "Largest picture an input may declare")
        ->type_name("N|WxH");
    submit_->add_option("--memory", request_.memory, "Memory each task's render stays under")
        ->type_name("LIMIT");
    submit_->add_flag("--strict", o.strict, "Refuse a video with frames that cannot be decoded");
    submit_
        ->add_option("--plate", o.plate,
                     "Clean Plate image that Detection Mode Background subtracts (every node "
                     "must see it)")
        ->type_name("IMAGE");
    submit_->add_flag("--force,-y", o.force, "Overwrite existing output files");
    submit_->add_flag("--quiet,-q", o.quiet, "Print only the job ids");
    submit_->add_option("--chunk", request_.chunk, "Frames per chunk (default: four chunks)")
        ->check(Quiet(CLI::Range(1, 1 << 30)))
        ->type_name("FRAMES");
    submit_->add_option("--partition", request_.partition, "Slurm partition of every job")
        ->type_name("P");
    submit_
        ->add_option("--sbatch", request_.sbatch,
                     "More sbatch options for every job, as one argument")
        ->type_name("\"ARGS\"");
    submit_
        ->add_option("--attempts", request_.attempts,
                     "Tries of a chunk within its task before it fails (default 3)")
        ->check(Quiet(CLI::Range(1, 100)))
        ->type_name("N");

    status_ = farm_->add_subcommand("status", "Chunks done, running and failed of a farm render");
    status_->add_option("JOB", target_, "A job id of the render, its work folder or its output")
        ->required();

    // The steps the submitted job scripts run.
    analyse_ = farm_->add_subcommand("analyse", "(job step) the track file of a farm render");
    analyse_->add_option("WORK", target_, "Work folder")->required();
    chunk_ = farm_->add_subcommand("chunk", "(job step) one chunk of a farm render");
    chunk_->add_option("WORK", target_, "Work folder")->required();
    chunk_->add_option("CHUNK", chunkIndex_, "Chunk number")->required();
    chunk_->add_option("--attempt", attempt_, "Try number")->type_name("N");
    join_ = farm_->add_subcommand("join", "(job step) the chunks joined into the output");
    join_->add_option("WORK", target_, "Work folder")->required();
}

int FarmCommand::Run() {
    if (*submit_) return RunFarmSubmit(request_);
    if (*status_) return RunFarmStatus(target_);
    if (*analyse_) return RunFarmAnalysis(target_);
    if (*chunk_) return RunFarmChunk(target_, chunkIndex_, attempt_);
    if (*join_) return RunFarmJoin(target_);
    return kExitUsage;
}

}  // namespace vantrel::cli
