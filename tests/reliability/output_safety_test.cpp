// The renderer never loses or damages a file.
//
// Through the vantrel program itself, each run in its own folder with its
// own HOME and TMPDIR and under a time limit:
//   - a full disk (a small tmpfs, or a file-size limit where no file system
//     can be mounted) is a failed render naming the file, for every output
//     kind, and the file it would have replaced is left byte for byte;
//   - an output that is another name of an input file (a second mount of
//     the folder, a link) is refused, for sequences and for blob lists;
//   - only regular files are replaced: devices, FIFOs, sockets and links to
//     anything else are refused even with --force; a link to a regular file
//     has its target replaced; "-o -" is standard output;
//   - temporaries are created exclusively, so a link planted under the
//     name a temporary once had cannot redirect the write, and a replaced
//     file keeps its permissions;
//   - a failed write to standard output is a failed command (exit 1);
//   - a JPEG too wide for the format is refused before libjpeg sees it, and
//     failed JPEG writes never end the process from inside the library.

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/reliability/child_process.h"
#include "tests/reliability/output_fixtures.h"
#include "tests/reliability/program_runs.h"

namespace vantrel::test {
namespace {

namespace fs = std::filesystem;

// A picture whose encodings are far larger than the space a full disk leaves.
constexpr int kNoiseWidth = 256;
constexpr int kNoiseHeight = 192;
constexpr long long kSpaceLeft = 4096;  // bytes a full disk still has

// "in.png" and a three-frame sequence "s.0N.png" of noise in folder.
void WriteNoiseInputs(const std::string& folder) {
    WriteNoisePng(folder + "/in.png", kNoiseWidth, kNoiseHeight, 1);
    for (int n = 0; n < 3; ++n) {
        WriteNoisePng(folder + "/" + NumberedName("s.%02d.png", n), kNoiseWidth, kNoiseHeight,
                      10 + n);
    }
}

std::string Problem(const RunResult& run, int code, const std::string& file) {
    if (!EndedNormally(run)) return "did not end by itself: " + run.err;
    if (run.code != code) return "exit code " + std::to_string(run.code) + ": " + run.err;
    return ErrorLineProblem(run, file);
}

// ---------------------------------------------------------------- Full disk

struct FullDiskCase {
    const char* name;
    std::vector<std::string> args;  // {OUTPUT} stands for the output name
    const char* output;             // file name on the full disk
    const char* named;              // the file the message names ("" = output)
};

const FullDiskCase kFullDiskCases[] = {
    {"png", {"render", "IN/in.png", "{OUTPUT}"}, "out.png", ""},
    {"jpeg", {"render", "IN/in.png", "{OUTPUT}"}, "out.jpg", ""},
    {"tiff", {"render", "IN/in.png", "{OUTPUT}"}, "out.tif", ""},
    {"exr", {"render", "IN/in.png", "{OUTPUT}", "--depth", "32"}, "out.exr", ""},
    {"png16", {"render", "IN/in.png", "{OUTPUT}", "--depth", "16"}, "out.png", ""},
    // A format OpenImageIO writes only by name: read back before it is kept.
    {"sgi", {"render", "IN/in.png", "{OUTPUT}"}, "out.sgi", ""},
    {"mp4", {"render", "IN/s.%02d.png", "{OUTPUT}"}, "out.mp4", ""},
    {"mov", {"render", "IN/s.%02d.png", "{OUTPUT}"}, "out.mov", ""},
    {"sequence", {"render", "IN/s.%02d.png", "{OUTPUT}", "--jobs", "1"}, "o.%02d.png", "o.00.png"},
    {"jpeg_sequence",
     {"render", "IN/s.%02d.png", "{OUTPUT}", "--jobs", "1"},
     "o.%02d.jpg",
     "o.00.jpg"},
    {"blob_list",
     {"blobs", "IN/s.%02d.png", "--set", "Threshold=80", "--set", "Min Blob Area=0", "--set",
      "Detection Quality=Extreme", "-o", "{OUTPUT}"},
     "b.json",
     ""},
};

void PrintTo(const FullDiskCase& c, std::ostream* os) {
    *os << c.name;
}

class FullDisk : public ::testing::TestWithParam<FullDiskCase> {};

// Replaces {OUTPUT} and IN in the arguments.
std::vector<std::string> Arguments(const FullDiskCase& c, const std::string& input,
                                   const std::string& output) {
    std::vector<std::string> args;
    for (std::string a : c.args) {
        if (a == "{OUTPUT}") a = output;
        if (a.rfind("IN/", 0) == 0) a = input + a.substr(2);
        args.push_back(a);
    }
    if (args.front() == "render") args.push_back("--quiet");
    return args;
}

// Runs the case into `disk` (full but for kSpaceLeft bytes, or limited to
// that file size), once onto a new name and once with --force over a good
// older file of the same name, which must come through unchanged.
void CheckFullDisk(const FullDiskCase& c, const std::string& input, const std::string& disk,
                   long long fileSizeLimit, const std::function<void()>& fill) {
    const std::string output = disk + "/" + c.output;
    const std::string named = disk + "/" + (*c.named ? c.named : c.output);
    for (const bool force : {false, true}) {
        SCOPED_TRACE(force ? "replacing an older file" : "a new file");
        for (const std::string& name : FolderEntries(disk)) fs::remove(disk + "/" + name);
        std::string before;
        if (force) {
            WriteText(named, "an older good file that must survive\n");
            ::chmod(named.c_str(), 0640);
            before = Bytes(named);
        }
        fill();
        std::vector<std::string> args = Arguments(c, input, output);
        if (force) args.push_back("--force");
        ChildRun run;
        run.args = args;
        run.folder = input;
        run.seconds = FrameBudgetSeconds(3);
        run.fileSizeLimit = fileSizeLimit;
        const RunResult result = RunChild(run);
        EXPECT_EQ(Problem(result, 1, named), "");
        EXPECT_EQ(result.err.find(".vantrel-partial"), std::string::npos) << result.err;
        EXPECT_EQ(Temporaries(disk), std::vector<std::string>{});
        if (force) {
            EXPECT_EQ(Bytes(named), before);
            EXPECT_EQ(ModeOf(named) & 07777, 0640u);
            EXPECT_NE(result.err.find("the existing file is unchanged"), std::string::npos)
                << result.err;
        } else {
            EXPECT_FALSE(FileExists(named));
        }
        fs::remove(disk + "/filler");
    }
}

TEST_P(FullDisk, IsAFailedRenderAndTheOldFileStays) {
    const FullDiskCase& c = GetParam();
    const std::string folder = FreshFolder(std::string("fulldisk_") + c.name);
    WriteNoiseInputs(folder);
    SmallDisk disk(folder + "-disk", 1 << 20);
    if (!disk.Mounted()) GTEST_SKIP() << "no tmpfs can be mounted here (FileSizeLimit covers it)";
    CheckFullDisk(c, folder, disk.Folder(), -1, [&] { disk.FillLeaving(kSpaceLeft); });
}

// The same under a file-size limit: writes fail with EFBIG (SIGXFSZ must
// not end the program and leave its temporaries).
TEST_P(FullDisk, FileSizeLimitIsAFailedRender) {
    const FullDiskCase& c = GetParam();
    const std::string folder = FreshFolder(std::string("fsize_") + c.name);
    WriteNoiseInputs(folder);
    const std::string disk = folder + "/out";
    fs::create_directories(disk);
    CheckFullDisk(c, folder, disk, kSpaceLeft, [] {});
}

INSTANTIATE_TEST_SUITE_P(Outputs, FullDisk, ::testing::ValuesIn(kFullDiskCases),
                         [](const ::testing::TestParamInfo<FullDiskCase>& info) {
                             return std::string(info.param.name);
                         });

// ---------------------------------------------------------------- Another name of an input

struct AliasCase {
    const char* name;
    std::vector<std::string> args;  // ALIAS/ is the input folder's second name
    const char* named;              // the output the message names
};

const AliasCase kAliasCases[] = {
    {"sequence_through_second_mount",
     {"render", "s.%02d.png", "ALIAS/s.%02d.png", "--force"},
     "ALIAS/s.00.png"},
    {"image_through_second_mount", {"render", "in.png", "ALIAS/in.png", "--force"}, "ALIAS/in.png"},
    {"blob_list_over_a_frame", {"blobs", "s.%02d.png", "-o", "s.01.png", "--force"}, "s.01.png"},
    {"blob_list_over_a_frame_through_second_mount",
     {"blobs", "s.%02d.png", "-o", "ALIAS/s.02.png", "--force"},
     "ALIAS/s.02.png"},
    {"blob_list_over_a_link_to_a_frame",
     {"blobs", "s.%02d.png", "-o", "link.png", "--force"},
     "link.png"},
    {"sequence_over_hard_links", {"render", "s.%02d.png", "h.%02d.png", "--force"}, "h.00.png"},
};

void PrintTo(const AliasCase& c, std::ostream* os) {
    *os << c.name;
}

class OutputIsAnInput : public ::testing::TestWithParam<AliasCase> {};

TEST_P(OutputIsAnInput, IsRefusedAndTheInputStays) {
    const AliasCase& c = GetParam();
    const std::string folder = FreshFolder(std::string("alias_") + c.name);
    WriteNoiseInputs(folder);
    fs::create_symlink("s.01.png", folder + "/link.png");
    for (int n = 0; n < 3; ++n) {
        fs::create_hard_link(folder + "/" + NumberedName("s.%02d.png", n),
                             folder + "/" + NumberedName("h.%02d.png", n));
    }
    const std::string alias = folder + "-alias";
    bool needsAlias = false;
    for (const std::string& a : c.args) needsAlias = needsAlias || a.rfind("ALIAS/", 0) == 0;
    std::unique_ptr<BindMount> mount;
    if (needsAlias) {
        mount = std::make_unique<BindMount>(folder, alias);
        if (!mount->Mounted()) GTEST_SKIP() << "no bind mount can be made here";
    }
    auto expand = [&](std::string a) {
        return a.rfind("ALIAS/", 0) == 0 ? alias + a.substr(5) : a;
    };
    std::vector<std::string> args;
    for (const std::string& a : c.args) args.push_back(expand(a));
    std::vector<std::string> before;
    for (int n = 0; n < 3; ++n)
        before.push_back(Bytes(folder + "/" + NumberedName("s.%02d.png", n)));
    const std::string image = Bytes(folder + "/in.png");

    ChildRun run;
    run.args = args;
    run.folder = folder;
    run.seconds = FrameBudgetSeconds(3);
    const RunResult result = RunChild(run);
    EXPECT_EQ(Problem(result, 2, expand(c.named)), "");
    EXPECT_NE(result.err.find("the output would overwrite the input"), std::string::npos)
        << result.err;
    for (int n = 0; n < 3; ++n) {
        EXPECT_EQ(Bytes(folder + "/" + NumberedName("s.%02d.png", n)), before[n]) << n;
    }
    EXPECT_EQ(Bytes(folder + "/in.png"), image);
    EXPECT_EQ(Temporaries(folder), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Names, OutputIsAnInput, ::testing::ValuesIn(kAliasCases),
                         [](const ::testing::TestParamInfo<AliasCase>& info) {
                             return std::string(info.param.name);
                         });

// ---------------------------------------------------------------- What may be replaced

enum class Node { kDevice, kFifo, kSocket, kLinkToFifo, kLinkToNothing, kLinkToFolder };

struct NodeCase {
    const char* name;
    Node node;
    const char* command;  // "render" or "blobs"
    const char* message;
};

const NodeCase kNodeCases[] = {
    {"device_render", Node::kDevice, "render", "a device, not a regular file"},
    {"device_blobs", Node::kDevice, "blobs", "a device, not a regular file"},
    {"fifo_render", Node::kFifo, "render", "a FIFO, not a regular file"},
    {"fifo_blobs", Node::kFifo, "blobs", "a FIFO, not a regular file"},
    {"socket_render", Node::kSocket, "render", "a socket, not a regular file"},
    {"link_to_fifo_render", Node::kLinkToFifo, "render", "a symbolic link to a FIFO"},
    {"link_to_fifo_blobs", Node::kLinkToFifo, "blobs", "a symbolic link to a FIFO"},
    {"link_to_nothing_render", Node::kLinkToNothing, "render", "a symbolic link to no existing"},
    {"link_to_nothing_blobs", Node::kLinkToNothing, "blobs", "a symbolic link to no existing"},
    {"link_to_folder_render", Node::kLinkToFolder, "render", "a link to a folder"},
};

void PrintTo(const NodeCase& c, std::ostream* os) {
    *os << c.name;
}

class OutputNode : public ::testing::TestWithParam<NodeCase> {};

// Makes the node at folder/out.png; false when it cannot be made here.
bool MakeNode(const std::string& folder, Node node) {
    const std::string path = folder + "/out.png";
    switch (node) {
        case Node::kDevice:  // the null device, under another name
            return ::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
        case Node::kFifo:
            return ::mkfifo(path.c_str(), 0644) == 0;
        case Node::kSocket: {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            if (path.size() >= sizeof address.sun_path) return false;
            std::copy(path.begin(), path.end(), address.sun_path);
            const bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
            ::close(fd);
            return ok;
        }
        case Node::kLinkToFifo:
            return ::mkfifo((folder + "/fifo").c_str(), 0644) == 0 &&
                   ::symlink("fifo", path.c_str()) == 0;
        case Node::kLinkToNothing:
            return ::symlink("nothing-here.png", path.c_str()) == 0;
        case Node::kLinkToFolder:
            fs::create_directory(folder + "/sub");
            return ::symlink("sub", path.c_str()) == 0;
    }
    return false;
}

TEST_P(OutputNode, IsNeverReplaced) {
    const NodeCase& c = GetParam();
    const std::string folder = FreshFolder(std::string("node_") + c.name);
    WriteMovingScene(folder, "in.%02d.png", 1);
    fs::rename(folder + "/in.00.png", folder + "/in.png");
    if (!MakeNode(folder, c.node)) GTEST_SKIP() << "cannot make the node here";
    const mode_t before = ModeOf(folder + "/out.png");
    const std::vector<std::string> args =
        std::string(c.command) == "render"
            ? std::vector<std::string>{"render", "in.png", "out.png", "--force", "--quiet"}
            : std::vector<std::string>{"blobs", "in.png", "-o", "out.png", "--force"};
    ChildRun run;
    run.args = args;
    run.folder = folder;
    run.seconds = FrameBudgetSeconds(1);
    const RunResult result = RunChild(run);
    EXPECT_EQ(Problem(result, 2, "out.png"), "");
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    EXPECT_EQ(ModeOf(folder + "/out.png"), before);
    EXPECT_EQ(Temporaries(folder), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Nodes, OutputNode, ::testing::ValuesIn(kNodeCases),
                         [](const ::testing::TestParamInfo<NodeCase>& info) {
                             return std::string(info.param.name);
                         });

// A link to a regular file: the file it points to is replaced, in its own
// folder, keeping its permissions; the link stays a link.
TEST(OutputLink, ToARegularFileReplacesTheTarget) {
    const std::string folder = FreshFolder("node_link_to_file");
    WriteMovingScene(folder, "in.%02d.png", 1);
    fs::create_directory(folder + "/elsewhere");
    WriteText(folder + "/elsewhere/target.png", "old");
    ::chmod((folder + "/elsewhere/target.png").c_str(), 0600);
    fs::create_symlink("elsewhere/target.png", folder + "/out.png");
    ChildRun run;
    run.args = {"render", "in.00.png", "out.png", "--force", "--quiet"};
    run.folder = folder;
    run.seconds = FrameBudgetSeconds(1);
    const RunResult result = RunChild(run);
    ASSERT_EQ(result.code, 0) << result.err;
    EXPECT_TRUE(S_ISLNK(ModeOf(folder + "/out.png")));
    EXPECT_EQ(ModeOf(folder + "/elsewhere/target.png") & 07777, 0600u);
    EXPECT_EQ(ReadPicture(folder + "/elsewhere/target.png").width, kSceneWidth);
    EXPECT_EQ(Temporaries(folder + "/elsewhere"), std::vector<std::string>{});
}

// "-o -" is standard output, like no -o at all; no file named "-" appears.
TEST(OutputStandard, DashIsStandardOutput) {
    const std::string folder = FreshFolder("node_dash");
    WriteMovingScene(folder, "in.%02d.png", 1);
    ChildRun run;
    run.folder = folder;
    run.seconds = FrameBudgetSeconds(1);
    run.args = {"blobs", "in.00.png", "-o", "-"};
    const RunResult dash = RunChild(run);
    run.args = {"blobs", "in.00.png"};
    const RunResult plain = RunChild(run);
    ASSERT_EQ(dash.code, 0) << dash.err;
    EXPECT_EQ(dash.out, plain.out);
    EXPECT_NE(dash.out.find("\"frames\""), std::string::npos);
    EXPECT_FALSE(FileExists(folder + "/-"));
}

// ---------------------------------------------------------------- Temporaries

// The names temporaries had once were predictable from the process id; a
// link planted under such a name must not take the write elsewhere.
TEST(OutputTemporary, PlantedLinkDoesNotRedirectTheWrite) {
    const std::string folder = FreshFolder("temporary_planted_link");
    WriteMovingScene(folder, "in.%02d.png", 1);
    WriteText(folder + "/victim.txt", "must stay as it is\n");
    ChildRun run;
    run.args = {"render", "in.00.png", "out.png", "--quiet"};
    run.folder = folder;
    run.seconds = FrameBudgetSeconds(1);
    run.beforeExec = [] {
        // In the child: its process id is the program's.
        char name[96];
        for (int n = 0; n < 4; ++n) {
            std::snprintf(name, sizeof name, ".vantrel-partial-%d-%d-out.png",
                          static_cast<int>(::getpid()), n);
            (void)::symlink("victim.txt", name);
        }
    };
    const RunResult result = RunChild(run);
    EXPECT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(Bytes(folder + "/victim.txt"), "must stay as it is\n");
    EXPECT_TRUE(S_ISREG(ModeOf(folder + "/out.png")));
    EXPECT_EQ(ReadPicture(folder + "/out.png").width, kSceneWidth);
}

// A replaced file keeps its permission bits; a new one gets the usual
// 0666 less the umask.
TEST(OutputTemporary, ReplacementKeepsPermissions) {
    const std::string folder = FreshFolder("temporary_permissions");
    WriteMovingScene(folder, "in.%02d.png", 1);
    for (const mode_t mode : {0600u, 0640u, 0604u}) {
        WriteText(folder + "/out.png", "old");
        ::chmod((folder + "/out.png").c_str(), mode);
        ChildRun run;
        run.args = {"render", "in.00.png", "out.png", "--force", "--quiet"};
        run.folder = folder;
        run.seconds = FrameBudgetSeconds(1);
        const RunResult result = RunChild(run);
        ASSERT_EQ(result.code, 0) << result.err;
        EXPECT_EQ(ModeOf(folder + "/out.png") & 07777, mode);
    }
    const mode_t mask = ::umask(022);
    ::umask(mask);
    ChildRun run;
    run.args = {"render", "in.00.png", "new.png", "--quiet"};
    run.folder = folder;
    run.seconds = FrameBudgetSeconds(1);
    ASSERT_EQ(RunChild(run).code, 0);
    EXPECT_EQ(ModeOf(folder + "/new.png") & 07777, 0666u & ~mask);
}

// ---------------------------------------------------------------- Standard output

struct StdoutCase {
    const char* name;
    std::vector<std::string> args;
};

const StdoutCase kStdoutCases[] = {
    {"blobs", {"blobs", "in.00.png"}},
    {"blobs_dash", {"blobs", "in.00.png", "-o", "-", "--format", "csv"}},
    {"params", {"params"}},
    {"params_json", {"params", "--json"}},
    {"about", {"about"}},
};

void PrintTo(const StdoutCase& c, std::ostream* os) {
    *os << c.name;
}

class StandardOutputFull : public ::testing::TestWithParam<StdoutCase> {};

TEST_P(StandardOutputFull, IsAFailedCommand) {
    const StdoutCase& c = GetParam();
    const std::string folder = FreshFolder(std::string("stdout_") + c.name);
    WriteMovingScene(folder, "in.%02d.png", 1);
    ChildRun run;
    run.args = c.args;
    run.folder = folder;
    run.seconds = FrameBudgetSeconds(1);
    run.stdoutPath = "/dev/full";
    const RunResult result = RunChild(run);
    ASSERT_TRUE(EndedNormally(result)) << result.err;
    EXPECT_EQ(result.code, 1) << result.err;
    EXPECT_EQ(result.err,
              "vantrel: error: standard output: cannot write: No space left on device (the "
              "output is incomplete)\n");
}

INSTANTIATE_TEST_SUITE_P(Commands, StandardOutputFull, ::testing::ValuesIn(kStdoutCases),
                         [](const ::testing::TestParamInfo<StdoutCase>& info) {
                             return std::string(info.param.name);
                         });

// ---------------------------------------------------------------- JPEG

// A picture wider than JPEG can record is refused before anything is
// written (libjpeg would end the process).
TEST(JpegOutput, TooWideIsRefusedBeforeWriting) {
    const std::string folder = FreshFolder("jpeg_too_wide");
    WriteNoisePng(folder + "/wide.png", 65501, 2, 3);
    ChildRun run;
    run.args = {"render", "wide.png", "out.jpg", "--quiet"};
    run.folder = folder;
    run.seconds = FrameBudgetSeconds(4);
    const RunResult result = RunChild(run);
    EXPECT_EQ(Problem(result, 2, "out.jpg"), "");
    EXPECT_NE(result.err.find("at most 65500 pixels a side"), std::string::npos) << result.err;
    EXPECT_FALSE(FileExists(folder + "/out.jpg"));
    EXPECT_EQ(Temporaries(folder), std::vector<std::string>{});
}

// JPEG frames written by several threads at once onto a full disk: every
// run ends with the one error line, never from inside the library and never
// with a crash.
TEST(JpegOutput, FailedWritesOnManyThreadsNeverEndTheProcess) {
    const std::string folder = FreshFolder("jpeg_threads");
    for (int n = 0; n < 8; ++n) {
        WriteNoisePng(folder + "/" + NumberedName("s.%02d.png", n), kNoiseWidth, kNoiseHeight, n);
    }
    fs::create_directory(folder + "/out");
    for (int attempt = 0; attempt < 6; ++attempt) {
        SCOPED_TRACE(attempt);
        ChildRun run;
        run.args = {"render", "s.%02d.png", "out/o.%02d.jpg", "--jobs", "8", "--quiet", "--force"};
        run.folder = folder;
        run.seconds = FrameBudgetSeconds(8);
        run.fileSizeLimit = 2000;
        const RunResult result = RunChild(run);
        ASSERT_TRUE(EndedNormally(result)) << result.err;
        EXPECT_EQ(result.code, 1) << result.err;
        EXPECT_EQ(result.err.rfind("vantrel: error: \"out/o.0", 0), 0u) << result.err;
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        EXPECT_EQ(Temporaries(folder + "/out"), std::vector<std::string>{});
    }
}

}  // namespace
}  // namespace vantrel::test
