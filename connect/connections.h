// Connection lines between blobs in the chosen topology.
//
// DrawConnections joins the blobs with one line per BlobEdge of BuildTopology
// (or, for Voronoi, one plain line per VoronoiSegment), shaped as a straight
// line, a quadratic Bezier curve or a staircase, solid or dashed (the dash
// pattern restarts at every edge), with an optional arrow head at a point
// along the line and an optional label showing the centre distance. Per edge
// the order is line, arrow head, distance label. Everything is drawn with the
// raster primitives (StrokePolyline, DrawSegment, FillTriangle) and the small
// bitmap font (DrawText). The distance label's text and offsets are design
// pixels times settings.sizeFactor (1 unless HUD Scale is "Relative to
// 1080p"; the font then takes the face and factor nearest a line of
// 12 x sizeFactor pixels, never below the small face); the number it shows
// is the centre distance in frame pixels.
//
// Paths: Straight [P0, P1]; Bezier with control point curvature% of the
// centre distance off the midpoint, on alternate sides for even and odd edge
// indices, sampled at about one point per 4 pixels of control-polygon
// length; Steps with (edgeIndex mod 3) + 2 horizontal-then-vertical steps.
//
// Lines whose geometry reaches far outside the frame (Voronoi sides between
// distant circumcentres, blobs placed far away by a caller) are clipped to
// the frame plus the stroke's reach before stroking, with the dash phase
// carried over the cut-off part, so the drawn pixels are those of the whole
// line while the work stays bounded by what is visible.
//
// Memory: one edge list and one path buffer per call, reused for every edge.
// Cost: Full Mesh of n blobs strokes n (n - 1) / 2 lines; a Bezier adds about
// one point per 4 pixels of path; the strokes cost about their covered area.
// Measured (bench/connect_bench.cpp, AMD EPYC, shared machine, release):
// 200 straight lines of random blobs on 1920 x 1080 take about 10 ms at
// thickness 1 and 18 ms at thickness 3; as Beziers 34 and 66 ms.
#pragma once

#include <cstdint>
#include <vector>

#include "core/frame_types.h"
#include "core/render_settings.h"
#include "core/detection_result.h"

namespace vantrel {

// Bezier sample counts are limited to this many segments (far more than any
// frame needs; it bounds the path of centres placed absurdly far apart).
inline constexpr std::int32_t kMaxBezierSegments = 65536;

// A point on a path and the unit direction of the path segment it lies on.
struct PathPoint {
    PointF point;      // frame pixels
    PointF direction;  // unit vector along the segment, (1, 0) on a zero-length segment
};

// The two back corners of an arrow head with its point at `tip` on a line
// running along the unit vector `direction`: the backward direction turned by
// -angle and +angle, `size` pixels long, so the head opens by 2 x angle.
struct ArrowWings {
    PointF wing1;  // backward direction turned by -angle, frame pixels
    PointF wing2;  // backward direction turned by +angle, frame pixels
};
ArrowWings ArrowHeadWings(PointF tip, PointF direction, float size, float angleDegrees);

// Draws the frame's connection lines (nothing unless settings.enableLines).
void DrawConnections(FrameBuffer& frame, const DetectionResult& result,
                     const RenderSettings& settings);

// The path of one edge from `from` to `to`: style 1 Bezier, 2 Steps, any
// other value Straight; curvature in percent of the centre distance;
// edgeIndex picks the Bezier side (even +, odd -) and the step count.
std::vector<PointF> BuildEdgePath(PointF from, PointF to, std::int32_t style, float curvature,
                                  std::int32_t edgeIndex);

// Sum of the segment lengths (0 for fewer than 2 points).
float PolylineLength(const std::vector<PointF>& path);

// The point `distance` pixels along the path (distance taken as at least 0;
// past the end it lies on the last segment, clamped to its end). A path of
// fewer than 2 points gives its first point (or the origin) and (1, 0).
PathPoint PointAlongPath(const std::vector<PointF>& path, float distance);

}  // namespace vantrel
