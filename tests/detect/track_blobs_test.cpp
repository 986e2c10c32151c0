#include "detect/track_blobs.h"

#include <gtest/gtest.h>

#include <cmath>

#include "detect/detect_and_track.h"
#include "detect/detect_blobs.h"
#include "detect/label_lookup.h"
#include "tests/detect/detect_test_util.h"
#include "tests/support/blob_builders.h"
#include "tests/support/test_scene.h"

namespace vantrel {
namespace {

// A square blob of the given size centred on (cx, cy); id = list position.
Blob SquareAt(float cx, float cy, std::int32_t size = 10) {
    return test::SquareBlob(0, cx, cy, size);
}

DetectionResult ResultOf(std::vector<Blob> blobs) {
    for (std::size_t i = 0; i < blobs.size(); ++i) blobs[i].id = static_cast<std::int32_t>(i);
    return test::ResultWith(std::move(blobs));
}

RenderSettings TrackIdsOn() {
    RenderSettings s;
    s.trackIds = true;
    return s;
}

std::vector<std::int32_t> Ids(const DetectionResult& r) {
    std::vector<std::int32_t> out;
    for (const Blob& b : r.blobs) out.push_back(b.id);
    return out;
}

std::vector<int> Newborn(const DetectionResult& r) {
    std::vector<int> out;
    for (const Blob& b : r.blobs) out.push_back(b.newborn);
    return out;
}

TEST(TrackBlobs, StillBlobsKeepTheirPreviousPositionsAsIds) {
    const DetectionResult previous = ResultOf({SquareAt(100, 100), SquareAt(300, 100)});
    DetectionResult current = ResultOf({SquareAt(300, 100), SquareAt(100, 100)});
    TrackBlobs(current, previous, TrackIdsOn());
    // Ids from the previous list, then the list ordered by id.
    EXPECT_EQ(Ids(current), (std::vector<std::int32_t>{0, 1}));
    EXPECT_EQ(current.blobs[0].cx, 100.0f);
    EXPECT_EQ(current.blobs[1].cx, 300.0f);
    for (const Blob& b : current.blobs) {
        EXPECT_EQ(b.vx, 0.0f);
        EXPECT_EQ(b.vy, 0.0f);
        EXPECT_EQ(b.newborn, 0);
    }
}

TEST(TrackBlobs, ReachIsTheBoxDiagonalTimesOneAndAHalfButAtLeastFifty) {
    struct Case {
        const char* what;
        std::int32_t size;  // square box edge of the current blob
        float dx, dy;       // move since the previous frame
        bool matched;
    };
    const Case cases[] = {
        {"49 px, tiny box", 2, 49, 0, true},
        {"exactly 50 px", 2, 30, 40, true},
        {"60 px, 10 x 10 box (reach 50)", 10, 60, 0, false},
        {"60 px, 40 x 40 box (reach 84.9)", 40, 0, 60, true},
        {"90 px, 40 x 40 box", 40, 90, 0, false},
    };
    for (const Case& c : cases) {
        const DetectionResult previous = ResultOf({SquareAt(200, 200, c.size)});
        DetectionResult current = ResultOf({SquareAt(200 + c.dx, 200 + c.dy, c.size)});
        TrackBlobs(current, previous, TrackIdsOn());
        const Blob& b = current.blobs[0];
        SCOPED_TRACE(c.what);
        if (c.matched) {
            EXPECT_EQ(b.id, 0);
            EXPECT_EQ(b.newborn, 0);
            EXPECT_EQ(b.vx, c.dx);
            EXPECT_EQ(b.vy, c.dy);
        } else {
            EXPECT_EQ(b.id, 1);  // above every previous id
            EXPECT_EQ(b.newborn, 1);
            EXPECT_EQ(b.vx, 0.0f);
            EXPECT_EQ(b.vy, 0.0f);
        }
    }
}

TEST(TrackBlobs, EqualDistancesGoToTheEarlierCurrentBlob) {
    // Two current blobs 10 px either side of previous P.
    {
        const DetectionResult previous = ResultOf({SquareAt(100, 100)});
        DetectionResult current = ResultOf({SquareAt(110, 100), SquareAt(90, 100)});
        TrackBlobs(current, previous, TrackIdsOn());
        EXPECT_EQ(Ids(current), (std::vector<std::int32_t>{0, 1}));
        EXPECT_EQ(current.blobs[0].cx, 110.0f);  // the earlier one took P's id
        EXPECT_EQ(Newborn(current), (std::vector<int>{0, 1}));
    }
    // With a second previous blob Q 30 px from the loser, the loser takes Q.
    {
        const DetectionResult previous = ResultOf({SquareAt(100, 100), SquareAt(60, 100)});
        DetectionResult current = ResultOf({SquareAt(110, 100), SquareAt(90, 100)});
        TrackBlobs(current, previous, TrackIdsOn());
        EXPECT_EQ(Ids(current), (std::vector<std::int32_t>{0, 1}));
        EXPECT_EQ(current.blobs[1].cx, 90.0f);
        EXPECT_EQ(current.blobs[1].vx, 30.0f);
        EXPECT_EQ(Newborn(current), (std::vector<int>{0, 0}));
    }
}

TEST(TrackBlobs, ThreeOldBlobsAndFourNew) {
    const DetectionResult previous =
        ResultOf({SquareAt(100, 100), SquareAt(300, 100), SquareAt(500, 100)});
    // Detection order: a newcomer first, then the old blobs moved a little.
    DetectionResult current =
        ResultOf({SquareAt(300, 400), SquareAt(505, 100), SquareAt(102, 101), SquareAt(297, 100)});
    TrackBlobs(current, previous, TrackIdsOn());
    EXPECT_EQ(Ids(current), (std::vector<std::int32_t>{0, 1, 2, 3}));
    EXPECT_EQ(Newborn(current), (std::vector<int>{0, 0, 0, 1}));
    EXPECT_EQ(current.blobs[0].cx, 102.0f);
    EXPECT_EQ(current.blobs[0].vx, 2.0f);
    EXPECT_EQ(current.blobs[0].vy, 1.0f);
    EXPECT_EQ(current.blobs[1].vx, -3.0f);
    EXPECT_EQ(current.blobs[2].vx, 5.0f);
    EXPECT_EQ(current.blobs[3].cy, 400.0f);
}

TEST(TrackBlobs, EmptyListsChangeNothing) {
    const DetectionResult none;
    DetectionResult current = ResultOf({SquareAt(300, 100), SquareAt(100, 100)});
    current.labelMap = {0, 1, 2};
    const DetectionResult before = current;
    RenderSettings s = TrackIdsOn();
    s.jitterSmoothing = 100;
    TrackBlobs(current, none, s);
    EXPECT_EQ(Ids(current), Ids(before));
    EXPECT_EQ(Newborn(current), (std::vector<int>{0, 0}));
    EXPECT_EQ(current.labelMap, before.labelMap);

    DetectionResult empty;
    TrackBlobs(empty, before, s);
    EXPECT_TRUE(empty.blobs.empty());
}

TEST(TrackBlobs, BothSettingsOffChangeNothing) {
    const DetectionResult previous = ResultOf({SquareAt(100, 100)});
    DetectionResult current = ResultOf({SquareAt(300, 300), SquareAt(110, 100)});
    RenderSettings s;
    s.trackIds = false;
    s.jitterSmoothing = 0;
    TrackBlobs(current, previous, s);
    EXPECT_EQ(current.blobs[1].vx, 0.0f);
    s.jitterSmoothing = std::nanf("");
    TrackBlobs(current, previous, s);
    EXPECT_EQ(current.blobs[1].vx, 0.0f);
}

TEST(TrackBlobs, JitterSmoothingWithoutTrackIds) {
    const DetectionResult previous = ResultOf({SquareAt(25, 15)});  // box 20..30 x 10..20
    // Detection order puts the matched blob second; without Track IDs the
    // order and ids stay those of detection.
    DetectionResult current = ResultOf({SquareAt(400, 400), SquareAt(15, 15)});  // box 10..20
    RenderSettings s;
    s.jitterSmoothing = 100;  // f = 0.5
    TrackBlobs(current, previous, s);
    EXPECT_EQ(Ids(current), (std::vector<std::int32_t>{0, 1}));
    EXPECT_EQ(Newborn(current), (std::vector<int>{0, 0}));
    const Blob& b = current.blobs[1];
    EXPECT_EQ(b.x0, 15);
    EXPECT_EQ(b.x1, 25);
    EXPECT_EQ(b.y0, 10);
    EXPECT_EQ(b.y1, 20);
    EXPECT_EQ(b.cx, 20.0f);
    EXPECT_EQ(b.cy, 15.0f);
    EXPECT_EQ(b.vx, -10.0f);  // measured before smoothing
    EXPECT_EQ(b.vy, 0.0f);
    // The unmatched blob is not moved.
    EXPECT_EQ(current.blobs[0].x0, 395);
    EXPECT_EQ(current.blobs[0].cx, 400.0f);
}

TEST(TrackBlobs, SmoothedEdgesRoundHalfAwayFromZero) {
    struct Case {
        float jitter;
        std::int32_t from, to;  // current edge, previous edge
        std::int32_t edge;
    };
    const Case cases[] = {
        {50, 10, 12, 11},   // 0.25 * 2 + 10 = 10.5 -> 11
        {50, 12, 10, 12},   // -0.5 + 12 = 11.5 -> 12
        {100, 10, 13, 12},  // 1.5 + 10 = 11.5 -> 12
        {300, 10, 14, 12},  // clamped to 100: f = 0.5
        {1, 10, 410, 12},   // f = 0.005: 2 + 10
    };
    for (const Case& c : cases) {
        Blob prev = SquareAt(50, 50);
        Blob now = SquareAt(50, 50);
        prev.x0 = c.to;
        now.x0 = c.from;
        const DetectionResult previous = ResultOf({prev});
        DetectionResult current = ResultOf({now});
        RenderSettings s;
        s.jitterSmoothing = c.jitter;
        TrackBlobs(current, previous, s);
        EXPECT_EQ(current.blobs[0].x0, c.edge) << c.jitter << " " << c.from << "->" << c.to;
    }
}

TEST(TrackBlobs, OrderByIdKeepsListOrderForEqualIds) {
    // Previous ids need not be distinct when the previous result is not a
    // plain detection; blobs with equal ids stay in their list order.
    DetectionResult previous =
        ResultOf({SquareAt(100, 100), SquareAt(300, 100), SquareAt(500, 100)});
    previous.blobs[0].id = 4;
    previous.blobs[1].id = 2;
    previous.blobs[2].id = 2;
    DetectionResult current =
        ResultOf({SquareAt(100, 100), SquareAt(500, 100), SquareAt(300, 100)});
    TrackBlobs(current, previous, TrackIdsOn());
    EXPECT_EQ(Ids(current), (std::vector<std::int32_t>{2, 2, 4}));
    EXPECT_EQ(current.blobs[0].cx, 500.0f);
    EXPECT_EQ(current.blobs[1].cx, 300.0f);
}

TEST(TrackBlobs, LabelMapNamesTheRightBlobAfterIdsChange) {
    // A 7 x 1 map naming list positions 0, 1 and 2, with one empty cell and
    // one entry that names no blob at all. The map is left as it is: each
    // blob keeps the label its cells hold.
    const DetectionResult previous = ResultOf({SquareAt(100, 100), SquareAt(300, 100)});
    DetectionResult current =
        ResultOf({SquareAt(300, 100), SquareAt(600, 600), SquareAt(100, 100)});
    current.labelMap = {1, 2, 3, 0, 1, 3, 7};
    current.mapWidth = 7;
    current.mapHeight = 1;
    TrackBlobs(current, previous, TrackIdsOn());
    // New ids: (300) -> 1, (600) -> newborn 2, (100) -> 0.
    EXPECT_EQ(current.labelMap, (std::vector<std::int32_t>{1, 2, 3, 0, 1, 3, 7}));
    EXPECT_EQ(Ids(current), (std::vector<std::int32_t>{0, 1, 2}));
    EXPECT_EQ(LabelOf(current.blobs[0]), 3);
    EXPECT_EQ(LabelOf(current.blobs[1]), 1);
    EXPECT_EQ(LabelOf(current.blobs[2]), 2);
    EXPECT_EQ(current.blobs[0].cx, 100.0f);
    EXPECT_TRUE(LabelMapOwnsPixel(current, current.blobs[0], 2, 0));
    EXPECT_TRUE(LabelMapOwnsPixel(current, current.blobs[1], 0, 0));
    EXPECT_TRUE(LabelMapOwnsPixel(current, current.blobs[2], 1, 0));
    EXPECT_FALSE(LabelMapOwnsPixel(current, current.blobs[0], 0, 0));
    for (const Blob& b : current.blobs) EXPECT_FALSE(LabelMapOwnsPixel(current, b, 6, 0));
}

// ---------------------------------------------------------------- Detection and tracking together

// Two white squares on black; shift moves the left one right and the right
// one down.
test::OwnedFrame TwoSquares(int shift) {
    test::OwnedFrame f = test::MakeFrame(120, 60);
    test::PaintRect(f, 10 + shift, 20, 22 + shift, 32, 255, 255, 255);  // 12 x 12
    test::PaintRect(f, 70, 10 + shift, 90, 30 + shift, 255, 255, 255);  // 20 x 20, larger
    return f;
}

RenderSettings DetectThenTrack() {
    RenderSettings s = test::PlainDetection();
    s.trackIds = true;
    s.sortBy = kSortPosition;  // the order depends on where the squares are
    return s;
}

TEST(DetectAndTrackBlobs, TracksAgainstAFreshDetectionOfThePreviousFrame) {
    // Previous frame: the right square is higher (row 10 vs 20), so it is
    // blob 0 by Position. In the current frame it moved down below the left
    // one; tracking gives both their previous ids back.
    const test::OwnedFrame before = TwoSquares(0);
    const test::OwnedFrame now = TwoSquares(15);
    DetectionResult r;
    DetectAndTrackBlobs(now.view, &before.view, DetectThenTrack(), r);
    ASSERT_EQ(r.blobs.size(), 2u);
    EXPECT_EQ(Ids(r), (std::vector<std::int32_t>{0, 1}));
    EXPECT_EQ(r.blobs[0].area, 400);  // the right square, ids from the previous frame
    EXPECT_EQ(r.blobs[0].vy, 15.0f);
    EXPECT_EQ(r.blobs[1].area, 144);
    EXPECT_EQ(r.blobs[1].vx, 15.0f);
    EXPECT_EQ(Newborn(r), (std::vector<int>{0, 0}));
    // The label map follows the new ids: each blob owns its own centre.
    for (const Blob& b : r.blobs) {
        EXPECT_TRUE(LabelMapOwnsPixel(r, b, static_cast<int>(b.cx), static_cast<int>(b.cy)))
            << b.id;
    }
    DetectionResult plain;
    DetectBlobs(now.view, nullptr, DetectThenTrack(), plain);
    EXPECT_EQ(plain.blobs[0].area, 144);  // detection alone orders them the other way
}

TEST(DetectAndTrackBlobs, NoTrackingWithoutPreviousFrameSettingsOrWithShowMask) {
    const test::OwnedFrame before = TwoSquares(0);
    const test::OwnedFrame now = TwoSquares(15);
    struct Case {
        const char* what;
        bool withPrevious, trackIds, showMask;
        float jitter;
    };
    const Case cases[] = {
        {"no previous frame", false, true, false, 50},
        {"both settings off", true, false, false, 0},
        {"show mask", true, true, true, 50},
    };
    for (const Case& c : cases) {
        RenderSettings s = DetectThenTrack();
        s.trackIds = c.trackIds;
        s.showMask = c.showMask;
        s.jitterSmoothing = c.jitter;
        DetectionResult r;
        DetectAndTrackBlobs(now.view, c.withPrevious ? &before.view : nullptr, s, r);
        SCOPED_TRACE(c.what);
        ASSERT_EQ(r.blobs.size(), 2u);
        EXPECT_EQ(r.blobs[0].area, 144);  // detection's own order
        EXPECT_EQ(r.blobs[0].vx, 0.0f);
        EXPECT_EQ(r.blobs[1].vy, 0.0f);
    }
    EXPECT_FALSE(ShouldTrackBlobs(RenderSettings{}));
}

TEST(DetectAndTrackBlobs, MotionModeHasNoPreviousBlobsToTrack) {
    // The previous frame's own detection has no frame before it, so in
    // Motion mode it finds nothing and tracking leaves the blobs alone.
    const test::OwnedFrame before = TwoSquares(0);
    const test::OwnedFrame now = TwoSquares(15);
    RenderSettings s = DetectThenTrack();
    s.detectionMode = kModeMotion;
    DetectionResult r;
    DetectAndTrackBlobs(now.view, &before.view, s, r);
    ASSERT_FALSE(r.blobs.empty());
    for (std::size_t i = 0; i < r.blobs.size(); ++i) {
        EXPECT_EQ(r.blobs[i].id, static_cast<std::int32_t>(i));
        EXPECT_EQ(r.blobs[i].newborn, 0);
        EXPECT_EQ(r.blobs[i].vx, 0.0f);
    }
}

}  // namespace
}  // namespace vantrel
