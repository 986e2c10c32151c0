// HUD extras: velocity vectors, the data panel and area meters.
//
// The last drawing stage of the frame. Three readouts, each behind its own
// checkbox and all faded by the overlay opacity, drawn in this order so that
// the panel covers the vectors and the meters cover both:
//   - velocity vectors: an arrow from each tracked blob's centre along its
//     motion, Vector Scale times the per-frame velocity, at most 200 pixels,
//     with a filled head whose sides are the backward direction turned by
//     25 degrees each way;
//   - data panel: a dark box in a frame corner with the blob count, the frame
//     number and the detection mode's short name in the small font;
//   - area meters: under each blob's box rectangle a thin track and a bar
//     whose length is the blob's share of the largest blob's area.
// Every fixed size (the vector thickness, cap and head, the panel's margin,
// padding and text, the meters' gap and heights) is in design pixels: times
// settings.sizeFactor, which is 1 unless HUD Scale is "Relative to 1080p".
//
// Memory: nothing is allocated; the panel texts live in 32-byte stack
// buffers. Cost: constant per blob plus the pixels drawn; all three readouts
// for 64 moving blobs take about 0.2 ms on a 1080p frame (AMD EPYC build
// machine, bench/annotate_bench.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/frame_types.h"
#include "core/render_settings.h"
#include "core/detection_result.h"

namespace vantrel {

// Short names of the detection modes, indexed by DetectionMode.
inline constexpr std::size_t kModeShortNameCount = kDetectionModeCount;
inline constexpr const char* ModeShortNames[kModeShortNameCount] = {
    "LUMA+", "LUMA-", "KEY",  "ALPHA", "MOTION", "RED",
    "GREEN", "BLUE",  "SAT+", "SAT-",  "HUE",    "EDGES", "BKGND",
};

inline constexpr std::size_t kPanelTextCapacity = 32;  // bytes per panel line, terminator included
inline constexpr float kPanelHeight = 44.0f;  // pixels: 4 above, three 12-pixel lines, 4 below
inline constexpr float kPanelPadding = 4.0f;  // pixels from the panel edge to its text

// The data panel's three lines and its rectangle in frame pixels. The sizes
// are those at settings.sizeFactor 1; another sizeFactor multiplies the
// margin and padding and picks the face and factor nearest a line of
// 12 x sizeFactor pixels.
struct DataPanelLayout {
    char lines[3][kPanelTextCapacity] = {};  // "BLOBS n", "FRAME n", "MODE name"
    float left = 0.0f;                       // frame pixels
    float top = 0.0f;                        // frame pixels
    float width = 0.0f;                      // pixels: widest line + 8
    float height = kPanelHeight;             // pixels
    float padding = kPanelPadding;           // pixels from the panel edge to its text
    float lineStep = 12.0f;                  // pixels from one text line to the next
};

// One blob's velocity arrow in frame pixels.
struct VelocityArrow {
    bool visible =
        false;     // false when the blob moves 0.3 pixels per frame or less (or not finitely)
    PointF start;  // the blob's centre
    PointF tip;    // start + velocity x scale, at most 200 pixels away
    PointF back1;  // first back corner of the head
    PointF back2;  // second back corner of the head
    float length = 0.0f;  // pixels from start to tip
    float head = 0.0f;    // head length, pixels (3..10)
};

// The stage entry: draws the enabled readouts; nothing when the frame has no
// pixels or the overlay opacity is not above 0.
void DrawHudExtras(FrameBuffer& frame, const DetectionResult& result,
                   const RenderSettings& settings);

// One arrow per blob moving more than 0.3 pixels per frame; only when both
// Velocity Vectors and Track IDs are on. factor is the overlay factor.
void DrawVelocityVectors(FrameBuffer& frame, const DetectionResult& result,
                         const RenderSettings& settings, float factor);

// The data panel, when Data Panel is on.
void DrawDataPanel(FrameBuffer& frame, const DetectionResult& result,
                   const RenderSettings& settings, float factor);

// Area meters under every blob with a non-empty box, when Area Meters is on.
void DrawAreaMeters(FrameBuffer& frame, const DetectionResult& result,
                    const RenderSettings& settings, float factor);

// The arrow DrawVelocityVectors draws for blob at Vector Scale vectorScale
// (limited to 1..50). sizeFactor (RenderSettings::sizeFactor) multiplies
// the fixed sizes: the 0.3-pixel speed, the 200-pixel cap, the 3..10-pixel head.
VelocityArrow ComputeVelocityArrow(const Blob& blob, float vectorScale, float sizeFactor = 1.0f);

// Texts and rectangle of the data panel for a frame of frameWidth x frameHeight.
DataPanelLayout LayoutDataPanel(const DetectionResult& result, const RenderSettings& settings,
                                std::int32_t frameWidth, std::int32_t frameHeight);

// The short name of a detection mode; out-of-range values are limited to 0..12.
const char* ModeShortName(std::int32_t detectionMode);

}  // namespace vantrel
