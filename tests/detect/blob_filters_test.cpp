// The Blob Filters controls on hand-made frames: each one against a frame
// that has a blob it must keep and one it must drop or change.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "detect/detect_blobs.h"
#include "detect/region_filters.h"
#include "tests/detect/detect_test_util.h"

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

// The blobs' boxes in list order, as x0 y0 x1 y1.
std::vector<std::vector<std::int32_t>> Boxes(const DetectionResult& r) {
    std::vector<std::vector<std::int32_t>> out;
    for (const Blob& b : r.blobs) out.push_back({b.x0, b.y0, b.x1, b.y1});
    return out;
}

// ---------------------------------------------------------------- Ignore Edge Blobs

TEST(BlobFilters, IgnoreEdgeBlobsDropsEveryBoxThatTouchesAFrameEdge) {
    // One blob on each edge, one in a corner, one inside: only the inside one
    // (and the frame-filling background in inverted mode) is affected.
    const OwnedFrame frame = FrameFromText({"##......",
                                            "#.......",
                                            "...##..#",
                                            "...##..#",
                                            "........",
                                            ".#......"},
                                           4);
    RenderSettings s = PlainDetection();
    EXPECT_EQ(Detect(frame, s).blobs.size(), 4u);
    s.ignoreEdgeBlobs = true;
    EXPECT_EQ(Boxes(Detect(frame, s)), (std::vector<std::vector<std::int32_t>>{{12, 8, 20, 16}}));
    s.invertMask = true;  // the dark background touches every edge; nothing else is dark
    EXPECT_TRUE(Detect(frame, s).blobs.empty());
}

TEST(BlobFilters, EdgeBlobMaxAreaKeepsLargeEdgeBlobsAndDropsSmallOnes) {
    // 32 x 24 pixels = 768. On the left edge a 12-cell block (192 pixels,
    // 25 %), on the right edge a 1-cell speck (16 pixels, about 2 %), and
    // one blob inside that the rule never touches.
    const OwnedFrame frame =
        FrameFromText({"###.....", "###..##.", "###..##.", "###.....", ".......#", "........"}, 4);
    const struct {
        float maxArea;
        std::vector<std::int32_t> areas;  // the kept blobs' areas, largest first
    } cases[] = {
        {100.0f, {64}},         // every edge blob dropped, as without the limit
        {25.0f, {192, 64}},     // the large block reaches the limit and stays
        {25.1f, {64}},          // just above it: dropped
        {2.0f, {192, 64, 16}},  // nothing at the edge is that small
        {0.0f, {192, 64, 16}},
    };
    for (const auto& c : cases) {
        RenderSettings s = PlainDetection();
        s.ignoreEdgeBlobs = true;
        s.edgeBlobMaxArea = c.maxArea;
        std::vector<std::int32_t> areas;
        for (const Blob& b : Detect(frame, s).blobs) areas.push_back(b.area);
        EXPECT_EQ(areas, c.areas) << c.maxArea;
    }
    // Without Ignore Edge Blobs the limit does nothing.
    RenderSettings s = PlainDetection();
    s.edgeBlobMaxArea = 25.0f;
    EXPECT_EQ(Detect(frame, s).blobs.size(), 3u);
}

// ---------------------------------------------------------------- Area Units

TEST(BlobFilters, PercentAreaUnitsCountInHundredthsOfTheFrame) {
    // 40 x 20 pixels = 800: the blobs are 16 pixels (2 %) and 64 pixels (8 %).
    const OwnedFrame frame = FrameFromText({"..........",
                                            ".#....##..",
                                            "......##..",
                                            "..........",
                                            ".........."},
                                           4);
    const struct {
        float minArea, maxArea;
        std::size_t blobs;
        std::int32_t firstArea;
    } cases[] = {
        {0.0f, 0.0f, 2, 64}, {2.0f, 0.0f, 2, 64}, {2.1f, 0.0f, 1, 64},
        {0.0f, 7.9f, 1, 16}, {8.0f, 8.0f, 1, 64}, {9.0f, 0.0f, 0, 0},
    };
    for (const auto& c : cases) {
        RenderSettings s = PlainDetection();
        s.areaUnits = kAreaUnitsPercent;
        s.minBlobArea = c.minArea;
        s.maxBlobArea = c.maxArea;
        const DetectionResult r = Detect(frame, s);
        ASSERT_EQ(r.blobs.size(), c.blobs) << c.minArea << " .. " << c.maxArea;
        if (c.blobs > 0) {
            EXPECT_EQ(r.blobs[0].area, c.firstArea);
        }
    }
}

// ---------------------------------------------------------------- Shape filters

// A 120 x 60 frame at Extreme quality: a white disc of radius 14 centred at
// (30, 30), a horizontal bar 40 x 3 at the top right and a diagonal line 3
// pixels wide at the bottom right.
OwnedFrame ShapesFrame() {
    OwnedFrame f = test::MakeFrame(120, 60);
    for (int y = 0; y < 60; ++y) {
        for (int x = 0; x < 60; ++x) {
            if ((x - 30) * (x - 30) + (y - 30) * (y - 30) <= 14 * 14) {
                PaintRect(f, x, y, x + 1, y + 1, 255, 255, 255);
            }
        }
    }
    PaintRect(f, 70, 5, 110, 8, 255, 255, 255);
    for (int k = 0; k < 30; ++k) PaintRect(f, 75 + k, 25 + k, 78 + k, 26 + k, 255, 255, 255);
    return f;
}

TEST(BlobFilters, ShapeMeasuresOfADiscABarAndADiagonal) {
    const OwnedFrame frame = ShapesFrame();
    std::vector<std::int32_t> labels;
    std::vector<RegionStats> regions;
    const DetectionMaps maps = BuildDetectionMaps(frame.view, nullptr, PlainDetection());
    LabelRegions(maps.cellMask, maps.cellValues, maps.mapWidth, maps.mapHeight, labels, regions);
    ASSERT_EQ(regions.size(), 3u);  // bar (top row 5), diagonal (25), disc (16)
    std::vector<RegionMeasures> m;
    MeasureRegions(labels, maps.cellValues, maps.mapWidth, maps.mapHeight, regions, {},
                   MeasureNeeds{true, false, false}, m);
    const RegionStats& bar = regions[0];
    const RegionStats& disc = regions[1];
    const RegionStats& diagonal = regions[2];
    ASSERT_EQ(disc.cellX0, 16);
    // 0.93: the edge count runs one cell wider than the ideal circle.
    EXPECT_NEAR(Circularity(disc, m[1]), 1.0, 0.08);
    EXPECT_EQ(m[0].perimeter, 2 * (40 + 3));
    EXPECT_NEAR(Circularity(bar, m[0]), 4.0 * 3.14159265 * 120 / std::pow(86 * 3.14159265 / 4, 2),
                1e-9);
    EXPECT_NEAR(Elongation(disc, m[1]), 1.0, 0.01);
    EXPECT_NEAR(Elongation(bar, m[0]), 40.0 / 3.0, 1e-9);  // unit-square cells: exactly L / w
    EXPECT_GT(Elongation(diagonal, m[2]), 8.0);
    EXPECT_NEAR(FillPercent(disc), 100.0 * disc.cellCount / (29.0 * 29.0), 1e-12);
    EXPECT_EQ(FillPercent(bar), 100.0);
    EXPECT_LT(FillPercent(diagonal), 12.0);
}

// Holes (a coin's highlights) leave the outline, and so the circularity,
// as it is; the frame-edge map border counts as outside.
TEST(BlobFilters, CircularityCountsTheOuterOutlineOnly) {
    OwnedFrame whole = ShapesFrame();
    OwnedFrame holed = ShapesFrame();
    for (const int x : {22, 32}) {
        for (const int y : {22, 32}) PaintRect(holed, x, y, x + 4, y + 4, 0, 0, 0);
    }
    std::vector<double> circularity;
    std::vector<std::int64_t> perimeter;
    for (const OwnedFrame* f : {&whole, &holed}) {
        std::vector<std::int32_t> labels;
        std::vector<RegionStats> regions;
        const DetectionMaps maps = BuildDetectionMaps(f->view, nullptr, PlainDetection());
        LabelRegions(maps.cellMask, maps.cellValues, maps.mapWidth, maps.mapHeight, labels,
                     regions);
        ASSERT_EQ(regions.size(), 3u);
        std::vector<RegionMeasures> m;
        MeasureRegions(labels, maps.cellValues, maps.mapWidth, maps.mapHeight, regions, {},
                       MeasureNeeds{true, false, false}, m);
        circularity.push_back(Circularity(regions[1], m[1]));
        perimeter.push_back(m[1].perimeter);
    }
    EXPECT_EQ(perimeter[0], perimeter[1]);
    EXPECT_GT(circularity[1], 0.8);  // only the area shrinks, by a tenth
    EXPECT_LT(circularity[0] - circularity[1], 0.11);

    RenderSettings s = PlainDetection();
    s.minCircularity = 0.75f;
    ASSERT_EQ(Detect(holed, s).blobs.size(), 1u);
    EXPECT_EQ(Detect(holed, s).blobs[0].x0, 16);
}

TEST(BlobFilters, ShapeFiltersKeepTheDiscAndDropTheLines) {
    const OwnedFrame frame = ShapesFrame();
    const struct {
        const char* name;
        float circularity, elongation, fill;
        std::vector<std::int32_t> keptLeftEdges;  // blobs' x0 in area order
    } cases[] = {
        {"off", 0.0f, 0.0f, 0.0f, {16, 70, 75}},
        {"circularity", 0.8f, 0.0f, 0.0f, {16}},
        {"elongation", 0.0f, 2.0f, 0.0f, {16}},
        {"elongation lets the bar through", 0.0f, 13.4f, 0.0f, {16, 70}},
        {"fill", 0.0f, 0.0f, 50.0f, {16, 70}},
        {"fill and elongation", 0.0f, 3.0f, 50.0f, {16}},
    };
    for (const auto& c : cases) {
        RenderSettings s = PlainDetection();
        s.minCircularity = c.circularity;
        s.maxElongation = c.elongation;
        s.minFill = c.fill;
        std::vector<std::int32_t> left;
        for (const Blob& b : Detect(frame, s).blobs) left.push_back(b.x0);
        EXPECT_EQ(left, c.keptLeftEdges) << c.name;
    }
}

// ---------------------------------------------------------------- Merge Distance

// Standard quality (3-pixel cells): two fragments, 16 and 8 cells, 12
// pixels apart; and one connected shape with the same cell count, index
// sums and box (a bridge row added, four cells with the same sums taken
// away), which detection finds as one region without merging.
const std::vector<std::string> kFragments = {"............",
                                             ".####....##.",
                                             ".####....##.",
                                             ".####....##.",
                                             ".####....##.",
                                             "............"};
const std::vector<std::string> kBridged = {"............",
                                           ".###......#.",
                                           ".##########.",
                                           ".###......#.",
                                           ".####....##.",
                                           "............"};

TEST(BlobFilters, MergedFragmentsHaveTheStatisticsOfTheirUnion) {
    RenderSettings s = PlainDetection();
    s.detectionQuality = kQualityStandard;
    const DetectionResult whole = Detect(FrameFromText(kBridged, 3), s);
    ASSERT_EQ(whole.blobs.size(), 1u);
    s.sortBy = kSortBrightness;  // any order: one blob is left
    s.mergeDistance = 12.5f;
    const DetectionResult merged = Detect(FrameFromText(kFragments, 3), s);
    ASSERT_EQ(merged.blobs.size(), 1u);
    const Blob& a = merged.blobs[0];
    const Blob& b = whole.blobs[0];
    EXPECT_EQ(a.area, b.area);
    EXPECT_EQ(std::vector<std::int32_t>({a.x0, a.y0, a.x1, a.y1}),
              std::vector<std::int32_t>({b.x0, b.y0, b.x1, b.y1}));
    EXPECT_EQ(a.cx, b.cx);  // the same bits: both from the integer sums
    EXPECT_EQ(a.cy, b.cy);
    std::size_t labelled = 0;
    for (const std::int32_t label : merged.labelMap) {
        EXPECT_TRUE(label == 0 || label == 1);
        labelled += label == 1 ? 1 : 0;
    }
    EXPECT_EQ(labelled, 24u);
}

TEST(BlobFilters, MergeDistanceJoinsBoxesCloserThanItTransitively) {
    // Extreme quality, 2-pixel characters: boxes 4 pixels apart in a chain
    // (first to last 12 apart), and one box 6 below the middle one and 4
    // to the side of it (gap sqrt(16 + 36) = 7.2).
    const OwnedFrame frame = FrameFromText({"#..#..#.....",
                                            "............",
                                            "............",
                                            "............",
                                            ".........#.."},
                                           2);
    // 24 x 10 pixels: the diagonal is 26 pixels, 1 percent 0.26.
    const struct {
        float distance;
        std::int32_t units;
        std::size_t blobs;
    } cases[] = {
        {0.0f, kAreaUnitsPixels, 4},  {4.0f, kAreaUnitsPixels, 4},
        {4.1f, kAreaUnitsPixels, 2},  {7.2f, kAreaUnitsPixels, 2},
        {7.3f, kAreaUnitsPixels, 1},  {15.0f, kAreaUnitsPercent, 4},
        {16.0f, kAreaUnitsPercent, 2}, {28.0f, kAreaUnitsPercent, 1},
    };
    for (const auto& c : cases) {
        RenderSettings s = PlainDetection();
        s.mergeDistance = c.distance;
        s.areaUnits = c.units;
        EXPECT_EQ(Detect(frame, s).blobs.size(), c.blobs) << c.distance << " units " << c.units;
    }
}

// ---------------------------------------------------------------- Hysteresis

TEST(BlobFilters, HysteresisKeepsDimCellsOnlyBesideABrightOne) {
    // A bright part with a dim part attached, and a dim part alone; the
    // inverted frame has dark for bright and light grey for dim.
    const std::vector<std::string> normal = {"..........",
                                             ".###44....",
                                             ".###44.44.",
                                             ".........."};
    const std::vector<std::string> inverted = {"##########",
                                               "#...66####",
                                               "#...66#66#",
                                               "##########"};
    const struct {
        const char* name;
        bool invert;
        float hysteresis;
        std::vector<std::int32_t> areas;  // 4-pixel cells
    } cases[] = {
        {"off", false, 0.0f, {6 * 16}},
        {"dim joins the bright part", false, 15.0f, {10 * 16}},
        {"too dim to join", false, 10.0f, {6 * 16}},  // 100 < cut of 40 % (102)
        {"inverted off", true, 0.0f, {6 * 16}},
        {"inverted: light grey joins", true, 15.0f, {10 * 16}},
    };
    for (const auto& c : cases) {
        RenderSettings s = PlainDetection();
        s.invertMask = c.invert;
        s.hysteresis = c.hysteresis;
        std::vector<std::int32_t> areas;
        for (const Blob& b : Detect(FrameFromText(c.invert ? inverted : normal, 4), s).blobs) {
            areas.push_back(b.area);
        }
        EXPECT_EQ(areas, c.areas) << c.name;
    }
}

// ---------------------------------------------------------------- Busy Frames

TEST(BlobFilters, BusyFramesLoseHysteresisAndTakeTheirOwnMergeDistance) {
    // The Hysteresis frame's mask holds 12 of 40 cells (30 %): the bright
    // part, the dim part beside it and the dim part alone.
    const std::vector<std::string> dim = {"..........",
                                          ".###44....",
                                          ".###44.44.",
                                          ".........."};
    // Two bright blocks 8 pixels apart: 8 of 24 cells (33 %).
    const std::vector<std::string> pair = {"##..##..", "##..##..", "........"};
    const struct {
        const char* name;
        const std::vector<std::string>* text;
        float hysteresis;
        float busyCover;
        float mergeDistance;
        float mergeWhenBusy;
        std::vector<std::int32_t> areas;  // 4-pixel cells
    } cases[] = {
        {"never busy: the dim part joins", &dim, 15.0f, 100.0f, 0.0f, 0.0f, {10 * 16}},
        {"30 % is not above 35 %", &dim, 15.0f, 35.0f, 0.0f, 0.0f, {10 * 16}},
        {"busy: cut at Threshold alone", &dim, 15.0f, 25.0f, 0.0f, 0.0f, {6 * 16}},
        {"not busy: Merge Distance", &pair, 0.0f, 40.0f, 0.0f, 10.0f, {4 * 16, 4 * 16}},
        {"busy: Merge When Busy joins", &pair, 0.0f, 30.0f, 0.0f, 10.0f, {8 * 16}},
        {"busy: Merge Distance unused", &pair, 0.0f, 30.0f, 10.0f, 0.0f, {4 * 16, 4 * 16}},
    };
    for (const auto& c : cases) {
        RenderSettings s = PlainDetection();
        s.hysteresis = c.hysteresis;
        s.busyCover = c.busyCover;
        s.mergeDistance = c.mergeDistance;
        s.busyMergeDistance = c.mergeWhenBusy;
        std::vector<std::int32_t> areas;
        for (const Blob& b : Detect(FrameFromText(*c.text, 4), s).blobs) areas.push_back(b.area);
        EXPECT_EQ(areas, c.areas) << c.name;
    }
}

TEST(BlobFilters, LenientCutIsMoreLenientInEveryMode) {
    EXPECT_EQ(LenientCut(50.0f, 10.0f, kModeLumaBright, false), ThresholdCut(40.0f, kModeLumaBright));
    EXPECT_EQ(LenientCut(50.0f, 10.0f, kModeLumaBright, true), ThresholdCut(60.0f, kModeLumaBright));
    EXPECT_EQ(LenientCut(30.0f, 10.0f, kModeColorKey, false), ThresholdCut(40.0f, kModeColorKey));
    EXPECT_EQ(LenientCut(30.0f, 10.0f, kModeColorKey, true), ThresholdCut(20.0f, kModeColorKey));
    EXPECT_LT(LenientCut(30.0f, 10.0f, kModeColorKey, false), ThresholdCut(30.0f, kModeColorKey));
}

// ---------------------------------------------------------------- ROI

TEST(BlobFilters, RoiDetectsOnlyCellsWhoseCentreLiesInside) {
    // 40 x 20 pixels at Standard quality (3-pixel cells): one blob in each
    // quarter; the top right one's first cell column spans x 30..33.
    const OwnedFrame frame = FrameFromText({"..........",
                                            ".##....##.",
                                            "..........",
                                            ".##....##.",
                                            ".........."},
                                           4);
    const struct {
        const char* name;
        float left, top, right, bottom;
        std::vector<std::int32_t> boxes;  // x0, y0 of each blob, in area order
    } cases[] = {
        {"full frame", 0, 0, 100, 100, {6, 3, 30, 3, 3, 12, 27, 12}},
        {"left half", 0, 0, 50, 100, {6, 3, 3, 12}},
        {"bottom right", 50, 50, 100, 100, {27, 12}},
        // Cell column 10 has its centre at x 31.5: inside from 78.75 %.
        {"centre on the edge", 78.75f, 0, 100, 40, {30, 3}},
        {"centre just outside", 78.8f, 0, 100, 40, {33, 3}},
        {"empty rectangle", 60, 0, 40, 100, {}},
    };
    for (const auto& c : cases) {
        RenderSettings s = PlainDetection();
        s.detectionQuality = kQualityStandard;
        s.roiLeft = c.left;
        s.roiTop = c.top;
        s.roiRight = c.right;
        s.roiBottom = c.bottom;
        std::vector<std::int32_t> boxes;
        for (const Blob& b : Detect(frame, s).blobs) {
            boxes.push_back(b.x0);
            boxes.push_back(b.y0);
        }
        EXPECT_EQ(boxes, c.boxes) << c.name;
    }
}

// ---------------------------------------------------------------- Centroid

TEST(BlobFilters, WeightedCentroidMovesTowardTheStrongerCells) {
    // Columns 1..5 at 150, 175, 200, 225, 255 (Extreme quality, 1-pixel
    // cells, three rows): the cell centroid is x 3, the weighted one
    // (150 + 2 * 175 + 3 * 200 + 4 * 225 + 5 * 255) / 1005 = 3275 / 1005.
    // Inverted, the dark surround's weights are 255 minus its values.
    const OwnedFrame frame =
        FrameFromText({".......", ".6789#.", ".6789#.", ".6789#.", "......."}, 1);
    RenderSettings s = PlainDetection();
    const Blob cells = Detect(frame, s).blobs.at(0);
    s.centroid = kCentroidWeighted;
    const Blob weighted = Detect(frame, s).blobs.at(0);
    EXPECT_EQ(cells.cx, 3.0f);
    EXPECT_EQ(weighted.cx, static_cast<float>(3275.0 / 1005.0));
    EXPECT_EQ(weighted.cy, cells.cy);
    EXPECT_EQ(weighted.area, cells.area);

    // A dark bar 1..3 at 0, 25, 50 on white: weights 255, 230, 205.
    const OwnedFrame dark = FrameFromText({"#####", "#012#", "#####"}, 1);
    s.invertMask = true;
    const Blob bar = Detect(dark, s).blobs.at(0);
    EXPECT_EQ(bar.cx, static_cast<float>((255.0 + 2 * 230 + 3 * 205) / 690.0));
}

}  // namespace
}  // namespace vantrel
