// Sections:
//   Pixels ............. FrameBytes, RgbaToArgb, ArgbToRgba
//   Instance ........... MakeFrei0rInstance, ResetAfterFailure
//   Track file ......... UseTrackFile, UsePlate
//   Update ............. FollowFrameLink, PassBandThrough, InputsOfFrame, TrackWindow,
//                        KeepInput, UpdateFrei0rInstance

#include "frei0r/instance.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <utility>

#include "clip/frame_needs.h"
#include "frei0r/input_file.h"
#include "frei0r/plate_image.h"
#include "params/settings_key.h"
#include "pipeline/frame_pipeline.h"

namespace vantrel::frei0r {

namespace {

// Time Shift reaches at most 15 frames back.
constexpr std::size_t kMaxKeptFrames = 15;

FrameBuffer ViewOf(std::vector<std::uint8_t>& pixels, std::int32_t width, std::int32_t height) {
    FrameBuffer f;
    f.data = pixels.data();
    f.width = width;
    f.height = height;
    f.rowBytes = width * 4;
    return f;
}

}  // namespace

// ---------------------------------------------------------------- pixels

std::size_t FrameBytes(std::int32_t width, std::int32_t height) {
    if (width <= 0 || height <= 0) return 0;
    if (width > std::numeric_limits<std::int32_t>::max() / 4) return 0;
    const std::size_t row = static_cast<std::size_t>(width) * 4u;
    if (static_cast<std::size_t>(height) > std::numeric_limits<std::size_t>::max() / row) return 0;
    return row * static_cast<std::size_t>(height);
}

void RgbaToArgb(const std::uint8_t* rgba, std::uint8_t* argb, std::size_t pixels) {
    for (std::size_t i = 0; i < pixels; ++i, rgba += 4, argb += 4) {
        const std::uint8_t r = rgba[0], g = rgba[1], b = rgba[2], a = rgba[3];
        argb[kAlpha] = a;
        argb[kRed] = r;
        argb[kGreen] = g;
        argb[kBlue] = b;
    }
}

void ArgbToRgba(const std::uint8_t* argb, std::uint8_t* rgba, std::size_t pixels) {
    for (std::size_t i = 0; i < pixels; ++i, rgba += 4, argb += 4) {
        const std::uint8_t a = argb[kAlpha], r = argb[kRed], g = argb[kGreen], b = argb[kBlue];
        rgba[0] = r;
        rgba[1] = g;
        rgba[2] = b;
        rgba[3] = a;
    }
}

// ---------------------------------------------------------------- instance

std::unique_ptr<Frei0rInstance> MakeFrei0rInstance(std::int32_t width, std::int32_t height) {
    if (FrameBytes(width, height) == 0) return nullptr;
    auto instance = std::make_unique<Frei0rInstance>();
    instance->width = width;
    instance->height = height;
    InitFrei0rParams(instance->params);
    instance->clockRate = instance->params.frameRate;
    // Room for the most frames ever kept, so that keeping one never allocates.
    instance->kept.reserve(kMaxKeptFrames + 1);
    return instance;
}

void ResetAfterFailure(Frei0rInstance& instance, const std::uint32_t* inframe,
                       std::uint32_t* outframe) noexcept {
    // The next frame starts a run; the learnt step stays.
    instance.clock.started = false;
    instance.kept.clear();
    if (inframe != nullptr && outframe != nullptr && inframe != outframe) {
        std::memmove(outframe, inframe, FrameBytes(instance.width, instance.height));
    }
}

// ---------------------------------------------------------------- track file

namespace {

// Reads the Track File when its path changed; true when it suits the
// instance's frame size, these settings and the plate in use (plated: the
// frame is detected against the Clean Plate).
bool UseTrackFile(Frei0rInstance& instance, const RenderSettings& settings, bool plated) {
    const char* path = instance.params.trackFile;
    if (instance.trackFilePath != path) {
        instance.trackFilePath = path;
        instance.trackFileRead = false;
        instance.trackFileStates.clear();
        if (path[0] != 0) {
            // Only a regular file, within its size limit (frei0r/input_file.h).
            std::string text;
            const std::string problem =
                ReadRegularFile(path, kTrackFileBytes, text)
                    ? ReadTrackFile(text, instance.trackFileHeader, instance.trackFileStates)
                    : std::string("not a readable regular file within its size limit");
            instance.trackFileRead = problem.empty();
            // Said once per path: the filter goes on, tracking as frames arrive.
            if (!instance.trackFileRead) {
                instance.trackFileStates.clear();
                if (instance.log != nullptr) {
                    std::fprintf(instance.log,
                                 "vantrel: Track File: cannot read \"%.200s\" (%.200s), tracking "
                                 "as frames arrive\n",
                                 path, problem.c_str());
                }
            }
        }
    }
    const std::uint64_t key =
        plated ? MixPlateHash(TrackingSettingsKey(settings), PlateHash(instance.plate))
               : TrackingSettingsKey(settings);
    return instance.trackFileRead && instance.trackFileHeader.width == instance.width &&
           instance.trackFileHeader.height == instance.height &&
           instance.trackFileHeader.settingsKey == key;
}

// Reads the Clean Plate when its path changed; its model for the instance's
// frames under these settings (made once per cell grid), or null when there
// is no readable plate.
const BackgroundModel* UsePlate(Frei0rInstance& instance, const RenderSettings& settings) {
    const char* path = instance.params.cleanPlate;
    if (instance.platePath != path) {
        instance.platePath = path;
        instance.plate = PlateModel{};
        std::int32_t width = 0;
        std::int32_t height = 0;
        if (path[0] == 0 || !ReadPlatePng(path, instance.platePixels, width, height)) {
            instance.platePixels.clear();
        } else {
            instance.plate = PlateOver(
                FrameBuffer{instance.platePixels.data(), width, height, width * 4});
        }
    }
    return PlateModelFor(instance.plate, instance.width, instance.height, settings);
}

}  // namespace

// ---------------------------------------------------------------- update

namespace {

// Where the frame lies in the run of frames one step apart, and so what it
// renders from: nothing at the start or after a jump, the state through the
// last frame when it follows it, the state before the last frame when it
// repeats it (whose own earlier input is dropped).
void FollowFrameLink(Frei0rInstance& instance, FrameLink link) {
    switch (link) {
        case FrameLink::kFirst:
        case FrameLink::kJump:
            instance.kept.clear();
            instance.before = ClipState{};
            instance.through = ClipState{};
            break;
        case FrameLink::kRepeat:
            if (!instance.kept.empty()) instance.kept.erase(instance.kept.begin());
            break;
        case FrameLink::kNext:
            instance.before = std::move(instance.through);
            instance.through = ClipState{};
            break;
    }
}

// A band of a frame passes through unchanged; the band drawn before the host
// was known to hand bands gets its input back. Tracks start afresh after.
void PassBandThrough(Frei0rInstance& instance, CallKind call, std::uintptr_t lastOut,
                     const std::uint32_t* inframe, std::uint32_t* outframe, std::size_t bytes) {
    if (call == CallKind::kFirstSlice && !instance.kept.empty()) {
        ArgbToRgba(instance.kept[0].data(), reinterpret_cast<std::uint8_t*>(lastOut), bytes / 4u);
    }
    if (inframe != outframe) std::memmove(outframe, inframe, bytes);
    instance.kept.clear();
    instance.before.window.clear();
    instance.through.window.clear();
}

// The previous and time-shifted inputs the frame needs, from the kept ones.
struct FrameInputs {
    FrameBuffer previous;
    FrameBuffer shifted;
};

FrameInputs InputsOfFrame(Frei0rInstance& instance, const FrameNeeds& needs,
                          const FrameTime& frameTime) {
    FrameInputs inputs;
    const std::int32_t w = instance.width;
    const std::int32_t h = instance.height;
    const std::size_t back = static_cast<std::size_t>(needs.previousBack);
    if (needs.previous && back >= 1 && instance.kept.size() >= back) {
        inputs.previous = ViewOf(instance.kept[back - 1], w, h);
    }
    if (needs.timeShift) {
        const std::int64_t back =
            (static_cast<std::int64_t>(frameTime.currentTime) - needs.timeShiftTime) /
            frameTime.timeStep;
        if (back == 0) {
            inputs.shifted = ViewOf(instance.input, w, h);
        } else if (back > 0 && static_cast<std::uint64_t>(back) <= instance.kept.size()) {
            inputs.shifted = ViewOf(instance.kept[static_cast<std::size_t>(back - 1)], w, h);
        }
    }
    return inputs;
}

// The states of the frames before this one that the pipeline reads: from a
// Track File that suits these settings, or as stepped here.
std::vector<const TrackFrame*> TrackWindow(Frei0rInstance& instance, const RenderSettings& settings,
                                           const FrameNeeds& needs, std::int64_t frame,
                                           bool plated) {
    if (!needs.persistent || !UseTrackFile(instance, settings, plated)) {
        return PipelineWindow(instance.before, needs);
    }
    std::vector<const TrackFrame*> window;
    const std::int64_t available =
        std::min<std::int64_t>(frame, static_cast<std::int64_t>(instance.trackFileStates.size()));
    for (std::int64_t f = std::max<std::int64_t>(0, frame - needs.trackWindow); f < available;
         ++f) {
        window.push_back(&instance.trackFileStates[static_cast<std::size_t>(f)]);
    }
    if (available < frame) window.clear();  // the file ends before this frame
    return window;
}

// The input becomes the newest kept frame (the previous frame always, as
// tracking needs it once switched on, and the frames Time Shift reaches); a
// buffer falling off the end is reused for the next input.
void KeepInput(Frei0rInstance& instance, const RenderSettings& settings) {
    const std::size_t keep =
        static_cast<std::size_t>(std::max<std::int32_t>(1, FramesBackRead(settings)));
    instance.kept.insert(instance.kept.begin(), std::move(instance.input));
    instance.input = std::vector<std::uint8_t>();
    if (instance.kept.size() > keep) {
        instance.input = std::move(instance.kept.back());
        instance.kept.pop_back();
    }
    while (instance.kept.size() > keep) instance.kept.pop_back();
}

}  // namespace

void UpdateFrei0rInstance(Frei0rInstance& instance, double time, const std::uint32_t* inframe,
                          std::uint32_t* outframe) {
    if (inframe == nullptr || outframe == nullptr) return;
    const std::size_t bytes = FrameBytes(instance.width, instance.height);
    const std::size_t pixels = bytes / 4u;

    const std::uintptr_t lastOut = instance.watch.lastOut;
    const CallKind call = WatchCall(instance.watch, time, inframe, outframe, bytes, instance.log);
    if (call != CallKind::kWholeFrame) {
        PassBandThrough(instance, call, lastOut, inframe, outframe, bytes);
        return;
    }

    // A new Frame Rate starts the clock afresh.
    if (!(instance.params.frameRate == instance.clockRate)) {
        instance.clock = FrameClock{};
        instance.kept.clear();
        instance.clockRate = instance.params.frameRate;
    }
    const double lastTime = instance.clock.lastTime;
    const FrameTime frameTime = AdvanceFrameClock(instance.clock, time, instance.clockRate);
    WatchFrameLink(instance.watch, frameTime.link, time, lastTime, instance.log);
    FollowFrameLink(instance, frameTime.link);

    instance.input.resize(bytes);
    instance.working.resize(bytes);
    RgbaToArgb(reinterpret_cast<const std::uint8_t*>(inframe), instance.input.data(), pixels);
    std::memcpy(instance.working.data(), instance.input.data(), bytes);

    RenderSettings settings;
    FillRenderSettings(instance.params, frameTime, instance.width, instance.height, settings);
    // Background mode with a Clean Plate that can be read.
    const BackgroundModel* plate = UsesBackground(settings) ? UsePlate(instance, settings) : nullptr;
    const FrameNeeds needs = NeedsOfFrame(
        settings, ClipTime{frameTime.currentTime, frameTime.timeStep}, plate != nullptr);
    const FrameInputs inputs = InputsOfFrame(instance, needs, frameTime);
    const std::vector<const TrackFrame*> window =
        TrackWindow(instance, settings, needs, frameTime.frame, plate != nullptr);

    FrameBuffer frame = ViewOf(instance.working, instance.width, instance.height);
    TrackFrame state;
    RunFramePipeline(frame, HasPixels(inputs.previous) ? &inputs.previous : nullptr,
                     HasPixels(inputs.shifted) ? &inputs.shifted : nullptr, settings,
                     TrackHistory{window}, &state, DetectionBackground(instance.before, needs, plate));
    ArgbToRgba(instance.working.data(), reinterpret_cast<std::uint8_t*>(outframe), pixels);
    // The state through this frame (replacing its own earlier one on a
    // repeat): its track state joins the window, the background learns from
    // its input.
    instance.through = ClipStateThrough(instance.before, std::move(state),
                                        ViewOf(instance.input, instance.width, instance.height),
                                        settings, needs);
    KeepInput(instance, settings);
}

}  // namespace vantrel::frei0r
