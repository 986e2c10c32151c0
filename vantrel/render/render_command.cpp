// The render and demo commands (render_command.h).
//
// Sections:
//   Commands
//   Options

#include "vantrel/render/render_command.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "detect/detect_and_track.h"
#include "detect/track_file.h"
#include "params/settings_key.h"
#include "vantrel/analysis/blob_export.h"
#include "vantrel/analysis/detection_pass.h"
#include "vantrel/analysis/track_export.h"
#include "vantrel/common/cli_error.h"
#include "vantrel/common/command_line.h"
#include "vantrel/common/input_file.h"
#include "vantrel/common/install_paths.h"
#include "vantrel/common/output_file.h"
#include "vantrel/effect/effect_settings.h"
#include "vantrel/effect/plugin_host.h"
#include "vantrel/media/open_clip.h"
#include "vantrel/render/memory_budget.h"
#include "vantrel/render/render_clip.h"
#include "vantrel/render/showcase_preset.h"

namespace vantrel::cli {

namespace fs = std::filesystem;

// ---------------------------------------------------------------- Commands

namespace {

// The render's output files, claimed so that no other output of the run
// (the --data file) is one of them: the output, or each frame's file of a
// sequence whose frames are known.
void ClaimRenderOutputs(const ClipSource& source, const FrameRange& range, const MediaPath& out) {
    // An image or a video is one file, claimed under its path as written; from here on `out` is a
    // sequence.
    if (out.kind != MediaKind::kSequence) {
        ClaimOutputFile(out.text, "the render's output");
        return;
    }
    if (!range.lastIsExact) return;  // a video of estimated length: each frame checked as written
    const ClipInfo& info = source.Info();
    std::vector<std::int64_t> numbers;
    // range.last is included. From an input sequence with files 1001, 1002 and 1003, indices 0 to
    // 2 claim frames 1001 to 1003; from a video the same range claims frames 0 to 2. The numbering
    // has to match PlanOutputFrames, or the names claimed would not be the names written.
    for (std::int64_t i = range.first; i <= range.last; ++i) {
        numbers.push_back(info.kind == MediaKind::kSequence
                              ? info.numbers[static_cast<std::size_t>(i)]
                              : i);
    }
    for (const std::string& name : OutputFileNames(out, numbers)) {
        ClaimOutputFile(name, "a frame of the render's output");
    }
}

}  // namespace

// Settings come first, then the track states, the render and last the data file. What can be
// refused from the options, the paths or the track file is refused before RenderClip is called, so
// such an error costs no rendering.
int RunRender(const std::string& input, const std::string& output, const CommandOptions& options) {
    // The output is parsed with the input's kind at hand, and before the plug-in is loaded, so a
    // path that does not parse ends the command early.
    const MediaPath out = ParseOutputPath(output, ParseInputPath(input).kind);
    NoteOptionInputs(options);
    PluginHost plugin(FindPlugin(options.plugin));
    // No built-in preset is passed here; the demo passes the showcase one when the user gives
    // none.
    const ParamTable params = BuildParams(plugin, options, nullptr);
    plugin.SetValues(params.Values());
    // Null without a Clean Plate. The pointer is kept beyond SetPlate because the file key and the
    // StepsHistory decision below depend on it too.
    const std::shared_ptr<const Frame> plate = ReadPlate(options.plate);
    plugin.SetPlate(plate);
    OpenedClip clip = OpenClip(input, options);
    const ClipSource& source = *clip.source;
    const Rate clipRate = source.Info().rate;
    // The settings are derived from the parameters together with the clip's rate and size, which
    // is why the clip has to be open by now.
    const RenderSettings settings =
        SettingsOfRequests(params, clipRate, source.Info().width, source.Info().height);
    // The key covers the settings and the plate's hash at the depth the render uses. It is
    // compared with the key in a track file or track pass, so states made with other settings or
    // another plate are told apart.
    const std::uint64_t fileKey =
        TrackFileKey(settings, PlateHash(plate.get(), ChosenDepth(options, source.Info().depth)));
    const bool persistent = TracksPersistently(settings);
    // One line per clip frame, filled by the track pass or from --tracks. It stays empty when
    // neither is asked for, and the code below takes that to mean there are no ready states.
    std::vector<std::string> trackLines;
    // --data: the states are computed once, by the track pass (or read from
    // --tracks); the render draws from them and the data is written from them.
    TrackedClip data;
    if (!options.dataFile.empty()) {
        if (options.dataFile == "-") {
            throw InputError("--data \"-\": the track data is written to files (a csv also "
                             "writes its summary beside it); name the file");
        }
        const std::string format = DataFormatOf(options.dataFile, options.dataFormat);
        if (!persistent || !settings.trackIds) {
            throw InputError("--data " + Quoted(options.dataFile) +
                             ": the settings do not track persistently (set Track "
                             "Mode=Persistent and Track IDs=on)");
        }
        // The data file is no other file of the render, checked before a
        // frame is rendered.
        ClaimRenderOutputs(source, clip.range, out);
        // A csv brings its summary file along, so both names are checked. For json the loop skips
        // every name but the data file itself.
        for (const std::string& name : CsvFileNames(options.dataFile)) {
            if (format == "json" && name != options.dataFile) continue;
            ClaimOutputFile(name, "the --data file");
            // --resume allows overwriting here as --force does: the data file is written whole at
            // the end, not continued. WriteTrackData below is given the same condition, and the
            // two must stay alike.
            CheckOutputPath(name, options.force || options.resume);
            CheckNotInput(source, {name});
        }
        // With --tracks no track pass runs; `data` is then filled from the file's lines further
        // down.
        if (options.tracksFile.empty()) {
            // TrackClip gets the input's name and the options, not the clip and settings prepared
            // here. Comparing the keys confirms that both arrived at the same settings and plate
            // before any state is used.
            data = TrackClip(input, options);
            if (data.header.settingsKey != fileKey) {
                throw RenderError("--data " + Quoted(options.dataFile) +
                                  ": the track pass keyed its states differently from the render");
            }
            // The states become lines of the same form that ReadTrackLines returns, numbered by
            // their place in the clip from 0, so the render need not know where they came from.
            for (std::size_t n = 0; n < data.frames.size(); ++n) {
                trackLines.push_back(
                    WriteTrackFrameLine(static_cast<std::int32_t>(n), data.frames[n]));
            }
        }
    }
    if (!options.tracksFile.empty()) {
        // This runs without --data as well, as the render can draw from the file's states alone.
        trackLines = ReadTrackLines(options.tracksFile, source.Info(), persistent, fileKey,
                                    MemoryLimit(options.memory));
        if (!options.dataFile.empty()) {
            // The header can be put together from the clip's size and fileKey because
            // ReadTrackLines has already refused a file that differs in either.
            data.header = TrackFileHeader{source.Info().width, source.Info().height,
                                          fileKey};
            // WriteTrackData takes states, so each line is read back into a fresh entry. `index`
            // only receives the number in the line; the entry's place in data.frames follows the
            // order of the lines.
            for (const std::string& line : trackLines) {
                std::int32_t index = 0;
                data.frames.emplace_back();
                ReadTrackFrameLine(line, source.Info().width, source.Info().height, index,
                                   data.frames.back());
            }
        }
    }
    // The plug-in is handed the vector's address, so trackLines must not change or go away while
    // it renders. The key passed is that of the tracking settings, not fileKey, which also takes
    // in the plate.
    if (!trackLines.empty()) plugin.SetTrackLines(&trackLines, TrackingSettingsKey(settings));
    // With the states at hand the frames before --frames need no render
    // (unless a background is learned).
    // The track lines (and for --data their states) stay in memory for the
    // whole render.
    std::int64_t heldBytes = 0;
    // Only the text is added up here; the call below doubles it to allow for the states. With 300
    // lines of 2000 bytes the sum is 600000, and RenderClip counts 1200000 bytes as held.
    for (const std::string& line : trackLines) heldBytes += static_cast<std::int64_t>(line.size());
    // Stepping is asked for only when the settings need it, given the states and plate at hand,
    // and the frames are really rendered: with --rendered they are merely encoded, so there is no
    // history to step through.
    RenderClip(plugin, clip, out, options, FramesBackNeeded(settings),
               StepsHistory(settings, !trackLines.empty(), plate != nullptr) &&
                   options.renderedFrames.empty(),
               &settings, 2 * heldBytes);
    // The plug-in lets go of the lines before the vector they live in is destroyed at the end of
    // this function.
    plugin.SetTrackLines(nullptr, 0);
    // A render that throws does not get this far, so no data is written for it.
    if (!options.dataFile.empty()) {
        // Exactly the rendered frames: those of --frames.
        WriteTrackData(options.dataFile, DataFormatOf(options.dataFile, options.dataFormat),
                       data.header, data.frames, clip.range.first, clip.range.last, clipRate,
                       options.force || options.resume);
    }
    return kExitOk;
}

// The checks run from cheap to costly: the settings, then the file's size, and only then its
// contents. Line n of the result belongs to clip frame n.
std::vector<std::string> ReadTrackLines(const std::string& path, const ClipInfo& info,
                                        bool persistent, std::uint64_t fileKey,
                                        std::int64_t memoryLimit) {
    const std::string name = Quoted(path);
    if (!persistent) {
        throw InputError("--tracks " + name +
                         ": the settings do not track persistently (set Track Mode=Persistent "
                         "and Track IDs=on)");
    }
    NoteInputFile(path, "the track file (--tracks)");
    // The file's text, its states and its lines are held at once: the
    // file is refused before it is read when they would not fit.
    std::int64_t size = 0;
    ::close(OpenInputFile(path, name, kTrackFileLimit, size));
    // The file's size is counted kTrackFileCopies times on top of the program's own bytes, since
    // text, states and lines exist together for a while.
    CheckMemoryFits(kProgramBytes + kTrackFileCopies * size, memoryLimit,
                    "--tracks " + name + " (" + BytesText(size) + ")");
    TrackFileHeader header;
    std::vector<TrackFrame> frames;
    // ReadTrackFile returns what is wrong as text, empty when the file was read well; the file's
    // name is added here so that the user sees which input is meant.
    const std::string problem = ReadTrackFile(ReadInputFile(path, name, size), header, frames);
    if (!problem.empty()) throw InputError(name + ": " + problem);
    // Size is compared before the key, so a file made for a clip of another size is reported as
    // that even when its settings differ too.
    if (header.width != info.width || header.height != info.height) {
        throw InputError(name + ": made for " + std::to_string(header.width) + "x" +
                         std::to_string(header.height) + " frames, the clip's are " +
                         std::to_string(info.width) + "x" + std::to_string(info.height));
    }
    if (header.settingsKey != fileKey) {
        throw InputError(name +
                         ": made with other detection or tracking settings, or another Clean "
                         "Plate (run vantrel track with the settings of this render)");
    }
    // The lines are written anew from the states read, not copied from the file, so their form and
    // numbering are the same as after a track pass.
    std::vector<std::string> lines;
    lines.reserve(frames.size());
    for (std::size_t n = 0; n < frames.size(); ++n) {
        lines.push_back(WriteTrackFrameLine(static_cast<std::int32_t>(n), frames[n]));
    }
    return lines;
}

// The same course as RunRender with the built-in scene for a clip. There are no track states to
// start from, so StepsHistory is told false and RenderClip's heldBytes keeps its default of 0.
int RunDemo(const std::string& output, const CommandOptions& options) {
    if (!options.fps.empty()) throw InputError("--fps: the demo runs at 30 frames per second");
    // The built-in scene has no path to take a kind from, so the output is parsed as if the input
    // were a video.
    const MediaPath out = ParseOutputPath(output, MediaKind::kVideo);
    PluginHost plugin(FindPlugin(options.plugin));
    // The showcase look unless presets of one's own are given.
    const ParamTable params =
        BuildParams(plugin, options, options.presets.empty() ? kShowcasePreset : nullptr);
    plugin.SetValues(params.Values());
    const std::shared_ptr<const Frame> plate = ReadPlate(options.plate);
    plugin.SetPlate(plate);
    OpenedClip clip = OpenDemoClip(kDemoFrameCount, options);
    const Rate clipRate = clip.Info().rate;
    const RenderSettings settings =
        SettingsOfRequests(params, clipRate, clip.Info().width, clip.Info().height);
    RenderClip(plugin, clip, out, options, FramesBackNeeded(settings),
               StepsHistory(settings, false, plate != nullptr), &settings);
    return kExitOk;
}

// ---------------------------------------------------------------- Options

namespace {

// What render and demo are given: the options record, and the limits as
// written (applied when the command runs, so that a bad one is an input
// error like any other).
struct RenderArgs {
    CommandOptions options;
    std::string input;
    std::string output;
    std::string maxPixels;
    std::string memory;

    // Call this once parsing is done and before a clip is opened. An empty memory text leaves
    // options.memory as it was, while the pixel limit is applied on every call.
    const CommandOptions& Applied() {
        ApplyMaxPixels(maxPixels);
        if (!memory.empty()) options.memory = ParseMemory(memory);
        return options;
    }
};

// The parser keeps references to `o` and `memory` and writes through them when the command line is
// parsed, so both must outlive this call; the callers keep them in a shared RenderArgs.
void AddRenderOptions(CLI::App* command, CommandOptions& o, std::string& memory) {
    AddMemoryOption(command, memory,
                    "Memory the render stays under, e.g. 4G (default: half the physical memory); "
                    "fewer frames are rendered at once to fit");
    // Both ends of the range are allowed. Anything outside 1 to 256 is refused while parsing, so
    // the command does not run.
    command
        ->add_option(
            "--jobs", o.jobs,
            "Frames rendered at once (default: the number of cores, fewer for very large frames)")
        ->check(Quiet(CLI::Range(1, 256)))
        ->type_name("N");
    // No check is attached here, as the value may be a digit or one of the words; it is stored as
    // given.
    command
        ->add_option("--png-compression", o.pngCompression,
                     "zlib level of PNG output, 0-9 or none|fast|balanced|small (default fast, 1: "
                     "2 to 6x faster to write than 6, files 20-30% larger; balanced, 6, writes "
                     "what earlier versions wrote; small, 9, saves 1-4% more at 3-5x the time)")
        ->type_name("LEVEL");
    command->add_flag("--force,-y", o.force, "Overwrite existing output files");
    command->add_flag("--resume", o.resume,
                      "Keep the output frames already complete and render only the missing or "
                      "incomplete ones");
    command->add_flag("--quiet,-q", o.quiet, "No progress bar and no summary");
}

}  // namespace

// The parser refers to fields of `args`, and the returned action holds a shared pointer to it.
// That keeps the fields alive after this function returns, until the command has run.
Command AddRenderCommand(CLI::App& app) {
    auto args = std::make_shared<RenderArgs>();
    CommandOptions& o = args->options;
    CLI::App* render =
        app.add_subcommand("render", "Render an image, image sequence or video through the effect");
    render
        ->add_option("INPUT", args->input,
                     "Image, sequence (shot.%04d.exr or shot.####.exr) or video")
        ->required();
    render->add_option("OUTPUT", args->output, "Image, sequence or video (.mp4, .mov, .webm)")
        ->required();
    AddParameterOptions(render, o);
    AddFrameOptions(render, o, args->maxPixels);
    AddFpsOption(render, o.fps);
    AddRenderOptions(render, o, args->memory);
    render->footer(
        Footer("vantrel render clip.mp4 hud.mp4 --preset showcase --set \"Blob Boxes/Border "
               "Color=#FF8800\""));
    render
        ->add_option("--tracks", o.tracksFile,
                     "Persistent track states from a track file (vantrel track) made with the "
                     "same settings, instead of tracking the frames before --frames")
        ->type_name("FILE");
    render
        ->add_option("--data", o.dataFile,
                     "Also write the track data of the rendered frames (as export does; "
                     "needs persistent tracking)")
        ->type_name("FILE.csv|FILE.json");
    render->add_option("--data-format", o.dataFormat, "Format of --data (default: its extension)")
        ->check(Quiet(CLI::IsMember({"csv", "json"})))
        ->type_name("csv|json");
    // Giving this also turns off stepping through history in RunRender.
    render
        ->add_option("--rendered", o.renderedFrames,
                     "Encode frames already rendered (an image sequence at the render depth, "
                     "numbered as the output would be) instead of rendering them; vantrel farm "
                     "joins its chunks so")
        ->type_name("PATTERN");
    render
        ->add_option("--encoder-threads", o.encoderThreads,
                     "Video encoder threads (default: the encoder's choice from the cores); "
                     "H.264 bytes depend on it")
        ->check(Quiet(CLI::Range(1, 128)))
        ->type_name("N");
    // Applied() runs while the arguments are being evaluated, so the limits are in force before
    // RunRender opens anything, and a bad limit throws from inside the action.
    return {render, [args] { return RunRender(args->input, args->output, args->Applied()); }};
}

Command AddDemoCommand(CLI::App& app) {
    auto args = std::make_shared<RenderArgs>();
    // Set before parsing: OUTPUT is optional, and the parser overwrites this only when one is
    // given.
    args->output = "demo.mp4";
    CLI::App* demo =
        app.add_subcommand("demo", "Render the built-in animated demo through the showcase preset");
    demo->add_option("OUTPUT", args->output, "Video or image sequence (default demo.mp4)");
    AddParameterOptions(demo, args->options);
    AddFrameOptions(demo, args->options, args->maxPixels);
    AddRenderOptions(demo, args->options, args->memory);
    demo->footer(Footer("vantrel demo demo.mp4 --set \"Blob Boxes/Shape Style=Ellipse\""));
    return {demo, [args] { return RunDemo(args->output, args->Applied()); }};
}

}  // namespace vantrel::cli
