// One frei0r instance of the effect: its parameter values, its clock and
// the input frames it keeps, and the update that renders a frame.
//
// Update converts the host's RGBA8888 frame to the effect's alpha-red-
// green-blue working frame, fills the settings (FillRenderSettings), runs
// RunFramePipeline on the working frame and converts it back. Smart render
// in the plug-in gets the previous and time-shifted frames from its host;
// here the instance supplies them from the inputs it has kept:
//
//   - the previous frame: the input one frame back (in Motion mode Motion
//     Frame Gap frames back), when the frame needs it (clip/frame_needs.h,
//     the rule every front end follows) and the frames since arrived one
//     step apart;
//   - the time-shift frame (Region FX Time Shift): the input n frames back,
//     not before frame 0 (at frame 0 that is the current input itself).
//
// A frame kept counts only while the frames arrive one step apart: a jump
// (a seek, time going backwards) drops them all, so no frame is ever
// tracked against one that was not its predecessor; a repeat of the last
// frame drops only that frame's own earlier input. A frame that is not
// kept is absent, as a frame the plug-in's host could not deliver.
//
// Persistent tracking follows the same rule: the instance steps its clip
// state (clip/clip_state.h: the window of track states the pipeline reads,
// one or more for trails and label memory, and the learnt background)
// while frames arrive one step apart, and a jump starts it afresh, as if
// the clip began there (a host that seeks gets the ids of a render
// that starts at the seek). With a Track File made for the frame size and
// the detection and tracking settings in effect, frame n steps from the
// file's states of the frames before n instead, so a host that seeks gets the ids of
// a render of the whole clip; a file that cannot be read, or does not suit,
// is not used.
//
// Detection Mode Background learns its model the same way: from the frames
// that arrived one step apart since the last jump (a seek starts it afresh,
// as if the clip began there, so the first frame after it detects nothing);
// a repeat of the last frame is detected against the model before it. With
// a Clean Plate that can be read (frei0r/plate_image.h), every frame is
// detected against the plate instead and nothing is learned: the frame is a
// pure function of the frame and the plate, also after a seek. The plate is
// read when its path changes, and its model made again only when the
// frame's cell grid changes (Detection Quality). A Track File made with a plate
// (vantrel track --plate) suits only the same plate, and one made without
// suits only no plate: its key carries the plate's hash.
//
// Memory: the working frame, the current input, and the kept inputs: one
// (the previous frame) or, with Time Shift on, n (at most 15); all width *
// height * 4 bytes. Buffers are reused from frame to frame; the kept count
// follows the settings of the last frame. Cost, at 1920 x 1080 on the
// shared AMD EPYC build machine: the two byte shuffles 1.3 ms together, the
// settings 0.2 us, a whole update of a flat frame at the defaults 5 ms (the
// rest is the pipeline and one frame copy).
//
// Threads: the frei0r rule is one thread at a time per instance, but MLT
// breaks it (its threads property), so the entry points take the
// instance's lock around every call; instances share nothing. What the
// instance notices about the host's calls (bands of a frame, frames out of
// sequence) it says once on its log (frei0r/host_checks.h).
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "clip/clip_state.h"
#include "clip/plate_model.h"
#include "detect/persistent_tracks.h"
#include "detect/track_file.h"
#include "frei0r/frame_clock.h"
#include "frei0r/host_checks.h"
#include "frei0r/param_map.h"

namespace vantrel::frei0r {

struct Frei0rInstance {
    std::int32_t width = 0;                       // pixels
    std::int32_t height = 0;                      // pixels
    Frei0rParams params;                          // parameter values
    FrameRateSetting clockRate;                   // Frame Rate the clock was last advanced with
    FrameClock clock;                             // where the last frame lay in time
    std::vector<std::vector<std::uint8_t>> kept;  // inputs, ARGB; kept[k] is k + 1 frames back
    std::vector<std::uint8_t> input;              // the current input, ARGB
    std::vector<std::uint8_t> working;            // the frame the pipeline draws into, ARGB
    // The clip state while frames arrive one step apart: through the frame
    // before the last one (what a repeat of the last frame renders from),
    // and through the last one (what the next frame renders from).
    ClipState before;
    ClipState through;
    // The Track File as last read: its path, whether it could be read, and
    // its states (frame n steps from state n - 1 when it suits the settings).
    std::string trackFilePath;
    bool trackFileRead = false;
    TrackFileHeader trackFileHeader;
    std::vector<TrackFrame> trackFileStates;
    // The Clean Plate as last read: its path, its pixels (ARGB; empty when
    // it could not be read) and its model for this instance's frames.
    std::string platePath;
    std::vector<std::uint8_t> platePixels;
    PlateModel plate;
    // The host's calls: taken one at a time, watched for bands and order.
    std::mutex lock;
    HostCallWatch watch;
    std::FILE* log = stderr;  // where notes about the host's calls go
};

// Bytes of one width x height frame, or 0 when the size is not positive or
// a row or the frame does not fit the effect's 32-bit row bytes and size_t.
std::size_t FrameBytes(std::int32_t width, std::int32_t height);

// A new instance with every parameter at its default, or null for a size
// FrameBytes refuses. May throw std::bad_alloc.
std::unique_ptr<Frei0rInstance> MakeFrei0rInstance(std::int32_t width, std::int32_t height);

// Renders one frame: inframe and outframe are width * height RGBA8888
// pixels (they may be the same memory). A band of a frame (see
// frei0r/host_checks.h) is passed through unchanged. May throw
// std::bad_alloc; the caller then falls back to ResetAfterFailure.
void UpdateFrei0rInstance(Frei0rInstance& instance, double time, const std::uint32_t* inframe,
                          std::uint32_t* outframe);

// After a failed update: output = input, and the kept frames forgotten (the
// next frame starts a run, as after a jump).
void ResetAfterFailure(Frei0rInstance& instance, const std::uint32_t* inframe,
                       std::uint32_t* outframe) noexcept;

// The byte shuffles between frei0r's RGBA8888 and the effect's ARGB.
void RgbaToArgb(const std::uint8_t* rgba, std::uint8_t* argb, std::size_t pixels);
void ArgbToRgba(const std::uint8_t* argb, std::uint8_t* rgba, std::size_t pixels);

}  // namespace vantrel::frei0r
