// Per-blob text labels.
//
// DrawLabels writes one line of text beside (or inside) every blob's box:
// the blob's number, centre, size and area in one of six formats, placed on
// a chosen side of the box, flipped to the opposite side when it would leave
// the frame and then clamped inside it, optionally over a dark backing box
// and joined to the box by a leader line. Font Scale and Offset X/Y come
// scaled by the reader; the gap, inset, backing margin, leader thickness and
// the offset a leader needs are design pixels times settings.sizeFactor
// (1 unless HUD Scale is "Relative to 1080p"). The Matrix format adds two rows of
// eight pseudo-random digits under the text; Label Flicker hides a
// hash-chosen share of the labels, re-chosen every third frame.
//
// Avoid Overlaps replaces side, flip and clamp by the layout of
// annotate/label_layout.h: labels in priority order (larger area, then
// older track, then list order) each take the first free spot among their
// previous frame's side, the preferred side, the other sides, nudges along
// the sides and rings around the box (these with a leader line); a label
// with nothing free within the reach is not drawn. The sides of the frames
// before (earlierFrames) are walked first, so a label keeps its side while
// it stays free. Every label is drawn in its blob's track colour
// (raster/track_colors.h) and faded by the blob's opacity, on both paths.
//
// Algorithm: per frame the font metrics are chosen once; per blob the text
// is formatted piece by piece into fixed buffers (each piece through a
// 64-byte scratch buffer), the label box is sized from the glyph count,
// PlaceLabel positions it against the blob's box rectangle (the shared blob
// box geometry without the birth-pop enlargement), and the leader line,
// backing box, text and digit rows are drawn in that order. With Label
// Outline on, the text and digit rows are drawn over a dark one-pixel halo
// (DrawTextOutlined of raster/font.h) instead of plainly.
//
// Memory: nothing is allocated (with Avoid Overlaps: the layout's request
// and spot lists, per remembered frame); per label a 128-byte text, two
// 9-byte digit rows and a 64-byte scratch buffer live on the stack.
// Cost (bench/annotate_bench.cpp, AMD EPYC build machine, one thread): 64
// labels with all four pieces, backing box and leader line take 1.76 ms on a
// 1080p frame, about 27 us per label, nearly all of it in the backing fill
// and the glyph blending; formatting a label's text alone is about 0.3 us.
// Flicker and digits are pure functions of the blob id, the frame number and
// the seed, so a still frame always renders the same.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "annotate/label_layout.h"
#include "core/box_rect.h"
#include "core/frame_types.h"
#include "core/render_settings.h"
#include "core/detection_result.h"

namespace vantrel {

inline constexpr std::size_t kLabelTextCapacity = 128;  // bytes: 127 characters and the terminator
inline constexpr std::size_t kMatrixRowCapacity = 9;    // bytes: 8 digits and the terminator

// Where PlaceLabel puts a label.
struct LabelPlacement {
    float labelX = 0.0f;   // top-left corner of the label box, frame pixels
    float labelY = 0.0f;   // top-left corner of the label box, frame pixels
    float anchorX = 0.0f;  // point of the blob's box the leader line runs to, frame pixels
    float anchorY = 0.0f;  // point of the blob's box the leader line runs to, frame pixels
};

// The labels stage: draws every blob's label over the frame. Draws nothing
// when Enable Labels is off or the overlay opacity is 0.
// earlierFrames are the blob lists the frames before showed (oldest first,
// at most kLabelMemoryFrames of them); Avoid Overlaps keeps a label on the
// side it took there while that side is free.
void DrawLabels(FrameBuffer& frame, const DetectionResult& result, const RenderSettings& settings,
                std::span<const std::vector<Blob>> earlierFrames = {});

// Frames back that Avoid Overlaps looks for the sides labels took.
inline constexpr std::int32_t kLabelMemoryFrames = 12;

// One label of the Avoid Overlaps layout: the blob it belongs to and where
// it goes.
struct BlobLabelSpot {
    std::size_t blob = 0;  // position of the blob in the frame's blob list
    LabelSpot spot;        // placed false: hidden, no free spot within the reach
};

// The layout DrawLabels draws with Avoid Overlaps on: an entry for every
// blob that has a label on this frame (a non-empty box, not hidden by Label
// Flicker, some text, opacity above 0), in list order. Each label is
// measured as drawn: text, Matrix rows, and around them the backing margin
// or the Label Outline rim, whichever is wider. The data panel is an
// obstacle when Data Panel is on. The sides come from LayoutLabelSequence
// over earlierFrames (the frames before this one, oldest first, each laid
// out with the same settings at its own frame number) and this frame, so a
// frame laid out alone gives the same spots as in a sequential render.
std::vector<BlobLabelSpot> LayoutLabelsAvoidingOverlaps(
    const DetectionResult& result, const RenderSettings& settings, std::int32_t frameWidth,
    std::int32_t frameHeight, std::span<const std::vector<Blob>> earlierFrames = {});

// Writes the label text of blob into text (capacity bytes, terminator
// included): the id, coordinate, dimension and area pieces that are switched
// on, joined by single blanks and cut to capacity - 1 characters. Writes an
// empty string when no piece is on; writes nothing at all when capacity is 0.
// Bounded for every input value (huge or non-finite centres, extreme ids).
void BuildLabelText(char* text, std::size_t capacity, const Blob& blob,
                    const RenderSettings& settings, std::int32_t frameWidth,
                    std::int32_t frameHeight);

// Writes min(capacity - 1, 8) pseudo-random digits and a terminator into
// buffer; the digits depend only on the blob id, row (0 or 1) and seed.
// Writes nothing at all when capacity is 0.
void BuildMatrixDigits(char* buffer, std::size_t capacity, const Blob& blob, std::int32_t row,
                       std::int32_t seed);

// The blob's flicker fraction in [0, 1) for a frame: a hash of the id and
// frameIndex / 3, so it changes every third frame. A label is hidden when
// Label Flicker / 100 exceeds it.
float LabelFlickerFraction(std::int32_t id, std::int32_t frameIndex);

// True when Label Flicker hides the blob's label on this frame.
bool LabelHiddenByFlicker(float labelFlicker, std::int32_t id, std::int32_t frameIndex);

// Places a boxWidth x boxHeight label against anchorBox: on the side given by
// position, moved by the offsets, flipped once to the opposite side when it
// leaves the frame on its own side, then clamped into the frame along each
// axis on which it is smaller than the frame. The gap to the box (4) and
// the inset of an inside label (3) are design pixels times sizeFactor
// (RenderSettings::sizeFactor).
LabelPlacement PlaceLabel(const BoxRect& anchorBox, float boxWidth, float boxHeight,
                          std::int32_t position, float offsetX, float offsetY,
                          std::int32_t frameWidth, std::int32_t frameHeight,
                          float sizeFactor = 1.0f);

}  // namespace vantrel
