// The options several commands share (command_line.h).

#include "vantrel/common/command_line.h"

#include "vantrel/common/cli_error.h"
#include "vantrel/common/install_paths.h"
#include "vantrel/common/output_file.h"

namespace vantrel::cli {

// Only the line break before the example is indented here, so an example of several lines must
// bring the two spaces for its later lines itself.
std::string Footer(const std::string& example) {
    return "Example:\n  " + example +
           "\n\nvantrel params lists every control with its range and default; "
           "vantrel presets the presets.";
}

// CLI11 keeps a reference to the vector and fills it while parsing, so it must outlive the parse;
// the same holds for the variables bound by the other functions here. A vector option would by
// default go on taking the words after it: allow_extra_args(false) limits each --set to one value,
// so in "--set A=1 clip.mov" the second word is left for a positional argument.
void AddSetOption(CLI::App* command, std::vector<std::string>& sets) {
    command
        ->add_option("--set", sets, "Set a parameter: NAME=VALUE (or Group/Name=VALUE); repeatable")
        ->type_name("NAME=VALUE")
        ->take_all()
        ->allow_extra_args(false);
}

// As with --set, one value for each --preset, so that a file name following it is not taken for
// another preset.
void AddPresetOption(CLI::App* command, std::vector<std::string>& presets) {
    command
        ->add_option(
            "--preset", presets,
            "Apply a preset: a JSON file of \"Group/Name\": value pairs, or a preset's name "
            "(vantrel presets lists them); --set overrides it")
        ->type_name("FILE.json")
        ->allow_extra_args(false);
}

void AddPluginOption(CLI::App* command, std::string& plugin) {
    command
        ->add_option("--plugin", plugin,
                     "Plug-in library to load (default: the one beside the program)")
        ->type_name("PATH");
}

// Kept as text and not checked here. Both ends count: 0:9 is ten frames.
void AddFramesOption(CLI::App* command, std::string& frames) {
    command->add_option("--frames", frames, "Frames to use, 0-based and inclusive")
        ->type_name("FIRST:LAST");
}

// The default of 30 is only named in the help; without --fps the string stays as the caller set
// it, "" in CommandOptions.
void AddFpsOption(CLI::App* command, std::string& fps) {
    command
        ->add_option("--fps", fps,
                     "Frame rate of image sequences (default 30; video keeps its own)")
        ->type_name("RATE");
}

// The check runs on a value that was given, so the 0 that stands for the input's own depth can
// stay in the variable, yet "--depth 0" is refused.
void AddDepthOption(CLI::App* command, int& depth) {
    command
        ->add_option("--depth", depth, "Bits per channel to render at (default: the input's own)")
        ->check(Quiet(CLI::IsMember({8, 16, 32})))
        ->type_name("8|16|32");
}

void AddStrictOption(CLI::App* command, bool& strict) {
    command->add_flag("--strict", strict,
                      "Refuse a video with frames that cannot be decoded (by default each is "
                      "replaced by the frame before it, with a note)");
}

// A string because two forms are accepted, a plain count or WxH; the default of 16384x16384 is
// 268435456 pixels.
void AddMaxPixelsOption(CLI::App* command, std::string& maxPixels) {
    command
        ->add_option("--max-pixels", maxPixels,
                     "Largest picture an input may declare, as a count or WxH (default "
                     "16384x16384); larger ones are refused before decoding")
        ->type_name("N|WxH");
}

void AddPlateOption(CLI::App* command, std::string& plate) {
    command
        ->add_option("--plate", plate,
                     "Clean Plate: a still of the background without the objects, which "
                     "Detection Mode Background subtracts instead of learning the background; "
                     "stretched to the frame when its size differs")
        ->type_name("IMAGE");
}

// CLI11 throws when an option name is added twice to one command, so a command that calls this
// must not add --set, --preset or --plugin again.
void AddParameterOptions(CLI::App* command, CommandOptions& o) {
    AddSetOption(command, o.sets);
    AddPresetOption(command, o.presets);
    AddPluginOption(command, o.plugin);
}

// maxPixels is passed on its own because CommandOptions has no field for it. --fps is not among
// these; a command that takes it adds it separately.
void AddFrameOptions(CLI::App* command, CommandOptions& o, std::string& maxPixels) {
    AddMaxPixelsOption(command, maxPixels);
    AddStrictOption(command, o.strict);
    AddFramesOption(command, o.frames);
    AddPlateOption(command, o.plate);
    AddDepthOption(command, o.depth);
}

void NoteOptionInputs(const CommandOptions& o) {
    NoteInputFile(o.plate, "the Clean Plate (--plate)");
    NoteInputFile(o.tracksFile, "the track file (--tracks)");
    // The try is inside the loop, so a preset that is not found does not keep the later ones from
    // being noted. Failures other than InputError still reach the caller.
    for (const std::string& preset : o.presets) {
        try {
            NoteInputFile(FindPreset(preset), "a preset (--preset)");
        } catch (const InputError&) {
            // No such preset: loading it says so.
        }
    }
}

}  // namespace vantrel::cli
