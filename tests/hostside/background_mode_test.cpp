// Detection Mode Background through the plug-in: the learned model is a
// pure function of the clip, so every frame gives the same bytes alone, in
// sequence, shuffled and on four threads, in every pixel format, and with
// persistent tracking stepping the model together with the tracks (also
// when the model's rules read them); a
// sequential render checks out one history frame per frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <thread>
#include <vector>

#include "core/choices.h"
#include "params/param_index.h"
#include "tests/hostside/background_host.h"

namespace vantrel {
namespace {

using hostside::Host;
using hostside::RenderOutcome;
using test::ParamValues;

constexpr int kFrames = 40;  // past two model checkpoints

test::FrameList SquareClip(PF_PixelFormat format) {
    return test::BackgroundSceneClip(kFrames, format);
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

struct ModeCase {
    const char* name;
    PF_PixelFormat format;
    ParamValues values;
};

// Colour Statistics with every rule that reads the tracks, stepped with them.
ParamValues ModelRules() {
    ParamValues values = test::kPersistentTracking;
    values.insert(values.end(),
                  {{kParamBackgroundModel, test::HostPopupValue(kModelColourStatistics)},
                   {kParamSelectiveUpdate, 1},
                   {kParamGainCompensation, 1},
                   {kParamGhostRemoval, 1},
                   {kParamGhostFrames, 2}});
    return values;
}

// Colour Statistics, Gain Compensation and Ghost Removal without tracks.
ParamValues ColourUntracked() {
    return {{kParamBackgroundModel, test::HostPopupValue(kModelColourStatistics)},
            {kParamGainCompensation, 1},
            {kParamGhostRemoval, 1}};
}

class BackgroundModeRenders : public ::testing::TestWithParam<ModeCase> {};

TEST_P(BackgroundModeRenders, EveryFrameIsTheSameAloneInSequenceShuffledAndThreaded) {
    const ModeCase& c = GetParam();
    const test::FrameList clip = SquareClip(c.format);
    const Host sequential = test::BackgroundModeHost(c.values);
    std::vector<std::vector<std::uint8_t>> expected;
    int drawn = 0;
    for (int n = 0; n < kFrames; ++n) {
        RenderOutcome r;
        expected.push_back(Render(sequential, clip, n, c.format, &r));
        // Only the previous frame, to check the cached model against.
        EXPECT_EQ(r.counts.historyPixelCheckouts, n > 0 ? 1 : 0) << "frame " << n;
        drawn += expected.back() != hostside::PackedBytes(clip.frames[n]) ? 1 : 0;
    }
    EXPECT_GE(drawn, kFrames - 1);  // the square is found on every frame but the first

    // Cold single frames learn from frame 0.
    for (int n : {0, 1, 17, kFrames - 1}) {
        const Host cold = test::BackgroundModeHost(c.values);
        RenderOutcome r;
        EXPECT_EQ(Render(cold, clip, n, c.format, &r), expected[static_cast<std::size_t>(n)])
            << "frame " << n << " alone";
        EXPECT_EQ(r.counts.historyPixelCheckouts, n) << "frame " << n;
    }

    // Shuffled on one cache: a seek resumes from a checkpoint.
    std::vector<int> order(kFrames);
    for (int n = 0; n < kFrames; ++n) order[static_cast<std::size_t>(n)] = n;
    std::shuffle(order.begin(), order.end(), std::mt19937(7));
    const Host shuffled = test::BackgroundModeHost(c.values);
    for (int n : order) {
        EXPECT_EQ(Render(shuffled, clip, n, c.format), expected[static_cast<std::size_t>(n)])
            << "frame " << n << " shuffled";
    }

    // Four threads sharing one plug-in, each taking every fourth frame.
    const Host shared = test::BackgroundModeHost(c.values);
    std::vector<std::vector<std::uint8_t>> threaded(kFrames);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int n = t; n < kFrames; n += 4) {
                threaded[static_cast<std::size_t>(n)] =
                    hostside::RenderFrame(shared, test::JobAt(clip, n, c.format)).output.storage;
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (int n = 0; n < kFrames; ++n) {
        EXPECT_EQ(threaded[static_cast<std::size_t>(n)], expected[static_cast<std::size_t>(n)])
            << "frame " << n << " threaded";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Formats, BackgroundModeRenders,
    ::testing::Values(
        ModeCase{"bytes", PF_PixelFormat_ARGB32, {}}, ModeCase{"deep16", PF_PixelFormat_ARGB64, {}},
        ModeCase{"float", PF_PixelFormat_ARGB128, {}},
        ModeCase{"persistent_bytes", PF_PixelFormat_ARGB32, test::kPersistentTracking},
        ModeCase{"persistent_float", PF_PixelFormat_ARGB128, test::kPersistentTracking},
        ModeCase{"model_rules_bytes", PF_PixelFormat_ARGB32, ModelRules()},
        ModeCase{"model_rules_deep16", PF_PixelFormat_ARGB64, ModelRules()},
        ModeCase{"colour_untracked_float", PF_PixelFormat_ARGB128, ColourUntracked()}),
    [](const ::testing::TestParamInfo<ModeCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vantrel
