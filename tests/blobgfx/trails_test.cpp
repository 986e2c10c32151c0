// Trails: which points a trail keeps, the curve through them, the fade
// along it, and a trail drawn as one shape.
#include "blobgfx/trails.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/support/test_scene.h"

namespace vantrel {
namespace {

RenderSettings TrailLook() {
    RenderSettings s;
    s.trackIds = true;
    s.trackMode = kTrackPersistent;
    s.enableTrails = true;
    s.trailLength = 10;
    s.trailFade = 0.0f;
    s.trailThickness = 3.0f;
    s.trailSmoothing = kTrailSmoothingOff;
    return s;
}

// States of frames 0..count-1 with one confirmed track of id 4 at
// (10 + 6 n, 40) on frame n, and a second track (id 9) only from frame 3.
std::vector<TrackFrame> Walk(int count) {
    std::vector<TrackFrame> states;
    for (int n = 0; n < count; ++n) {
        TrackFrame f;
        f.steps = n + 1;
        Track t;
        t.id = 4;
        t.status = TrackStatus::kConfirmed;
        t.cx = 10.0f + 6.0f * static_cast<float>(n);
        t.cy = 40.0f;
        f.tracks.push_back(t);
        if (n >= 3) {
            Track u = t;
            u.id = 9;
            u.cy = 80.0f;
            f.tracks.push_back(u);
        }
        states.push_back(f);
    }
    return states;
}

std::vector<const TrackFrame*> Pointers(const std::vector<TrackFrame>& states) {
    std::vector<const TrackFrame*> p;
    for (const TrackFrame& s : states) p.push_back(&s);
    return p;
}

Blob Head(std::int32_t id, float x, float y) {
    Blob b;
    b.id = id;
    b.cx = x;
    b.cy = y;
    return b;
}

TEST(Trails, KeptPointsFollowLengthEveryAndTheTracksLife) {
    const std::vector<TrackFrame> states = Walk(12);  // frames 0..11; frame 12 is current
    const std::vector<const TrackFrame*> pointers = Pointers(states);
    const TrackHistory history{pointers};
    struct Case {
        const char* name;
        std::int32_t id;
        std::int32_t length;
        std::int32_t every;
        std::vector<float> ages;  // tail first, the head (0) last
    };
    const Case cases[] = {
        {"length limits", 4, 4, 1, {4, 3, 2, 1, 0}},
        {"every third frame from the clip start", 4, 10, 3, {9, 6, 3, 0}},
        {"born late", 9, 20, 1, {9, 8, 7, 6, 5, 4, 3, 2, 1, 0}},
        {"unknown id", 77, 10, 1, {}},
    };
    for (const Case& c : cases) {
        RenderSettings s = TrailLook();
        s.trailLength = c.length;
        s.trailEvery = c.every;
        std::vector<float> ages;
        for (const TrailPoint& p : CollectTrailPoints(history, Head(c.id, 90, 40), 12, s)) {
            ages.push_back(p.age);
        }
        EXPECT_EQ(ages, c.ages) << c.name;
    }
}

TEST(Trails, CatmullRomPassesThroughEveryKeptPoint) {
    const std::vector<TrailPoint> kept{{0, 0, 3}, {10, 5, 2}, {20, 0, 1}, {30, 8, 0}};
    const std::vector<TrailPoint> curve = SmoothTrail(kept, kTrailSmoothingCatmullRom);
    EXPECT_GT(curve.size(), kept.size());
    for (const TrailPoint& k : kept) {
        bool found = false;
        for (const TrailPoint& p : curve) found |= p.x == k.x && p.y == k.y && p.age == k.age;
        EXPECT_TRUE(found) << k.x << "," << k.y;
    }
    EXPECT_EQ(SmoothTrail(kept, kTrailSmoothingOff).size(), kept.size());
}

TEST(Trails, FadeRunsFromHeadToTailAlongTheCurve) {
    RenderSettings s = TrailLook();
    s.trailFade = 80.0f;
    EXPECT_FLOAT_EQ(TrailPointOpacity(0.0f, s), 1.0f);
    EXPECT_FLOAT_EQ(TrailPointOpacity(5.0f, s), 0.6f);
    EXPECT_FLOAT_EQ(TrailPointOpacity(10.0f, s), 0.2f);
    s.trailFadeCurve = 2.0f;  // fades later along the trail
    EXPECT_FLOAT_EQ(TrailPointOpacity(5.0f, s), 0.8f);
}

TEST(Trails, OneShapeWithoutDarkerJointsAndOnlyWhenPersistent) {
    const std::vector<TrackFrame> states = Walk(12);
    const std::vector<const TrackFrame*> pointers = Pointers(states);
    DetectionResult shown;
    shown.blobs.push_back(Head(4, 82, 40));
    RenderSettings s = TrailLook();
    s.trailSmoothing = kTrailSmoothingCatmullRom;  // many joints along a straight line
    s.overlayOpacity = 50.0f;                      // half: a second blend would show
    test::OwnedFrame frame = test::MakeFrame(120, 80);
    DrawTrails(frame.view, TrackHistory{pointers}, shown, s);
    // Along the line every pixel of its centre row has the same value.
    for (int x = 30; x < 70; ++x) {
        EXPECT_EQ(frame.Pixel(x, 39)[kRed], frame.Pixel(30, 39)[kRed]) << "x " << x;
    }
    EXPECT_EQ(frame.Pixel(30, 39)[kRed], 127);

    RenderSettings frameToFrame = TrailLook();
    frameToFrame.trackMode = kTrackFrameToFrame;
    RenderSettings off = TrailLook();
    off.enableTrails = false;
    RenderSettings noIds = TrailLook();
    noIds.trackIds = false;
    noIds.jitterSmoothing = 20.0f;  // still tracking, but ids are list positions
    for (const RenderSettings& none : {frameToFrame, off, noIds}) {
        test::OwnedFrame untouched = test::MakeFrame(120, 80);
        DrawTrails(untouched.view, TrackHistory{pointers}, shown, none);
        EXPECT_EQ(untouched.pixels, test::MakeFrame(120, 80).pixels);
    }
}

}  // namespace
}  // namespace vantrel
