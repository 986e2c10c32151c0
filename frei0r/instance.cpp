// Sections:
//   Pixels ............. FrameBytes, RgbaToArgb, ArgbToRgba
//   Instance ........... MakeFrei0rInstance, ResetAfterFailure
//   Update ............. KeptFrameCount, UpdateFrei0rInstance

#include "frei0r/instance.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <utility>

#include "detect/detect_and_track.h"
#include "detect/detection_maps.h"
#include "frei0r/plate_image.h"
#include "params/settings_key.h"
#include "pipeline/frame_pipeline.h"
#include "plugin/clean_plate.h"
#include "plugin/smart_render.h"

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

// Inputs the next frame may ask for under these settings: the previous
// frame always (it is what tracking needs once switched on), and with Time
// Shift the n frames back it reaches.
std::size_t KeptFrameCount(const RenderSettings& settings) {
    std::int32_t n = 1;
    if (settings.regionFxMode == kRegionTimeShift) {
        const std::int32_t shift = TimeShiftFrameCount(settings.regionFxAmount);
        if (shift > n) n = shift;
    }
    return static_cast<std::size_t>(n);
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
// instance's frame size, these settings and the plate in use (plate: the
// Clean Plate's model, or null).
bool UseTrackFile(Frei0rInstance& instance, const RenderSettings& settings,
                  const BackgroundModel* plate) {
    const char* path = instance.params.trackFile;
    if (instance.trackFilePath != path) {
        instance.trackFilePath = path;
        instance.trackFileRead = false;
        instance.trackFileStates.clear();
        if (path[0] != 0) {
            std::ifstream in(path, std::ios::binary);
            std::stringstream text;
            if (in) text << in.rdbuf();
            instance.trackFileRead =
                in && ReadTrackFile(text.str(), instance.trackFileHeader, instance.trackFileStates)
                          .empty();
        }
    }
    const std::uint64_t key = plate != nullptr
                                  ? MixPlateHash(TrackingSettingsKey(settings), instance.plateHash)
                                  : TrackingSettingsKey(settings);
    return instance.trackFileRead && instance.trackFileHeader.width == instance.width &&
           instance.trackFileHeader.height == instance.height &&
           instance.trackFileHeader.settingsKey == key;
}

// Reads the Clean Plate when its path changed; its model for the instance's
// frames under these settings, or null when there is no readable plate.
const BackgroundModel* UsePlate(Frei0rInstance& instance, const RenderSettings& settings) {
    const char* path = instance.params.cleanPlate;
    if (instance.platePath != path) {
        instance.platePath = path;
        instance.plateModel = BackgroundModel{};
        instance.plateHash = 0;
        if (path[0] == 0 ||
            !ReadPlatePng(path, instance.plate, instance.plateWidth, instance.plateHeight)) {
            instance.plate.clear();
        } else {
            instance.plateHash = HashPlatePixels(FrameBuffer{
                instance.plate.data(), instance.plateWidth, instance.plateHeight,
                instance.plateWidth * 4});
        }
    }
    if (instance.plate.empty()) return nullptr;
    if (instance.plateModel.Empty() ||
        instance.plateModel.mapScale != MapScaleForQuality(settings.detectionQuality)) {
        const FrameBuffer view{instance.plate.data(), instance.plateWidth, instance.plateHeight,
                               instance.plateWidth * 4};
        instance.plateModel = PlateBackground(view, instance.width, instance.height, settings);
    }
    return instance.plateModel.Empty() ? nullptr : &instance.plateModel;
}

}  // namespace

// ---------------------------------------------------------------- update

void UpdateFrei0rInstance(Frei0rInstance& instance, double time, const std::uint32_t* inframe,
                          std::uint32_t* outframe) {
    if (inframe == nullptr || outframe == nullptr) return;
    const std::size_t bytes = FrameBytes(instance.width, instance.height);
    const std::size_t pixels = bytes / 4u;

    // Bands of a frame pass through; the band drawn before the host was
    // known to hand bands gets its input back.
    const std::uintptr_t lastOut = instance.watch.lastOut;
    const CallKind call = WatchCall(instance.watch, time, inframe, outframe, bytes, instance.log);
    if (call != CallKind::kWholeFrame) {
        if (call == CallKind::kFirstSlice && !instance.kept.empty()) {
            ArgbToRgba(instance.kept[0].data(), reinterpret_cast<std::uint8_t*>(lastOut), pixels);
        }
        if (inframe != outframe) std::memmove(outframe, inframe, bytes);
        instance.kept.clear();
        instance.trackStates.clear();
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
    // The track states this frame steps from: none at the start or after a
    // jump, the last frames' when it follows them, all but the last when it
    // repeats the last frame.
    std::size_t statesBefore = 0;  // how many of trackStates lie before this frame
    switch (frameTime.link) {
        case FrameLink::kFirst:
        case FrameLink::kJump:
            instance.kept.clear();
            instance.trackStates.clear();
            instance.backgroundBefore = BackgroundModel{};
            instance.backgroundThrough = BackgroundModel{};
            break;
        case FrameLink::kRepeat:
            // The frame's own earlier input; its predecessors stay.
            if (!instance.kept.empty()) instance.kept.erase(instance.kept.begin());
            statesBefore = instance.trackStates.empty() ? 0 : instance.trackStates.size() - 1;
            break;
        case FrameLink::kNext:
            statesBefore = instance.trackStates.size();
            instance.backgroundBefore = std::move(instance.backgroundThrough);
            instance.backgroundThrough = BackgroundModel{};
            break;
    }

    instance.input.resize(bytes);
    instance.working.resize(bytes);
    RgbaToArgb(reinterpret_cast<const std::uint8_t*>(inframe), instance.input.data(), pixels);
    std::memcpy(instance.working.data(), instance.input.data(), bytes);

    RenderSettings settings;
    FillRenderSettings(instance.params, frameTime, instance.width, instance.height, settings);

    const std::int32_t w = instance.width;
    const std::int32_t h = instance.height;
    FrameBuffer previous;
    if (PreviousFrameNeeded(settings, frameTime.currentTime, frameTime.timeStep) &&
        !instance.kept.empty()) {
        previous = ViewOf(instance.kept[0], w, h);
    }
    FrameBuffer shifted;
    if (settings.regionFxMode == kRegionTimeShift) {
        const std::int32_t shiftTime =
            TimeShiftTime(settings, frameTime.currentTime, frameTime.timeStep);
        const std::int64_t back =
            (static_cast<std::int64_t>(frameTime.currentTime) - shiftTime) / frameTime.timeStep;
        if (back == 0) {
            shifted = ViewOf(instance.input, w, h);
        } else if (back > 0 && static_cast<std::uint64_t>(back) <= instance.kept.size()) {
            shifted = ViewOf(instance.kept[static_cast<std::size_t>(back - 1)], w, h);
        }
    }

    // Background mode with a Clean Plate that can be read.
    const bool background = UsesBackground(settings);
    const BackgroundModel* plate = background ? UsePlate(instance, settings) : nullptr;

    // The window: the states of the frames before this one, from a Track
    // File that suits these settings, or as stepped here.
    const std::size_t wanted = static_cast<std::size_t>(TrackHistoryWanted(settings));
    std::vector<const TrackFrame*> window;
    if (TracksPersistently(settings) && UseTrackFile(instance, settings, plate)) {
        const std::int64_t n = frameTime.frame;
        const std::int64_t available =
            std::min<std::int64_t>(n, static_cast<std::int64_t>(instance.trackFileStates.size()));
        for (std::int64_t f = std::max<std::int64_t>(0, n - static_cast<std::int64_t>(wanted));
             f < available; ++f) {
            window.push_back(&instance.trackFileStates[static_cast<std::size_t>(f)]);
        }
        if (available < n) window.clear();  // the file ends before this frame
    } else {
        const std::size_t from = statesBefore > wanted ? statesBefore - wanted : 0;
        for (std::size_t i = from; i < statesBefore; ++i) window.push_back(&instance.trackStates[i]);
    }

    // Background mode: this frame against the model of the frames before
    // it, and the model learned through it for the next frame.
    if (background && plate == nullptr) {
        instance.backgroundThrough =
            LearnBackground(instance.backgroundBefore, ViewOf(instance.input, w, h), settings);
    } else {
        instance.backgroundBefore = BackgroundModel{};
        instance.backgroundThrough = BackgroundModel{};
    }
    const BackgroundModel* model = plate != nullptr ? plate
                                   : background && !instance.backgroundBefore.Empty()
                                       ? &instance.backgroundBefore
                                       : nullptr;

    FrameBuffer frame = ViewOf(instance.working, w, h);
    TrackFrame state;
    RunFramePipeline(frame, HasPixels(previous) ? &previous : nullptr,
                     HasPixels(shifted) ? &shifted : nullptr, settings, TrackHistory{window},
                     &state, model);
    ArgbToRgba(instance.working.data(), reinterpret_cast<std::uint8_t*>(outframe), pixels);
    window.clear();
    // This frame's state joins the window (replacing its own earlier one on
    // a repeat); one more than the pipeline reads is kept.
    instance.trackStates.resize(statesBefore);
    if (TracksPersistently(settings)) {
        instance.trackStates.push_back(std::move(state));
        const std::size_t keepStates = wanted + 1;
        if (instance.trackStates.size() > keepStates) {
            instance.trackStates.erase(instance.trackStates.begin(),
                                       instance.trackStates.end() -
                                           static_cast<std::ptrdiff_t>(keepStates));
        }
    } else {
        instance.trackStates.clear();
    }

    // The input becomes the newest kept frame; a buffer falling off the end
    // is reused for the next input.
    const std::size_t keep = KeptFrameCount(settings);
    instance.kept.insert(instance.kept.begin(), std::move(instance.input));
    instance.input = std::vector<std::uint8_t>();
    if (instance.kept.size() > keep) {
        instance.input = std::move(instance.kept.back());
        instance.kept.pop_back();
    }
    while (instance.kept.size() > keep) instance.kept.pop_back();
}

}  // namespace vantrel::frei0r
