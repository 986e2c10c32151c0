// The params, presets and about commands (info_commands.h).

#include "vantrel/cli/info_commands.h"

#include <algorithm>
#include <filesystem>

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
    if (options.ffmpeg) {
        int width = 0, height = 0;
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
    for (const PresetFile& f : files) width = std::max(width, f.name.size());
    std::string folder;
    for (const PresetFile& f : files) {
        const std::string here = fs::path(f.path).parent_path().string();
        if (here != folder) {
            folder = here;
            out.Stream() << (f.local ? "Your presets in " : "Presets in ") << folder << "\n";
        }
        const std::string description = PresetDescription(f.path);
        out.Stream() << "  " << f.name << std::string(width + 2 - f.name.size(), ' ')
                     << (description.empty() ? "(no description)" : description)
                     << (f.shadowed ? " (hidden by the preset of this name above)" : "") << "\n";
    }
    if (files.empty()) out.Stream() << "No presets found.\n";
    const std::string local = LocalPresetFolder();
    out.Stream()
        << "\nUse one with --preset NAME; vantrel params --preset NAME shows its values.\n";
    if (!local.empty()) out.Stream() << "Presets of your own go in " << local << ".\n";
    out.Finish();
    return kExitOk;
}

int RunAbout(const CommandOptions& options) {
    const std::string path = FindPlugin(options.plugin);
    PluginHost plugin(path);
    TextOutput out;
    out.Stream() << plugin.AboutText() << "\n"
                 << "version " << plugin.VersionText() << "\n";
    std::error_code ec;
    out.Stream() << "plug-in " << fs::weakly_canonical(fs::absolute(path, ec), ec).string() << "\n";
    const std::vector<std::string> presets = PresetFolders();
    out.Stream() << "presets " << (presets.empty() ? std::string("(none found)") : presets.front())
                 << "\n";
    out.Finish();
    return kExitOk;
}

}  // namespace vantrel::cli
