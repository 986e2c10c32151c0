// End to end through the vantrel program: every kind of bad input gives one
// error line naming what is wrong, its exit code (2 for usage and input
// errors, 1 for a failed render) and no output file, partial or otherwise.

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cstdio>

#include "tests/vantrel/vantrel_run.h"

namespace vantrel::test {
namespace {

struct BadCase {
    const char* name;
    std::vector<std::string> args;
    int code;
    const char* message;  // expected inside the one error line
};

void PrintTo(const BadCase& c, std::ostream* out) {
    *out << c.name;
}

class VantrelErrors : public ::testing::TestWithParam<BadCase> {};

// The folder every case runs in: a still, a 3-frame sequence, a short
// video, a broken file, an output that exists, and preset files.
std::string Prepare(const std::string& name) {
    const std::string folder = FreshFolder("errors_" + name);
    Picture p = MakePicture(32, 24, 8);
    for (int y = 6; y < 14; ++y) {
        for (int x = 8; x < 20; ++x) {
            for (int c = 0; c < 3; ++c) p.Int(x, y, c) = 250;
        }
    }
    WritePicture(folder + "/in.png", p);
    for (int n = 0; n < 3; ++n) {
        char file[32];
        std::snprintf(file, sizeof file, "/s.%02d.png", n);
        WritePicture(folder + file, p);
    }
    WriteText(folder + "/exists.png", "keep me");
    WriteText(folder + "/broken.png", "not a picture");
    WriteText(folder + "/broken.mp4", "not a video");
    WriteText(folder + "/list.json", "[1, 2]");
    WriteText(folder + "/badjson.json", "{\"Threshold\": 5");
    WriteText(folder + "/unknown.json", "{\"Detection/Treshold\": 5}");
    WriteText(folder + "/range.json", "{\"Detection/Threshold\": 500}");
    WriteText(folder + "/kind.json", "{\"Blob Boxes/Enable Boxes\": \"#FF0000\"}");
    WriteText(folder + "/notaplugin.so", "not a library");
    return folder;
}

TEST_P(VantrelErrors, OneLineExitCodeAndNoOutput) {
    const BadCase& c = GetParam();
    const std::string folder = Prepare(c.name);
    const std::vector<std::string> before = FolderEntries(folder);
    const RunResult run = RunVantrel(c.args, folder);
    EXPECT_EQ(run.code, c.code) << run.err;
    EXPECT_EQ(run.err.rfind("vantrel: error: ", 0), 0u) << run.err;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "more than one line: " << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_TRUE(run.out.empty()) << run.out;
    // Nothing new in the folder (no output, no temporary file), nothing replaced.
    EXPECT_EQ(FolderEntries(folder), before);
    EXPECT_EQ(ReadText(folder + "/exists.png"), "keep me");
}

const BadCase kCases[] = {
    {"missing_input", {"render", "nothere.png", "out.png"}, 2, "\"nothere.png\": no such file"},
    {"broken_input", {"render", "broken.png", "out.png"}, 2, "\"broken.png\": cannot read image"},
    {"missing_sequence",
     {"render", "none.%04d.png", "out.%04d.png"},
     2,
     "no files of this sequence exist"},
    {"missing_video", {"render", "none.mp4", "out.mp4"}, 2, "\"none.mp4\": no such file"},
    {"broken_video", {"render", "broken.mp4", "out.mp4"}, 2, "\"broken.mp4\": cannot open video"},
    {"unknown_parameter",
     {"render", "in.png", "out.png", "--set", "Treshold=40"},
     2,
     "no parameter \"Treshold\"; closest: \"Threshold\""},
    {"unknown_group",
     {"render", "in.png", "out.png", "--set", "Detecton/Threshold=40"},
     2,
     "no parameter \"Detecton/Threshold\"; closest: \"Detection/Threshold\""},
    {"ambiguous_parameter",
     {"render", "in.png", "out.png", "--set", "Line Thickness=3"},
     2,
     "\"Line Thickness\" is in 2 groups; write \"Center Markers/Line Thickness\" or \"Connection "
     "Lines/Line Thickness\""},
    {"out_of_range",
     {"render", "in.png", "out.png", "--set", "Threshold=150"},
     2,
     "\"Detection/Threshold\" cannot be \"150\": the valid range is 0 to 100"},
    {"below_range",
     {"render", "in.png", "out.png", "--set", "Sweep Speed=0.05"},
     2,
     "the valid range is 0.1 to 5"},
    {"not_whole",
     {"render", "in.png", "out.png", "--set", "Max Blob Count=2.5"},
     2,
     "a whole number from 1 to 512 is needed"},
    {"not_a_number",
     {"render", "in.png", "out.png", "--set", "Softness=soft"},
     2,
     "\"Detection/Softness\" cannot be \"soft\": a number from 0 to 100 is needed"},
    {"bad_choice",
     {"render", "in.png", "out.png", "--set", "Shape Style=Star"},
     2,
     "\"Blob Boxes/Shape Style\" cannot be \"Star\": the choices are \"Rectangle\", \"Rounded\""},
    {"bad_choice_number", {"render", "in.png", "out.png", "--set", "Sort By=4"}, 2, "(or 1 to 3)"},
    {"bad_checkbox",
     {"render", "in.png", "out.png", "--set", "Track IDs=maybe"},
     2,
     "a checkbox is on, off, true, false, 1 or 0"},
    {"bad_colour",
     {"render", "in.png", "out.png", "--set", "Border Color=#12345"},
     2,
     "a colour is #RRGGBB or R,G,B with each 0 to 255"},
    {"bad_colour_part",
     {"render", "in.png", "out.png", "--set", "Border Color=10,300,0"},
     2,
     "a colour is #RRGGBB or R,G,B"},
    {"no_equals", {"render", "in.png", "out.png", "--set", "Threshold"}, 2, "write NAME=VALUE"},
    {"preset_missing",
     {"render", "in.png", "out.png", "--preset", "nosuch.json"},
     2,
     "preset \"nosuch.json\": no such file"},
    {"preset_not_object",
     {"render", "in.png", "out.png", "--preset", "list.json"},
     2,
     "a preset is a JSON object"},
    {"preset_not_json",
     {"render", "in.png", "out.png", "--preset", "badjson.json"},
     2,
     "not valid JSON"},
    {"preset_unknown",
     {"render", "in.png", "out.png", "--preset", "unknown.json"},
     2,
     "preset \"unknown.json\", \"Detection/Treshold\": no parameter"},
    {"preset_range",
     {"render", "in.png", "out.png", "--preset", "range.json"},
     2,
     "the valid range is 0 to 100"},
    {"preset_kind",
     {"render", "in.png", "out.png", "--preset", "kind.json"},
     2,
     "a checkbox is on, off, true, false, 1 or 0"},
    {"output_exists",
     {"render", "in.png", "exists.png"},
     2,
     "\"exists.png\": already exists (use --force"},
    {"output_is_input",
     {"render", "in.png", "in.png", "--force"},
     2,
     "the output would overwrite the input"},
    {"output_is_input_path",
     {"render", "in.png", "./in.png", "-y"},
     2,
     "the output would overwrite the input"},
    {"sequence_onto_itself",
     {"render", "s.%02d.png", "s.##.png", "-y"},
     2,
     "the output would overwrite the input"},
    {"output_folder_missing",
     {"render", "in.png", "nofolder/out.png"},
     2,
     "folder \"nofolder\" does not exist"},
    {"unknown_extension",
     {"render", "in.png", "out.xyz"},
     2,
     "no image format is known for this extension"},
    {"unknown_video_kind",
     {"render", "in.png", "out.mkv"},
     2,
     "video is written as .mp4, .mov or .webm"},
    {"many_frames_one_image", {"render", "s.%02d.png", "one.png"}, 2, "one image holds one frame"},
    {"frames_reversed",
     {"render", "s.%02d.png", "o.%02d.png", "--frames", "2:1"},
     2,
     "the first frame comes after the last"},
    {"frames_beyond",
     {"render", "s.%02d.png", "o.%02d.png", "--frames", "1:5"},
     2,
     "has 3 frames (0 to 2)"},
    {"frames_garbled",
     {"render", "s.%02d.png", "o.%02d.png", "--frames", "a:b"},
     2,
     "write FIRST:LAST"},
    {"fps_garbled", {"render", "s.%02d.png", "o.mp4", "--fps", "fast"}, 2, "write a rate as"},
    {"fps_zero", {"render", "s.%02d.png", "o.mp4", "--fps", "0"}, 2, "above 0"},
    {"depth", {"render", "in.png", "out.png", "--depth", "12"}, 2, "--depth"},
    {"jobs", {"render", "in.png", "out.png", "--jobs", "0"}, 2, "--jobs"},
    {"two_number_fields", {"render", "in.png", "o.%02d.%02d.png"}, 2, "one frame number field"},
    {"unknown_command", {"paint", "in.png"}, 2, "unknown command \"paint\""},
    {"missing_output_argument", {"render", "in.png"}, 2, "OUTPUT is required"},
    {"unknown_option", {"render", "in.png", "out.png", "--colour", "red"}, 2, "--colour"},
    {"plugin_missing",
     {"render", "in.png", "out.png", "--plugin", "nothere.so"},
     2,
     "plug-in \"nothere.so\": no such file"},
    {"plugin_not_a_library",
     {"render", "in.png", "out.png", "--plugin", "./notaplugin.so"},
     2,
     "plug-in \"./notaplugin.so\": cannot be loaded"},
    {"blobs_output_exists", {"blobs", "in.png", "-o", "exists.png"}, 2, "already exists"},
    {"blobs_bad_format", {"blobs", "in.png", "--format", "xml"}, 2, "--format"},
    {"demo_output_exists", {"demo", "exists.png"}, 2, "already exists"},
    // A file that cannot be written: a failed render.
    {"unwritable_output",
     {"render", "in.png", "/proc/vantrel-test-out.png"},
     1,
     "cannot write image"},
};

INSTANTIATE_TEST_SUITE_P(BadInput, VantrelErrors, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<BadCase>& info) {
                             return std::string(info.param.name);
                         });

// An interrupted render leaves nothing under the final name, and no
// temporary file either.
TEST(VantrelInterrupt, NoPartialOutput) {
    const std::string folder = FreshFolder("errors_interrupt");
    const RunningVantrel running =
        SpawnVantrel({"demo", "demo.mp4", "--quiet", "--jobs", "2"}, folder);
    // Interrupt once the render has created its temporary file.
    bool started = false;
    for (int i = 0; i < 500 && !started; ++i) {
        for (const std::string& name : FolderEntries(folder)) {
            started = started || name.rfind(".vantrel-partial-", 0) == 0;
        }
        if (!started) ::usleep(10000);
    }
    ::kill(running.pid, SIGINT);
    const RunResult run = WaitVantrel(running);
    ASSERT_TRUE(started);
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.err.find("vantrel: error: interrupted"), std::string::npos) << run.err;
    for (const std::string& name : FolderEntries(folder)) {
        EXPECT_TRUE(name != "demo.mp4" && name.rfind(".vantrel-partial-", 0) != 0) << name;
    }
}

}  // namespace
}  // namespace vantrel::test
