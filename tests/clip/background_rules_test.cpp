// The learnt background's model and rules, stepped the way the front ends
// step a clip (tracks first, then the model learns the frame with them):
// the colour distance finds what luma cannot, Selective Update keeps a
// stopped tracked object, Gain Compensation ignores a global light step,
// and Ghost Removal drops an object's first position.
#include <gtest/gtest.h>

#include <vector>

#include "clip/clip_state.h"
#include "detect/detect_blobs.h"
#include "tests/support/test_scene.h"

namespace vantrel {
namespace {

using test::OwnedFrame;

constexpr int kWidth = 96;
constexpr int kHeight = 60;
constexpr int kObject = 15;  // the object's edge, pixels (5 cells at Standard quality)

RenderSettings Tracked(std::int32_t learn) {
    RenderSettings s;
    s.detectionMode = kModeBackground;
    s.backgroundLearn = learn;
    s.threshold = 10.0f;  // a distance of 25 grey levels
    s.detectionQuality = kQualityStandard;
    s.minBlobArea = 0.0f;
    s.trackIds = true;
    s.trackMode = kTrackPersistent;
    s.confirmFrames = 1;
    s.maxMove = 30.0f;
    return s;
}

// A softly textured grey background.
OwnedFrame Background(float gain = 1.0f) {
    OwnedFrame f = test::MakeFrame(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const float v = static_cast<float>(70 + (x * 5 + y * 3) % 90) * gain;
            const auto b = static_cast<std::uint8_t>(v < 255.0f ? v : 255.0f);
            std::uint8_t* p = f.Pixel(x, y);
            p[1] = b;
            p[2] = b;
            p[3] = b;
        }
    }
    return f;
}

// The background with a bright object whose left edge is at x: a gradient
// across it, so its cells change as it moves.
OwnedFrame WithObject(int x) {
    OwnedFrame f = Background();
    for (int y = 20; y < 20 + kObject; ++y) {
        for (int dx = 0; dx < kObject; ++dx) {
            if (x + dx < 0 || x + dx >= kWidth) continue;
            std::uint8_t* p = f.Pixel(x + dx, y);
            const auto v = static_cast<std::uint8_t>(250 - 6 * dx);
            p[1] = v;
            p[2] = v;
            p[3] = v;
        }
    }
    return f;
}

// Steps the clip as the front ends do and returns each frame's blobs, each
// detected against the model of the frames before it.
std::vector<DetectionResult> StepClip(const std::vector<OwnedFrame>& clip,
                                      const RenderSettings& s) {
    ClipState state;
    std::vector<DetectionResult> found;
    for (std::size_t n = 0; n < clip.size(); ++n) {
        const FrameNeeds needs = NeedsOfFrame(s, ClipTime{static_cast<std::int32_t>(n), 1}, false);
        const BackgroundModel* background = DetectionBackground(state, needs, nullptr);
        DetectionResult r;
        DetectBlobs(clip[n].view, nullptr, s, r, background);
        found.push_back(r);
        const FrameBuffer* previous = n > 0 ? &clip[n - 1].view : nullptr;
        StepTracksThrough(state, clip[n].view, previous, s, background, StatesKept(needs));
        LearnThrough(state, clip[n].view, s, &state.window.back());
    }
    return found;
}

// True when a blob's box reaches into [x0, x1) x [20, 20 + kObject).
bool FoundAt(const DetectionResult& r, int x0, int x1) {
    for (const Blob& b : r.blobs) {
        if (b.x0 < x1 && b.x1 > x0 && b.y0 < 20 + kObject && b.y1 > 20) return true;
    }
    return false;
}

TEST(BackgroundColour, FindsAnObjectOfEqualLumaAndOtherColour) {
    // Red (200, 60, 60) and blue (40, 93, 200) are both of luma 89 to 90.
    OwnedFrame plain = test::MakeFrame(kWidth, kHeight, 255, 200, 60, 60);
    OwnedFrame object = plain;
    test::PaintRect(object, 30, 21, 30 + kObject, 21 + kObject, 40, 93, 200);
    for (const std::int32_t kind : {kModelLumaAverage, kModelColourStatistics}) {
        RenderSettings s = Tracked(10);
        s.backgroundModel = kind;
        const BackgroundModel model = LearnBackground({}, plain.view, s);
        DetectionResult r;
        DetectBlobs(object.view, nullptr, s, r, &model);
        if (kind == kModelLumaAverage) {
            EXPECT_TRUE(r.blobs.empty()) << "luma sees no difference";
            continue;
        }
        ASSERT_EQ(r.blobs.size(), 1u);
        EXPECT_EQ(r.blobs[0].x0, 30);
        EXPECT_EQ(r.blobs[0].x1, 30 + kObject);
        EXPECT_EQ(r.blobs[0].y0, 21);
        EXPECT_EQ(r.blobs[0].y1, 21 + kObject);
    }
}

TEST(BackgroundColour, AFlickerWidensTheSpreadAnObjectPassingDoesNot) {
    // A background that flickers between 90 and 150 (30 grey levels either
    // side of its mean, above the cut of 25) learns that spread: Colour
    // Statistics stops detecting the flicker where Luma Average does not.
    std::vector<OwnedFrame> flicker;
    for (int n = 0; n < 60; ++n) {
        const std::uint8_t v = n % 2 == 0 ? 90 : 150;
        flicker.push_back(test::MakeFrame(kWidth, kHeight, 255, v, v, v));
    }
    // A steady background the object visits every sixth frame: its spread
    // stays, so the object is found the frame after a visit as on a fresh
    // model.
    std::vector<OwnedFrame> crossed;
    for (int n = 0; n < 57; ++n) crossed.push_back(n % 6 != 1 ? Background() : WithObject(40));
    for (const std::int32_t kind : {kModelLumaAverage, kModelColourStatistics}) {
        RenderSettings s = Tracked(8);
        s.trackMode = kTrackFrameToFrame;
        s.backgroundModel = kind;
        BackgroundModel model;
        for (const OwnedFrame& frame : flicker) model = LearnBackground(model, frame.view, s);
        DetectionResult r;
        DetectBlobs(flicker[1].view, nullptr, s, r, &model);
        EXPECT_EQ(r.blobs.empty(), kind == kModelColourStatistics) << "model " << kind;

        BackgroundModel seen;
        for (const OwnedFrame& frame : crossed) seen = LearnBackground(seen, frame.view, s);
        const BackgroundModel fresh = LearnBackground({}, Background().view, s);
        DetectionResult a;
        DetectionResult b;
        DetectBlobs(crossed[1].view, nullptr, s, a, &fresh);
        DetectBlobs(crossed[1].view, nullptr, s, b, &seen);
        if (kind == kModelColourStatistics) {
            EXPECT_TRUE(FoundAt(a, 40, 40 + kObject));
            EXPECT_TRUE(FoundAt(b, 40, 40 + kObject)) << "a visit just before";
        }
    }
}

TEST(BackgroundSelectiveUpdate, KeepsAStoppedTrackedObjectThatLumaAverageAbsorbs) {
    // Empty frames, then the object enters from the left, moves 3 pixels a
    // frame for 12 frames and stops for 40 (four Learn periods).
    std::vector<OwnedFrame> clip;
    for (int n = 0; n < 4; ++n) clip.push_back(Background());
    for (int n = 0; n < 12; ++n) clip.push_back(WithObject(3 * n));
    const int stop = 33;
    for (int n = 0; n < 40; ++n) clip.push_back(WithObject(stop));
    for (const std::int32_t kind : {kModelLumaAverage, kModelColourStatistics}) {
        for (const bool selective : {false, true}) {
            RenderSettings s = Tracked(10);
            s.backgroundModel = kind;
            s.selectiveUpdate = selective;
            const std::vector<DetectionResult> found = StepClip(clip, s);
            EXPECT_TRUE(FoundAt(found[15], stop, stop + kObject)) << kind;
            EXPECT_EQ(FoundAt(found.back(), stop, stop + kObject), selective)
                << "model " << kind << " selective " << selective;
        }
    }
}

TEST(BackgroundGainCompensation, AGlobalLightStepLightsNoFrameSizedBlob) {
    std::vector<OwnedFrame> clip;
    for (int n = 0; n < 6; ++n) clip.push_back(Background());
    for (int n = 0; n < 3; ++n) clip.push_back(Background(1.12f));
    for (const std::int32_t kind : {kModelLumaAverage, kModelColourStatistics}) {
        for (const bool gain : {false, true}) {
            RenderSettings s = Tracked(50);
            s.threshold = 4.0f;  // a distance of 10 grey levels
            s.backgroundModel = kind;
            s.gainCompensation = gain;
            const std::vector<DetectionResult> found = StepClip(clip, s);
            std::int32_t largest = 0;
            for (const Blob& b : found[6].blobs) largest = std::max(largest, b.area);
            if (gain) {
                EXPECT_TRUE(found[6].blobs.empty()) << "model " << kind << " largest " << largest;
            } else {
                EXPECT_GT(largest, kWidth * kHeight / 4) << "model " << kind;
            }
            EXPECT_TRUE(found[5].blobs.empty()) << "nothing before the step";
        }
    }
}

TEST(BackgroundGhostRemoval, DropsTheFirstPositionWithinAFewFrames) {
    // The object sits at x = 4 on frame 0 (the model's seed), is at x = 30
    // from frame 1 on, moves right 3 pixels a frame for 6 frames and stops.
    // Its first position is a ghost until Ghost Removal absorbs it; the
    // stopped object stays while Selective Update holds it.
    std::vector<OwnedFrame> clip{WithObject(4)};
    for (int n = 0; n < 6; ++n) clip.push_back(WithObject(30 + 3 * n));
    const int stop = 30 + 3 * 5;
    for (int n = 0; n < 30; ++n) clip.push_back(WithObject(stop));
    for (const std::int32_t kind : {kModelLumaAverage, kModelColourStatistics}) {
        for (const bool ghosts : {false, true}) {
            RenderSettings s = Tracked(50);
            s.backgroundModel = kind;
            s.selectiveUpdate = true;
            s.ghostRemoval = ghosts;
            s.ghostFrames = 3;
            const std::vector<DetectionResult> found = StepClip(clip, s);
            EXPECT_TRUE(FoundAt(found[1], 4, 4 + kObject)) << "model " << kind;
            // Still from frame 2: absorbed on learning frame 4.
            for (std::size_t n = 5; n < found.size(); ++n) {
                EXPECT_EQ(FoundAt(found[n], 4, 4 + kObject), !ghosts)
                    << "model " << kind << " frame " << n;
            }
            EXPECT_TRUE(FoundAt(found[5], 42, 42 + kObject)) << "model " << kind;
            EXPECT_TRUE(FoundAt(found.back(), stop, stop + kObject)) << "model " << kind;
        }
    }
}

TEST(BackgroundGhostRemoval, DropsAFirstPositionUncoveredOverSeveralFrames) {
    // The object leaves its first place 3 pixels a frame, so the ghost
    // shrinks for five frames and touches the object meanwhile.
    std::vector<OwnedFrame> clip;
    for (int n = 0; n < 14; ++n) clip.push_back(WithObject(4 + 3 * n));
    RenderSettings s = Tracked(50);
    s.selectiveUpdate = true;
    s.ghostRemoval = true;
    s.ghostFrames = 3;
    const std::vector<DetectionResult> found = StepClip(clip, s);
    for (std::size_t n = 10; n < found.size(); ++n) {
        EXPECT_FALSE(FoundAt(found[n], 4, 4 + kObject)) << "frame " << n;
        EXPECT_TRUE(
            FoundAt(found[n], 4 + 3 * static_cast<int>(n), 4 + 3 * static_cast<int>(n) + kObject))
            << "frame " << n;
    }
}

TEST(BackgroundGhostRemoval, WithoutTracksStillForegroundIsAbsorbed) {
    // Nothing holds a stopped object when no track covers it: after Ghost
    // Frames still frames it is background.
    std::vector<OwnedFrame> clip;
    for (int n = 0; n < 3; ++n) clip.push_back(Background());
    for (int n = 0; n < 10; ++n) clip.push_back(WithObject(40));
    RenderSettings s = Tracked(50);
    s.trackMode = kTrackFrameToFrame;
    s.ghostRemoval = true;
    s.ghostFrames = 4;
    ClipState state;
    std::vector<bool> found;
    for (const OwnedFrame& frame : clip) {
        DetectionResult r;
        DetectBlobs(frame.view, nullptr, s, r, state.learnt.Empty() ? nullptr : &state.learnt);
        found.push_back(FoundAt(r, 40, 40 + kObject));
        LearnThrough(state, frame.view, s);
    }
    // On from frame 3; still from frame 4, absorbed on learning frame 7.
    for (std::size_t n = 3; n < found.size(); ++n) EXPECT_EQ(found[n], n <= 7) << "frame " << n;
}

}  // namespace
}  // namespace vantrel
