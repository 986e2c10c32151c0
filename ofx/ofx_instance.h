// One OpenFX instance of the effect and its render.
//
// Render fetches the Source image (and the Clean Plate's in the general
// context), brings it into the other host's pixel layout (rows top down,
// alpha, red, green, blue; 16-bit at 0..32768), runs the same steps as the
// plug-in's smart render (the 8-bit pipeline, or the deep-colour bridge for
// 16-bit and float) and writes the result into the Output image, rows bottom
// up at the host's row bytes (negative row bytes included), inside the
// render window only.
//
// Time: the frame's needs (clip/frame_needs.h) decide which other frames it
// reads. With temporal clip access they are fetched from the Source clip;
// the clip state of persistent tracks and the learnt background resumes
// from the latest earlier frame in the instance's state caches whose pixels
// still hash the same (clip/state_cache.h), else from frame 0, and steps on
// through the frames between, so any frame, in any order, renders the bytes
// of a render of the whole clip. Without temporal access the instance keeps
// the inputs it is handed one frame apart, as the frei0r filter does, and a
// jump starts the clip afresh there (said once in a host message).
//
// Threads: one render at a time per instance (declared instance-safe);
// the instance's lock also guards against hosts that break that.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "clip/clip_state.h"
#include "clip/state_cache.h"
#include "hostapi/host_interface.h"
#include "ofx/ofx_params.h"
#include "ofxapi/ofx_records.h"

namespace vantrel::ofx {

// A frame in the other host's layout, owned.
struct HostFrame {
    std::vector<std::uint8_t> pixels;
    PF_EffectWorld world{};
    PF_PixelFormat format = PF_PixelFormat_ARGB32;
    std::vector<std::uint16_t> wide;  // 16-bit: the host's own 0..65535 values, as `pixels`
    bool present = false;             // false: the host gave no image
};

struct OfxInstance {
    OfxImageEffectHandle effect = nullptr;
    ParamHandles params{};
    bool general = false;  // general context: the Clean Plate clip exists
    std::mutex lock;
    // With temporal access: the states made so far (track states of every
    // frame, models of every 16th and the latest), keyed and hashed as the
    // plug-in keys them, within a budget each.
    struct Caches {
        StateCache<TrackFrame> tracks{64u << 20, 1};
        StateCache<BackgroundModel> models{64u << 20, 16};
    };
    std::unique_ptr<Caches> caches = std::make_unique<Caches>();
    // Without temporal access: the clip state through memoFrame (and
    // through the frame before it), for these settings and this frame size.
    bool memoValid = false;
    std::uint64_t memoKey = 0;
    std::int32_t memoWidth = 0;
    std::int32_t memoHeight = 0;
    std::int64_t memoFrame = -1;
    ClipState memo;
    ClipState memoBefore;
    // Without temporal access: the inputs handed one frame apart, newest first.
    std::vector<HostFrame> kept;
    std::int64_t lastFrame = -1;
    bool toldNoTemporal = false;
};

// The render action; every status as the host expects it. May throw
// std::bad_alloc (the entry point turns it into kOfxStatErrMemory).
OfxStatus RenderAction(OfxInstance& instance, OfxPropertySetHandle inArgs);

// The frame ranges a render at `time` reads, for the frames-needed action.
OfxStatus FramesNeededAction(OfxInstance& instance, OfxPropertySetHandle inArgs,
                             OfxPropertySetHandle outArgs);

}  // namespace vantrel::ofx
