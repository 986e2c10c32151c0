/*
 * Carries track states and the learnt background from one frame of a clip to the next.
 * DetectionBackground and PipelineWindow read the state before a frame; ClipStateThrough then
 * builds the next state as a new value, while StepTracksThrough and LearnThrough advance one in
 * place. When tracking persistently, step the tracks first, because learning takes the frame's own
 * track state.
 */
#include "clip/clip_state.h"

#include <algorithm>
#include <utility>

#include "detect/detect_and_track.h"

namespace vantrel {

std::size_t StatesKept(const FrameNeeds& needs) {
    return static_cast<std::size_t>(std::max<std::int32_t>(1, needs.trackWindow));
}

const BackgroundModel* DetectionBackground(const ClipState& before, const FrameNeeds& needs,
                                           const BackgroundModel* plate) {
    if (plate != nullptr) return plate;
    // The pointer refers into `before`, which must outlive its use.
    if (needs.learnsBackground && !before.learnt.Empty()) return &before.learnt;
    return nullptr;
}

std::vector<const TrackFrame*> PipelineWindow(const ClipState& before, const FrameNeeds& needs) {
    std::vector<const TrackFrame*> window;
    if (!needs.persistent) return window;
    const std::size_t n = before.window.size();
    const std::size_t wanted =
        static_cast<std::size_t>(std::max<std::int32_t>(0, needs.trackWindow));
    // With 8 states and 5 wanted, this starts at index 3. The pointers go stale once
    // `before.window` grows or is trimmed.
    for (std::size_t i = n > wanted ? n - wanted : 0; i < n; ++i) {
        window.push_back(&before.window[i]);
    }
    return window;
}

void PushTrackState(ClipState& state, TrackFrame&& frameState, std::size_t keep) {
    state.window.push_back(std::move(frameState));
    if (state.window.size() > keep) {
        state.window.erase(state.window.begin(),
                           state.window.end() - static_cast<std::ptrdiff_t>(keep));
    }
}

ClipState ClipStateThrough(const ClipState& before, TrackFrame&& drawnState,
                           const FrameBuffer& frame, const RenderSettings& settings,
                           const FrameNeeds& needs, BackgroundModel* learntThrough) {
    ClipState through;
    if (needs.learnsBackground) {
        through.learnt = learntThrough != nullptr
                             ? std::move(*learntThrough)
                             : LearnBackground(before.learnt, frame, settings,
                                               needs.persistent ? &drawnState : nullptr);
    }
    // Must follow the learning step, which reads drawnState before it is moved from here.
    if (needs.persistent) {
        through.window = before.window;
        PushTrackState(through, std::move(drawnState), StatesKept(needs));
    }
    return through;
}

void StepTracksThrough(ClipState& state, const FrameBuffer& frame, const FrameBuffer* previous,
                       const RenderSettings& settings, const BackgroundModel* background,
                       std::size_t keep) {
    const TrackFrame empty;
    // May refer into the window itself. NextTrackFrame has finished with it before PushTrackState
    // can reallocate or trim the vector.
    const TrackFrame& from = state.window.empty() ? empty : state.window.back();
    PushTrackState(state, NextTrackFrame(from, frame, previous, settings, background), keep);
}

void LearnThrough(ClipState& state, const FrameBuffer& frame, const RenderSettings& settings,
                  const TrackFrame* tracks) {
    if (HasPixels(frame)) state.learnt = LearnBackground(state.learnt, frame, settings, tracks);
}

}  // namespace vantrel
