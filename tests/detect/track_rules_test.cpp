// The Track Rules controls on small fixtures: honest coasting, ids only for
// confirmed tracks, the appearance term, and splitting what merged.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "detect/detect_and_track.h"
#include "detect/detect_blobs.h"
#include "detect/persistent_tracks.h"
#include "detect/track_fades.h"
#include "tests/detect/detect_test_util.h"
#include "tests/support/blob_builders.h"

namespace vantrel {
namespace {

using test::FrameFromText;
using test::OwnedFrame;
using test::PlainDetection;

constexpr std::int32_t kWidth = 400;
constexpr std::int32_t kHeight = 300;

// A confirmed track at (cx, cy) with a 20 x 20 box, moving (vx, 0), whose
// matched steps averaged `speed`.
Track MovingTrack(float cx, float cy, float vx, float speed) {
    Track t;
    t.id = 0;
    t.status = TrackStatus::kConfirmed;
    t.age = 5;
    t.streak = 5;
    t.cx = cx;
    t.cy = cy;
    t.vx = vx;
    t.left = cx - 10.0f;
    t.right = cx + 10.0f;
    t.top = cy - 10.0f;
    t.bottom = cy + 10.0f;
    t.area = 400;
    t.speed = speed;
    return t;
}

TrackerSettings Honest() {
    TrackerSettings s;
    s.lostFrames = 30;
    s.confirmFrames = 1;
    s.honestCoasting = true;
    return s;
}

// ---------------------------------------------------------------- coasting

TEST(TrackRules, HonestCoastingDampsCapsKeepsInsideAndEnds) {
    const struct {
        const char* what;
        float cx, vx, speed;
        bool lives;
        float cxAfter, leftAfter, rightAfter;
    } cases[] = {
        // A velocity far above the speed the track was seen moving at (a bad
        // match pulled it): the step is cut to that speed.
        {"capped", 200.0f, 49.0f, 5.0f, true, 205.0f, 195.0f, 215.0f},
        // Below the cap the step is the damped velocity.
        {"damped", 200.0f, 4.0f, 5.0f, true, 203.2f, 193.2f, 213.2f},
        // The box would cross the right edge: shifted back inside.
        {"kept inside", 396.0f, 4.0f, 5.0f, true, 399.2f, 380.0f, 400.0f},
        // The centroid would leave the frame: the track ends.
        {"ends", 398.0f, 4.0f, 5.0f, false, 0.0f, 0.0f, 0.0f},
        {"ends left", 2.0f, -4.0f, 5.0f, false, 0.0f, 0.0f, 0.0f},
    };
    for (const auto& c : cases) {
        TrackFrame before;
        before.steps = 6;
        before.nextId = 1;
        before.tracks = {MovingTrack(c.cx, 150.0f, c.vx, c.speed)};
        const TrackFrame after = StepTracks(before, {}, kWidth, kHeight, Honest());
        ASSERT_EQ(after.tracks.size(), c.lives ? 1u : 0u) << c.what;
        if (!c.lives) continue;
        const Track& t = after.tracks[0];
        EXPECT_EQ(t.status, TrackStatus::kLost) << c.what;
        EXPECT_FLOAT_EQ(t.cx, c.cxAfter) << c.what;
        EXPECT_FLOAT_EQ(t.left, c.leftAfter) << c.what;
        EXPECT_FLOAT_EQ(t.right, c.rightAfter) << c.what;
        EXPECT_FLOAT_EQ(t.cy, 150.0f) << c.what;
    }
}

// A blob moving right at 10 pixels a frame, then gone: honestly it slows,
// its box stays in the frame and it ends when its prediction leaves the
// frame; without the rule it coasts on at full speed out of the picture.
TEST(TrackRules, LostTrackCoastsWithinItsSpeedAndTheFrame) {
    std::vector<std::vector<Blob>> frames;
    for (int n = 0; n < 4; ++n)
        frames.push_back({test::SquareBlob(0, 340.0f + 10.0f * n, 150, 20)});
    for (const bool honest : {false, true}) {
        TrackerSettings s = Honest();
        s.honestCoasting = honest;
        TrackFrame state;
        for (const auto& blobs : frames) state = StepTracks(state, blobs, kWidth, kHeight, s);
        ASSERT_EQ(state.tracks.size(), 1u);
        EXPECT_FLOAT_EQ(state.tracks[0].speed, honest ? 10.0f : 0.0f);
        float last = state.tracks[0].cx;
        float lastStep = 10.0f;
        int lostFor = 0;
        bool leftTheFrame = false;
        while (!state.tracks.empty() && lostFor < 40) {
            state = StepTracks(state, {}, kWidth, kHeight, s);
            ++lostFor;
            if (state.tracks.empty()) break;
            const Track& t = state.tracks[0];
            const float step = t.cx - last;
            if (honest) {
                EXPECT_LT(step, lastStep) << lostFor;  // damped every frame
                EXPECT_GE(t.left, 0.0f);
                EXPECT_LE(t.right, static_cast<float>(kWidth)) << lostFor;
                EXPECT_LE(t.cx, static_cast<float>(kWidth));
            } else {
                EXPECT_FLOAT_EQ(step, 10.0f);
                leftTheFrame = leftTheFrame || t.left > static_cast<float>(kWidth);
            }
            lastStep = step;
            last = t.cx;
        }
        if (honest) {
            // 370 + 8 + 6.4 + 5.12 + 4.10 + 3.28 + 2.62 = 399.5; the 7th step leaves.
            EXPECT_EQ(lostFor, 7);
        } else {
            EXPECT_TRUE(leftTheFrame);
            EXPECT_EQ(lostFor, 31);  // ended by Lost Frames alone
        }
    }
}

// ---------------------------------------------------------------- ids only for confirmed tracks

// A blob seen for fewer than Confirm Frames frames gets no id and is never
// shown, not even as a fading coasting box; the next object to be confirmed
// takes id 0.
TEST(TrackRules, ShortLivedTracksNeverTakeAnId) {
    for (const bool honest : {false, true}) {
        TrackerSettings s = Honest();
        s.honestCoasting = honest;
        s.confirmFrames = 3;
        RenderSettings look;
        look.trackIds = true;
        look.fadeOut = 5;
        look.lostFrames = 30;
        look.confirmFrames = 3;
        const std::vector<std::vector<Blob>> frames = {{test::SquareBlob(0, 100, 100, 10)},
                                                       {test::SquareBlob(0, 102, 100, 10)},
                                                       {},
                                                       {},
                                                       {test::SquareBlob(0, 300, 200, 10)},
                                                       {test::SquareBlob(0, 300, 200, 10)},
                                                       {test::SquareBlob(0, 300, 200, 10)}};
        TrackFrame state;
        for (std::size_t n = 0; n < frames.size(); ++n) {
            state = StepTracks(state, frames[n], kWidth, kHeight, s);
            const std::vector<Blob> shown = ShownBlobsOfState(state, look);
            if (n < 6) {
                EXPECT_TRUE(shown.empty()) << n;
                EXPECT_EQ(state.nextId, 0) << n;
            } else {
                ASSERT_EQ(shown.size(), 1u);
                EXPECT_EQ(shown[0].id, 0);
            }
        }
    }
}

// ---------------------------------------------------------------- appearance

// A red and a blue blob cross faster than predicted, so that by distance
// alone each track takes the other's blob; the appearance term keeps them.
TEST(TrackRules, AppearanceWeightKeepsColoursApartInACrossing) {
    Track red = MovingTrack(100.0f, 150.0f, 10.0f, 10.0f);
    red.red = 230.0f;
    red.green = 20.0f;
    red.blue = 20.0f;
    Track blue = MovingTrack(130.0f, 150.0f, -10.0f, 10.0f);
    blue.id = 1;
    blue.red = 20.0f;
    blue.green = 20.0f;
    blue.blue = 230.0f;
    TrackFrame before;
    before.steps = 6;
    before.nextId = 2;
    before.tracks = {red, blue};
    Blob redBlob = test::SquareBlob(0, 121.0f, 150.0f, 20);  // red went past blue's prediction
    redBlob.red = 228.0f;
    redBlob.green = 22.0f;
    redBlob.blue = 18.0f;
    Blob blueBlob = test::SquareBlob(1, 109.0f, 150.0f, 20);
    blueBlob.red = 19.0f;
    blueBlob.green = 21.0f;
    blueBlob.blue = 232.0f;
    const struct {
        float weight;
        std::int32_t redTakes;  // the blob index the red track matches
    } cases[] = {{0.0f, 1}, {0.3f, 1}, {0.8f, 0}, {1.0f, 0}};
    for (const auto& c : cases) {
        TrackerSettings s;
        s.confirmFrames = 1;
        s.appearanceWeight = c.weight;
        const TrackFrame after = StepTracks(before, {redBlob, blueBlob}, kWidth, kHeight, s);
        ASSERT_EQ(after.tracks.size(), 2u);
        EXPECT_EQ(after.tracks[0].blob, c.redTakes) << c.weight;
        EXPECT_EQ(after.tracks[1].blob, 1 - c.redTakes) << c.weight;
        if (c.weight > 0.0f) {
            EXPECT_FLOAT_EQ(after.tracks[0].red, c.redTakes == 0 ? 228.0f : 19.0f);
        }
    }
}

TEST(TrackRules, DetectionGivesTheMeanColourOfABlobsPixels) {
    test::OwnedFrame frame = test::MakeFrame(32, 16);
    test::PaintRect(frame, 4, 4, 12, 12, 200, 40, 10);    // 8 x 8, one colour
    test::PaintRect(frame, 20, 4, 28, 8, 255, 255, 255);  // top half white ...
    test::PaintRect(frame, 20, 8, 28, 12, 100, 200, 50);  // ... bottom half bright enough
    RenderSettings s = PlainDetection();
    s.threshold = 10.0f;
    s.sortBy = kSortPosition;
    DetectionResult r;
    DetectBlobs(frame.view, nullptr, s, r);
    ASSERT_EQ(r.blobs.size(), 2u);
    EXPECT_EQ(r.blobs[0].red, 0.0f);  // not asked for
    s.appearanceWeight = 50.0f;
    DetectBlobs(frame.view, nullptr, s, r);
    ASSERT_EQ(r.blobs.size(), 2u);
    EXPECT_FLOAT_EQ(r.blobs[0].red, 200.0f);
    EXPECT_FLOAT_EQ(r.blobs[0].green, 40.0f);
    EXPECT_FLOAT_EQ(r.blobs[0].blue, 10.0f);
    EXPECT_FLOAT_EQ(r.blobs[1].red, 177.5f);
    EXPECT_FLOAT_EQ(r.blobs[1].green, 227.5f);
    EXPECT_FLOAT_EQ(r.blobs[1].blue, 152.5f);
}

// ---------------------------------------------------------------- splitting what merged

// Two squares move toward each other a cell a frame and touch on the
// fourth frame: with Split Merged Blobs both tracks keep their id and a box
// of their own; without, one track takes the joined blob.
TEST(TrackRules, TouchingTracksKeepTwoIdsAndTwoBoxesWhenSplit) {
    const std::vector<std::vector<std::string>> clip = {
        {"................", ".##..........##.", ".##..........##.", "................"},
        {"................", "..##........##..", "..##........##..", "................"},
        {"................", "....##....##....", "....##....##....", "................"},
        {"................", "......####......", "......####......", "................"},
    };
    for (const bool split : {false, true}) {
        RenderSettings s = PlainDetection();
        s.trackIds = true;
        s.trackMode = kTrackPersistent;
        s.confirmFrames = 1;
        s.maxMove = 30.0f;
        s.splitMergedBlobs = split;
        TrackFrame state;
        DetectionResult r;
        for (std::size_t n = 0; n < clip.size(); ++n) {
            const OwnedFrame frame = FrameFromText(clip[n], 4);
            TrackFrame next;
            DetectAndTrackBlobs(frame.view, nullptr, s, r, n > 0 ? &state : nullptr, &next);
            state = std::move(next);
        }
        if (!split) {
            ASSERT_EQ(r.blobs.size(), 1u);
            EXPECT_EQ(r.blobs[0].x0, 24);
            EXPECT_EQ(r.blobs[0].x1, 40);
            continue;
        }
        ASSERT_EQ(r.blobs.size(), 2u);
        EXPECT_EQ(r.blobs[0].id, 0);
        EXPECT_EQ(r.blobs[1].id, 1);
        // Each half of the joined blob, with its own box, area and label cells.
        EXPECT_EQ(r.blobs[0].x0, 24);
        EXPECT_EQ(r.blobs[0].x1, 32);
        EXPECT_EQ(r.blobs[1].x0, 32);
        EXPECT_EQ(r.blobs[1].x1, 40);
        EXPECT_EQ(r.blobs[0].area, 64);
        EXPECT_EQ(r.blobs[1].area, 64);
        const std::int64_t left = LabelOf(r.blobs[0]);
        const std::int64_t right = LabelOf(r.blobs[1]);
        EXPECT_NE(left, right);
        ASSERT_EQ(r.mapScale, 1);
        EXPECT_EQ(r.labelMap[static_cast<std::size_t>(5 * r.mapWidth + 31)], left);
        EXPECT_EQ(r.labelMap[static_cast<std::size_t>(5 * r.mapWidth + 32)], right);
    }
}

// With the rule on, Merge Distance joins fragments but never two regions
// that each carry a confirmed track's prediction.
TEST(TrackRules, MergeDistanceNeverJoinsTwoPredictedRegions) {
    const OwnedFrame frame =
        FrameFromText({"..........", ".##.##.#..", ".##.##....", ".........."}, 4);
    RenderSettings s = PlainDetection();
    s.mergeDistance = 5.0f;  // every gap of one cell (4 pixels) closes
    const TrackPoint predictions[] = {{8.0f, 8.0f}, {20.0f, 8.0f}};
    const struct {
        bool split;
        std::vector<std::int32_t> areas;
    } cases[] = {
        {false, {144}},    // one blob over everything
        {true, {80, 64}},  // the right square takes the speck; the left stays apart
    };
    for (const auto& c : cases) {
        s.splitMergedBlobs = c.split;
        DetectionResult r;
        DetectBlobs(frame.view, nullptr, s, r, nullptr, predictions);
        std::vector<std::int32_t> areas;
        for (const Blob& b : r.blobs) areas.push_back(b.area);
        EXPECT_EQ(areas, c.areas) << c.split;
    }
}

// A split is by nearest prediction cell by cell (here a cell is a pixel),
// and a region one prediction falls on is left whole.
TEST(TrackRules, SplitGivesEachPredictionTheCellsNearestIt) {
    const OwnedFrame frame =
        FrameFromText({"..........", ".########.", ".########.", ".........."}, 4);
    RenderSettings s = PlainDetection();
    s.splitMergedBlobs = true;
    s.sortBy = kSortPosition;
    const struct {
        std::vector<TrackPoint> points;
        std::vector<std::int32_t> lefts;  // each blob's left edge, in position order
    } cases[] = {
        {{{14.0f, 8.0f}}, {4}},                                       // one prediction: no split
        {{{8.0f, 8.0f}, {30.0f, 8.0f}}, {4, 20}},                     // pixel 19 is as near both
        {{{6.0f, 8.0f}, {14.0f, 8.0f}, {30.0f, 8.0f}}, {4, 11, 23}},  // ties to the earlier
        {{{8.0f, 8.0f}, {60.0f, 8.0f}}, {4}},                         // the other lies off the blob
    };
    for (const auto& c : cases) {
        DetectionResult r;
        DetectBlobs(frame.view, nullptr, s, r, nullptr, c.points);
        std::vector<std::int32_t> lefts;
        std::int32_t area = 0;
        for (const Blob& b : r.blobs) {
            lefts.push_back(b.x0);
            area += b.area;
        }
        EXPECT_EQ(lefts, c.lefts) << c.points.size();
        EXPECT_EQ(area, 8 * 2 * 16);  // every cell in exactly one part
    }
}

}  // namespace
}  // namespace vantrel
