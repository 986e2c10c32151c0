// The render and demo commands: a clip, or the built-in demo scene, through
// the plug-in into images, an image sequence or a video.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vantrel/common/command_line.h"
#include "vantrel/common/command_options.h"
#include "vantrel/media/clip.h"

namespace vantrel::cli {

// The render and demo commands with their options.
Command AddRenderCommand(CLI::App& app);
Command AddDemoCommand(CLI::App& app);

// vantrel render INPUT OUTPUT; with --tracks the states come from a track
// file, with --data the track data of the rendered frames is written too.
int RunRender(const std::string& input, const std::string& output, const CommandOptions& options);

// vantrel demo [OUTPUT]: the built-in animated scene through the showcase
// preset (or the presets given).
int RunDemo(const std::string& output, const CommandOptions& options);

// The frame lines of a track file (vantrel track) for a render of clip
// `info` with settings whose TrackFileKey is fileKey. Throws InputError
// naming the file when the settings do not track persistently,
// the file cannot be read or is damaged, or it was made for another frame
// size, other detection and tracking settings or another Clean Plate, is
// not a regular file, or would not fit in memoryLimit bytes with the
// program (it is then never read).
std::vector<std::string> ReadTrackLines(const std::string& path, const ClipInfo& info,
                                        bool persistent, std::uint64_t fileKey,
                                        std::int64_t memoryLimit);

}  // namespace vantrel::cli
