// Liang-Barsky clipping of a segment against an axis-aligned box: the one
// definition used by the dash walk of long segments (raster/), by the
// stroking of far connection geometry (connect/) and by the Voronoi hull
// rays (connect/topology).
//
// The segment is p(t) = start + t * direction. Each box side is one
// boundary test with p (the direction's component toward the outside of
// that side) and q (the start's distance inside it): a segment parallel to
// the side (p == 0) is dropped when the start lies outside (q < 0), else the
// side cuts t at q / p, raising t0 when p < 0 (entering) and lowering t1
// when p > 0 (leaving); the segment is dropped as soon as the cut passes the
// other end. A NaN quotient cuts nothing. The arithmetic is the caller's
// type (float or double), so results are the same bits as the caller's own
// arithmetic would give.
#pragma once

#include <algorithm>

namespace vantrel {

// One boundary test; false when the segment is dropped. t0 <= t1 on entry.
template <typename T>
constexpr bool ClipBoundary(T p, T q, T& t0, T& t1) {
    if (p == T(0)) return !(q < T(0));
    const T r = q / p;
    if (p < T(0)) {
        if (r > t1) return false;
        t0 = std::max(t0, r);
    } else {
        if (r < t0) return false;
        t1 = std::min(t1, r);
    }
    return true;
}

// The range [t0, t1] within 0..1 of start + t * direction inside the box
// left..right x top..bottom; false when no part of it is inside. A segment
// that only touches the box gives t0 == t1 and true.
template <typename T>
constexpr bool ClipSegmentToBox(T startX, T startY, T dx, T dy, T left, T top, T right, T bottom,
                                T& t0, T& t1) {
    t0 = T(0);
    t1 = T(1);
    return ClipBoundary(-dx, startX - left, t0, t1) && ClipBoundary(dx, right - startX, t0, t1) &&
           ClipBoundary(-dy, startY - top, t0, t1) && ClipBoundary(dy, bottom - startY, t0, t1);
}

}  // namespace vantrel
