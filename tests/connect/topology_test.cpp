#include "connect/topology.h"
#include "tests/support/blob_builders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

namespace vantrel {
namespace {

using EdgeList = std::vector<std::pair<int, int>>;

std::vector<Blob> Centres(const std::vector<std::pair<float, float>>& points) {
    std::vector<Blob> blobs;
    for (std::size_t i = 0; i < points.size(); ++i) {
        blobs.push_back(
            test::CentreOnlyBlob(static_cast<std::int32_t>(i), points[i].first, points[i].second));
    }
    return blobs;
}

EdgeList Pairs(const std::vector<BlobEdge>& edges) {
    EdgeList out;
    for (const BlobEdge& e : edges) out.emplace_back(e.from, e.to);
    return out;
}

RenderSettings WithTopology(int topology) {
    RenderSettings s;
    s.topology = topology;
    return s;
}

double Orient(const std::vector<Blob>& b, const Triangle& t) {
    const double ax = b[t.vertexA].cx, ay = b[t.vertexA].cy;
    const double bx = b[t.vertexB].cx, by = b[t.vertexB].cy;
    const double cx = b[t.vertexC].cx, cy = b[t.vertexC].cy;
    return (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
}

// Deterministic pseudo-random centres on a frame (a small LCG).
std::vector<Blob> RandomCentres(int n, std::uint32_t seed, float width, float height) {
    std::vector<std::pair<float, float>> points;
    std::uint32_t state = seed;
    auto next = [&state]() {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) / 16777216.0f;
    };
    for (int i = 0; i < n; ++i) {
        const float x = next() * width;
        points.emplace_back(x, next() * height);
    }
    return Centres(points);
}

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// ---------------------------------------------------------------- Counts and index patterns

TEST(Topology, NoBlobOrOneBlobGivesNoEdgesInAnyTopology) {
    for (const std::vector<Blob>& blobs : {Centres({}), Centres({{5, 5}})}) {
        for (int topology = kTopologySequential - 1; topology <= kTopologyVoronoi + 1;
             ++topology) {  // and one past each end
            EXPECT_TRUE(BuildTopology(blobs, WithTopology(topology)).empty()) << topology;
        }
        EXPECT_TRUE(VoronoiSegments(blobs, 100, 100).empty());
        EXPECT_TRUE(DelaunayTriangulate(blobs).empty());
    }
}

TEST(Topology, IndexPatterns) {
    EXPECT_EQ(Pairs(SequentialEdges(4)), (EdgeList{{0, 1}, {1, 2}, {2, 3}}));
    EXPECT_EQ(Pairs(StarEdges(4)), (EdgeList{{0, 1}, {0, 2}, {0, 3}}));
    EXPECT_EQ(Pairs(FullMeshEdges(4)), (EdgeList{{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}}));
    for (int n : {-3, 0, 1}) {
        EXPECT_TRUE(SequentialEdges(n).empty());
        EXPECT_TRUE(StarEdges(n).empty());
        EXPECT_TRUE(FullMeshEdges(n).empty());
    }
    EXPECT_EQ(FullMeshEdges(512).size(), 512u * 511u / 2u);
}

TEST(Topology, PopupValuesOutOfRangeActAsTheEnds) {
    const std::vector<Blob> blobs = Centres({{0, 0}, {10, 0}, {20, 5}});
    EXPECT_EQ(Pairs(BuildTopology(blobs, WithTopology(kTopologySequential - 4))),
              (EdgeList{{0, 1}, {1, 2}}));
    EXPECT_TRUE(BuildTopology(blobs, WithTopology(kTopologyVoronoi)).empty());
    EXPECT_TRUE(BuildTopology(blobs, WithTopology(kTopologyVoronoi + 3)).empty());
    EXPECT_EQ(Pairs(BuildTopology(blobs, WithTopology(kTopologyFullMesh))),
              Pairs(FullMeshEdges(3)));
}

// ---------------------------------------------------------------- Delaunay and Voronoi worked
// geometries

TEST(Delaunay, TwoBlobsFallBackToSequential) {
    const std::vector<Blob> blobs = Centres({{10, 10}, {50, 60}});
    EXPECT_TRUE(DelaunayTriangulate(blobs).empty());
    EXPECT_EQ(Pairs(DelaunayEdges(blobs)), (EdgeList{{0, 1}}));
    EXPECT_EQ(Pairs(BuildTopology(blobs, WithTopology(kTopologyDelaunay))), (EdgeList{{0, 1}}));
    EXPECT_TRUE(VoronoiSegments(blobs, 100, 100).empty());
}

TEST(Delaunay, DegenerateCentresGiveNoTriangles) {
    const struct {
        const char* what;
        std::vector<std::pair<float, float>> points;
        EdgeList edges;
    } cases[] = {
        {"collinear", {{0, 0}, {10, 0}, {20, 0}}, {{0, 1}, {1, 2}}},
        {"collinear out of order, slanted",
         {{0, 0}, {20, 10}, {10, 5}, {30, 15}},
         {{0, 1}, {1, 2}, {2, 3}}},
        {"coincident", {{7, 7}, {7, 7}, {7.0005f, 7}}, {{0, 1}, {1, 2}}},
        {"within 0.001 of the line", {{0, 0}, {100, 0}, {50, 0.0009f}}, {{0, 1}, {1, 2}}},
    };
    for (const auto& c : cases) {
        const std::vector<Blob> blobs = Centres(c.points);
        EXPECT_TRUE(DelaunayTriangulate(blobs).empty()) << c.what;
        EXPECT_EQ(Pairs(DelaunayEdges(blobs)), c.edges) << c.what;
        EXPECT_TRUE(VoronoiSegments(blobs, 100, 100).empty()) << c.what;
    }
    // A clear triangle is found; a sliver that passes the degenerate test
    // still loses its triangle to the super triangle's cavity (its
    // circumcircles reach past the nearly straight side), so it falls back too.
    EXPECT_EQ(DelaunayTriangulate(Centres({{0, 0}, {100, 0}, {50, 5}})).size(), 1u);
    const std::vector<Blob> sliver = Centres({{0, 0}, {100, 0}, {50, 0.1f}});
    EXPECT_TRUE(DelaunayTriangulate(sliver).empty());
    EXPECT_EQ(Pairs(DelaunayEdges(sliver)), (EdgeList{{0, 1}, {1, 2}}));
}

TEST(Delaunay, RightTriangleAndItsVoronoiRays) {
    const std::vector<Blob> blobs = Centres({{0, 0}, {10, 0}, {0, 10}});
    const std::vector<Triangle> triangles = DelaunayTriangulate(blobs);
    ASSERT_EQ(triangles.size(), 1u);
    EXPECT_GE(Orient(blobs, triangles[0]), 0.0);
    EXPECT_EQ(Pairs(DelaunayEdges(blobs)), (EdgeList{{0, 1}, {0, 2}, {1, 2}}));

    const std::vector<VoronoiSegment> rays = VoronoiSegments(blobs, 100, 100);
    ASSERT_EQ(rays.size(), 3u);
    for (const VoronoiSegment& r : rays) {
        EXPECT_NEAR(r.startX, 5.0f, 1e-4f);
        EXPECT_NEAR(r.startY, 5.0f, 1e-4f);
    }
    // Sorted by end x: to the left border, to the top border, to the corner.
    EXPECT_NEAR(rays[0].endX, 0.0f, 1e-4f);
    EXPECT_NEAR(rays[0].endY, 5.0f, 1e-4f);
    EXPECT_NEAR(rays[1].endX, 5.0f, 1e-4f);
    EXPECT_NEAR(rays[1].endY, 0.0f, 1e-4f);
    EXPECT_NEAR(rays[2].endX, 100.0f, 1e-3f);
    EXPECT_NEAR(rays[2].endY, 100.0f, 1e-3f);
}

TEST(Delaunay, FivePointEdgeList) {
    const std::vector<Blob> blobs = Centres({{20, 20}, {80, 25}, {50, 50}, {30, 80}, {75, 75}});
    EXPECT_EQ(Pairs(DelaunayEdges(blobs)),
              (EdgeList{{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 4}, {2, 3}, {2, 4}, {3, 4}}));
    const std::vector<Triangle> triangles = DelaunayTriangulate(blobs);
    EXPECT_EQ(triangles.size(), 4u);
    for (const Triangle& t : triangles) EXPECT_GE(Orient(blobs, t), 0.0);
}

TEST(Delaunay, RandomCentresSatisfyTheEmptyCircleRule) {
    for (std::uint32_t seed : {1u, 7u, 42u}) {
        const std::vector<Blob> blobs = RandomCentres(60, seed, 640, 360);
        const std::vector<Triangle> triangles = DelaunayTriangulate(blobs);
        // A triangulation of n points in general position with h on the hull has 2n - 2 - h
        // triangles.
        ASSERT_GE(triangles.size(), 60u);
        for (const Triangle& t : triangles) {
            EXPECT_GE(Orient(blobs, t), 0.0);
            const double ax = blobs[t.vertexA].cx, ay = blobs[t.vertexA].cy;
            const double bx = blobs[t.vertexB].cx, by = blobs[t.vertexB].cy;
            const double cx = blobs[t.vertexC].cx, cy = blobs[t.vertexC].cy;
            const double d = 2 * (ax * (by - cy) + bx * (cy - ay) + cx * (ay - by));
            const double ux = ((ax * ax + ay * ay) * (by - cy) + (bx * bx + by * by) * (cy - ay) +
                               (cx * cx + cy * cy) * (ay - by)) /
                              d;
            const double uy = ((ax * ax + ay * ay) * (cx - bx) + (bx * bx + by * by) * (ax - cx) +
                               (cx * cx + cy * cy) * (bx - ax)) /
                              d;
            const double r = std::hypot(ax - ux, ay - uy);
            for (std::size_t k = 0; k < blobs.size(); ++k) {
                EXPECT_GE(std::hypot(blobs[k].cx - ux, blobs[k].cy - uy), r - 1e-6 * r)
                    << seed << " " << k;
            }
        }
        // Every centre is a vertex of some triangle.
        std::vector<bool> used(blobs.size(), false);
        for (const Triangle& t : triangles)
            used[t.vertexA] = used[t.vertexB] = used[t.vertexC] = true;
        for (std::size_t k = 0; k < used.size(); ++k) EXPECT_TRUE(used[k]) << seed << " " << k;
    }
}

TEST(Voronoi, CocircularSquareGivesOneZeroLengthSegment) {
    const std::vector<Blob> blobs = Centres({{30, 30}, {70, 30}, {70, 70}, {30, 70}});
    EXPECT_EQ(DelaunayTriangulate(blobs).size(), 2u);
    const std::vector<VoronoiSegment> segments = VoronoiSegments(blobs, 100, 100);
    ASSERT_EQ(segments.size(), 5u);  // four hull rays and the shared diagonal
    int zeroLength = 0;
    for (const VoronoiSegment& s : segments) {
        if (s.startX == s.endX && s.startY == s.endY) {
            ++zeroLength;
            EXPECT_EQ(s.startX, 50.0f);
            EXPECT_EQ(s.startY, 50.0f);
        }
    }
    EXPECT_EQ(zeroLength, 1);
}

TEST(Voronoi, SegmentsAreSortedAndHullRaysStayInTheFrame) {
    const std::vector<Blob> blobs = RandomCentres(40, 3, 320, 240);
    const std::vector<VoronoiSegment> segments = VoronoiSegments(blobs, 320, 240);
    ASSERT_FALSE(segments.empty());
    for (std::size_t i = 1; i < segments.size(); ++i) {
        const VoronoiSegment& a = segments[i - 1];
        const VoronoiSegment& b = segments[i];
        const bool ordered = a.startX < b.startX ||
                             (a.startX == b.startX &&
                              (a.startY < b.startY ||
                               (a.startY == b.startY &&
                                (a.endX < b.endX || (a.endX == b.endX && a.endY <= b.endY)))));
        EXPECT_TRUE(ordered) << i;
    }
    // Inner sides: one per pair of triangles sharing a side; hull sides end on the border.
    int onBorder = 0;
    for (const VoronoiSegment& s : segments) {
        const bool border = std::fabs(s.endX) < 1e-3f || std::fabs(s.endX - 320) < 1e-3f ||
                            std::fabs(s.endY) < 1e-3f || std::fabs(s.endY - 240) < 1e-3f;
        onBorder += border ? 1 : 0;
    }
    EXPECT_GT(onBorder, 2);
}

TEST(Voronoi, RayThatNeverEntersTheFrameIsDropped) {
    // The triangle lies far right of a 10 x 10 frame; only rays heading left
    // can reach it.
    const std::vector<Blob> blobs = Centres({{1000, 0}, {1010, 0}, {1000, 10}});
    const std::vector<VoronoiSegment> segments = VoronoiSegments(blobs, 10, 10);
    // From (1005, 5): up (never enters), left (enters at x = 10, runs to x = 0), to the lower right
    // (never).
    ASSERT_EQ(segments.size(), 1u);
    EXPECT_NEAR(segments[0].startX, 10.0f, 1e-3f);
    EXPECT_NEAR(segments[0].startY, 5.0f, 1e-3f);
    EXPECT_NEAR(segments[0].endX, 0.0f, 1e-3f);
    EXPECT_NEAR(segments[0].endY, 5.0f, 1e-3f);
}

// ---------------------------------------------------------------- MST, Nearest-K, Max Distance

TEST(Mst, TiesGoToTheLowestIndex) {
    // Blobs 1, 2 and 3 are all 10 from blob 0 and farther from each other.
    EXPECT_EQ(Pairs(MstEdges(Centres({{0, 0}, {0, 10}, {10, 0}, {0, -10}}))),
              (EdgeList{{0, 1}, {0, 2}, {0, 3}}));
    // Blob 2 is exactly as far from blob 1 as from blob 0: it keeps parent 0.
    EXPECT_EQ(Pairs(MstEdges(Centres({{0, 0}, {6, 0}, {3, 8}}))), (EdgeList{{0, 1}, {0, 2}}));
}

TEST(Mst, EdgesInJoiningOrderFromTheTree) {
    // A chain laid out out of order: 0 - 2 - 3 - 1.
    EXPECT_EQ(Pairs(MstEdges(Centres({{0, 0}, {30, 0}, {10, 0}, {20, 1}}))),
              (EdgeList{{0, 2}, {2, 3}, {3, 1}}));
    EXPECT_TRUE(MstEdges(Centres({{1, 1}})).empty());
}

TEST(NearestK, KBelowOneActsAsOneAndLargeKGivesTheFullMesh) {
    const std::vector<Blob> blobs = Centres({{0, 0}, {10, 0}, {25, 0}, {100, 0}});
    // Nearest of 0 is 1, of 1 is 0, of 2 is 1, of 3 is 2.
    const EdgeList k1{{0, 1}, {1, 2}, {2, 3}};
    EXPECT_EQ(Pairs(NearestKEdges(blobs, 1)), k1);
    EXPECT_EQ(Pairs(NearestKEdges(blobs, 0)), k1);
    EXPECT_EQ(Pairs(NearestKEdges(blobs, -5)), k1);
    EXPECT_EQ(Pairs(NearestKEdges(blobs, 3)), Pairs(FullMeshEdges(4)));
    EXPECT_EQ(Pairs(NearestKEdges(blobs, 32)), Pairs(FullMeshEdges(4)));
    RenderSettings s = WithTopology(kTopologyNearestK);
    s.kNeighbors = 2;
    // 0: 1, 2; 1: 0, 2; 2: 1, 0; 3: 2, 1.
    EXPECT_EQ(Pairs(BuildTopology(blobs, s)), (EdgeList{{0, 1}, {0, 2}, {1, 2}, {1, 3}, {2, 3}}));
}

TEST(NearestK, EqualDistancesPickTheLowerIndex) {
    // Blob 0 has 1 and 2 at distance 10; K = 1 takes blob 1. Blob 3 is far
    // and joins its nearest, blob 2.
    const std::vector<Blob> blobs = Centres({{0, 0}, {-10, 0}, {10, 0}, {60, 0}});
    EXPECT_EQ(Pairs(NearestKEdges(blobs, 1)), (EdgeList{{0, 1}, {0, 2}, {2, 3}}));
}

TEST(MaxDistance, BoundaryKeepsTheEdgeAndZeroKeepsAll) {
    // A far hub: spokes of length 5, 13 and 100.
    const std::vector<Blob> blobs = Centres({{0, 0}, {3, 4}, {5, 12}, {60, 80}});
    RenderSettings s = WithTopology(kTopologyStar);
    s.maxDistance = 0.0f;
    EXPECT_EQ(Pairs(BuildTopology(blobs, s)), (EdgeList{{0, 1}, {0, 2}, {0, 3}}));
    s.maxDistance = 13.0f;
    EXPECT_EQ(Pairs(BuildTopology(blobs, s)), (EdgeList{{0, 1}, {0, 2}}));
    s.maxDistance = std::nextafter(13.0f, 0.0f);
    EXPECT_EQ(Pairs(BuildTopology(blobs, s)), (EdgeList{{0, 1}}));
    s.maxDistance = -1.0f;
    EXPECT_EQ(BuildTopology(blobs, s).size(), 3u);

    // Filtering keeps the order of what remains.
    std::vector<BlobEdge> edges = {{3, 0}, {2, 0}, {0, 3}, {1, 0}};
    FilterByMaxDistance(edges, blobs, 50.0f);
    EXPECT_EQ(Pairs(edges), (EdgeList{{2, 0}, {1, 0}}));
    // Voronoi has no edges to filter.
    s.topology = kTopologyVoronoi;
    EXPECT_TRUE(BuildTopology(blobs, s).empty());
}

// ---------------------------------------------------------------- Centres that are not finite
// numbers

TEST(NonFiniteCentres, LeftOutOfEveryBuilderWithOriginalIndicesKept) {
    // The five-point set with three broken blobs slipped in at 0, 3 and 7.
    const std::vector<Blob> blobs = Centres(
        {{kNaN, 5}, {20, 20}, {80, 25}, {kInf, -kInf}, {50, 50}, {30, 80}, {75, 75}, {3, kNaN}});
    const int map[] = {1, 2, 4, 5, 6};  // clean index -> index in blobs
    const std::vector<Blob> clean = Centres({{20, 20}, {80, 25}, {50, 50}, {30, 80}, {75, 75}});
    auto mapped = [&map](const std::vector<BlobEdge>& edges) {
        EdgeList out;
        for (const BlobEdge& e : edges) out.emplace_back(map[e.from], map[e.to]);
        return out;
    };

    EXPECT_EQ(Pairs(DelaunayEdges(blobs)), mapped(DelaunayEdges(clean)));
    EXPECT_EQ(Pairs(MstEdges(blobs)), mapped(MstEdges(clean)));
    EXPECT_EQ(Pairs(NearestKEdges(blobs, 2)), mapped(NearestKEdges(clean, 2)));
    const struct {
        int topology;
        std::vector<BlobEdge> expected;
    } cases[] = {
        {kTopologySequential, SequentialEdges(5)},    {kTopologyStar, StarEdges(5)},
        {kTopologyFullMesh, FullMeshEdges(5)},        {kTopologyMst, MstEdges(clean)},
        {kTopologyNearestK, NearestKEdges(clean, 2)}, {kTopologyDelaunay, DelaunayEdges(clean)},
    };
    for (const auto& c : cases) {
        RenderSettings s = WithTopology(c.topology);
        s.maxDistance = 50.0f;  // the filter never sees a broken centre
        std::vector<BlobEdge> expected = c.expected;
        FilterByMaxDistance(expected, clean, 50.0f);
        EXPECT_EQ(Pairs(BuildTopology(blobs, s)), mapped(expected)) << c.topology;
    }

    const std::vector<Triangle> triangles = DelaunayTriangulate(blobs);
    EXPECT_EQ(triangles.size(), DelaunayTriangulate(clean).size());
    for (const Triangle& t : triangles) {
        for (int v : {t.vertexA, t.vertexB, t.vertexC}) {
            EXPECT_TRUE(std::isfinite(blobs[v].cx) && std::isfinite(blobs[v].cy));
        }
    }

    const std::vector<VoronoiSegment> a = VoronoiSegments(blobs, 100, 100);
    const std::vector<VoronoiSegment> b = VoronoiSegments(clean, 100, 100);
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].startX, b[i].startX);
        EXPECT_EQ(a[i].startY, b[i].startY);
        EXPECT_EQ(a[i].endX, b[i].endX);
        EXPECT_EQ(a[i].endY, b[i].endY);
    }
}

TEST(NonFiniteCentres, BrokenHubAndAllBrokenBlobs) {
    const std::vector<Blob> hubless = Centres({{kNaN, kNaN}, {1, 1}, {2, 2}, {3, 3}});
    EXPECT_EQ(Pairs(BuildTopology(hubless, WithTopology(kTopologyStar))),
              (EdgeList{{1, 2}, {1, 3}}));
    const std::vector<Blob> broken = Centres({{kNaN, 0}, {kInf, 0}, {0, -kInf}});
    for (int topology = kTopologySequential; topology <= kTopologyVoronoi; ++topology) {
        EXPECT_TRUE(BuildTopology(broken, WithTopology(topology)).empty()) << topology;
    }
    EXPECT_TRUE(VoronoiSegments(broken, 100, 100).empty());
}

TEST(HugeCentres, FiniteButExtremeCentresStayFiniteAndBounded) {
    const float big = 3.0e38f;
    const std::vector<Blob> blobs =
        Centres({{-big, -big}, {big, -big}, {0, big}, {1, 2}, {big, big}});
    EXPECT_FALSE(DelaunayTriangulate(blobs).empty());
    for (const VoronoiSegment& s : VoronoiSegments(blobs, 640, 480)) {
        EXPECT_TRUE(std::isfinite(s.startX) && std::isfinite(s.startY) && std::isfinite(s.endX) &&
                    std::isfinite(s.endY));
    }
    // Distances overflow to infinity: such blobs never join the tree.
    EXPECT_LE(MstEdges(blobs).size(), 4u);
    EXPECT_FALSE(NearestKEdges(blobs, 1).empty());
}

}  // namespace
}  // namespace vantrel
