// Every file the program reads by name is a regular file within its size
// limit, or it is refused at once, naming it: a FIFO never blocks the
// open, /dev/zero (or a link to it under a file's name) never grows the
// program, and a file larger than its kind may be (a sparse file, so the
// test costs no disk) is refused before it is read. One table over every
// path input: the clip, the Clean Plate, presets, track files, an export's
// input, a farm's plan and job list.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/reliability/child_process.h"
#include "tests/reliability/program_runs.h"

namespace vantrel::test {
namespace {

namespace fs = std::filesystem;

enum class Node {
    kFifo,    // a FIFO no one writes to
    kZero,    // a symbolic link to /dev/zero
    kSparse,  // a regular file of `bytes` bytes, all a hole
};

struct NodeCase {
    const char* name;
    Node node;
    const char* path;  // the node, in the run's folder
    long long bytes;   // kSparse: its size
    std::vector<std::string> args;
    const char* message;  // part of the error line
};

constexpr long long kGiB = 1ll << 30;
constexpr long long kMiB = 1ll << 20;

const std::vector<std::string> kPersistent = {"--set", "Track Mode=Persistent", "--set",
                                              "Track IDs=on"};

std::vector<std::string> Render(std::vector<std::string> extra) {
    std::vector<std::string> args = {"render", "s.%02d.png", "o.mp4", "--quiet", "--force"};
    args.insert(args.end(), kPersistent.begin(), kPersistent.end());
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
}

const NodeCase kNodeCases[] = {
    {"clip_fifo", Node::kFifo, "in.png", 0, {"render", "in.png", "o.png"}, "a FIFO"},
    {"clip_zero", Node::kZero, "in.png", 0, {"render", "in.png", "o.png"}, "a device"},
    {"tracks_fifo", Node::kFifo, "t.json", 0, Render({"--tracks", "t.json"}), "a FIFO"},
    {"tracks_zero", Node::kZero, "t.json", 0, Render({"--tracks", "t.json"}), "a device"},
    {"tracks_device", Node::kZero, "t.json", 0, Render({"--tracks", "/dev/zero"}), "a device"},
    {"tracks_too_long", Node::kSparse, "t.json", 5 * kGiB, Render({"--tracks", "t.json"}),
     "such a file may hold"},
    {"plate_fifo", Node::kFifo, "plate.png", 0, Render({"--plate", "plate.png"}), "a FIFO"},
    {"plate_zero", Node::kZero, "plate.png", 0, Render({"--plate", "plate.png"}), "a device"},
    {"track_plate_fifo",
     Node::kFifo,
     "plate.png",
     0,
     {"track", "s.%02d.png", "--plate", "plate.png", "-o", "x.json"},
     "a FIFO"},
    {"mattes_plate_zero",
     Node::kZero,
     "plate.png",
     0,
     {"mattes", "s.%02d.png", "m.%02d.exr", "--plate", "plate.png"},
     "a device"},
    {"preset_fifo", Node::kFifo, "look.json", 0, Render({"--preset", "look.json"}), "a FIFO"},
    {"preset_zero", Node::kZero, "look.json", 0, Render({"--preset", "look.json"}), "a device"},
    {"preset_too_long", Node::kSparse, "look.json", 2 * kMiB, Render({"--preset", "look.json"}),
     "such a file may hold"},
    {"blobs_preset_fifo",
     Node::kFifo,
     "look.json",
     0,
     {"blobs", "s.%02d.png", "--preset", "look.json"},
     "a FIFO"},
    {"params_preset_zero",
     Node::kZero,
     "look.json",
     0,
     {"params", "--preset", "look.json"},
     "a device"},
    {"export_input_fifo",
     Node::kFifo,
     "t.json",
     0,
     {"export", "t.json", "--format", "csv", "-o", "x.csv"},
     "a FIFO"},
    {"export_input_zero",
     Node::kZero,
     "t.json",
     0,
     {"export", "t.json", "--format", "csv", "-o", "x.csv"},
     "a device"},
    {"farm_plan_fifo", Node::kFifo, "work/plan.json", 0, {"farm", "status", "work"}, "a FIFO"},
    {"farm_plan_zero", Node::kZero, "work/plan.json", 0, {"farm", "status", "work"}, "a device"},
    {"farm_jobs_fifo", Node::kFifo, "work/jobs.json", 0, {"farm", "status", "work"}, "a FIFO"},
    {"farm_jobs_zero", Node::kZero, "work/jobs.json", 0, {"farm", "status", "work"}, "a device"},
    {"farm_jobs_too_long",
     Node::kSparse,
     "work/jobs.json",
     17 * kMiB,
     {"farm", "status", "work"},
     "such a file may hold"},
};

void PrintTo(const NodeCase& c, std::ostream* os) {
    *os << c.name;
}

// A farm work folder as submit leaves it, with an empty job list.
void WriteFarmWork(const std::string& work) {
    fs::create_directories(work + "/state");
    WriteText(
        work + "/plan.json",
        "{\"format\": \"vantrel-farm-plan\", \"version\": 1, \"program\": \"/bin/false\", "
        "\"work\": \"" +
            work +
            "\", \"input\": \"s.%02d.png\", \"output\": \"o.mp4\", "
            "\"video\": true, \"presets\": [], \"sets\": [], \"plugin\": \"\", \"plate\": \"\", "
            "\"fps\": \"\", \"maxPixels\": \"\", \"memory\": \"\", \"depth\": 0, \"strict\": "
            "false, \"force\": false, \"encoderThreads\": 0, \"intermediate\": \"\", "
            "\"tracksFile\": \"\", \"rangeFirst\": 0, \"rangeLast\": 2, \"attempts\": 1, "
            "\"chunks\": [[0, 2]]}\n");
    WriteText(work + "/jobs.json", "{}\n");
}

class InputNode : public ::testing::TestWithParam<NodeCase> {};

TEST_P(InputNode, IsRefusedAtOnceNamingIt) {
    const NodeCase& c = GetParam();
    const std::string folder = FreshFolder(std::string("input_node_") + c.name);
    WriteMovingScene(folder, "s.%02d.png", 3);
    WriteFarmWork(folder + "/work");
    const std::string node = folder + "/" + c.path;
    fs::remove(node);
    switch (c.node) {
        case Node::kFifo:
            ASSERT_EQ(::mkfifo(node.c_str(), 0644), 0);
            break;
        case Node::kZero:
            fs::create_symlink("/dev/zero", node);
            break;
        case Node::kSparse:
            WriteText(node, "");
            ASSERT_EQ(::truncate(node.c_str(), static_cast<off_t>(c.bytes)), 0);
            break;
    }
    ChildRun run;
    run.args = c.args;
    run.folder = folder;
    run.seconds = 30;  // a FIFO that blocked the open would hold the run for ever
    const RunResult result = RunChild(run);
    ASSERT_TRUE(EndedNormally(result)) << "hung or crashed: " << result.err;
    EXPECT_EQ(result.code, 2) << result.err;
    std::string named = c.path;
    for (const std::string& a : c.args) {
        if (a == "/dev/zero") named = a;
    }
    if (std::string(c.path).rfind("work/", 0) == 0) named = folder + "/" + c.path;
    EXPECT_EQ(ErrorLineProblem(result, named), "");
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
}

INSTANTIATE_TEST_SUITE_P(Paths, InputNode, ::testing::ValuesIn(kNodeCases),
                         [](const ::testing::TestParamInfo<NodeCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace vantrel::test
