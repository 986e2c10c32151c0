// Where the program finds its plug-in and presets.
//
// Installed (cmake --install): the program in PREFIX/bin, the plug-in in
// PREFIX/lib/vantrel, the presets in PREFIX/share/vantrel/presets, found
// relative to the program's own location. In the build tree: the plug-in
// the same build made and the source tree's presets folder.
#pragma once

#include <string>
#include <vector>

namespace vantrel::cli {

// The plug-in to load: `explicitPath` when given, else the first existing
// of the installed and the build-tree location. Throws InputError.
std::string FindPlugin(const std::string& explicitPath);

// Folders searched for presets by name, installed first.
std::vector<std::string> PresetFolders();

// A --preset argument as a file: an existing file as given, else NAME or
// NAME.json in a presets folder. Throws InputError listing the presets
// available when there is no such preset.
std::string FindPreset(const std::string& nameOrPath);

// Names (without .json) of the presets in the presets folders.
std::vector<std::string> PresetNames();

// Folder of the running program.
std::string ProgramFolder();

}  // namespace vantrel::cli
