// Box shapes: the seven shape styles drawn from a blob's box rectangle
// (Rectangle, Rounded, Brackets, Crop Marks, Ellipse, Hexagon, Underline).
//
// For each style this module gives the inside test used by fills and the scan
// sweep (PointInShape), the static stroke (StrokeBoxShape) and the animated
// path stroke (StrokeBoxPath: marching ants, bracket spin). Static Rectangle
// and Rounded strokes are hard-edged bands inside the box; their path strokes
// are centred on the box edge, so the two modes differ by half a thickness.
// Everything is drawn through the raster primitives in single precision.
//
// Geometry, with w = right - left, h = bottom - top, centre (cx, cy):
//   Rounded radius r = min(corner radius, min(w, h) / 2), 0 when negative.
//   Hexagon V0..V5 = (cx - w/4, top), (cx + w/4, top), (cx + w/2, cy),
//     (cx + w/4, bottom), (cx - w/4, bottom), (cx - w/2, cy).
//   Bracket corners, in drawing order, with arm directions (s = +1 Brackets,
//     -1 Crop Marks): (left, top, s, s), (right, top, -s, s),
//     (right, bottom, -s, -s), (left, bottom, s, -s).
//   Marching ants: dash 6, gap 4 pixels, phase = ants speed x time.
//
// Memory: the path mode builds its polylines in a caller-owned point list
// (reused across blobs by the blob-graphics stage); nothing else allocates.
// Cost: proportional to the pixels the primitives touch; a path has at most
// about a hundred points.
#pragma once

#include <cstdint>
#include <vector>

#include "core/box_rect.h"
#include "core/choices.h"
#include "core/frame_types.h"

namespace vantrel {

// Draws the Shape Style values Rectangle .. Underline; Contour and Convex Hull
// are outlines drawn by the blob-graphics stage.

// Marching-ants pattern, design pixels (frame pixels at sizeFactor 1).
inline constexpr float kAntsDash = 6.0f;
inline constexpr float kAntsGap = 4.0f;

// Same-side test over the closed polygon (xs[i], ys[i]), i < n: the point is
// inside unless two edges put it on opposite sides; edges through the point
// are ignored, so boundary points are inside and n = 0 counts as inside.
// Either winding; correct for convex polygons only.
bool PointInConvexVertices(const float* xs, const float* ys, std::size_t n, float x, float y);

// The six Hexagon vertices V0..V5 of rect.
void HexagonVertices(const BoxRect& rect, float xs[6], float ys[6]);

// True when (x, y), normally a pixel centre, is inside the shape. Rectangle,
// Brackets, Crop Marks, Underline and any other style use the whole box
// (left <= x < right, top <= y < bottom).
bool PointInShape(std::int32_t style, const BoxRect& rect, float cornerRadius, float x, float y);

// Strokes the shape: nothing when thickness or opacity is not above 0 or the
// box has no width or height. When antsSpeed is not 0, or the style is
// Brackets or Crop Marks and bracketSpin is not 0, hands over to
// StrokeBoxPath; otherwise draws the static stroke. jitter (-1..1) varies the
// bracket arms by up to 15 %. path is scratch for the path mode. sizeFactor
// (RenderSettings::sizeFactor) multiplies the marching-ants dash and gap.
void StrokeBoxShape(FrameBuffer& frame, std::int32_t style, const BoxRect& rect, float thickness,
                    float cornerRadius, float bracketLength, const ColorRGBA& color, float opacity,
                    float jitter, float antsSpeed, float timeSeconds, float bracketSpin,
                    std::vector<PointF>& path, float sizeFactor = 1.0f);

// The path mode: every polyline stroked with StrokePolyline, dashed when
// antsSpeed is not 0, each starting at phase antsSpeed x time. Brackets and
// Crop Marks turn about the box centre by time x bracketSpin degrees. The
// dash and gap are kAntsDash and kAntsGap times sizeFactor.
void StrokeBoxPath(FrameBuffer& frame, std::int32_t style, const BoxRect& rect, float thickness,
                   float cornerRadius, float bracketLength, const ColorRGBA& color, float opacity,
                   float jitter, float antsSpeed, float timeSeconds, float bracketSpin,
                   std::vector<PointF>& path, float sizeFactor = 1.0f);

// Replaces points with the closed polyline (last point = first) of the
// Rounded, Ellipse (97 points) or Hexagon outline, or of the box rectangle
// for every other style and for Rounded with a radius of 0.5 or less.
void BuildShapePath(std::int32_t style, const BoxRect& rect, float cornerRadius,
                    std::vector<PointF>& points);

// Appends the polyline of one bracket corner at (cornerX, cornerY) with arm
// directions (dx, dy) (each +1 or -1): horizontal arm end, the quarter arc of
// radius min(armLength, cornerRadius) when that is above 0.5 (else the corner
// point), vertical arm end; then turns the appended points about centre by
// rotationDegrees (clockwise on screen for a positive angle).
void AppendBracketCornerPath(std::vector<PointF>& points, float cornerX, float cornerY, float dx,
                             float dy, float armLength, float cornerRadius, PointF centre,
                             float rotationDegrees);

// Static Brackets (crop false) or Crop Marks (crop true): arm length the
// bracket length limited to half the shorter side, varied by jitter; corner
// radius limited likewise.
void StrokeBrackets(FrameBuffer& frame, const BoxRect& rect, float thickness, float cornerRadius,
                    float bracketLength, const ColorRGBA& color, float opacity, bool crop,
                    float jitter);

// One static bracket corner: two arms of armLength, with a quarter arc of
// radius min(armLength, cornerRadius) when that is above 0.5.
void StrokeBracketCorner(FrameBuffer& frame, float cornerX, float cornerY, float dx, float dy,
                         float armLength, float cornerRadius, float thickness,
                         const ColorRGBA& color, float opacity);

// Static Rounded outline: four hard bands inside the box between the corners
// and, when the radius is above 0.5, four quarter arcs centred on the corner
// circles.
void StrokeRoundedBox(FrameBuffer& frame, const BoxRect& rect, float thickness, float cornerRadius,
                      const ColorRGBA& color, float opacity);

}  // namespace vantrel
