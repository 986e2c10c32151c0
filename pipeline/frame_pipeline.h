// The per-frame driver.
//
// RunFramePipeline runs detection, optional tracking, and then either the
// mask view or the compositing base followed by region effects, connection
// lines, blob graphics, labels and HUD extras, in that fixed order, drawing
// into the working frame in place. It knows nothing of the host or of bit
// depths. Per-call storage (detection results, the region-effect snapshot)
// is owned by RAII containers and released on every exit; memory exhaustion
// propagates to the caller as std::bad_alloc.
//
// Determinism: the same frames and settings give the same bytes. No stage
// keeps state between calls, per-blob variation comes from the integer
// hashes of raster/hash.h, and float arithmetic is single precision built
// without contraction. std::sin, std::cos, std::atan2 and their kin (arcs,
// rotated shapes, hatch angles, arrow and vector heads, Hue Rotate) come
// from the platform's maths library; the Windows build's renders are
// compared byte for byte with Linux's (tests/windows), so a difference there
// fails a test.
//
// Memory: two DetectionResults (the second only while tracking runs) and,
// only when a region effect is on, one snapshot of height * rowBytes bytes.
#pragma once

#include "core/frame_types.h"
#include "core/numeric.h"  // ColorChannelToByte, the byte of the Solid Color base
#include "core/render_settings.h"
#include "detect/persistent_tracks.h"

namespace vantrel {

// previousFrame and timeShiftFrame may be null. previousTrackState is the
// persistent track state of the frame before (detect/detect_and_track.h),
// read only when the settings track persistently (null: this frame is the
// first of its clip); this frame's state goes to trackStateOut when given.
void RunFramePipeline(FrameBuffer& frame, const FrameBuffer* previousFrame,
                      const FrameBuffer* timeShiftFrame, const RenderSettings& settings,
                      const TrackFrame* previousTrackState = nullptr,
                      TrackFrame* trackStateOut = nullptr);

// The Render Graphics On base: Original, Transparent or Solid Color.
void ApplyCompositingBase(FrameBuffer& frame, const RenderSettings& settings);

}  // namespace vantrel
