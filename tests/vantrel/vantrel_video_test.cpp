// End to end through the vantrel program: a short clip encoded to each video
// format and decoded back (frame count, size, rate as the effect sees it,
// alpha where the format keeps it).

#include <gtest/gtest.h>

#include <cstdio>

#include <nlohmann/json.hpp>

#include "tests/support/child_process.h"
#include "tests/vantrel/vantrel_run.h"
#include "vantrel/media/video_io.h"

namespace vantrel::test {
namespace {

constexpr int kFrames = 6;
constexpr int kWidth = 64;
constexpr int kHeight = 48;

// A 6-frame sequence: a bright square moving right over grey, the left
// quarter transparent.
std::string MakeClip(const std::string& folder) {
    for (int n = 0; n < kFrames; ++n) {
        Picture p = MakePicture(kWidth, kHeight, 8);
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const bool lit = x >= 20 + 3 * n && x < 32 + 3 * n && y >= 16 && y < 28;
                for (int c = 0; c < 3; ++c) p.Int(x, y, c) = lit ? 240 : 60;
                p.Int(x, y, 3) = x < 16 ? 0 : 255;
            }
        }
        char name[32];
        std::snprintf(name, sizeof name, "/src.%02d.png", n);
        WritePicture(folder + name, p);
    }
    return "src.%02d.png";
}

struct Case {
    const char* extension;
    bool deep;  // decodes above 8 bits, with alpha (ProRes 4444)
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.extension;
}

class VantrelVideo : public ::testing::TestWithParam<Case> {};

TEST_P(VantrelVideo, EncodesAndDecodesBack) {
    const Case c = GetParam();
    const std::string folder = FreshFolder(std::string("video_") + c.extension);
    const std::string clip = MakeClip(folder);
    const std::string video = std::string("clip.") + c.extension;

    RunResult run = RunVantrel({"render", clip, video, "--fps", "30000/1001", "--quiet"}, folder);
    ASSERT_EQ(run.code, 0) << run.err;

    // The container's own view: size and rate.
    cli::VideoReader reader(folder + "/" + video);
    EXPECT_EQ(reader.Info().width, kWidth);
    EXPECT_EQ(reader.Info().height, kHeight);
    EXPECT_EQ(reader.Info().rate.num, 30000);
    EXPECT_EQ(reader.Info().rate.den, 1001);

    // Decoded back by the program: six frames of the right size.
    run = RunVantrel({"render", video, "back.%02d.png", "--quiet", "--set", "Enable Boxes=off"},
                     folder);
    ASSERT_EQ(run.code, 0) << run.err;
    std::vector<std::string> expected;
    for (int n = 0; n < kFrames; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "back.%02d.png", n);
        expected.push_back(name);
    }
    std::vector<std::string> backs;
    for (const std::string& name : FolderEntries(folder)) {
        if (name.rfind("back.", 0) == 0) backs.push_back(name);
    }
    EXPECT_EQ(backs, expected);
    const Picture back = ReadPicture(folder + "/back.03.png");
    EXPECT_EQ(back.width, kWidth);
    EXPECT_EQ(back.height, kHeight);
    // 8-bit sources decode to 8-bit frames; ProRes 4444 (above 8 bits) to 16-bit.
    EXPECT_EQ(back.bits, c.deep ? 16 : 8);
    const double full = c.deep ? 65535.0 : 255.0;
    auto level = [&](int x, int y, int channel) { return back.Int(x, y, channel) * 255.0 / full; };
    EXPECT_NEAR(level(40, 22, 1), 240.0, 24.0);  // inside the square
    EXPECT_NEAR(level(50, 40, 1), 60.0, 12.0);   // background
    if (c.deep) {
        EXPECT_LE(level(4, 30, 3), 2.0);  // ProRes 4444 keeps alpha
        EXPECT_GE(level(40, 30, 3), 253.0);
    } else {
        EXPECT_EQ(level(4, 30, 3), 255.0);
    }

    // The times the effect sees step by 1001/30000 of a second.
    run = RunVantrel({"blobs", video}, folder);
    ASSERT_EQ(run.code, 0) << run.err;
    const nlohmann::json report = nlohmann::json::parse(run.out);
    ASSERT_EQ(report["frames"].size(), static_cast<std::size_t>(kFrames));
    for (int n = 0; n < kFrames; ++n) {
        const double time = report["frames"][n]["time"].get<double>();
        EXPECT_NEAR(time, n * 1001.0 / 30000.0, 1e-6) << "frame " << n;
        EXPECT_EQ(report["frames"][n]["frame"].get<int>(), n);
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, VantrelVideo,
                         ::testing::Values(Case{"mp4", false}, Case{"mov", true},
                                           Case{"webm", false}),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.extension);
                         });

// The demo renders without any input, to demo.mp4 by default.
TEST(VantrelDemo, WritesDemoMp4) {
    const std::string folder = FreshFolder("video_demo");
    const RunResult run = RunVantrel({"demo", "--frames", "0:4"}, folder);
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.err.find("rendered 5 frames, 1280x720 8-bit at 30 fps"), std::string::npos)
        << run.err;
    cli::VideoReader reader(folder + "/demo.mp4");
    EXPECT_EQ(reader.Info().width, 1280);
    EXPECT_EQ(reader.Info().height, 720);
    EXPECT_EQ(reader.Info().frameCount, 5);
    EXPECT_EQ(reader.Info().rate.num, 30);
}

// Audio in the source is carried over where the container takes it.
TEST(VantrelVideoAudio, AudioStreamIsCopied) {
    const std::string folder = FreshFolder("video_audio");
    // A source clip with an AAC track, made by the ffmpeg program.
    const std::string make = "cd '" + folder +
                             "' && ffmpeg -v error -y -f lavfi -i testsrc2=size=64x48:rate=25 "
                             "-f lavfi -i sine=frequency=440:sample_rate=48000 -t 1 -c:v libx264 "
                             "-pix_fmt yuv420p -c:a aac -shortest -nostdin src.mp4";
    const ChildResult made = RunChild(ShellCommand(make));
    ASSERT_TRUE(made.Ok()) << made.Describe();
    RunResult run = RunVantrel({"render", "src.mp4", "out.mp4", "--quiet"}, folder);
    ASSERT_EQ(run.code, 0) << run.err;
    run = RunVantrel({"render", "src.mp4", "out.webm"}, folder);
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.err.find("audio stream 1 (aac) cannot go into .webm"), std::string::npos)
        << run.err;

    const std::string probe =
        "ffprobe -v error -show_entries stream=codec_type,codec_name -of csv=p=0 '" + folder +
        "/out.mp4' > '" + folder + "/streams.txt'";
    const ChildResult probed = RunChild(ShellCommand(probe));
    ASSERT_TRUE(probed.Ok()) << probed.Describe();
    const std::string streams = ReadText(folder + "/streams.txt");
    EXPECT_NE(streams.find("h264,video"), std::string::npos) << streams;
    EXPECT_NE(streams.find("aac,audio"), std::string::npos) << streams;
}

}  // namespace
}  // namespace vantrel::test
