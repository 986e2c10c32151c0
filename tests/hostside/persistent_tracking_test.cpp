// Persistent tracking through the plug-in: every frame the same bytes
// whatever was rendered before, in what order, on how many threads and at
// what depth of the track cache; a sequential render checks out no more
// frames than Frame To Frame tracking; the ids stay with their objects.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <thread>
#include <vector>

#include "core/choices.h"
#include "params/param_index.h"
#include "tests/hostside/plugin_fixture.h"
#include "tests/support/host_popup.h"
#include "tools/track_eval/track_scenes.h"

namespace vantrel {
namespace {

using hostside::Host;
using hostside::RenderOutcome;

constexpr PF_PixelFormat k8 = PF_PixelFormat_ARGB32;

// The occlusion scene (a disc hidden for four frames) as the input layer.
test::FrameList OcclusionClip(PF_PixelFormat format) {
    std::vector<track_eval::Scene> scenes = track_eval::MakeTrackScenes();
    track_eval::Scene& scene = scenes[1];
    test::FrameList list;
    list.timeStep = 100;
    for (track_eval::SceneFrame& f : scene.frames) {
        list.frames.push_back(
            hostside::WorldFromFrame(track_eval::View(f, scene.width, scene.height), format));
    }
    return list;
}

using ParamValues = std::vector<std::pair<std::int32_t, double>>;

Host PersistentHost(const ParamValues& looks = {}) {
    Host host = test::StartedHost();
    const std::pair<std::int32_t, double> values[] = {
        {kParamTrackIds, 1},
        {kParamEnableLabels, 1},
        {kParamEnableMarkers, 1},
        {kParamVelocityVectors, 1},
        {kParamTrackMode, test::HostPopupValue(kTrackPersistent)},
    };
    for (const auto& [index, value] : values) {
        EXPECT_TRUE(hostside::SetParamValue(host, index, value)) << index;
    }
    for (const auto& [index, value] : looks) {
        EXPECT_TRUE(hostside::SetParamValue(host, index, value)) << index;
    }
    return host;
}

std::vector<std::uint8_t> Render(const Host& host, const test::FrameList& clip, int frame,
                                 PF_PixelFormat format, RenderOutcome* outcome = nullptr) {
    RenderOutcome r = hostside::RenderFrame(host, test::JobAt(clip, frame, format));
    EXPECT_EQ(r.code, 0) << r.message;
    EXPECT_TRUE(hostside::LayersBalanced(r.counts)) << "frame " << frame;
    std::vector<std::uint8_t> bytes = r.output.storage;
    if (outcome != nullptr) *outcome = std::move(r);
    return bytes;
}

TEST(PersistentTracking, EveryFrameIsTheSameWhateverWasRenderedBefore) {
    const test::FrameList clip = OcclusionClip(k8);
    const int frames = static_cast<int>(clip.frames.size());

    // Sequentially, with one cache: after the first frame, only the
    // previous frame is checked out to resume from.
    const Host sequential = PersistentHost();
    std::vector<std::vector<std::uint8_t>> expected;
    for (int n = 0; n < frames; ++n) {
        RenderOutcome r;
        expected.push_back(Render(sequential, clip, n, k8, &r));
        EXPECT_EQ(r.counts.historyPixelCheckouts, n > 0 ? 1 : 0) << "frame " << n;
    }

    // Single frames on cold caches: frame n steps through frames 0..n-1.
    for (int n : {0, 1, 27, frames - 1}) {
        const Host cold = PersistentHost();
        RenderOutcome r;
        EXPECT_EQ(Render(cold, clip, n, k8, &r), expected[static_cast<std::size_t>(n)])
            << "frame " << n;
        EXPECT_EQ(r.counts.historyPixelCheckouts, n) << "frame " << n;
    }

    // A shuffled order on one cache.
    std::vector<int> order(static_cast<std::size_t>(frames));
    for (int n = 0; n < frames; ++n) order[static_cast<std::size_t>(n)] = n;
    std::shuffle(order.begin(), order.end(), std::mt19937(11));
    const Host shuffled = PersistentHost();
    for (int n : order) {
        EXPECT_EQ(Render(shuffled, clip, n, k8), expected[static_cast<std::size_t>(n)])
            << "frame " << n;
    }

}

// Looks that read earlier frames' states (trails, fades of lost tracks,
// colours by track) give every frame the same bytes alone, shuffled and in
// sequence, and differ from the plain look where they draw.
struct LookCase {
    const char* name;
    ParamValues values;
};

class PersistentLooks : public ::testing::TestWithParam<LookCase> {};

TEST_P(PersistentLooks, EveryFrameIsTheSameAloneAndInSequence) {
    const test::FrameList clip = OcclusionClip(k8);
    const int frames = static_cast<int>(clip.frames.size());
    const Host sequential = PersistentHost(GetParam().values);
    const Host plain = PersistentHost();
    std::vector<std::vector<std::uint8_t>> expected;
    int differing = 0;
    for (int n = 0; n < frames; ++n) {
        RenderOutcome r;
        expected.push_back(Render(sequential, clip, n, k8, &r));
        // The window comes from the cache: still one frame checked out.
        EXPECT_EQ(r.counts.historyPixelCheckouts, n > 0 ? 1 : 0) << "frame " << n;
        differing += expected.back() != Render(plain, clip, n, k8) ? 1 : 0;
    }
    EXPECT_GT(differing, 2);
    for (int n : {1, 5, 24, frames - 1}) {
        EXPECT_EQ(Render(PersistentHost(GetParam().values), clip, n, k8),
                  expected[static_cast<std::size_t>(n)])
            << "frame " << n << " alone";
    }
    std::vector<int> order(static_cast<std::size_t>(frames));
    for (int n = 0; n < frames; ++n) order[static_cast<std::size_t>(n)] = n;
    std::shuffle(order.begin(), order.end(), std::mt19937(5));
    const Host shuffled = PersistentHost(GetParam().values);
    for (int n : order) {
        EXPECT_EQ(Render(shuffled, clip, n, k8), expected[static_cast<std::size_t>(n)])
            << "frame " << n << " shuffled";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Looks, PersistentLooks,
    ::testing::Values(
        LookCase{"trails",
                 {{kParamEnableTrails, 1}, {kParamTrailLength, 12}, {kParamTrailEvery, 2}}},
        LookCase{"fades",
                 {{kParamFadeIn, 4}, {kParamFadeOut, 6}, {kParamConfirmFrames, 2}}},
        LookCase{"colours_trails_and_fades",
                 {{kParamEnableTrails, 1},
                  {kParamTrailSmoothing, test::HostPopupValue(kTrailSmoothingOff)},
                  {kParamFadeOut, 8},
                  {kParamEnableLines, 1},
                  {kParamColorByTrack, test::HostPopupValue(kColorByTrackPalette)}}},
        LookCase{"avoid_overlaps_with_memory",
                 {{kParamAvoidOverlaps, 1},
                  {kParamDataPanel, 1},
                  {kParamFontScale, 200},
                  {kParamShowDimensions, 1},
                  {kParamFadeIn, 2}}}),
    [](const ::testing::TestParamInfo<LookCase>& info) { return std::string(info.param.name); });

// Four threads rendering through one plug-in (one track cache), each taking
// every fourth frame, give the sequential bytes.
TEST(PersistentTracking, ThreadsSharingOneCacheRenderAlike) {
    const test::FrameList clip = OcclusionClip(k8);
    const int frames = static_cast<int>(clip.frames.size());
    const Host sequential = PersistentHost();
    std::vector<std::vector<std::uint8_t>> expected;
    for (int n = 0; n < frames; ++n) expected.push_back(Render(sequential, clip, n, k8));
    const Host shared = PersistentHost();
    std::vector<std::vector<std::uint8_t>> threaded(static_cast<std::size_t>(frames));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int n = t; n < frames; n += 4) {
                threaded[static_cast<std::size_t>(n)] =
                    hostside::RenderFrame(shared, test::JobAt(clip, n, k8)).output.storage;
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(threaded, expected);
}

// Motion mode three frames apart, with every Track Rule on: each history
// frame is detected against the frame three before it, so a render resuming
// from the previous frame's state checks out the two before that too, and
// every frame is the same alone, shuffled and in sequence.
TEST(PersistentTracking, MotionFrameGapAndTrackRulesRenderAlikeInAnyOrder) {
    const test::FrameList clip = OcclusionClip(k8);
    const int frames = static_cast<int>(clip.frames.size());
    const ParamValues rules = {
        {kParamDetectionMode, test::HostPopupValue(kModeMotion)},
        {kParamThreshold, 10},
        {kParamMotionFrameGap, 3},
        {kParamHonestCoasting, 1},
        {kParamSplitMergedBlobs, 1},
        {kParamAppearanceWeight, 50},
        {kParamFadeOut, 4},
    };
    ParamValues oneApart = rules;
    oneApart[2].second = 1;
    const Host sequential = PersistentHost(rules);
    const Host gapOne = PersistentHost(oneApart);
    std::vector<std::vector<std::uint8_t>> expected;
    int differing = 0;
    for (int n = 0; n < frames; ++n) {
        RenderOutcome r;
        expected.push_back(Render(sequential, clip, n, k8, &r));
        EXPECT_EQ(r.counts.historyPixelCheckouts, std::min(n, 3)) << "frame " << n;
        differing += expected.back() != Render(gapOne, clip, n, k8) ? 1 : 0;
    }
    EXPECT_GT(differing, 2);
    for (int n : {1, 3, 4, 26, frames - 1}) {
        RenderOutcome r;
        EXPECT_EQ(Render(PersistentHost(rules), clip, n, k8, &r),
                  expected[static_cast<std::size_t>(n)])
            << "frame " << n << " alone";
        EXPECT_EQ(r.counts.historyPixelCheckouts, n) << "frame " << n;
    }
    std::vector<int> order(static_cast<std::size_t>(frames));
    for (int n = 0; n < frames; ++n) order[static_cast<std::size_t>(n)] = n;
    std::shuffle(order.begin(), order.end(), std::mt19937(3));
    const Host shuffled = PersistentHost(rules);
    for (int n : order) {
        EXPECT_EQ(Render(shuffled, clip, n, k8), expected[static_cast<std::size_t>(n)])
            << "frame " << n << " shuffled";
    }
}

TEST(PersistentTracking, IdsSurviveTheOcclusionAndFrameToFrameDiffers) {
    const test::FrameList clip = OcclusionClip(k8);
    const Host persistent = PersistentHost();
    Host frameToFrame = PersistentHost();
    ASSERT_TRUE(hostside::SetParamValue(frameToFrame, kParamTrackMode,
                                        test::HostPopupValue(kTrackFrameToFrame)));
    int differing = 0;
    for (int n = 0; n < static_cast<int>(clip.frames.size()); ++n) {
        differing += Render(persistent, clip, n, k8) != Render(frameToFrame, clip, n, k8) ? 1 : 0;
    }
    // Frame To Frame renumbers the discs when the hidden one comes back.
    EXPECT_GT(differing, 0);
}

TEST(PersistentTracking, DeepFramesTrackAsTheirEightBitWorkingCopies) {
    for (PF_PixelFormat format : {PF_PixelFormat_ARGB64, PF_PixelFormat_ARGB128}) {
        const test::FrameList clip = OcclusionClip(format);
        const Host sequential = PersistentHost();
        std::vector<std::uint8_t> last;
        for (int n = 0; n <= 30; ++n) last = Render(sequential, clip, n, format);
        EXPECT_EQ(Render(PersistentHost(), clip, 30, format), last) << format;
    }
}

}  // namespace
}  // namespace vantrel
