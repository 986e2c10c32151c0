/*
 * Locates the plug-in and the presets from three sources: paths relative to the running program,
 * the build-tree file beside it, and the user's environment. ProgramFolder anchors the first two.
 * PresetFolders joins the sources into one ordered list, and that order is the precedence:
 * FindPreset takes the first match, while PresetFiles marks later files of the same name as
 * shadowed. Nothing is cached, so each call looks at the disk again. A search that finds nothing
 * ends in an InputError that lists what was tried or what is available.
 */
#include "vantrel/common/install_paths.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "vantrel/common/cli_error.h"

#ifndef VANTREL_PLUGIN_INSTALL_RELATIVE
#define VANTREL_PLUGIN_INSTALL_RELATIVE "../lib/vantrel/Vantrel.so"
#endif
#ifndef VANTREL_PRESETS_INSTALL_RELATIVE
#define VANTREL_PRESETS_INSTALL_RELATIVE "../share/vantrel/presets"
#endif

namespace vantrel::cli {

namespace fs = std::filesystem;

std::string ProgramFolder() {
    std::error_code ec;
    // The link names the executable itself, so the result does not depend on how the program was
    // started; if it cannot be read, the working directory stands in.
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return ".";
    return self.parent_path().string();
}

std::string BuildTreePath(const std::string& key) {
    // The build writes this file beside the program it makes; cmake
    // --install copies the program alone, so an installed program never
    // reads it (and no path of the build is compiled into the program).
    std::ifstream in(fs::path(ProgramFolder()) / kBuildTreeFileName);
    std::string line;
    while (std::getline(in, line)) {
        // The key must be followed directly by '=', so key plugin does not match a line
        // plugins=/x. For plugin=/b/V.so the key has 6 characters, line[6] is '=' and the value
        // starts at position 7. The first matching line wins.
        if (line.size() > key.size() && line.compare(0, key.size(), key) == 0 &&
            line[key.size()] == '=') {
            return line.substr(key.size() + 1);
        }
    }
    return "";
}

std::string FindPlugin(const std::string& explicitPath) {
    // A path given by hand is returned unchecked, with no fall-back to the other locations.
    if (!explicitPath.empty()) return explicitPath;
    std::error_code ec;
    const fs::path installed =
        fs::weakly_canonical(fs::path(ProgramFolder()) / VANTREL_PLUGIN_INSTALL_RELATIVE, ec);
    std::vector<std::string> tried;
    for (const fs::path& candidate : {installed, fs::path(BuildTreePath("plugin"))}) {
        // Empty means that the installed path could not be resolved or that there is no plugin
        // line; skipping it keeps blank entries out of the message.
        if (candidate.empty()) continue;
        if (fs::is_regular_file(candidate, ec)) return candidate.string();
        tried.push_back(candidate.string());
    }
    std::string message = "no plug-in found beside the program (looked for";
    for (std::size_t i = 0; i < tried.size(); ++i) message += (i ? ", " : " ") + Quoted(tried[i]);
    throw InputError(message + "); give one with --plugin PATH");
}

std::string LocalPresetFolder() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // An empty or relative XDG_CONFIG_HOME falls through to HOME.
    if (config != nullptr && config[0] == '/') return std::string(config) + "/vantrel/presets";
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') return std::string(home) + "/.config/vantrel/presets";
    return "";
}

std::vector<std::string> PresetFolders() {
    std::vector<std::string> folders;
    std::error_code ec;
    const fs::path installed =
        fs::weakly_canonical(fs::path(ProgramFolder()) / VANTREL_PRESETS_INSTALL_RELATIVE, ec);
    for (const fs::path& candidate :
         {installed, fs::path(BuildTreePath("presets")), fs::path(LocalPresetFolder())}) {
        // A folder named by two sources is kept once, at its earlier place; otherwise its presets
        // would be listed twice and shadow themselves.
        if (!candidate.empty() && fs::is_directory(candidate, ec) &&
            std::find(folders.begin(), folders.end(), candidate.string()) == folders.end()) {
            folders.push_back(candidate.string());
        }
    }
    return folders;
}

std::vector<PresetFile> PresetFiles() {
    std::vector<PresetFile> files;
    std::error_code ec;
    const std::string local = LocalPresetFolder();
    for (const std::string& folder : PresetFolders()) {
        std::vector<PresetFile> here;
        for (const fs::directory_entry& e : fs::directory_iterator(folder, ec)) {
            if (e.path().extension() != ".json" || !e.is_regular_file(ec)) continue;
            PresetFile file;
            file.name = e.path().stem().string();
            file.path = e.path().string();
            file.local = folder == local;
            // At this point files holds just the earlier folders, since this folder's entries are
            // added after the loop: with warm.json in two folders, the second one is marked.
            for (const PresetFile& earlier : files) file.shadowed |= earlier.name == file.name;
            here.push_back(file);
        }
        std::sort(here.begin(), here.end(),
                  [](const PresetFile& a, const PresetFile& b) { return a.name < b.name; });
        files.insert(files.end(), here.begin(), here.end());
    }
    return files;
}

std::vector<std::string> PresetNames() {
    // The presets listed are exactly those --preset NAME loads: regular
    // files (a link is followed), never a device, a FIFO or a folder.
    std::vector<std::string> names;
    for (const PresetFile& file : PresetFiles()) {
        if (std::find(names.begin(), names.end(), file.name) == names.end())
            names.push_back(file.name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string FindPreset(const std::string& nameOrPath) {
    std::error_code ec;
    // A file as given, whatever it is (loading refuses anything but a
    // regular file, naming what it is).
    if (fs::exists(nameOrPath, ec) && !fs::is_directory(nameOrPath, ec)) return nameOrPath;
    // A name with a slash is a path and is never looked up in the preset folders.
    const bool bareName = nameOrPath.find('/') == std::string::npos;
    if (bareName) {
        for (const std::string& folder : PresetFolders()) {
            // As PresetFiles lists them: NAME.json, or a file NAME as given.
            for (const std::string& file : {nameOrPath, nameOrPath + ".json"}) {
                const fs::path candidate = fs::path(folder) / file;
                if (fs::is_regular_file(candidate, ec)) return candidate.string();
            }
        }
    }
    std::string message = "preset " + Quoted(nameOrPath) + ": no such file";
    const std::vector<std::string> names = PresetNames();
    if (!names.empty()) {
        message += " or preset (presets:";
        for (std::size_t i = 0; i < names.size(); ++i) message += (i ? ", " : " ") + names[i];
        message += ")";
    }
    throw InputError(message);
}

}  // namespace vantrel::cli
