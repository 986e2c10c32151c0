// Sections:
//   Result rectangles ....... MergeResultRect
//   Pre-render .............. DeleteFramePlan, PlanTrackHistory, SmartPreRender
//   Render support .......... LayerCheckins, WorldSuiteLease, ShowMissingSuiteMessage
//   Track history ........... HistoryFrame, SteppedHistory, StepHistory
//   Smart render ............ RenderCheckedOutFrames, SmartRender
//   Legacy render ........... LegacyRender

#include "plugin/smart_render.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "clip/clip_state.h"
#include "clip/frame_needs.h"
#include "clip/state_cache.h"
#include "core/numeric.h"
#include "detect/background_model.h"
#include "detect/track_file.h"
#include "hostapi/track_suite.h"
#include "params/param_index.h"
#include "params/read_settings.h"
#include "params/settings_key.h"
#include "pipeline/frame_pipeline.h"
#include "plugin/clean_plate.h"
#include "plugin/command_error.h"
#include "plugin/deep_color.h"
#include "plugin/deep_render.h"
#include "plugin/frame_report.h"
#include "plugin/plugin_globals.h"

namespace vantrel {

namespace {

constexpr const char* kMissingSuiteMessage = "Not able to acquire AEFX Suite.";

bool IsEmptyRect(const PF_LRect& r) {
    return r.left == r.right || r.top == r.bottom;
}

// A FrameBuffer over an 8-bit world. The view of a const world is only ever
// read (previous and time-shift frames go to the pipeline as const).
FrameBuffer ViewOf8BitWorld(const PF_EffectWorld& world) {
    FrameBuffer f;
    f.data = static_cast<std::uint8_t*>(world.data);
    f.width = world.width;
    f.height = world.height;
    f.rowBytes = world.rowbytes;
    return f;
}

}  // namespace

// ---------------------------------------------------------------- result rectangles

void MergeResultRect(PF_LRect& into, const PF_LRect& from) {
    if (IsEmptyRect(into)) {
        into = from;
        return;
    }
    if (IsEmptyRect(from)) return;
    if (from.left < into.left) into.left = from.left;
    if (from.top < into.top) into.top = from.top;
    if (from.right > into.right) into.right = from.right;
    if (from.bottom > into.bottom) into.bottom = from.bottom;
}

// ---------------------------------------------------------------- pre-render

void DeleteFramePlan(void* preRenderData) {
    delete static_cast<FramePlan*>(preRenderData);
}

namespace {

std::int32_t FrameIndexOf(const PF_InData& inData) {
    return inData.time_step != 0 ? inData.current_time / inData.time_step : 0;
}

StateCacheKey TrackKeyOf(const FramePlan& plan) {
    return StateCacheKey{TrackingSettingsKey(plan.settings), plan.frameWidth, plan.frameHeight};
}

// True when the learnt model reads the track states, so the model and the
// tracks are stepped together from one frame.
bool ModelFollowsTracks(const FramePlan& plan) {
    return plan.needs.persistent && plan.needs.learnsBackground &&
           ModelReadsTracks(plan.settings);
}

StateCacheKey BackgroundKeyOf(const FramePlan& plan) {
    std::uint64_t key = BackgroundModelKey(plan.settings);
    if (ModelFollowsTracks(plan)) key = MixPlateHash(key, TrackingSettingsKey(plan.settings));
    return StateCacheKey{key, plan.frameWidth, plan.frameHeight};
}

// The states of the frames before the current one that the pipeline reads
// (the window), from our own host's track suite, when it offers every one
// of them for these settings.
bool HostTrackStates(PF_InData& inData, FramePlan& plan) {
    SPBasicSuite* basic = inData.pica_basicP;
    if (basic == nullptr || basic->AcquireSuite == nullptr || basic->ReleaseSuite == nullptr) {
        return false;
    }
    const void* p = nullptr;
    if (basic->AcquireSuite(kVantrelTrackSuite, kVantrelTrackSuiteVersion1, &p) != PF_Err_NONE ||
        p == nullptr) {
        return false;
    }
    const auto* suite = static_cast<const VantrelTrackSuite1*>(p);
    const std::uint64_t key = TrackingSettingsKey(plan.settings);
    bool given = suite->GetTrackLine != nullptr;
    plan.window.clear();
    for (std::int32_t frame = plan.windowFirst; given && frame < plan.frameIndex; ++frame) {
        const char* line = nullptr;
        TrackFrame state;
        std::int32_t index = -1;
        given = suite->GetTrackLine(inData.effect_ref, frame, key, &line) == PF_Err_NONE &&
                line != nullptr &&
                ReadTrackFrameLine(line, plan.frameWidth, plan.frameHeight, index, state).empty() &&
                index == frame;
        if (given) plan.window.push_back(std::move(state));
    }
    basic->ReleaseSuite(kVantrelTrackSuite, kVantrelTrackSuiteVersion1);
    if (!given) plan.window.clear();
    plan.hostStatesGiven = given;
    return given;
}

// The frames render steps through before the current one: from the latest
// frame before it whose state is cached (which render checks and resumes
// from), or from frame 0, up to the previous frame. The window's states
// that stepping does not make (those up to the resumed frame) are copied
// from the cache now, so that render does not depend on what the cache
// drops meanwhile; when the cache lacks one of them, stepping starts before
// the window instead. Their checkout codes are ignored: a frame the host
// cannot give is tracked as an empty one.
void PlanTrackHistory(PF_InData& inData, PF_PreRenderExtra& extra, const PF_RenderRequest& request,
                      const PF_CheckoutResult& current, FramePlan& plan) {
    plan.frameIndex = FrameIndexOf(inData);
    plan.frameWidth = current.max_result_rect.right - current.max_result_rect.left;
    plan.frameHeight = current.max_result_rect.bottom - current.max_result_rect.top;
    const FrameNeeds& needs = plan.needs;
    if (plan.frameIndex <= 0 || !needs.StepsHistory()) return;
    PluginGlobals* globals = GlobalsOf(&inData);
    if (needs.persistent) {
        plan.windowFirst = plan.frameIndex - std::min(needs.trackWindow, plan.frameIndex);
    }
    // A model that reads the tracks is learnt in the same pass as they are
    // stepped, so the host's states (which come without it) are not taken.
    const bool follows = ModelFollowsTracks(plan);
    if (needs.persistent && (follows || !HostTrackStates(inData, plan))) {
        std::int32_t cached = -1;
        if (globals != nullptr) {
            StateCache<TrackFrame>& tracks = globals->states.tracks;
            const StateCacheKey key = TrackKeyOf(plan);
            // The latest cached state at or before a frame; when the model
            // follows the tracks, the latest frame with both cached.
            const auto latest = [&](std::int32_t bound) {
                std::int32_t t = tracks.LatestAtOrBefore(key, bound);
                while (follows && t >= 0) {
                    const std::int32_t m =
                        globals->states.backgrounds.LatestAtOrBefore(BackgroundKeyOf(plan), t);
                    if (m == t || m < 0) return m;
                    t = tracks.LatestAtOrBefore(key, m);
                }
                return t;
            };
            cached = latest(plan.frameIndex - 1);
            // The window's states before the resumed frame come from the cache.
            if (cached > plan.windowFirst &&
                !tracks.CopyRange(key, plan.windowFirst, cached - 1, plan.window)) {
                plan.window.clear();
                cached = latest(plan.windowFirst);
            }
        }
        plan.resumeFromFirst = cached >= 0;
        plan.trackFirst = cached >= 0 ? cached : 0;
    }
    std::int32_t first = plan.trackFirst >= 0 ? plan.trackFirst : plan.frameIndex;
    if (needs.learnsBackground) {
        // The first model the pass needs: that of the frame the tracks
        // resume from (frames after it are detected against it), else the
        // previous frame's (the current frame is).
        const std::int32_t needed = plan.trackFirst >= 0 ? plan.trackFirst : plan.frameIndex - 1;
        const std::int32_t cached =
            globals != nullptr ? globals->states.backgrounds.LatestAtOrBefore(
                                     BackgroundKeyOf(plan), needed, &plan.resumeModel,
                                     &plan.resumeHash)
                               : -1;
        plan.backgroundResume = cached >= 0;
        plan.backgroundFirst = cached >= 0 ? cached : 0;
        if (follows && plan.resumeFromFirst && plan.backgroundFirst != plan.trackFirst) {
            // The model resumes from another frame than the tracks (the cache
            // dropped one meanwhile): both are stepped from the clip's start.
            plan.window.clear();
            plan.resumeFromFirst = false;
            plan.trackFirst = 0;
            plan.backgroundResume = false;
            plan.backgroundFirst = 0;
            first = 0;
        }
        first = std::min(first, plan.backgroundFirst);
    }
    if (first >= plan.frameIndex) return;
    plan.historyFirst = first;
    plan.historyCount = plan.frameIndex - plan.historyFirst;
    // A frame stepped after the first is detected against the frame
    // previousBack before it, which may lie before the first.
    plan.referenceCount = std::min(first, std::max<std::int32_t>(0, needs.previousBack - 1));
    const std::int32_t checkoutFirst = plan.historyFirst - plan.referenceCount;
    for (std::int32_t j = 0; j < plan.referenceCount + plan.historyCount; ++j) {
        const std::int64_t time = static_cast<std::int64_t>(checkoutFirst + j) * inData.time_step;
        PF_CheckoutResult ignored{};
        extra.cb->checkout_layer(inData.effect_ref, kParamInputLayer, kCheckoutHistory + j,
                                 &request, ClampToInt32(time), inData.time_step, inData.time_scale,
                                 &ignored);
    }
}

}  // namespace

PF_Err SmartPreRender(PF_InData* inData, PF_OutData* /*outData*/, PF_PreRenderExtra* extra) {
    if (inData == nullptr || extra == nullptr || extra->input == nullptr ||
        extra->output == nullptr || extra->cb == nullptr || extra->cb->checkout_layer == nullptr ||
        inData->inter.checkout_param == nullptr || inData->inter.checkin_param == nullptr) {
        return PF_Err_INTERNAL_STRUCT_DAMAGED;
    }
    // One copy of the host's request serves every checkout.
    const PF_RenderRequest request = extra->input->output_request;

    // Owned here until handed over, also if a host callback throws.
    std::unique_ptr<FramePlan> owned(new (std::nothrow) FramePlan);
    if (owned == nullptr) return PF_Err_OUT_OF_MEMORY;
    FramePlan* plan = owned.get();
    RenderSettings* settings = &plan->settings;
    InitRenderSettings(*settings);

    // The effect's own copies of the parameters, on the stack for the call.
    std::array<PF_ParamDef, kParamCount> copies;
    std::array<PF_ParamDef*, kParamCount> entries{};
    PF_Err err = PF_Err_NONE;
    for (std::int32_t index = kParamInputLayer + 1; index < kParamCount; ++index) {
        PF_ParamDef checkedOut;
        std::memset(&checkedOut, 0, sizeof checkedOut);
        err = inData->inter.checkout_param(inData->effect_ref, index, inData->current_time,
                                           inData->time_step, inData->time_scale, &checkedOut);
        if (err != PF_Err_NONE) break;  // not checked out, so not checked in
        copies[static_cast<std::size_t>(index)] = checkedOut;
        entries[static_cast<std::size_t>(index)] = &copies[static_cast<std::size_t>(index)];
        err = inData->inter.checkin_param(inData->effect_ref, &checkedOut);
        if (err != PF_Err_NONE) break;
    }
    if (err == PF_Err_NONE) ReadRenderSettings(inData, entries.data(), *settings);
    // Handed over on both paths: from here on the host owns the record.
    extra->output->pre_render_data = owned.release();
    extra->output->delete_pre_render_data_func = DeleteFramePlan;
    if (err != PF_Err_NONE) return err;

    PF_CheckoutResult current{};
    err = extra->cb->checkout_layer(inData->effect_ref, kParamInputLayer, kCheckoutCurrent,
                                    &request, inData->current_time, inData->time_step,
                                    inData->time_scale, &current);
    if (err != PF_Err_NONE) return err;

    // The two extra frames are optional: their codes are ignored.
    const ClipTime time{inData->current_time, inData->time_step};
    plan->needs = NeedsOfFrame(*settings, time, false);
    if (plan->needs.previous) {
        PF_CheckoutResult previous{};
        extra->cb->checkout_layer(inData->effect_ref, kParamInputLayer, kCheckoutPrevious, &request,
                                  plan->needs.previousTime, inData->time_step, inData->time_scale,
                                  &previous);
    }
    if (plan->needs.timeShift) {
        PF_CheckoutResult shifted{};
        extra->cb->checkout_layer(inData->effect_ref, kParamInputLayer, kCheckoutTimeShift,
                                  &request, plan->needs.timeShiftTime, inData->time_step,
                                  inData->time_scale, &shifted);
    }

    // Background mode: the Clean Plate layer, when one is chosen (a layer
    // set to None checks out with no area). Its code counts: a plate the
    // host cannot give would otherwise silently become the learned model.
    if (UsesBackground(*settings)) {
        PF_CheckoutResult plate{};
        err = extra->cb->checkout_layer(inData->effect_ref, kParamCleanPlate, kCheckoutPlate,
                                        &request, inData->current_time, inData->time_step,
                                        inData->time_scale, &plate);
        if (err != PF_Err_NONE) return err;
        plan->usesPlate = !IsEmptyRect(plate.max_result_rect);
        plan->needs = NeedsOfFrame(*settings, time, plan->usesPlate);
    }

    PlanTrackHistory(*inData, *extra, request, current, *plan);

    MergeResultRect(extra->output->result_rect, current.result_rect);
    MergeResultRect(extra->output->max_result_rect, current.max_result_rect);
    return PF_Err_NONE;
}

// ---------------------------------------------------------------- render support

namespace {

// The layers whose pixels this call holds. Checked in explicitly on the
// normal paths (their codes count); the destructor checks in whatever is
// still held when a failure unwinds the call.
struct LayerCheckins {
    PF_ProgPtr effectRef = nullptr;
    PF_Err (*checkin)(PF_ProgPtr, std::int32_t) = nullptr;
    bool held[4] = {false, false, false, false};  // by checkout id

    // Checks in 0, 1, 2, then 3, each if held; the first non-zero code.
    PF_Err CheckInAll() {
        PF_Err first = PF_Err_NONE;
        for (std::int32_t id = kCheckoutCurrent; id <= kCheckoutPlate; ++id) {
            if (!held[id]) continue;
            held[id] = false;
            const PF_Err err = checkin(effectRef, id);
            if (first == PF_Err_NONE) first = err;
        }
        return first;
    }
    ~LayerCheckins() { CheckInAll(); }
};

// The world suite for the length of one render; released on every exit
// when the host reported it acquired.
struct WorldSuiteLease {
    SPBasicSuite* basic = nullptr;
    bool acquired = false;
    const PF_WorldSuite2* suite = nullptr;

    explicit WorldSuiteLease(SPBasicSuite* host) : basic(host) {
        if (basic == nullptr || basic->AcquireSuite == nullptr) return;
        const void* p = nullptr;
        acquired = basic->AcquireSuite(kPFWorldSuite, kPFWorldSuiteVersion2, &p) == PF_Err_NONE;
        if (acquired) suite = static_cast<const PF_WorldSuite2*>(p);
    }
    ~WorldSuiteLease() { Release(); }
    void Release() {
        if (acquired && basic->ReleaseSuite != nullptr) {
            basic->ReleaseSuite(kPFWorldSuite, kPFWorldSuiteVersion2);
        }
        acquired = false;
        suite = nullptr;
    }
    WorldSuiteLease(const WorldSuiteLease&) = delete;
    WorldSuiteLease& operator=(const WorldSuiteLease&) = delete;
    bool Usable() const { return suite != nullptr && suite->PF_GetPixelFormat != nullptr; }
};

void ShowMissingSuiteMessage(PF_InData& inData, PF_OutData* outData) {
    if (outData == nullptr) return;
    outData->out_flags |= PF_OutFlag_DISPLAY_ERROR_MESSAGE;
    if (inData.utils != nullptr && inData.utils->ansi.sprintf != nullptr) {
        inData.utils->ansi.sprintf(outData->return_msg, "%s", kMissingSuiteMessage);
    } else {
        std::snprintf(outData->return_msg, sizeof outData->return_msg, "%s", kMissingSuiteMessage);
    }
}

// ---------------------------------------------------------------- track history

// One history frame's pixels as an 8-bit working frame: the world itself at
// 8 bits, a converted copy in deeper formats, nothing for a missing world.
struct HistoryFrame {
    std::vector<std::uint8_t> storage;
    FrameBuffer view;

    void From(const PF_EffectWorld* world, PF_PixelFormat format) {
        view = FrameBuffer{};
        const std::int32_t bpp = BytesPerPixel(format);
        if (!IsUsableWorld(world, bpp)) return;
        if (format == PF_PixelFormat_ARGB32) {
            view = ViewOf8BitWorld(*world);
        } else {
            ConvertToWorking8(world, format, world->width, world->height, storage, view);
        }
    }
};

// What the forward pass through the history frames gives the current frame.
struct SteppedHistory {
    ClipState state;            // through the frame before the current one
    bool modelStorable = true;  // false: learned afresh past a changed clip
};

// The clip state through the frame before the current one, stepped through
// the history frames pre-render checked out from the cached states it
// resumes from; empty when the current frame is the first of its clip.
// Each frame is detected against the model of the frames before it (or the
// plate). Stores every state and model it makes in the caches unless the
// cached one it was to resume from belongs to other pixels (the clip
// changed): that pass then starts afresh from there and stores nothing.
SteppedHistory StepHistory(PF_InData& inData, const PF_SmartRenderCallbacks& cb,
                           PF_PixelFormat format, const FramePlan& plan, PlateModel* plate) {
    SteppedHistory out;
    ClipState& clip = out.state;
    const FrameNeeds& needs = plan.needs;
    if (needs.persistent && plan.hostStatesGiven) clip.window = plan.window;
    if (plan.historyFirst < 0 || plan.historyCount <= 0) return out;
    const bool stepsTracks = needs.persistent && !plan.hostStatesGiven && plan.trackFirst >= 0;
    if (stepsTracks) clip.window = plan.window;  // the states from the cache, up to the resumed frame
    const std::size_t keep = StatesKept(needs);
    PluginGlobals* globals = GlobalsOf(&inData);
    StateCache<TrackFrame>* cache = globals != nullptr ? &globals->states.tracks : nullptr;
    StateCache<BackgroundModel>* models =
        globals != nullptr ? &globals->states.backgrounds : nullptr;
    const StateCacheKey key = TrackKeyOf(plan);
    const StateCacheKey modelKey = BackgroundKeyOf(plan);
    bool storing = cache != nullptr;
    bool storingModels = models != nullptr;
    const BackgroundModel* plateModel = plate != nullptr ? &plate->model : nullptr;
    // A frame is detected against the one `back` frames before it, so the
    // last back + 1 history frames are held at a time (slot: index modulo
    // back + 1; an 8-bit view points into its world, which stays checked
    // out); whatever is held when a failure unwinds is checked in.
    const std::int32_t back = std::max<std::int32_t>(1, needs.previousBack);
    const std::size_t slots = static_cast<std::size_t>(back) + 1;
    struct Held {
        const PF_SmartRenderCallbacks& cb;
        PF_ProgPtr ref;
        std::vector<std::int32_t> ids;
        void CheckIn(std::size_t slot) {
            if (ids[slot] >= 0) cb.checkin_layer_pixels(ref, ids[slot]);
            ids[slot] = -1;
        }
        ~Held() {
            for (std::size_t slot = 0; slot < ids.size(); ++slot) CheckIn(slot);
        }
    };
    std::vector<HistoryFrame> frames(slots);
    Held held{cb, inData.effect_ref, std::vector<std::int32_t>(slots, -1)};
    const std::int32_t checkoutFirst = plan.historyFirst - plan.referenceCount;
    for (std::int32_t j = 0; j < plan.referenceCount + plan.historyCount; ++j) {
        const std::int32_t index = checkoutFirst + j;
        const std::size_t slot = static_cast<std::size_t>(index) % slots;
        held.CheckIn(slot);  // the frame back + 1 before: no longer read
        const std::int32_t id = kCheckoutHistory + j;
        PF_EffectWorld* world = nullptr;
        const bool ok = cb.checkout_layer_pixels(inData.effect_ref, id, &world) == PF_Err_NONE;
        held.ids[slot] = ok ? id : -1;
        HistoryFrame& frame = frames[slot];
        frame.From(ok ? world : nullptr, format);
        if (index < plan.historyFirst) continue;  // only compared with
        const HistoryFrame* previous = index - back >= checkoutFirst
                                           ? &frames[static_cast<std::size_t>(index - back) % slots]
                                           : nullptr;
        const std::uint64_t pixelsHash = HashFramePixels(frame.view);
        // Track states made against a plate carry its hash too.
        const std::uint64_t stateHash =
            plate != nullptr ? MixPlateHash(pixelsHash, PlateHash(*plate)) : pixelsHash;
        const BackgroundModel* before = DetectionBackground(clip, needs, plateModel);
        if (stepsTracks && index >= plan.trackFirst) {
            const bool first = index == plan.trackFirst;
            TrackFrame resumed;
            const bool resumes = first && plan.resumeFromFirst && cache != nullptr &&
                                 cache->Find(key, index, stateHash, resumed);
            if (first && plan.resumeFromFirst && !resumes) {
                // Other pixels than the cached state's: tracking starts afresh
                // here, and the cached states before it no longer belong.
                storing = false;
                clip.window.clear();
            }
            if (resumes) {
                PushTrackState(clip, std::move(resumed), keep);
            } else {
                StepTracksThrough(
                    clip, frame.view,
                    previous != nullptr && HasPixels(previous->view) ? &previous->view : nullptr,
                    plan.settings, before, keep);
                if (storing) cache->Store(key, index, stateHash, clip.window.back());
            }
        }
        if (needs.learnsBackground && index >= plan.backgroundFirst) {
            const bool first = index == plan.backgroundFirst;
            const bool resumes = first && plan.backgroundResume && pixelsHash == plan.resumeHash;
            if (resumes) clip.learnt = plan.resumeModel;
            if (first && plan.backgroundResume && !resumes) {
                // Other pixels than the cached model's: the clip changed, so
                // the model is learned afresh from here and nothing is stored.
                storingModels = false;
                out.modelStorable = false;
                if (models != nullptr) models->Forget(modelKey);
            }
            if (!resumes && HasPixels(frame.view)) {
                // This frame's track state, when it was stepped here.
                const bool tracked = stepsTracks && index >= plan.trackFirst && !clip.window.empty();
                LearnThrough(clip, frame.view, plan.settings,
                             tracked ? &clip.window.back() : nullptr);
                if (storingModels) models->Store(modelKey, index, pixelsHash, clip.learnt);
            }
        }
    }
    for (std::size_t slot = 0; slot < slots; ++slot) held.CheckIn(slot);
    return out;
}

// ---------------------------------------------------------------- smart render

// Steps from suite acquisition to the pipeline, with both worlds present.
// Returns the render's code; raises 13 (after the check-ins) when the world
// suite is missing.
PF_Err RenderCheckedOutFrames(PF_InData& inData, PF_OutData* outData, PF_EffectWorld& input,
                              PF_EffectWorld& output, const PF_EffectWorld* previous,
                              const PF_EffectWorld* timeShift, const PF_EffectWorld* plateWorld,
                              const FramePlan& plan, const PF_SmartRenderCallbacks& cb,
                              LayerCheckins& layers) {
    const RenderSettings& settings = plan.settings;
    WorldSuiteLease lease(inData.pica_basicP);
    if (!lease.Usable()) {
        ShowMissingSuiteMessage(inData, outData);
        lease.Release();
        layers.CheckInAll();
        RaiseError(PF_Err_MISSING_SUITE);
    }

    PF_PixelFormat format = PF_PixelFormat_INVALID;
    const PF_Err formatErr = lease.suite->PF_GetPixelFormat(&input, &format);
    const std::int32_t bpp = BytesPerPixel(format);
    if (formatErr != PF_Err_NONE) {
        CopyWorldPixels(&input, &output, bpp);  // the output holds only the copied input
        return formatErr;
    }
    // A format the bridge does not know, or a world whose rows cannot hold
    // its pixels: nothing is read, nothing is written.
    if (!IsKnownPixelFormat(format) || IsBrokenWorld(&input, bpp) || IsBrokenWorld(&output, bpp)) {
        return PF_Err_INTERNAL_STRUCT_DAMAGED;
    }
    // The input-to-output copy; deep formats make their working frame in the same pass.
    DeepWorkingFrame deep;
    if (format == PF_PixelFormat_ARGB32) {
        CopyWorldPixels(&input, &output, bpp);
    } else {
        deep = StartDeepFrame(input, output, format, WorkBuffersOf(&inData));
    }

    // Background mode with a Clean Plate: every frame is detected against it.
    CleanPlate cleanPlate;
    const bool plated = plan.usesPlate && TakeCleanPlate(plateWorld, format, output.width,
                                                         output.height, settings, cleanPlate);

    // Persistent tracking: the previous frame's state, stepped through the
    // history frames, and a place for this frame's; Background mode: the
    // model of the frames before this one, and the one learned through it.
    const FrameNeeds& needs = plan.needs;
    const SteppedHistory stepped =
        needs.StepsHistory()
            ? StepHistory(inData, cb, format, plan, plated ? &cleanPlate.plate : nullptr)
            : SteppedHistory{};
    const std::vector<const TrackFrame*> windowPointers = PipelineWindow(stepped.state, needs);
    const TrackHistory history{windowPointers};
    const BackgroundModel* background =
        DetectionBackground(stepped.state, needs, plated ? &cleanPlate.plate.model : nullptr);
    BackgroundModel learned;
    TrackFrame state;
    std::uint64_t frameHash = 0;
    const bool hashes = needs.StepsHistory();

    // Our own host may ask for the frame's report, and for nothing drawn.
    const FrameReporter reporter(inData);
    DetectionResult detection;
    // Sampled before anything is drawn, learnt once the frame is tracked.
    BackgroundSample sample;
    FrameOutputs outputs{needs.persistent ? &state : nullptr,
                         reporter.Wanted() ? &detection : nullptr, !reporter.DrawsGraphics()};

    if (format == PF_PixelFormat_ARGB32) {
        FrameBuffer frame = ViewOf8BitWorld(output);
        if (!HasPixels(frame)) return PF_Err_NONE;
        FrameBuffer previousFrame;
        FrameBuffer timeShiftFrame;
        if (IsUsableWorld(previous, bpp)) previousFrame = ViewOf8BitWorld(*previous);
        if (IsUsableWorld(timeShift, bpp)) timeShiftFrame = ViewOf8BitWorld(*timeShift);
        if (hashes) frameHash = HashFramePixels(frame);
        if (needs.learnsBackground) {
            sample = SampleBackground(frame, settings);
            outputs.backgroundSample = &sample;
        }
        RunFramePipeline(frame, HasPixels(previousFrame) ? &previousFrame : nullptr,
                         HasPixels(timeShiftFrame) ? &timeShiftFrame : nullptr, settings,
                         history, background, outputs);
        if (needs.learnsBackground) {
            learned = LearnBackground(stepped.state.learnt, sample, settings, outputs.trackState);
        }
    } else {
        FinishDeepFrame(deep, previous, timeShift, output, format, settings, history, outputs,
                        hashes ? &frameHash : nullptr, background,
                        needs.learnsBackground ? &learned : nullptr, WorkBuffersOf(&inData));
    }
    PluginGlobals* globals = GlobalsOf(&inData);
    if (needs.learnsBackground && stepped.modelStorable && !learned.Empty() && globals != nullptr) {
        globals->states.backgrounds.Store(BackgroundKeyOf(plan), plan.frameIndex, frameHash,
                                          std::move(learned));  // not read after this
    }
    const std::uint64_t plateHash = plated ? PlateHash(cleanPlate.plate) : 0;
    if (needs.persistent && globals != nullptr) {
        globals->states.tracks.Store(TrackKeyOf(plan), plan.frameIndex,
                                     plated ? MixPlateHash(frameHash, plateHash) : frameHash,
                                     state);
    }
    if (reporter.Wanted()) {
        const std::uint64_t key = TrackingSettingsKey(settings);
        return reporter.Send(plan.frameIndex, detection, needs.persistent ? &state : nullptr,
                             plated ? MixPlateHash(key, plateHash) : key);
    }
    return PF_Err_NONE;
}

}  // namespace

PF_Err SmartRender(PF_InData* inData, PF_OutData* outData, PF_SmartRenderExtra* extra) {
    if (extra == nullptr || extra->input == nullptr || extra->input->pre_render_data == nullptr) {
        return PF_Err_INTERNAL_STRUCT_DAMAGED;
    }
    const FramePlan& plan = *static_cast<const FramePlan*>(extra->input->pre_render_data);
    const PF_SmartRenderCallbacks* cb = extra->cb;
    if (inData == nullptr || cb == nullptr || cb->checkout_layer_pixels == nullptr ||
        cb->checkout_output == nullptr || cb->checkin_layer_pixels == nullptr) {
        return PF_Err_INTERNAL_STRUCT_DAMAGED;
    }
    const PF_ProgPtr ref = inData->effect_ref;

    LayerCheckins layers;
    layers.effectRef = ref;
    layers.checkin = cb->checkin_layer_pixels;

    PF_EffectWorld* input = nullptr;
    PF_EffectWorld* output = nullptr;
    PF_Err err = cb->checkout_layer_pixels(ref, kCheckoutCurrent, &input);
    layers.held[kCheckoutCurrent] = true;  // checked in whatever the checkout said
    if (err == PF_Err_NONE) err = cb->checkout_output(ref, &output);

    PF_EffectWorld* previous = nullptr;
    PF_EffectWorld* timeShift = nullptr;
    if (plan.needs.previous) {
        PF_EffectWorld* world = nullptr;
        if (cb->checkout_layer_pixels(ref, kCheckoutPrevious, &world) == PF_Err_NONE &&
            world != nullptr) {
            previous = world;
            layers.held[kCheckoutPrevious] = true;
        }
    }
    if (plan.needs.timeShift) {
        PF_EffectWorld* world = nullptr;
        if (cb->checkout_layer_pixels(ref, kCheckoutTimeShift, &world) == PF_Err_NONE &&
            world != nullptr) {
            timeShift = world;
            layers.held[kCheckoutTimeShift] = true;
        }
    }
    // The plate's code counts, as in pre-render; no world means no plate.
    PF_EffectWorld* plate = nullptr;
    if (err == PF_Err_NONE && plan.usesPlate) {
        err = cb->checkout_layer_pixels(ref, kCheckoutPlate, &plate);
        layers.held[kCheckoutPlate] = err == PF_Err_NONE && plate != nullptr;
    }

    if (err == PF_Err_NONE && input != nullptr && output != nullptr) {
        err = RenderCheckedOutFrames(*inData, outData, *input, *output, previous, timeShift, plate,
                                     plan, *cb, layers);
    }

    const PF_Err checkinErr = layers.CheckInAll();
    return err != PF_Err_NONE ? err : checkinErr;
}

// ---------------------------------------------------------------- legacy render

PF_Err LegacyRender(PF_InData* inData, PF_OutData* /*outData*/, PF_ParamDef* params[],
                    PF_LayerDef* output) {
    if (output == nullptr) return PF_Err_INTERNAL_STRUCT_DAMAGED;
    RenderSettings settings;
    InitRenderSettings(settings);
    ReadRenderSettings(inData, params, settings);

    const PF_EffectWorld* input = params != nullptr && params[kParamInputLayer] != nullptr
                                      ? &params[kParamInputLayer]->u.ld
                                      : nullptr;
    const bool deep = (output->world_flags & PF_WorldFlag_DEEP) != 0;
    const std::int32_t bpp = deep ? 8 : 4;
    if (IsBrokenWorld(input, bpp) || IsBrokenWorld(output, bpp)) {
        return PF_Err_INTERNAL_STRUCT_DAMAGED;
    }
    CopyWorldPixels(input, output, bpp);
    if (deep) return PF_Err_NONE;  // 16-bit: the plain copy, no graphics

    FrameBuffer frame = ViewOf8BitWorld(*output);
    if (!HasPixels(frame)) return PF_Err_NONE;
    // Background mode's Clean Plate comes in the parameter array here.
    const PF_EffectWorld* plateWorld = params != nullptr && params[kParamCleanPlate] != nullptr
                                           ? &params[kParamCleanPlate]->u.ld
                                           : nullptr;
    CleanPlate plate;
    const bool plated = UsesBackground(settings) && plateWorld != nullptr &&
                        (plateWorld->world_flags & PF_WorldFlag_DEEP) == 0 &&
                        TakeCleanPlate(plateWorld, PF_PixelFormat_ARGB32, frame.width, frame.height,
                                       settings, plate);
    RunFramePipeline(frame, nullptr, nullptr, settings, TrackHistory{}, nullptr,
                     plated ? &plate.plate.model : nullptr);
    return PF_Err_NONE;
}

}  // namespace vantrel
