// What was read is kept or refused, never changed without a word: a video's
// rotation (display matrix) and pixel shape (sample aspect ratio) go to
// video outputs and are refused for outputs that cannot record them, and a
// picture wider than a format's size fields is refused, not wrapped. (An
// EXR data window away from its display window: input_bombs_test.cpp.)

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/reliability/child_process.h"
#include "tests/reliability/output_fixtures.h"
#include "tests/reliability/program_runs.h"

namespace vantrel::test {
namespace {

constexpr const char* kFfmpeg = "/usr/bin/ffmpeg";
constexpr const char* kFfprobe = "/usr/bin/ffprobe";

// rotated.mp4 (shown rotated by 90 degrees) and wide-pixels.mp4 (4:3 pixels).
bool MakeClips(const std::string& folder) {
    const auto ok = [&](const std::vector<std::string>& args) {
        return RunTool(kFfmpeg, args, folder, 120).code == 0;
    };
    return ok({"-v", "error", "-f", "lavfi", "-i", "testsrc2=s=160x120:r=30:d=0.5", "-c:v",
               "libx264", "-pix_fmt", "yuv420p", "-y", "plain.mp4"}) &&
           ok({"-v", "error", "-i", "plain.mp4", "-c", "copy", "-metadata:s:v:0", "rotate=90", "-y",
               "rotated.mp4"}) &&
           ok({"-v", "error", "-f", "lavfi", "-i", "testsrc2=s=160x120:r=30:d=0.5", "-vf",
               "setsar=4/3", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-y", "wide-pixels.mp4"});
}

// ffprobe's rotation and sample aspect ratio of the video stream.
std::string Shown(const std::string& folder, const std::string& file) {
    const RunResult run = RunTool(kFfprobe,
                                  {"-v", "quiet", "-select_streams", "v", "-show_entries",
                                   "stream=sample_aspect_ratio:stream_side_data=rotation", "-of",
                                   "flat", "-o", file + ".probe", file},
                                  folder, 60);
    return run.code == 0 ? ReadText(folder + "/" + file + ".probe") : "";
}

struct ShownCase {
    const char* name;
    const char* input;
    const char* output;
    int code;
    const char* expected;  // in ffprobe's output of the output, or in the error line
};

void PrintTo(const ShownCase& c, std::ostream* os) {
    *os << c.name;
}

const ShownCase kCases[] = {
    {"rotation_to_mp4", "rotated.mp4", "out.mp4", 0, "rotation=90"},
    {"rotation_to_mov", "rotated.mp4", "out.mov", 0, "rotation=90"},
    {"rotation_to_webm", "rotated.mp4", "out.webm", 2,
     "is shown rotated by 90 degrees (a display matrix), which .webm files cannot record"},
    {"rotation_to_images", "rotated.mp4", "o.%02d.png", 2,
     "is shown rotated by 90 degrees (a display matrix), which image files cannot record"},
    {"pixel_shape_to_mp4", "wide-pixels.mp4", "out.mp4", 0, "sample_aspect_ratio=\"4:3\""},
    {"pixel_shape_to_mov", "wide-pixels.mp4", "out.mov", 0, "sample_aspect_ratio=\"4:3\""},
    {"pixel_shape_to_images", "wide-pixels.mp4", "o.%02d.png", 2,
     "has non-square pixels (sample aspect ratio 4:3), which image files cannot record"},
    {"square_pixels_stay_square", "plain.mp4", "out.mp4", 0, "sample_aspect_ratio=\"1:1\""},
};

class ShownAs : public ::testing::TestWithParam<ShownCase> {};

TEST_P(ShownAs, IsKeptOrRefused) {
    const ShownCase& c = GetParam();
    if (!FileExists(kFfmpeg) || !FileExists(kFfprobe)) GTEST_SKIP() << "no ffmpeg program";
    const std::string folder = FreshFolder(std::string("shown_") + c.name);
    ASSERT_TRUE(MakeClips(folder));
    ChildRun run;
    run.args = {"render", c.input, c.output, "--quiet"};
    run.folder = folder;
    run.seconds = FrameBudgetSeconds(15);
    const RunResult result = RunChild(run);
    ASSERT_TRUE(EndedNormally(result)) << result.err;
    EXPECT_EQ(result.code, c.code) << result.err;
    if (c.code == 0) {
        EXPECT_NE(Shown(folder, c.output).find(c.expected), std::string::npos)
            << Shown(folder, c.output);
    } else {
        EXPECT_EQ(ErrorLineProblem(result, c.input), "");
        EXPECT_NE(result.err.find(c.expected), std::string::npos) << result.err;
        EXPECT_EQ(Temporaries(folder), std::vector<std::string>{});
    }
}

INSTANTIATE_TEST_SUITE_P(Videos, ShownAs, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ShownCase>& info) {
                             return std::string(info.param.name);
                         });

// GIF records its size in 16 bits: 70000 pixels would come out 4464 wide.
TEST(FormatSizeFields, WiderThanGifHoldsIsRefused) {
    const std::string folder = FreshFolder("shown_gif_too_wide");
    WriteNoisePng(folder + "/wide.png", 70000, 2, 9);
    ChildRun run;
    run.args = {"render", "wide.png", "out.gif", "--quiet"};
    run.folder = folder;
    run.seconds = FrameBudgetSeconds(4);
    const RunResult result = RunChild(run);
    EXPECT_EQ(result.code, 2) << result.err;
    EXPECT_EQ(ErrorLineProblem(result, "out.gif"), "");
    EXPECT_NE(result.err.find("files hold at most 65535 pixels a side, not 70000x2"),
              std::string::npos)
        << result.err;
    EXPECT_FALSE(FileExists(folder + "/out.gif"));
}

}  // namespace
}  // namespace vantrel::test
