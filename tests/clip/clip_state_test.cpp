// The forward step of a clip: the states a front end carries from frame to
// frame, stepped the two ways front ends step them (history frames that are
// not drawn, and frames the pipeline draws), must agree state for state;
// the window keeps what the pipeline reads; and the background a frame is
// detected against follows the plate-or-learnt rule.
#include "clip/clip_state.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "detect/track_file.h"
#include "pipeline/frame_pipeline.h"
#include "tests/support/test_scene.h"

namespace vantrel {
namespace {

using test::MakeTestScene;
using test::OwnedFrame;

// Steps two ClipStates along the same generated frames and compares them after each one:
// StepTracksThrough then LearnThrough on the first, RunFramePipeline then ClipStateThrough on the
// second. Both start empty and are carried forward, so frames have to be fed in order, and a
// difference at one frame can spread to later ones. The other tests build small states by hand to
// check which background model DetectionBackground picks and which part of the stored window
// PipelineWindow hands out.
std::vector<OwnedFrame> Clip(int frames) {
    std::vector<OwnedFrame> clip;
    for (int n = 0; n < frames; ++n) clip.push_back(MakeTestScene(160, 120, n));
    return clip;
}

// Turns a state into text so two can be compared with one string check; the frame number is fixed
// at 0, so only the state itself can make two lines differ.
std::string LineOf(const TrackFrame& state) {
    return WriteTrackFrameLine(0, state);
}

TEST(ClipState, HistoryStepsAndDrawnFramesMakeTheSameStates) {
    RenderSettings settings;
    settings.trackIds = true;
    settings.trackMode = kTrackPersistent;
    settings.enableTrails = true;
    // Shorter than the 8-frame clip, so the window has to drop old states during the run; this is
    // the 3 that bounds the window size below.
    settings.trailLength = 3;
    for (const std::int32_t mode : {kModeLumaBright, kModeMotion, kModeBackground}) {
        settings.detectionMode = mode;
        const std::vector<OwnedFrame> clip = Clip(8);
        ClipState stepped;  // as the plug-in steps history frames
        ClipState drawn;    // as a front end steps the frames the pipeline draws
        for (std::size_t n = 0; n < clip.size(); ++n) {
            const FrameNeeds needs =
                NeedsOfFrame(settings, ClipTime{static_cast<std::int32_t>(n), 1}, false);
            const FrameBuffer* previous = n > 0 ? &clip[n - 1].view : nullptr;
            // Picked before LearnThrough runs, so a frame is detected against what earlier frames
            // taught and not against itself; on frame 0 there is no learnt model yet.
            const BackgroundModel* background = DetectionBackground(stepped, needs, nullptr);
            StepTracksThrough(stepped, clip[n].view, previous, settings, background,
                              StatesKept(needs));
            if (needs.learnsBackground) LearnThrough(stepped, clip[n].view, settings);

            // The pipeline gets a copy, because clip[n] is still needed untouched for the pixel
            // comparison, for learning, and as the previous frame of n + 1.
            OwnedFrame frame = clip[n];
            // These are pointers into drawn.window, so they must be used before drawn is
            // reassigned further down.
            const std::vector<const TrackFrame*> window = PipelineWindow(drawn, needs);
            TrackFrame state;
            RunFramePipeline(frame.view, previous, nullptr, settings, TrackHistory{window},
                             DetectionBackground(drawn, needs, nullptr),
                             FrameOutputs{&state, nullptr, true});
            EXPECT_EQ(frame.pixels, clip[n].pixels) << "detect-only leaves the frame as it is";
            drawn = ClipStateThrough(drawn, std::move(state), clip[n].view, settings, needs);

            // Asserted rather than expected, since the loop below indexes both windows by the size
            // of one.
            ASSERT_EQ(stepped.window.size(), drawn.window.size()) << mode << " " << n;
            ASSERT_LE(drawn.window.size(), 3u);
            for (std::size_t i = 0; i < drawn.window.size(); ++i) {
                EXPECT_EQ(LineOf(stepped.window[i]), LineOf(drawn.window[i])) << mode << " " << n;
            }
            EXPECT_EQ(stepped.learnt, drawn.learnt) << mode << " " << n;
        }
        // Two states that never advanced would also compare equal; this shows that tracking really
        // stepped.
        EXPECT_GT(drawn.window.back().steps, 0);
    }
}

TEST(ClipState, BackgroundIsThePlateElseTheLearntModel) {
    RenderSettings settings;
    settings.detectionMode = kModeBackground;
    const OwnedFrame frame = MakeTestScene();
    ClipState before;
    BackgroundModel plate = PlateBackground(frame.view, 160, 120, settings);
    const FrameNeeds learning = NeedsOfFrame(settings, ClipTime{3, 1}, false);
    const FrameNeeds plated = NeedsOfFrame(settings, ClipTime{3, 1}, true);
    EXPECT_EQ(DetectionBackground(before, learning, nullptr), nullptr);  // nothing learnt yet
    LearnThrough(before, frame.view, settings);
    // Compares addresses: the caller gets the model inside the state, not a copy, so the state
    // must outlive the pointer.
    EXPECT_EQ(DetectionBackground(before, learning, nullptr), &before.learnt);
    EXPECT_EQ(DetectionBackground(before, plated, &plate), &plate);
    // Default settings do not detect against a background, so the result is null although the
    // state still holds a learnt model.
    RenderSettings brightness;
    EXPECT_EQ(DetectionBackground(before, NeedsOfFrame(brightness, ClipTime{3, 1}, false), nullptr),
              nullptr);
}

TEST(ClipState, TheWindowKeepsTheStatesThePipelineReads) {
    ClipState state;
    // Ten pushes with a limit of 4 leave the states with steps 7, 8, 9 and 10, oldest first.
    for (std::int32_t n = 0; n < 10; ++n) {
        TrackFrame frame;
        frame.steps = n + 1;
        PushTrackState(state, std::move(frame), 4);
    }
    ASSERT_EQ(state.window.size(), 4u);
    EXPECT_EQ(state.window.front().steps, 7);
    EXPECT_EQ(state.window.back().steps, 10);
    FrameNeeds needs;
    needs.persistent = true;
    // Fewer than the four stored, so only the newest two (steps 9 and 10) are handed out, still
    // oldest first.
    needs.trackWindow = 2;
    const std::vector<const TrackFrame*> window = PipelineWindow(state, needs);
    ASSERT_EQ(window.size(), 2u);
    EXPECT_EQ(window[0]->steps, 9);
    EXPECT_EQ(window[1], &state.window.back());
    // The stored states stay where they are; without persistent tracking the pipeline is simply
    // given none.
    needs.persistent = false;
    EXPECT_TRUE(PipelineWindow(state, needs).empty());
}

}  // namespace
}  // namespace vantrel
