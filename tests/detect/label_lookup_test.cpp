#include "detect/label_lookup.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace vantrel {
namespace {

// A 3 x 2 map at scale 4 whose entries are 1 .. 6 in raster order.
DetectionResult NumberedMap(std::int32_t scale) {
    DetectionResult r;
    r.mapWidth = 3;
    r.mapHeight = 2;
    r.mapScale = scale;
    r.labelMap = {1, 2, 3, 4, 5, 6};
    return r;
}

TEST(LabelLookup, CellOfAPixelClampsToTheMap) {
    struct Case {
        std::int32_t scale, x, y, entry;
    };
    const Case cases[] = {
        {4, 0, 0, 1},
        {4, 3, 3, 1},
        {4, 4, 0, 2},
        {4, 11, 0, 3},
        {4, 12, 0, 3},
        {4, 500, 0, 3},
        {4, 0, 4, 4},
        {4, 9, 7, 6},
        {4, 9, 900, 6},
        {4, -1, 0, 1},
        {4, -9, -9, 1},
        {4, -9, 5, 4},
        {1, 1, 0, 2},
        {1, 2, 1, 6},
        {0, 1, 1, 5},
        {-3, 2, 0, 3},  // scale below 1 acts as 1
        {4, INT32_MAX, INT32_MAX, 6},
        {4, INT32_MIN, INT32_MIN, 1},
    };
    for (const Case& c : cases) {
        const DetectionResult r = NumberedMap(c.scale);
        EXPECT_EQ(LabelAtPixel(r, c.x, c.y), c.entry) << c.scale << ": " << c.x << "," << c.y;
    }
}

TEST(LabelLookup, BlobOwnsThePixelsOfItsCells) {
    const DetectionResult r = NumberedMap(4);
    Blob b;
    b.id = 4;  // entry 5: the middle cell of the second row
    EXPECT_TRUE(LabelMapOwnsPixel(r, b, 4, 4));
    EXPECT_TRUE(LabelMapOwnsPixel(r, b, 7, 7));
    EXPECT_FALSE(LabelMapOwnsPixel(r, b, 8, 4));
    EXPECT_FALSE(LabelMapOwnsPixel(r, b, 4, 3));
    b.id = INT32_MAX;  // id + 1 does not wrap onto a real entry
    EXPECT_FALSE(LabelMapOwnsPixel(r, b, 0, 0));
}

TEST(LabelLookup, UnusableMapsOwnNothing) {
    Blob b;
    b.id = -1;  // would match entry 0 if the lookup read a missing map as zeros
    DetectionResult r = NumberedMap(4);
    r.labelMap.clear();
    EXPECT_FALSE(LabelMapUsable(r));
    EXPECT_EQ(LabelAtPixel(r, 0, 0), 0);
    EXPECT_FALSE(LabelMapOwnsPixel(r, b, 0, 0));
    EXPECT_EQ(LabelRowEntries(r, 0), nullptr);

    r = NumberedMap(4);
    r.labelMap.resize(5);  // fewer entries than cells
    EXPECT_FALSE(LabelMapUsable(r));
    r = NumberedMap(4);
    r.mapWidth = 0;
    EXPECT_FALSE(LabelMapUsable(r));
    r = NumberedMap(4);
    r.mapHeight = -1;
    EXPECT_FALSE(LabelMapUsable(r));
    EXPECT_TRUE(LabelMapUsable(NumberedMap(4)));
    EXPECT_TRUE(LabelMapUsable(DetectionResult{}) == false);
}

TEST(LabelLookup, ColumnRunsCoverEachCellOnce) {
    const DetectionResult r = NumberedMap(4);
    EXPECT_EQ(LabelColumnEndX(r, 0), 4);
    EXPECT_EQ(LabelColumnEndX(r, 3), 4);
    EXPECT_EQ(LabelColumnEndX(r, 4), 8);
    EXPECT_EQ(LabelColumnEndX(r, -7), 4);
    EXPECT_EQ(LabelColumnEndX(r, 8), INT32_MAX);  // the last column runs on
    EXPECT_EQ(LabelColumnEndX(r, 50), INT32_MAX);
    // Walking runs visits the same cells as a per-pixel lookup.
    for (std::int32_t x = -5; x < 20;) {
        const std::int32_t end = std::min(LabelColumnEndX(r, x), 20);
        for (std::int32_t k = x; k < end; ++k) {
            EXPECT_EQ(LabelCellColumn(r, k), LabelCellColumn(r, x)) << k;
        }
        if (end < 20) {
            EXPECT_NE(LabelCellColumn(r, end), LabelCellColumn(r, x));
        }
        x = end;
    }
}

}  // namespace
}  // namespace vantrel
