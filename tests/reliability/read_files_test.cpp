// No output of a command replaces a file the same command reads, nor
// another of its outputs, with or without --force.
//
// One table over the pairs of written and read files: the render's output
// and its --data file, the data summary, track -o, blobs -o, every export
// format (the per-track files of ae-keyframes, the Nuke folder and its
// script), mattes; against the clip (its frames), the Clean Plate, a
// preset, a track file and an export's input. Every run must end with exit
// code 2 and one line naming the output, the protected file byte for byte
// as it was (or still absent), and no temporary left behind.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/reliability/child_process.h"
#include "tests/reliability/output_fixtures.h"
#include "tests/reliability/program_runs.h"

namespace vantrel::test {
namespace {

namespace fs = std::filesystem;

const std::vector<std::string> kPersistent = {"--set", "Track Mode=Persistent", "--set",
                                              "Track IDs=on"};

struct PairCase {
    const char* name;
    std::vector<std::string> args;  // PERSIST stands for the persistent settings
    const char* named;              // the output the error line names
    const char* kept;               // the file that must come through unchanged (or stay absent)
};

const PairCase kPairCases[] = {
    // render: its output, its --data file and summary, against each input.
    {"render_data_is_the_video_output",
     {"render", "s.%02d.png", "o.mp4", "PERSIST", "--data", "o.mp4", "--data-format", "csv",
      "--force", "--quiet"},
     "o.mp4",
     "o.mp4"},
    {"render_data_is_the_image_output",
     {"render", "in.png", "o.png", "PERSIST", "--data", "o.png", "--data-format", "json", "--force",
      "--quiet"},
     "o.png",
     "o.png"},
    {"render_data_over_the_track_file",
     {"render", "s.%02d.png", "o.mp4", "PERSIST", "--tracks", "t.json", "--data", "t.json",
      "--force", "--quiet"},
     "t.json",
     "t.json"},
    {"render_data_summary_over_the_track_file",
     {"render", "s.%02d.png", "o.mp4", "PERSIST", "--tracks", "t.summary.csv", "--data", "t.csv",
      "--force", "--quiet"},
     "t.summary.csv",
     "t.summary.csv"},
    {"render_data_over_the_plate",
     {"render", "s.%02d.png", "o.mp4", "PERSIST", "--plate", "plate.png", "--data", "plate.png",
      "--data-format", "csv", "--force", "--quiet"},
     "plate.png",
     "plate.png"},
    {"render_data_over_a_preset",
     {"render", "s.%02d.png", "o.mp4", "PERSIST", "--preset", "look.json", "--data", "look.json",
      "--force", "--quiet"},
     "look.json",
     "look.json"},
    {"render_data_over_a_frame",
     {"render", "s.%02d.png", "o.mp4", "PERSIST", "--data", "s.01.png", "--data-format", "csv",
      "--force", "--quiet"},
     "s.01.png",
     "s.01.png"},
    {"render_data_is_a_frame_of_the_output",
     {"render", "s.%02d.png", "q.%02d.png", "PERSIST", "--data", "q.02.png", "--data-format", "csv",
      "--force", "--quiet"},
     "q.02.png",
     "q.02.png"},
    {"render_output_over_the_plate",
     {"render", "in.png", "plate.png", "--plate", "plate.png", "--force", "--quiet"},
     "plate.png",
     "plate.png"},
    {"render_output_over_a_preset",
     {"render", "in.png", "look.png", "--preset", "look.png", "--force", "--quiet"},
     "look.png",
     "look.png"},
    {"render_output_over_the_track_file",
     {"render", "in.png", "tracks.png", "PERSIST", "--tracks", "tracks.png", "--force", "--quiet"},
     "tracks.png",
     "tracks.png"},
    {"render_sequence_over_the_plate",
     {"render", "s.%02d.png", "q.%02d.png", "--plate", "q.01.png", "--force", "--quiet"},
     "q.01.png",
     "q.01.png"},
    // track -o and blobs -o.
    {"track_over_the_plate",
     {"track", "s.%02d.png", "-o", "plate.png", "--plate", "plate.png", "--force"},
     "plate.png",
     "plate.png"},
    {"track_over_a_preset",
     {"track", "s.%02d.png", "-o", "look.json", "--preset", "look.json", "--force"},
     "look.json",
     "look.json"},
    {"track_over_a_frame",
     {"track", "s.%02d.png", "-o", "s.02.png", "--force"},
     "s.02.png",
     "s.02.png"},
    {"blobs_over_a_preset",
     {"blobs", "s.%02d.png", "-o", "look.json", "--preset", "look.json", "--force"},
     "look.json",
     "look.json"},
    {"blobs_over_the_plate",
     {"blobs", "s.%02d.png", "-o", "plate.png", "--plate", "plate.png", "--force"},
     "plate.png",
     "plate.png"},
    // export: each format against its input, a preset and the plate.
    {"export_summary_over_its_input",
     {"export", "t.summary.csv", "--format", "csv", "-o", "t.csv", "--force"},
     "t.summary.csv",
     "t.summary.csv"},
    {"export_json_over_its_input",
     {"export", "t.json", "--format", "json", "-o", "t.json", "--force"},
     "t.json",
     "t.json"},
    {"export_script_over_its_input",
     {"export", "t.json", "--format", "ae-script", "-o", "t.json", "--force"},
     "t.json",
     "t.json"},
    {"export_keyframes_over_its_input",
     {"export", "kf/TRACKFILE", "--format", "ae-keyframes", "-o", "kf", "--force"},
     "kf/TRACKFILE",
     "kf/TRACKFILE"},
    {"export_nuke_tracker_over_its_input",
     {"export", "kn/TRACKFILE", "--format", "nuke", "-o", "kn", "--force"},
     "kn/TRACKFILE",
     "kn/TRACKFILE"},
    {"export_nuke_script_over_its_input",
     {"export", "kn/tracks.nk", "--format", "nuke", "-o", "kn", "--force"},
     "kn/tracks.nk",
     "kn/tracks.nk"},
    {"export_over_a_frame_of_its_clip",
     {"export", "s.%02d.png", "PERSIST", "--format", "json", "-o", "s.01.png", "--force"},
     "s.01.png",
     "s.01.png"},
    {"export_over_a_preset",
     {"export", "s.%02d.png", "PERSIST", "--preset", "look.json", "--format", "json", "-o",
      "look.json", "--force"},
     "look.json",
     "look.json"},
    {"export_over_the_plate",
     {"export", "s.%02d.png", "PERSIST", "--plate", "plate.png", "--format", "json", "-o",
      "plate.png", "--force"},
     "plate.png",
     "plate.png"},
    // mattes against the plate and a preset.
    {"mattes_over_the_plate",
     {"mattes", "in.png", "m.exr", "--plate", "m.exr", "--force", "--quiet"},
     "m.exr",
     "m.exr"},
    {"mattes_over_a_preset",
     {"mattes", "in.png", "look.exr", "--preset", "look.exr", "--force", "--quiet"},
     "look.exr",
     "look.exr"},
};

void PrintTo(const PairCase& c, std::ostream* os) {
    *os << c.name;
}

// The inputs every case may read, made once for the suite: a three-frame
// sequence and its first frame as an image and a plate, a track file under
// several names, a preset under several names, an EXR plate, and the
// per-track file name an export of the track file writes.
class OutputOverInput : public ::testing::TestWithParam<PairCase> {
protected:
    static void SetUpTestSuite() {
        // One folder per process: CTest runs the cases as processes of their own, at once.
        folder_ = FreshFolder("read_files_inputs_" + std::to_string(::getpid()));
        WriteMovingScene(folder_, "s.%02d.png", 3);
        fs::copy_file(folder_ + "/s.00.png", folder_ + "/in.png");
        fs::copy_file(folder_ + "/s.00.png", folder_ + "/plate.png");
        fs::copy_file(folder_ + "/s.00.png",
                      folder_ + "/q.01.png");  // a plate named as an output frame
        std::vector<std::string> track = {"track", "s.%02d.png", "-o", "t.json"};
        track.insert(track.end(), kPersistent.begin(), kPersistent.end());
        const RunResult made = RunGuarded(track, folder_, 3);
        ASSERT_EQ(made.code, 0) << made.err;
        std::vector<std::string> still = {"track", "in.png", "-o", "tracks.png"};
        still.insert(still.end(), kPersistent.begin(), kPersistent.end());
        ASSERT_EQ(RunGuarded(still, folder_, 1).code, 0);
        const RunResult exr = RunGuarded({"render", "in.png", "m.exr", "--quiet"}, folder_, 1);
        ASSERT_EQ(exr.code, 0) << exr.err;
        fs::copy_file(folder_ + "/t.json", folder_ + "/t.summary.csv");
        for (const char* name : {"look.json", "look.png", "look.exr"}) {
            WriteText(folder_ + "/" + name, "{\"Threshold\": 80}\n");
        }
        // The name of the first per-track file an export writes.
        const RunResult probe =
            RunGuarded({"export", "t.json", "--format", "ae-keyframes", "-o", "probe"}, folder_, 1);
        ASSERT_EQ(probe.code, 0) << probe.err;
        const std::vector<std::string> names = FolderEntries(folder_ + "/probe");
        ASSERT_FALSE(names.empty());
        trackFileName_ = names.front();
        fs::remove_all(folder_ + "/probe");
    }

    static void TearDownTestSuite() { fs::remove_all(folder_); }

    static std::string folder_;
    static std::string trackFileName_;
};

std::string OutputOverInput::folder_;
std::string OutputOverInput::trackFileName_;

TEST_P(OutputOverInput, IsRefusedBeforeAnythingIsWritten) {
    const PairCase& c = GetParam();
    const std::string folder = FreshFolder(std::string("read_files_") + c.name);
    for (const std::string& name : FolderEntries(folder_)) {
        fs::copy(folder_ + "/" + name, folder + "/" + name, fs::copy_options::recursive);
    }
    const auto expand = [&](std::string text) {
        const std::size_t at = text.find("TRACKFILE");
        if (at != std::string::npos) text.replace(at, 9, trackFileName_);
        return text;
    };
    for (const char* sub : {"kf", "kn"}) {
        fs::create_directory(folder + "/" + sub);
        fs::copy_file(folder + "/t.json", folder + "/" + sub + "/" + trackFileName_);
        fs::copy_file(folder + "/t.json", folder + "/" + sub + "/tracks.nk");
    }
    std::vector<std::string> args;
    for (const std::string& a : c.args) {
        if (a == "PERSIST") {
            args.insert(args.end(), kPersistent.begin(), kPersistent.end());
        } else {
            args.push_back(expand(a));
        }
    }
    const std::string kept = folder + "/" + expand(c.kept);
    const bool existed = FileExists(kept);
    const std::string before = existed ? Bytes(kept) : "";

    ChildRun run;
    run.args = args;
    run.folder = folder;
    run.seconds = FrameBudgetSeconds(3);
    const RunResult result = RunChild(run);
    ASSERT_TRUE(EndedNormally(result)) << result.err;
    EXPECT_EQ(result.code, 2) << result.err;
    EXPECT_EQ(ErrorLineProblem(result, expand(c.named)), "");
    EXPECT_TRUE(result.err.find("the output would overwrite the input") != std::string::npos ||
                result.err.find("give each output a name of its own") != std::string::npos)
        << result.err;
    EXPECT_EQ(FileExists(kept), existed) << result.err;
    if (existed) EXPECT_EQ(Bytes(kept), before) << "the file it reads was replaced";
    for (const std::string& sub : {std::string(), std::string("/kf"), std::string("/kn")}) {
        EXPECT_EQ(Temporaries(folder + sub), std::vector<std::string>{});
    }
    EXPECT_FALSE(FileExists(folder + "/o.mp4") && expand(c.kept) != "o.mp4")
        << "the render ran before its outputs were checked";
}

INSTANTIATE_TEST_SUITE_P(Pairs, OutputOverInput, ::testing::ValuesIn(kPairCases),
                         [](const ::testing::TestParamInfo<PairCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace vantrel::test
