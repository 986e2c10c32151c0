// Detection Mode Background: a learned background, and a clean plate.
#include "detect/background_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "detect/detect_blobs.h"
#include "tests/support/background_scene.h"

namespace vantrel {
namespace {

RenderSettings BackgroundDetection(std::int32_t learn) {
    RenderSettings s;
    s.detectionMode = kModeBackground;
    s.backgroundLearn = learn;
    s.threshold = 30.0f;  // a luma difference of 77
    s.detectionQuality = kQualityStandard;
    s.minBlobArea = 0.0f;
    return s;
}

void ExpectOnlyTheSquare(const DetectionResult& r, int n) {
    ASSERT_EQ(r.blobs.size(), 1u) << "frame " << n;
    const Blob& b = r.blobs[0];
    EXPECT_EQ(b.x0, test::BackgroundSquareX(n)) << "frame " << n;
    EXPECT_EQ(b.x1, test::BackgroundSquareX(n) + test::kBackgroundSquare) << "frame " << n;
    EXPECT_EQ(b.y0, test::BackgroundSquareY(n)) << "frame " << n;
    EXPECT_EQ(b.y1, test::BackgroundSquareY(n) + test::kBackgroundSquare) << "frame " << n;
}

// Gain Compensation's gain is the lower middle of frame luma / model luma
// over the cells whose model luma is at least 16, clamped to 0.5..2: checked
// against a full sort on grids with ties, zeros, dark model cells and both
// parities of the count.
TEST(BackgroundGain, IsTheLowerMiddleRatioOfTheBrightModelCells) {
    RenderSettings s;
    s.detectionMode = kModeBackground;
    s.gainCompensation = true;
    std::mt19937 random(7);
    for (const std::size_t cells : {1u, 2u, 3u, 10u, 11u, 4096u, 19201u}) {
        for (int trial = 0; trial < 4; ++trial) {
            BackgroundSample sample;
            sample.mapScale = 3;
            sample.mapWidth = static_cast<std::int32_t>(cells);
            sample.mapHeight = 1;
            BackgroundModel model;
            model.mapScale = 3;
            model.mapWidth = sample.mapWidth;
            model.mapHeight = 1;
            std::vector<float> ratios;
            for (std::size_t i = 0; i < cells; ++i) {
                // Few distinct values on even trials, so ties are common.
                const int luma = trial % 2 == 0 ? static_cast<int>(random() % 4) * 60
                                                : static_cast<int>(random() % 256);
                const float m = static_cast<float>(random() % 300) * 0.85f;
                sample.luma.push_back(static_cast<std::uint8_t>(luma));
                model.luma.push_back(m);
                if (m >= 16.0f) ratios.push_back(static_cast<float>(luma) / m);
            }
            std::sort(ratios.begin(), ratios.end());
            const float expected =
                ratios.empty() ? 1.0f : std::clamp(ratios[(ratios.size() - 1) / 2], 0.5f, 2.0f);
            EXPECT_EQ(BackgroundGain(sample, model, s), expected) << cells << " cells";
        }
    }
}

TEST(BackgroundMode, LearnedBackgroundLeavesOnlyTheMovingSquareAfterTheLearnPeriod) {
    const std::int32_t learn = 5;
    const RenderSettings s = BackgroundDetection(learn);
    BackgroundModel model;  // learned from the frames before the current one
    for (int n = 0; n < 24; ++n) {
        const test::OwnedFrame frame = test::BackgroundSceneFrame(n);
        DetectionResult r;
        DetectBlobs(frame.view, nullptr, s, r, model.Empty() ? nullptr : &model);
        if (n == 0) EXPECT_TRUE(r.blobs.empty()) << "no background before the first frame";
        // Early on, frame 0's square still shows in the model as a ghost.
        if (n == 1) EXPECT_EQ(r.blobs.size(), 2u);
        // Once the model has learnt Background Learn frames after frame 0.
        if (n > learn) ExpectOnlyTheSquare(r, n);
        model = LearnBackground(model, frame.view, s);
        EXPECT_EQ(model.learned, n + 1);
    }
}

TEST(BackgroundMode, CleanPlateFindsTheSquareFromTheFirstFrame) {
    const RenderSettings s = BackgroundDetection(50);
    const test::OwnedFrame plate = test::BackgroundSceneFrame(0, false);
    const BackgroundModel model = PlateBackground(
        plate.view, test::kBackgroundSceneWidth, test::kBackgroundSceneHeight, s);
    for (int n = 0; n < 4; ++n) {
        DetectionResult r;
        DetectBlobs(test::BackgroundSceneFrame(n).view, nullptr, s, r, &model);
        ExpectOnlyTheSquare(r, n);
    }
}

TEST(BackgroundMode, PlateOfAnotherSizeIsStretchedToTheFrame) {
    const RenderSettings s = BackgroundDetection(50);
    // The plate at half size: each of its pixels covers 2 x 2 frame pixels.
    const test::OwnedFrame full = test::BackgroundSceneFrame(0, false);
    test::OwnedFrame half =
        test::MakeFrame(test::kBackgroundSceneWidth / 2, test::kBackgroundSceneHeight / 2);
    for (int y = 0; y < half.view.height; ++y) {
        for (int x = 0; x < half.view.width; ++x) {
            const std::uint8_t* p = full.view.data + static_cast<std::size_t>(2 * y) *
                                                         full.view.rowBytes + 8 * x;
            std::copy_n(p, 4, half.Pixel(x, y));
        }
    }
    const BackgroundModel a = PlateBackground(full.view, full.view.width, full.view.height, s);
    const BackgroundModel b = PlateBackground(half.view, full.view.width, full.view.height, s);
    EXPECT_EQ(a, b);  // the texture's 6-pixel blocks survive the 2x stretch exactly
}

TEST(BackgroundMode, LearnRateOneIsThePreviousFrameAndAnotherGridStartsAfresh) {
    RenderSettings s = BackgroundDetection(1);
    const test::OwnedFrame f0 = test::BackgroundSceneFrame(0);
    const test::OwnedFrame f1 = test::BackgroundSceneFrame(1);
    const BackgroundModel one = LearnBackground(LearnBackground({}, f0.view, s), f1.view, s);
    EXPECT_EQ(one.luma, LearnBackground({}, f1.view, s).luma);
    s.detectionQuality = kQualityDraft;  // another cell grid: the old model does not fit
    const BackgroundModel fresh = LearnBackground(one, f0.view, s);
    EXPECT_EQ(fresh.learned, 1);
    EXPECT_EQ(fresh.mapScale, 8);
}

TEST(BackgroundMode, WithoutAModelOrWithOneOfAnotherGridNothingIsDetected) {
    const RenderSettings s = BackgroundDetection(5);
    const test::OwnedFrame f = test::BackgroundSceneFrame(3);
    RenderSettings draft = s;
    draft.detectionQuality = kQualityDraft;
    const BackgroundModel other = LearnBackground({}, test::BackgroundSceneFrame(0, false).view,
                                                  draft);
    for (const BackgroundModel* m : {static_cast<const BackgroundModel*>(nullptr), &other}) {
        DetectionResult r;
        DetectBlobs(f.view, nullptr, s, r, m);
        EXPECT_TRUE(r.blobs.empty());
    }
}

}  // namespace
}  // namespace vantrel
