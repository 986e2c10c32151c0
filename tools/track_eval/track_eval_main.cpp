// Prints the tracking measures of every ground-truth scene, frame-to-frame
// tracking against persistent tracking, as a Markdown table.
#include <cstdio>

#include "tools/track_eval/track_runs.h"

int main() {
    using namespace vantrel;
    using namespace vantrel::track_eval;
    std::printf("| scene | mode | MOTA | IDF1 | id switches | misses | false positives |\n");
    std::printf("|---|---|---|---|---|---|---|\n");
    std::vector<Scene> scenes = MakeTrackScenes();
    const RenderSettings settings = SceneDetectionSettings();
    for (Scene& scene : scenes) {
        TrackerSettings tracker;
        tracker.confirmFrames = scene.confirmFrames;
        const MotResult f2f = EvaluateTracking(RunFrameToFrame(scene, settings), scene.matchRadius);
        const MotResult per =
            EvaluateTracking(RunPersistent(scene, settings, tracker), scene.matchRadius);
        const MotResult* results[2] = {&f2f, &per};
        const char* modes[2] = {"Frame To Frame", "Persistent"};
        for (int m = 0; m < 2; ++m) {
            const MotResult& r = *results[m];
            std::printf("| %s | %s | %.3f | %.3f | %lld | %lld | %lld |\n", scene.name.c_str(),
                        modes[m], r.mota, r.idf1, static_cast<long long>(r.idSwitches),
                        static_cast<long long>(r.misses), static_cast<long long>(r.falsePositives));
        }
    }
    return 0;
}
