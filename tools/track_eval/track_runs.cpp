#include "tools/track_eval/track_runs.h"

#include "detect/detect_and_track.h"
#include "detect/detect_blobs.h"

namespace vantrel::track_eval {

namespace {

FrameObservations Observe(const SceneFrame& frame, const DetectionResult& result) {
    FrameObservations o;
    for (const TruthObject& t : frame.truth) o.truth.push_back(Point{t.id, t.cx, t.cy});
    for (const Blob& b : result.blobs) o.hypotheses.push_back(Point{b.id, b.cx, b.cy});
    return o;
}

}  // namespace

RenderSettings SceneDetectionSettings() {
    RenderSettings s;
    s.detectionMode = kModeLumaBright;
    s.threshold = 50.0f;
    s.detectionQuality = kQualityStandard;
    s.minBlobArea = 16.0f;
    s.trackIds = true;
    return s;
}

std::vector<FrameObservations> RunFrameToFrame(Scene& scene, const RenderSettings& settings) {
    std::vector<FrameObservations> out;
    for (std::size_t n = 0; n < scene.frames.size(); ++n) {
        const FrameBuffer frame = View(scene.frames[n], scene.width, scene.height);
        FrameBuffer previous;
        if (n > 0) previous = View(scene.frames[n - 1], scene.width, scene.height);
        DetectionResult result;
        DetectAndTrackBlobs(frame, n > 0 ? &previous : nullptr, settings, result);
        out.push_back(Observe(scene.frames[n], result));
    }
    return out;
}

std::vector<FrameObservations> RunPersistent(Scene& scene, const RenderSettings& settings,
                                             const TrackerSettings& tracker) {
    std::vector<FrameObservations> out;
    TrackFrame state;
    for (std::size_t n = 0; n < scene.frames.size(); ++n) {
        const FrameBuffer frame = View(scene.frames[n], scene.width, scene.height);
        FrameBuffer previous;
        if (n > 0) previous = View(scene.frames[n - 1], scene.width, scene.height);
        DetectionResult result;
        DetectBlobs(frame, n > 0 ? &previous : nullptr, settings, result);
        state = StepTracks(state, result.blobs, scene.width, scene.height, tracker);
        ApplyTracks(state, result);
        out.push_back(Observe(scene.frames[n], result));
    }
    return out;
}

}  // namespace vantrel::track_eval
