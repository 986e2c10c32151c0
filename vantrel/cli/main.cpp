// vantrel: applies the Vantrel effect to images, image sequences and video
// from the command line, through the very same plug-in library a host loads.
//
//   vantrel render INPUT OUTPUT [options]
//   vantrel params [--json]
//   vantrel presets
//   vantrel blobs INPUT [options]
//   vantrel export TRACKFILE|INPUT --format FORMAT -o OUT [options]
//   vantrel mattes INPUT OUTPUT.%04d.exr [options]
//   vantrel demo [OUTPUT]
//   vantrel preview INPUT [--port N] [--presets-dir DIR]
//   vantrel farm submit|status|join ... (docs/farm.md)
//   vantrel about
//   vantrel --version
//
// Exit codes: 0 success, 2 usage or input error, 1 failed render. Every
// error is one line on standard error, "vantrel: error: ...". Without a
// command the short usage goes to standard error, with exit code 2.

#include <cstdio>
#include <new>
#include <string>

#include <CLI/CLI.hpp>

#include "plugin/identity.h"
#include "vantrel/analysis/blob_export.h"
#include "vantrel/analysis/mattes.h"
#include "vantrel/analysis/track_export.h"
#include "vantrel/cli/info_commands.h"
#include "vantrel/common/cli_error.h"
#include "vantrel/common/cli_help.h"
#include "vantrel/common/interrupt.h"
#include "vantrel/farm/farm_command.h"
#include "vantrel/media/input_limits.h"
#include "vantrel/media/video_io.h"
#include "vantrel/preview/preview_session.h"
#include "vantrel/render/memory_budget.h"
#include "vantrel/render/render_command.h"

#if defined(__SANITIZE_THREAD__)
// The FFmpeg and OpenImageIO libraries are not built with ThreadSanitizer:
// the hand-off of pictures between their codec threads and ours, and
// OpenImageIO's lock-free string table, go through atomics it cannot see, so
// races reported inside them are left out.
extern "C" const char* __tsan_default_suppressions() {
    return "race:libavcodec.so\nrace:libavutil.so\nrace:libavformat.so\nrace:libswscale.so\n"
           "race:libx264.so\nrace:libvpx.so\nrace:libOpenImageIO.so\nrace:libOpenImageIO_Util.so\n";
}
#endif

namespace {

using vantrel::cli::CommandOptions;

// Help without the parser's own annotations: an option shows the value it
// takes as its type name says (no type, default or validator text), and
// arguments only their name.
class HelpFormatter : public CLI::Formatter {
public:
    std::string make_option_opts(const CLI::Option* option) const override {
        if (option->get_positional() || option->get_type_size() == 0) return "";
        std::string text = " " + option->get_type_name();
        if (option->get_required()) text += " (required)";
        return text;
    }
};

using vantrel::cli::Quiet;

// The footer of a command's help: one example, and where the controls are.
std::string Footer(const std::string& example) {
    return "Example:\n  " + example +
           "\n\nvantrel params lists every control with its range and default; "
           "vantrel presets the presets.";
}

// The short usage: the commands and their one-line summaries.
std::string ShortUsage(const CLI::App& app) {
    std::string text =
        "usage: vantrel COMMAND [OPTIONS]   (vantrel COMMAND --help for its options)\n"
        "\ncommands:\n";
    for (const CLI::App* command : app.get_subcommands({})) {
        const std::string name = command->get_name();
        text += "  " + name + std::string(name.size() < 10 ? 10 - name.size() : 1, ' ') +
                command->get_description() + "\n";
    }
    text +=
        "\nexample: vantrel render clip.mp4 hud.mp4 --preset showcase\n"
        "vantrel --version prints the version; vantrel --help-all every command's options.\n";
    return text;
}

void AddParameterOptions(CLI::App* command, CommandOptions& o) {
    command
        ->add_option("--set", o.sets,
                     "Set a parameter: NAME=VALUE (or Group/Name=VALUE); repeatable")
        ->type_name("NAME=VALUE")
        ->take_all()
        ->allow_extra_args(false);
    command
        ->add_option(
            "--preset", o.presets,
            "Apply a preset: a JSON file of \"Group/Name\": value pairs, or a preset's name "
            "(vantrel presets lists them); --set overrides it")
        ->type_name("FILE.json")
        ->allow_extra_args(false);
    command
        ->add_option("--plugin", o.plugin,
                     "Plug-in library to load (default: the one beside the program)")
        ->type_name("PATH");
}

void AddFrameOptions(CLI::App* command, CommandOptions& o, std::string& maxPixels) {
    command
        ->add_option("--max-pixels", maxPixels,
                     "Largest picture an input may declare, as a count or WxH (default "
                     "16384x16384); larger ones are refused before decoding")
        ->type_name("N|WxH");
    command->add_flag("--strict", o.strict,
                      "Refuse a video with frames that cannot be decoded (by default each is "
                      "replaced by the frame before it, with a note)");
    command->add_option("--frames", o.frames, "Frames to use, 0-based and inclusive")
        ->type_name("FIRST:LAST");
    command
        ->add_option("--plate", o.plate,
                     "Clean Plate: a still of the background without the objects, which "
                     "Detection Mode Background subtracts instead of learning the background; "
                     "stretched to the frame when its size differs")
        ->type_name("IMAGE");
    command
        ->add_option("--depth", o.depth, "Bits per channel to render at (default: the input's own)")
        ->check(Quiet(CLI::IsMember({8, 16, 32})))
        ->type_name("8|16|32");
}

void AddRenderOptions(CLI::App* command, CommandOptions& o, std::string& memory) {
    command
        ->add_option("--memory", memory,
                     "Memory the render stays under, e.g. 4G (default: half the physical memory); "
                     "fewer frames are rendered at once to fit")
        ->type_name("LIMIT");
    command
        ->add_option(
            "--jobs", o.jobs,
            "Frames rendered at once (default: the number of cores, fewer for very large frames)")
        ->check(Quiet(CLI::Range(1, 256)))
        ->type_name("N");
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

std::string OneLine(std::string text) {
    for (char& c : text) {
        if (c == '\n' || c == '\r') c = ' ';
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

int Fail(int code, const std::string& message) {
    // One line of bounded length, whatever a message quotes.
    std::fprintf(stderr, "vantrel: error: %s\n",
                 vantrel::cli::Shortened(OneLine(message), 8192).c_str());
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace vantrel::cli;
    QuietVideoLibraries();

    CLI::App app{
        "vantrel: the Vantrel blob-tracking HUD effect on images, image sequences and video"};
    app.name("vantrel");
    app.require_subcommand(0, 1);
    app.set_help_all_flag("--help-all", "Help for every command");
    app.set_version_flag("--version", "vantrel " VANTREL_VERSION_STRING,
                         "Print the version and exit");
    auto formatter = std::make_shared<HelpFormatter>();
    formatter->column_width(26);
    formatter->label("SUBCOMMAND", "COMMAND");
    formatter->label("Positionals", "Arguments");
    app.formatter(formatter);

    CommandOptions options;
    std::string input, output, demoOutput = "demo.mp4", maxPixels, memory;

    CLI::App* render =
        app.add_subcommand("render", "Render an image, image sequence or video through the effect");
    render->add_option("INPUT", input, "Image, sequence (shot.%04d.exr or shot.####.exr) or video")
        ->required();
    render->add_option("OUTPUT", output, "Image, sequence or video (.mp4, .mov, .webm)")
        ->required();
    AddParameterOptions(render, options);
    AddFrameOptions(render, options, maxPixels);
    render
        ->add_option("--fps", options.fps,
                     "Frame rate of image sequences (default 30; video keeps its own)")
        ->type_name("RATE");
    AddRenderOptions(render, options, memory);
    render->footer(
        Footer("vantrel render clip.mp4 hud.mp4 --preset showcase --set \"Blob Boxes/Border "
               "Color=#FF8800\""));
    render
        ->add_option("--tracks", options.tracksFile,
                     "Persistent track states from a track file (vantrel track) made with the "
                     "same settings, instead of tracking the frames before --frames")
        ->type_name("FILE");
    render
        ->add_option("--data", options.dataFile,
                     "Also write the track data of the rendered frames (as export does; "
                     "needs persistent tracking)")
        ->type_name("FILE.csv|FILE.json");
    render
        ->add_option("--data-format", options.dataFormat,
                     "Format of --data (default: its extension)")
        ->check(Quiet(CLI::IsMember({"csv", "json"})))
        ->type_name("csv|json");
    render
        ->add_option("--rendered", options.renderedFrames,
                     "Encode frames already rendered (an image sequence at the render depth, "
                     "numbered as the output would be) instead of rendering them; vantrel farm "
                     "joins its chunks so")
        ->type_name("PATTERN");
    render
        ->add_option("--encoder-threads", options.encoderThreads,
                     "Video encoder threads (default: the encoder's choice from the cores); "
                     "H.264 bytes depend on it")
        ->check(Quiet(CLI::Range(1, 128)))
        ->type_name("N");

    CLI::App* params = app.add_subcommand(
        "params", "List every control: its kind, range, value, default and what it does");
    params->add_flag("--json", options.json,
                     "Print a preset of every value (the defaults unless set)");
    AddParameterOptions(params, options);
    params->add_flag("--ffmpeg", options.ffmpeg,
                     "Print FFmpeg's -vf chain running the frei0r filter with these values");
    params
        ->add_option("--size", options.size,
                     "Frame size for --ffmpeg: widths that are not a multiple of 16 get the "
                     "pad/crop wrapper FFmpeg needs")
        ->type_name("WxH");

    params->footer(
        "Example:\n  vantrel params --preset surveillance   (that preset's values beside the "
        "defaults)\n\nEach control is listed with its kind, range, value and one line on what it "
        "does;\n--set takes its name (or Group/Name when the name is in two groups).");

    CLI::App* presets = app.add_subcommand(
        "presets", "List the installed and your own presets with their descriptions");
    presets->footer(
        "Example:\n  vantrel presets\n\nYour own presets go in "
        "$XDG_CONFIG_HOME/vantrel/presets (~/.config/vantrel/presets);\nuse one with --preset "
        "NAME, and see its values with vantrel params --preset NAME.");

    CLI::App* blobs =
        app.add_subcommand("blobs", "Print the blobs the effect finds in every frame");
    blobs->add_option("INPUT", input, "Image, sequence or video")->required();
    AddParameterOptions(blobs, options);
    AddFrameOptions(blobs, options, maxPixels);
    blobs->add_option("--fps", options.fps, "Frame rate of image sequences (default 30)")
        ->type_name("RATE");
    blobs->add_option("--format", options.format, "Output format")
        ->check(Quiet(CLI::IsMember({"json", "csv"})))
        ->type_name("json|csv");
    blobs->add_option("-o,--output", options.outputFile, "Write to FILE instead of standard output")
        ->type_name("FILE");
    blobs->add_flag("--force,-y", options.force, "Overwrite an existing output file");
    blobs->add_flag("--quiet,-q", options.quiet, "With -o: no progress bar and no summary");
    blobs->footer(Footer("vantrel blobs clip.mp4 --format csv -o blobs.csv --set Threshold=35"));

    CLI::App* track = app.add_subcommand(
        "track", "Write the persistent track state of every frame as a track file (JSON Lines)");
    track->add_option("INPUT", input, "Image, sequence or video")->required();
    AddParameterOptions(track, options);
    AddFrameOptions(track, options, maxPixels);
    track->add_option("--fps", options.fps, "Frame rate of image sequences (default 30)")
        ->type_name("RATE");
    track->add_option("-o,--output", options.outputFile, "Write to FILE instead of standard output")
        ->type_name("FILE");
    track->add_flag("--force,-y", options.force, "Overwrite an existing output file");
    track->add_flag("--quiet,-q", options.quiet, "With -o: no progress bar and no summary");
    track->footer(Footer(
        "vantrel track clip.mp4 -o clip.tracks --set \"Track Mode=Persistent\" --set \"Track "
        "IDs=on\""));

    CLI::App* exportTracks = app.add_subcommand(
        "export", "Write the confirmed and lost tracks for other programs (docs/export.md)");
    exportTracks->add_option("INPUT", input, "Track file (vantrel track), or a clip to track first")
        ->required();
    exportTracks
        ->add_option("--format", options.exportFormat,
                     "csv, json, ae-keyframes (a folder, one file per track), ae-script (.jsx) "
                     "or nuke (a folder: tracker files and tracks.nk)")
        ->check(Quiet(CLI::IsMember({"csv", "json", "ae-keyframes", "ae-script", "nuke"})))
        ->type_name("FORMAT")
        ->required();
    exportTracks->add_option("-o,--output", options.outputFile, "Output file or folder")
        ->required()
        ->type_name("OUT");
    exportTracks
        ->add_option("--fps", options.fps,
                     "Clip frame rate for the times (default: the track file's, else 30; tracks "
                     "an image sequence at it)")
        ->type_name("RATE");
    exportTracks->add_flag("--scale", options.exportScale,
                           "ae-keyframes, ae-script: Scale keyframes from the box size");
    exportTracks
        ->add_option("--first-frame", options.firstFrame,
                     "nuke: frame number of the clip's first frame (default 1)")
        ->type_name("N");
    exportTracks->add_flag("--force,-y", options.force, "Overwrite existing output files");
    AddParameterOptions(exportTracks, options);
    AddFrameOptions(exportTracks, options, maxPixels);
    exportTracks->footer(Footer("vantrel export clip.tracks --format nuke -o clip_nuke"));
    CLI::App* mattes = app.add_subcommand(
        "mattes", "Write Cryptomatte ID mattes of the tracked objects, one OpenEXR file a frame");
    mattes->add_option("INPUT", input, "Image, sequence or video")->required();
    mattes->add_option("OUTPUT", output, "OpenEXR sequence (mattes.%04d.exr)")->required();
    AddParameterOptions(mattes, options);
    AddFrameOptions(mattes, options, maxPixels);
    mattes->add_option("--fps", options.fps, "Frame rate of image sequences (default 30)")
        ->type_name("RATE");
    mattes->add_flag("--force,-y", options.force, "Overwrite existing output files");
    mattes->add_flag("--quiet,-q", options.quiet, "No progress bar and no summary");
    mattes->footer(Footer(
        "vantrel mattes clip.mp4 mattes.%04d.exr --set \"Track Mode=Persistent\" --set \"Track "
        "IDs=on\""));

    CLI::App* demo =
        app.add_subcommand("demo", "Render the built-in animated demo through the showcase preset");
    demo->add_option("OUTPUT", demoOutput, "Video or image sequence (default demo.mp4)");
    AddParameterOptions(demo, options);
    AddFrameOptions(demo, options, maxPixels);
    AddRenderOptions(demo, options, memory);
    demo->footer(Footer("vantrel demo demo.mp4 --set \"Blob Boxes/Shape Style=Ellipse\""));

    // vantrel preview: a live view in the browser, served on the loopback address.
    PreviewOptions previewOptions;
    int previewPort = 0;
    CLI::App* preview = app.add_subcommand(
        "preview", "Show the effect live in a web browser on this computer, with every control");
    preview->add_option("INPUT", input, "Image, sequence or video")->required();
    AddParameterOptions(preview, options);
    preview->add_option("--port", previewPort, "Port on 127.0.0.1 (and ::1) (default: any free one)")
        ->check(Quiet(CLI::Range(0, 65535)))
        ->type_name("N");
    preview->add_option("--presets-dir", previewOptions.presetsFolder,
                        "Folder \"Save preset\" writes into (default: saving is off)")
        ->type_name("DIR");
    preview->add_option("--renders-dir", previewOptions.rendersFolder,
                        "Folder \"Render\" writes into (default: the current folder)")
        ->type_name("DIR");
    preview->add_option("--fps", options.fps, "Frame rate of image sequences (default 30)")
        ->type_name("RATE");
    preview->add_option("--depth", options.depth, "Bits per channel to render at")
        ->check(Quiet(CLI::IsMember({8, 16, 32})))
        ->type_name("8|16|32");
    preview->add_flag("--strict", options.strict, "Refuse a video with frames that cannot be decoded");
    preview->add_option("--memory", memory, "Memory for cached frames, e.g. 1G")->type_name("LIMIT");
    preview->footer(Footer("vantrel preview plate.mp4 --preset showcase --presets-dir looks"));

    vantrel::cli::FarmCommand farm(app, argv[0]);

    CLI::App* about = app.add_subcommand("about", "Show the plug-in's About text and version");
    about->add_option("--plugin", options.plugin, "Plug-in library to load")->type_name("PATH");
    about->footer(Footer("vantrel about"));

    for (CLI::App* command : app.get_subcommands({})) command->group("Commands");
    app.footer(Footer("vantrel render clip.mp4 hud.mp4 --preset showcase") +
               "\nvantrel COMMAND --help shows a command's options.");

    if (argc == 1) {
        std::fputs(ShortUsage(app).c_str(), stderr);
        return kExitUsage;
    }

    if (argc > 1 && argv[1][0] != '-') {
        const std::string command = argv[1];
        std::string names;
        bool known = false;
        for (const CLI::App* sub : app.get_subcommands({})) {
            known |= sub->get_name() == command;
            names += (names.empty() ? "" : ", ") + sub->get_name();
        }
        if (!known) {
            return Fail(kExitUsage,
                        "unknown command \"" + command + "\" (commands: " + names + ")");
        }
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        return Fail(kExitUsage, e.what());
    }

    StartSignalWatcher();
    try {
        if (!maxPixels.empty()) SetMaxPixels(ParseMaxPixels(maxPixels));
        if (!memory.empty()) options.memory = ParseMemory(memory);
        if (*render) return RunRender(input, output, options);
        if (*params) return RunParams(options);
        if (*presets) return RunPresets();
        if (*blobs) return RunBlobs(input, options);
        if (*track) return RunTrack(input, options);
        if (*exportTracks) return RunExport(input, options);
        if (*mattes) return RunMattes(input, output, options);
        if (*demo) return RunDemo(demoOutput, options);
        if (*about) return RunAbout(options);
        if (*preview) {
            previewOptions.input = input;
            previewOptions.command = options;
            previewOptions.memory = options.memory;
            return RunPreview(previewOptions, previewPort);
        }
        if (farm.Chosen()) return farm.Run();
        // Options alone (vantrel -x): no command to run.
        std::fputs(ShortUsage(app).c_str(), stderr);
        return kExitUsage;
    } catch (const InputError& e) {
        return Fail(kExitUsage, e.what());
    } catch (const RenderError& e) {
        return Fail(kExitRenderFailed, e.what());
    } catch (const std::bad_alloc&) {
        return Fail(kExitRenderFailed, "out of memory");
    } catch (const std::exception& e) {
        return Fail(kExitRenderFailed, e.what());
    }
    return kExitUsage;
}
