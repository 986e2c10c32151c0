// Where the program finds its plug-in and presets.
//
// Installed (cmake --install): the program in PREFIX/bin, the plug-in in
// PREFIX/lib/vantrel, the presets in PREFIX/share/vantrel/presets, found
// relative to the program's own location. In the build tree: the plug-in
// the same build made and the source tree's presets folder, named by the
// file kBuildTreeFileName the build writes beside the program (never
// installed, so an installed program cannot fall back on a build). Presets
// of one's own go in $XDG_CONFIG_HOME/vantrel/presets (by default
// ~/.config/vantrel/presets), searched after the others.
#pragma once

#include <string>
#include <vector>

namespace vantrel::cli {

// The plug-in to load: `explicitPath` when given, else the first existing
// of the installed and the build-tree location. Throws InputError.
std::string FindPlugin(const std::string& explicitPath);

// Written by the build beside the program it makes: lines of KEY=PATH
// (plugin, presets).
inline constexpr const char* kBuildTreeFileName = "vantrel-build-tree.txt";

// PATH of KEY in that file beside the running program; "" when there is
// no such file (an installed program) or no such key.
std::string BuildTreePath(const std::string& key);

// The folder of one's own presets ("" when neither XDG_CONFIG_HOME nor
// HOME is an absolute path); it need not exist.
std::string LocalPresetFolder();

// Folders searched for presets by name, installed first, the local one last.
std::vector<std::string> PresetFolders();

// Every preset file in those folders, folder by folder, by name in each.
struct PresetFile {
    std::string name;       // file name without .json
    std::string path;       // the file
    bool local = false;     // in LocalPresetFolder
    bool shadowed = false;  // a preset of this name comes earlier (--preset NAME finds that)
};
std::vector<PresetFile> PresetFiles();

// A --preset argument as a file: an existing file as given, else NAME or
// NAME.json in a presets folder. Throws InputError listing the presets
// available when there is no such preset.
std::string FindPreset(const std::string& nameOrPath);

// Names (without .json) of the presets in the presets folders.
std::vector<std::string> PresetNames();

// Folder of the running program.
std::string ProgramFolder();

}  // namespace vantrel::cli
