// The background of Detection Mode Background: one luma estimate per
// detection cell, learned from the clip's earlier frames, or taken from a
// still clean plate.
//
// Learning: an exponential running average in single precision with the
// rate a = 1 / Background Learn (clamped to 1..1000). The first frame learned
// sets every cell to its luma; each later frame moves a cell by
// (luma - model) * a, in that order of operations. The model a frame is
// detected against is the one learned from every frame before it: frame n
// against the model of frames 0..n-1, frame 0 against none (nothing is
// detected there). So the model is a pure function of the earlier frames and
// of Detection Quality and Background Learn; Background Learn 1 makes it the
// previous frame (Motion's comparison). Callers step it forward frame by
// frame (the plug-in through its history checkouts, the frei0r filter as
// frames arrive) and may keep copies at any frame to resume from.
//
// Clean plate: the plate is stretched to the frame's size (nearest pixel:
// frame pixel x reads plate pixel floor(x * plateWidth / frameWidth), rows
// alike), and its cells' luma is the model of every frame.
//
// Memory: 4 bytes per cell (a 1080p frame at Standard quality: 640 x 360
// cells, 0.9 MB); learning a frame takes one cell-colour grid of scratch,
// a plate of another size one frame-sized copy.
#pragma once

#include <algorithm>
#include <cstdint>

#include "core/choices.h"
#include "core/frame_types.h"
#include "core/render_settings.h"
#include "detect/background_record.h"

namespace vantrel {

// True when the settings detect against a background (Detection Mode
// Background, out-of-range values clamped as detection clamps them).
inline bool UsesBackground(const RenderSettings& settings) {
    return std::clamp<std::int32_t>(settings.detectionMode, 0, kDetectionModeCount - 1) ==
           kModeBackground;
}

// The learning rate 1 / Background Learn, Background Learn clamped to 1..1000.
float BackgroundLearnRate(const RenderSettings& settings);

// The model after learning frame (which must have pixels) on top of before:
// an empty before, or one of another cell grid than the frame's under the
// settings, starts afresh from the frame. Memory exhaustion propagates.
BackgroundModel LearnBackground(const BackgroundModel& before, const FrameBuffer& frame,
                                const RenderSettings& settings);

// The model of a clean plate for frames of frameWidth x frameHeight (see
// the header); empty when the plate or the frame size has no pixels.
BackgroundModel PlateBackground(const FrameBuffer& plate, std::int32_t frameWidth,
                                std::int32_t frameHeight, const RenderSettings& settings);

// A key of what a learned model depends on besides the frames: the cell
// scale (Detection Quality) and Background Learn.
std::uint64_t BackgroundModelKey(const RenderSettings& settings);

}  // namespace vantrel
