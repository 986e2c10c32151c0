// Sections:
//   Frame requests .......... PreviousFrameNeeded, TimeShiftFrameCount, TimeShiftTime
//   Result rectangles ....... MergeResultRect
//   Pre-render .............. DeleteRenderSettings, SmartPreRender
//   Smart render ............ LayerCheckins, WorldSuiteLease, RenderCheckedOutFrames, SmartRender
//   Legacy render ........... LegacyRender

#include "plugin/smart_render.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

#include "core/numeric.h"
#include "params/param_index.h"
#include "params/read_settings.h"
#include "pipeline/frame_pipeline.h"
#include "plugin/command_error.h"
#include "plugin/deep_color.h"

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

// ---------------------------------------------------------------- frame requests

bool PreviousFrameNeeded(const RenderSettings& settings, std::int32_t currentTime,
                         std::int32_t timeStep) {
    const bool wanted = settings.detectionMode == kModeMotion || settings.trackIds ||
                        settings.jitterSmoothing > 0.0f;
    const std::int64_t previousTime =
        static_cast<std::int64_t>(currentTime) - static_cast<std::int64_t>(timeStep);
    return wanted && currentTime > 0 && previousTime >= 0 &&
           previousTime <= std::numeric_limits<std::int32_t>::max();
}

std::int32_t TimeShiftFrameCount(float amount) {
    const float frames = amount / 100.0f * 15.0f;
    if (!(frames >= 1.0f)) return 1;  // below 1, and NaN
    if (frames >= 2147483648.0f) return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(std::round(frames));
}

std::int32_t TimeShiftTime(const RenderSettings& settings, std::int32_t currentTime,
                           std::int32_t timeStep) {
    const std::int64_t n = TimeShiftFrameCount(settings.regionFxAmount);
    const std::int64_t t = static_cast<std::int64_t>(currentTime) - n * timeStep;
    return ClampToInt32(t < 0 ? 0 : t);
}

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

void DeleteRenderSettings(void* preRenderData) {
    delete static_cast<RenderSettings*>(preRenderData);
}

PF_Err SmartPreRender(PF_InData* inData, PF_OutData* /*outData*/, PF_PreRenderExtra* extra) {
    if (inData == nullptr || extra == nullptr || extra->input == nullptr ||
        extra->output == nullptr || extra->cb == nullptr || extra->cb->checkout_layer == nullptr ||
        inData->inter.checkout_param == nullptr || inData->inter.checkin_param == nullptr) {
        return PF_Err_INTERNAL_STRUCT_DAMAGED;
    }
    // One copy of the host's request serves every checkout.
    const PF_RenderRequest request = extra->input->output_request;

    // Owned here until handed over, also if a host callback throws.
    std::unique_ptr<RenderSettings> owned(new (std::nothrow) RenderSettings);
    if (owned == nullptr) return PF_Err_OUT_OF_MEMORY;
    RenderSettings* settings = owned.get();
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
    extra->output->delete_pre_render_data_func = DeleteRenderSettings;
    if (err != PF_Err_NONE) return err;

    PF_CheckoutResult current{};
    err = extra->cb->checkout_layer(inData->effect_ref, kParamInputLayer, kCheckoutCurrent,
                                    &request, inData->current_time, inData->time_step,
                                    inData->time_scale, &current);
    if (err != PF_Err_NONE) return err;

    // The two extra frames are optional: their codes are ignored.
    if (PreviousFrameNeeded(*settings, inData->current_time, inData->time_step)) {
        PF_CheckoutResult previous{};
        extra->cb->checkout_layer(inData->effect_ref, kParamInputLayer, kCheckoutPrevious, &request,
                                  inData->current_time - inData->time_step, inData->time_step,
                                  inData->time_scale, &previous);
    }
    if (settings->regionFxMode == kRegionTimeShift) {
        PF_CheckoutResult shifted{};
        extra->cb->checkout_layer(inData->effect_ref, kParamInputLayer, kCheckoutTimeShift,
                                  &request,
                                  TimeShiftTime(*settings, inData->current_time, inData->time_step),
                                  inData->time_step, inData->time_scale, &shifted);
    }

    MergeResultRect(extra->output->result_rect, current.result_rect);
    MergeResultRect(extra->output->max_result_rect, current.max_result_rect);
    return PF_Err_NONE;
}

// ---------------------------------------------------------------- smart render

namespace {

// The layers whose pixels this call holds. Checked in explicitly on the
// normal paths (their codes count); the destructor checks in whatever is
// still held when a failure unwinds the call.
struct LayerCheckins {
    PF_ProgPtr effectRef = nullptr;
    PF_Err (*checkin)(PF_ProgPtr, std::int32_t) = nullptr;
    bool held[3] = {false, false, false};  // by checkout id

    // Checks in 0, then 1, then 2, each if held; the first non-zero code.
    PF_Err CheckInAll() {
        PF_Err first = PF_Err_NONE;
        for (std::int32_t id = kCheckoutCurrent; id <= kCheckoutTimeShift; ++id) {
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

// Steps from suite acquisition to the pipeline, with both worlds present.
// Returns the render's code; raises 13 (after the check-ins) when the world
// suite is missing.
PF_Err RenderCheckedOutFrames(PF_InData& inData, PF_OutData* outData, PF_EffectWorld& input,
                              PF_EffectWorld& output, const PF_EffectWorld* previous,
                              const PF_EffectWorld* timeShift, const RenderSettings& settings,
                              LayerCheckins& layers) {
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
    CopyWorldPixels(&input, &output, bpp);

    if (format == PF_PixelFormat_ARGB32) {
        FrameBuffer frame = ViewOf8BitWorld(output);
        if (!HasPixels(frame)) return PF_Err_NONE;
        FrameBuffer previousFrame;
        FrameBuffer timeShiftFrame;
        if (IsUsableWorld(previous, bpp)) previousFrame = ViewOf8BitWorld(*previous);
        if (IsUsableWorld(timeShift, bpp)) timeShiftFrame = ViewOf8BitWorld(*timeShift);
        RunFramePipeline(frame, HasPixels(previousFrame) ? &previousFrame : nullptr,
                         HasPixels(timeShiftFrame) ? &timeShiftFrame : nullptr, settings);
    } else {
        RenderDeepFrame(input, output, previous, timeShift, format, settings);
    }
    return PF_Err_NONE;
}

}  // namespace

PF_Err SmartRender(PF_InData* inData, PF_OutData* outData, PF_SmartRenderExtra* extra) {
    if (extra == nullptr || extra->input == nullptr || extra->input->pre_render_data == nullptr) {
        return PF_Err_INTERNAL_STRUCT_DAMAGED;
    }
    const RenderSettings& settings =
        *static_cast<const RenderSettings*>(extra->input->pre_render_data);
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
    if (PreviousFrameNeeded(settings, inData->current_time, inData->time_step)) {
        PF_EffectWorld* world = nullptr;
        if (cb->checkout_layer_pixels(ref, kCheckoutPrevious, &world) == PF_Err_NONE &&
            world != nullptr) {
            previous = world;
            layers.held[kCheckoutPrevious] = true;
        }
    }
    if (settings.regionFxMode == kRegionTimeShift) {
        PF_EffectWorld* world = nullptr;
        if (cb->checkout_layer_pixels(ref, kCheckoutTimeShift, &world) == PF_Err_NONE &&
            world != nullptr) {
            timeShift = world;
            layers.held[kCheckoutTimeShift] = true;
        }
    }

    if (err == PF_Err_NONE && input != nullptr && output != nullptr) {
        err = RenderCheckedOutFrames(*inData, outData, *input, *output, previous, timeShift,
                                     settings, layers);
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
    if (HasPixels(frame)) RunFramePipeline(frame, nullptr, nullptr, settings);
    return PF_Err_NONE;
}

}  // namespace vantrel
