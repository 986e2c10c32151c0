// Multi-object tracking measures: CLEAR-MOT accuracy (MOTA) with its
// identity switches, and the identity measure IDF1.
//
// Per frame, true objects and tracker hypotheses are paired when their
// centres lie within the scene's match radius (points) or their boxes
// overlap by at least a least intersection over union (boxes): pairs kept from the previous
// frame first (as CLEAR-MOT prescribes), then a minimum-distance assignment
// of the rest. An identity switch is a true object paired with another
// hypothesis id than the one it was last paired with. MOTA = 1 - (misses +
// false positives + switches) / true objects over all frames.
// IDF1 pairs each true identity with at most one hypothesis id for the whole
// clip, maximising the frames on which the two lie within the radius
// (IDTP); IDF1 = 2 IDTP / (true objects + hypotheses over all frames).
//
// Memory: O(true ids x hypothesis ids) counts for IDF1. Cost: one small
// assignment per frame and one for the whole clip.
#pragma once

#include <cstdint>
#include <vector>

namespace vantrel::track_eval {

struct Point {
    std::int32_t id = 0;  // identity (true) or track id (hypothesis)
    float x = 0.0f;       // frame pixels
    float y = 0.0f;
};

struct FrameObservations {
    std::vector<Point> truth;
    std::vector<Point> hypotheses;
};

struct Box {
    std::int32_t id = 0;  // identity (true) or track id (hypothesis)
    float x0 = 0.0f;      // frame pixels; x1, y1 one past the last pixel
    float y0 = 0.0f;
    float x1 = 0.0f;
    float y1 = 0.0f;
};

struct FrameBoxes {
    std::vector<Box> truth;
    std::vector<Box> hypotheses;
};

struct MotResult {
    std::int64_t trueObjects = 0;     // true objects summed over frames
    std::int64_t hypotheses = 0;      // hypotheses summed over frames
    std::int64_t misses = 0;          // true objects left unpaired
    std::int64_t falsePositives = 0;  // hypotheses left unpaired
    std::int64_t idSwitches = 0;
    double mota = 0.0;
    double idf1 = 0.0;
};

MotResult EvaluateTracking(const std::vector<FrameObservations>& frames, float matchRadius);
MotResult EvaluateTracking(const std::vector<FrameBoxes>& frames, float minOverlap);

// Intersection over union of two boxes (0 when they do not meet).
float BoxOverlap(const Box& a, const Box& b);

}  // namespace vantrel::track_eval
