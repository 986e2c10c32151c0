// Detection of the current frame followed, when wanted, by tracking against
// a fresh detection of the previous frame: the one operation that both the
// frame pipeline and the renderer's blob export call, so the blob lists they
// see can never differ.
//
// Tracking runs when a previous frame is given, Show Mask is off, and Track
// IDs is on or Jitter Smoothing is above 0. The previous frame is then
// detected with no frame before it (its Motion mode finds nothing at a normal
// threshold), so previous ids are plain list positions. Motion mode reads the
// previous frame in the current detection whatever the tracking settings.
//
// Memory: the current result (owned by the caller) plus, while tracking
// runs, a second DetectionResult and the detection scratch for the previous
// frame, released before returning. Cost: one DetectBlobs, or two plus
// TrackBlobs.
#pragma once

#include "core/frame_types.h"
#include "core/render_settings.h"
#include "core/detection_result.h"

namespace vantrel {

// True when the settings ask for tracking at all: Track IDs on or Jitter
// Smoothing above 0, and Show Mask off.
bool ShouldTrackBlobs(const RenderSettings& settings);

// Fills result for frame, then tracks it against previousFrame (may be null)
// when ShouldTrackBlobs. Memory exhaustion propagates as std::bad_alloc.
void DetectAndTrackBlobs(const FrameBuffer& frame, const FrameBuffer* previousFrame,
                         const RenderSettings& settings, DetectionResult& result);

}  // namespace vantrel
