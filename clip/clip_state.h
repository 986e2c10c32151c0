// The forward step of a clip: what one frame hands to the next (the
// persistent track states of the last frames, which trails and label
// memory read, and the background model learnt so far), and the one way
// every front end steps it. A frame n is rendered from the state through
// frame n - 1; the state through frame n is that state with frame n's track
// state appended and the model learnt further from frame n's pixels.
//
// Front ends drive it and nothing else: the plug-in steps it through the
// history frames its host checks out (resuming from the clip-state caches,
// clip/state_cache.h), the frei0r filter through the frames it is handed
// one step apart. A frame's state is therefore the same in every host,
// whatever the order of calls: a pure function of the settings and of
// frames 0..n.
//
// Memory: at most `keep` track states (about 72 bytes per track each) and
// one model (4 to 29 bytes a cell, detect/background_model.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "clip/frame_needs.h"
#include "core/frame_types.h"
#include "core/render_settings.h"
#include "detect/background_model.h"
#include "detect/persistent_tracks.h"

namespace vantrel {

struct ClipState {
    std::vector<TrackFrame> window;  // track states of the last frames, oldest first
    BackgroundModel learnt;          // Background mode: learnt from every frame so far
};

// How many track states a clip state keeps for frames with these needs:
// the pipeline's window, and at least the one to step from.
std::size_t StatesKept(const FrameNeeds& needs);

// The model a frame is detected against: the plate's when one is given,
// else, while learning, the model learnt from the frames before (none
// before the first has been learnt), else none.
const BackgroundModel* DetectionBackground(const ClipState& before, const FrameNeeds& needs,
                                           const BackgroundModel* plate);

// The pipeline's window: pointers to the last trackWindow states of
// `before` (fewer at the start of a clip), oldest first.
std::vector<const TrackFrame*> PipelineWindow(const ClipState& before, const FrameNeeds& needs);

// Appends a frame's track state, keeping at most `keep` states.
void PushTrackState(ClipState& state, TrackFrame&& frameState, std::size_t keep);

// The state through a drawn frame: `before` with the state the pipeline
// made for it (when tracking persistently) and the model learnt from its
// pixels and that state (when learning); `learntThrough`, when not null, is
// that model already made on the way (the deep-colour path samples the
// cells as it converts, and learns once the pipeline has tracked them).
ClipState ClipStateThrough(const ClipState& before, TrackFrame&& drawnState,
                           const FrameBuffer& frame, const RenderSettings& settings,
                           const FrameNeeds& needs, BackgroundModel* learntThrough = nullptr);

// Steps the tracks through a frame that is not drawn (a history frame):
// detected against `previous` (may be null) and `background`, stepped from
// the last state, and appended.
void StepTracksThrough(ClipState& state, const FrameBuffer& frame, const FrameBuffer* previous,
                       const RenderSettings& settings, const BackgroundModel* background,
                       std::size_t keep);

// Learns the background further from a frame (nothing for a frame without
// pixels), with the frame's own track state when tracking persistently
// (null otherwise): a frame is learnt once its tracks are known.
void LearnThrough(ClipState& state, const FrameBuffer& frame, const RenderSettings& settings,
                  const TrackFrame* tracks = nullptr);

}  // namespace vantrel
