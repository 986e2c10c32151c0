// Runs detection and tracking over a ground-truth scene and collects what
// the tracker showed per frame, for the tracking measures.
#pragma once

#include <vector>

#include "core/render_settings.h"
#include "detect/persistent_tracks.h"
#include "tools/track_eval/mot_metrics.h"
#include "tools/track_eval/track_scenes.h"

namespace vantrel::track_eval {

// Detection settings the scenes are made for: Luma Bright over black, Track
// IDs on.
RenderSettings SceneDetectionSettings();

// Today's frame-to-frame tracking: each frame against a fresh detection of
// the frame before it.
std::vector<FrameObservations> RunFrameToFrame(Scene& scene, const RenderSettings& settings);

// Persistent tracking: one forward pass of StepTracks.
std::vector<FrameObservations> RunPersistent(Scene& scene, const RenderSettings& settings,
                                             const TrackerSettings& tracker);

}  // namespace vantrel::track_eval
