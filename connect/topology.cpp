// Topology builders.
//
// Sections:
//   Finite centres: which blobs take part, and index mapping
//   MST (Prim) over the selected blobs
//   Nearest-K over the selected blobs
//   Triangulation (Bowyer-Watson, double precision)
//   Voronoi helpers: circumcentres, float storage, Liang-Barsky step
//   Index patterns: Sequential, Star, Full Mesh
//   MST and Nearest-K
//   Delaunay triangles and edges
//   Voronoi segments
//   Max Distance filter and BuildTopology
#include "connect/topology.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <utility>

#include "core/segment_clip.h"

namespace vantrel {

namespace {

// ---------------------------------------------------------------- Finite centres

bool HasFiniteCentre(const Blob& blob) {
    return std::isfinite(blob.cx) && std::isfinite(blob.cy);
}

// Indices of the blobs whose centres are finite, ascending. Empty `kept` with
// allFinite = true means every blob takes part and indices need no mapping.
struct CentreSelection {
    std::vector<std::int32_t> kept;  // original indices of the finite blobs (only when !allFinite)
    bool allFinite = true;           // true: every blob's centre is finite
};

CentreSelection SelectFiniteCentres(const std::vector<Blob>& blobs) {
    CentreSelection selection;
    for (const Blob& blob : blobs) {
        if (!HasFiniteCentre(blob)) {
            selection.allFinite = false;
            break;
        }
    }
    if (!selection.allFinite) {
        selection.kept.reserve(blobs.size());
        for (std::size_t i = 0; i < blobs.size(); ++i) {
            if (HasFiniteCentre(blobs[i])) selection.kept.push_back(static_cast<std::int32_t>(i));
        }
    }
    return selection;
}

std::int32_t SelectedCount(const CentreSelection& selection, const std::vector<Blob>& blobs) {
    return static_cast<std::int32_t>(selection.allFinite ? blobs.size() : selection.kept.size());
}

const Blob& SelectedBlob(const CentreSelection& selection, const std::vector<Blob>& blobs,
                         std::int32_t i) {
    return selection.allFinite
               ? blobs[static_cast<std::size_t>(i)]
               : blobs[static_cast<std::size_t>(selection.kept[static_cast<std::size_t>(i)])];
}

// Rewrites edges over selected positions into original blob indices. The
// mapping is increasing, so (lower, higher) pairs and ascending orders survive.
void MapEdges(const CentreSelection& selection, std::vector<BlobEdge>& edges) {
    if (selection.allFinite) return;
    for (BlobEdge& e : edges) {
        e.from = selection.kept[static_cast<std::size_t>(e.from)];
        e.to = selection.kept[static_cast<std::size_t>(e.to)];
    }
}

// Ascending, duplicate-free list of (lower, higher) pairs as edges.
std::vector<BlobEdge> SortedUniquePairs(std::vector<std::pair<std::int32_t, std::int32_t>>& pairs) {
    std::sort(pairs.begin(), pairs.end());
    pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
    std::vector<BlobEdge> edges;
    edges.reserve(pairs.size());
    for (const auto& p : pairs) edges.push_back(BlobEdge{p.first, p.second});
    return edges;
}

// -------------------------------------------------------------- MST (Prim) over the selected blobs

constexpr float kMstUnreachable = 1e30f;  // best values at or above this never join

std::vector<BlobEdge> MstOverSelection(const CentreSelection& selection,
                                       const std::vector<Blob>& blobs) {
    std::vector<BlobEdge> edges;
    const std::int32_t n = SelectedCount(selection, blobs);
    if (n < 2) return edges;

    const std::size_t count = static_cast<std::size_t>(n);
    std::vector<float> best(count);
    std::vector<std::int32_t> parent(count, 0);
    std::vector<bool> inTree(count, false);
    inTree[0] = true;
    const Blob& root = SelectedBlob(selection, blobs, 0);
    for (std::int32_t i = 1; i < n; ++i)
        best[static_cast<std::size_t>(i)] = CentreDistance(root, SelectedBlob(selection, blobs, i));

    edges.reserve(count - 1);
    for (std::int32_t round = 1; round < n; ++round) {
        std::int32_t pick = -1;
        float pickValue = kMstUnreachable;
        for (std::int32_t i = 0; i < n; ++i) {
            const std::size_t si = static_cast<std::size_t>(i);
            if (!inTree[si] && best[si] < pickValue) {
                pick = i;
                pickValue = best[si];
            }
        }
        if (pick < 0) break;
        inTree[static_cast<std::size_t>(pick)] = true;
        edges.push_back(BlobEdge{parent[static_cast<std::size_t>(pick)], pick});
        const Blob& picked = SelectedBlob(selection, blobs, pick);
        for (std::int32_t j = 0; j < n; ++j) {
            const std::size_t sj = static_cast<std::size_t>(j);
            if (inTree[sj]) continue;
            const float d = CentreDistance(picked, SelectedBlob(selection, blobs, j));
            if (d < best[sj]) {
                best[sj] = d;
                parent[sj] = pick;
            }
        }
    }
    MapEdges(selection, edges);
    return edges;
}

// --------------------------------------------------------------- Nearest-K over the selected blobs

std::vector<BlobEdge> NearestKOverSelection(const CentreSelection& selection,
                                            const std::vector<Blob>& blobs, std::int32_t k) {
    const std::int32_t n = SelectedCount(selection, blobs);
    if (n < 2) return {};
    const std::int32_t kk = std::min(std::max(k, 1), n - 1);

    std::vector<std::pair<float, std::int32_t>> candidates;
    candidates.reserve(static_cast<std::size_t>(n - 1));
    std::vector<std::pair<std::int32_t, std::int32_t>> pairs;
    pairs.reserve(static_cast<std::size_t>(n) * static_cast<std::size_t>(kk));
    for (std::int32_t i = 0; i < n; ++i) {
        const Blob& bi = SelectedBlob(selection, blobs, i);
        candidates.clear();
        for (std::int32_t j = 0; j < n; ++j) {
            if (j != i)
                candidates.emplace_back(CentreDistance(bi, SelectedBlob(selection, blobs, j)), j);
        }
        // (distance, index) order is total: indices are distinct and no distance is NaN.
        std::sort(candidates.begin(), candidates.end());
        for (std::int32_t c = 0; c < kk; ++c) {
            const std::int32_t j = candidates[static_cast<std::size_t>(c)].second;
            pairs.emplace_back(std::min(i, j), std::max(i, j));
        }
    }
    std::vector<BlobEdge> edges = SortedUniquePairs(pairs);
    MapEdges(selection, edges);
    return edges;
}

// ------------------------------------------------- Triangulation (Bowyer-Watson, double precision)

struct PointD {
    double x = 0.0;  // frame pixels
    double y = 0.0;  // frame pixels
};

double Orient(const PointD& a, const PointD& b, const PointD& c) {
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

// True when p lies strictly inside the circumcircle of (a, b, c), a triangle
// with orient >= 0, beyond a tolerance relative to the size of the terms.
bool InCircumcircle(const PointD& a, const PointD& b, const PointD& c, const PointD& p) {
    const double ax = a.x - p.x, ay = a.y - p.y;
    const double bx = b.x - p.x, by = b.y - p.y;
    const double cx = c.x - p.x, cy = c.y - p.y;
    const double t1 = (ax * ax + ay * ay) * (bx * cy - by * cx);
    const double t2 = (bx * bx + by * by) * (ax * cy - ay * cx);
    const double t3 = (cx * cx + cy * cy) * (ax * by - ay * bx);
    return t1 - t2 + t3 > (std::fabs(t1) + std::fabs(t2) + std::fabs(t3) + 1.0) * 1e-9;
}

// True when the points admit no triangle: all within 0.001 of the first, or
// all within 0.001 of the line through the first and the first distinct one.
bool IsDegenerate(const std::vector<PointD>& p, std::size_t n) {
    std::size_t far = 0;
    for (std::size_t i = 1; i < n; ++i) {
        const double dx = p[i].x - p[0].x, dy = p[i].y - p[0].y;
        if (dx * dx + dy * dy > 1e-6) {
            far = i;
            break;
        }
    }
    if (far == 0) return true;
    const double dx = p[far].x - p[0].x, dy = p[far].y - p[0].y;
    const double limit = 1e-6 * (dx * dx + dy * dy);
    for (std::size_t j = 0; j < n; ++j) {
        const double cross = (p[j].y - p[0].y) * dx - (p[j].x - p[0].x) * dy;
        if (cross * cross > limit) return false;
    }
    return true;
}

// Triangulates points[0 .. n-1]; triangles name positions in that list.
std::vector<Triangle> Triangulate(std::vector<PointD> p) {
    std::vector<Triangle> result;
    const std::size_t n = p.size();
    if (n < 3 || IsDegenerate(p, n)) return result;

    // Super triangle far around every point.
    double minX = p[0].x, maxX = p[0].x, minY = p[0].y, maxY = p[0].y;
    for (std::size_t i = 1; i < n; ++i) {
        minX = std::min(minX, p[i].x);
        maxX = std::max(maxX, p[i].x);
        minY = std::min(minY, p[i].y);
        maxY = std::max(maxY, p[i].y);
    }
    const double extent = std::max({maxX - minX, maxY - minY, 1.0});
    const double midX = (minX + maxX) / 2.0, midY = (minY + maxY) / 2.0;
    const double s = 20.0 * extent;
    p.push_back(PointD{midX - s, midY - s});
    p.push_back(PointD{midX + s, midY - s});
    p.push_back(PointD{midX, midY + 2.0 * s});
    const std::int32_t sn = static_cast<std::int32_t>(n);

    std::vector<Triangle> triangles;
    triangles.reserve(2 * n + 8);
    if (Orient(p[n], p[n + 1], p[n + 2]) < 0.0) {
        triangles.push_back(Triangle{sn, sn + 2, sn + 1});
    } else {
        triangles.push_back(Triangle{sn, sn + 1, sn + 2});
    }

    // Scratch reused for every inserted point.
    std::vector<std::uint8_t> bad;
    std::vector<std::pair<std::int32_t, std::int32_t>> cavity;
    std::vector<std::pair<std::int32_t, std::int32_t>> boundary;
    std::vector<Triangle> next;

    for (std::int32_t k = 0; k < sn; ++k) {
        const PointD& pk = p[static_cast<std::size_t>(k)];
        bad.assign(triangles.size(), 0);
        cavity.clear();
        for (std::size_t t = 0; t < triangles.size(); ++t) {
            const Triangle& tri = triangles[t];
            if (InCircumcircle(p[static_cast<std::size_t>(tri.vertexA)],
                               p[static_cast<std::size_t>(tri.vertexB)],
                               p[static_cast<std::size_t>(tri.vertexC)], pk)) {
                bad[t] = 1;
                cavity.emplace_back(tri.vertexA, tri.vertexB);
                cavity.emplace_back(tri.vertexB, tri.vertexC);
                cavity.emplace_back(tri.vertexC, tri.vertexA);
            }
        }

        // Sides shared by two bad triangles appear in both directions and drop out.
        boundary.clear();
        for (std::size_t i = 0; i < cavity.size(); ++i) {
            bool shared = false;
            for (std::size_t j = 0; j < cavity.size(); ++j) {
                if (j != i && cavity[j].first == cavity[i].second &&
                    cavity[j].second == cavity[i].first) {
                    shared = true;
                    break;
                }
            }
            if (!shared) boundary.push_back(cavity[i]);
        }

        next.clear();
        for (std::size_t t = 0; t < triangles.size(); ++t) {
            if (!bad[t]) next.push_back(triangles[t]);
        }
        for (const auto& side : boundary) {
            const PointD& pa = p[static_cast<std::size_t>(side.first)];
            const PointD& pb = p[static_cast<std::size_t>(side.second)];
            if (Orient(pa, pb, pk) < 0.0) {
                next.push_back(Triangle{side.first, k, side.second});
            } else {
                next.push_back(Triangle{side.first, side.second, k});
            }
        }
        triangles.swap(next);
    }

    for (const Triangle& tri : triangles) {
        if (tri.vertexA < sn && tri.vertexB < sn && tri.vertexC < sn) result.push_back(tri);
    }
    return result;
}

std::vector<Triangle> TriangulateSelection(const CentreSelection& selection,
                                           const std::vector<Blob>& blobs) {
    const std::int32_t n = SelectedCount(selection, blobs);
    if (n < 3) return {};
    std::vector<PointD> points;
    points.reserve(static_cast<std::size_t>(n) + 3);
    for (std::int32_t i = 0; i < n; ++i) {
        const Blob& b = SelectedBlob(selection, blobs, i);
        points.push_back(PointD{static_cast<double>(b.cx), static_cast<double>(b.cy)});
    }
    std::vector<Triangle> triangles = Triangulate(std::move(points));
    if (!selection.allFinite) {
        for (Triangle& t : triangles) {
            t.vertexA = selection.kept[static_cast<std::size_t>(t.vertexA)];
            t.vertexB = selection.kept[static_cast<std::size_t>(t.vertexB)];
            t.vertexC = selection.kept[static_cast<std::size_t>(t.vertexC)];
        }
    }
    return triangles;
}

// ---------------------------------------------------------------- Voronoi helpers

PointD BlobCentre(const std::vector<Blob>& blobs, std::int32_t i) {
    const Blob& b = blobs[static_cast<std::size_t>(i)];
    return PointD{static_cast<double>(b.cx), static_cast<double>(b.cy)};
}

// Circumcentre of (a, b, c); the centroid when the triangle is flat.
PointD Circumcentre(const PointD& a, const PointD& b, const PointD& c) {
    const double d = 2.0 * (a.x * (b.y - c.y) + b.x * (c.y - a.y) + c.x * (a.y - b.y));
    if (std::fabs(d) < 1e-9) return PointD{(a.x + b.x + c.x) / 3.0, (a.y + b.y + c.y) / 3.0};
    const double a2 = a.x * a.x + a.y * a.y;
    const double b2 = b.x * b.x + b.y * b.y;
    const double c2 = c.x * c.x + c.y * c.y;
    return PointD{(a2 * (b.y - c.y) + b2 * (c.y - a.y) + c2 * (a.y - b.y)) / d,
                  (a2 * (c.x - b.x) + b2 * (a.x - c.x) + c2 * (b.x - a.x)) / d};
}

// Double to float without leaving the float range (a finite double beyond it
// has no float value).
float ToFloat(double v) {
    if (!(v >= -static_cast<double>(FLT_MAX))) return -FLT_MAX;  // also NaN
    if (v > static_cast<double>(FLT_MAX)) return FLT_MAX;
    return static_cast<float>(v);
}

VoronoiSegment MakeSegment(const PointD& a, const PointD& b) {
    return VoronoiSegment{ToFloat(a.x), ToFloat(a.y), ToFloat(b.x), ToFloat(b.y)};
}

// One boundary test of a hull ray against the frame; false when the ray is
// dropped. A ray within 1e-12 of parallel to the side counts as parallel:
// kept when its start is not outside that side.
bool ClipAgainst(double p, double q, double& t0, double& t1) {
    if (std::fabs(p) < 1e-12) return q >= 0.0;
    return ClipBoundary(p, q, t0, t1);
}

// Entry of the side map: one side (lower, higher) of one triangle, with the
// vertex opposite to it.
struct SideEntry {
    std::int32_t lower = 0;     // lower blob index of the side
    std::int32_t higher = 0;    // higher blob index of the side
    std::int32_t triangle = 0;  // index into the triangle list
    std::int32_t opposite = 0;  // blob index of the third vertex
};

}  // namespace

// ---------------------------------------------------------------- Index patterns

float CentreDistance(const Blob& a, const Blob& b) {
    const float dx = b.cx - a.cx;
    const float dy = b.cy - a.cy;
    return std::sqrt(dx * dx + dy * dy);
}

std::vector<BlobEdge> SequentialEdges(std::int32_t n) {
    std::vector<BlobEdge> edges;
    if (n < 2) return edges;
    edges.reserve(static_cast<std::size_t>(n) - 1);
    for (std::int32_t i = 0; i + 1 < n; ++i) edges.push_back(BlobEdge{i, i + 1});
    return edges;
}

std::vector<BlobEdge> StarEdges(std::int32_t n) {
    std::vector<BlobEdge> edges;
    if (n < 2) return edges;
    edges.reserve(static_cast<std::size_t>(n) - 1);
    for (std::int32_t i = 1; i < n; ++i) edges.push_back(BlobEdge{0, i});
    return edges;
}

std::vector<BlobEdge> FullMeshEdges(std::int32_t n) {
    std::vector<BlobEdge> edges;
    if (n < 2) return edges;
    const std::size_t count = static_cast<std::size_t>(n);
    edges.reserve(count * (count - 1) / 2);
    for (std::int32_t i = 0; i < n; ++i) {
        for (std::int32_t j = i + 1; j < n; ++j) edges.push_back(BlobEdge{i, j});
    }
    return edges;
}

// ---------------------------------------------------------------- MST and Nearest-K

std::vector<BlobEdge> MstEdges(const std::vector<Blob>& blobs) {
    return MstOverSelection(SelectFiniteCentres(blobs), blobs);
}

std::vector<BlobEdge> NearestKEdges(const std::vector<Blob>& blobs, std::int32_t k) {
    return NearestKOverSelection(SelectFiniteCentres(blobs), blobs, k);
}

// ---------------------------------------------------------------- Delaunay triangles and edges

std::vector<Triangle> DelaunayTriangulate(const std::vector<Blob>& blobs) {
    return TriangulateSelection(SelectFiniteCentres(blobs), blobs);
}

std::vector<BlobEdge> DelaunayEdges(const std::vector<Blob>& blobs) {
    const CentreSelection selection = SelectFiniteCentres(blobs);
    const std::vector<Triangle> triangles = TriangulateSelection(selection, blobs);
    if (triangles.empty()) {
        std::vector<BlobEdge> edges = SequentialEdges(SelectedCount(selection, blobs));
        MapEdges(selection, edges);
        return edges;
    }
    std::vector<std::pair<std::int32_t, std::int32_t>> pairs;
    pairs.reserve(3 * triangles.size());
    for (const Triangle& t : triangles) {
        pairs.emplace_back(std::min(t.vertexA, t.vertexB), std::max(t.vertexA, t.vertexB));
        pairs.emplace_back(std::min(t.vertexB, t.vertexC), std::max(t.vertexB, t.vertexC));
        pairs.emplace_back(std::min(t.vertexC, t.vertexA), std::max(t.vertexC, t.vertexA));
    }
    return SortedUniquePairs(pairs);
}

// ---------------------------------------------------------------- Voronoi segments

std::vector<VoronoiSegment> VoronoiSegments(const std::vector<Blob>& blobs, std::int32_t frameWidth,
                                            std::int32_t frameHeight) {
    std::vector<VoronoiSegment> segments;
    const std::vector<Triangle> triangles = DelaunayTriangulate(blobs);
    if (triangles.empty()) return segments;

    std::vector<PointD> centres;
    centres.reserve(triangles.size());
    for (const Triangle& t : triangles) {
        centres.push_back(Circumcentre(BlobCentre(blobs, t.vertexA), BlobCentre(blobs, t.vertexB),
                                       BlobCentre(blobs, t.vertexC)));
    }

    // Side map: every side with the triangles that have it, in triangle order
    // (a triangle has each side once, so the triangle index is a full
    // tie-break: std::sort gives the stable order without stable_sort's
    // temporary buffer, which quietly degrades when it cannot be allocated).
    std::vector<SideEntry> sides;
    sides.reserve(3 * triangles.size());
    for (std::size_t t = 0; t < triangles.size(); ++t) {
        const Triangle& tri = triangles[t];
        const std::int32_t ti = static_cast<std::int32_t>(t);
        sides.push_back(SideEntry{std::min(tri.vertexA, tri.vertexB),
                                  std::max(tri.vertexA, tri.vertexB), ti, tri.vertexC});
        sides.push_back(SideEntry{std::min(tri.vertexB, tri.vertexC),
                                  std::max(tri.vertexB, tri.vertexC), ti, tri.vertexA});
        sides.push_back(SideEntry{std::min(tri.vertexC, tri.vertexA),
                                  std::max(tri.vertexC, tri.vertexA), ti, tri.vertexB});
    }
    std::sort(sides.begin(), sides.end(), [](const SideEntry& a, const SideEntry& b) {
        if (a.lower != b.lower) return a.lower < b.lower;
        if (a.higher != b.higher) return a.higher < b.higher;
        return a.triangle < b.triangle;
    });

    const double width = static_cast<double>(frameWidth);
    const double height = static_cast<double>(frameHeight);
    segments.reserve(sides.size());
    for (std::size_t i = 0; i < sides.size();) {
        std::size_t end = i + 1;
        while (end < sides.size() && sides[end].lower == sides[i].lower &&
               sides[end].higher == sides[i].higher)
            ++end;
        const SideEntry& first = sides[i];
        if (end - i >= 2) {
            // An inner side: the two circumcentres, unclipped.
            segments.push_back(
                MakeSegment(centres[static_cast<std::size_t>(first.triangle)],
                            centres[static_cast<std::size_t>(sides[i + 1].triangle)]));
        } else {
            // A hull side: a ray from the circumcentre away from the triangle.
            const PointD a = BlobCentre(blobs, first.lower);
            const PointD b = BlobCentre(blobs, first.higher);
            const double ex = b.x - a.x, ey = b.y - a.y;
            const double length = std::sqrt(ex * ex + ey * ey);
            if (length >= 1e-9) {
                double ux = -ey / length, uy = ex / length;
                const PointD o = BlobCentre(blobs, first.opposite);
                const double qx = (a.x + b.x) / 2.0, qy = (a.y + b.y) / 2.0;
                if ((o.x - qx) * ux + (o.y - qy) * uy > 0.0) {
                    ux = -ux;
                    uy = -uy;
                }
                const PointD z = centres[static_cast<std::size_t>(first.triangle)];
                const double dx = 100000.0 * ux, dy = 100000.0 * uy;
                double t0 = 0.0, t1 = 1.0;
                const bool kept =
                    ClipAgainst(-dx, z.x, t0, t1) && ClipAgainst(dx, width - z.x, t0, t1) &&
                    ClipAgainst(-dy, z.y, t0, t1) && ClipAgainst(dy, height - z.y, t0, t1);
                if (kept && t1 >= t0) {
                    segments.push_back(MakeSegment(PointD{z.x + t0 * dx, z.y + t0 * dy},
                                                   PointD{z.x + t1 * dx, z.y + t1 * dy}));
                }
            }
        }
        i = end;
    }

    std::sort(segments.begin(), segments.end(),
              [](const VoronoiSegment& a, const VoronoiSegment& b) {
                  if (a.startX != b.startX) return a.startX < b.startX;
                  if (a.startY != b.startY) return a.startY < b.startY;
                  if (a.endX != b.endX) return a.endX < b.endX;
                  return a.endY < b.endY;
              });
    return segments;
}

// ----------------------------------------------------------- Max Distance filter and BuildTopology

void FilterByMaxDistance(std::vector<BlobEdge>& edges, const std::vector<Blob>& blobs,
                         float maxDistance) {
    if (!(maxDistance > 0.0f)) return;  // 0 (or an unset NaN) means no limit
    const std::int32_t n = static_cast<std::int32_t>(blobs.size());
    const auto tooLong = [&](const BlobEdge& e) {
        if (e.from < 0 || e.from >= n || e.to < 0 || e.to >= n) return true;
        const float d = CentreDistance(blobs[static_cast<std::size_t>(e.from)],
                                       blobs[static_cast<std::size_t>(e.to)]);
        return !(maxDistance >= d);
    };
    edges.erase(std::remove_if(edges.begin(), edges.end(), tooLong), edges.end());
}

std::vector<BlobEdge> BuildTopology(const std::vector<Blob>& blobs,
                                    const RenderSettings& settings) {
    std::vector<BlobEdge> edges;
    const std::int32_t topology = settings.topology;
    if (topology >= kTopologyVoronoi) return edges;

    if (topology == kTopologyMst) {
        edges = MstEdges(blobs);
    } else if (topology == kTopologyNearestK) {
        edges = NearestKEdges(blobs, settings.kNeighbors);
    } else if (topology == kTopologyDelaunay) {
        edges = DelaunayEdges(blobs);
    } else {
        const CentreSelection selection = SelectFiniteCentres(blobs);
        const std::int32_t n = SelectedCount(selection, blobs);
        if (topology == kTopologyStar) {
            edges = StarEdges(n);
        } else if (topology == kTopologyFullMesh) {
            edges = FullMeshEdges(n);
        } else {
            edges = SequentialEdges(n);
        }
        MapEdges(selection, edges);
    }
    FilterByMaxDistance(edges, blobs, settings.maxDistance);
    return edges;
}

}  // namespace vantrel
