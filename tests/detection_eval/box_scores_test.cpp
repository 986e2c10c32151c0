// Box pairing of the benchmark's scores: the overlap limit, ignore regions,
// scored frames, and the files both formats are read from.
#include "tools/track_eval/box_scores.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace vantrel::track_eval {
namespace {

Box B(std::int32_t id, float x0, float y0, float x1, float y1) {
    Box b;
    b.id = id;
    b.x0 = x0;
    b.y0 = y0;
    b.x1 = x1;
    b.y1 = y1;
    return b;
}

struct OverlapCase {
    float x0;    // the hypothesis spans [x0, x0 + 10] x [0, 10]
    bool pairs;  // against the true box [0, 10] x [0, 10]
};

TEST(BoxScores, PairsAtThirtyPercentOverlap) {
    // Shifted by 5: 50 / 150 = 0.33, pairs; by 6: 40 / 160 = 0.25, does not.
    for (const OverlapCase c : {OverlapCase{0.0f, true}, OverlapCase{5.0f, true},
                                OverlapCase{6.0f, false}, OverlapCase{20.0f, false}}) {
        Truth truth;
        truth[0].objects = {B(1, 0, 0, 10, 10)};
        Hypotheses hyp;
        hyp[0] = {B(7, c.x0, 0, c.x0 + 10, 10)};
        const BoxScores s = ScoreBoxes(truth, hyp);
        EXPECT_EQ(s.mot.misses, c.pairs ? 0 : 1) << c.x0;
        EXPECT_EQ(s.mot.falsePositives, c.pairs ? 0 : 1) << c.x0;
        EXPECT_DOUBLE_EQ(s.precision, c.pairs ? 1.0 : 0.0) << c.x0;
    }
}

TEST(BoxScores, IgnoreRegionsAndUnscoredFrames) {
    Truth truth;
    truth[0].objects = {B(1, 0, 0, 10, 10)};
    truth[0].ignore = {B(0, 50, 50, 70, 70)};
    truth[5].objects = {B(1, 20, 0, 30, 10)};
    Hypotheses hyp;
    // Frame 0: the object, one box inside the ignore region (not counted),
    // one outside it (a false positive). Frame 3 is not scored at all.
    hyp[0] = {B(4, 0, 0, 10, 10), B(5, 55, 55, 65, 65), B(6, 100, 100, 110, 110)};
    hyp[3] = {B(9, 0, 0, 300, 300)};
    hyp[5] = {B(8, 20, 0, 30, 10)};
    const BoxScores s = ScoreBoxes(truth, hyp);
    EXPECT_EQ(s.mot.trueObjects, 2);
    EXPECT_EQ(s.mot.hypotheses, 3);
    EXPECT_EQ(s.mot.falsePositives, 1);
    EXPECT_EQ(s.mot.misses, 0);
    EXPECT_EQ(s.mot.idSwitches, 1);  // object 1: track 4, then track 8
    EXPECT_DOUBLE_EQ(s.recall, 1.0);
    EXPECT_NEAR(s.mot.mota, 0.0, 1e-12);  // 1 - (0 + 1 + 1) / 2
}

TEST(BoxScores, ReadsBothFormatsAndReportsBadFiles) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path();
    const std::string truthPath = (dir / "box_scores_test_truth.json").string();
    const std::string hypPath = (dir / "box_scores_test_hyp.json").string();
    std::ofstream(truthPath) << R"({"frames":{"2":{"objects":[{"id":3,"box":[1,2,11,12]}],)"
                             << R"("ignore":[[40,40,60,60]]},"4":{"objects":[]}}})";
    std::ofstream(hypPath) << R"({"frames":{"2":[[9,1,2,11,12]]}})";
    std::string error;
    const Truth truth = ReadTruth(truthPath, &error);
    ASSERT_TRUE(error.empty()) << error;
    ASSERT_EQ(truth.size(), 2u);
    ASSERT_EQ(truth.at(2).objects.size(), 1u);
    EXPECT_EQ(truth.at(2).objects[0].id, 3);
    EXPECT_EQ(truth.at(2).objects[0].y1, 12.0f);
    EXPECT_EQ(truth.at(2).ignore.size(), 1u);
    const Hypotheses hyp = ReadHypotheses(hypPath, &error);
    ASSERT_TRUE(error.empty()) << error;
    EXPECT_EQ(ScoreBoxes(truth, hyp).mot.mota, 1.0);
    // Written and read back, the hypotheses are the same boxes.
    std::ofstream(hypPath) << HypothesesJson(hyp);
    const Hypotheses again = ReadHypotheses(hypPath, &error);
    ASSERT_TRUE(error.empty()) << error;
    ASSERT_EQ(again.at(2).size(), 1u);
    EXPECT_EQ(again.at(2)[0].id, 9);
    EXPECT_EQ(again.at(2)[0].x1, 11.0f);

    std::ofstream(hypPath) << R"({"frames":{"2":[[9,1,2]]}})";
    EXPECT_TRUE(ReadHypotheses(hypPath, &error).empty());
    EXPECT_FALSE(error.empty());
    ReadTruth((dir / "box_scores_test_missing.json").string(), &error);
    EXPECT_NE(error.find("cannot read"), std::string::npos);
    std::remove(truthPath.c_str());
    std::remove(hypPath.c_str());
}

}  // namespace
}  // namespace vantrel::track_eval
