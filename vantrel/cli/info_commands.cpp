// The params, presets and about commands (info_commands.h).

#include "vantrel/cli/info_commands.h"

#include <algorithm>
#include <filesystem>
#include <memory>

#include "vantrel/cli/ffmpeg_chain.h"
#include "vantrel/common/cli_error.h"
#include "vantrel/common/install_paths.h"
#include "vantrel/common/text_output.h"
#include "vantrel/effect/effect_settings.h"
#include "vantrel/effect/param_values.h"
#include "vantrel/effect/plugin_host.h"

namespace vantrel::cli {

namespace fs = std::filesystem;

int RunParams(const CommandOptions& options) {
    PluginHost plugin(FindPlugin(options.plugin));
    const ParamTable params = BuildParams(plugin, options, nullptr);
    TextOutput out;
    // --ffmpeg is tested first, so it wins when --json is given as well. With neither, the
    // readable listing is printed.
    if (options.ffmpeg) {
        int width = 0, height = 0;
        // Without --size both stay 0, which FfmpegChain takes as no size and so adds no pad and
        // crop. The size is read only on this path; without --ffmpeg its text is never checked.
        if (!options.size.empty()) ParseFrameSize(options.size, width, height);
        out.Stream() << FfmpegChain(params, width, height) << "\n";
    } else if (options.json) {
        out.Stream() << params.ToPreset().dump(2) << "\n";
    } else {
        out.Stream() << params.Describe();
    }
    out.Finish();
    return kExitOk;
}

int RunPresets() {
    const std::vector<PresetFile> files = PresetFiles();
    TextOutput out;
    std::size_t width = 0;
    // The longest name has to be known before the first row is printed, as it sets the column
    // where every description starts.
    for (const PresetFile& f : files) width = std::max(width, f.name.size());
    std::string folder;
    for (const PresetFile& f : files) {
        const std::string here = fs::path(f.path).parent_path().string();
        // A heading is printed whenever the folder differs from the previous file's, so the list
        // must arrive grouped by folder; mixed folders would repeat their headings.
        if (here != folder) {
            folder = here;
            out.Stream() << (f.local ? "Your presets in " : "Presets in ") << folder << "\n";
        }
        const std::string description = PresetDescription(f.path);
        // Pads each name to two spaces past the longest: with a longest name of 12, one of 8 gets
        // 12 + 2 - 8 = 6 spaces. Since width is at least every name's size, the unsigned
        // subtraction can't wrap.
        out.Stream() << "  " << f.name << std::string(width + 2 - f.name.size(), ' ')
                     << (description.empty() ? "(no description)" : description)
                     << (f.shadowed ? " (hidden by the preset of this name above)" : "") << "\n";
    }
    if (files.empty()) out.Stream() << "No presets found.\n";
    const std::string local = LocalPresetFolder();
    out.Stream()
        << "\nUse one with --preset NAME; vantrel params --preset NAME shows its values.\n";
    // An empty folder name means there is no place to suggest, so the line is left out.
    if (!local.empty()) out.Stream() << "Presets of your own go in " << local << ".\n";
    out.Finish();
    return kExitOk;
}

int RunAbout(const CommandOptions& options) {
    // The path is kept in a variable because it is used twice: to load the plug-in and to show
    // where it was found.
    const std::string path = FindPlugin(options.plugin);
    PluginHost plugin(path);
    TextOutput out;
    out.Stream() << plugin.AboutText() << "\n"
                 << "version " << plugin.VersionText() << "\n";
    // With an error_code the path calls report failure through ec instead of throwing, so a path
    // that can't be resolved doesn't turn the command into an error.
    std::error_code ec;
    out.Stream() << "plug-in " << fs::weakly_canonical(fs::absolute(path, ec), ec).string() << "\n";
    const std::vector<std::string> presets = PresetFolders();
    // Only the first preset folder is shown, even when there are several.
    out.Stream() << "presets " << (presets.empty() ? std::string("(none found)") : presets.front())
                 << "\n";
    out.Finish();
    return kExitOk;
}

Command AddParamsCommand(CLI::App& app) {
    // The parser keeps references to these fields and fills them when main parses, long after this
    // function has returned. The options therefore live on the heap, shared with the run function.
    auto o = std::make_shared<CommandOptions>();
    CLI::App* params = app.add_subcommand(
        "params", "List every control: its kind, range, value, default and what it does");
    params->add_flag("--json", o->json, "Print a preset of every value (the defaults unless set)");
    AddParameterOptions(params, *o);
    params->add_flag("--ffmpeg", o->ffmpeg,
                     "Print FFmpeg's -vf chain running the frei0r filter with these values");
    // The text is only stored here. ParseFrameSize checks its form when the command runs, so a bad
    // size is reported as an InputError from there.
    params
        ->add_option("--size", o->size,
                     "Frame size for --ffmpeg: widths that are not a multiple of 16 get the "
                     "pad/crop wrapper FFmpeg needs")
        ->type_name("WxH");
    params->footer(
        "Example:\n  vantrel params --preset surveillance   (that preset's values beside the "
        "defaults)\n\nEach control is listed with its kind, range, value and one line on what it "
        "does;\n--set takes its name (or Group/Name when the name is in two groups).");
    // Capturing o by value keeps the options alive for as long as the Command exists. Capturing a
    // reference to the local pointer would dangle once this function returns.
    return {params, [o] { return RunParams(*o); }};
}

Command AddPresetsCommand(CLI::App& app) {
    CLI::App* presets = app.add_subcommand(
        "presets", "List the installed and your own presets with their descriptions");
    presets->footer(
        "Example:\n  vantrel presets\n\nYour own presets go in "
        "$XDG_CONFIG_HOME/vantrel/presets (~/.config/vantrel/presets);\nuse one with --preset "
        "NAME, and see its values with vantrel params --preset NAME.");
    // This command takes no options of its own, so there is nothing to share and the lambda
    // captures nothing.
    return {presets, [] { return RunPresets(); }};
}

Command AddAboutCommand(CLI::App& app) {
    auto o = std::make_shared<CommandOptions>();
    CLI::App* about = app.add_subcommand("about", "Show the plug-in's About text and version");
    // The plug-in path is the one field of the options bound here; RunAbout reads no other.
    AddPluginOption(about, o->plugin);
    about->footer(Footer("vantrel about"));
    return {about, [o] { return RunAbout(*o); }};
}

}  // namespace vantrel::cli
