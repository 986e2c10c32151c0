// What every command checks before it reads a clip: the frame rate
// (--fps), the frame range (--frames), the depth (--depth), the plug-in's
// time range, and that no output overwrites the input.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "vantrel/common/command_options.h"
#include "vantrel/media/clip.h"
#include "vantrel/media/frame.h"
#include "vantrel/media/video_io.h"

namespace vantrel::cli {

struct FrameRange {
    std::int64_t first = 0;   // first clip index
    std::int64_t last = 0;    // last clip index, inclusive
    bool lastIsExact = true;  // false: up to the clip's end, whose position is estimated
    bool given = false;       // --frames was given
};

// --max-pixels as given ("" leaves the limit as it is), applied before
// any clip is opened.
void ApplyMaxPixels(const std::string& text);

// --fps: "30", "29.97" (taken as 30000/1001), "30000/1001"; "" gives 30.
Rate ParseRate(const std::string& text);
std::string RateText(Rate rate);

// --frames FIRST:LAST (also N, FIRST: and :LAST) against the clip's length.
FrameRange ParseFrames(const std::string& text, const ClipInfo& info, const std::string& clipName);

Depth ChosenDepth(const CommandOptions& options, Depth own);

// Throws InputError when a frame of the range lies beyond the plug-in's
// 32-bit time at the clip's rate, before anything is rendered.
void CheckTimeRange(const ClipInfo& info, const FrameRange& range, const std::string& clipName);

// Throws InputError when one of the output names is one of the source's
// files (the same device and inode, whatever the name).
void CheckNotInput(const ClipSource& source, const std::vector<std::string>& outputNames);

// Notes the source's files as inputs of this run (NoteInputFile), so that
// no output of any kind replaces one.
void NoteClipFiles(const ClipSource& source);

// A clip opened for a command: its source, and what the command line asks
// of it.
struct OpenedClip {
    std::unique_ptr<ClipSource> source;
    FrameRange range;         // --frames against the clip's length
    Depth depth = Depth::k8;  // --depth, else the clip's own

    const ClipInfo& Info() const { return source->Info(); }
};

// Opens INPUT as every command opens a clip: its name read as an image,
// a sequence or a video, --fps (refused for a video, which keeps its own
// rate), the source itself (--strict), --frames against its length, --depth,
// and the plug-in's time range. Messages name the clip `name` ("" for
// INPUT as given). Throws InputError.
OpenedClip OpenClip(const std::string& input, const CommandOptions& options,
                    const std::string& name = "");

// The built-in demo scene of frameCount frames, opened the same way.
OpenedClip OpenDemoClip(std::int64_t frameCount, const CommandOptions& options);

}  // namespace vantrel::cli
