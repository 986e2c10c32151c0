// Detection masks: the coarse cell grid over the working frame, one 8-bit
// detection value per cell, softening and the on/off cell mask.
//
// Algorithm: the frame is cut into square cells of mapScale pixels (set by
// Detection Quality; the last column and row may be narrower). Each cell's
// mean alpha, red, green and blue (integer sums divided by the pixel count)
// form the cell-colour grid; Detection Mode turns each cell colour into a
// value 0..255 (luma, key similarity, a channel, saturation, hue window, the
// luma difference to the previous frame's grid, a Sobel gradient, or the
// distance to a background model, detect/background_model.h). A
// separable box blur of radius round(Softness / 10) softens the values, and
// the Threshold cut (reversed in Color Key mode) with optional inversion
// gives the mask. With Hysteresis the mask comes from a cut that many points
// more lenient and the main cut's mask is kept beside it (detection keeps
// only the lenient regions holding a main-cut cell); every detection mode
// thresholds its values this way, so Hysteresis applies to all of them.
// ROI then clears the cells whose centre lies outside it. All float work is single precision in a fixed order of
// operations; the gradient magnitude alone is double.
//
// Memory: per call, 4 bytes per cell of colours (none at Extreme quality,
// where the values are read from the frame's own rows; one grid more in
// Motion mode), one byte per cell each of values and mask, and scratch of
// one byte per cell plus 8 bytes per map column for the blur and 2 bytes per
// frame byte of one row for the downsample. Cost: DownsampleToCells is the
// one pass over every frame pixel; with SSE2 (every x86-64) the six quality
// scales add rows and cells as 16-bit lanes and divide exactly by
// multiply-high (DownsampleToCellsPlain is the scalar reference). At
// Standard quality it runs at about the speed of a frame memcpy (1080p
// 0.37 ms, 4K 2.7 ms on the shared 15-core AMD EPYC build machine). The
// luma modes convert four cells at a time. Everything else is a constant
// number of passes over the cells (about 1 / mapScale^2 as many).
// Whole-detection timings are in detect_blobs.h; docs/performance.md has
// every stage.
#pragma once

#include <cstdint>
#include <vector>

#include "core/frame_types.h"
#include "core/render_settings.h"
#include "detect/background_record.h"

namespace vantrel {
struct BackgroundSample;
}

namespace vantrel {

struct DetectionMaps {
    std::int32_t mapScale = 1;   // frame pixels per cell edge (1, 2, 3, 4, 6 or 8)
    std::int32_t mapWidth = 0;   // cells per row = ceil(frame width / mapScale)
    std::int32_t mapHeight = 0;  // cell rows = ceil(frame height / mapScale)
    std::vector<std::uint8_t>
        cellValues;  // per cell, row-major: detection value 0..255 after softening
    std::vector<std::uint8_t>
        cellMask;  // per cell, row-major: 1 = on, 0 = off (after threshold, inversion, ROI;
                   // with Hysteresis the lenient cut's mask)
    std::vector<std::uint8_t>
        strongMask;  // with Hysteresis: the main cut's mask (within cellMask); else empty
};

// Frame pixels per cell edge for a Detection Quality index (clamped to 0..5):
// Extreme 1, High 2, Standard 3, Medium 4, Low 6, Draft 8.
std::int32_t MapScaleForQuality(std::int32_t detectionQuality);

// Luma byte of a cell's mean colour: 0.7152 G + 0.2126 R + 0.0722 B in single
// precision, summed in that order, plus 0.5, at most 255, truncated.
// Inline: it runs once per cell of every frame sampled.
inline std::uint8_t LumaByte(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    const float luma = 0.7152f * static_cast<float>(g) + 0.2126f * static_cast<float>(r) +
                       0.0722f * static_cast<float>(b);
    const float rounded = luma + 0.5f;
    return static_cast<std::uint8_t>(rounded < 255.0f ? rounded : 255.0f);
}

// Blur radius in cells for a Softness value: round half away from zero of
// softness / 10, clamped to 0..10 (NaN gives 0).
std::int32_t SoftnessRadius(float softness);

// The threshold cut 0..255 for a Threshold percentage in the given (clamped)
// mode: t * 2.55 clamped and truncated, t = 100 - threshold in Color Key mode.
std::uint8_t ThresholdCut(float threshold, std::int32_t mode);

// The on/off mask of values: on where value >= cut, the other way round
// when invert is set; mask is resized to the values' size.
void ThresholdCells(const std::vector<std::uint8_t>& values, std::uint8_t cut, bool invert,
                    std::vector<std::uint8_t>& mask);

// Hysteresis's lenient cut: the Threshold cut of a threshold hysteresis
// points more lenient (lower, or higher in Color Key mode; the other way
// under Invert Mask), so it passes every cell the main cut passes.
std::uint8_t LenientCut(float threshold, float hysteresis, std::int32_t mode, bool invert);

// ROI: clears, in cellMask and strongMask, every cell whose centre (the
// middle of its pixels inside the frame) lies outside the rectangle
// roiLeft..roiRight x roiTop..roiBottom (percent of the frame width and
// height, edges inclusive; an empty rectangle clears everything). The full
// frame (0, 0, 100, 100) and anything wider leave the masks untouched.
void ClearCellsOutsideRoi(DetectionMaps& maps, std::int32_t frameWidth, std::int32_t frameHeight,
                          const RenderSettings& settings);

// Runs the whole detection-mask chain on frame, which must have pixels.
// previousFrame (may be null) is read only in Motion mode, background (may
// be null) only in Background mode. sample (may be null) is the frame's
// background sample under the same settings, when the caller took one: it
// is cut instead of sampling the frame again, and keeps the distances.
DetectionMaps BuildDetectionMaps(const FrameBuffer& frame, const FrameBuffer* previousFrame,
                                 const RenderSettings& settings,
                                 const BackgroundModel* background = nullptr,
                                 BackgroundSample* sample = nullptr);

// The luma byte (LumaByte) of each cell's mean colour, mapWidth * mapHeight
// cells, row-major.
std::vector<std::uint8_t> CellLuma(const FrameBuffer& frame, std::int32_t mapScale,
                                   std::int32_t mapWidth, std::int32_t mapHeight);

// Background mode's values: per cell |luma - background|, plus 0.5, at most
// 255, truncated (single precision). Without a background of the map's very
// grid every value is 0. values must hold the map's cells.
void BackgroundCellValues(const FrameBuffer& frame, std::int32_t mapScale, std::int32_t mapWidth,
                          std::int32_t mapHeight, const BackgroundModel* background,
                          std::uint8_t* values);

// Mean colour of each cell: 4 bytes per cell (alpha, red, green, blue),
// mapWidth * mapHeight cells, row-major. The frame's own width and height
// limit each cell's block; a cell with no pixels inside the frame stays 0.
std::vector<std::uint8_t> DownsampleToCells(const FrameBuffer& frame, std::int32_t mapScale,
                                            std::int32_t mapWidth, std::int32_t mapHeight);

// The plain version of DownsampleToCells (one running sum per cell and
// channel, divided per cell), kept beside the SIMD version as its reference;
// both give the same bytes for every frame, scale and map size.
std::vector<std::uint8_t> DownsampleToCellsPlain(const FrameBuffer& frame, std::int32_t mapScale,
                                                 std::int32_t mapWidth, std::int32_t mapHeight);

// One detection value per cell for the mode (clamped to 0..12; Background
// gives 0 here: its values come from BackgroundCellValues).
// previousCellColors (may be null) is the previous frame's colour grid for
// Motion mode; one of another size counts as none.
std::vector<std::uint8_t> ComputeCellValues(const std::vector<std::uint8_t>& cellColors,
                                            std::int32_t mapWidth, std::int32_t mapHeight,
                                            const std::vector<std::uint8_t>* previousCellColors,
                                            std::int32_t mode, const RenderSettings& settings);

// Separable box blur in place: horizontal then vertical, 2 * radius + 1 taps
// with indices clamped to the map, each pass dividing its sum with
// truncation. Does nothing when radius <= 0 or the map has no cells.
void BoxBlurCells(std::vector<std::uint8_t>& values, std::int32_t mapWidth, std::int32_t mapHeight,
                  std::int32_t radius);

// The plain version of BoxBlurCells, kept beside it as its reference: every
// one of the 2 * radius + 1 clamped taps of every cell added and divided, in
// both passes. The same bytes as BoxBlurCells (running sums, quotient table).
void BoxBlurCellsPlain(std::vector<std::uint8_t>& values, std::int32_t mapWidth,
                       std::int32_t mapHeight, std::int32_t radius);

}  // namespace vantrel
