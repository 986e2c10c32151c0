#include "blobgfx/marker_position.h"

#include <gtest/gtest.h>

#include "blobgfx/blob_graphics.h"
#include "detect/detect_blobs.h"
#include "tests/detect/detect_test_util.h"

namespace vantrel {
namespace {

// A C shape at Standard quality (3-pixel cells): 13 cells whose centroid,
// column 2.54 of row 3, lies in the opening; the nearest own cell is column
// 1 of row 3, centre (4, 10).
DetectionResult DetectC() {
    const test::OwnedFrame frame = test::FrameFromText({"........",
                                                        ".#####..",
                                                        ".#......",
                                                        ".#......",
                                                        ".#......",
                                                        ".#####..",
                                                        "........"},
                                                       3);
    RenderSettings s = test::PlainDetection();
    s.detectionQuality = kQualityStandard;
    DetectionResult r;
    DetectBlobs(frame.view, nullptr, s, r);
    return r;
}

TEST(MarkerPosition, EachChoiceOnACShape) {
    const DetectionResult c = DetectC();
    ASSERT_EQ(c.blobs.size(), 1u);
    const Blob& blob = c.blobs[0];
    ASSERT_EQ(blob.cy, 10.0f);
    ASSERT_GT(blob.cx, 8.0f);  // in the opening
    Blob lost = blob;
    lost.lost = 1;
    lost.label = -1;
    const struct {
        const char* name;
        const Blob& blob;
        std::int32_t markerAt;
        float x, y;
    } cases[] = {
        {"centroid", blob, kMarkerAtCentroid, blob.cx, blob.cy},
        {"box centre", blob, kMarkerAtBoxCenter, 10.5f, 10.5f},  // box 3..18 x 3..18
        {"inside mask", blob, kMarkerAtInsideMask, 4.0f, 10.0f},
        {"lost box: centroid", lost, kMarkerAtInsideMask, blob.cx, blob.cy},
        {"lost box: box centre", lost, kMarkerAtBoxCenter, 10.5f, 10.5f},
    };
    for (const auto& k : cases) {
        const MarkerPoint p = MarkerPosition(c, k.blob, k.markerAt);
        EXPECT_EQ(p.x, k.x) << k.name;
        EXPECT_EQ(p.y, k.y) << k.name;
    }
}

TEST(MarkerPosition, InsideMaskMarkerIsDrawnOnTheBlob) {
    const DetectionResult c = DetectC();
    test::OwnedFrame frame = test::MakeFrame(24, 21);
    RenderSettings s;
    s.enableBoxes = false;
    s.enableMarkers = true;
    s.markerSize = 1.0f;
    s.markerAt = kMarkerAtInsideMask;
    DrawBlobGraphics(frame.view, c, s);
    auto red = [&](int x, int y) { return frame.view.data[y * frame.view.rowBytes + x * 4 + 1]; };
    EXPECT_GT(red(4, 10), 128);
    EXPECT_EQ(red(9, 10), 0);  // the centroid, in the opening, stays dark
}

}  // namespace
}  // namespace vantrel
