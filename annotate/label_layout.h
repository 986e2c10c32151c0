// Label layout for Avoid Overlaps: where each label goes so that no two
// labels, and no label and the data panel, cover each other.
//
// Pure geometry: rectangles in, rectangles out, nothing is drawn. The labels
// stage (annotate/labels.h) measures every label and hands the requests here.
//
// Priority: labels are placed one after another, the blob with the larger
// area first, then the older track (the smaller id), then list order. A
// placed label is never moved again, so the big and the long-lived objects
// keep their labels where they want them and the small newcomers give way.
//
// Placement, per label in priority order, the first free candidate wins:
//   1. the side the label took in the previous frame (when it had one);
//   2. the preferred side (the Position control);
//   3. the other sides in the fixed order Above, Below, Right, Left, Inside
//      (Inside, unless it is the previous or preferred side, only when the
//      label fits inside its box with the inset on every side: a label over
//      a small box would hide the object);
//   4. nudges along each of those sides, in the same order: the side's spot
//      moved along the box edge by +1, -1, +2, -2, ... kLabelNudgeSteps
//      steps (a quarter of the label's width above, below and inside; half
//      its height left and right);
//   5. the ring search: rings r = 1..kLabelRingCount around the box, the
//      label's centre on ring r being r label heights further out than for
//      a label centred against the box (both axes);
//      per ring the four side midpoints (the sides in the order of 1-3) and
//      then the corners top-left, top-right, bottom-right, bottom-left. A
//      label placed on a ring is away from its box and gets a leader line
//      from its rectangle's nearest point to the nearest point of the box.
//   A label with no free candidate is hidden: the reach is the outermost
//   ring, kLabelRingCount label heights (96 px for a 12-pixel label with a
//   2-pixel backing margin) beyond the spot centred against the box; past
//   that a leader line would no longer read as belonging to its box.
// The label offsets move every candidate alike. Free means: inside the
// frame less the edge margin, and overlapping no placed label and no
// obstacle (touching edges do not overlap). Leader lines are not avoided.
//
// Stability: LayoutLabelSequence lays out a run of frames oldest first, each
// with the sides the frame before took as previous sides (labels matched by
// id), so a label stays on its side while that side is free instead of
// jumping with every small change of its neighbours; the result depends only
// on the scenes given. On the crowd of 60 drifting tracks of
// tests/annotate/labels_avoid_overlaps_test.cpp, 12 remembered frames cut the
// side changes from one frame to the next by about 30 % (146 against 206
// over 24 frames).
//
// Determinism: single-precision arithmetic, a total priority order, no
// pointer values. Memory: a few vectors of n entries per frame.
// Cost: at most 5 + 5 x 2 x kLabelNudgeSteps + 8 x kLabelRingCount = 93
// candidates per label, each tested against the labels already placed and
// the obstacles: O(n^2), at worst about 93 n^2 / 2 rectangle tests.
// Measured (bench/annotate_bench.cpp, AMD EPYC build machine, one thread),
// 60 crowded labels at 1080p (id and coordinates over a backing, data panel
// on, tests/support/crowded_blobs.h): one frame's layout, measuring the
// labels included, 0.04 ms (BM_LayoutLabels); the whole labels stage 0.5 ms
// without and 0.9 to 1.2 ms with 12 remembered frames, i.e. 13 layouts
// (BM_DrawLabelsAvoidingOverlaps). 512 labels over a 1080p frame lay out
// in 2.3 ms, so about 30 ms for a frame with 12 remembered ones.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/box_rect.h"
#include "core/choices.h"
#include "core/frame_types.h"

namespace vantrel {

inline constexpr std::int32_t kNoLabelSide = -1;     // no side: not placed, or no previous frame
inline constexpr std::int32_t kLabelNudgeSteps = 4;  // nudges each way along a side
inline constexpr std::int32_t kLabelRingCount = 6;   // rings of the ring search: the reach
inline constexpr float kLabelEdgeMargin = 4.0f;      // pixels a label keeps from the frame edges

// One label to place.
struct LabelRequest {
    float width = 0.0f;     // the label rectangle, padding included, pixels
    float height = 0.0f;    // the label rectangle, padding included, pixels
    float padding = 0.0f;   // pixels of the rectangle around the text box (backing, outline)
    BoxRect anchorBox;      // the blob's box rectangle the label belongs to
    std::int32_t id = 0;    // the blob id: matches labels across frames; priority
    std::int64_t area = 0;  // the blob's area: priority, larger first
    std::int32_t preferredSide = kLabelAbove;  // LabelPosition
    std::int32_t previousSide = kNoLabelSide;  // the side taken in the previous frame
};

// The frame the labels are placed in.
struct LabelLayoutFrame {
    float width = 0.0f;                   // frame pixels
    float height = 0.0f;                  // frame pixels
    float edgeMargin = kLabelEdgeMargin;  // pixels kept free along every frame edge
    float gap = 4.0f;                     // pixels from the box to an outside text box
    float insideInset = 3.0f;             // pixels from the box corner to an inside text box
    float offsetX = 0.0f;                 // Label Offset X, added to every candidate
    float offsetY = 0.0f;                 // Label Offset Y, added to every candidate
};

// One frame's labels and the rectangles they must keep clear of.
struct LabelScene {
    std::vector<LabelRequest> labels;
    std::vector<BoxRect> obstacles;  // the data panel, when it is drawn
    LabelLayoutFrame frame;
};

// Where one label went.
struct LabelSpot {
    bool placed = false;               // false: hidden, nothing free within the reach
    BoxRect rect;                      // the label rectangle, padding included
    PointF text;                       // top-left corner of the text box (rect less the padding)
    std::int32_t side = kNoLabelSide;  // side taken; a ring spot counts as the side it is
                                       // beyond (corners: Above or Below)
    bool leader = false;               // placed by the ring search: needs a leader line
    PointF leaderStart;  // leader line start: the rectangle's point nearest the anchor,
                         // or the text box's bottom-left corner beside the box
    PointF anchor;       // the point of the box a leader line runs to
};

// True when the open interiors of a and b meet (touching edges do not).
bool LabelRectsOverlap(const BoxRect& a, const BoxRect& b);

// Indices of labels in placement order: larger area first, then smaller id,
// then list order.
std::vector<std::size_t> LabelPriorityOrder(std::span<const LabelRequest> labels);

// Places every label of the scene; one spot per label, in list order.
std::vector<LabelSpot> LayoutLabels(const LabelScene& scene);

// Lays out scenes (oldest first) one after another, each label starting
// from the side the label of the same id took in the scene before (the
// first label of that id there; none in the first scene: the scenes'
// previousSide fields are ignored). Returns the last scene's spots; nothing
// for no scenes.
std::vector<LabelSpot> LayoutLabelSequence(std::span<const LabelScene> scenes);

}  // namespace vantrel
