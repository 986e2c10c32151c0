// Row spans of the same-side polygon test: the columns of one pixel row
// whose centres pass PointInConvexVertices, found without testing every
// pixel.
//
// Algorithm: along a row (y fixed) each edge value
//   e(x) = (x[j] - x[i]) (y - y[i]) - (y[j] - y[i]) (x - x[i])
// is evaluated with correctly rounded single-precision operations, each of
// which is monotone in its argument, so e is monotone in x (non-increasing
// when y[j] - y[i] > 0, non-decreasing when < 0, constant when 0). The set of
// columns where it is >= 0 (or <= 0) is therefore a prefix or suffix of the
// row, found by binary search. A pixel is inside exactly when all edge values
// are >= 0 or all are <= 0, which is the union of two intersections of such
// prefixes and suffixes: at most two spans per row. The result is identical
// to the per-pixel test (compared on seeded random polygons in the tests).
//
// Memory: none. Cost per row: 2 n log2(columns) edge evaluations instead of
// n x columns. Vertices beyond +-1e15 (or non-finite) could overflow the edge
// products, so those polygons are refused and the caller tests per pixel.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vantrel {

struct ColumnSpan {
    std::int32_t begin = 0;  // first inside column, inclusive
    std::int32_t end = 0;    // end column, exclusive
};

struct RowSpans {
    std::int32_t count = 0;  // spans in use, 0..2, in increasing column order, disjoint
    ColumnSpan spans[2];     // the inside columns of the row
};

// True when the polygon (xs, ys, n vertices) can be handled by
// ConvexPolygonRowSpans: every coordinate finite and within +-1e15.
bool PolygonSpansApplicable(const float* xs, const float* ys, std::size_t n);

// Fills spans with the columns in [begin, end) of pixel row `row` whose
// centres (x + 0.5, row + 0.5) pass PointInConvexVertices(xs, ys, n). The
// polygon must be applicable and begin..end within +-2^24.
void ConvexPolygonRowSpans(const float* xs, const float* ys, std::size_t n, std::int32_t row,
                           std::int32_t begin, std::int32_t end, RowSpans& spans);

}  // namespace vantrel
