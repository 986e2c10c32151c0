// Trails: behind every tracked blob a line through the centres its track had
// in the frames before.
//
// A trail at frame n is a function of the persistent track states of frames
// n - Trail Length .. n alone (the history the frame pipeline is given), so
// a frame rendered on its own shows exactly the trail of a sequential
// render. Trails need Track IDs and Track Mode Persistent: Frame To Frame
// ids are list positions, which name no object across frames.
//
// Points: the centre of the blob's track (the same id) in each earlier
// frame m with m a multiple of Trail Every (counted from the clip's first
// frame, so the kept points do not crawl along the trail as frames advance),
// then the blob's own centre. Frames where the track did not exist yet
// leave no point. With Catmull-Rom smoothing each span between kept points
// is a uniform Catmull-Rom curve (end tangents from the repeated end point),
// cut into pieces of about 3 pixels (at most 16 per span); Off joins the
// points straight.
//
// Opacity: a point age a frames old (0 at the head) has
// 1 - Trail Fade / 100 x (a / Trail Length)^Trail Fade Curve, times the
// overlay opacity and the blob's own fade; colour Trail Color, or its track
// colour under Color By Track. Each trail is one shape: its pieces'
// antialiased coverage (the capsule rule of raster/primitives.h,
// clamp(halfWidth - distance + 0.5, 0, 1)) times their opacity is combined
// by maximum over the trail's bounding box and blended once, so joints and
// crossings of one trail do not darken; trails of different blobs blend
// over each other in list order.
//
// Memory: the trail's points and one float per pixel of its bounding box
// (reused for every trail of the frame, released on return). Cost: per
// trail the history lookups (states x tracks) plus, per piece, the pixels
// of its box.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/detection_result.h"
#include "core/frame_types.h"
#include "core/render_settings.h"
#include "detect/detect_and_track.h"
#include "detect/persistent_tracks.h"

namespace vantrel {

inline constexpr std::int32_t kMaxTrailReach = 500;  // frames

// True when trails are on and can be drawn: Enable Trails, Track IDs and
// persistent tracking.
inline bool TrailsWanted(const RenderSettings& settings) {
    return settings.enableTrails && settings.trackIds && TracksPersistently(settings);
}

// Frames back a trail reaches: Trail Length limited to 1..500.
inline std::int32_t TrailReach(const RenderSettings& settings) {
    return std::clamp<std::int32_t>(settings.trailLength, 1, kMaxTrailReach);
}

// One kept point of a trail: where, and how many frames old.
struct TrailPoint {
    float x = 0.0f;
    float y = 0.0f;
    float age = 0.0f;  // frames before the current one (0: the head)
};

// The kept points of the trail of the blob with this track id, tail first,
// head last. frameIndex is the current frame's index.
std::vector<TrailPoint> CollectTrailPoints(const TrackHistory& history, const Blob& blob,
                                           std::int32_t frameIndex,
                                           const RenderSettings& settings);

// The points the trail is drawn through: the kept points, or the
// Catmull-Rom curve through them.
std::vector<TrailPoint> SmoothTrail(const std::vector<TrailPoint>& points,
                                    std::int32_t smoothing);

// Opacity of a trail point age frames old, before the overlay and fades.
float TrailPointOpacity(float age, const RenderSettings& settings);

// The stage entry: draws the trail of every blob of `shown` (the frame's
// blob list with its fades).
void DrawTrails(FrameBuffer& frame, const TrackHistory& history, const DetectionResult& shown,
                const RenderSettings& settings);

}  // namespace vantrel
