// Detection of the current frame followed, when wanted, by tracking: the one
// operation that both the frame pipeline and the renderer's blob export
// call, so the blob lists they see can never differ.
//
// Tracking runs when Show Mask is off and Track IDs is on or Jitter
// Smoothing is above 0. Frame To Frame tracks against a fresh detection of
// the previous frame (when one is given), detected with no frame before it
// (its Motion mode finds nothing at a normal threshold), so previous ids are
// plain list positions. Persistent steps the previous frame's track state
// (detect/persistent_tracks.h), which the caller computes by a forward pass
// with NextTrackFrame, with this frame's blobs and applies the result;
// without a previous state the frame is tracked as the first of its clip. Motion mode reads the
// previous frame in the current detection whatever the tracking settings.
//
// Memory: the current result (owned by the caller) plus, while tracking
// runs, a second DetectionResult and the detection scratch for the previous
// frame, released before returning. Cost: one DetectBlobs, or two plus
// TrackBlobs.
#pragma once

#include "core/choices.h"
#include "core/detection_result.h"
#include "core/frame_types.h"
#include "core/render_settings.h"
#include "detect/background_model.h"
#include "detect/persistent_tracks.h"

namespace vantrel {

// True when the settings ask for tracking at all: Track IDs on or Jitter
// Smoothing above 0, and Show Mask off.
inline bool ShouldTrackBlobs(const RenderSettings& settings) {
    return !settings.showMask && (settings.trackIds || settings.jitterSmoothing > 0.0f);
}

// True when the settings track persistently: ShouldTrackBlobs and Track
// Mode Persistent. Only then does a frame depend on more than itself and
// the frame before it.
inline bool TracksPersistently(const RenderSettings& settings) {
    return ShouldTrackBlobs(settings) && settings.trackMode == kTrackPersistent;
}

// The tracker's settings from the render settings (Max Move, Lost Frames,
// Confirm Frames, Prediction, Jitter Smoothing).
TrackerSettings MakeTrackerSettings(const RenderSettings& settings);

// The track state of a frame from the state of the frame before it (an
// empty TrackFrame for the first frame of a clip): the frame is detected
// (Motion mode against previousFrame, which may be null) and stepped.
// Memory exhaustion propagates as std::bad_alloc.
// background (may be null) is the model the frame is detected against in
// Background mode (detect/background_model.h).
TrackFrame NextTrackFrame(const TrackFrame& previousState, const FrameBuffer& frame,
                          const FrameBuffer* previousFrame, const RenderSettings& settings,
                          const BackgroundModel* background = nullptr);

// Fills result for frame, then tracks it when ShouldTrackBlobs: Frame To
// Frame against previousFrame (may be null); Persistent from
// previousTrackState, the state of the frame before (null: this frame is
// the first of its clip), writing this frame's state to trackStateOut when
// given. sample (may be null) is this frame's background sample
// (BuildDetectionMaps). Memory exhaustion propagates as std::bad_alloc.
void DetectAndTrackBlobs(const FrameBuffer& frame, const FrameBuffer* previousFrame,
                         const RenderSettings& settings, DetectionResult& result,
                         const TrackFrame* previousTrackState = nullptr,
                         TrackFrame* trackStateOut = nullptr,
                         const BackgroundModel* background = nullptr,
                         BackgroundSample* sample = nullptr);

}  // namespace vantrel
