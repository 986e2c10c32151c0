// The effect's settings as the command line gives them: the parameter
// table with presets and --set applied, the settings record the plug-in's
// pre-render reads from it, and what those settings ask of a render.
#pragma once

#include <cstdint>

#include "core/render_settings.h"
#include "vantrel/common/command_options.h"
#include "vantrel/effect/param_values.h"
#include "vantrel/effect/plugin_host.h"
#include "vantrel/media/video_io.h"

namespace vantrel::cli {

// The plug-in's parameters with the built-in preset (may be null), the
// --preset files and the --set values applied in that order.
ParamTable BuildParams(const PluginHost& plugin, const CommandOptions& options,
                       const char* builtInPreset);

// How many frames before the current one a render with these settings
// asks for: clip/frame_needs.h's FramesBackRead (the previous frame for
// tracking, jitter smoothing and Motion; the Time Shift distance), at most
// kMaxLookback.
int FramesBackNeeded(const RenderSettings& settings);

// The parameter records as the plug-in's pre-render sees them, pointing
// into values: entry 0 (the input layer) absent.
std::vector<PF_ParamDef*> ParamEntries(std::vector<PF_ParamDef>& values);

// The settings as the plug-in's pre-render reads them from params (the same
// at every time: the command line sets no keyframes) for frames of
// frameWidth x frameHeight (HUD Scale "Relative to 1080p" scales the sizes,
// the detection areas included, by the height).
RenderSettings SettingsOfRequests(const ParamTable& params, Rate rate, std::int32_t frameWidth,
                                  std::int32_t frameHeight);

// True when the plug-in steps a history through the clip's frames itself:
// persistent tracks whose states no track file gives, or a background that
// Background mode learns (no Clean Plate given).
bool StepsHistory(const RenderSettings& settings, bool trackStatesGiven, bool plateGiven);

}  // namespace vantrel::cli
