// Drawing primitives of the 8-bit working frame.
//
// Purpose: every graphic drawn over a frame (boxes, outlines, fills, markers,
// connection lines, arrow heads, panels, meters) goes through these few
// functions. They share one blend rule, one coordinate convention and one
// clipping rule, hold no state and allocate nothing (except AppendArcPoints,
// which appends to the caller's list).
//
// Coordinates: pixel (x, y) covers x..x+1, y..y+1 with its centre at
// (x + 0.5, y + 0.5); x grows right, y grows down. Angles are degrees from +x
// toward +y (clockwise on screen).
//
// Blend rule (BlendPixel, every shape and every glyph of raster/font.h; its
// one definition is raster/blend.h): for a factor k (skipped when k <= 0 or
// NaN, limited to 1) each colour byte becomes (c * 255 - old) * k + old and
// alpha becomes (A / 255 * (1 - k) + k) * 255, both limited to 0..255 and
// truncated toward zero. Colour is straight (not premultiplied); alpha is
// the union of the old coverage and k.
//
// Antialiasing: discs and thick segments give each pixel centre the coverage
// clamp(halfWidth - distance + 0.5, 0, 1), a one-pixel linear ramp centred
// on the true edge. Rectangles and triangles are hard-edged.
//
// Clipping: only pixels inside the frame are written; a frame without data
// takes no writes; geometry with non-finite coordinates draws nothing. Scan
// boxes are clamped to the frame in float before any conversion to int.
//
// Arithmetic: single precision throughout (sines, square roots and remainders
// included), built without contraction, so the same input gives the same
// bytes on every build for one platform. Square roots and remainders are
// exact IEEE operations; std::sin, std::cos, std::atan2 and the other
// transcendental functions come from the platform's maths library, whose
// last-bit rounding the language leaves open, so the Windows build's renders
// are compared byte for byte with Linux's (tests/windows).
//
// Cost: one square root per visited pixel for the antialiased shapes; each
// row of a segment visits only its part of the slab within reach of the
// segment's line, cut to the capsule's box (discs: the chord of the disc),
// plus a rounding margin of about a sixteenth of a pixel per side (growing
// with the coordinates' magnitude), and of that only the pixels whose
// centres lie in it, so a long diagonal line costs about its covered area,
// not its bounding box. With SSE2 (every x86-64) segments evaluate and blend
// four pixels at a time and FillRect blends four pixels at a time, each lane
// running the scalar float operations, so the bytes are the same as the
// scalar code's (DrawSegmentPlain, a whole-box scan, is the reference). A
// segment's blends wait in a small batch while the coverage of the next
// rows is computed (each pixel of a segment is blended once, so the order
// among them does not matter), and long steep segments prefetch the frame
// row they reach a few rows ahead. Measured on the
// shared 15-core AMD EPYC (bench/raster_bench.cpp): a 1080p corner-to-corner
// segment of thickness 2 in about 0.1 ms, a FillRect over a quarter of a
// 1080p frame in about 0.9 ms (under 2 ns per blended pixel). Dashed
// polylines walk the pattern step by step; segments longer than 65536
// pixels walk it only near the frame. docs/performance.md has the rest.
#pragma once

#include <cstdint>
#include <vector>

#include "core/choices.h"
#include "core/frame_types.h"

namespace vantrel {

// Blends one pixel with factor alpha * amount; ignores pixels outside the frame.
void BlendPixel(FrameBuffer& frame, std::int32_t x, std::int32_t y, float red, float green,
                float blue, float alpha, float amount);

// Antialiased filled disc; nothing when radius or opacity is not above 0.
void FillDisc(FrameBuffer& frame, float centerX, float centerY, float radius,
              const ColorRGBA& color, float opacity);

// Antialiased capsule (round caps) of full width `thickness` from (x0, y0) to
// (x1, y1); a round dot when the endpoints (nearly) coincide.
void DrawSegment(FrameBuffer& frame, float x0, float y0, float x1, float y1, float thickness,
                 const ColorRGBA& color, float opacity);

// The plain version of DrawSegment, kept beside it as its reference: the
// same coverage formula evaluated at every pixel of the bounding box, scalar.
// Gives the same bytes as DrawSegment (whose row spans and SIMD lanes only
// skip pixels of coverage 0); slow for long diagonals.
void DrawSegmentPlain(FrameBuffer& frame, float x0, float y0, float x1, float y1, float thickness,
                      const ColorRGBA& color, float opacity);

// Hard-edged rectangle: columns floor(left) .. ceil(right) - 1, rows
// floor(top) .. ceil(bottom) - 1.
void FillRect(FrameBuffer& frame, float left, float top, float right, float bottom,
              const ColorRGBA& color, float opacity);

// Hard-edged triangle, either winding; pixel centres on an edge are inside.
void FillTriangle(FrameBuffer& frame, PointF a, PointF b, PointF c, const ColorRGBA& color,
                  float opacity);

// Antialiased elliptic arc from startDegrees to endDegrees, drawn as
// max(6, ceil(|sweep| / 3.75 degrees)) segments.
void StrokeArc(FrameBuffer& frame, float centerX, float centerY, float radiusX, float radiusY,
               float startDegrees, float endDegrees, float thickness, const ColorRGBA& color,
               float opacity);

// Appends the n + 1 points of the same subdivision as StrokeArc (both ends
// included) to `points`; draws nothing. Appends nothing when an argument is
// not finite. Sweeps are capped at 16384 segments.
void AppendArcPoints(std::vector<PointF>& points, float centerX, float centerY, float radiusX,
                     float radiusY, float startDegrees, float endDegrees);

// The dash pattern of a dashed stroke as every dashed stroke forms it from
// the Dash Length and Gap Length settings: the dash is at least 0.01 pixels
// (lengths not above that, NaN included, give 0.01), the gap at least 0
// (NaN gives 0), and the period is their sum; T is the caller's precision.
template <typename T>
struct DashPattern {
    T dash;    // pixels drawn per period
    T gap;     // pixels left out per period
    T period;  // dash + gap, pixels
};

template <typename T>
constexpr DashPattern<T> NormalizeDash(float dashLength, float gapLength) {
    static_assert(static_cast<float>(0.01) == 0.01f, "one minimum dash in every precision");
    const T dash = dashLength > 0.01f ? static_cast<T>(dashLength) : static_cast<T>(0.01);
    const T gap = gapLength > 0.0f ? static_cast<T>(gapLength) : static_cast<T>(0);
    return DashPattern<T>{dash, gap, dash + gap};
}

// Draws the polyline as one segment per pair of points, solid or dashed.
// Dashed: the pattern (dash, gap) runs continuously along the whole path,
// starting at `phase`; returns the phase after the last point (unchanged when
// not dashed or nothing is drawn).
float StrokePolyline(FrameBuffer& frame, const std::vector<PointF>& points, float thickness,
                     const ColorRGBA& color, float opacity, bool dashed, float dashLength,
                     float gapLength, float phase);

// Coverage 0..1 of the hatch pattern at pixel centre (x, y): Solid gives 1,
// Hatch lines lie where x * nx1 + y * ny1 + offset is a multiple of
// `spacing` (two pixels wide at the base), Cross-Hatch adds a second family
// along (nx2, ny2); None gives 0.
float HatchCoverage(float x, float y, int fillStyle, float spacing, float nx1, float ny1, float nx2,
                    float ny2, float offset);

}  // namespace vantrel
