// What the program echoes from outside (file names, preset names and
// values, a farm's job list) reaches the terminal as text, never as
// control: ESC, BEL, the other C0 controls, DEL and the C1 controls are
// written as \xHH, a NUL no longer ends the message, and letters of any
// script are kept. Beside it, the other words a user reads: a preset that
// is listed is one that loads, a damaged job list is one line naming the
// file, and "-o -" means standard output only where it is documented to.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/reliability/child_process.h"
#include "tests/reliability/program_runs.h"

namespace vantrel::test {
namespace {

namespace fs = std::filesystem;

// Empty when text holds no control character but its line ends, else the
// first one found.
std::string ControlIn(const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        const bool c1 = c == 0xC2 && i + 1 < text.size() &&
                        static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                        static_cast<unsigned char>(text[i + 1]) <= 0x9F;
        if ((c < 0x20 && c != '\n') || c == 0x7F || c1) {
            return "byte " + std::to_string(c) + " at " + std::to_string(i);
        }
    }
    return "";
}

// ---------------------------------------------------------------- Echoed names and values

struct EchoCase {
    const char* name;
    std::string preset;             // written to look.json when not empty
    std::vector<std::string> args;  // after the program name
    std::string shown;              // what the error line must hold
};

const EchoCase kEchoCases[] = {
    {"clip_name_retitles_the_terminal",
     "",
     {"render", std::string("a\x1b]0;owned\x07z.png"), "o.png"},
     "a\\x1b]0;owned\\x07z.png"},
    {"output_name_with_del_and_c1",
     "",
     {"render", "in.png",
      std::string("o\x7f\xc2\x9b"
                  "31m.xyz")},
     "o\\x7f\\x9b31m.xyz"},
    {"output_name_with_a_lone_csi_byte",
     "",
     {"render", "in.png",
      std::string("o\x9b"
                  "2J.xyz")},
     "o\\x9b2J.xyz"},
    {"preset_name_clears_the_screen",
     "{\"\\u001b[2J\\u001b[H\": 1}",
     {"params", "--preset", "look.json"},
     "\\x1b[2J\\x1b[H"},
    {"preset_name_with_a_nul",
     "{\"Thresh\\u0000old and the rest\": 1}",
     {"params", "--preset", "look.json"},
     "Thresh\\x00old and the rest\""},
    {"set_value_rings_the_bell",
     "",
     {"params", "--set",
      std::string("Threshold=\x07\x07"
                  "80")},
     "\\x07\\x07"
     "80"},
    {"letters_are_kept",
     "",
     {"render", "caf\xc3\xa9-\xe6\x97\xa5.png", "o.png"},
     "caf\xc3\xa9-\xe6\x97\xa5.png"},
};

void PrintTo(const EchoCase& c, std::ostream* os) {
    *os << c.name;
}

class EchoedText : public ::testing::TestWithParam<EchoCase> {};

TEST_P(EchoedText, IsEscaped) {
    const EchoCase& c = GetParam();
    const std::string folder = FreshFolder(std::string("echoed_") + c.name);
    WriteMovingScene(folder, "in.%02d.png", 1);
    fs::rename(folder + "/in.00.png", folder + "/in.png");
    if (!c.preset.empty()) WriteText(folder + "/look.json", c.preset);
    ChildRun run;
    run.args = c.args;
    run.folder = folder;
    run.seconds = FrameBudgetSeconds(1);
    const RunResult result = RunChild(run);
    ASSERT_TRUE(EndedNormally(result)) << result.err;
    EXPECT_EQ(result.code, 2) << result.err;
    EXPECT_EQ(result.err.rfind("vantrel: error: ", 0), 0u) << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    EXPECT_EQ(ControlIn(result.err), "") << result.err;
    EXPECT_NE(result.err.find(c.shown), std::string::npos) << result.err;
}

INSTANTIATE_TEST_SUITE_P(Texts, EchoedText, ::testing::ValuesIn(kEchoCases),
                         [](const ::testing::TestParamInfo<EchoCase>& info) {
                             return std::string(info.param.name);
                         });

// ---------------------------------------------------------------- Presets listed are presets
// loaded

// Presets that are no regular file (a link to a device, a FIFO, a folder
// named .json) are neither listed nor loaded: the names the program offers
// are exactly those --preset NAME takes.
TEST(PresetNames, ListedAreLoaded) {
    const std::string folder = FreshFolder("preset_names");
    const std::string presets = folder + "/config/vantrel/presets";
    fs::create_directories(presets + "/folder.json");
    WriteText(presets + "/good.json", "{\"Threshold\": 80}\n");
    fs::create_symlink("/dev/zero", presets + "/zero.json");
    ASSERT_EQ(::mkfifo((presets + "/fifo.json").c_str(), 0644), 0);
    const auto run = [&](std::vector<std::string> args) {
        ChildRun r;
        r.args = std::move(args);
        r.folder = folder;
        r.seconds = 30;
        r.env = {{"XDG_CONFIG_HOME", folder + "/config"}};
        return RunChild(r);
    };
    const RunResult listed = run({"presets"});
    ASSERT_TRUE(EndedNormally(listed)) << listed.err;
    EXPECT_NE(listed.out.find("good"), std::string::npos) << listed.out;
    const RunResult loaded = run({"params", "--preset", "good"});
    EXPECT_EQ(loaded.code, 0) << loaded.err;
    for (const char* name : {"zero", "fifo", "folder"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(listed.out.find(name), std::string::npos) << listed.out;
        const RunResult refused = run({"params", "--preset", name});
        ASSERT_TRUE(EndedNormally(refused)) << refused.err;
        EXPECT_EQ(refused.code, 2) << refused.err;
        EXPECT_EQ(ErrorLineProblem(refused, name), "");
        // The presets the refusal offers are the loadable ones only.
        const std::size_t offered = refused.err.find("(presets:");
        ASSERT_NE(offered, std::string::npos) << refused.err;
        EXPECT_NE(refused.err.find("good", offered), std::string::npos) << refused.err;
        EXPECT_EQ(refused.err.find(name, offered), std::string::npos) << refused.err;
    }
}

// ---------------------------------------------------------------- A damaged job list

struct JobsCase {
    const char* name;
    std::string text;
};

const JobsCase kJobsCases[] = {
    {"not_json", "{\"chunks\": \"12"},
    {"an_array", "[1, 2, 3]\n"},
    {"a_number_for_a_job", "{\"chunks\": 12, \"join\": \"13\"}\n"},
    {"controls_inside", std::string("{\"join\": \x1b[2J\x07}")},
    {"empty", ""},
};

void PrintTo(const JobsCase& c, std::ostream* os) {
    *os << c.name;
}

class DamagedJobList : public ::testing::TestWithParam<JobsCase> {};

TEST_P(DamagedJobList, IsOneLineNamingIt) {
    const JobsCase& c = GetParam();
    const std::string folder = FreshFolder(std::string("jobs_") + c.name);
    const std::string work = folder + "/work";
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
    WriteText(work + "/jobs.json", c.text);
    ChildRun run;
    run.args = {"farm", "status", "work"};
    run.folder = folder;
    run.seconds = 30;
    const RunResult result = RunChild(run);
    ASSERT_TRUE(EndedNormally(result)) << result.err;
    EXPECT_EQ(result.code, 2) << result.err;
    EXPECT_EQ(ErrorLineProblem(result, work + "/jobs.json"), "");
    EXPECT_NE(result.err.find("damaged job list"), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find("json.exception"), std::string::npos) << result.err;
    EXPECT_EQ(ControlIn(result.err), "") << result.err;
}

INSTANTIATE_TEST_SUITE_P(Texts, DamagedJobList, ::testing::ValuesIn(kJobsCases),
                         [](const ::testing::TestParamInfo<JobsCase>& info) {
                             return std::string(info.param.name);
                         });

// ---------------------------------------------------------------- "-" as an output name

// "-o -" is standard output for blobs and track (documented); export and
// render --data write files, so "-" is refused there and no file named "-"
// ever appears.
struct DashCase {
    const char* name;
    std::vector<std::string> args;
    int code;
};

const DashCase kDashCases[] = {
    {"export_csv", {"export", "t.json", "--format", "csv", "-o", "-"}, 2},
    {"export_nuke", {"export", "t.json", "--format", "nuke", "-o", "-"}, 2},
    {"render_data",
     {"render", "in.png", "o.png", "--set", "Track Mode=Persistent", "--set", "Track IDs=on",
      "--data", "-", "--data-format", "csv"},
     2},
    {"track_is_standard_output",
     {"track", "in.png", "-o", "-", "--set", "Track Mode=Persistent", "--set", "Track IDs=on"},
     0},
};

void PrintTo(const DashCase& c, std::ostream* os) {
    *os << c.name;
}

class DashOutput : public ::testing::TestWithParam<DashCase> {};

TEST_P(DashOutput, NeverMakesAFileNamedDash) {
    const DashCase& c = GetParam();
    const std::string folder = FreshFolder(std::string("dash_") + c.name);
    WriteMovingScene(folder, "in.%02d.png", 1);
    fs::rename(folder + "/in.00.png", folder + "/in.png");
    ASSERT_EQ(RunGuarded({"track", "in.png", "-o", "t.json", "--set", "Track Mode=Persistent",
                          "--set", "Track IDs=on"},
                         folder, 1)
                  .code,
              0);
    ChildRun run;
    run.args = c.args;
    run.folder = folder;
    run.seconds = FrameBudgetSeconds(1);
    const RunResult result = RunChild(run);
    ASSERT_TRUE(EndedNormally(result)) << result.err;
    EXPECT_EQ(result.code, c.code) << result.err;
    if (c.code != 0) {
        EXPECT_EQ(ErrorLineProblem(result, "-"), "");
    } else {
        EXPECT_NE(result.out.find("vantrel-tracks"), std::string::npos);
    }
    EXPECT_FALSE(fs::exists(fs::symlink_status(folder + "/-")));
    EXPECT_FALSE(fs::exists(fs::symlink_status(folder + "/-.summary.csv")));
}

INSTANTIATE_TEST_SUITE_P(Commands, DashOutput, ::testing::ValuesIn(kDashCases),
                         [](const ::testing::TestParamInfo<DashCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace vantrel::test
