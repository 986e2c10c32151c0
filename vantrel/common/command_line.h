// The pieces every command's part of the command line is made of: the
// command record main dispatches on, the options several commands share
// (declared here once, with one help text each), and the help's footer.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "vantrel/common/command_options.h"

namespace vantrel::cli {

// A command of the program: its sub-command of the parser and what running
// it does once the command line is parsed (the exit code; failures are
// thrown as InputError or RenderError).
struct Command {
    CLI::App* app = nullptr;
    std::function<int()> run;
};

// A validator that checks as before but adds nothing to the help (the
// option's type name already says what it takes).
inline CLI::Validator Quiet(CLI::Validator validator) {
    validator.description("");
    return validator;
}

// The footer of a command's help: one example, and where the controls are.
std::string Footer(const std::string& example);

// The shared options, one function each.
void AddSetOption(CLI::App* command, std::vector<std::string>& sets);        // --set
void AddPresetOption(CLI::App* command, std::vector<std::string>& presets);  // --preset
void AddPluginOption(CLI::App* command, std::string& plugin);                // --plugin
void AddFramesOption(CLI::App* command, std::string& frames);                // --frames
void AddFpsOption(CLI::App* command, std::string& fps);                      // --fps
void AddDepthOption(CLI::App* command, int& depth);                          // --depth
void AddStrictOption(CLI::App* command, bool& strict);                       // --strict
void AddMaxPixelsOption(CLI::App* command, std::string& maxPixels);          // --max-pixels
void AddPlateOption(CLI::App* command, std::string& plate);                  // --plate

// --set, --preset and --plugin: what every command that loads the plug-in takes.
void AddParameterOptions(CLI::App* command, CommandOptions& o);

// --max-pixels, --strict, --frames, --plate and --depth: what every command
// that reads a clip frame by frame takes.
void AddFrameOptions(CLI::App* command, CommandOptions& o, std::string& maxPixels);

// Notes the files the options name for reading (the Clean Plate, the
// presets given as files or found by name, the track file) as inputs of
// this run, so that no output replaces one (common/output_file.h). Called
// by every command that writes files, before it checks its outputs.
void NoteOptionInputs(const CommandOptions& o);

}  // namespace vantrel::cli
