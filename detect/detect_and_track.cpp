#include "detect/detect_and_track.h"

#include "detect/detect_blobs.h"
#include "detect/track_blobs.h"

namespace vantrel {

TrackerSettings MakeTrackerSettings(const RenderSettings& settings) {
    TrackerSettings t;
    t.maxMovePercent = settings.maxMove;
    t.lostFrames = settings.lostFrames;
    t.confirmFrames = settings.confirmFrames;
    t.prediction = settings.prediction == kPredictionOff ? TrackPrediction::kOff
                                                         : TrackPrediction::kConstantVelocity;
    // Jitter Smoothing 0..100 keeps up to half of the prediction.
    const float s = settings.jitterSmoothing;
    t.smoothing = s > 0.0f ? (s < 100.0f ? s / 100.0f : 1.0f) : 0.0f;
    return t;
}

TrackFrame NextTrackFrame(const TrackFrame& previousState, const FrameBuffer& frame,
                          const FrameBuffer* previousFrame, const RenderSettings& settings,
                          const BackgroundModel* background) {
    DetectionResult detection;
    DetectBlobs(frame, previousFrame, settings, detection, background);
    return StepTracks(previousState, detection.blobs, frame.width, frame.height,
                      MakeTrackerSettings(settings));
}

void DetectAndTrackBlobs(const FrameBuffer& frame, const FrameBuffer* previousFrame,
                         const RenderSettings& settings, DetectionResult& result,
                         const TrackFrame* previousTrackState, TrackFrame* trackStateOut,
                         const BackgroundModel* background) {
    DetectBlobs(frame, previousFrame, settings, result, background);
    if (TracksPersistently(settings)) {
        const TrackFrame empty;
        TrackFrame state =
            StepTracks(previousTrackState != nullptr ? *previousTrackState : empty, result.blobs,
                       frame.width, frame.height, MakeTrackerSettings(settings));
        ApplyTracks(state, result, settings.trackIds);
        if (trackStateOut != nullptr) *trackStateOut = std::move(state);
        return;
    }
    if (previousFrame == nullptr || !ShouldTrackBlobs(settings)) return;
    DetectionResult previous;
    // Background mode detects the previous frame against this frame's background.
    DetectBlobs(*previousFrame, nullptr, settings, previous, background);
    TrackBlobs(result, previous, settings);
}

}  // namespace vantrel
