// vantrel mattes end to end: the files it writes are read back by a Python
// script through OpenImageIO's own binding (check_mattes.py), which
// recomputes every id with its own MurmurHash3 and compares each track's
// pixels with the pixels the test expects: the synthetic squares' own
// pixels (named after the track file's tracks), or the areas vantrel blobs
// reports for the demo.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "detect/track_file.h"
#include "tests/vantrel/synthetic_clips.h"
#include "tests/vantrel/vantrel_run.h"

namespace vantrel::test {
namespace {

RunResult CheckMattes(const std::string& folder, const nlohmann::json& expected) {
    WriteText(folder + "/expected.json", expected.dump());
    return RunVantrel({VANTREL_CHECK_MATTES_SCRIPT, "expected.json"}, folder, VANTREL_PYTHON);
}

std::string MatteFile(int n) {
    char name[32];
    std::snprintf(name, sizeof name, "m.%04d.exr", n);
    return name;
}

std::string Name(int trackId) {
    char name[32];
    std::snprintf(name, sizeof name, "track%02d", trackId);
    return name;
}

// Tracks born, lost, found again, lost for good and never confirmed: each
// frame's file names exactly the confirmed tracks matched in it (the track
// file's), and each one's pixels are its square's, at Extreme quality (a
// cell a pixel) and at Standard (3-pixel cells, the last column and row cut
// short by the frame's edge, and the preview channels asked for). Readers by
// exact rank names and by layer-name prefix both get mattes of exactly 1.
TEST(VantrelMattes, TrackLifeAndPixelsReadBack) {
    constexpr int kWidth = 95, kHeight = 59;
    const std::vector<std::vector<Square>> squares = LifecycleSquares(3);
    for (const std::string quality : {"Extreme", "Standard"}) {
        SCOPED_TRACE(quality);
        const std::string folder = FreshFolder("mattes_life_" + quality);
        WriteSquareFrames(folder, kWidth, kHeight, squares);
        const std::vector<std::string> look{"--set", "Detection Quality=" + quality,
                                            "--set", "Min Blob Area=4",
                                            "--set", "Confirm Frames=2"};
        std::vector<std::string> track{"track", "f%d.png", "-o", "clip.tracks"};
        track.insert(track.end(), look.begin(), look.end());
        const bool preview = quality == "Standard";
        std::vector<std::string> mattes{"mattes", "f%d.png", "m.%04d.exr", "--quiet"};
        mattes.insert(mattes.end(), look.begin(), look.end());
        if (preview) mattes.push_back("--preview");
        RunResult run = RunVantrel(track, folder);
        ASSERT_EQ(run.code, 0) << run.err;
        run = RunVantrel(mattes, folder);
        ASSERT_EQ(run.code, 0) << run.err;

        TrackFileHeader header;
        std::vector<TrackFrame> states;
        ASSERT_EQ(ReadTrackFile(ReadText(folder + "/clip.tracks"), header, states), "");
        ASSERT_EQ(states.size(), squares.size());
        // The name of each square (by tag) in each frame, from the
        // track file: the square that holds the track's centroid.
        std::vector<std::map<int, std::string>> names(squares.size());
        nlohmann::json frames = nlohmann::json::array();
        for (std::size_t n = 0; n < squares.size(); ++n) {
            nlohmann::json objects = nlohmann::json::object();
            for (const Track& t : states[n].tracks) {
                if (t.status != TrackStatus::kConfirmed || t.blob < 0) continue;
                for (const Square& q : squares[n]) {
                    if (!q.Contains(t.cx, t.cy)) continue;
                    objects[Name(t.id)]["squares"] = {{q.x0, q.y0, q.x1, q.y1}};
                    names[n][q.tag] = Name(t.id);
                }
            }
            EXPECT_EQ(objects.size(), names[n].size()) << "frame " << n;
            frames.push_back({{"file", MatteFile(static_cast<int>(n))},
                              {"width", kWidth},
                              {"height", kHeight},
                              {"objects", objects}});
        }
        // The lives, square by square (by tag; "" for no name). Confirm Frames 2: named from a
        // square's second frame.
        const auto nameOf = [&names](int n, int tag) {
            const auto it = names[static_cast<std::size_t>(n)].find(tag);
            return it == names[static_cast<std::size_t>(n)].end() ? std::string() : it->second;
        };
        const std::string mover = nameOf(1, 0), still = nameOf(1, 1), corner = nameOf(1, 3);
        EXPECT_EQ(nameOf(0, 0), "");
        EXPECT_EQ(std::set<std::string>({"", mover, still, corner}).size(), 4u);
        EXPECT_EQ(nameOf(11, 0), mover);
        EXPECT_EQ(nameOf(2, 1), still);
        EXPECT_EQ(nameOf(3, 1) + nameOf(4, 1), "");  // hidden: lost, no name
        EXPECT_EQ(nameOf(5, 1), still);              // found again: its own name
        EXPECT_EQ(nameOf(6, 2), "");                 // newly seen: tentative
        EXPECT_EQ(nameOf(7, 2), "track03");          // then a name of its own
        EXPECT_EQ(nameOf(9, 3), corner);             // the corner's last frame
        EXPECT_EQ(nameOf(8, 4), "");                 // one frame: never named
        EXPECT_EQ(names[8].size(), 4u);
        for (int n = 10; n < 12; ++n) EXPECT_EQ(names[static_cast<std::size_t>(n)].size(), 3u) << n;

        run = CheckMattes(folder, {{"layer", "CryptoObject"},
                                   {"ranks", 6},
                                   {"preview", preview},
                                   {"frames", frames}});
        EXPECT_EQ(run.code, 0) << run.out << run.err;
        EXPECT_NE(run.out.find("12 frames"), std::string::npos) << run.out;
    }
}

// The built-in demo (without its HUD) through the showcase's settings:
// every frame names the tracks vantrel blobs lists, each with as many
// pixels as its blob's area (High quality: 2-pixel cells, which divide the
// frame).
TEST(VantrelMattes, DemoTracksMatchTheBlobList) {
    const std::string folder = FreshFolder("mattes_demo");
    RunResult run = RunVantrel(
        {"demo", "src.%04d.png", "--frames", "0:11", "--set", "Overlay Opacity=0", "--quiet"},
        folder);
    ASSERT_EQ(run.code, 0) << run.err;
    const std::vector<std::string> look{"--preset", "showcase"};
    std::vector<std::string> blobs{"blobs", "src.%04d.png", "-o", "blobs.json"};
    blobs.insert(blobs.end(), look.begin(), look.end());
    run = RunVantrel(blobs, folder);
    ASSERT_EQ(run.code, 0) << run.err;
    std::vector<std::string> mattes{"mattes", "src.%04d.png", "m.%04d.exr"};
    mattes.insert(mattes.end(), look.begin(), look.end());
    run = RunVantrel(mattes, folder);
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.err.find("wrote 12 matte frames, 1280x720"), std::string::npos) << run.err;

    const nlohmann::json report = nlohmann::json::parse(ReadText(folder + "/blobs.json"));
    nlohmann::json frames = nlohmann::json::array();
    std::set<int> ids;
    for (const nlohmann::json& frame : report["frames"]) {
        nlohmann::json objects = nlohmann::json::object();
        for (const nlohmann::json& b : frame["blobs"]) {
            objects[Name(b["id"])]["area"] = b["area"];
            ids.insert(b["id"].get<int>());
        }
        frames.push_back({{"file", MatteFile(frame["frame"])},
                          {"width", 1280},
                          {"height", 720},
                          {"objects", objects}});
    }
    ASSERT_EQ(frames.size(), 12u);
    EXPECT_GE(ids.size(), 3u);  // the demo's shapes, tracked
    run = CheckMattes(folder, {{"layer", "CryptoObject"}, {"ranks", 6}, {"frames", frames}});
    EXPECT_EQ(run.code, 0) << run.out << run.err;
}

// The renderer's rules: an existing file is kept without --force (and
// replaced with it), a name that is no OpenEXR file or holds one frame of
// many is refused before any work, and a bad frame midway stops the run in
// one line naming it and saying which frames were kept, with no partial
// file left.
TEST(VantrelMattes, RefusalsAndFailuresSayWhatWasLeft) {
    const std::string folder = FreshFolder("mattes_rules");
    WriteOcclusionFrames(folder, 8);
    WriteText(folder + "/m.0003.exr", "keep me");
    const struct {
        std::vector<std::string> args;
        int code;
        std::string message;
    } cases[] = {
        {{"mattes", "f%d.png", "m.%04d.exr"},
         2,
         "vantrel: error: \"m.0003.exr\": already exists (use --force to overwrite)\n"},
        {{"mattes", "f%d.png", "m.%04d.png"}, 2, "mattes are written as OpenEXR files"},
        {{"mattes", "f%d.png", "one.exr"}, 2, "one file holds the mattes of one frame"},
        {{"mattes", "nothere%d.png", "m.%04d.exr"}, 2, "nothere"},
        {{"mattes", "f%d.png", "/proc/vantrel-mattes.exr", "--frames", "2:2"},
         1,
         "cannot write matte image"},
    };
    for (const auto& c : cases) {
        const RunResult run = RunVantrel(c.args, folder);
        EXPECT_EQ(run.code, c.code) << c.args[2];
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
    EXPECT_EQ(ReadText(folder + "/m.0003.exr"), "keep me");

    RunResult run = RunVantrel({"mattes", "f%d.png", "m.%04d.exr", "--force", "--quiet"}, folder);
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_NE(ReadText(folder + "/m.0003.exr"), "keep me");
    run = RunVantrel({"mattes", "f%d.png", "one.exr", "--frames", "4:4", "--quiet"}, folder);
    EXPECT_EQ(run.code, 0) << run.err;

    // Frame 5 damaged: frames 0 to 4 are written, and said to be.
    const std::string other = FreshFolder("mattes_rules_damaged");
    WriteOcclusionFrames(other, 8);
    WriteText(other + "/f5.png", ReadText(other + "/f5.png").substr(0, 60));
    run = RunVantrel({"mattes", "f%d.png", "m.%04d.exr", "--quiet"}, other);
    EXPECT_EQ(run.code, 2);
    EXPECT_NE(run.err.find("\"f5.png\""), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("; 5 complete matte frames kept in \".\""), std::string::npos)
        << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    std::vector<std::string> written;
    for (const std::string& name : FolderEntries(other)) {
        EXPECT_EQ(name.rfind(".vantrel-partial-", 0), std::string::npos) << name;
        if (name.rfind("m.", 0) == 0) written.push_back(name);
    }
    EXPECT_EQ(written, (std::vector<std::string>{"m.0000.exr", "m.0001.exr", "m.0002.exr",
                                                 "m.0003.exr", "m.0004.exr"}));
}

}  // namespace
}  // namespace vantrel::test
