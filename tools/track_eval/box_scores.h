// Box truth and box hypotheses in files, and their tracking scores.
//
// Truth (written by tools/detection_eval/make_scenes.py, or boxed by hand):
//   {"frames": {"N": {"objects": [{"id": 1, "box": [x0, y0, x1, y1]}],
//                     "ignore": [[x0, y0, x1, y1]]}}}
// Only the frames listed are scored (a hand-boxed clip lists a sample).
// Hypotheses (what a tracker showed):
//   {"frames": {"N": [[id, x0, y0, x1, y1], ...]}}
// Boxes in pixels, x1 and y1 one past the last pixel.
//
// A hypothesis and a true object pair when their boxes overlap by at least
// kMinOverlap (intersection over union). A hypothesis that pairs with no
// true object of its frame and whose centre lies in an ignore box counts
// neither way (an object mostly hidden or cut by the frame edge).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tools/track_eval/mot_metrics.h"

namespace vantrel::track_eval {

inline constexpr float kMinOverlap = 0.3f;

struct TruthFrame {
    std::vector<Box> objects;
    std::vector<Box> ignore;
};

using Truth = std::map<std::int64_t, TruthFrame>;             // frame index -> truth
using Hypotheses = std::map<std::int64_t, std::vector<Box>>;  // frame index -> boxes

// Errors are returned in *error (empty on success).
Truth ReadTruth(const std::string& path, std::string* error);
Hypotheses ReadHypotheses(const std::string& path, std::string* error);
std::string HypothesesJson(const Hypotheses& hypotheses);

struct BoxScores {
    MotResult mot;
    double precision = 0.0;  // paired hypotheses / hypotheses
    double recall = 0.0;     // paired true objects / true objects
};

BoxScores ScoreBoxes(const Truth& truth, const Hypotheses& hypotheses);

// {"mota":..,"idf1":..,"idSwitches":..,"precision":..,"recall":..,...}
std::string ScoresJson(const BoxScores& scores);

}  // namespace vantrel::track_eval
