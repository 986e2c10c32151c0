// The filter's file parameters (Track File, Clean Plate) never block or
// grow the host: a FIFO, /dev/zero, a link to it, a folder and a regular
// file beyond the kind's size limit (sparse, so it costs no disk) are each
// taken as no file, at once. Every render must come back within a time
// limit, grow the process by far less than the file, and equal the render
// with the parameter left empty.

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>

#include "frei0r/input_file.h"
#include "params/param_index.h"
#include "tests/frei0r/frei0r_fixture.h"
#include "tests/frei0r/work_dir.h"
#include "tests/support/host_popup.h"

namespace vantrel::test {
namespace {

namespace fs = std::filesystem;

enum class Node { kFifo, kDevice, kLinkToDevice, kFolder, kTooLong };
enum class Param { kTrackFile, kCleanPlate };

struct NodeCase {
    const char* name;
    Param param;
    Node node;
};

const NodeCase kCases[] = {
    {"track_file_fifo", Param::kTrackFile, Node::kFifo},
    {"track_file_device", Param::kTrackFile, Node::kDevice},
    {"track_file_link_to_device", Param::kTrackFile, Node::kLinkToDevice},
    {"track_file_folder", Param::kTrackFile, Node::kFolder},
    {"track_file_too_long", Param::kTrackFile, Node::kTooLong},
    {"clean_plate_fifo", Param::kCleanPlate, Node::kFifo},
    {"clean_plate_device", Param::kCleanPlate, Node::kDevice},
    {"clean_plate_link_to_device", Param::kCleanPlate, Node::kLinkToDevice},
    {"clean_plate_folder", Param::kCleanPlate, Node::kFolder},
    {"clean_plate_too_long", Param::kCleanPlate, Node::kTooLong},
};

void PrintTo(const NodeCase& c, std::ostream* os) {
    *os << c.name;
}

constexpr double kSecondsAllowed = 20.0;        // a blocked open() never returns
constexpr long kGrowthAllowedKiB = 256 * 1024;  // far below any file read whole

long MaxResidentKiB() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

class FileParameter : public ::testing::TestWithParam<NodeCase> {};

TEST_P(FileParameter, IsTakenAsNoFileAtOnce) {
    const NodeCase& c = GetParam();
    const fs::path dir = WorkDir();
    std::string path;
    switch (c.node) {
        case Node::kFifo:
            path = (dir / "node").string();
            ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
            break;
        case Node::kDevice:
            path = "/dev/zero";
            break;
        case Node::kLinkToDevice:
            path = (dir / "clip.tracks").string();
            fs::create_symlink("/dev/zero", path);
            break;
        case Node::kFolder:
            path = dir.string();
            break;
        case Node::kTooLong: {
            path = (dir / "big").string();
            std::ofstream(path, std::ios::binary)
                << (c.param == Param::kCleanPlate ? "\x89PNG\r\n\x1a\n"
                                                  : "{\"format\":\"vantrel-tracks\"");
            const long long limit =
                c.param == Param::kTrackFile ? frei0r::kTrackFileBytes : frei0r::kPlateFileBytes;
            ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(limit + 1)), 0);
            break;
        }
    }

    Scenario s = TrackingScenario();
    s.values.push_back({kParamTrackMode, HostPopupValue(kTrackPersistent)});
    if (c.param == Param::kCleanPlate) {
        s.values.push_back({kParamDetectionMode,
                            static_cast<double>(HostPopupValue(kModeBackground)), "background"});
    }
    const std::vector<OwnedFrame> frames = SceneFrames({0, 2, 4});
    const std::vector<TimelineFrame> timeline = ConsecutiveFrames(3);
    const auto expected = Frei0rRenders(s, frames, ContentsOf(timeline), SecondsOf(timeline));

    Scenario bad = s;
    (c.param == Param::kTrackFile ? bad.trackFile : bad.plate) = path;
    const long before = MaxResidentKiB();
    auto renders = std::async(std::launch::async, [&] {
        return Frei0rRenders(bad, frames, ContentsOf(timeline), SecondsOf(timeline));
    });
    if (renders.wait_for(std::chrono::duration<double>(kSecondsAllowed)) !=
        std::future_status::ready) {
        ADD_FAILURE() << path << ": the filter blocked for " << kSecondsAllowed << " s";
        std::_Exit(1);  // the blocked thread cannot be joined
    }
    const auto rendered = renders.get();
    EXPECT_LT(MaxResidentKiB() - before, kGrowthAllowedKiB) << "the filter grew reading " << path;
    ExpectSameRenders(expected, rendered);
}

INSTANTIATE_TEST_SUITE_P(Nodes, FileParameter, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<NodeCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace vantrel::test
