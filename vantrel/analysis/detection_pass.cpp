#include "vantrel/analysis/detection_pass.h"

#include <limits>
#include <utility>

#include "detect/background_model.h"
#include "detect/detect_and_track.h"
#include "params/read_settings.h"
#include "params/settings_key.h"
#include "plugin/clean_plate.h"
#include "plugin/smart_render.h"
#include "vantrel/common/cli_error.h"
#include "vantrel/common/interrupt.h"
#include "vantrel/media/frame_world.h"
#include "vantrel/media/image_io.h"

namespace vantrel::cli {

std::shared_ptr<const Frame> ReadPlate(const std::string& path) {
    if (path.empty()) return nullptr;
    return std::make_shared<const Frame>(ReadImage(path));
}

std::uint64_t PlateHash(const Frame* plate, Depth depth) {
    if (plate == nullptr) return 0;
    const Frame converted = plate->depth == depth ? Frame{} : ConvertDepth(*plate, depth);
    WorkingFrame working;
    MakeWorking(plate->depth == depth ? *plate : converted, working);
    return HashPlatePixels(working.view);
}

std::uint64_t TrackFileKey(const RenderSettings& settings, std::uint64_t plateHash) {
    const std::uint64_t key = TrackingSettingsKey(settings);
    return plateHash != 0 && UsesBackground(settings) ? MixPlateHash(key, plateHash) : key;
}

void RunDetectionPass(ClipSource& source, const std::string& input, const FrameRange& range,
                      Depth depth, const std::vector<PF_ParamDef*>& params,
                      const DetectionPassPlan& plan,
                      const std::function<void(const DetectedFrame&)>& visit) {
    const ClipInfo& info = source.Info();
    const std::int32_t timeStep = info.rate.den;
    const auto timeScale = static_cast<std::uint32_t>(info.rate.num);
    Frame previous, current;
    bool havePrevious = false;
    WorkingFrame previousWorking, currentWorking;
    TrackFrame trackState;
    bool haveTrackState = false;
    // The plate at the pass's depth and as working pixels, made once.
    Frame plateFrame;
    WorkingFrame plateWorking;
    if (plan.plate) {
        plateFrame = plan.plate->depth == depth ? *plan.plate : ConvertDepth(*plan.plate, depth);
        MakeWorking(plateFrame, plateWorking);
    }
    const std::uint64_t plateHash = plan.plate ? HashPlatePixels(plateWorking.view) : 0;
    BackgroundModel plateModel;
    // Background mode without a plate: the model of the frames read so far,
    // learned from every frame as the plug-in's forward pass learns it (the
    // pass must start at the clip's first frame for it to be the clip's).
    BackgroundModel learned;
    for (std::int64_t index = plan.start; index <= range.last; ++index) {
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
        const std::int64_t time = index * static_cast<std::int64_t>(timeStep);
        if (time > std::numeric_limits<std::int32_t>::max()) {
            throw InputError("frame " + std::to_string(index) +
                             " lies beyond the plug-in's time range at this frame rate");
        }
        PF_InData inData{};
        inData.width = current.width;
        inData.height = current.height;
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
        const bool learns = !plan.plate && UsesBackground(settings);
        if (index >= range.first || plan.detectBeforeFirst) {
            const bool usePrevious = havePrevious &&
                                     PreviousFrameNeeded(settings, inData.current_time, timeStep) &&
                                     HasPixels(previousWorking.view);
            const bool plated = plan.plate && UsesBackground(settings);
            if (plated) {
                plateModel =
                    PlateBackground(plateWorking.view, current.width, current.height, settings);
            }
            DetectionResult result;
            TrackFrame state;
            const BackgroundModel* background =
                plated ? (plateModel.Empty() ? nullptr : &plateModel)
                       : (learns && !learned.Empty() ? &learned : nullptr);
            DetectAndTrackBlobs(currentWorking.view, usePrevious ? &previousWorking.view : nullptr,
                                settings, result, haveTrackState ? &trackState : nullptr, &state,
                                background);
            trackState = std::move(state);
            haveTrackState = TracksPersistently(settings);
            visit(DetectedFrame{index, &current, &settings, &result, &trackState,
                                TrackFileKey(settings, plateHash)});
        }
        if (learns && HasPixels(currentWorking.view)) {
            learned = LearnBackground(learned, currentWorking.view, settings);
        }
        std::swap(previous, current);
        // An 8-bit view still points into its own frame's buffer.
        std::swap(previousWorking, currentWorking);
        havePrevious = true;
    }
}

}  // namespace vantrel::cli
