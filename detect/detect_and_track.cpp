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
    t.honestCoasting = settings.honestCoasting;
    const float w = settings.appearanceWeight;
    t.appearanceWeight = w > 0.0f ? (w < 100.0f ? w / 100.0f : 1.0f) : 0.0f;
    return t;
}

namespace {

// The predictions Split Merged Blobs splits at: the confirmed tracks of the
// previous state, or none when the control is off.
std::vector<TrackPoint> SplitPoints(const TrackFrame& previousState, const RenderSettings& settings,
                                    const TrackerSettings& tracker) {
    if (!settings.splitMergedBlobs) return {};
    return ConfirmedPredictions(previousState, tracker);
}

}  // namespace

TrackFrame NextTrackFrame(const TrackFrame& previousState, const FrameBuffer& frame,
                          const FrameBuffer* previousFrame, const RenderSettings& settings,
                          const BackgroundModel* background) {
    const TrackerSettings tracker = MakeTrackerSettings(settings);
    const std::vector<TrackPoint> points = SplitPoints(previousState, settings, tracker);
    DetectionResult detection;
    DetectBlobs(frame, previousFrame, settings, detection, background, points);
    return StepTracks(previousState, detection.blobs, frame.width, frame.height, tracker);
}

void DetectAndTrackBlobs(const FrameBuffer& frame, const FrameBuffer* previousFrame,
                         const RenderSettings& settings, DetectionResult& result,
                         const TrackFrame* previousTrackState, TrackFrame* trackStateOut,
                         const BackgroundModel* background, BackgroundSample* sample) {
    if (TracksPersistently(settings)) {
        const TrackFrame empty;
        const TrackFrame& before = previousTrackState != nullptr ? *previousTrackState : empty;
        const TrackerSettings tracker = MakeTrackerSettings(settings);
        const std::vector<TrackPoint> points = SplitPoints(before, settings, tracker);
        DetectBlobs(frame, previousFrame, settings, result, background, points, sample);
        TrackFrame state = StepTracks(before, result.blobs, frame.width, frame.height, tracker);
        ApplyTracks(state, result, settings.trackIds);
        if (trackStateOut != nullptr) *trackStateOut = std::move(state);
        return;
    }
    DetectBlobs(frame, previousFrame, settings, result, background, {}, sample);
    if (previousFrame == nullptr || !ShouldTrackBlobs(settings)) return;
    DetectionResult previous;
    // Background mode detects the previous frame against this frame's background.
    DetectBlobs(*previousFrame, nullptr, settings, previous, background);
    TrackBlobs(result, previous, settings);
}

}  // namespace vantrel
