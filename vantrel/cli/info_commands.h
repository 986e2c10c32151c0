// The commands that describe rather than render: params (every control),
// presets (every preset with its description) and about (the plug-in).
#pragma once

#include "vantrel/common/command_line.h"
#include "vantrel/common/command_options.h"

namespace vantrel::cli {

// The three commands with their options.
Command AddParamsCommand(CLI::App& app);
Command AddPresetsCommand(CLI::App& app);
Command AddAboutCommand(CLI::App& app);

// vantrel params: every control with its kind, range, value and default;
// --json a preset of every value, --ffmpeg FFmpeg's frei0r chain.
int RunParams(const CommandOptions& options);

// vantrel presets: every preset the --preset NAME lookup sees, folder by
// folder (installed, then one's own), with its stored description.
int RunPresets();

// vantrel about: the plug-in's About text, version and where it was found.
int RunAbout(const CommandOptions& options);

}  // namespace vantrel::cli
