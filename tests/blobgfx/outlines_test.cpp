#include "blobgfx/outlines.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "tests/blobgfx/outline_fixtures.h"

namespace vantrel {
namespace {

using test::BlobFromMap;
using test::MapFromRows;

using Cells = std::vector<std::pair<float, float>>;

Cells Zip(const std::vector<float>& xs, const std::vector<float>& ys) {
    Cells out;
    for (std::size_t i = 0; i < xs.size(); ++i) out.emplace_back(xs[i], ys[i]);
    return out;
}

const std::vector<std::string> kSquare3 = {
    ".....", ".aaa.", ".aaa.", ".aaa.", ".....",
};

TEST(TraceRegionBoundary, SquareTracesEightCellsClockwiseAndCloses) {
    const DetectionResult d = MapFromRows(kSquare3);
    std::vector<float> cols, rows;
    ASSERT_TRUE(TraceRegionBoundary(d, BlobFromMap(d, 0), cols, rows));
    const Cells expected = {{1, 1}, {2, 1}, {3, 1}, {3, 2}, {3, 3}, {2, 3}, {1, 3}, {1, 2}, {1, 1}};
    EXPECT_EQ(Zip(cols, rows), expected);  // the middle cell (2, 2) is never visited
}

TEST(TraceRegionBoundary, ThinOrMissingRegionsGiveNoTrace) {
    const DetectionResult twoWide = MapFromRows({
        "......",
        ".aa...",
        ".aa...",
        ".aa...",
        ".aa...",
        "......",
    });
    std::vector<float> cols, rows;
    EXPECT_FALSE(TraceRegionBoundary(twoWide, BlobFromMap(twoWide, 0), cols, rows));
    EXPECT_TRUE(cols.empty());

    const DetectionResult square = MapFromRows(kSquare3);
    Blob other = BlobFromMap(square, 0);
    other.id = 1;  // label 2 has no cell
    EXPECT_FALSE(TraceRegionBoundary(square, other, cols, rows));

    DetectionResult empty;
    EXPECT_FALSE(TraceRegionBoundary(empty, BlobFromMap(square, 0), cols, rows));

    DetectionResult shortMap = square;  // claims more cells than it holds
    shortMap.labelMap.resize(10);
    EXPECT_FALSE(TraceRegionBoundary(shortMap, BlobFromMap(square, 0), cols, rows));
}

TEST(TraceRegionBoundary, RingIsTracedOnItsOutsideOnly) {
    const DetectionResult d = MapFromRows({
        ".........",
        ".aaaaaaa.",
        ".aaaaaaa.",
        ".aa...aa.",
        ".aa...aa.",
        ".aa...aa.",
        ".aaaaaaa.",
        ".aaaaaaa.",
        ".........",
    });
    std::vector<float> cols, rows;
    ASSERT_TRUE(TraceRegionBoundary(d, BlobFromMap(d, 0), cols, rows));
    EXPECT_EQ(cols.size(), 25u);  // 24 outer cells and the start again
    for (std::size_t i = 0; i < cols.size(); ++i) {
        const bool outer = cols[i] == 1 || cols[i] == 7 || rows[i] == 1 || rows[i] == 7;
        EXPECT_TRUE(outer) << cols[i] << "," << rows[i];
    }
}

TEST(TraceRegionBoundary, OnlyTheBlobsOwnLabelCounts) {
    // b's box overlaps a's cells; a's cells must not join b's trace.
    const DetectionResult d = MapFromRows({
        "aaaa....",
        "aaaabbb.",
        "aaaabbb.",
        "....bbb.",
        "........",
    });
    std::vector<float> cols, rows;
    ASSERT_TRUE(TraceRegionBoundary(d, BlobFromMap(d, 1), cols, rows));
    EXPECT_EQ(cols.front(), 4.0f);
    EXPECT_EQ(rows.front(), 1.0f);
    for (float c : cols) EXPECT_GE(c, 4.0f);
    EXPECT_EQ(cols.size(), 9u);
}

TEST(TraceRegionBoundary, StepLimitBoundsATraceLeavingItsWindow) {
    // A malformed result: the box covers 3 x 3 cells, the label runs much further.
    const DetectionResult d = MapFromRows({
        std::string(60, 'a'),
        std::string(60, 'a'),
        std::string(60, 'a'),
    });
    Blob b;
    b.id = 0;
    b.x0 = 0;
    b.y0 = 0;
    b.x1 = 3;
    b.y1 = 3;
    std::vector<float> cols, rows;
    ASSERT_TRUE(TraceRegionBoundary(d, b, cols, rows));
    // Window columns 0..3 and rows 0..2: limit (2 + 3) * 8 + 80 = 120 steps after the start.
    EXPECT_EQ(cols.size(), 121u);
}

TEST(TraceRegionBoundary, IsolatedStartCellStops) {
    const DetectionResult d = MapFromRows({
        "a.....",
        "......",
        "..a...",
        "......",
        "....a.",
    });
    Blob b;
    b.x0 = 0;
    b.y0 = 0;
    b.x1 = 5;
    b.y1 = 5;
    std::vector<float> cols, rows;
    EXPECT_FALSE(TraceRegionBoundary(d, b, cols, rows));
    EXPECT_EQ(cols.size(), 1u);
}

TEST(SimplifyPolyline, ClosedSquareTraceKeepsItsCorners) {
    const DetectionResult d = MapFromRows(kSquare3);
    std::vector<float> cols, rows, sx, sy;
    ASSERT_TRUE(TraceRegionBoundary(d, BlobFromMap(d, 0), cols, rows));
    SimplifyPolyline(cols, rows, kOutlineTolerance, sx, sy);
    const Cells expected = {{1, 1}, {3, 1}, {3, 3}, {1, 3}, {1, 1}};
    EXPECT_EQ(Zip(sx, sy), expected);
}

TEST(SimplifyPolyline, DistanceIsToTheInfiniteLine) {
    // (30, 0.5) lies beyond the chord's end but only 0.5 from its line.
    std::vector<float> xs = {0, 30, 10}, ys = {0, 0.5f, 0}, ox, oy;
    SimplifyPolyline(xs, ys, 1.0f, ox, oy);
    EXPECT_EQ(Zip(ox, oy), (Cells{{0, 0}, {10, 0}}));
    ys[1] = 1.5f;
    SimplifyPolyline(xs, ys, 1.0f, ox, oy);
    EXPECT_EQ(ox.size(), 3u);
}

TEST(SimplifyPolyline, ShortInputsAreCopiedAndWorkIsReused) {
    std::vector<float> xs = {1, 2}, ys = {3, 4}, ox = {9, 9, 9}, oy = {9};
    PolylineSimplifyWork work;
    SimplifyPolyline(xs, ys, 1.25f, ox, oy, work);
    EXPECT_EQ(Zip(ox, oy), (Cells{{1, 3}, {2, 4}}));
    // A long zig-zag keeps every point; done twice with the same work arrays.
    std::vector<float> zx, zy;
    for (int i = 0; i < 200; ++i) {
        zx.push_back(static_cast<float>(i * 4));
        zy.push_back(i % 2 ? 5.0f : 0.0f);
    }
    for (int round = 0; round < 2; ++round) {
        SimplifyPolyline(zx, zy, 1.25f, ox, oy, work);
        EXPECT_EQ(ox.size(), 200u);
    }
}

TEST(BuildBlobOutline, SquareRunsThroughCornerCellCentres) {
    const DetectionResult d = MapFromRows(kSquare3);
    OutlineScratch scratch;
    Outline out;
    ASSERT_TRUE(BuildBlobOutline(d, BlobFromMap(d, 0), 0.0f, scratch, out));
    const Cells expected = {{1.5f, 1.5f}, {3.5f, 1.5f}, {3.5f, 3.5f}, {1.5f, 3.5f}, {1.5f, 1.5f}};
    EXPECT_EQ(Zip(out.xs, out.ys), expected);
}

TEST(BuildBlobOutline, CellCentresAtScaleFour) {
    std::vector<std::string> rows(9, std::string(14, '.'));
    for (int r = 5; r < 8; ++r) rows[r].replace(10, 3, "aaa");
    const DetectionResult d = MapFromRows(rows, 4);
    OutlineScratch scratch;
    Outline out;
    ASSERT_TRUE(BuildBlobOutline(d, BlobFromMap(d, 0), 0.0f, scratch, out));
    EXPECT_EQ(out.xs[0], 42.0f);  // cell (10, 5)
    EXPECT_EQ(out.ys[0], 22.0f);
    EXPECT_EQ(out.xs[2], 50.0f);  // cell (12, 7)
    EXPECT_EQ(out.ys[2], 30.0f);
}

TEST(BuildBlobOutline, CornerRadiusChoosesChaikinPasses) {
    const DetectionResult d = MapFromRows(kSquare3);
    const struct {
        float radius;
        std::size_t vertices;
    } cases[] = {{0.0f, 5}, {-3.0f, 5}, {4.0f, 10}, {7.9f, 10}, {8.0f, 20}, {30.0f, 20}};
    OutlineScratch scratch;  // shared across calls, as within one frame
    Outline out;
    for (const auto& c : cases) {
        ASSERT_TRUE(BuildBlobOutline(d, BlobFromMap(d, 0), c.radius, scratch, out)) << c.radius;
        EXPECT_EQ(out.xs.size(), c.vertices) << c.radius;
        EXPECT_EQ(out.ys.size(), c.vertices) << c.radius;
    }
}

TEST(BuildBlobOutline, FailsOnThinRegionsAndEmptiesTheOutput) {
    const DetectionResult d = MapFromRows({
        "......",
        ".aaaa.",
        ".aaaa.",
        "......",
    });
    OutlineScratch scratch;
    Outline out;
    out.xs = {1, 2, 3};
    out.ys = {1, 2, 3};
    EXPECT_FALSE(BuildBlobOutline(d, BlobFromMap(d, 0), 8.0f, scratch, out));
    EXPECT_TRUE(out.xs.empty());
    EXPECT_TRUE(out.ys.empty());
}

TEST(SmoothClosedPolygon, CutsEveryEdgeAtQuarterAndThreeQuarters) {
    Outline in, out;
    in.xs = {0, 8, 8};
    in.ys = {0, 0, 4};
    SmoothClosedPolygon(in, out);
    const Cells expected = {{2, 0}, {6, 0}, {8, 1}, {8, 3}, {6, 3}, {2, 1}};
    EXPECT_EQ(Zip(out.xs, out.ys), expected);
    in.xs = {0, 1};
    in.ys = {0, 1};
    SmoothClosedPolygon(in, out);
    EXPECT_EQ(Zip(out.xs, out.ys), (Cells{{0, 0}, {1, 1}}));
}

TEST(ConvexHull, LShapeHullDropsTheInnerCorner) {
    const DetectionResult d = MapFromRows({
        "...........",
        ".aaa.......",
        ".aaa.......",
        ".aaa.......",
        ".aaa.......",
        ".aaa.......",
        ".aaa.......",
        ".aaaaaaaaa.",
        ".aaaaaaaaa.",
        ".aaaaaaaaa.",
        "...........",
    });
    OutlineScratch scratch;
    Outline contour, hull;
    ASSERT_TRUE(BuildBlobOutline(d, BlobFromMap(d, 0), 0.0f, scratch, contour));
    ASSERT_EQ(contour.xs.size(), 7u);  // six corners and the start again
    ConvexHull(contour, hull, scratch.hullOrder);
    const Cells expected = {{1.5f, 1.5f}, {3.5f, 1.5f}, {9.5f, 7.5f}, {9.5f, 9.5f}, {1.5f, 9.5f}};
    EXPECT_EQ(Zip(hull.xs, hull.ys), expected);
}

TEST(ConvexHull, CollinearRepeatedAndShortInputs) {
    Outline in, out;
    in.xs = {0, 1, 2};
    in.ys = {0, 1, 2};
    ConvexHull(in, out);
    EXPECT_EQ(Zip(out.xs, out.ys), (Cells{{0, 0}, {2, 2}}));

    in.xs = {0, 4, 4, 4, 0, 0, 2};  // square with a repeated and a collinear vertex
    in.ys = {0, 0, 4, 4, 4, 0, 0};
    ConvexHull(in, out);
    EXPECT_EQ(Zip(out.xs, out.ys), (Cells{{0, 0}, {4, 0}, {4, 4}, {0, 4}}));

    in.xs = {3, 1};
    in.ys = {2, 5};
    ConvexHull(in, out);
    EXPECT_EQ(Zip(out.xs, out.ys), (Cells{{3, 2}, {1, 5}}));

    in.xs = {0, 4, 0};  // the output may be the input
    in.ys = {0, 0, 4};
    ConvexHull(in, in);
    EXPECT_EQ(Zip(in.xs, in.ys), (Cells{{0, 0}, {4, 0}, {0, 4}}));
}

}  // namespace
}  // namespace vantrel
