// Fade In and Fade Out from the track state alone, and the blob lists an
// earlier frame showed, made from its state, as ApplyTracks made them.
#include "detect/track_fades.h"

#include <gtest/gtest.h>

#include <vector>

#include "detect/persistent_tracks.h"
#include "tests/support/blob_builders.h"

namespace vantrel {
namespace {

// A square blob of side 2 * half centred on (x, y).
Blob At(float x, float y, std::int32_t half = 5) {
    return test::SquareBlob(0, x, y, 2 * half);
}

RenderSettings Looks(std::int32_t fadeIn, std::int32_t fadeOut, std::int32_t confirm = 1,
                     std::int32_t lost = 10) {
    RenderSettings s;
    s.trackIds = true;
    s.trackMode = kTrackPersistent;
    s.fadeIn = fadeIn;
    s.fadeOut = fadeOut;
    s.confirmFrames = confirm;
    s.lostFrames = lost;
    return s;
}

TrackerSettings TrackerOf(const RenderSettings& s) {
    TrackerSettings t;
    t.confirmFrames = s.confirmFrames;
    t.lostFrames = s.lostFrames;
    return t;
}

// Steps the tracker over frames of blob lists; the state after each.
std::vector<TrackFrame> StepAll(const std::vector<std::vector<Blob>>& frames, const RenderSettings& s) {
    std::vector<TrackFrame> states;
    TrackFrame state;
    for (const std::vector<Blob>& blobs : frames) {
        state = StepTracks(state, blobs, 400, 300, TrackerOf(s));
        states.push_back(state);
    }
    return states;
}

TEST(TrackFades, FadeInRampsFromConfirmationButNotOnTheFirstFrame) {
    // Blob A is there from frame 0; blob B appears at frame 2.
    std::vector<std::vector<Blob>> frames;
    for (int n = 0; n < 8; ++n) {
        std::vector<Blob> blobs{At(50.0f + n, 50)};
        if (n >= 2) blobs.push_back(At(250.0f + n, 100));
        frames.push_back(blobs);
    }
    struct Case {
        std::int32_t confirm;
        std::vector<float> bOpacity;  // B's opacity from the frame it is shown
    };
    const Case cases[] = {
        {1, {1.0f / 4, 2.0f / 4, 3.0f / 4, 1.0f, 1.0f, 1.0f}},  // Fade In 3: three ramp frames
        {2, {1.0f / 4, 2.0f / 4, 3.0f / 4, 1.0f, 1.0f}},  // shown a frame later, same ramp
    };
    for (const Case& c : cases) {
        const RenderSettings s = Looks(3, 0, c.confirm);
        const std::vector<TrackFrame> states = StepAll(frames, s);
        std::vector<float> seen;
        for (std::size_t n = 0; n < states.size(); ++n) {
            const std::vector<Blob> shown = ShownBlobsOfState(states[n], s);
            for (const Blob& b : shown) {
                if (b.cx > 200.0f) seen.push_back(b.opacity);
                if (b.cx < 200.0f) EXPECT_EQ(b.opacity, 1.0f) << "A at frame " << n;
            }
        }
        EXPECT_EQ(seen, c.bOpacity) << "confirm " << c.confirm;
    }
}

TEST(TrackFades, LostTrackCoastsAndFadesWithinLostFrames) {
    // One blob moving right for 5 frames, then gone.
    std::vector<std::vector<Blob>> frames;
    for (int n = 0; n < 5; ++n) frames.push_back({At(50.0f + 4.0f * n, 50)});
    for (int n = 0; n < 8; ++n) frames.push_back({});
    struct Case {
        std::int32_t fadeOut;
        std::int32_t lostFrames;
        std::vector<float> opacities;  // of the coasting box, frames 5, 6, ...
    };
    const Case cases[] = {
        {3, 10, {0.75f, 0.5f, 0.25f}},
        {6, 2, {1.0f - 1.0f / 3, 1.0f - 2.0f / 3}},  // limited by Lost Frames
        {0, 10, {}},
    };
    for (const Case& c : cases) {
        const RenderSettings s = Looks(0, c.fadeOut, 1, c.lostFrames);
        const std::vector<TrackFrame> states = StepAll(frames, s);
        std::vector<float> seen;
        float lastX = 66.0f;
        for (std::size_t n = 5; n < states.size(); ++n) {
            for (const Blob& b : ShownBlobsOfState(states[n], s)) {
                EXPECT_EQ(b.lost, 1);
                EXPECT_EQ(b.label, -1);
                EXPECT_EQ(b.id, 0);
                EXPECT_GT(b.cx, lastX) << "coasts on its velocity";
                lastX = b.cx;
                seen.push_back(b.opacity);
            }
        }
        EXPECT_EQ(seen, c.opacities) << "fade out " << c.fadeOut;
    }
}

TEST(TrackFades, BlobsOfStateAreTheBlobsApplyTracksShows) {
    // Three blobs crossing, one blinking, over a dozen frames.
    std::vector<std::vector<Blob>> frames;
    for (int n = 0; n < 12; ++n) {
        std::vector<Blob> blobs{At(300.0f - 9.0f * n, 80), At(40.0f + 9.0f * n, 90)};
        if (n % 4 != 2) blobs.push_back(At(200, 200.0f + n, 8));
        frames.push_back(blobs);
    }
    for (bool trackIds : {true, false}) {
        RenderSettings s = Looks(0, 0, 2);
        s.trackIds = trackIds;
        TrackFrame state;
        for (const std::vector<Blob>& blobs : frames) {
            state = StepTracks(state, blobs, 400, 300, TrackerOf(s));
            DetectionResult detection;
            detection.blobs = blobs;
            ApplyTracks(state, detection, trackIds);
            std::vector<Blob> fromState = BlobsOfState(state, trackIds);
            ASSERT_EQ(fromState.size(), detection.blobs.size());
            for (std::size_t i = 0; i < fromState.size(); ++i) {
                const Blob& a = fromState[i];
                const Blob& b = detection.blobs[i];
                EXPECT_EQ(a.id, b.id);
                EXPECT_EQ(std::vector<std::int32_t>({a.x0, a.y0, a.x1, a.y1, a.area}),
                          std::vector<std::int32_t>({b.x0, b.y0, b.x1, b.y1, b.area}));
                EXPECT_EQ(a.cx, b.cx);
                EXPECT_EQ(a.cy, b.cy);
                EXPECT_EQ(a.vx, b.vx);
                EXPECT_EQ(a.newborn, b.newborn);
            }
        }
    }
}

}  // namespace
}  // namespace vantrel
