// Persistent tracking: identities that stay with their object for a whole
// clip, through short occlusions, by a forward pass over the frames.
//
// The track state of frame n is a pure function of the settings and of the
// blob lists of frames 0..n: StepTracks takes the state of frame n - 1 (or
// an empty state before the first frame) and the detection of frame n and
// returns the state of frame n. Nothing else is kept, so a caller that
// caches states by frame can resume from any cached frame and get the same
// bytes as a sequential pass.
//
// Algorithm, per frame:
//   - predict: every track's centroid moves by its velocity (Constant
//     Velocity) or stays (Off); its box moves with it;
//   - match: minimum total cost assignment (detect/assignment.h) between
//     tracks and blobs, cost the distance from the predicted centroid to the
//     blob's centroid, gated by Max Move (percent of the frame diagonal per
//     frame step; half a step wider per frame a lost track has not been
//     seen, twice the step at most; a tentative track's gate is also at most
//     twice its box diagonal); the gating graph is split into independent
//     clusters first;
//   - update: a matched track's centroid and box move from the prediction
//     toward the blob by the gain 1 - smoothing / 2 (smoothing 0..1 from
//     Jitter Smoothing), and its velocity by half the residual; a tentative
//     track seen Confirm Frames frames in a row is confirmed and numbered
//     (ids in order of confirmation, never reused); an unmatched tentative
//     track ends; an unmatched confirmed track becomes lost and coasts on
//     its prediction for up to Lost Frames frames, and takes its own id back
//     when a blob matches it again; every unmatched blob starts a tentative
//     track.
//
// Honest Coasting: a matched track keeps its recent speed (the length of
// each frame's centroid step, averaged with gain 1/2). Each unseen frame a
// lost track's velocity is damped by kCoastDamping and capped at that
// speed; the track ends when the centroid it coasts to leaves the frame,
// and its box is shifted back inside the frame. So a track lost at the
// edge of a road neither shoots across the picture nor hangs outside it.
//
// Appearance Weight w: a candidate's cost is its distance plus w times the
// gate times the appearance mismatch 0..1, the mean of the colour distance
// (Euclidean in 0..255 RGB over its largest value 255 sqrt 3) and one less
// the smaller-to-larger area ratio; the gate itself is by distance alone.
//
// Memory: one Track (about 72 bytes) per live track per frame. Cost per
// frame: the gating tests (tracks x blobs distance checks) plus one
// assignment per cluster, O(k^3) for a cluster of k.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "core/detection_result.h"

namespace vantrel {

enum class TrackStatus : std::uint8_t {
    kTentative,  // seen, not yet for Confirm Frames frames in a row; not shown
    kConfirmed,  // matched in this frame; shown with its id
    kLost,       // not matched in this frame; coasting on its prediction, not shown
};

struct Track {
    std::int32_t id = -1;                          // -1 until confirmed, then 0, 1, ...
    TrackStatus status = TrackStatus::kTentative;  // see TrackStatus
    std::int32_t age = 0;     // frames since the track was first seen (0 on that frame)
    std::int32_t streak = 0;  // consecutive frames matched, up to this one
    std::int32_t misses = 0;  // consecutive frames unmatched, up to this one
    float cx = 0.0f;          // filtered centroid x, frame pixels
    float cy = 0.0f;          // filtered centroid y, frame pixels
    float vx = 0.0f;          // filtered velocity, pixels per frame step
    float vy = 0.0f;          // filtered velocity, pixels per frame step
    float left = 0.0f;        // filtered box, frame pixels (edges as Blob's x0..y1)
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
    std::int32_t area = 0;     // area of the last matched blob, frame pixels
    std::int32_t blob = -1;    // index in this frame's blob list of the matched blob, or -1
    std::uint8_t newborn = 0;  // 1 on the frame the track is confirmed, unless it was first
                               // seen on the clip's first frame (nothing before to be born from)
    // Kept only under the rules that read them (0 otherwise):
    float speed = 0.0f;  // Honest Coasting: recent matched speed, pixels per frame step
    float red = 0.0f;    // Appearance Weight: mean colour of the last matched blob, 0..255
    float green = 0.0f;
    float blue = 0.0f;
};

struct TrackFrame {
    std::int32_t steps = 0;     // frames stepped so far: 0 before the first frame of a clip
    std::int32_t nextId = 0;    // the id the next confirmed track takes
    std::vector<Track> tracks;  // live tracks in creation order
};

// The persistent track states of the frames before the current one, oldest
// first: with n the current frame, frames[i] is the state of frame
// n - frames.size() + i, so frames.back() is the previous frame's. Empty for
// the first frame of a clip (or when nothing before is wanted).
struct TrackHistory {
    std::span<const TrackFrame* const> frames;

    const TrackFrame* Previous() const { return frames.empty() ? nullptr : frames.back(); }
};

enum class TrackPrediction : std::uint8_t { kOff, kConstantVelocity };

struct TrackerSettings {
    float maxMovePercent = 10.0f;    // gate: percent of the frame diagonal per frame step
    std::int32_t lostFrames = 10;    // frames a lost track is kept before it ends
    std::int32_t confirmFrames = 2;  // consecutive frames before a track is shown
    TrackPrediction prediction = TrackPrediction::kConstantVelocity;
    float smoothing = 0.0f;  // 0..1: how much of the prediction a matched track keeps, halved
    bool honestCoasting = false;    // lost tracks slow, keep to their matched speed and the frame
    float appearanceWeight = 0.0f;  // 0..1: share of the gate a full appearance mismatch costs
};

// Where a track's centroid is looked for in the next frame (its prediction),
// frame pixels.
struct TrackPoint {
    float x = 0.0f;
    float y = 0.0f;
};

// The predicted centroids of the tracks confirmed and matched in state, in
// track order: where the next frame's blobs of those tracks are expected.
std::vector<TrackPoint> ConfirmedPredictions(const TrackFrame& state,
                                             const TrackerSettings& settings);

// The state of the next frame from the state of the previous one (empty
// before the first frame) and the next frame's blobs. frameWidth and
// frameHeight set the gate's diagonal. Memory exhaustion propagates as
// std::bad_alloc; no other failure.
TrackFrame StepTracks(const TrackFrame& previous, const std::vector<Blob>& blobs,
                      std::int32_t frameWidth, std::int32_t frameHeight,
                      const TrackerSettings& settings);

// Rewrites detection for drawing from its frame's track state (which must
// come from this very detection): a blob of a confirmed track takes the
// track's filtered centroid, box (rounded), velocity and newborn flag, and
// with trackIds its id; blobs of tentative tracks are dropped. With trackIds
// the list is sorted by track id; without, it keeps detection order and ids
// are list positions. Each shown blob keeps its detection label, so the
// label map is left as it is (cells of dropped blobs name no shown blob).
void ApplyTracks(const TrackFrame& state, DetectionResult& detection, bool trackIds = true);

// The tracks whose blobs ApplyTracks shows (confirmed and matched in this
// frame), in the order it lists them.
std::vector<const Track*> ShownTracks(const TrackFrame& state, bool trackIds = true);

// The blobs ApplyTracks shows for this state, made from the state alone (an
// earlier frame whose detection is gone): the same ids, order, boxes,
// centroids, velocities, areas and newborn flags; their label is -1, as they
// have no cells in any label map.
std::vector<Blob> BlobsOfState(const TrackFrame& state, bool trackIds = true);

// A blob drawn from a track alone: its filtered box (rounded) and centroid,
// velocity, area and newborn flag, the given id, label -1 (no cells).
Blob BlobOfTrack(const Track& track, std::int32_t id);

}  // namespace vantrel
