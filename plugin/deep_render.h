// The deep-colour render path: a 16-bit or float frame rendered by the
// frame pipeline through its 8-bit working copy (plugin/deep_color.h: the
// conversions, the snapshot and the write-back of changed pixels). Kept
// apart from the conversions, which our host also uses, so that code that
// only converts never links the pipeline.
#pragma once

#include <cstdint>

#include "core/render_settings.h"
#include "detect/background_model.h"
#include "detect/persistent_tracks.h"
#include "hostapi/host_interface.h"
#include "pipeline/frame_pipeline.h"
#include "plugin/deep_color.h"
#include "plugin/work_buffers.h"

namespace vantrel {

// The rest of the deep path after StartDeepFrame: converts the previous and
// time-shift worlds (either may be null) at their own sizes, runs the frame
// pipeline on frame.view and writes the changed pixels back into output.
void FinishDeepFrame(DeepWorkingFrame& frame, const PF_EffectWorld* previous,
                     const PF_EffectWorld* timeShift, PF_EffectWorld& output, PF_PixelFormat format,
                     const RenderSettings& settings, TrackHistory history = {},
                     const FrameOutputs& outputs = {}, std::uint64_t* frameHash = nullptr,
                     const BackgroundModel* background = nullptr,
                     BackgroundModel* learnedOut = nullptr, WorkBufferPool* pool = nullptr);

// The deep render path after the input-to-output copy: converts the input at
// the output's size, snapshots it, converts the previous and time-shift
// worlds (either may be null) at their own sizes, runs the frame pipeline and
// writes the changed pixels back into output. All buffers are released on
// return, also when the pipeline raises std::bad_alloc.
void RenderDeepFrame(const PF_EffectWorld& input, PF_EffectWorld& output,
                     const PF_EffectWorld* previous, const PF_EffectWorld* timeShift,
                     PF_PixelFormat format, const RenderSettings& settings,
                     TrackHistory history = {}, TrackFrame* trackStateOut = nullptr,
                     std::uint64_t* frameHash = nullptr,
                     const BackgroundModel* background = nullptr,
                     BackgroundModel* learnedOut = nullptr);

}  // namespace vantrel
