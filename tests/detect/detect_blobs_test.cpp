#include "detect/detect_blobs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <random>
#include <string>

#include "tests/detect/detect_test_util.h"
#include "tests/support/test_scene.h"

namespace vantrel {
namespace {

using test::FrameFromText;
using test::OwnedFrame;
using test::PlainDetection;

DetectionResult Detect(const OwnedFrame& frame, const RenderSettings& s) {
    DetectionResult r;
    DetectBlobs(frame.view, nullptr, s, r);
    return r;
}

// Box, centroid and area of a blob, compared as one.
struct BlobShape {
    std::int32_t x0, y0, x1, y1;
    float cx, cy;
    std::int32_t area;
};

void ExpectBlob(const Blob& b, const BlobShape& e, std::int32_t id) {
    EXPECT_EQ(b.id, id);
    EXPECT_EQ(b.x0, e.x0);
    EXPECT_EQ(b.y0, e.y0);
    EXPECT_EQ(b.x1, e.x1);
    EXPECT_EQ(b.y1, e.y1);
    EXPECT_EQ(b.cx, e.cx);
    EXPECT_EQ(b.cy, e.cy);
    EXPECT_EQ(b.area, e.area);
    EXPECT_EQ(b.newborn, 0);
    EXPECT_EQ(b.vx, 0.0f);
    EXPECT_EQ(b.vy, 0.0f);
}

// Centroids of the blobs in list order.
std::vector<std::pair<float, float>> Centroids(const DetectionResult& r) {
    std::vector<std::pair<float, float>> out;
    for (const Blob& b : r.blobs) out.emplace_back(b.cx, b.cy);
    return out;
}

using Centres = std::vector<std::pair<float, float>>;

// ---------------------------------------------------------------- Empty frames

TEST(DetectBlobs, FramesWithoutPixelsGiveTheEmptyResult) {
    std::vector<std::uint8_t> storage(64, 255);
    const FrameBuffer frames[] = {{storage.data(), 0, 4, 16},
                                  {storage.data(), 4, 0, 16},
                                  {storage.data(), -2, 4, 16},
                                  {nullptr, 4, 4, 16}};
    for (const FrameBuffer& f : frames) {
        DetectionResult r;
        r.blobs.resize(3);
        r.labelMap.assign(9, 1);
        r.mapWidth = 3;
        r.mapHeight = 3;
        r.mapScale = 8;
        DetectBlobs(f, nullptr, PlainDetection(), r);
        EXPECT_TRUE(r.blobs.empty());
        EXPECT_TRUE(r.labelMap.empty());
        EXPECT_EQ(r.mapWidth, 0);
        EXPECT_EQ(r.mapHeight, 0);
        EXPECT_EQ(r.mapScale, 1);
    }
}

TEST(DetectBlobs, RefillsAResultThatHeldAnotherFrame) {
    DetectionResult r;
    DetectBlobs(FrameFromText({"##..", "##.#"}, 1).view, nullptr, PlainDetection(), r);
    ASSERT_EQ(r.blobs.size(), 2u);
    DetectBlobs(FrameFromText({"...", ".#."}, 1).view, nullptr, PlainDetection(), r);
    ASSERT_EQ(r.blobs.size(), 1u);
    EXPECT_EQ(r.mapWidth, 3);
    EXPECT_EQ(r.labelMap, (std::vector<std::int32_t>{0, 0, 0, 0, 1, 0}));
}

// ---------------------------------------------------------------- Connectivity and region
// numbering

TEST(DetectBlobs, CornerTouchingCellsAreTwoRegions) {
    const DetectionResult r = Detect(FrameFromText({"#.", ".#"}, 1), PlainDetection());
    ASSERT_EQ(r.blobs.size(), 2u);
    ExpectBlob(r.blobs[0], {0, 0, 1, 1, 0.0f, 0.0f, 1}, 0);
    ExpectBlob(r.blobs[1], {1, 1, 2, 2, 1.0f, 1.0f, 1}, 1);
    EXPECT_EQ(r.labelMap, (std::vector<std::int32_t>{1, 0, 0, 2}));
}

TEST(DetectBlobs, UShapeIsOneRegionNumberedFromItsTopRow) {
    // The U's right arm reaches the top row, so the U is region 0 although
    // the bar on the left starts further left on row 1. Both have 10 cells;
    // Sort By Area breaks the tie by region index.
    const std::vector<std::string> text = {
        "..........#",
        "#####.#...#",
        "#####.#...#",
        "......#####",
    };
    const DetectionResult r = Detect(FrameFromText(text, 1), PlainDetection());
    ASSERT_EQ(r.blobs.size(), 2u);
    EXPECT_EQ(r.blobs[0].area, 10);
    EXPECT_EQ(r.blobs[0].x0, 6);
    EXPECT_EQ(r.blobs[0].y0, 0);
    EXPECT_EQ(r.blobs[0].x1, 11);
    EXPECT_EQ(r.blobs[0].y1, 4);
    EXPECT_EQ(r.blobs[1].x0, 0);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 11; ++x) {
            const char ch = text[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
            const std::int32_t expected = ch == '.' ? 0 : (x >= 6 ? 1 : 2);
            EXPECT_EQ(r.labelMap[static_cast<std::size_t>(y * 11 + x)], expected) << x << "," << y;
        }
    }
}

// A plainly correct labelling for comparison: breadth-first flood fill
// from each unvisited on cell in raster order.
void ReferenceLabels(const std::vector<std::uint8_t>& mask, const std::vector<std::uint8_t>& values,
                     int w, int h, std::vector<std::int32_t>& labels,
                     std::vector<RegionStats>& regions) {
    labels.assign(mask.size(), 0);
    regions.clear();
    for (int start = 0; start < w * h; ++start) {
        if (mask[start] == 0 || labels[start] != 0) continue;
        const std::int32_t label = static_cast<std::int32_t>(regions.size()) + 1;
        RegionStats st;
        st.cellX0 = w;
        st.cellY0 = h;
        std::deque<int> queue{start};
        labels[start] = label;
        while (!queue.empty()) {
            const int i = queue.front();
            queue.pop_front();
            const int x = i % w;
            const int y = i / w;
            st.cellX0 = std::min(st.cellX0, x);
            st.cellY0 = std::min(st.cellY0, y);
            st.cellX1 = std::max(st.cellX1, x + 1);
            st.cellY1 = std::max(st.cellY1, y + 1);
            st.sumX += x;
            st.sumY += y;
            st.cellCount += 1;
            st.sumValue += values[i];
            const int nx[4] = {x - 1, x + 1, x, x};
            const int ny[4] = {y, y, y - 1, y + 1};
            for (int k = 0; k < 4; ++k) {
                if (nx[k] < 0 || ny[k] < 0 || nx[k] >= w || ny[k] >= h) continue;
                const int j = ny[k] * w + nx[k];
                if (mask[j] != 0 && labels[j] == 0) {
                    labels[j] = label;
                    queue.push_back(j);
                }
            }
        }
        regions.push_back(st);
    }
}

TEST(LabelRegions, MatchesFloodFillOnRandomMasks) {
    std::mt19937 rng(7);
    for (int trial = 0; trial < 60; ++trial) {
        const int w = 1 + static_cast<int>(rng() % 40);
        const int h = 1 + static_cast<int>(rng() % 30);
        const unsigned density = 30 + rng() % 50;  // percent of on cells
        std::vector<std::uint8_t> mask(static_cast<std::size_t>(w) * h);
        std::vector<std::uint8_t> values(mask.size());
        for (std::size_t i = 0; i < mask.size(); ++i) {
            mask[i] = rng() % 100 < density ? 1 : 0;
            values[i] = static_cast<std::uint8_t>(rng());
        }
        std::vector<std::int32_t> labels, expectedLabels;
        std::vector<RegionStats> regions, expectedRegions;
        LabelRegions(mask, values, w, h, labels, regions);
        ReferenceLabels(mask, values, w, h, expectedLabels, expectedRegions);
        ASSERT_EQ(labels, expectedLabels) << "trial " << trial;
        ASSERT_EQ(regions.size(), expectedRegions.size());
        for (std::size_t i = 0; i < regions.size(); ++i) {
            const RegionStats& a = regions[i];
            const RegionStats& b = expectedRegions[i];
            EXPECT_EQ(a.cellX0, b.cellX0);
            EXPECT_EQ(a.cellY0, b.cellY0);
            EXPECT_EQ(a.cellX1, b.cellX1);
            EXPECT_EQ(a.cellY1, b.cellY1);
            EXPECT_EQ(a.sumX, b.sumX);
            EXPECT_EQ(a.sumY, b.sumY);
            EXPECT_EQ(a.cellCount, b.cellCount);
            EXPECT_EQ(a.sumValue, b.sumValue);
        }
    }
}

TEST(LabelRegions, SpiralNeedsNoRecursion) {
    // A one-cell-wide spiral over a 301 x 301 map: one region of many turns.
    const int n = 301;
    std::vector<std::uint8_t> mask(static_cast<std::size_t>(n) * n, 0);
    int x0 = 0, y0 = 0, x1 = n - 1, y1 = n - 1;
    while (x0 <= x1 && y0 <= y1) {
        for (int x = x0; x <= x1; ++x) mask[y0 * n + x] = 1;
        for (int y = y0; y <= y1; ++y) mask[y * n + x1] = 1;
        for (int x = x0; x <= x1; ++x) mask[y1 * n + x] = 1;
        for (int y = y0 + 2; y <= y1; ++y) mask[y * n + x0] = 1;
        if (x0 + 1 < n) mask[(y0 + 2) * n + x0 + 1] = 1;
        x0 += 2;
        y0 += 2;
        x1 -= 2;
        y1 -= 2;
    }
    std::vector<std::int32_t> labels, expectedLabels;
    std::vector<RegionStats> regions, expectedRegions;
    const std::vector<std::uint8_t> values(mask.size(), 1);
    LabelRegions(mask, values, n, n, labels, regions);
    ReferenceLabels(mask, values, n, n, expectedLabels, expectedRegions);
    EXPECT_EQ(regions.size(), expectedRegions.size());
    EXPECT_EQ(labels, expectedLabels);
}

// ---------------------------------------------------------------- Sort orders, cap and area limits

TEST(DetectBlobs, SortOrdersAndTheirTieBreaks) {
    // Regions in raster order: A (1 cell, row 0, far right), B (3 cells,
    // rows 1-3, column 0), C (2 cells, row 2), D (3 cells, row 2, grey 200).
    const std::vector<std::string> text = {
        "........#",
        "#........",
        "#..##.888",
        "#........",
    };
    const OwnedFrame f = FrameFromText(text, 1);
    struct Case {
        const char* what;
        std::int32_t sortBy;
        Centres order;
    };
    const std::pair<float, float> a{8, 0}, b{0, 2}, c{3.5f, 2}, d{7, 2};
    const Case cases[] = {
        // B and D both have 3 cells: B was met first.
        {"area", kSortArea, {b, d, c, a}},
        // A has the smallest mean row; B, C, D share mean row 2 and go left to right.
        {"position", kSortPosition, {a, b, c, d}},
        // White regions A, B, C tie at 255 and keep raster order; grey D is last.
        {"brightness", kSortBrightness, {a, b, c, d}},
        {"clamped above", kSortBrightness + 5, {a, b, c, d}},
        {"clamped below", kSortArea - 1, {b, d, c, a}},
    };
    for (const Case& k : cases) {
        RenderSettings s = PlainDetection();
        s.sortBy = k.sortBy;
        const DetectionResult r = Detect(f, s);
        EXPECT_EQ(Centroids(r), k.order) << k.what;
        for (std::size_t i = 0; i < r.blobs.size(); ++i)
            EXPECT_EQ(r.blobs[i].id, static_cast<int>(i));
    }
}

TEST(DetectBlobs, BrightnessRanksByTheSoftenedDetectionValue) {
    // Luma Bright: grey 200 is met first, white ranks first.
    RenderSettings s = PlainDetection();
    s.sortBy = kSortBrightness;
    s.threshold = 10;  // cut 25
    EXPECT_EQ(Centroids(Detect(FrameFromText({"8.#", "8.#"}, 1), s)),
              (Centres{{2, 0.5f}, {0, 0.5f}}));
    // Luma Dark ranks by darkness: grey 200 (value 55) and black (255) are
    // on, white (0) is off, and the black region ranks first.
    s.detectionMode = kModeLumaDark;
    EXPECT_EQ(Centroids(Detect(FrameFromText({"8#.", "8#."}, 1), s)),
              (Centres{{2, 0.5f}, {0, 0.5f}}));
}

TEST(DetectBlobs, PositionTieGoesToTheRegionMetFirst) {
    // A square ring and the dot in its middle share their centroid (2, 2).
    const std::vector<std::string> text = {"#####", "#...#", "#.#.#", "#...#", "#####"};
    RenderSettings s = PlainDetection();
    s.sortBy = kSortPosition;
    const DetectionResult r = Detect(FrameFromText(text, 1), s);
    ASSERT_EQ(r.blobs.size(), 2u);
    EXPECT_EQ(r.blobs[0].area, 16);
    EXPECT_EQ(r.blobs[1].area, 1);
    EXPECT_EQ(r.blobs[0].cx, r.blobs[1].cx);
    EXPECT_EQ(r.blobs[0].cy, r.blobs[1].cy);
}

TEST(DetectBlobs, MaxBlobCountCutsTheSortedList) {
    // Two 2-cell regions and one 1-cell region.
    const OwnedFrame f = FrameFromText({"##.#.##"}, 1);
    struct Case {
        std::int32_t cap;
        Centres kept;
        std::vector<std::int32_t> labels;
    };
    const Case cases[] = {
        {1, {{0.5f, 0}}, {1, 1, 0, 0, 0, 0, 0}},
        {2, {{0.5f, 0}, {5.5f, 0}}, {1, 1, 0, 0, 0, 2, 2}},
        {3, {{0.5f, 0}, {5.5f, 0}, {3, 0}}, {1, 1, 0, 3, 0, 2, 2}},
        {0, {}, {0, 0, 0, 0, 0, 0, 0}},
        {-5, {}, {0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        RenderSettings s = PlainDetection();
        s.maxBlobCount = c.cap;
        const DetectionResult r = Detect(f, s);
        EXPECT_EQ(Centroids(r), c.kept) << c.cap;
        EXPECT_EQ(r.labelMap, c.labels) << c.cap;
    }
}

TEST(DetectBlobs, AreaLimitsAtAndAroundTheBoundary) {
    // Standard quality (scale 3): regions of 1, 2, 11 and 12 cells, that is
    // 9, 18, 99 and 108 pixels.
    const OwnedFrame f =
        FrameFromText({"#.##." + std::string(11, '#') + "." + std::string(12, '#')}, 3);
    struct Case {
        float minArea, maxArea;
        std::vector<std::int32_t> areas;  // kept, in Area order
    };
    const Case cases[] = {
        {16, 0, {108, 99, 18}},  // the default minimum drops 1 cell, keeps 2
        {18, 0, {108, 99, 18}},  // equal to the limit passes
        {18.001f, 0, {108, 99}},
        {0, 100, {99, 18, 9}},       // 12 cells (108) is too large
        {0, 108, {108, 99, 18, 9}},  // equal passes
        {0, 107.99f, {99, 18, 9}},
        {0, 0, {108, 99, 18, 9}},   // no upper limit
        {0, -5, {108, 99, 18, 9}},  // a negative maximum is no limit either
        {200, 0, {}},
    };
    for (const Case& c : cases) {
        RenderSettings s = PlainDetection();
        s.detectionQuality = kQualityStandard;
        s.minBlobArea = c.minArea;
        s.maxBlobArea = c.maxArea;
        const DetectionResult r = Detect(f, s);
        std::vector<std::int32_t> areas;
        for (const Blob& b : r.blobs) areas.push_back(b.area);
        EXPECT_EQ(areas, c.areas) << c.minArea << " " << c.maxArea;
    }
}

TEST(DetectBlobs, DroppedRegionsAreZeroInTheLabelMap) {
    RenderSettings s = PlainDetection();
    s.minBlobArea = 2;
    const DetectionResult r = Detect(FrameFromText({"#.##", "....", "##.#"}, 1), s);
    ASSERT_EQ(r.blobs.size(), 2u);
    EXPECT_EQ(r.labelMap, (std::vector<std::int32_t>{0, 0, 1, 1, 0, 0, 0, 0, 2, 2, 0, 0}));
}

// ---------------------------------------------------------------- Geometry in frame pixels

TEST(DetectBlobs, CentroidsAndBoxesAtScalesOneAndThree) {
    struct Case {
        const char* what;
        std::int32_t quality;
        std::vector<std::string> text;
        int cellSize;
        BlobShape shape;
    };
    const Case cases[] = {
        {"one cell at scale 1", 0, {"#.", ".."}, 1, {0, 0, 1, 1, 0.0f, 0.0f, 1}},
        {"one cell at scale 3", 2, {"#.", ".."}, 3, {0, 0, 3, 3, 1.0f, 1.0f, 9}},
        {"two cells at scale 3", 2, {".##", "..."}, 3, {3, 0, 9, 3, 5.5f, 1.0f, 18}},
        {"L at scale 1", 0, {"#.", "##"}, 1, {0, 0, 2, 2, 1.0f / 3.0f, 2.0f / 3.0f, 3}},
        {"L at scale 3",
         2,
         {"#.", "##"},
         3,
         {0, 0, 6, 6, 3.0f * (1.0f / 3.0f) + 1.0f, 3.0f * (2.0f / 3.0f) + 1.0f, 27}},
    };
    for (const Case& c : cases) {
        RenderSettings s = PlainDetection();
        s.detectionQuality = c.quality;
        const DetectionResult r = Detect(FrameFromText(c.text, c.cellSize), s);
        SCOPED_TRACE(c.what);
        ASSERT_EQ(r.blobs.size(), 1u);
        ExpectBlob(r.blobs[0], c.shape, 0);
    }
}

TEST(DetectBlobs, RightEdgeOfAFrameThatIsNoMultipleOfTheScale) {
    // 10 x 7 at Standard: 4 x 3 cells; the white bottom-right pixel is the
    // whole of the last cell, one pixel wide and one pixel high.
    OwnedFrame f = test::MakeFrame(10, 7);
    test::PaintRect(f, 9, 6, 10, 7, 255, 255, 255);
    RenderSettings s = PlainDetection();
    s.detectionQuality = kQualityStandard;
    const DetectionResult r = Detect(f, s);
    EXPECT_EQ(r.mapWidth, 4);
    EXPECT_EQ(r.mapHeight, 3);
    EXPECT_EQ(r.mapScale, 3);
    ASSERT_EQ(r.blobs.size(), 1u);
    EXPECT_EQ(r.blobs[0].x0, 9);
    EXPECT_EQ(r.blobs[0].x1, 10);
    EXPECT_EQ(r.blobs[0].y0, 6);
    EXPECT_EQ(r.blobs[0].y1, 7);
    EXPECT_EQ(r.blobs[0].area, 9);    // a whole cell's worth, by definition
    EXPECT_EQ(r.blobs[0].cx, 10.0f);  // 3 * 3 + 1: centre of a full cell
}

TEST(DetectBlobs, EveryQualityScalesTheMap) {
    // A white 48 x 24 rectangle (a whole number of cells at every scale) at
    // the origin of a 50 x 30 frame.
    OwnedFrame f = test::MakeFrame(50, 30);
    test::PaintRect(f, 0, 0, 48, 24, 255, 255, 255);
    const std::int32_t scales[] = {1, 2, 3, 4, 6, 8};
    for (int q = kQualityExtreme; q <= kQualityDraft; ++q) {
        RenderSettings s = PlainDetection();
        s.detectionQuality = q;
        const DetectionResult r = Detect(f, s);
        const std::int32_t sc = scales[q];
        SCOPED_TRACE(sc);
        EXPECT_EQ(r.mapScale, sc);
        EXPECT_EQ(r.mapWidth, (50 + sc - 1) / sc);
        EXPECT_EQ(r.mapHeight, (30 + sc - 1) / sc);
        ASSERT_EQ(r.blobs.size(), 1u);
        ExpectBlob(r.blobs[0], {0, 0, 48, 24, 23.5f, 11.5f, 48 * 24}, 0);
    }
}

// The column and row sums of a region covering a whole 4K frame at Extreme
// quality are about 1.6e10 and 9e9: they must not wrap.
TEST(DetectBlobs, FullFrameRegionOnA4KFrame) {
    const int w = 3840, h = 2160;
    OwnedFrame f = test::MakeFrame(w, h, 255, 255, 255, 255);
    RenderSettings s = PlainDetection();
    DetectionResult r = Detect(f, s);
    ASSERT_EQ(r.blobs.size(), 1u);
    ExpectBlob(r.blobs[0], {0, 0, w, h, 1919.5f, 1079.5f, w * h}, 0);

    // Position order with the big region between two small ones: a dot near
    // the top-left corner and one near the bottom-right, each in a black ring.
    for (auto [cx, cy] : {std::pair{5, 5}, std::pair{3830, 2150}}) {
        test::PaintRect(f, cx - 1, cy - 1, cx + 2, cy + 2, 0, 0, 0);
        test::PaintRect(f, cx, cy, cx + 1, cy + 1, 255, 255, 255);
    }
    s.sortBy = kSortPosition;
    r = Detect(f, s);
    ASSERT_EQ(r.blobs.size(), 3u);
    EXPECT_EQ(r.blobs[0].cx, 5.0f);
    EXPECT_EQ(r.blobs[1].area, w * h - 18);
    EXPECT_NEAR(r.blobs[1].cx, 1919.5f, 0.01f);
    EXPECT_NEAR(r.blobs[1].cy, 1079.5f, 0.01f);
    EXPECT_EQ(r.blobs[2].cx, 3830.0f);
}

// ---------------------------------------------------------------- CompareRegions directly

TEST(CompareRegions, IsAStrictTotalOrderEndingInTheIndex) {
    std::vector<RegionStats> regions(3);
    for (RegionStats& r : regions) {
        r.cellCount = 4;
        r.sumX = 8;
        r.sumY = 8;
        r.sumValue = 400;
    }
    for (std::int32_t mode = kSortArea; mode <= kSortBrightness; ++mode) {
        EXPECT_TRUE(CompareRegions(0, 2, mode, regions));
        EXPECT_FALSE(CompareRegions(2, 0, mode, regions));
        EXPECT_FALSE(CompareRegions(1, 1, mode, regions));
    }
    regions[2].sumValue = 401;  // brighter
    regions[1].sumX = 4;        // further left, same row
    regions[0].cellCount = 5;   // larger (and so darker and further up-left on average)
    EXPECT_TRUE(CompareRegions(0, 1, kSortArea, regions));
    EXPECT_TRUE(CompareRegions(1, 2, kSortPosition, regions));
    EXPECT_TRUE(CompareRegions(2, 1, kSortBrightness, regions));
}

}  // namespace
}  // namespace vantrel
