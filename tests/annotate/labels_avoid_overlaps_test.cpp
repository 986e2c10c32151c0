// The labels stage with Avoid Overlaps: a crowd of 60 labelled tracks at
// 1080p keeps every drawn label clear of the others and of the data panel,
// the frame is drawn where the layout says, a frame laid out alone equals
// the sequential walk, and the per-blob look (track colour, fade) holds on
// both paths.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "annotate/hud_extras.h"
#include "annotate/labels.h"
#include "raster/track_colors.h"
#include "tests/support/blob_builders.h"
#include "tests/support/crowded_blobs.h"
#include "tests/support/settings_builders.h"
#include "tests/support/test_scene.h"

namespace vantrel {
namespace {

constexpr int kW = 1920;
constexpr int kH = 1080;
constexpr int kCrowd = 60;

// Id and coordinates over a backing, data panel in its default corner.
RenderSettings CrowdSettings() {
    RenderSettings s = test::LabelsOnly();
    s.labelBackground = kLabelBackgroundSolid;
    s.dataPanel = true;
    s.avoidOverlaps = true;
    return s;
}

BoxRect PanelRect(const DetectionResult& r, const RenderSettings& s) {
    const DataPanelLayout p = LayoutDataPanel(r, s, kW, kH);
    return {p.left, p.top, p.left + p.width, p.top + p.height};
}

// Distance from (x, y) to the segment a-b.
float SegmentDistance(float x, float y, PointF a, PointF b) {
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float len2 = dx * dx + dy * dy;
    float t = len2 > 0.0f ? ((x - a.x) * dx + (y - a.y) * dy) / len2 : 0.0f;
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    const float ex = a.x + t * dx - x, ey = a.y + t * dy - y;
    return std::sqrt(ex * ex + ey * ey);
}

TEST(LabelsAvoidOverlaps, CrowdOfSixtyKeepsLabelsApartAndOffThePanel) {
    const DetectionResult crowd = test::ResultWith(test::CrowdedBlobs(kCrowd));
    const RenderSettings s = CrowdSettings();
    const BoxRect panel = PanelRect(crowd, s);

    // The crowd is dense: without Avoid Overlaps many labels cover others.
    int overlapsBefore = 0;
    std::vector<BoxRect> before;
    for (const Blob& b : crowd.blobs) {
        char text[kLabelTextCapacity];
        BuildLabelText(text, sizeof text, b, s, kW, kH);
        const float w = 6.0f * static_cast<float>(std::strlen(text));
        const LabelPlacement p =
            PlaceLabel(ComputeBoxRect(b, s, false), w, 12.0f, s.labelPosition, 0.0f, 0.0f, kW, kH);
        const BoxRect r{p.labelX - 2.0f, p.labelY - 2.0f, p.labelX + w + 2.0f, p.labelY + 14.0f};
        for (const BoxRect& o : before) overlapsBefore += LabelRectsOverlap(r, o) ? 1 : 0;
        before.push_back(r);
    }
    EXPECT_GT(overlapsBefore, 20);

    const std::vector<BlobLabelSpot> spots = LayoutLabelsAvoidingOverlaps(crowd, s, kW, kH);
    ASSERT_EQ(spots.size(), static_cast<std::size_t>(kCrowd));
    int shown = 0;
    int leaders = 0;
    for (std::size_t i = 0; i < spots.size(); ++i) {
        const LabelSpot& a = spots[i].spot;
        if (!a.placed) continue;
        ++shown;
        leaders += a.leader ? 1 : 0;
        EXPECT_FALSE(LabelRectsOverlap(a.rect, panel)) << spots[i].blob;
        EXPECT_GE(a.rect.left, 0.0f);
        EXPECT_GE(a.rect.top, 0.0f);
        for (std::size_t j = i + 1; j < spots.size(); ++j) {
            if (!spots[j].spot.placed) continue;
            EXPECT_FALSE(LabelRectsOverlap(a.rect, spots[j].spot.rect))
                << spots[i].blob << " and " << spots[j].blob;
        }
    }
    std::printf("crowd of %d: %d labels shown (%d with a leader line), %d overlaps without\n",
                kCrowd, shown, leaders, overlapsBefore);
    RecordProperty("labels_shown", shown);
    EXPECT_GE(shown, kCrowd * 9 / 10);

    // DrawLabels draws there and nowhere else: every pixel it changes lies in
    // a placed rectangle or on a leader line.
    test::OwnedFrame f = test::MakeFrame(kW, kH, 255, 128, 128, 128);
    DrawLabels(f.view, crowd, s);
    int outside = 0;
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            const std::uint8_t* p = f.Pixel(x, y);
            if (p[kRed] == 128 && p[kGreen] == 128 && p[kBlue] == 128) continue;
            const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
            bool covered = false;
            for (const BlobLabelSpot& e : spots) {
                const LabelSpot& a = e.spot;
                if (!a.placed) continue;
                if ((px > a.rect.left - 1.0f && px < a.rect.right + 1.0f &&
                     py > a.rect.top - 1.0f && py < a.rect.bottom + 1.0f) ||
                    (a.leader && SegmentDistance(px, py, a.leaderStart, a.anchor) < 1.5f)) {
                    covered = true;
                    break;
                }
            }
            outside += covered ? 0 : 1;
        }
    }
    EXPECT_EQ(outside, 0);
}

// The walk over earlier frames: sequentially frame by frame, and a frame
// on its own from copies of its lists, give the same spots; the memory
// keeps labels on their sides.
TEST(LabelsAvoidOverlaps, FrameAloneEqualsTheSequentialWalkAndSidesHold) {
    constexpr int kFrames = 24;
    std::vector<std::vector<Blob>> clip;
    for (int n = 0; n < kFrames; ++n) clip.push_back(test::CrowdedBlobs(kCrowd, 10, n));
    RenderSettings s = CrowdSettings();

    const auto layoutAt = [&](const std::vector<std::vector<Blob>>& lists, int n, bool memory) {
        RenderSettings at = s;
        at.frameIndex = n;
        const int first = memory ? std::max(0, n - kLabelMemoryFrames) : n;
        const std::span<const std::vector<Blob>> earlier(lists.data() + first, lists.data() + n);
        return LayoutLabelsAvoidingOverlaps(test::ResultWith(lists[n]), at, kW, kH, earlier);
    };
    const auto sideChanges = [&](bool memory) {
        int changes = 0;
        std::vector<BlobLabelSpot> last = layoutAt(clip, 0, memory);
        for (int n = 1; n < kFrames; ++n) {
            const std::vector<BlobLabelSpot> now = layoutAt(clip, n, memory);
            for (std::size_t i = 0; i < now.size() && i < last.size(); ++i) {
                if (now[i].blob != last[i].blob) continue;  // same blob: ids equal list positions
                if (now[i].spot.placed && last[i].spot.placed &&
                    now[i].spot.side != last[i].spot.side)
                    ++changes;
            }
            last = now;
        }
        return changes;
    };

    std::vector<std::vector<BlobLabelSpot>> sequential;
    for (int n = 0; n < kFrames; ++n) sequential.push_back(layoutAt(clip, n, true));
    for (const int n : {kFrames - 1, 13, 5}) {
        const std::vector<std::vector<Blob>> copies(clip.begin(), clip.begin() + n + 1);
        const std::vector<BlobLabelSpot> alone = layoutAt(copies, n, true);
        ASSERT_EQ(alone.size(), sequential[n].size()) << n;
        for (std::size_t i = 0; i < alone.size(); ++i) {
            const LabelSpot& a = alone[i].spot;
            const LabelSpot& b = sequential[n][i].spot;
            EXPECT_EQ(alone[i].blob, sequential[n][i].blob);
            EXPECT_EQ(a.placed, b.placed);
            EXPECT_EQ(a.side, b.side);
            EXPECT_EQ(a.leader, b.leader);
            EXPECT_EQ(a.rect.left, b.rect.left);
            EXPECT_EQ(a.rect.top, b.rect.top);
        }
    }

    const int withMemory = sideChanges(true);
    const int without = sideChanges(false);
    std::printf("side changes over %d frames: %d with memory, %d without\n", kFrames, withMemory,
                without);
    EXPECT_LT(withMemory, without);
}

// A lone label away from the edges: Avoid Overlaps draws it exactly where,
// and exactly as, the labels stage does without it.
TEST(LabelsAvoidOverlaps, FreeLabelDrawsAsWithoutAvoidOverlaps) {
    struct Look {
        const char* name;
        std::int32_t format;
        std::int32_t background;
        std::int32_t position;
        bool leader;
        bool outline;
    };
    const Look looks[] = {
        {"plain above", kLabelFormatPlain, kLabelBackgroundNone, kLabelAbove, false, false},
        {"backing right", kLabelFormatPlain, kLabelBackgroundSolid, kLabelRight, false, false},
        {"matrix below", kLabelFormatMatrix, kLabelBackgroundSolid, kLabelBelow, false, false},
        {"leader with offset", kLabelFormatParens, kLabelBackgroundSolid, kLabelLeft, true, false},
        {"outline, comma", kLabelFormatComma, kLabelBackgroundNone, kLabelAbove, false, true},
    };
    const DetectionResult one = test::ResultWith({test::BoxBlob(7, 300, 200, 340, 230)});
    for (const Look& look : looks) {
        RenderSettings s = test::LabelsOnly();
        s.labelFormat = look.format;
        s.labelBackground = look.background;
        s.labelPosition = look.position;
        s.leaderLine = look.leader;
        s.labelOutline = look.outline;
        s.labelOffsetX = look.leader ? -20.0f : 0.0f;
        s.labelOffsetY = look.leader ? -16.0f : 0.0f;
        test::OwnedFrame off = test::MakeTestScene(640, 480, 0);
        test::OwnedFrame on = off;
        DrawLabels(off.view, one, s);
        s.avoidOverlaps = true;
        DrawLabels(on.view, one, s);
        EXPECT_EQ(on.pixels, off.pixels) << look.name;
    }
}

// Track colour and fade reach every label, with and without Avoid Overlaps.
TEST(LabelsAvoidOverlaps, LabelsWearTheTrackColourAndFade) {
    for (const bool avoid : {false, true}) {
        RenderSettings s = test::LabelsOnly();
        s.showCoordinates = false;
        s.avoidOverlaps = avoid;
        s.colorByTrack = kColorByTrackPalette;
        Blob b = test::BoxBlob(3, 100, 100, 140, 120);
        const ColorRGBA track = TrackColor(b.id, s);

        // The brightest text pixel, per channel, over black.
        const auto brightest = [&](float opacity) {
            b.opacity = opacity;
            test::OwnedFrame f = test::MakeFrame(400, 300, 255, 0, 0, 0);
            DrawLabels(f.view, test::ResultWith({b}), s);
            int m[3] = {0, 0, 0};
            for (int y = 0; y < 300; ++y) {
                for (int x = 0; x < 400; ++x) {
                    for (int c = 0; c < 3; ++c) m[c] = std::max<int>(m[c], f.Pixel(x, y)[kRed + c]);
                }
            }
            return std::vector<int>{m[0], m[1], m[2]};
        };
        const std::vector<int> full = brightest(1.0f);
        const std::vector<int> half = brightest(0.5f);
        const float channels[3] = {track.r, track.g, track.b};
        for (int c = 0; c < 3; ++c) {
            EXPECT_NEAR(full[c], std::lround(channels[c] * 255.0f), 1) << avoid << " " << c;
            EXPECT_NEAR(half[c], std::lround(channels[c] * 127.5f), 1) << avoid << " " << c;
        }
        EXPECT_EQ(brightest(0.0f), (std::vector<int>{0, 0, 0})) << avoid;
    }
}

}  // namespace
}  // namespace vantrel
