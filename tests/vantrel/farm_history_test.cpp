// The history a farm chunk starts from is computed by the detection pass
// (vantrel track for the analysis job, and blobs, export and mattes): in
// Background mode it steps the learned model through every frame from the
// clip's first, so a frame's blobs do not depend on where the listed range
// starts, and frame 0, with no model yet, has none.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/vantrel/synthetic_clips.h"
#include "tests/vantrel/vantrel_run.h"

namespace vantrel::test {
namespace {

TEST(FarmHistory, BackgroundModeBlobsDoNotDependOnTheRangeStart) {
    const std::string folder = FreshFolder("farm_history");
    WriteLifecycleFrames(folder);
    const std::vector<std::string> mode{"--set", "Detection Mode=Background", "--set",
                                        "Background Learn=4"};
    auto blobs = [&](std::vector<std::string> extra) {
        std::vector<std::string> args{"blobs", "f%d.png"};
        args.insert(args.end(), mode.begin(), mode.end());
        args.insert(args.end(), extra.begin(), extra.end());
        const RunResult run = RunVantrel(args, folder);
        EXPECT_EQ(run.code, 0) << run.err;
        return nlohmann::json::parse(run.out)["frames"];
    };
    const nlohmann::json all = blobs({});
    ASSERT_EQ(all.size(), static_cast<std::size_t>(kLifecycleFrames));
    EXPECT_TRUE(all[0]["blobs"].empty());   // nothing learned before frame 0
    EXPECT_FALSE(all[3]["blobs"].empty());  // the square that appears on frame 3
    const nlohmann::json late = blobs({"--frames", "6:9"});
    ASSERT_EQ(late.size(), 4u);
    for (int n = 6; n <= 9; ++n) EXPECT_EQ(late[n - 6], all[n]) << "frame " << n;
}

}  // namespace
}  // namespace vantrel::test
