#include "detect/mask_view.h"

#include <gtest/gtest.h>

#include <random>

#include "detect/detect_blobs.h"
#include "detect/detection_maps.h"
#include "detect/label_lookup.h"
#include "pipeline/frame_pipeline.h"
#include "tests/detect/detect_test_util.h"
#include "tests/support/reference_image.h"
#include "tests/support/test_scene.h"

namespace vantrel {
namespace {

using test::FrameFromText;
using test::MakeFrame;
using test::OwnedFrame;

// The frame as text: '#' opaque white, '.' opaque black, '?' anything else.
std::vector<std::string> AsText(const OwnedFrame& f) {
    std::vector<std::string> rows;
    for (int y = 0; y < f.view.height; ++y) {
        std::string row;
        for (int x = 0; x < f.view.width; ++x) {
            const std::uint8_t* p = f.view.data + y * f.view.rowBytes + 4 * x;
            const bool white = p[0] == 255 && p[1] == 255 && p[2] == 255 && p[3] == 255;
            const bool black = p[0] == 255 && p[1] == 0 && p[2] == 0 && p[3] == 0;
            row += white ? '#' : black ? '.' : '?';
        }
        rows.push_back(row);
    }
    return rows;
}

TEST(MaskView, DraftQualityPaintsEightPixelBlocks) {
    // 20 x 12 at Draft: 3 x 2 cells, the last column 4 pixels wide and the
    // last row 4 pixels high. One white pixel lights its whole cell.
    OwnedFrame f = MakeFrame(20, 12, 0, 0, 0, 0);
    test::PaintRect(f, 17, 9, 18, 10, 255, 255, 255, 255);
    test::PaintRect(f, 0, 0, 8, 8, 255, 255, 255, 255);
    RenderSettings s = test::PlainDetection();
    s.detectionQuality = kQualityDraft;
    s.threshold = 1;  // cut 2: a cell with one white pixel of 16 has mean 15
    DetectionResult r;
    DetectBlobs(f.view, nullptr, s, r);
    ASSERT_EQ(r.blobs.size(), 2u);
    RenderMaskView(r, f.view);
    std::vector<std::string> expected;
    for (int y = 0; y < 12; ++y) {
        expected.push_back(y < 8 ? std::string(8, '#') + std::string(12, '.')
                                 : std::string(16, '.') + std::string(4, '#'));
    }
    EXPECT_EQ(AsText(f), expected);
}

TEST(MaskView, ExtremeJudgesEachPixelByItsOwnCell) {
    const std::vector<std::string> text = {"#.#", ".#.", "##."};
    OwnedFrame f = FrameFromText(text, 1);
    DetectionResult r;
    DetectBlobs(f.view, nullptr, test::PlainDetection(), r);
    RenderMaskView(r, f.view);
    EXPECT_EQ(AsText(f), text);
}

TEST(MaskView, DroppedRegionsShowBlack) {
    // A 1-cell and a 2-cell region; Min Blob Area 2 keeps only the second.
    OwnedFrame f = FrameFromText({"#.##"}, 1);
    RenderSettings s = test::PlainDetection();
    s.minBlobArea = 2;
    DetectionResult r;
    DetectBlobs(f.view, nullptr, s, r);
    RenderMaskView(r, f.view);
    EXPECT_EQ(AsText(f), (std::vector<std::string>{"..##"}));
}

TEST(MaskView, NoBlobsIsOpaqueBlackAndThresholdZeroOpaqueWhite) {
    const OwnedFrame scene = test::MakeTestScene(40, 30);
    RenderSettings s;
    s.detectionQuality = kQualityStandard;
    s.threshold = 100;  // nothing in the scene has luma 255 in a whole cell
    s.minBlobArea = 1e9f;
    OwnedFrame f = scene;
    DetectionResult r;
    DetectBlobs(f.view, nullptr, s, r);
    RenderMaskView(r, f.view);
    EXPECT_EQ(f.pixels, MakeFrame(40, 30, 255, 0, 0, 0).pixels);

    s.threshold = 0;
    s.minBlobArea = 16;
    f = scene;
    DetectBlobs(f.view, nullptr, s, r);
    ASSERT_EQ(r.blobs.size(), 1u);
    RenderMaskView(r, f.view);
    EXPECT_EQ(f.pixels, MakeFrame(40, 30, 255, 255, 255, 255).pixels);
}

TEST(MaskView, EmptyMapPaintsBlackAndEmptyFrameIsLeftAlone) {
    OwnedFrame f = MakeFrame(5, 3, 9, 9, 9, 9);
    RenderMaskView(DetectionResult{}, f.view);
    EXPECT_EQ(f.pixels, MakeFrame(5, 3, 255, 0, 0, 0).pixels);

    DetectionResult r;
    r.mapWidth = 1;
    r.mapHeight = 1;
    r.labelMap = {1};
    FrameBuffer none{nullptr, 5, 3, 20};
    RenderMaskView(r, none);  // no pixels: nothing to write, no crash
    std::vector<std::uint8_t> storage(40, 9);
    FrameBuffer flat{storage.data(), 0, 2, 20};
    RenderMaskView(r, flat);
    EXPECT_EQ(storage, std::vector<std::uint8_t>(40, 9));
}

TEST(MaskView, HostRowPaddingIsNotWritten) {
    // 2 x 2 pixels in rows of 12 bytes; the map says "on" everywhere.
    std::vector<std::uint8_t> storage(24, 7);
    FrameBuffer frame{storage.data(), 2, 2, 12};
    DetectionResult r;
    r.mapWidth = 1;
    r.mapHeight = 1;
    r.mapScale = 2;
    r.labelMap = {1};
    RenderMaskView(r, frame);
    for (int row = 0; row < 2; ++row) {
        for (int i = 0; i < 8; ++i) EXPECT_EQ(storage[row * 12 + i], 255);
        for (int i = 8; i < 12; ++i) EXPECT_EQ(storage[row * 12 + i], 7);
    }
}

TEST(MaskView, ShowMaskThroughThePipeline) {
    // The shared scene at Draft quality: kept blobs as white 8 x 8 cells on
    // black, whatever the graphics settings say.
    OwnedFrame f = test::MakeTestScene(160, 120);
    RenderSettings s;
    s.showMask = true;
    s.detectionQuality = kQualityDraft;
    s.renderGraphicsOn = kGraphicsOnTransparent;
    s.regionFxMode = kRegionInvert;
    s.enableLabels = true;
    s.trackIds = true;
    const OwnedFrame previous = test::MakeTestScene(160, 120, 1);
    RunFramePipeline(f.view, &previous.view, nullptr, s);
    EXPECT_TRUE(test::MatchesReference("detect/mask_view_draft", f.view));
    for (const std::string& row : AsText(f)) EXPECT_EQ(row.find('?'), std::string::npos);
}

TEST(MaskView, AgreesWithTheLabelLookupForAnyMapAndFrameSize) {
    // Maps that fit the frame, and maps of other frames (too small, too
    // large), at every scale: each pixel is white exactly when the shared
    // lookup gives it a non-zero entry.
    std::mt19937 rng(5);
    for (int trial = 0; trial < 30; ++trial) {
        DetectionResult r;
        r.mapScale = trial % 10 == 9 ? 0 : MapScaleForQuality(trial % 6);
        r.mapWidth = 1 + static_cast<int>(rng() % 9);
        r.mapHeight = 1 + static_cast<int>(rng() % 7);
        r.labelMap.resize(static_cast<std::size_t>(r.mapWidth) * r.mapHeight);
        for (auto& e : r.labelMap) e = rng() % 3 == 0 ? 0 : static_cast<std::int32_t>(rng() % 5);
        OwnedFrame f =
            MakeFrame(1 + static_cast<int>(rng() % 40), 1 + static_cast<int>(rng() % 30));
        RenderMaskView(r, f.view);
        for (int y = 0; y < f.view.height; ++y) {
            for (int x = 0; x < f.view.width; ++x) {
                const bool on = LabelAtPixel(r, x, y) != 0;
                ASSERT_EQ(f.Pixel(x, y)[kRed], on ? 255 : 0) << trial << ": " << x << "," << y;
                ASSERT_EQ(f.Pixel(x, y)[kAlpha], 255);
            }
        }
    }
}

}  // namespace
}  // namespace vantrel
