// The patrol preset on real footage: Debian's opencv-doc ships a clip of
// people walking past a crossing (vtest.avi). Where it is installed, the
// people boxed by hand on its sampled frames (tools/detection_eval/
// vtest_people.json) are matched to the boxes `vantrel blobs` reports, by
// the rule docs/detection.md gives: each box's centre inside the other and
// an intersection of at least a quarter of the union.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/vantrel/vantrel_run.h"

namespace vantrel::test {
namespace {

const char* const kClip = "/usr/share/doc/opencv-doc/examples/data/vtest.avi";

using Box = std::array<double, 4>;  // x0, y0, x1, y1

bool CentreInside(const Box& a, const Box& b) {
    const double x = (a[0] + a[2]) / 2.0;
    const double y = (a[1] + a[3]) / 2.0;
    return b[0] <= x && x <= b[2] && b[1] <= y && y <= b[3];
}

double Area(const Box& b) {
    return std::max(0.0, b[2] - b[0]) * std::max(0.0, b[3] - b[1]);
}

bool Matches(const Box& detected, const Box& person) {
    const Box common{std::max(detected[0], person[0]), std::max(detected[1], person[1]),
                     std::min(detected[2], person[2]), std::min(detected[3], person[3])};
    const double shared = Area(common);
    const double joined = Area(detected) + Area(person) - shared;
    return CentreInside(detected, person) && CentreInside(person, detected) &&
           shared >= 0.25 * joined;
}

std::vector<Box> Boxes(const nlohmann::json& list) {
    std::vector<Box> boxes;
    for (const auto& b : list) boxes.push_back({b[0], b[1], b[2], b[3]});
    return boxes;
}

// Frames 20, 40, 60, 80 and 100 (30 people, several walking in pairs that
// one blob covers): two in three found with exactly one box, at most one
// spurious box a frame, and no box of the background (every box under 5 %
// of the frame). Measured: 23 of 30, 1 spurious box in all.
TEST(VantrelFootage, PatrolBoxesThePeopleOfTheSampleClip) {
    if (!FileExists(kClip)) {
        GTEST_SKIP() << kClip << " is missing: install Debian's opencv-doc to run this test";
    }
    const nlohmann::json truth = nlohmann::json::parse(
        ReadText(std::string(VANTREL_DETECTION_EVAL_DIR) + "/vtest_people.json"))["frames"];
    const std::string folder = FreshFolder("footage_patrol");
    const RunResult run =
        RunVantrel({"blobs", kClip, "--frames", "0:100", "--format", "json", "--preset",
                    std::string(VANTREL_PRESETS_DIR) + "/patrol.json"},
                   folder);
    ASSERT_EQ(run.code, 0) << run.err;
    const nlohmann::json frames = nlohmann::json::parse(run.out)["frames"];
    ASSERT_EQ(frames.size(), 101u);

    int people = 0, foundOnce = 0, spurious = 0;
    for (const int index : {20, 40, 60, 80, 100}) {
        const nlohmann::json& frame = frames[static_cast<std::size_t>(index)];
        ASSERT_EQ(frame["frame"], index);
        std::vector<Box> detected;
        for (const auto& b : frame["blobs"])
            detected.push_back({b["x0"], b["y0"], b["x1"], b["y1"]});
        const nlohmann::json& annotated = truth[std::to_string(index)];
        const std::vector<Box> persons = Boxes(annotated["objects"]);
        const std::vector<Box> ignored = Boxes(annotated.value("ignore", nlohmann::json::array()));
        const double frameArea =
            static_cast<double>(frame["width"]) * static_cast<double>(frame["height"]);
        for (const Box& d : detected) {
            EXPECT_LT(Area(d), 0.05 * frameArea) << "frame " << index << ": a background-sized box";
            const bool onPerson = std::any_of(persons.begin(), persons.end(),
                                              [&](const Box& p) { return Matches(d, p); });
            const bool inIgnored = std::any_of(ignored.begin(), ignored.end(),
                                               [&](const Box& r) { return CentreInside(d, r); });
            spurious += !onPerson && !inIgnored;
        }
        for (const Box& p : persons) {
            foundOnce += std::count_if(detected.begin(), detected.end(),
                                       [&](const Box& d) { return Matches(d, p); }) == 1;
        }
        people += static_cast<int>(persons.size());
    }
    EXPECT_EQ(people, 30);
    EXPECT_GE(3 * foundOnce, 2 * people) << foundOnce << " of " << people << " found once";
    EXPECT_LE(spurious, 5);
}

}  // namespace
}  // namespace vantrel::test
