// Reference renders of the looks built on persistent tracks: trails
// (straight, curved, faded), Fade In, Fade Out and Color By Track, each the
// last frame of a short synthetic clip run through the frame pipeline frame
// by frame with the window of earlier states, compared byte for byte with
// tests/reference/pipeline/.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "pipeline/frame_pipeline.h"
#include "tests/support/reference_image.h"
#include "tests/support/test_scene.h"

namespace vantrel {
namespace {

constexpr int kWidth = 240;
constexpr int kHeight = 160;
constexpr float kPi = 3.14159265f;

struct Disc {
    float x = 0.0f;
    float y = 0.0f;
    float radius = 0.0f;
};

// The discs of frame n; an empty radius leaves a disc out.
using DiscPath = std::function<std::vector<Disc>(int n)>;

void PaintDisc(test::OwnedFrame& f, const Disc& d) {
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const float dx = static_cast<float>(x) + 0.5f - d.x;
            const float dy = static_cast<float>(y) + 0.5f - d.y;
            if (dx * dx + dy * dy <= d.radius * d.radius) {
                std::uint8_t* p = f.Pixel(x, y);
                p[kRed] = 235;
                p[kGreen] = 225;
                p[kBlue] = 210;
            }
        }
    }
}

test::OwnedFrame SceneFrame(const DiscPath& path, int n) {
    test::OwnedFrame f = test::MakeFrame(kWidth, kHeight, 255, 18, 22, 30);
    for (const Disc& d : path(n)) {
        if (d.radius > 0.0f) PaintDisc(f, d);
    }
    return f;
}

// Frames 0..last through the pipeline, each with the window of states the
// settings want; the last frame's render.
test::OwnedFrame RenderClip(const DiscPath& path, int last, RenderSettings s) {
    std::vector<TrackFrame> states;
    test::OwnedFrame previous;
    test::OwnedFrame out;
    for (int n = 0; n <= last; ++n) {
        test::OwnedFrame input = SceneFrame(path, n);
        out = input;
        s.frameIndex = n;
        s.timeSeconds = static_cast<float>(n) / 30.0f;
        const std::size_t wanted = static_cast<std::size_t>(TrackHistoryWanted(s));
        std::vector<const TrackFrame*> window;
        for (std::size_t i = states.size() > wanted ? states.size() - wanted : 0; i < states.size();
             ++i) {
            window.push_back(&states[i]);
        }
        TrackFrame state;
        RunFramePipeline(out.view, n > 0 ? &previous.view : nullptr, nullptr, s,
                         TrackHistory{window}, &state);
        states.push_back(std::move(state));
        previous = input;
    }
    return out;
}

RenderSettings TrackedLook() {
    RenderSettings s;
    InitRenderSettings(s);
    s.trackIds = true;
    s.trackMode = kTrackPersistent;
    s.detectionQuality = kQualityExtreme;
    s.minBlobArea = 20.0f;
    s.shapeStyle = kShapeBrackets;
    s.bracketLength = 6.0f;
    s.borderThickness = 1.5f;
    s.boxPadding = 4.0f;
    s.borderColor = ColorRGBA{0.3f, 0.95f, 1.0f, 1.0f};
    s.trailColor = ColorRGBA{0.3f, 0.95f, 1.0f, 1.0f};
    s.enableMarkers = true;
    s.markerType = kMarkerPlus;
    s.markerSize = 5.0f;
    s.markerLineThickness = 1.0f;
    return s;
}

// Three discs gliding left to right at different heights and speeds.
std::vector<Disc> Gliding(int n) {
    const float t = static_cast<float>(n);
    return {{20.0f + 4.0f * t, 35.0f, 7.0f},
            {15.0f + 6.0f * t, 80.0f + 0.8f * t, 8.0f},
            {30.0f + 3.0f * t, 125.0f - 0.5f * t, 6.0f}};
}

// Two discs circling the centre in opposite senses, one on a wider orbit.
std::vector<Disc> Orbiting(int n) {
    const float a = static_cast<float>(n) * 0.16f;
    return {{120.0f + 70.0f * std::cos(a), 80.0f + 50.0f * std::sin(a), 8.0f},
            {120.0f + 40.0f * std::cos(-a * 1.3f + kPi), 80.0f + 30.0f * std::sin(-a * 1.3f + kPi),
             6.0f}};
}

// One disc there from the start; one appearing at frame 6; one that leaves
// (is no longer drawn) after frame 8.
std::vector<Disc> ComingAndGoing(int n) {
    const float t = static_cast<float>(n);
    std::vector<Disc> discs{{40.0f + 3.0f * t, 50.0f, 8.0f}};
    discs.push_back(Disc{150.0f, 40.0f + 2.0f * t, n >= 6 ? 9.0f : 0.0f});
    discs.push_back(Disc{60.0f + 5.0f * t, 120.0f, n <= 8 ? 8.0f : 0.0f});
    return discs;
}

// Six discs on a slow drift, for colours.
std::vector<Disc> Crowd(int n) {
    const float t = static_cast<float>(n);
    std::vector<Disc> discs;
    for (int k = 0; k < 6; ++k) {
        const float fk = static_cast<float>(k);
        discs.push_back(Disc{30.0f + 36.0f * fk + 1.5f * t, 45.0f + 60.0f * (k % 2) + t, 7.0f});
    }
    return discs;
}

struct LookCase {
    const char* name;  // below tests/reference/pipeline/
    DiscPath path;
    int last;
    void (*configure)(RenderSettings&);
};

const LookCase kLooks[] = {
    {"trails_straight", Gliding, 20,
     [](RenderSettings& s) {
         s.enableTrails = true;
         s.trailLength = 15;
         s.trailFade = 0.0f;
         s.trailSmoothing = kTrailSmoothingOff;
     }},
    {"trails_curved", Orbiting, 30,
     [](RenderSettings& s) {
         s.enableTrails = true;
         s.trailLength = 24;
         s.trailEvery = 3;
         s.trailFade = 0.0f;
         s.trailThickness = 2.5f;
     }},
    {"trails_faded", Orbiting, 30,
     [](RenderSettings& s) {
         s.enableTrails = true;
         s.trailLength = 30;
         s.trailFade = 100.0f;
         s.trailFadeCurve = 0.7f;
         s.trailThickness = 4.0f;
         s.colorByTrack = kColorByTrackPalette;
         s.trackPalette = kPaletteNeon;
     }},
    {"fade_in", ComingAndGoing, 8,
     [](RenderSettings& s) {
         s.fadeIn = 6;
         s.enableLabels = true;
         s.showCoordinates = false;
     }},
    {"fade_out", ComingAndGoing, 11,
     [](RenderSettings& s) {
         s.fadeOut = 6;
         s.enableLines = true;
         s.enableLabels = true;
         s.showCoordinates = false;
     }},
    {"color_by_track_palette", Crowd, 10,
     [](RenderSettings& s) {
         s.colorByTrack = kColorByTrackPalette;
         s.enableLines = true;
         s.topology = kTopologyMst;
         s.enableLabels = true;
         s.showCoordinates = false;
         s.areaMeters = true;
     }},
    {"color_by_track_hash", Crowd, 10,
     [](RenderSettings& s) {
         s.colorByTrack = kColorByTrackHash;
         s.randomSeed = 3;
         s.shapeStyle = kShapeRounded;
         s.fillStyle = kFillSolid;
         s.fillOpacity = 30.0f;
         s.enableTrails = true;
     }},
};

class TrackLooksReference : public ::testing::TestWithParam<LookCase> {};

TEST_P(TrackLooksReference, LastFrameOfTheClipMatchesReference) {
    const LookCase& c = GetParam();
    RenderSettings s = TrackedLook();
    c.configure(s);
    const test::OwnedFrame frame = RenderClip(c.path, c.last, s);
    EXPECT_TRUE(test::MatchesReference(std::string("pipeline/") + c.name, frame.view));
}

INSTANTIATE_TEST_SUITE_P(Looks, TrackLooksReference, ::testing::ValuesIn(kLooks),
                         [](const ::testing::TestParamInfo<LookCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace vantrel
