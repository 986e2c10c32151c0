// vantrel suggest: the label-free measures on hand-made blob lists (each
// garbage a user would name, and a steady clip), and the command ranking
// presets of one's own on a small clip and saving the winner.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/vantrel/synthetic_clips.h"
#include "tests/vantrel/vantrel_run.h"
#include "vantrel/analysis/suggest.h"

namespace vantrel::test {
namespace {

using cli::ClipMeasures;
using cli::MeasureClip;
using cli::ScoreClip;

Blob BoxAt(std::int32_t id, float cx, float cy, std::int32_t half = 5) {
    Blob b;
    b.id = id;
    b.cx = cx;
    b.cy = cy;
    b.x0 = static_cast<std::int32_t>(cx) - half;
    b.y0 = static_cast<std::int32_t>(cy) - half;
    b.x1 = static_cast<std::int32_t>(cx) + half;
    b.y1 = static_cast<std::int32_t>(cy) + half;
    return b;
}

// 100 frames of a 200 x 100 clip made by `frame(n)`.
template <typename F>
std::vector<std::vector<Blob>> ClipOf(F frame) {
    std::vector<std::vector<Blob>> frames;
    for (int n = 0; n < 100; ++n) frames.push_back(frame(n));
    return frames;
}

TEST(SuggestScore, EachKindOfGarbageCostsAndSaysSo) {
    const auto steady = ClipOf([](int n) {
        return std::vector<Blob>{BoxAt(0, 20.0f + n, 30.0f), BoxAt(1, 150.0f - n, 60.0f)};
    });
    const auto frameSized = ClipOf([](int n) {
        return std::vector<Blob>{BoxAt(0, 100.0f, 50.0f, 48), BoxAt(1, 20.0f + n, 30.0f)};
    });
    const auto empty = ClipOf([](int n) {
        return n % 5 == 0 ? std::vector<Blob>{BoxAt(0, 20.0f + n, 30.0f)} : std::vector<Blob>{};
    });
    const auto flicker = ClipOf([](int n) {  // a new id every other frame, each seen twice
        return std::vector<Blob>{BoxAt(n / 2, 20.0f + n, 30.0f)};
    });
    const auto still = ClipOf([](int) {
        return std::vector<Blob>{BoxAt(0, 30.0f, 30.0f), BoxAt(1, 90.0f, 30.0f)};
    });
    const struct {
        const std::vector<std::vector<Blob>>* frames;
        const char* says;
        double atMost;
    } cases[] = {
        {&frameSized, "a frame-sized blob on 100 % of frames", 0.01},
        {&empty, "nothing found on 80 % of frames where something moves", 0.25},
        {&flicker, "ids last under 5 frames", 0.05},
        {&still, "never move", 0.55},
    };
    const auto best = ScoreClip(MeasureClip(steady, 200, 100));
    EXPECT_GT(best.score, 0.95);
    EXPECT_EQ(best.reason, "steady: 2.0 blobs a frame, ids last 100 frames (median)");
    for (const auto& c : cases) {
        const ClipMeasures m = MeasureClip(*c.frames, 200, 100);
        const auto score = ScoreClip(m);
        EXPECT_LE(score.score, c.atMost) << c.says;
        EXPECT_LT(score.score, best.score) << c.says;
        EXPECT_NE(score.reason.find(c.says), std::string::npos) << score.reason;
    }
    EXPECT_EQ(ScoreClip(MeasureClip({{}, {}}, 200, 100)).reason, "finds nothing to track");
    EXPECT_EQ(ScoreClip(ClipMeasures{}).score, 0.0);
}

TEST(SuggestScore, MotionAgreementIsTheF1AgainstWhatMoves) {
    const auto moving = ClipOf([](int n) { return std::vector<Blob>{BoxAt(0, 20.0f + n, 30.0f)}; });
    const auto same = moving;
    const auto elsewhere =
        ClipOf([](int n) { return std::vector<Blob>{BoxAt(3, 180.0f - n, 80.0f)}; });
    const auto half = ClipOf([](int n) {  // the mover and a still piece of background
        return std::vector<Blob>{BoxAt(0, 20.0f + n, 30.0f), BoxAt(1, 180.0f, 80.0f)};
    });
    const auto nothingMoves = ClipOf([](int) { return std::vector<Blob>{}; });
    EXPECT_DOUBLE_EQ(cli::MotionAgreement(same, moving), 1.0);
    EXPECT_DOUBLE_EQ(cli::MotionAgreement(elsewhere, moving), 0.0);
    EXPECT_NEAR(cli::MotionAgreement(half, moving), 2.0 * 0.5 / 1.5, 1e-12);
    EXPECT_DOUBLE_EQ(cli::MotionAgreement(half, nothingMoves), -1.0);
    // A frame with nothing found counts as empty only where something moves.
    const auto sometimes = ClipOf([](int n) {
        return n < 50 ? std::vector<Blob>{} : std::vector<Blob>{BoxAt(0, 20.0f + n, 30.0f)};
    });
    EXPECT_EQ(MeasureClip(sometimes, 200, 100).empty, 50);
    EXPECT_EQ(MeasureClip(sometimes, 200, 100, &sometimes).empty, 0);
    EXPECT_EQ(MeasureClip(sometimes, 200, 100, &moving).empty, 50);
    // It weighs into the score, and says so when it costs most.
    ClipMeasures m = MeasureClip(elsewhere, 200, 100);
    const double without = ScoreClip(m).score;
    m.motionAgreement = 0.0;
    const auto scored = ScoreClip(m);
    EXPECT_NEAR(scored.score, 0.2 * without, 1e-9);
    EXPECT_NE(scored.reason.find("agrees with what moves in the clip on 0 %"), std::string::npos)
        << scored.reason;
}

TEST(SuggestCommand, RanksThePresetsAndSavesTheWinner) {
    const std::string folder = FreshFolder("suggest_command");
    WriteOcclusionFrames(folder, 12);
    const std::string own = folder + "/config/vantrel/presets";
    std::filesystem::create_directories(own);
    // One preset that finds the squares, one that cuts the whole frame.
    WriteText(own + "/finds.json",
              "{\"description\": \"finds the squares\", \"Detection/Detection Quality\": "
              "\"Extreme\", \"Detection/Min Blob Area\": 4}");
    WriteText(own + "/whole.json",
              "{\"Detection/Detection Mode\": \"Luma Dark\", \"Detection/Threshold\": 50, "
              "\"Detection/Max Blob Area\": 100000}");
    RunLimits limits;
    limits.env = {{"XDG_CONFIG_HOME", folder + "/config"}};
    const RunResult run = RunVantrelLimited(
        {"suggest", "f%d.png", "--only", "whole,finds", "--write", "picked", "-q"}, folder, limits);
    ASSERT_EQ(run.code, 0) << run.err;
    const std::size_t first = run.out.find(" 1. finds ");
    const std::size_t second = run.out.find(" 2. whole ");
    ASSERT_NE(first, std::string::npos) << run.out;
    ASSERT_NE(second, std::string::npos) << run.out;
    EXPECT_NE(run.out.find("frame-sized", second), std::string::npos) << run.out;
    const nlohmann::json saved = nlohmann::json::parse(ReadText(own + "/picked.json"));
    EXPECT_EQ(saved["Detection/Min Blob Area"], 4);
    EXPECT_NE(saved["description"].get<std::string>().find("from finds"), std::string::npos);
    // The saved preset loads by name; a second --write refuses to replace it.
    const RunResult again = RunVantrelLimited(
        {"suggest", "f%d.png", "--only", "finds", "--write", "picked", "-q"}, folder, limits);
    EXPECT_NE(again.code, 0);
    const RunResult uses = RunVantrelLimited({"blobs", "f%d.png", "--preset", "picked"}, folder,
                                             limits);
    EXPECT_EQ(uses.code, 0) << uses.err;
    const RunResult unknown =
        RunVantrelLimited({"suggest", "f%d.png", "--only", "nosuch"}, folder, limits);
    EXPECT_EQ(unknown.code, 2);
    EXPECT_NE(unknown.err.find("nosuch"), std::string::npos) << unknown.err;
}

}  // namespace
}  // namespace vantrel::test
