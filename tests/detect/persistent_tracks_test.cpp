// Persistent tracking: the behaviours its users rely on, on small blob
// lists, and the tracking measures on the ground-truth scenes.
#include "detect/persistent_tracks.h"

#include <gtest/gtest.h>

#include "detect/label_lookup.h"
#include "tools/track_eval/track_runs.h"
#include "tests/support/blob_builders.h"

namespace vantrel {
namespace {

// A square blob of side 2 * half centred on (x, y).
Blob At(float x, float y, std::int32_t half = 5) {
    return test::SquareBlob(0, x, y, 2 * half);
}

// Runs the tracker over a list of frames and returns the shown ids per frame
// (in blob-list order of each frame: -1 for a blob not shown).
std::vector<std::vector<std::int32_t>> Ids(const std::vector<std::vector<Blob>>& frames,
                                           const TrackerSettings& settings) {
    std::vector<std::vector<std::int32_t>> ids;
    TrackFrame state;
    for (const std::vector<Blob>& blobs : frames) {
        state = StepTracks(state, blobs, 400, 300, settings);
        std::vector<std::int32_t> shown(blobs.size(), -1);
        for (const Track& t : state.tracks) {
            if (t.status == TrackStatus::kConfirmed && t.blob >= 0) {
                shown[static_cast<std::size_t>(t.blob)] = t.id;
            }
        }
        ids.push_back(shown);
    }
    return ids;
}

TEST(PersistentTracks, IdsFollowPositionsNotListOrder) {
    TrackerSettings s;
    s.confirmFrames = 1;
    // The two blobs swap places in the list; each keeps its id.
    const auto ids = Ids({{At(50, 50), At(200, 50)}, {At(201, 50), At(51, 50)}}, s);
    EXPECT_EQ(ids[0], (std::vector<std::int32_t>{0, 1}));
    EXPECT_EQ(ids[1], (std::vector<std::int32_t>{1, 0}));
}

TEST(PersistentTracks, ConfirmLoseReviveAndNeverReuse) {
    TrackerSettings s;
    s.confirmFrames = 2;
    s.lostFrames = 2;
    const auto ids = Ids(
        {
            {At(50, 50)},  // seen once: not shown yet
            {At(52, 50)},  // confirmed: id 0
            {},            // lost, coasting
            {At(56, 50)},  // revived with its own id
            {},
            {},
            {},  // lost for longer than Lost Frames: ends
            {At(64, 50)},
            {At(66, 50)}  // a new track: a new id
        },
        s);
    EXPECT_EQ(ids[0], (std::vector<std::int32_t>{-1}));
    EXPECT_EQ(ids[1], (std::vector<std::int32_t>{0}));
    EXPECT_EQ(ids[3], (std::vector<std::int32_t>{0}));
    EXPECT_EQ(ids[7], (std::vector<std::int32_t>{-1}));
    EXPECT_EQ(ids[8], (std::vector<std::int32_t>{1}));
}

TEST(PersistentTracks, BornOnlyAfterTheClipsFirstFrame) {
    TrackerSettings s;
    s.confirmFrames = 2;
    TrackFrame state = StepTracks(TrackFrame{}, {At(50, 50)}, 400, 300, s);
    state = StepTracks(state, {At(51, 50), At(200, 50)}, 400, 300, s);  // the first confirmed
    ASSERT_EQ(state.tracks.size(), 2u);
    EXPECT_EQ(state.tracks[0].newborn, 0);
    state = StepTracks(state, {At(52, 50), At(201, 50)}, 400, 300, s);  // the second confirmed
    EXPECT_EQ(state.tracks[0].newborn, 0);
    EXPECT_EQ(state.tracks[1].newborn, 1);
    EXPECT_EQ(state.tracks[1].id, 1);
}

TEST(PersistentTracks, GateAndPredictionDecideWhatMatches) {
    TrackerSettings s;
    s.confirmFrames = 1;
    s.maxMovePercent = 10.0f;  // 50 pixels of the 500-pixel diagonal
    // A blob 60 pixels away is another object; at 30 pixels it is the same.
    EXPECT_EQ(Ids({{At(50, 50)}, {At(110, 50)}}, s)[1], (std::vector<std::int32_t>{1}));
    EXPECT_EQ(Ids({{At(50, 50)}, {At(80, 50)}}, s)[1], (std::vector<std::int32_t>{0}));
    // At 40 pixels a frame, close to the gate, the prediction keeps one id.
    const std::vector<std::vector<Blob>> fast = {
        {At(20, 50)}, {At(60, 50)}, {At(100, 50)}, {At(140, 50)}, {At(180, 50)}};
    for (const auto& frame : Ids(fast, s)) EXPECT_EQ(frame, (std::vector<std::int32_t>{0}));
}

TEST(PersistentTracks, ApplyDropsUnshownBlobsAndKeepsTheLabelMapNamingThem) {
    TrackerSettings s;
    s.confirmFrames = 2;
    DetectionResult d;
    d.blobs = {At(50, 50), At(200, 50)};
    d.blobs[0].id = 0;
    d.blobs[1].id = 1;
    d.mapWidth = 2;
    d.mapHeight = 1;
    d.labelMap = {1, 2};
    TrackFrame state = StepTracks(TrackFrame{}, {At(50, 50)}, 400, 300, s);
    state = StepTracks(state, d.blobs, 400, 300, s);
    ApplyTracks(state, d);
    ASSERT_EQ(d.blobs.size(), 1u);  // the second blob's track is not confirmed yet
    EXPECT_EQ(d.blobs[0].id, 0);
    EXPECT_EQ(d.blobs[0].newborn, 0);  // first seen on the clip's first frame: not born
    EXPECT_EQ(d.labelMap, (std::vector<std::int32_t>{1, 2}));  // left as detection made it
    EXPECT_TRUE(LabelMapOwnsPixel(d, d.blobs[0], 0, 0));
    EXPECT_FALSE(LabelMapOwnsPixel(d, d.blobs[0], 1, 0));  // the dropped blob's cell
}

// The measures on the ground-truth scenes (docs/tracking.md has the table).
TEST(PersistentTracks, MeetsItsTargetsOnTheGroundTruthScenes) {
    struct Target {
        const char* scene;
        double minIdf1;
        std::int64_t maxSwitches;
    };
    const Target targets[] = {
        {"size swap", 1.0, 0}, {"occlusion", 1.0, 0}, {"fast", 1.0, 0},
        {"crossing", 0.95, 0}, {"sixty", 0.98, 60},   {"flicker", 0.8, 10},
    };
    std::vector<track_eval::Scene> scenes = track_eval::MakeTrackScenes();
    const RenderSettings detection = track_eval::SceneDetectionSettings();
    for (const Target& target : targets) {
        track_eval::Scene* scene = nullptr;
        for (track_eval::Scene& s : scenes) {
            if (s.name == target.scene) scene = &s;
        }
        ASSERT_NE(scene, nullptr) << target.scene;
        TrackerSettings tracker;
        tracker.confirmFrames = scene->confirmFrames;
        const track_eval::MotResult r = track_eval::EvaluateTracking(
            track_eval::RunPersistent(*scene, detection, tracker), scene->matchRadius);
        EXPECT_GE(r.idf1, target.minIdf1) << target.scene;
        EXPECT_LE(r.idSwitches, target.maxSwitches) << target.scene;
    }
}

}  // namespace
}  // namespace vantrel
