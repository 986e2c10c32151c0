// The memory limit: a render that cannot fit is refused before it starts,
// in one line naming the clip, its frame size and the limit; a render
// under a tight limit (fewer frames at once) gives the bytes of one
// without; and the window keeps every frame the settings ask for, however
// few it keeps (Time Shift reaching 15 frames back, the previous frame for
// tracking). Peak memory itself is measured, not tested: see
// docs/reliability.md.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/reliability/child_process.h"
#include "tests/reliability/output_fixtures.h"
#include "tests/reliability/program_runs.h"

namespace vantrel::test {
namespace {

namespace fs = std::filesystem;

struct LimitCase {
    const char* name;
    std::vector<std::string> args;
    const char* message;
};

void PrintTo(const LimitCase& c, std::ostream* os) {
    *os << c.name;
}

const LimitCase kRefused[] = {
    {"below_the_program_itself",
     {"render", "s.%02d.png", "o.%02d.png", "--memory", "64M"},
     "\"s.%02d.png\" (640x480 8-bit) needs about 264 MB of memory even one frame at a time, more "
     "than the limit of 64 MB (--memory)"},
    {"video_encoder_cannot_fit",
     {"render", "s.%02d.png", "o.mp4", "--memory", "270M"},
     "more than the limit of 270 MB (--memory)"},
    {"not_an_amount",
     {"render", "s.%02d.png", "o.%02d.png", "--memory", "lots"},
     "write an amount"},
    {"below_a_megabyte", {"demo", "d.mp4", "--memory", "100k"}, "of at least 1M"},
};

class MemoryLimit : public ::testing::TestWithParam<LimitCase> {};

TEST_P(MemoryLimit, IsRefusedBeforeRendering) {
    const LimitCase& c = GetParam();
    const std::string folder = FreshFolder(std::string("memory_") + c.name);
    WriteNoisePng(folder + "/s.00.png", 640, 480, 1);
    WriteNoisePng(folder + "/s.01.png", 640, 480, 2);
    const std::vector<std::string> before = FolderEntries(folder);
    ChildRun run;
    run.args = c.args;
    run.folder = folder;
    run.seconds = FrameBudgetSeconds(2);
    const RunResult result = RunChild(run);
    ASSERT_TRUE(EndedNormally(result)) << result.err;
    EXPECT_EQ(result.code, 2) << result.err;
    EXPECT_EQ(result.err.rfind("vantrel: error: ", 0), 0u) << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    EXPECT_EQ(FolderEntries(folder), before);
}

INSTANTIATE_TEST_SUITE_P(Limits, MemoryLimit, ::testing::ValuesIn(kRefused),
                         [](const ::testing::TestParamInfo<LimitCase>& info) {
                             return std::string(info.param.name);
                         });

// Bytes of every output frame of a render into folder/name.
std::vector<std::string> Render(const std::string& folder, const std::string& name,
                                std::vector<std::string> extra, int frames) {
    fs::create_directory(folder + "/" + name);
    std::vector<std::string> args{"render", "s.%02d.png", name + "/o.%02d.png", "--quiet"};
    args.insert(args.end(), extra.begin(), extra.end());
    ChildRun run;
    run.args = args;
    run.folder = folder;
    run.seconds = FrameBudgetSeconds(frames);
    const RunResult result = RunChild(run);
    EXPECT_EQ(result.code, 0) << result.err;
    std::vector<std::string> bytes;
    for (int n = 0; n < frames; ++n) {
        bytes.push_back(Bytes(folder + "/" + name + "/" + NumberedName("o.%02d.png", n)));
    }
    return bytes;
}

struct WindowCase {
    const char* name;
    std::vector<std::string> settings;
    const char* oneJobLimit;  // a --memory that holds one frame at a time, not two
};

void PrintTo(const WindowCase& c, std::ostream* os) {
    *os << c.name;
}

const WindowCase kWindows[] = {
    {"nothing_kept_back", {"--set", "Threshold=80"}, "268M"},
    {"previous_frame_for_tracking",
     {"--set", "Track IDs=on", "--set", "Jitter Smoothing=40"},
     "269M"},
    {"time_shift_15_frames_back",
     {"--set", "Region FX/Mode=Time Shift", "--set", "Region FX/Amount=100"},
     "285M"},
    {"time_shift_4_frames_back_and_motion",
     {"--set", "Region FX/Mode=Time Shift", "--set", "Region FX/Amount=27", "--set",
      "Detection Mode=Motion"},
     "272M"},
};

class KeptWindow : public ::testing::TestWithParam<WindowCase> {};

// Under a limit that allows one frame at a time, with the default and with
// 8 jobs, and frame by frame (--frames N:N), the bytes are the same.
TEST_P(KeptWindow, HoldsWhatTheSettingsAskFor) {
    const WindowCase& c = GetParam();
    constexpr int kFrames = 20;
    const std::string folder = FreshFolder(std::string("memory_window_") + c.name);
    // 640 x 480 frames (1.2 MB at 8 bits): the estimate is 256 MB and 1.2 MB
    // per frame kept back, being read, and six per job.
    for (int n = 0; n < kFrames; ++n) {
        const std::string name = folder + "/" + NumberedName("s.%02d.png", n);
        if (n < 4) {
            WriteNoisePng(name, 640, 480, 20 + n);
        } else {
            fs::copy_file(folder + "/" + NumberedName("s.%02d.png", n % 4), name);
        }
    }
    const std::vector<std::string> reference = Render(
        folder, "jobs1",
        [&] {
            std::vector<std::string> a = c.settings;
            a.insert(a.end(), {"--jobs", "1"});
            return a;
        }(),
        kFrames);
    const std::vector<std::string> tight = Render(
        folder, "tight",
        [&] {
            std::vector<std::string> a = c.settings;
            a.insert(a.end(), {"--memory", c.oneJobLimit});
            return a;
        }(),
        kFrames);
    const std::vector<std::string> wide = Render(
        folder, "jobs8",
        [&] {
            std::vector<std::string> a = c.settings;
            a.insert(a.end(), {"--jobs", "8"});
            return a;
        }(),
        kFrames);
    EXPECT_TRUE(tight == reference);
    EXPECT_TRUE(wide == reference);
    for (const int n : {0, 3, 16, 19}) {
        std::vector<std::string> a = c.settings;
        a.insert(a.end(), {"--frames", std::to_string(n) + ":" + std::to_string(n)});
        const std::string name = "single" + std::to_string(n);
        fs::create_directory(folder + "/" + name);
        std::vector<std::string> args{"render", "s.%02d.png", name + "/o.%02d.png", "--quiet"};
        args.insert(args.end(), a.begin(), a.end());
        ChildRun run;
        run.args = args;
        run.folder = folder;
        run.seconds = FrameBudgetSeconds(kFrames);
        ASSERT_EQ(RunChild(run).code, 0);
        EXPECT_TRUE(Bytes(folder + "/" + name + "/" + NumberedName("o.%02d.png", n)) ==
                    reference[n])
            << n;
    }
}

INSTANTIATE_TEST_SUITE_P(Settings, KeptWindow, ::testing::ValuesIn(kWindows),
                         [](const ::testing::TestParamInfo<WindowCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace vantrel::test
