#include "pipeline/frame_pipeline.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#include "annotate/hud_extras.h"
#include "annotate/labels.h"
#include "blobgfx/blob_graphics.h"
#include "blobgfx/trails.h"
#include "connect/connections.h"
#include "core/detection_result.h"
#include "detect/detect_and_track.h"
#include "detect/mask_view.h"
#include "detect/track_fades.h"
#include "regionfx/region_effects.h"

namespace vantrel {

void ApplyCompositingBase(FrameBuffer& frame, const RenderSettings& settings) {
    if (!HasPixels(frame)) return;
    const std::size_t rowBytes = static_cast<std::size_t>(frame.rowBytes);
    switch (settings.renderGraphicsOn) {
        case kGraphicsOnTransparent:
            for (std::int32_t y = 0; y < frame.height; ++y) {
                std::uint8_t* p = frame.data + static_cast<std::size_t>(y) * rowBytes;
                for (std::int32_t x = 0; x < frame.width; ++x) p[4 * x + kAlpha] = 0;
            }
            break;
        case kGraphicsOnSolidColor: {
            const std::uint8_t pixel[4] = {255, ColorChannelToByte(settings.backgroundColor.r),
                                           ColorChannelToByte(settings.backgroundColor.g),
                                           ColorChannelToByte(settings.backgroundColor.b)};
            for (std::int32_t y = 0; y < frame.height; ++y) {
                std::uint8_t* p = frame.data + static_cast<std::size_t>(y) * rowBytes;
                for (std::int32_t x = 0; x < frame.width; ++x) std::memcpy(p + 4 * x, pixel, 4);
            }
            break;
        }
        case kGraphicsOnOriginal:
        default:
            break;
    }
}

void RunFramePipeline(FrameBuffer& frame, const FrameBuffer* previousFrame,
                      const FrameBuffer* timeShiftFrame, const RenderSettings& settings,
                      TrackHistory history, TrackFrame* trackStateOut,
                      const BackgroundModel* background) {
    RunFramePipeline(frame, previousFrame, timeShiftFrame, settings, history, background,
                     FrameOutputs{trackStateOut});
}

void RunFramePipeline(FrameBuffer& frame, const FrameBuffer* previousFrame,
                      const FrameBuffer* timeShiftFrame, const RenderSettings& settings,
                      TrackHistory history, const BackgroundModel* background,
                      const FrameOutputs& outputs) {
    // Blobs of the current frame (Motion compares it with the previous
    // frame), then, when tracking is wanted, matched against the previous
    // frame's own detection. Tracking never runs with Show Mask on.
    const bool persistent = TracksPersistently(settings);
    TrackFrame* const trackStateOut = outputs.trackState;
    DetectionResult current;
    TrackFrame state;
    DetectAndTrackBlobs(frame, previousFrame, settings, current, history.Previous(),
                        persistent ? &state : nullptr, background, outputs.backgroundSample);
    if (outputs.detection != nullptr) *outputs.detection = current;
    if (outputs.detectOnly) {
        if (persistent && trackStateOut != nullptr) *trackStateOut = std::move(state);
        return;
    }

    // Show Mask draws the detection mask in place of the frame and nothing
    // else: no base, no region effects, no HUD.
    if (settings.showMask) {
        RenderMaskView(current, frame);
        if (persistent && trackStateOut != nullptr) *trackStateOut = std::move(state);
        return;
    }

    // The Render Graphics On base (Original, Transparent or Solid Color)
    // comes first: everything after draws over it.
    ApplyCompositingBase(frame, settings);

    // Region effects read a snapshot of the composed base, so that each
    // blob's effect sees the base and not the effects of blobs before it.
    if (settings.regionFxMode != kRegionOff) {
        FrameBuffer source = frame;
        source.data = nullptr;  // no pixels unless the copy below is made
        std::vector<std::uint8_t> snapshot;
        if (HasPixels(frame) && frame.rowBytes > 0) {
            const std::size_t bytes =
                static_cast<std::size_t>(frame.height) * static_cast<std::size_t>(frame.rowBytes);
            snapshot.assign(frame.data, frame.data + bytes);
            source.data = snapshot.data();
        }
        ApplyRegionEffects(frame, source, timeShiftFrame, current, settings);
    }

    // Fades and trails follow the tracks; the labels remember the sides
    // they took in the frames before.
    std::vector<std::vector<Blob>> earlierShown;
    if (persistent) {
        ApplyTrackFades(state, current.blobs, settings);
        if (TrailsWanted(settings)) DrawTrails(frame, history, current, settings);
        if (settings.avoidOverlaps && settings.enableLabels) {
            const std::size_t n = history.frames.size();
            const std::size_t remembered =
                std::min(n, static_cast<std::size_t>(kLabelMemoryFrames));
            for (std::size_t i = n - remembered; i < n; ++i) {
                earlierShown.push_back(ShownBlobsOfState(*history.frames[i], settings));
            }
        }
    }

    // The HUD in its fixed order, each layer over the ones before:
    // connection lines, blob graphics, labels, HUD extras.
    DrawConnections(frame, current, settings);
    DrawBlobGraphics(frame, current, settings);
    DrawLabels(frame, current, settings, earlierShown);
    DrawHudExtras(frame, current, settings);
    if (persistent && trackStateOut != nullptr) *trackStateOut = std::move(state);
    // The detection result (and any snapshot) is released by scope on every
    // exit, exceptions included.
}

}  // namespace vantrel
