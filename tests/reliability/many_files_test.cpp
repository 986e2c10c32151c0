// Exports that write a file per track hold one file open at a time: 2000
// confirmed tracks export completely under a limit of 256 open files
// (ulimit -n), every file in place and no temporary left, for each format
// that writes many files. The track file is made here, not tracked, so the
// test takes a fraction of a second.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "detect/persistent_tracks.h"
#include "detect/track_file.h"
#include "tests/reliability/child_process.h"
#include "tests/reliability/output_fixtures.h"
#include "tests/reliability/program_runs.h"

namespace vantrel::test {
namespace {

constexpr int kTracks = 2000;
constexpr int kFrames = 2;
constexpr long long kOpenFiles = 256;

// kTracks confirmed tracks on a 640x480 frame, kFrames frames long.
std::string ManyTracks() {
    std::vector<TrackFrame> frames(kFrames);
    for (int f = 0; f < kFrames; ++f) {
        frames[f].steps = f + 1;
        frames[f].nextId = kTracks;
        for (int i = 0; i < kTracks; ++i) {
            Track t;
            t.id = i;
            t.status = TrackStatus::kConfirmed;
            t.age = f;
            t.streak = f + 1;
            t.cx = static_cast<float>(10 + (i % 60) * 10 + f);
            t.cy = static_cast<float>(10 + (i / 60) * 10);
            t.left = t.cx - 2.0f;
            t.right = t.cx + 2.0f;
            t.top = t.cy - 2.0f;
            t.bottom = t.cy + 2.0f;
            t.area = 16;
            frames[f].tracks.push_back(t);
        }
    }
    return WriteTrackFile(TrackFileHeader{640, 480, 0x1234, 30, 1}, frames);
}

struct ManyCase {
    const char* format;
    int files;  // files the export writes into its folder
};

const ManyCase kCases[] = {
    {"ae-keyframes", kTracks}, {"nuke", kTracks + 1},  // and tracks.nk
};

void PrintTo(const ManyCase& c, std::ostream* os) {
    *os << c.format;
}

class ManyFiles : public ::testing::TestWithParam<ManyCase> {};

TEST_P(ManyFiles, ExportOneAtATimeUnderAFewOpenFiles) {
    const ManyCase& c = GetParam();
    const std::string folder = FreshFolder(std::string("many_files_") + c.format);
    WriteText(folder + "/t.json", ManyTracks());
    ChildRun run;
    run.args = {"export", "t.json", "--format", c.format, "-o", "out"};
    run.folder = folder;
    run.seconds = 60;
    run.openFilesLimit = kOpenFiles;
    const RunResult result = RunChild(run);
    ASSERT_TRUE(EndedNormally(result)) << result.err;
    ASSERT_EQ(result.code, 0) << result.err;
    const std::vector<std::string> written = FolderEntries(folder + "/out");
    EXPECT_EQ(static_cast<int>(written.size()), c.files);
    EXPECT_EQ(Temporaries(folder + "/out"), std::vector<std::string>{});
    // The last track's file is complete: its two keyed frames.
    const std::string last = Bytes(folder + "/out/track_" + std::to_string(kTracks - 1) + ".txt");
    EXPECT_NE(last.find(std::to_string(10 + ((kTracks - 1) % 60) * 10 + 1)), std::string::npos)
        << last;
}

INSTANTIATE_TEST_SUITE_P(Formats, ManyFiles, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ManyCase>& info) {
                             std::string name = info.param.format;
                             for (char& ch : name) ch = ch == '-' ? '_' : ch;
                             return name;
                         });

}  // namespace
}  // namespace vantrel::test
