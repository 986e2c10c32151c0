// Topology builders: which blobs the connection lines join.
//
// Every builder works on the blob centres (cx, cy) in blob-list order and is
// fully determined by that order, so a stable blob list gives stable lines.
//
//   Sequential  (i, i + 1)                    n - 1 edges
//   Star        (0, i), blob 0 is the hub     n - 1 edges
//   Full Mesh   (i, j) for i < j              n (n - 1) / 2 edges
//   MST         Prim's method from blob 0, quadratic, single precision
//   Nearest-K   each blob to its K nearest, pairs merged and sorted
//   Delaunay    Bowyer-Watson insertion in double precision with a super
//               triangle; Sequential when the centres admit no triangle
//   Voronoi     no edges; VoronoiSegments gives the diagram's segments
//               (circumcentre to circumcentre inside, circumcentre rays
//               clipped to the frame by Liang-Barsky on the hull)
//
// Centres that are not finite numbers take no part: such blobs are left out
// of the geometry, every builder runs on the remaining blobs in their order,
// and the results name the remaining blobs by their original list indices.
// (Sequential on blobs 0, 1, 2 with blob 1 not finite gives the one edge
// (0, 2); Star with a non-finite blob 0 uses the first finite blob as hub.)
//
// Memory: the edge lists themselves plus O(n) scratch (MST, Nearest-K) or
// O(triangles) scratch (Delaunay, Voronoi). Cost: Full Mesh, MST and
// Nearest-K are O(n^2) (Nearest-K adds a sort of n - 1 candidates per blob);
// the triangulation scans every triangle for every inserted point and
// compares the cavity sides pairwise, O(n^2) for the blob counts used (at most
// 512). No spatial index. Measured (bench/connect_bench.cpp, AMD EPYC,
// shared machine, release): Full Mesh of 64 blobs 1.8 us, Delaunay edges of
// 64 random blobs 44 us and of 512 blobs 2 ms, Voronoi of 64 blobs 52 us.
#pragma once

#include <cstdint>
#include <vector>

#include "core/render_settings.h"
#include "core/detection_result.h"

namespace vantrel {

// One connection, directed: paths, arrows and distance labels run from -> to.
struct BlobEdge {
    std::int32_t from = 0;  // index into the frame's blob list
    std::int32_t to = 0;    // index into the frame's blob list
};

// A triangle over blob indices, stored so that orient(A, B, C) >= 0, where
// orient(A, B, C) = (B.x - A.x)(C.y - A.y) - (B.y - A.y)(C.x - A.x)
// (positive is clockwise on screen). Sides in order: (A, B), (B, C), (C, A).
struct Triangle {
    std::int32_t vertexA = 0;  // blob index
    std::int32_t vertexB = 0;  // blob index
    std::int32_t vertexC = 0;  // blob index
};

// One segment of the Voronoi diagram of the blob centres.
struct VoronoiSegment {
    float startX = 0.0f;  // frame pixels
    float startY = 0.0f;  // frame pixels
    float endX = 0.0f;    // frame pixels
    float endY = 0.0f;    // frame pixels
};

// The edges of settings.topology (none for Voronoi), after FilterByMaxDistance
// with settings.maxDistance.
std::vector<BlobEdge> BuildTopology(const std::vector<Blob>& blobs, const RenderSettings& settings);

// Index patterns over n blobs (none for n below 2).
std::vector<BlobEdge> SequentialEdges(std::int32_t n);
std::vector<BlobEdge> StarEdges(std::int32_t n);
std::vector<BlobEdge> FullMeshEdges(std::int32_t n);

// Minimum spanning tree, edges in the order the blobs join the tree, each
// directed from the blob already in the tree to the new one.
std::vector<BlobEdge> MstEdges(const std::vector<Blob>& blobs);

// Each blob joined to its max(k, 1) nearest blobs (ties by lower index);
// pairs merged, ascending, directed from the lower index to the higher.
std::vector<BlobEdge> NearestKEdges(const std::vector<Blob>& blobs, std::int32_t k);

// Sides of the Delaunay triangulation, ascending (lower, higher); Sequential
// when the triangulation is empty.
std::vector<BlobEdge> DelaunayEdges(const std::vector<Blob>& blobs);

// Bowyer-Watson triangulation of the blob centres (empty for fewer than three
// centres, or when all lie within 0.001 of one point or of one line).
std::vector<Triangle> DelaunayTriangulate(const std::vector<Blob>& blobs);

// Voronoi diagram segments clipped to 0..frameWidth x 0..frameHeight on the
// hull, sorted ascending by (startX, startY, endX, endY).
std::vector<VoronoiSegment> VoronoiSegments(const std::vector<Blob>& blobs, std::int32_t frameWidth,
                                            std::int32_t frameHeight);

// Removes, in place and keeping the order of the rest, every edge whose centre
// distance exceeds maxDistance (and edges naming no blob of the list). Does
// nothing when maxDistance is not above 0.
void FilterByMaxDistance(std::vector<BlobEdge>& edges, const std::vector<Blob>& blobs,
                         float maxDistance);

// Euclidean distance between two blob centres in single precision.
float CentreDistance(const Blob& a, const Blob& b);

}  // namespace vantrel
