// The render commands: smart pre-render, smart render and the legacy render.
//
// Smart pre-render checks out every parameter at the current time, fills one
// heap FramePlan (the settings, what the frame needs of its clip by the rule
// every front end shares, clip/frame_needs.h, and what render must do) and
// hands it to the host as the frame's pre-render data (with DeleteFramePlan
// to free it), then checks out the input layer: the current frame always (checkout 0),
// the previous frame when Motion mode, Track IDs or Jitter Smoothing needs
// it (1), a frame n steps back when the Region FX mode is Time Shift (2),
// and, when tracking persistently, the frames from the latest one whose
// track state the plug-in has cached (or from frame 0) up to the previous
// frame (16 and up). The pipeline reads the states of a window of frames
// before the current one (one, or more for trails and label memory): those
// the stepping does not make are copied from the cache into the plan. The output's result rectangles grow to cover the
// current frame's.
//
// Background mode with a learned model checks out history frames too: from
// the latest frame at or before the first one the pass needs (the frame the
// tracks resume from, else the previous frame) whose model the plug-in has
// cached (clip/state_cache.h), or from frame 0. Render steps the model
// through them together with the tracks (each frame is detected against the
// model of the frames before it), detects the current frame against the
// previous frame's model and caches the model learned through the current
// frame, so a sequential render checks out one history frame per frame.
//
// Background mode with a Clean Plate layer (one whose checkout has an area;
// a layer set to None has none) checks out that layer at the current time
// (3) instead: every frame, the history frames of persistent tracking
// included, is detected against the plate (clip/plate_model.h), so no
// history is checked out for the background and no model is learned.
//
// Persistent tracking: render steps the cached state through those frames
// (detecting each against the frame before it, checking each in as soon as
// it is used), caches every state it makes (clip/state_cache.h), and
// renders the current frame from the previous frame's state. A sequential
// render therefore checks out no frame more than Frame To Frame tracking
// does, and a cold frame n costs n detections; the bytes are the same.
//
// Smart render takes those frames' pixels and the output world, copies the
// input into the output, steps the clip state through the history frames
// (clip/clip_state.h) and runs the frame pipeline: in place for 8-bit
// pixels, through the deep-colour bridge for 16-bit and float. Every layer
// checked out is checked in on every path (including raised errors and
// memory exhaustion), and the world suite is released whenever it was
// acquired. The result is the first non-zero code of the render, then of the
// check-ins.
//
// Our own host may ask, through its track suite (plugin/frame_report.h), for
// the report of the frame's blobs, label map and persistent state, and for
// detection alone with nothing drawn; every other host gets neither.
//
// The legacy render runs the pipeline on 8-bit output only, from the host's
// own parameter array, without previous or time-shifted frames (Background
// mode detects against the Clean Plate layer's 8-bit pixels there, when the
// array holds them); 16-bit output gets a plain copy of the input.
//
// Worlds that cannot be addressed safely (data present but row bytes shorter
// than a row of pixels, or negative) are never touched: the render returns
// PF_Err_INTERNAL_STRUCT_DAMAGED and leaves the output as it was. Worlds with
// no data or no area are empty: nothing is read from them or drawn into them.
//
// Memory: the settings record (pre-render, owned by the host afterwards), a
// stack array of 110 parameter copies during pre-render, and the buffers of
// the deep-colour bridge during a deep render, leased from the globals'
// WorkBufferPool (kept between renders, within its idle limits). A deep
// render copies the input into the output and makes its working frame in
// one pass (StartDeepFrame) where the 8-bit path copies.
#pragma once

#include <cstdint>
#include <vector>

#include "clip/frame_needs.h"
#include "core/render_settings.h"
#include "detect/background_model.h"
#include "detect/persistent_tracks.h"
#include "hostapi/host_interface.h"

namespace vantrel {

// Checkout ids of the input layer's frames.
enum LayerCheckoutId : std::int32_t {
    kCheckoutCurrent = 0,    // the current frame, always
    kCheckoutPrevious = 1,   // one time step back (Motion: Motion Frame Gap steps), when
                             // tracking or Motion needs it
    kCheckoutTimeShift = 2,  // n time steps back (not below 0), for Region FX Time Shift
    kCheckoutPlate = 3,      // the Clean Plate layer at the current time, in Background mode
    kCheckoutHistory = 16    // and up: the frames persistent tracking steps through, in order
};

// What pre-render hands to render: the settings and, for persistent
// tracking, the frames whose states render computes before the current one.
struct FramePlan {
    RenderSettings settings;
    FrameNeeds needs;                // what the current frame needs of its clip
    std::int32_t frameIndex = 0;     // the current frame's index (time / time step)
    std::int32_t historyFirst = -1;  // first frame checked out for tracking or the background
                                     // model; -1: none
    std::int32_t historyCount = 0;   // frames historyFirst .. historyFirst + count - 1
    std::int32_t referenceCount = 0;  // frames before historyFirst checked out (first, from
                                      // history id 16 on) only as what the frames stepped
                                      // after it compare with: Motion Frame Gap - 1 at most
    std::int32_t trackFirst = -1;    // first history frame the tracks step through; -1: none
    bool resumeFromFirst = false;    // trackFirst's state is cached: start from it
    bool usesPlate = false;          // Background mode with a Clean Plate layer (checkout 3)
    std::int32_t backgroundFirst = -1;  // first history frame the model steps through
    bool backgroundResume = false;      // backgroundFirst's model is cached: start from it
    BackgroundModel resumeModel;        // that model, copied from the cache
    std::uint64_t resumeHash = 0;       // the hash of its frame's pixels
    std::int32_t windowFirst = 0;    // first frame of the window: the states before the
                                     // current frame that the pipeline reads
    bool hostStatesGiven = false;    // the host handed over the whole window (no history
                                     // is checked out then)
    std::vector<TrackFrame> window;  // the host's window, or the cached states of the window
                                     // before historyFirst
    std::int32_t frameWidth = 0;     // of the current frame, as pre-render saw it
    std::int32_t frameHeight = 0;
};

// Grows into to cover from: an empty into (left == right or top == bottom)
// becomes from; an empty from changes nothing.
void MergeResultRect(PF_LRect& into, const PF_LRect& from);

// Frees a pre-render FramePlan; accepts null.
void DeleteFramePlan(void* preRenderData);

PF_Err SmartPreRender(PF_InData* inData, PF_OutData* outData, PF_PreRenderExtra* extra);
PF_Err SmartRender(PF_InData* inData, PF_OutData* outData, PF_SmartRenderExtra* extra);
PF_Err LegacyRender(PF_InData* inData, PF_OutData* outData, PF_ParamDef* params[],
                    PF_LayerDef* output);

}  // namespace vantrel
