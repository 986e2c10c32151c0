// Determinism of the vantrel program: a frame's file holds the same bytes
// however it was rendered. A sequence rendered forwards with 1, 2, 4 and 8
// jobs, rendered again, and rendered one frame at a time with --frames N:N
// in a shuffled order, gives identical files, with tracking, Time Shift
// (frames served from the window, several back) and every drawing stage on
// through a preset. 8-bit and 16-bit PNG and float EXR outputs; a sequence
// and an MP4 input (whose single frames are reached by decoding and
// dropping the ones before).

#include <gtest/gtest.h>

#include <OpenImageIO/imageio.h>

#include <algorithm>
#include <filesystem>
#include <random>

#include "tests/reliability/program_runs.h"

namespace vantrel::test {
namespace {

namespace fs = std::filesystem;

constexpr int kFrames = 8;

// Every stage: detection with tracking and jitter smoothing, Time Shift
// three frames back on a random subset, hatched rounded boxes, markers,
// labels with leader lines, dashed Delaunay lines with arrows and distance
// labels, marching ants, bracket spin, scan sweep, flicker, birth pop and
// all HUD extras.
constexpr const char* kEveryStagePreset = R"({
  "Detection/Detection Mode": "Luma Bright",
  "Detection/Threshold": 40,
  "Detection/Softness": 20,
  "Detection/Detection Quality": "High",
  "Detection/Min Blob Area": 4,
  "Detection/Track IDs": true,
  "Detection/Jitter Smoothing": 40,
  "Blob Boxes/Shape Style": "Rounded",
  "Blob Boxes/Fill Style": "Hatch",
  "Blob Boxes/Fill Opacity": 40,
  "Center Markers/Enable Markers": true,
  "Center Markers/Marker Type": "Crosshair",
  "Labels/Enable Labels": true,
  "Labels/Show Dimensions": true,
  "Labels/Show Area": true,
  "Labels/Background": "Solid",
  "Labels/Leader Line": true,
  "Labels/Font Scale": 60,
  "Connection Lines/Enable Lines": true,
  "Connection Lines/Topology": "Delaunay",
  "Connection Lines/Dashed": true,
  "Connection Lines/Enable Arrows": true,
  "Connection Lines/Distance Labels": true,
  "Region FX/Mode": "Time Shift",
  "Region FX/Amount": 20,
  "Region FX/Apply To": "Random Subset",
  "Compositing/Line AA Quality": "Best",
  "Animation/Ants Speed": 40,
  "Animation/Bracket Spin": 30,
  "Animation/Scan Sweep": "Horizontal",
  "Animation/Label Flicker": 30,
  "Animation/Birth Pop": true,
  "HUD Extras/Velocity Vectors": true,
  "HUD Extras/Data Panel": true,
  "HUD Extras/Area Meters": true
})";

struct Case {
    const char* name;
    bool videoInput;                // the scene as an MP4 (else a PNG sequence)
    const char* extension;          // output files
    const char* depth;              // --depth
    std::vector<std::string> sets;  // --set values over the preset
    std::vector<int> jobs;          // job counts to compare with 1 job
    int singles;                    // frames rendered alone, in a shuffled order
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

class RenderDeterminism : public ::testing::TestWithParam<Case> {};

// Renders the input into subfolder `into` (created) and returns the files'
// bytes by frame number.
std::vector<std::string> Render(const std::string& folder, const Case& c, const std::string& into,
                                const std::vector<std::string>& extra) {
    fs::create_directory(folder + "/" + into);
    const std::string pattern = into + "/out.%02d." + c.extension;
    const std::string input = c.videoInput ? "scene.mp4" : "scene.%02d.png";
    std::vector<std::string> args{"render", input, pattern, "--preset", "every_stage.json"};
    args.insert(args.end(), {"--depth", c.depth, "--quiet"});
    for (const std::string& set : c.sets) {
        args.push_back("--set");
        args.push_back(set);
    }
    args.insert(args.end(), extra.begin(), extra.end());
    const RunResult run = RunGuarded(args, folder, kFrames);
    EXPECT_EQ(run.code, 0) << into << ": " << run.err;
    std::vector<std::string> bytes(kFrames);
    for (int n = 0; n < kFrames; ++n) {
        const std::string name = folder + "/" + NumberedName(pattern.c_str(), n);
        if (FileExists(name)) bytes[n] = ReadText(name);
    }
    return bytes;
}

TEST_P(RenderDeterminism, SameBytesWhateverTheOrderAndJobs) {
    const Case& c = GetParam();
    const std::string folder = FreshFolder(std::string("reliability_determinism_") + c.name);
    WriteMovingScene(folder, "scene.%02d.png", kFrames);
    WriteText(folder + "/every_stage.json", kEveryStagePreset);
    if (c.videoInput) {
        const RunResult run =
            RunGuarded({"render", "scene.%02d.png", "scene.mp4", "--quiet"}, folder, kFrames);
        ASSERT_EQ(run.code, 0) << run.err;
    }

    const std::vector<std::string> reference = Render(folder, c, "jobs1", {"--jobs", "1"});
    for (int n = 0; n < kFrames; ++n) {
        ASSERT_FALSE(reference[n].empty()) << "frame " << n << " not written";
    }

    EXPECT_EQ(Render(folder, c, "again", {"--jobs", "1"}), reference) << "rendered twice";
    for (int jobs : c.jobs) {
        EXPECT_EQ(
            Render(folder, c, "jobs" + std::to_string(jobs), {"--jobs", std::to_string(jobs)}),
            reference)
            << jobs << " jobs";
    }

    std::vector<int> order(kFrames);
    for (int n = 0; n < kFrames; ++n) order[n] = n;
    std::mt19937 rng(20240611u);
    for (int i = kFrames - 1; i > 0; --i) std::swap(order[i], order[rng() % (i + 1)]);
    for (int k = 0; k < c.singles; ++k) {
        const int n = order[k];
        const std::string frames = std::to_string(n) + ":" + std::to_string(n);
        const std::vector<std::string> single = Render(folder, c, "single", {"--frames", frames});
        EXPECT_EQ(single[n], reference[n])
            << "frame " << n << " rendered alone (" << k + 1 << " of the shuffled order)";
        fs::remove(folder + "/single/" +
                   NumberedName((std::string("out.%02d.") + c.extension).c_str(), n));
    }
}

const Case kCases[] = {
    {"png8", false, "png", "8", {}, {2, 4, 8}, kFrames},
    {"png16", false, "png", "16", {}, {8}, 3},
    {"exr_float", false, "exr", "32", {}, {8}, 3},
    {"png8_motion_glitch",
     false,
     "png",
     "8",
     {"Detection Mode=Motion", "Region FX/Mode=Glitch"},
     {4},
     3},
    {"png8_from_mp4", true, "png", "8", {}, {8}, 3},
    // Persistent tracking: every frame depends on the frames before it.
    {"png8_persistent", false, "png", "8", {"Track Mode=Persistent"}, {2, 8}, kFrames},
    {"png16_persistent_motion",
     false,
     "png",
     "16",
     {"Track Mode=Persistent", "Detection Mode=Motion", "Confirm Frames=2"},
     {8},
     3},
    // A learned background, blob filters and the looks that read earlier
    // frames' states: all forward passes.
    {"png8_background_looks",
     false,
     "png",
     "8",
     {"Detection Mode=Background", "Background Learn=4", "Track Mode=Persistent",
      "Enable Trails=on", "Fade Out=3", "Avoid Overlaps=on", "Color By Track=Palette",
      "Merge Distance=10", "Hysteresis=10", "Marker At=Inside Mask"},
     {8},
     3},
    // Motion three frames apart with the Track Rules: the renderer keeps the
    // frames the gap reaches back to.
    {"png8_motion_gap_track_rules",
     false,
     "png",
     "8",
     {"Track Mode=Persistent", "Detection Mode=Motion", "Motion Frame Gap=3", "Honest Coasting=on",
      "Split Merged Blobs=on", "Appearance Weight=40", "Edge Blob Max Area=2",
      "Ignore Edge Blobs=on", "Merge Distance=6"},
     {2, 8},
     kFrames},
};

INSTANTIATE_TEST_SUITE_P(Looks, RenderDeterminism, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.name);
                         });

// EXR and TIFF files carry no time of writing (OpenImageIO adds one unless
// told otherwise), so a frame written a second later has the same bytes.
TEST(RenderDeterminismFiles, ImageFilesCarryNoTimeOfWriting) {
    const std::string folder = FreshFolder("reliability_determinism_datetime");
    WriteMovingScene(folder, "scene.%02d.png", 1);
    for (const char* output : {"out.exr", "out.tif", "out.png"}) {
        const RunResult run = RunGuarded({"render", "scene.00.png", output, "--quiet"}, folder, 1);
        ASSERT_EQ(run.code, 0) << run.err;
        auto in = OIIO::ImageInput::open(folder + "/" + output);
        ASSERT_TRUE(in) << OIIO::geterror();
        EXPECT_EQ(in->spec().find_attribute("DateTime"), nullptr)
            << output << ": " << in->spec().get_string_attribute("DateTime");
        in->close();
    }
}

// The same clip encoded with 1 and with 8 jobs gives the same MP4 bytes:
// frames reach the encoder in order whatever the number of jobs.
TEST(RenderDeterminismFiles, VideoBytesDoNotDependOnJobs) {
    const std::string folder = FreshFolder("reliability_determinism_video");
    WriteMovingScene(folder, "scene.%02d.png", kFrames);
    WriteText(folder + "/every_stage.json", kEveryStagePreset);
    for (const char* jobs : {"1", "8"}) {
        const RunResult run =
            RunGuarded({"render", "scene.%02d.png", std::string("jobs") + jobs + ".mp4", "--preset",
                        "every_stage.json", "--jobs", jobs, "--quiet"},
                       folder, kFrames);
        ASSERT_EQ(run.code, 0) << run.err;
    }
    EXPECT_EQ(ReadText(folder + "/jobs1.mp4"), ReadText(folder + "/jobs8.mp4"));
}

}  // namespace
}  // namespace vantrel::test
