// The blobs and track commands: one forward detection pass over a clip,
// written as the blob list of every frame (vantrel blobs) or as the track
// file of its persistent track states (vantrel track).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "detect/track_file.h"
#include "vantrel/common/command_line.h"
#include "vantrel/common/command_options.h"

namespace vantrel::cli {

// The blobs and track commands with their options.
Command AddBlobsCommand(CLI::App& app);
Command AddTrackCommand(CLI::App& app);

// vantrel blobs: the blob list of every frame of --frames, as JSON or CSV,
// to -o FILE or standard output.
int RunBlobs(const std::string& input, const CommandOptions& options);

// vantrel track: the persistent track state of every frame from the first
// (to the last of --frames) as a track file (detect/track_file.h), to -o
// FILE or standard output, tracked persistently whatever Track Mode says.
int RunTrack(const std::string& input, const CommandOptions& options);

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

}  // namespace vantrel::cli
