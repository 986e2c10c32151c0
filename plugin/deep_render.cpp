#include "plugin/deep_render.h"

#include "clip/state_cache.h"

namespace vantrel {

void FinishDeepFrame(DeepWorkingFrame& frame, const PF_EffectWorld* previous,
                     const PF_EffectWorld* timeShift, PF_EffectWorld& output, PF_PixelFormat format,
                     const RenderSettings& settings, TrackHistory history,
                     const FrameOutputs& outputs, std::uint64_t* frameHash,
                     const BackgroundModel* background, BackgroundModel* learnedOut,
                     WorkBufferPool* pool) {
    if (!HasPixels(frame.view)) return;  // empty input: the output keeps the plain copy
    // The extra frames at their own sizes; never snapshotted or written back.
    WorkBuffer previousStorage;
    const FrameBuffer previousFrame = ConvertExtraFrame(previous, format, pool, previousStorage);
    WorkBuffer timeShiftStorage;
    const FrameBuffer timeShiftFrame = ConvertExtraFrame(timeShift, format, pool, timeShiftStorage);

    if (frameHash != nullptr) *frameHash = HashFramePixels(frame.view);
    // The cells are sampled before the pipeline draws, and learnt once it
    // has made the frame's track state.
    BackgroundSample sample;
    FrameOutputs sampled = outputs;
    if (learnedOut != nullptr) {
        sample = SampleBackground(frame.view, settings);
        sampled.backgroundSample = &sample;
    }
    RunFramePipeline(frame.view, HasPixels(previousFrame) ? &previousFrame : nullptr,
                     HasPixels(timeShiftFrame) ? &timeShiftFrame : nullptr, settings, history,
                     background, sampled);
    if (learnedOut != nullptr) {
        *learnedOut = LearnBackground(background != nullptr ? *background : BackgroundModel{},
                                      sample, settings, outputs.trackState);
    }
    if (outputs.detectOnly) return;  // the output keeps the plain copy
    WriteBackDeepFrame(frame, output, format);
}

void RenderDeepFrame(const PF_EffectWorld& input, PF_EffectWorld& output,
                     const PF_EffectWorld* previous, const PF_EffectWorld* timeShift,
                     PF_PixelFormat format, const RenderSettings& settings, TrackHistory history,
                     TrackFrame* trackStateOut, std::uint64_t* frameHash,
                     const BackgroundModel* background, BackgroundModel* learnedOut) {
    DeepWorkingFrame frame = WorkingFrameOf(input, output, format);
    FinishDeepFrame(frame, previous, timeShift, output, format, settings, history,
                    FrameOutputs{trackStateOut}, frameHash, background, learnedOut, nullptr);
}

}  // namespace vantrel
