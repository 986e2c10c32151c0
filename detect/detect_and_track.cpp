#include "detect/detect_and_track.h"

#include "detect/detect_blobs.h"
#include "detect/track_blobs.h"

namespace vantrel {

bool ShouldTrackBlobs(const RenderSettings& settings) {
    return !settings.showMask && (settings.trackIds || settings.jitterSmoothing > 0.0f);
}

void DetectAndTrackBlobs(const FrameBuffer& frame, const FrameBuffer* previousFrame,
                         const RenderSettings& settings, DetectionResult& result) {
    DetectBlobs(frame, previousFrame, settings, result);
    if (previousFrame == nullptr || !ShouldTrackBlobs(settings)) return;
    DetectionResult previous;
    DetectBlobs(*previousFrame, nullptr, settings, previous);
    TrackBlobs(result, previous, settings);
}

}  // namespace vantrel
