#include "vantrel/detection_pass.h"

#include <limits>
#include <utility>

#include "detect/background_model.h"
#include "detect/detect_and_track.h"
#include "params/read_settings.h"
#include "plugin/smart_render.h"
#include "vantrel/cli_error.h"
#include "vantrel/frame_world.h"
#include "vantrel/interrupt.h"

namespace vantrel::cli {

void RunDetectionPass(ClipSource& source, const std::string& input, const FrameRange& range,
                      Depth depth, const std::vector<PF_ParamDef*>& params,
                      const DetectionPassPlan& plan,
                      const std::function<void(const DetectedFrame&)>& visit) {
    const ClipInfo& info = source.Info();
    const std::int32_t timeStep = info.rate.den;
    const auto timeScale = static_cast<std::uint32_t>(info.rate.num);
    // The settings as the plug-in's pre-render reads them at frame index.
    const auto settingsAt = [&](std::int64_t index, const Frame& frame) {
        const std::int64_t time = index * static_cast<std::int64_t>(timeStep);
        if (time > std::numeric_limits<std::int32_t>::max()) {
            throw InputError("frame " + std::to_string(index) +
                             " lies beyond the plug-in's time range at this frame rate");
        }
        PF_InData inData{};
        inData.width = frame.width;
        inData.height = frame.height;
        inData.current_time = static_cast<std::int32_t>(time);
        inData.time_step = timeStep;
        inData.time_scale = timeScale;
        RenderSettings settings;
        InitRenderSettings(settings);
        ReadRenderSettings(&inData, params.data(), settings);
        if (plan.forcePersistent) {
            settings.trackMode = kTrackPersistent;
            settings.trackIds = true;
            settings.showMask = false;
        }
        return settings;
    };
    // Background mode detects frame n against the model learned from frames
    // 0..n-1, so the pass then decodes (and learns) from the clip's first
    // frame whatever plan.start says, as the plug-in steps its history.
    Frame sizing;
    sizing.width = info.width;
    sizing.height = info.height;
    const bool learns = UsesBackground(settingsAt(0, sizing));
    const std::int64_t start = learns ? 0 : plan.start;
    BackgroundModel model;
    Frame previous, current;
    bool havePrevious = false;
    WorkingFrame previousWorking, currentWorking;
    TrackFrame trackState;
    bool haveTrackState = false;
    for (std::int64_t index = start; index <= range.last; ++index) {
        if (CancelFlag().load()) throw RenderError(plan.interruptedMessage);
        if (!source.Read(index, current)) {
            if (range.given && range.lastIsExact) {
                throw InputError(Quoted(input) + " ends after " + std::to_string(index) +
                                 " frames; --frames asks for frames up to " +
                                 std::to_string(range.last));
            }
            break;
        }
        if (current.depth != depth) current = ConvertDepth(current, depth);
        MakeWorking(current, currentWorking);
        const bool detects =
            index >= plan.start && (index >= range.first || plan.detectBeforeFirst);
        if (detects || learns) {
            const RenderSettings settings = settingsAt(index, current);
            const auto time = static_cast<std::int32_t>(index * timeStep);
            const bool usePrevious = havePrevious &&
                                     PreviousFrameNeeded(settings, time, timeStep) &&
                                     HasPixels(previousWorking.view);
            if (detects) {
                DetectionResult result;
                TrackFrame state;
                DetectAndTrackBlobs(currentWorking.view,
                                    usePrevious ? &previousWorking.view : nullptr, settings, result,
                                    haveTrackState ? &trackState : nullptr, &state,
                                    learns && !model.Empty() ? &model : nullptr);
                trackState = std::move(state);
                haveTrackState = TracksPersistently(settings);
                visit(DetectedFrame{index, &current, &settings, &result, &trackState});
            }
            if (learns && HasPixels(currentWorking.view)) {
                model = LearnBackground(model, currentWorking.view, settings);
            }
        }
        std::swap(previous, current);
        // An 8-bit view still points into its own frame's buffer.
        std::swap(previousWorking, currentWorking);
        havePrevious = true;
    }
}

}  // namespace vantrel::cli
