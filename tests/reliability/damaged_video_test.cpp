// A video whose packets are damaged (zeroed in the middle of the file, as
// a bad sector or a broken download leaves them): the frames the decoder
// refuses are counted in a note and each is replaced by the frame before
// it, so the output has the source's frame count and its video and audio
// end together; --strict refuses the file instead.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/reliability/child_process.h"
#include "tests/reliability/program_runs.h"

namespace vantrel::test {
namespace {

constexpr const char* kFfmpeg = "/usr/bin/ffmpeg";
constexpr const char* kFfprobe = "/usr/bin/ffprobe";
constexpr int kSourceFrames = 300;  // 10 s at 30 fps

// clean.mp4 (H.264 and AAC, 10 s) and damaged.mp4: the same with two
// stretches of a twelfth of the file zeroed.
bool MakeClips(const std::string& folder) {
    const RunResult made = RunTool(kFfmpeg, {"-v",        "error",
                                             "-f",        "lavfi",
                                             "-i",        "testsrc2=s=320x240:r=30:d=10",
                                             "-f",        "lavfi",
                                             "-i",        "sine=f=440:d=10",
                                             "-c:v",      "libx264",
                                             "-pix_fmt",  "yuv420p",
                                             "-g",        "30",
                                             "-c:a",      "aac",
                                             "-shortest", "-y",
                                             "clean.mp4"},
                                   folder, 120);
    if (made.code != 0) return false;
    std::string bytes = ReadText(folder + "/clean.mp4");
    const std::size_t n = bytes.size();
    for (const std::size_t start : {n * 3 / 10, n * 6 / 10}) {
        for (std::size_t i = start; i < start + n / 12; ++i) bytes[i] = 0;
    }
    WriteText(folder + "/damaged.mp4", bytes);
    return true;
}

// "video FRAMES SECONDS" and "audio PACKETS SECONDS" lines of ffprobe.
std::string Streams(const std::string& folder, const std::string& file) {
    ChildRun probe;
    probe.folder = folder;
    const RunResult run = RunTool(kFfprobe,
                                  {"-v", "quiet", "-count_frames", "-show_entries",
                                   "stream=codec_type,nb_read_frames,duration", "-of", "csv=p=0",
                                   "-o", file + ".probe", file},
                                  folder, 60);
    return run.code == 0 ? ReadText(folder + "/" + file + ".probe") : "";
}

TEST(DamagedVideo, LostFramesAreRepeatedAndCounted) {
    if (!FileExists(kFfmpeg) || !FileExists(kFfprobe)) GTEST_SKIP() << "no ffmpeg program";
    const std::string folder = FreshFolder("damaged_video_repeat");
    ASSERT_TRUE(MakeClips(folder));
    ChildRun run;
    run.args = {"render", "damaged.mp4", "out.mp4"};
    run.folder = folder;
    run.seconds = FrameBudgetSeconds(kSourceFrames / 10);
    const RunResult result = RunChild(run);
    ASSERT_EQ(result.code, 0) << result.err;
    EXPECT_NE(result.err.find("vantrel: note: "), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("of \"damaged.mp4\" could not be decoded (damaged data); each was "
                              "replaced by the frame before it"),
              std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find("rendered 300 frames"), std::string::npos) << result.err;
    // The same frame count and length as the clean clip: video and audio end together.
    const std::string clean = Streams(folder, "clean.mp4");
    const std::string out = Streams(folder, "out.mp4");
    EXPECT_NE(out.find("video,10.000000,300"), std::string::npos) << out;
    EXPECT_NE(out.find("audio,10.000000,"), std::string::npos) << out;
    EXPECT_NE(clean.find("video,10.000000,300"), std::string::npos) << clean;
}

TEST(DamagedVideo, StrictRefusesIt) {
    if (!FileExists(kFfmpeg)) GTEST_SKIP() << "no ffmpeg program";
    const std::string folder = FreshFolder("damaged_video_strict");
    ASSERT_TRUE(MakeClips(folder));
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"render", "damaged.mp4", "out.mp4", "--strict"},
          std::vector<std::string>{"render", "damaged.mp4", "o.%03d.png", "--strict"},
          std::vector<std::string>{"blobs", "damaged.mp4", "-o", "b.json", "--strict"}}) {
        ChildRun run;
        run.args = args;
        run.folder = folder;
        run.seconds = FrameBudgetSeconds(kSourceFrames / 10);
        const RunResult result = RunChild(run);
        EXPECT_EQ(result.code, 2) << result.err;
        EXPECT_NE(result.err.find("cannot be decoded (damaged data"), std::string::npos)
            << result.err;
        EXPECT_FALSE(FileExists(folder + "/out.mp4"));
        EXPECT_FALSE(FileExists(folder + "/b.json"));
    }
}

}  // namespace
}  // namespace vantrel::test
