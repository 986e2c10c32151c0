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
// Looks built on persistent tracks: after the region effects, the blob list
// takes its Fade In opacities and the coasting boxes of lost tracks still
// fading out (detect/track_fades.h), so region effects see only detected
// blobs while every HUD layer fades; trails are drawn under the connection
// lines; the labels get the blob lists of earlier frames, made from their
// states, for Avoid Overlaps.
//
// Memory: two DetectionResults (the second only while tracking runs) and,
// only when a region effect is on, one snapshot of height * rowBytes bytes;
// with Avoid Overlaps a blob list per remembered frame.
#pragma once

#include <algorithm>

#include "annotate/labels.h"
#include "blobgfx/trails.h"
#include "core/detection_result.h"
#include "core/frame_types.h"
#include "core/numeric.h"  // ColorChannelToByte, the byte of the Solid Color base
#include "core/render_settings.h"
#include "detect/background_model.h"
#include "detect/persistent_tracks.h"

namespace vantrel {

// previousFrame and timeShiftFrame may be null. history holds the
// persistent track states of the frames before this one (oldest first; see
// TrackHistoryWanted for how many), read only when the settings track
// persistently: its last entry is the state this frame steps from (none:
// this frame is the first of its clip), the entries before it feed trails
// and label memory. This frame's state goes to trackStateOut when given.
// background (may be null) is the model Background mode detects against.
void RunFramePipeline(FrameBuffer& frame, const FrameBuffer* previousFrame,
                      const FrameBuffer* timeShiftFrame, const RenderSettings& settings,
                      TrackHistory history = {}, TrackFrame* trackStateOut = nullptr,
                      const BackgroundModel* background = nullptr);

// What a caller takes from the pipeline besides the drawn frame.
struct FrameOutputs {
    TrackFrame* trackState = nullptr;      // this frame's persistent state, when tracking so
    DetectionResult* detection = nullptr;  // its blobs as detection and tracking left them
                                           // (before fades and coasting boxes are added)
    bool detectOnly = false;               // true: the frame is left as it is; only the
                                           // outputs above are made
    // The frame's background sample, taken before anything is drawn, when
    // the caller learns the frame: detection cuts it instead of sampling
    // again and leaves its distances in it for learning.
    BackgroundSample* backgroundSample = nullptr;
};

// The same with every output in one record: RunFramePipeline above is this
// with outputs {trackStateOut}.
void RunFramePipeline(FrameBuffer& frame, const FrameBuffer* previousFrame,
                      const FrameBuffer* timeShiftFrame, const RenderSettings& settings,
                      TrackHistory history, const BackgroundModel* background,
                      const FrameOutputs& outputs);

// How many states of the frames before the current one RunFramePipeline
// reads: 0 unless the settings track persistently, else 1 (the state to
// step from), or Trail Length with trails on, or the label memory with
// Avoid Overlaps on, whichever is most. Fewer are accepted at the start of
// a clip; a caller that gives fewer elsewhere gets shorter trails.
inline std::int32_t TrackHistoryWanted(const RenderSettings& settings) {
    if (!TracksPersistently(settings)) return 0;
    std::int32_t wanted = 1;
    if (TrailsWanted(settings)) wanted = std::max(wanted, TrailReach(settings));
    if (settings.avoidOverlaps && settings.enableLabels) {
        wanted = std::max(wanted, kLabelMemoryFrames);
    }
    return wanted;
}

// The Render Graphics On base: Original, Transparent or Solid Color.
void ApplyCompositingBase(FrameBuffer& frame, const RenderSettings& settings);

}  // namespace vantrel
