// The render driver shared by render and demo: a clip's frames through the
// plug-in into an output, with progress, --resume, and the summary line.
#pragma once

#include "core/render_settings.h"
#include "vantrel/common/command_options.h"
#include "vantrel/effect/plugin_host.h"
#include "vantrel/media/media_path.h"
#include "vantrel/media/open_clip.h"

namespace vantrel::cli {

// Renders the clip's frames (its range, --frames) at its depth through the plug-in into `out`, with
// progress and the summary line.
// framesBack: FramesBackNeeded of the plug-in's settings. steppedHistory:
// StepsHistory, so every frame from the clip's first is rendered, in order
// and one plug-in render at a time (the plug-in steps its states and model
// through them), and only the asked frames are written.
// settings: the render's settings (SettingsOfRequests), for what the
// output keeps: with Render Graphics On Transparent it gets alpha whatever
// the source had (with a note when its format cannot store it), and a
// source with colour under fully transparent pixels gets a note when the
// detection reads colour. Null: the output keeps the source's alpha alone.
// heldBytes: memory the caller holds for the whole render (track states),
// counted in the --memory budget.
void RenderClip(PluginHost& plugin, OpenedClip& clip, const MediaPath& out,
                const CommandOptions& options, int framesBack, bool steppedHistory = false,
                const RenderSettings* settings = nullptr, std::int64_t heldBytes = 0);

}  // namespace vantrel::cli
