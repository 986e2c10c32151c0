// --memory holds for track, mattes and export as for render, and a track
// file is counted in it: a file whose text, states and lines would not fit
// beside the program is refused before it is read, and a run that fits
// stays under its limit. The peak is measured with /usr/bin/time -v (its
// "Maximum resident set size"), not estimated. Small files and small
// limits stand in for gigabytes: the rule is the same.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/reliability/child_process.h"
#include "tests/reliability/output_fixtures.h"
#include "tests/reliability/program_runs.h"
#include "tests/support/child_process.h"

namespace vantrel::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kTimeProgram = "/usr/bin/time";
constexpr long long kMiB = 1ll << 20;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kPeakIsMeaningful = false;  // the sanitizers' own memory dwarfs the program's
#else
constexpr bool kPeakIsMeaningful = true;
#endif

struct CapCase {
    const char* name;
    std::vector<std::string> args;  // PERSIST stands for the persistent settings
    long long limitMiB;             // the --memory given, also the peak allowed
    long long sparseMiB;            // > 0: "big.json" is a regular file this long, all a hole
    int code;                       // 0: the run fits; 2: refused
    const char* message;            // part of the error line when refused
};

const CapCase kCases[] = {
    {"render_track_file_too_large",
     {"render", "s.%02d.png", "o.%02d.png", "PERSIST", "--tracks", "big.json"},
     300,
     20,
     2,
     "\"big.json\" (20 MB) needs about 316 MB of memory, more than the limit of 300 MB"},
    {"export_track_file_too_large",
     {"export", "big.json", "--format", "csv", "-o", "x.csv"},
     300,
     20,
     2,
     "more than the limit of 300 MB (--memory)"},
    {"track_below_the_program",
     {"track", "s.%02d.png", "-o", "x.json"},
     200,
     0,
     2,
     "more than the limit of 200 MB (--memory)"},
    {"mattes_below_the_program",
     {"mattes", "s.%02d.png", "m.%02d.exr", "PERSIST"},
     200,
     0,
     2,
     "more than the limit of 200 MB (--memory)"},
    {"export_of_a_clip_below_the_program",
     {"export", "s.%02d.png", "PERSIST", "--format", "json", "-o", "x.json"},
     200,
     0,
     2,
     "more than the limit of 200 MB (--memory)"},
    {"render_with_a_track_file_that_fits",
     {"render", "s.%02d.png", "o.%02d.png", "PERSIST", "--tracks", "t.json", "--quiet"},
     400,
     0,
     0,
     ""},
    {"track_that_fits", {"track", "s.%02d.png", "-o", "x.json", "--quiet"}, 400, 0, 0, ""},
    {"mattes_that_fit",
     {"mattes", "s.%02d.png", "m.%02d.exr", "PERSIST", "--quiet"},
     400,
     0,
     0,
     ""},
    {"export_that_fits", {"export", "t.json", "--format", "nuke", "-o", "kn"}, 400, 0, 0, ""},
};

void PrintTo(const CapCase& c, std::ostream* os) {
    *os << c.name;
}

// The peak resident memory /usr/bin/time -v reports, in bytes; -1 if none.
long long PeakBytes(const std::string& report) {
    const std::string key = "Maximum resident set size (kbytes): ";
    const std::size_t at = report.find(key);
    if (at == std::string::npos) return -1;
    return std::stoll(report.substr(at + key.size())) * 1024;
}

class MemoryCap : public ::testing::TestWithParam<CapCase> {};

TEST_P(MemoryCap, IsKeptMeasured) {
    const CapCase& c = GetParam();
    if (::access(kTimeProgram, X_OK) != 0) GTEST_SKIP() << kTimeProgram << " is not installed";
    const std::string folder = FreshFolder(std::string("memory_cap_") + c.name);
    WriteMovingScene(folder, "s.%02d.png", 3);
    const std::vector<std::string> persistent = {"--set", "Track Mode=Persistent", "--set",
                                                 "Track IDs=on"};
    std::vector<std::string> track = {"track", "s.%02d.png", "-o", "t.json"};
    track.insert(track.end(), persistent.begin(), persistent.end());
    ASSERT_EQ(RunGuarded(track, folder, 3).code, 0);
    if (c.sparseMiB > 0) {
        WriteText(folder + "/big.json", "{\"format\":\"vantrel-tracks\"}\n");
        ASSERT_EQ(
            ::truncate((folder + "/big.json").c_str(), static_cast<off_t>(c.sparseMiB * kMiB)), 0);
    }

    ChildOptions options;
    options.argv = {kTimeProgram, "-v", ProgramUnderTest()};
    for (const std::string& a : c.args) {
        if (a == "PERSIST") {
            options.argv.insert(options.argv.end(), persistent.begin(), persistent.end());
        } else {
            options.argv.push_back(a);
        }
    }
    options.argv.push_back("--memory");
    options.argv.push_back(std::to_string(c.limitMiB) + "M");
    options.workDir = folder;
    options.timeLimitSeconds = FrameBudgetSeconds(3);
    const ChildResult result = RunChild(options);
    ASSERT_TRUE(result.started && !result.timedOut && !result.signalled) << result.Describe();
    EXPECT_EQ(result.code, c.code) << result.Describe();
    if (c.code != 0) {
        const std::string first = result.err.substr(0, result.err.find('\n'));
        EXPECT_EQ(first.rfind("vantrel: error: ", 0), 0u) << result.err;
        EXPECT_NE(first.find(c.message), std::string::npos) << first;
    }
    const long long peak = PeakBytes(result.err);
    ASSERT_GT(peak, 0) << result.err;
    RecordProperty("peak_bytes", std::to_string(peak));
    if (kPeakIsMeaningful) EXPECT_LT(peak, c.limitMiB * kMiB) << "peak " << peak / kMiB << " MB";
}

INSTANTIATE_TEST_SUITE_P(Commands, MemoryCap, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<CapCase>& info) {
                             return std::string(info.param.name);
                         });

// The states a pass keeps are counted as they grow: a track file of noise
// (thousands of short tracks) outgrows a limit set just above the pass's
// own need, and the pass stops with one line and writes nothing.
TEST(MemoryCapStates, OutgrowingTheLimitStopsThePass) {
    const std::string folder = FreshFolder("memory_cap_states");
    constexpr int kFrames = 150;  // about 3 MB of track lines
    for (int n = 0; n < kFrames; ++n) {
        WriteNoisePng(folder + "/" + NumberedName("s.%03d.png", n), 256, 192,
                      static_cast<unsigned>(n + 1));
    }
    std::vector<std::string> args = {"track",   "s.%03d.png",
                                     "-o",      "x.json",
                                     "--set",   "Threshold=80",
                                     "--set",   "Min Blob Area=0",
                                     "--set",   "Detection Quality=Extreme",
                                     "--quiet", "--memory"};
    const auto run = [&](const std::string& limit) {
        ChildRun r;
        r.args = args;
        r.args.push_back(limit);
        r.folder = folder;
        r.seconds = FrameBudgetSeconds(kFrames / 10);
        return RunChild(r);
    };
    // The pass's own need, in whole megabytes, from its refusal.
    const RunResult tiny = run("1M");
    const std::size_t at = tiny.err.find("needs about ");
    ASSERT_NE(at, std::string::npos) << tiny.err;
    const long long need = std::stoll(tiny.err.substr(at + 12));
    const RunResult grown = run(std::to_string(need + 2) + "M");
    ASSERT_TRUE(EndedNormally(grown)) << grown.err;
    EXPECT_EQ(grown.code, 1) << grown.err;
    EXPECT_EQ(ErrorLineProblem(grown, "s.%03d.png"), "");
    EXPECT_NE(grown.err.find("the track states of frames 0 to"), std::string::npos) << grown.err;
    EXPECT_FALSE(FileExists(folder + "/x.json"));
    EXPECT_EQ(Temporaries(folder), std::vector<std::string>{});
}

}  // namespace
}  // namespace vantrel::test
