// vantrel mattes read by Blender's own Cryptomatte node (the compositor's,
// image source, picked by name): every track's matte is exactly 1 on its
// pixels and 0 elsewhere, on every frame. Blender is large and not among the
// packages the project installs: the test runs where it is installed and is
// skipped with a message otherwise.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "detect/track_file.h"
#include "tests/vantrel/synthetic_clips.h"
#include "tests/vantrel/vantrel_run.h"

namespace vantrel::test {
namespace {

TEST(BlenderMattes, CryptomatteNodeGivesExactMattes) {
    if (std::string(VANTREL_BLENDER).empty()) GTEST_SKIP() << "Blender is not installed";
    constexpr int kWidth = 95, kHeight = 59;
    const std::vector<std::vector<Square>> squares = LifecycleSquares(3);
    const std::string folder = FreshFolder("mattes_blender");
    WriteSquareFrames(folder, kWidth, kHeight, squares);
    const std::vector<std::string> look{"--set", "Detection Quality=Extreme", "--set",
                                        "Min Blob Area=4", "--set", "Confirm Frames=2"};
    for (const char* command : {"track", "mattes"}) {
        std::vector<std::string> args{command, "f%d.png"};
        if (std::string(command) == "track") {
            args.insert(args.end(), {"-o", "clip.tracks"});
        } else {
            args.insert(args.end(), {"m.%04d.exr", "--quiet"});
        }
        args.insert(args.end(), look.begin(), look.end());
        const RunResult run = RunVantrel(args, folder);
        ASSERT_EQ(run.code, 0) << run.err;
    }
    TrackFileHeader header;
    std::vector<TrackFrame> states;
    ASSERT_EQ(ReadTrackFile(ReadText(folder + "/clip.tracks"), header, states), "");
    nlohmann::json frames = nlohmann::json::array();
    int named = 0;
    for (std::size_t n = 0; n < squares.size(); ++n) {
        nlohmann::json objects = nlohmann::json::object();
        for (const Track& t : states[n].tracks) {
            if (t.status != TrackStatus::kConfirmed || t.blob < 0) continue;
            for (const Square& q : squares[n]) {
                if (!q.Contains(t.cx, t.cy)) continue;
                char name[32];
                std::snprintf(name, sizeof name, "track%02d", t.id);
                objects[name]["squares"] = {{q.x0, q.y0, q.x1, q.y1}};
                ++named;
            }
        }
        char file[32];
        std::snprintf(file, sizeof file, "m.%04d.exr", static_cast<int>(n));
        frames.push_back(
            {{"file", file}, {"width", kWidth}, {"height", kHeight}, {"objects", objects}});
    }
    ASSERT_GT(named, 20);
    WriteText(folder + "/expected.json",
              nlohmann::json{{"layer", "CryptoObject"}, {"frames", frames}}.dump());
    RunLimits limits;
    limits.program = VANTREL_BLENDER;
    limits.seconds = 120.0;
    const RunResult run = RunVantrelLimited(
        {"-b", "--factory-startup", "--python-exit-code", "2", "-P", VANTREL_BLENDER_SCRIPT, "--",
         "expected.json"},
        folder, limits);
    EXPECT_EQ(run.code, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("blender_mattes: 12 frames"), std::string::npos) << run.out << run.err;
}

}  // namespace
}  // namespace vantrel::test
