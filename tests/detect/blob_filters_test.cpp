// The Blob Filters controls on hand-made frames: each one against a frame
// that has a blob it must keep and one it must drop or change.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "detect/detect_blobs.h"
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
        if (c.blobs > 0) EXPECT_EQ(r.blobs[0].area, c.firstArea);
    }
}

}  // namespace
}  // namespace vantrel
