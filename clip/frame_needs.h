// What rendering frame n needs of its clip under a given set of settings:
// which other frames the pipeline reads directly (the previous one, the
// time-shifted one), how many track states of the frames before it, and
// whether it depends on every frame before it (persistent tracks, a learnt
// background). One value, computed once from the settings and the frame's
// time, that every front end (the plug-in's pre-render, the frei0r filter,
// the renderer's commands) asks instead of writing the rules again.
//
// Times are the host's: ticks of the current frame and of one frame step.
// A frame is read only at a time that is not negative; the time-shifted
// frame never lies before time 0 (at the clip's start it is frame 0).
#pragma once

#include <cstdint>

#include "core/render_settings.h"

namespace vantrel {

// The largest Motion Frame Gap: as far back as Time Shift reaches, so no
// front end keeps more frames for it.
inline constexpr std::int32_t kMaxMotionFrameGap = 15;

struct ClipTime {
    std::int32_t current = 0;  // ticks: the frame being rendered
    std::int32_t step = 1;     // ticks per frame
};

struct FrameNeeds {
    bool previous = false;           // the frame previousBack steps back: Motion mode, Track
                                     // IDs or Jitter Smoothing, when the clip has it
    std::int32_t previousTime = 0;   // its time, when wanted
    std::int32_t previousBack = 1;   // frames back it lies: Motion Frame Gap in Motion mode,
                                     // else 1 (also for the frames a forward pass steps)
    bool timeShift = false;          // Region FX Time Shift reads a frame n steps back
    std::int32_t timeShiftTime = 0;  // its time: not below 0
    std::int32_t trackWindow = 0;    // track states of the frames before that the pipeline
                                     // reads (0 unless tracking persistently)
    bool persistent = false;         // tracks step through every frame before this one
    bool learnsBackground = false;   // Background mode without a Clean Plate: the model
                                     // learns from every frame before this one

    // True when the frame depends on every frame before it.
    bool StepsHistory() const { return persistent || learnsBackground; }
};

// How many frames back the previous frame lies: Motion Frame Gap (1..15)
// in Motion mode, which compares each frame with that one; 1 otherwise.
// Frame To Frame tracking then matches against that frame too.
std::int32_t PreviousFrameBack(const RenderSettings& settings);

// The needs of the frame at `time`; `plated`: Background mode subtracts a
// Clean Plate (so nothing is learnt).
FrameNeeds NeedsOfFrame(const RenderSettings& settings, ClipTime time, bool plated);

// Frames the Time Shift effect looks back: Amount / 100 * 15 in single
// precision, rounded half away from zero, at least 1.
std::int32_t TimeShiftFrameCount(float amount);

// The most frames back the pipeline reads directly (the previous frame, the
// time-shifted frame) from a frame far enough from the clip's start: what a
// front end that keeps input frames must keep.
std::int32_t FramesBackRead(const RenderSettings& settings);

}  // namespace vantrel
