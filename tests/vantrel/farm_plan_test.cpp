// vantrel farm's pieces: the chunk plan, the work folder and its plan
// file, the --sbatch word splitting, and the lossless TIFF frames the
// chunks of a video hand to the join (every value of each depth back as
// it was written).

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "tests/vantrel/vantrel_run.h"
#include "vantrel/common/output_file.h"
#include "vantrel/common/shell_words.h"
#include "vantrel/farm/farm_plan.h"
#include "vantrel/farm/farm_slurm.h"
#include "vantrel/media/image_io.h"

namespace vantrel::test {
namespace {

using cli::FarmChunk;

TEST(FarmPlan, ChunksCoverTheRangeInOrder) {
    struct Case {
        std::int64_t first, last, size;
        std::vector<FarmChunk> chunks;
    };
    const Case cases[] = {
        {0, 47, 12, {{0, 11}, {12, 23}, {24, 35}, {36, 47}}},
        {5, 14, 4, {{5, 8}, {9, 12}, {13, 14}}},  // the last takes the remainder
        {3, 3, 10, {{3, 3}}},
        {0, 2, 1, {{0, 0}, {1, 1}, {2, 2}}},
        {0, 9, 0, {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}, {8, 8}, {9, 9}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cli::PlanChunks(c.first, c.last, c.size), c.chunks)
            << c.first << ":" << c.last << " by " << c.size;
    }
}

TEST(FarmPlan, WorkFolderLiesNextToTheOutput) {
    EXPECT_EQ(cli::FarmWorkFolder("/shots/a/out.mp4"), "/shots/a/.out.mp4.farm");
    EXPECT_EQ(cli::FarmWorkFolder("/shots/a/out.%04d.exr"), "/shots/a/.out._04d.exr.farm");
    EXPECT_EQ(cli::FarmWorkFolder("/shots/a/out.####.exr"), "/shots/a/.out.____.exr.farm");
}

TEST(FarmPlan, PlanFileReadsBackAsWritten) {
    const std::string folder = FreshFolder("farm_plan");
    cli::FarmPlan plan;
    plan.program = "/opt/vantrel/bin/vantrel";
    plan.work = folder;
    plan.input = "/shots/in.%04d.exr";
    plan.output = "/shots/out.mp4";
    plan.video = true;
    plan.presets = {"/p/a.json"};
    plan.sets = {"Track Mode=Persistent", "Key Color=1,2,3"};
    plan.plugin = "/opt/vantrel/lib/vantrel/vantrel.so";
    plan.plate = "/shots/plate.png";
    plan.fps = "24000/1001";
    plan.memory = "2G";
    plan.depth = 16;
    plan.force = true;
    plan.encoderThreads = 22;
    plan.intermediate = folder + "/frames/f.%06d.tif";
    plan.tracksFile = folder + "/tracks.jsonl";
    plan.rangeFirst = 10;
    plan.rangeLast = 99;
    plan.chunks = cli::PlanChunks(10, 99, 30);
    plan.attempts = 5;
    cli::WriteFarmPlan(plan);
    const cli::FarmPlan back = cli::ReadFarmPlan(folder);
    EXPECT_EQ(back.program, plan.program);
    EXPECT_EQ(back.sets, plan.sets);
    EXPECT_EQ(back.presets, plan.presets);
    EXPECT_EQ(back.fps, plan.fps);
    EXPECT_EQ(back.plate, plan.plate);
    EXPECT_EQ(back.depth, 16);
    EXPECT_TRUE(back.video && back.force);
    EXPECT_EQ(back.encoderThreads, 22);
    EXPECT_EQ(back.chunks, plan.chunks);
    EXPECT_EQ(back.attempts, 5);
    WriteText(folder + "/plan.json", "{\"format\":\"something else\"}");
    EXPECT_THROW(cli::ReadFarmPlan(folder), std::exception);
}

TEST(FarmSbatch, WordsSplitAsAShellWould) {
    using V = std::vector<std::string>;
    EXPECT_EQ(cli::SplitWords(""), V{});
    EXPECT_EQ(cli::SplitWords("  --mem=4G   --time 10 "), (V{"--mem=4G", "--time", "10"}));
    EXPECT_EQ(cli::SplitWords("--comment='two words' -J \"a \\\"b\\\"\" x\\ y"),
              (V{"--comment=two words", "-J", "a \"b\"", "x y"}));
    EXPECT_THROW(cli::SplitWords("--comment='open"), std::exception);
    EXPECT_EQ(cli::ShellQuoted("it's"), "'it'\\''s'");
}

// Every 8-bit value, every 16-bit value of the host's range (0..32768) and
// float values beyond 0..1 come back from the TIFF intermediate unchanged.
TEST(FarmIntermediate, TiffFramesComeBackBitForBit) {
    const std::string folder = FreshFolder("farm_tiff");
    for (const cli::Depth depth : {cli::Depth::k8, cli::Depth::k16, cli::Depth::k32}) {
        const int width = 257, height = 33;  // 8481 pixels, 33924 samples
        cli::Frame frame = cli::MakeFrame(width, height, depth);
        const std::size_t samples = static_cast<std::size_t>(width) * height * 4;
        for (std::size_t i = 0; i < samples; ++i) {
            if (depth == cli::Depth::k8) {
                frame.pixels[i] = static_cast<std::uint8_t>(i * 7 % 256);
            } else if (depth == cli::Depth::k16) {
                const auto v = static_cast<std::uint16_t>(i % (cli::kDeepWhite + 1));
                std::memcpy(frame.pixels.data() + 2 * i, &v, 2);
            } else {
                const float v = static_cast<float>(i % 1000) / 333.0f - 1.0f;  // -1 .. 2
                std::memcpy(frame.pixels.data() + 4 * i, &v, 4);
            }
        }
        const std::string name = folder + "/f." + std::to_string(static_cast<int>(depth)) + ".tif";
        {
            cli::PendingFile file(name, true, "image");
            cli::WriteImage(file, frame);
            file.Commit();
        }
        const cli::Frame back = cli::ReadImage(name);
        EXPECT_EQ(back.depth, depth);
        EXPECT_EQ(back.width, width);
        EXPECT_EQ(back.height, height);
        EXPECT_TRUE(back.pixels == frame.pixels) << "depth " << static_cast<int>(depth);
    }
}

}  // namespace
}  // namespace vantrel::test
