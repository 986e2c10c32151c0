// Tests of the region-effects driver: mode and blob selection, snapshots,
// exact masks after tracking, and one reference image per mode rendered
// through the whole frame pipeline.
#include "regionfx/region_effects.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "detect/detect_and_track.h"
#include "detect/label_lookup.h"
#include "pipeline/frame_pipeline.h"
#include "regionfx/region_ops.h"
#include "tests/support/blob_builders.h"
#include "tests/support/pattern_frame.h"
#include "tests/support/reference_image.h"
#include "tests/support/test_scene.h"

namespace vantrel {
namespace {

using test::BoxOnlyBlob;
using test::MakeFrame;
using test::OwnedFrame;

OwnedFrame Pattern(int w, int h) {
    return test::PositionPatternFrame(w, h, {60, 5, 9, 190});
}

RenderSettings InvertAll() {
    RenderSettings s;
    s.regionFxMode = kRegionInvert;
    s.regionFxAmount = 100.0f;
    return s;
}

// Runs the driver on a copy of `frame` with the frame itself as snapshot.
OwnedFrame Apply(const OwnedFrame& frame, const DetectionResult& result, const RenderSettings& s,
                 const FrameBuffer* timeShift = nullptr) {
    OwnedFrame out = frame;
    ApplyRegionEffects(out.view, frame.view, timeShift, result, s);
    return out;
}

bool Inverted(const OwnedFrame& before, OwnedFrame& after, int x, int y) {
    OwnedFrame b = before;
    const std::uint8_t* p = b.Pixel(x, y);
    const std::uint8_t* q = after.Pixel(x, y);
    return q[kRed] == 255 - p[kRed] && q[kGreen] == 255 - p[kGreen] && q[kBlue] == 255 - p[kBlue];
}

TEST(ApplyRegionEffects, NothingRunsWithoutModeBlobsOrAFittingSnapshot) {
    const OwnedFrame frame = Pattern(20, 10);
    DetectionResult one;
    one.blobs = {BoxOnlyBlob(0, 2, 2, 8, 8)};
    RenderSettings off = InvertAll();
    off.regionFxMode = kRegionOff;
    RenderSettings negative = InvertAll();
    negative.regionFxMode = kRegionOff - 3;  // below the list: off
    EXPECT_EQ(Apply(frame, one, off).pixels, frame.pixels);
    EXPECT_EQ(Apply(frame, one, negative).pixels, frame.pixels);
    EXPECT_EQ(Apply(frame, DetectionResult{}, InvertAll()).pixels, frame.pixels);

    OwnedFrame out = frame;
    FrameBuffer noData = frame.view;
    noData.data = nullptr;
    ApplyRegionEffects(out.view, noData, nullptr, one, InvertAll());
    const OwnedFrame other = Pattern(21, 10);
    ApplyRegionEffects(out.view, other.view, nullptr, one, InvertAll());
    EXPECT_EQ(out.pixels, frame.pixels);

    // An empty box, or a rectangle made empty by the padding, is skipped.
    DetectionResult empty;
    empty.blobs = {BoxOnlyBlob(0, 5, 2, 5, 8), BoxOnlyBlob(1, 2, 2, 8, 8)};
    RenderSettings padded = InvertAll();
    padded.boxPadding = -100.0f;
    EXPECT_EQ(Apply(frame, empty, padded).pixels, frame.pixels);
    OwnedFrame skipped = Apply(frame, empty, InvertAll());
    EXPECT_TRUE(Inverted(frame, skipped, 2, 2));  // only the second blob ran
    EXPECT_FALSE(Inverted(frame, skipped, 9, 2));
}

TEST(ApplyRegionEffects, ModesAboveNineActAsGlitchAndAmountIsClamped) {
    const OwnedFrame frame = Pattern(40, 30);
    DetectionResult r;
    r.blobs = {BoxOnlyBlob(3, 4, 4, 36, 26)};
    RenderSettings glitch;
    glitch.regionFxMode = kRegionGlitch;
    glitch.regionFxAmount = 100.0f;
    glitch.regionFxSeed = 17;
    RenderSettings beyond = glitch;
    beyond.regionFxMode = kRegionGlitch + 5;  // past the list: glitch
    beyond.regionFxAmount = 250.0f;
    const OwnedFrame a = Apply(frame, r, glitch);
    EXPECT_NE(a.pixels, frame.pixels);
    EXPECT_EQ(Apply(frame, r, beyond).pixels, a.pixels);
}

TEST(ApplyRegionEffects, RandomSubsetFollowsTheHashOfTheId) {
    const OwnedFrame frame = Pattern(200, 20);
    DetectionResult r;
    for (int i = 0; i < 20; ++i)
        r.blobs.push_back(BoxOnlyBlob(i * 3 + 1, i * 10, 2, i * 10 + 8, 18));
    RenderSettings s = InvertAll();
    s.applyTo = kApplyToRandomSubset;
    s.regionFxSeed = 99;
    struct Case {
        float percent;
        int expected;  // -1: decided by the hash
    };
    for (const Case c : {Case{0, 0}, Case{100, 20}, Case{-5, 0}, Case{40, -1}}) {
        s.randomPercent = c.percent;
        OwnedFrame out = Apply(frame, r, s);
        int selected = 0;
        for (const Blob& b : r.blobs) {
            const bool inverted = Inverted(frame, out, b.x0 + 3, 10);
            const std::uint32_t h = RegionHash(99, static_cast<std::uint32_t>(b.id), 1, 0);
            const bool chosen =
                static_cast<float>(h & 0xFFFFFFu) * (1.0f / 16777216.0f) < c.percent / 100.0f;
            EXPECT_EQ(inverted, chosen) << c.percent << " id " << b.id;
            selected += inverted ? 1 : 0;
        }
        if (c.expected >= 0) {
            EXPECT_EQ(selected, c.expected) << c.percent;
        }
        if (c.percent == 40) {
            EXPECT_GT(selected, 0);
            EXPECT_LT(selected, 20);
            EXPECT_EQ(Apply(frame, r, s).pixels, out.pixels);  // the same every frame
        }
    }
}

TEST(ApplyRegionEffects, OverlapIsRewrittenFromTheSnapshot) {
    const OwnedFrame frame = Pattern(30, 20);
    DetectionResult r;
    r.blobs = {BoxOnlyBlob(0, 2, 2, 18, 16), BoxOnlyBlob(1, 10, 4, 28, 18)};
    OwnedFrame out = Apply(frame, r, InvertAll());
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 30; ++x) {
            const bool inA = x >= 2 && x < 18 && y >= 2 && y < 16;
            const bool inB = x >= 10 && x < 28 && y >= 4 && y < 18;
            EXPECT_EQ(Inverted(frame, out, x, y), inA || inB) << x << "," << y;  // once, not twice
        }
    }
}

TEST(ApplyRegionEffects, NoModeChangesAlpha) {
    const OwnedFrame frame = Pattern(48, 36);
    const OwnedFrame earlier = MakeFrame(48, 36, 3, 250, 10, 120);
    DetectionResult r;
    r.blobs = {BoxOnlyBlob(0, 3, 3, 30, 30), BoxOnlyBlob(1, 20, 8, 46, 35)};
    for (int mode = kRegionInvert; mode <= kRegionGlitch; ++mode) {
        RenderSettings s;
        s.regionFxMode = mode;
        s.regionFxAmount = 80.0f;
        s.boxPadding = 2.0f;
        const OwnedFrame out = Apply(frame, r, s, &earlier.view);
        EXPECT_NE(out.pixels, frame.pixels) << mode;
        for (std::size_t i = 0; i < out.pixels.size(); i += 4)
            ASSERT_EQ(out.pixels[i], frame.pixels[i]) << mode;
    }
}

TEST(ApplyRegionEffects, ExactMaskOverAPartialBox) {
    const OwnedFrame frame = Pattern(32, 24);
    DetectionResult r;
    r.blobs = {BoxOnlyBlob(5, 4, 4, 28, 20)};
    r.mapWidth = 8;
    r.mapHeight = 6;
    r.mapScale = 4;
    r.labelMap.assign(48, 0);
    for (int cy = 1; cy < 5; ++cy) {
        for (int cx = 1; cx < 4; ++cx)
            r.labelMap[static_cast<std::size_t>(cy * 8 + cx)] = 6;  // left half
    }
    RenderSettings s = InvertAll();
    s.useExactMask = true;
    OwnedFrame out = Apply(frame, r, s);
    for (int y = 0; y < 24; ++y) {
        for (int x = 0; x < 32; ++x) {
            const bool owned = x >= 4 && x < 16 && y >= 4 && y < 20;
            EXPECT_EQ(Inverted(frame, out, x, y), owned) << x << "," << y;
        }
    }
    // With the mask off the whole box changes.
    OwnedFrame whole = Apply(frame, r, InvertAll());
    EXPECT_TRUE(Inverted(frame, whole, 20, 10));
    // An empty label map leaves everything as it was.
    r.labelMap.clear();
    EXPECT_EQ(Apply(frame, r, s).pixels, frame.pixels);
}

// Two white squares on black, on even pixels; the left one moves right and
// the right one down, so ordering by position swaps them and tracking
// renames both.
OwnedFrame TwoSquares(int shift) {
    OwnedFrame f = MakeFrame(120, 60);
    test::PaintRect(f, 10 + shift, 20, 22 + shift, 32, 255, 255, 255);  // 12 x 12
    test::PaintRect(f, 70, 10 + shift, 90, 30 + shift, 255, 255, 255);  // 20 x 20
    return f;
}

bool InSquare(int x, int y, int x0, int y0, int size) {
    return x >= x0 && x < x0 + size && y >= y0 && y < y0 + size;
}

TEST(ApplyRegionEffects, ExactMaskFollowsTheLabelMapAfterTracking) {
    RenderSettings s;
    s.detectionQuality = kQualityHigh;  // 2-pixel cells
    s.minBlobArea = 0.0f;
    s.sortBy = kSortPosition;
    s.trackIds = true;
    s.regionFxMode = kRegionInvert;
    s.regionFxAmount = 100.0f;
    s.useExactMask = true;
    s.boxPadding = 6.0f;  // boxes larger than the squares: only the mask limits the effect
    const OwnedFrame before = TwoSquares(0);
    const OwnedFrame now = TwoSquares(16);
    DetectionResult r;
    DetectAndTrackBlobs(now.view, &before.view, s, r);
    ASSERT_EQ(r.blobs.size(), 2u);
    ASSERT_EQ(r.mapScale, 2);
    // Detection alone names the left square 0; tracking gives it id 1 and
    // the right square id 0.
    RenderSettings untracked = s;
    untracked.trackIds = false;
    DetectionResult plain;
    DetectAndTrackBlobs(now.view, nullptr, untracked, plain);
    ASSERT_EQ(plain.blobs.size(), 2u);
    ASSERT_EQ(plain.blobs[0].x0, 26);
    ASSERT_EQ(plain.blobs[0].id, 0);
    ASSERT_EQ(r.blobs[1].x0, 26);
    ASSERT_EQ(r.blobs[1].id, 1);

    // Each blob's exact mask selects its own square under its new id.
    OwnedFrame out = Apply(now, r, s);
    for (int y = 0; y < 60; ++y) {
        for (int x = 0; x < 120; ++x) {
            const bool square = InSquare(x, y, 26, 20, 12) || InSquare(x, y, 70, 26, 20);
            ASSERT_EQ(Inverted(now, out, x, y), square) << x << "," << y;
        }
    }
    DetectionResult leftOnly = r;
    leftOnly.blobs = {r.blobs[1]};
    OwnedFrame one = Apply(now, leftOnly, s);
    for (int y = 0; y < 60; ++y) {
        for (int x = 0; x < 120; ++x)
            ASSERT_EQ(Inverted(now, one, x, y), InSquare(x, y, 26, 20, 12)) << x << "," << y;
    }
}

// ---- Reference images through the frame pipeline ----------------------------------

struct ReferenceCase {
    const char* name;  // image name under regionfx/
    int mode;
    float amount;
    bool exactMask;
};

TEST(RegionEffectsReference, OneScenePerMode) {
    const ReferenceCase cases[] = {
        {"invert", kRegionInvert, 100.0f, false},
        {"invert_exact_mask", kRegionInvert, 100.0f, true},
        {"hue_rotate", kRegionHueRotate, 40.0f, false},
        {"posterize", kRegionPosterize, 85.0f, false},
        {"blur", kRegionBlur, 100.0f, false},
        {"mosaic", kRegionMosaic, 25.0f, false},
        {"block_shuffle", kRegionBlockShuffle, 100.0f, false},
        {"diagonal_hatch", kRegionDiagonalHatch, 100.0f, false},
        {"time_shift", kRegionTimeShift, 70.0f, false},
        {"glitch", kRegionGlitch, 100.0f, false},
    };
    const OwnedFrame scene = test::MakeTestScene(160, 120, 0);
    const OwnedFrame earlier = test::MakeTestScene(160, 120, 4);
    for (const ReferenceCase& c : cases) {
        RenderSettings s;
        s.detectionQuality = kQualityStandard;
        s.enableBoxes = false;  // the region effect alone
        s.boxPadding = 5.0f;
        s.regionFxMode = c.mode;
        s.regionFxAmount = c.amount;
        s.regionFxSeed = 7;
        s.useExactMask = c.exactMask;
        OwnedFrame frame = scene;
        RunFramePipeline(frame.view, nullptr, c.mode == kRegionTimeShift ? &earlier.view : nullptr,
                         s);
        EXPECT_NE(frame.pixels, scene.pixels) << c.name;
        EXPECT_TRUE(test::MatchesReference(std::string("regionfx/") + c.name, frame.view));
    }
}

}  // namespace
}  // namespace vantrel
