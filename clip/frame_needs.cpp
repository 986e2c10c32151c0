/*
 * Turns render settings and a frame's time into the other frames and the history its rendering
 * needs. NeedsOfFrame answers for one frame and respects the clip's start, while FramesBackRead
 * gives the furthest reach from the settings alone. Both use the same helpers, so a rule changed
 * there stays consistent between them.
 */
#include "clip/frame_needs.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/numeric.h"
#include "detect/background_model.h"
#include "detect/detect_and_track.h"
#include "pipeline/frame_pipeline.h"

namespace vantrel {

namespace {

bool WantsPreviousFrame(const RenderSettings& settings) {
    return settings.detectionMode == kModeMotion || settings.trackIds ||
           settings.jitterSmoothing > 0.0f;
}

}  // namespace

std::int32_t TimeShiftFrameCount(float amount) {
    const float frames = amount / 100.0f * 15.0f;
    // An amount of 5 gives 0.75 and so 1 frame; 50 gives 7.5, which rounds to 8.
    if (!(frames >= 1.0f)) return 1;  // below 1, and NaN
    return RoundToInt32(frames);
}

std::int32_t PreviousFrameBack(const RenderSettings& settings) {
    if (settings.detectionMode != kModeMotion) return 1;
    return std::clamp<std::int32_t>(settings.motionFrameGap, 1, kMaxMotionFrameGap);
}

FrameNeeds NeedsOfFrame(const RenderSettings& settings, ClipTime time, bool plated) {
    FrameNeeds needs;
    needs.previousBack = PreviousFrameBack(settings);
    // Worked out in 64 bits, as the product can exceed 32. At time 10 with step 2 and 3 frames
    // back this is 4; at time 4 it is -2, so no previous frame is wanted.
    const std::int64_t previousTime =
        static_cast<std::int64_t>(time.current) -
        static_cast<std::int64_t>(needs.previousBack) * static_cast<std::int64_t>(time.step);
    needs.previous = WantsPreviousFrame(settings) && time.current > 0 && previousTime >= 0 &&
                     previousTime <= std::numeric_limits<std::int32_t>::max();
    if (needs.previous) needs.previousTime = static_cast<std::int32_t>(previousTime);
    needs.timeShift = settings.regionFxMode == kRegionTimeShift;
    if (needs.timeShift) {
        const std::int64_t n = TimeShiftFrameCount(settings.regionFxAmount);
        const std::int64_t t = static_cast<std::int64_t>(time.current) - n * time.step;
        // Unlike the previous frame, a time before the start is not dropped but becomes 0.
        needs.timeShiftTime = ClampToInt32(t < 0 ? 0 : t);
    }
    needs.persistent = TracksPersistently(settings);
    needs.trackWindow = TrackHistoryWanted(settings);
    needs.learnsBackground = UsesBackground(settings) && !plated;
    return needs;
}

std::int32_t FramesBackRead(const RenderSettings& settings) {
    std::int32_t back = WantsPreviousFrame(settings) ? PreviousFrameBack(settings) : 0;
    if (settings.regionFxMode == kRegionTimeShift) {
        back = std::max(back, TimeShiftFrameCount(settings.regionFxAmount));
    }
    return back;
}

}  // namespace vantrel
