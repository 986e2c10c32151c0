// vantrel suggest: which preset suits a clip, judged without labels.
//
// Every preset (the installed ones and one's own) runs over the clip's
// frames (--frames; the first 300 by default) through the loaded plug-in,
// tracked persistently so that the same object keeps one id, and its blob
// lists are scored by what a user would call garbage, with no ground truth:
//
//   - frame-sized blobs: frames with a blob over a quarter of the frame (the
//     background cut as one region, a light step);
//   - empty frames: frames with no blob at all while something moves in
//     them (every empty frame when nothing is known to move);
//   - short tracks: ids seen on fewer than 5 frames (noise, flicker, churn);
//   - id churn: ids beyond the objects a frame holds on average, per 100
//     frames (a clip with five objects in view needs five ids);
//   - still tracks: ids that never move by half their own box diagonal (nor
//     by 1 % of the frame's): pieces of the background rather than objects;
//   - motion agreement: how well the boxes agree with what moves in the clip
//     (the blobs of one plain Motion pass, frames n - 2 .. n + 2): the F1 of
//     boxes that overlap a moving region and moving regions covered by a
//     box (intersection over union at least 0.1); a clip where nothing
//     moves leaves it out.
//
// The score is the product of (1 - each fraction), with churn as
// 1 / (1 + churn / 40), still tracks weighing 0.8 and motion agreement as
// 0.2 + 0.8 F1: 1 for steady tracks
// of moving objects, 0 for a frame-sized box on every frame or nothing
// found. The ranking prints with the reason that costs each preset most;
// --write NAME saves the winner as a preset of one's own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/detection_result.h"
#include "vantrel/common/command_line.h"
#include "vantrel/common/command_options.h"

namespace vantrel::cli {

// What the label-free score reads of a pass: per frame, its shown blobs.
struct ClipMeasures {
    std::int64_t frames = 0;           // frames measured
    std::int64_t frameSized = 0;       // frames with a blob over a quarter of the frame
    std::int64_t empty = 0;            // frames with no blob (where something moves)
    std::int64_t blobs = 0;            // shown blobs over all frames
    std::int64_t tracks = 0;           // distinct ids
    std::int64_t shortTracks = 0;      // ids seen on fewer than kShortTrackFrames frames
    std::int64_t stillTracks = 0;      // ids whose centre never moved half their size
    std::int64_t medianTrackFrames = 0;  // frames the median id is seen on
    double motionAgreement = -1.0;     // 0..1 (MotionAgreement); below 0: nothing moves
};

inline constexpr std::int64_t kShortTrackFrames = 5;

// Measures one pass: frames[k] are the shown blobs of the k-th frame (ids
// are persistent track ids) of a width x height clip; moving, when given,
// the moving regions of the same frames (an empty frame counts only where
// something moves).
ClipMeasures MeasureClip(const std::vector<std::vector<Blob>>& frames, std::int32_t width,
                         std::int32_t height,
                         const std::vector<std::vector<Blob>>* moving = nullptr);

// The F1 of a pass's boxes against the moving regions of a plain Motion
// pass over the same frames (see above); -1 when no region moves.
double MotionAgreement(const std::vector<std::vector<Blob>>& frames,
                       const std::vector<std::vector<Blob>>& moving);

struct ClipScore {
    double score = 0.0;  // 0..1, higher is better
    std::string reason;  // one line: what costs most, or why it does well
};

ClipScore ScoreClip(const ClipMeasures& measures);

Command AddSuggestCommand(CLI::App& app);

// vantrel suggest INPUT: the presets ranked on the clip; with writeName,
// the winner saved as that preset of one's own.
int RunSuggest(const std::string& input, const CommandOptions& options,
               const std::string& writeName);

}  // namespace vantrel::cli
