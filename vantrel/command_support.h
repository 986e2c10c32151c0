// What the commands share: parsing of rates, frame ranges and parameter
// options, and the rendering of a clip through the plug-in.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/render_settings.h"
#include "detect/track_file.h"
#include "vantrel/clip.h"
#include "vantrel/commands.h"
#include "vantrel/frame.h"
#include "vantrel/param_values.h"
#include "vantrel/plugin_host.h"
#include "vantrel/video_io.h"

namespace vantrel::cli {

struct FrameRange {
    std::int64_t first = 0;   // first clip index
    std::int64_t last = 0;    // last clip index, inclusive
    bool lastIsExact = true;  // false: up to the clip's end, whose position is estimated
    bool given = false;       // --frames was given
};

// --fps: "30", "29.97" (taken as 30000/1001), "30000/1001"; "" gives 30.
Rate ParseRate(const std::string& text);
std::string RateText(Rate rate);

// --frames FIRST:LAST (also N, FIRST: and :LAST) against the clip's length.
FrameRange ParseFrames(const std::string& text, const ClipInfo& info, const std::string& clipName);

// The plug-in's parameters with the built-in preset (may be null), the
// --preset files and the --set values applied in that order.
ParamTable BuildParams(const PluginHost& plugin, const CommandOptions& options,
                       const char* builtInPreset);

// How many frames before the current one a render with these settings
// asks for: clip/frame_needs.h's FramesBackRead, at most kMaxLookback.
int FramesBackNeeded(const RenderSettings& settings);

// The settings as the plug-in's pre-render reads them from params (the same
// at every time: the command line sets no keyframes) for frames of
// frameWidth x frameHeight (HUD Scale "Relative to 1080p" scales the sizes,
// the detection areas included, by the height).
RenderSettings SettingsOfRequests(const ParamTable& params, Rate rate, std::int32_t frameWidth,
                                  std::int32_t frameHeight);
Depth ChosenDepth(const CommandOptions& options, Depth own);

// The frame lines of a track file (vantrel track) for a render of clip
// `info` with settings whose TrackFileKey is fileKey. Throws InputError
// naming the file when the settings do not track persistently,
// the file cannot be read or is damaged, or it was made for another frame
// size, other detection and tracking settings or another Clean Plate.
std::vector<std::string> ReadTrackLines(const std::string& path, const ClipInfo& info,
                                        bool persistent, std::uint64_t fileKey);

// The persistent track states of a clip as vantrel track computes them:
// the states of frames 0 to the last of --frames, tracked persistently
// whatever Track Mode says, with the header vantrel track writes (frame
// size, settings key, the clip's frame rate). Writes nothing; notes on the
// source go to standard error.
struct TrackedClip {
    TrackFileHeader header;
    std::vector<TrackFrame> frames;  // frames 0..last, in order
    std::int64_t first = 0;          // first frame of --frames
};
TrackedClip TrackClip(const std::string& input, const CommandOptions& options);

// Throws InputError when a frame of the range lies beyond the plug-in's
// 32-bit time at the clip's rate, before anything is rendered.
void CheckTimeRange(const ClipInfo& info, const FrameRange& range, const std::string& clipName);

// Throws InputError when one of the output names is one of the source's
// files (the same device and inode, whatever the name).
void CheckNotInput(const ClipSource& source, const std::vector<std::string>& outputNames);

// True when the plug-in steps a history through the clip's frames itself:
// persistent tracks whose states no track file gives, or a background that
// Background mode learns (no Clean Plate given).
bool StepsHistory(const RenderSettings& settings, bool trackStatesGiven, bool plateGiven);

// Renders the clip's frames (--frames) through the plug-in into `out`, with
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
void RenderClip(PluginHost& plugin, ClipSource& source, const MediaPath& out,
                const CommandOptions& options, int framesBack, bool steppedHistory = false,
                const RenderSettings* settings = nullptr);

}  // namespace vantrel::cli
