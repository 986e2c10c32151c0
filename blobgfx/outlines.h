// Contour and hull outlines of a blob, traced from the detection label map.
//
// A blob's outline is made in four steps:
//   1. TraceRegionBoundary: Moore-neighbour tracing of the region's outer
//      boundary in map cells, clockwise on screen, stopped by Jacob's rule
//      (back at the start cell about to step to the second cell again) or by
//      a step limit that bounds the work on any map;
//   2. SimplifyPolyline: Ramer-Douglas-Peucker with a tolerance of 1.25 cells,
//      iterative over an explicit stack of index pairs;
//   3. conversion of cell indices to the frame-pixel centres of the cells;
//   4. zero, one or two passes of Chaikin corner cutting (SmoothClosedPolygon)
//      chosen by the corner radius (0 or less: none, below 8: one, else two).
// ConvexHull (Andrew's monotone chain) gives the convex hull of an outline.
//
// Memory: every array lives in the caller's OutlineScratch and output
// Outline records, which the blob-graphics stage keeps for a whole frame, so
// once they have grown tracing further blobs allocates nothing.
// Cost: the trace is linear in the boundary length (at most the step limit,
// 8 x (row span + column span) + 80 steps) plus one scan of the blob's
// search window; simplification is O(n log n) typical, O(n^2) worst case;
// the hull sorts once, O(n log n).
#pragma once

#include <cstdint>
#include <vector>

#include "core/detection_result.h"

namespace vantrel {

// A closed polygon: vertex i is (xs[i], ys[i]); the last vertex connects back
// to the first.
struct Outline {
    std::vector<float> xs;  // vertex x, frame pixels
    std::vector<float> ys;  // vertex y, frame pixels, parallel to xs
};

// One pending span of the simplification: points first..last of the input.
struct IndexSpan {
    std::int32_t first = 0;  // index of the span's first point
    std::int32_t last = 0;   // index of the span's last point (inclusive)
};

// Work arrays of SimplifyPolyline, reusable from call to call.
struct PolylineSimplifyWork {
    std::vector<std::uint8_t> keep;  // per input point: 1 = kept
    std::vector<IndexSpan> stack;    // spans still to be examined
};

// Work arrays of BuildBlobOutline, kept by the caller for a whole frame.
struct OutlineScratch {
    std::vector<float> rawXs;             // traced boundary cells: column indices
    std::vector<float> rawYs;             // traced boundary cells: row indices
    std::vector<float> simpleXs;          // simplified trace: column indices
    std::vector<float> simpleYs;          // simplified trace: row indices
    Outline smooth;                       // each smoothing pass's output before the exchange
    PolylineSimplifyWork simplifyWork;    // marks and span stack of the simplification
    std::vector<std::int32_t> hullOrder;  // vertex order of ConvexHull
    std::vector<std::uint8_t> pieceSeen;  // BuildBlobOutlines: window cells already in a piece
    std::vector<std::int64_t> pieceStack; // BuildBlobOutlines: cells still to flood
};

// Simplification tolerance of outlines, in map cells.
inline constexpr float kOutlineTolerance = 1.25f;

// Empties outline and fills it with the blob's outline in frame pixels.
// Returns true when it holds at least 3 vertices; false (nothing to draw)
// when the map is unusable, the blob's label has no cell in its search
// window, the region spans fewer than 3 cells in either direction, or
// simplification leaves fewer than 3 points.
bool BuildBlobOutline(const DetectionResult& detection, const Blob& blob, float cornerRadius,
                      OutlineScratch& scratch, Outline& outline);

// The outlines of a blob, one per 8-connected piece of its cells: a blob
// joined from several regions (Blob::merged) may have several pieces, any
// other has one, built as BuildBlobOutline does. Pieces come in raster order
// of their first cells; those too thin or too small to outline are left out.
// Fills outlines[0..count) (growing the vector, never shrinking it, so its
// records are reused) and returns count.
std::size_t BuildBlobOutlines(const DetectionResult& detection, const Blob& blob,
                              float cornerRadius, OutlineScratch& scratch,
                              std::vector<Outline>& outlines);

// Moore-neighbour trace of the outer boundary of the blob's cells (label
// id + 1), starting at the top row's left-most cell of the region inside the
// blob's box grown by one cell. Writes the visited cells (start first; a
// closed trace ends on the start again) as column and row indices. Returns
// true when at least 3 cells were written.
bool TraceRegionBoundary(const DetectionResult& detection, const Blob& blob,
                         std::vector<float>& columns, std::vector<float>& rows);

// Ramer-Douglas-Peucker on the open polyline (xs, ys): keeps the end points
// and every point farther than tolerance from the chord of its span. The
// output arrays are replaced; they must not be the inputs. The first
// overload reuses work; the second makes its own.
void SimplifyPolyline(const std::vector<float>& xs, const std::vector<float>& ys, float tolerance,
                      std::vector<float>& outXs, std::vector<float>& outYs,
                      PolylineSimplifyWork& work);
void SimplifyPolyline(const std::vector<float>& xs, const std::vector<float>& ys, float tolerance,
                      std::vector<float>& outXs, std::vector<float>& outYs);

// One pass of Chaikin corner cutting of a closed polygon: each edge gives its
// points at 1/4 and 3/4. Fewer than 3 vertices are copied. output is replaced
// and must not be input.
void SmoothClosedPolygon(const Outline& input, Outline& output);

// Convex hull by Andrew's monotone chain, clockwise on screen from the
// left-most (then top-most) vertex, without collinear or repeated vertices.
// Fewer than 3 vertices are copied. output is replaced; it may be input.
// The first overload reuses order as its sort array.
void ConvexHull(const Outline& input, Outline& output, std::vector<std::int32_t>& order);
void ConvexHull(const Outline& input, Outline& output);

}  // namespace vantrel
