// The background of Detection Mode Background, learned from the clip's
// earlier frames, or taken from a still clean plate.
//
// Background Model "Luma Average" (the default): one luma estimate per
// detection cell, an exponential running average in single precision with
// the rate a = 1 / Background Learn (clamped to 1..1000). The first frame
// learned sets every cell to its luma; each later frame moves a cell by
// (luma - model) * a, in that order of operations. A cell's detection value
// is |luma - model| in grey levels.
//
// Background Model "Colour Statistics": a running Gaussian per cell and
// channel (the single-Gaussian model of Wren et al., "Pfinder: real-time
// tracking of the human body", 1997; the running Gaussian average of
// Piccardi's survey "Background subtraction techniques: a review", 2004).
// The first frame sets the means to its cell colour and the variances to 0;
// each later frame, with d = x - mean, sets mean += d * a and, where the
// value fits the model (d * d at most 12.25 max(variance, 100): within 3.5
// standard deviations, at least 10 grey levels; the matching test of
// Stauffer and Grimson's "Adaptive background mixture models for real-time
// tracking", 1999), variance += (d * d - variance) * a: a flicker widens the
// spread, an object passing or a ghost fading does not. A cell's detection
// value is the largest over R, G, B of |x - mean| * 10 / max(sigma, 10), sigma the channel's
// standard deviation: on a background steadier than 10 grey levels it is
// the largest channel distance in grey levels (so Threshold means what it
// means for Luma Average, and a colour change of equal luma is found), and a
// cell that flickers needs as many more grey levels as its spread exceeds 10.
//
// Gain Compensation: before the distance the model is multiplied by the
// frame's global gain g, the median over the cells whose model luma is at
// least 16 of frame luma / model luma (the lower of the two middle values;
// every cell of a grid up to 65 536 cells, else every ceil(cells / 65 536)-th
// in row order), clamped to 0.5..2 (1 without such cells), so a light step
// or flicker of the whole frame does not light every cell. Learning takes the frame as it
// is: the model follows a lasting change over Background Learn frames.
//
// Selective Update: a cell under the box (frame pixels, edges inclusive) of
// a track confirmed in the frame being learned keeps its model, so an object
// that stops is not absorbed. It needs the frame's persistent track state;
// without persistent tracking nothing is held.
//
// Ghost Removal (after Cucchiara et al., "Detecting moving objects, ghosts,
// and shadows in video streams", 2003, where a foreground blob without
// motion is a ghost): a cell is still when it is foreground (its detection
// value against the model before, with the gain, reaches the Threshold cut)
// and no channel of its colour moved more than 6 grey levels since the last
// frame learned. A cell still for Ghost Frames frames in a row is set to the
// frame's colour at once (variances to 0) unless a confirmed track covers
// it that has been matched without a break (its streak) for more than the
// cell's stillness plus Ghost Frames: a track that arrived and stopped
// there keeps its cells; one born on the still cells themselves, or that
// took them up again after a merge, (an object's first position, the place a stopped
// object left) does not.
//
// The model a frame is detected against is the one learned from every frame
// before it: frame n against the model of frames 0..n-1 (and, with Selective
// Update or Ghost Removal, of their track states), frame 0 against none. So
// the model is a pure function of the earlier frames and the settings;
// Background Learn 1 makes it the previous frame. Callers step it forward
// frame by frame, learning a frame once its tracks are known, and may keep
// copies at any frame to resume from.
//
// Clean plate: the plate is stretched to the frame's size (nearest pixel:
// frame pixel x reads plate pixel floor(x * plateWidth / frameWidth), rows
// alike), and its cells' luma (or colour, variances 0) is the model of
// every frame.
//
// Memory: Luma Average 4 bytes per cell (a 1080p frame at Standard quality:
// 640 x 360 cells, 0.9 MB); Colour Statistics 24; Ghost Removal 5 more.
// Learning a frame takes one cell-colour grid of scratch, a plate of another
// size one frame-sized copy.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/choices.h"
#include "core/frame_types.h"
#include "core/render_settings.h"
#include "detect/background_record.h"
#include "detect/persistent_tracks.h"

namespace vantrel {

// True when the settings detect against a background (Detection Mode
// Background, out-of-range values clamped as detection clamps them).
inline bool UsesBackground(const RenderSettings& settings) {
    return std::clamp<std::int32_t>(settings.detectionMode, 0, kDetectionModeCount - 1) ==
           kModeBackground;
}

// The learning rate 1 / Background Learn, Background Learn clamped to 1..1000.
float BackgroundLearnRate(const RenderSettings& settings);

// True when the learnt model reads the frames' track states (Selective
// Update or Ghost Removal on), so it is stepped together with the tracks.
bool ModelReadsTracks(const RenderSettings& settings);

// A frame's cells as the model learns and detects them: the cell luma, and
// the cell colours (4 bytes a cell, alpha, red, green, blue) when Colour
// Statistics or Ghost Removal reads them. Taken before anything is drawn
// on the frame, so it can be learned once the frame's tracks are known.
struct BackgroundSample {
    std::int32_t mapScale = 0;
    std::int32_t mapWidth = 0;
    std::int32_t mapHeight = 0;
    std::vector<std::uint8_t> luma;
    std::vector<std::uint8_t> colours;
    // Left by detection when it cut this sample against a model: its
    // distances (BackgroundDistances) and that model, so that learning the
    // sample on top of the same model reads them instead of measuring again.
    std::vector<std::uint8_t> distances;
    const BackgroundModel* distancesAgainst = nullptr;

    bool Empty() const { return luma.empty(); }
};

// The sample of a frame under the settings; empty without pixels.
BackgroundSample SampleBackground(const FrameBuffer& frame, const RenderSettings& settings);

// The model after learning a sample on top of before, with the sample's
// frame's track state (may be null: nothing held, no track covers a cell):
// an empty before, or one of another cell grid or kind, starts afresh from
// the sample. Memory exhaustion propagates.
BackgroundModel LearnBackground(const BackgroundModel& before, const BackgroundSample& sample,
                                const RenderSettings& settings, const TrackFrame* tracks);

// The same from a frame (which must have pixels).
BackgroundModel LearnBackground(const BackgroundModel& before, const FrameBuffer& frame,
                                const RenderSettings& settings, const TrackFrame* tracks = nullptr);

// The global gain of a sample against a model (see the header): 1 when
// Gain Compensation is off or the grids differ.
float BackgroundGain(const BackgroundSample& sample, const BackgroundModel& model,
                     const RenderSettings& settings);

// True when detection takes the plain Luma Average path (BackgroundCellValues
// in detection_maps.h): Luma Average without Gain Compensation.
bool PlainLumaBackground(const RenderSettings& settings);

// Background mode's values of a sample against a model under the settings
// (the distance of the header, plus 0.5, at most 255, truncated); every
// value 0 when the model's grid or kind is not the sample's. values holds
// the sample's cells.
void BackgroundDistances(const BackgroundSample& sample, const BackgroundModel& model,
                         const RenderSettings& settings, std::uint8_t* values);

// The model of a clean plate for frames of frameWidth x frameHeight (see
// the header); empty when the plate or the frame size has no pixels.
BackgroundModel PlateBackground(const FrameBuffer& plate, std::int32_t frameWidth,
                                std::int32_t frameHeight, const RenderSettings& settings);

// A key of what a learned model depends on besides the frames: the cell
// scale (Detection Quality), Background Learn, and the Background Model
// group when it is off its defaults (with Selective Update or Ghost Removal
// the tracks' settings are the caller's to mix in).
std::uint64_t BackgroundModelKey(const RenderSettings& settings);

}  // namespace vantrel
