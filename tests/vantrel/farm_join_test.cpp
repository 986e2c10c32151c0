// The join of a farm render on one machine: frames rendered to the TIFF
// intermediate and encoded with vantrel render --rendered give the bytes of
// a direct render (H.264 and ProRes); a missing frame is named.

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/vantrel/synthetic_clips.h"
#include "tests/vantrel/vantrel_run.h"

namespace vantrel::test {
namespace {

TEST(FarmJoin, RenderedFramesEncodeAsADirectRender) {
    const std::string folder = FreshFolder("farm_join");
    WriteLifecycleFrames(folder);
    const std::vector<std::string> look{
        "--set", "Track IDs=on", "--set", "Enable Lines=on", "--jobs", "1", "-q"};
    auto run = [&](std::vector<std::string> args) {
        args.insert(args.end(), look.begin(), look.end());
        return RunVantrel(args, folder);
    };
    std::filesystem::create_directory(folder + "/tiff");
    RunResult r = run({"render", "f%d.png", "tiff/f.%06d.tif", "--frames", "2:11"});
    ASSERT_EQ(r.code, 0) << r.err;
    // Not .webm: the Matroska muxer writes a random segment id and the date,
    // so no two renders of one are the same bytes.
    for (const char* video : {"mp4", "mov"}) {
        SCOPED_TRACE(video);
        const std::string direct = std::string("direct.") + video;
        const std::string joined = std::string("joined.") + video;
        r = run({"render", "f%d.png", direct, "--frames", "2:11", "--encoder-threads", "2"});
        ASSERT_EQ(r.code, 0) << r.err;
        r = run({"render", "f%d.png", joined, "--frames", "2:11", "--encoder-threads", "2",
                 "--rendered", "tiff/f.%06d.tif"});
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_TRUE(ReadText(folder + "/" + joined) == ReadText(folder + "/" + direct));
    }
    std::filesystem::remove(folder + "/tiff/f.000007.tif");
    r = run({"render", "f%d.png", "gap.mp4", "--frames", "2:11", "--rendered", "tiff/f.%06d.tif"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("f.000007.tif\" is missing"), std::string::npos) << r.err;
    EXPECT_FALSE(FileExists(folder + "/gap.mp4"));
}

}  // namespace
}  // namespace vantrel::test
