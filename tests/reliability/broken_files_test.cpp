// Broken input files through the vantrel program.
//
// Empty, truncated and bit-flipped PNG, EXR and MP4 files, made here from
// valid ones the program itself writes; folders, FIFOs and unreadable paths
// given as input; an image sequence with a gap or a damaged frame; a video
// whose picture size changes. Each run ends in one line "vantrel: error:
// ..." naming the file, with exit code 2, or (a flipped file that still
// decodes) in a normal render with a complete output. Never a crash, never a
// hang (every run has a time budget per frame), never a partial or
// temporary file left behind.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <stdexcept>

#include "tests/reliability/program_runs.h"
#include "tests/support/child_process.h"
#include "vantrel/media/video_io.h"

namespace vantrel::test {
namespace {

namespace fs = std::filesystem;

constexpr int kClipFrames = 8;  // frames of the valid clip

// ---------------------------------------------------------------- Valid files

// A valid file of this extension, made by the program in folder/valid
// (each test has its own folder, as tests run in parallel processes): the
// first scene frame rendered to an 8-bit PNG or a float EXR, or the whole
// scene rendered to an H.264 MP4. Returns its bytes.
std::string ValidBytes(const std::string& folder, const std::string& extension) {
    const std::string valid = folder + "/valid";
    fs::create_directory(valid);
    const bool clip = extension == "mp4";
    WriteMovingScene(valid, "src.%02d.png", clip ? kClipFrames : 1);
    std::vector<std::string> args{"render", clip ? "src.%02d.png" : "src.00.png",
                                  "valid." + extension, "--quiet"};
    if (extension == "exr") args.insert(args.end(), {"--depth", "32"});
    const RunResult run = RunGuarded(args, valid, kClipFrames);
    if (run.code != 0) {
        throw std::runtime_error("cannot make a valid ." + extension + " file: " + run.err);
    }
    const std::string bytes = ReadText(valid + "/valid." + extension);
    fs::remove_all(valid);
    return bytes;
}

// Stills render to a PNG, clips to an MP4 (the sink with a temporary file
// that must vanish on failure).
std::string OutputFor(const std::string& input) {
    return fs::path(input).extension() == ".mp4" ? "out.mp4" : "out.png";
}

// ---------------------------------------------------------------- One guarded render

// True when the output of a successful render is complete: it decodes.
void ExpectCompleteOutput(const std::string& path) {
    if (fs::path(path).extension() == ".mp4") {
        cli::VideoReader reader(path);
        cli::Frame frame;
        EXPECT_TRUE(reader.ReadFrame(frame)) << path;
    } else {
        const Picture p = ReadPicture(path);
        EXPECT_GT(p.width, 0) << path;
    }
}

// Renders folder/input and checks the rules of a broken input: no hang, no
// signal, no temporary file; either a refusal (one line naming the file,
// exit code 2, nothing new in the folder) or, when mayDecode, a complete
// output. Returns true when it rendered.
bool RenderBroken(const std::string& folder, const std::string& input, bool mayDecode,
                  const std::string& message = "", const std::string& command = "render") {
    SCOPED_TRACE(input);
    const std::vector<std::string> before = FolderEntries(folder);
    const std::string output = OutputFor(input);
    const std::vector<std::string> args =
        command == "render" ? std::vector<std::string>{"render", input, output, "--quiet"}
                            : std::vector<std::string>{"blobs", input, "-o", "blobs.json"};
    const RunResult run = RunGuarded(args, folder, kClipFrames);
    EXPECT_FALSE(run.timedOut) << "still running after " << FrameBudgetSeconds(kClipFrames) << " s";
    EXPECT_FALSE(run.signalled) << "ended by signal " << run.code - 128 << ": " << run.err;
    EXPECT_EQ(PartialFiles(folder), std::vector<std::string>{});
    if (!EndedNormally(run)) return false;
    if (run.code == 0 && mayDecode) {
        const std::string made = command == "render" ? output : "blobs.json";
        EXPECT_TRUE(FileExists(folder + "/" + made));
        if (command == "render") ExpectCompleteOutput(folder + "/" + made);
        fs::remove(folder + "/" + made);
        EXPECT_EQ(FolderEntries(folder), before);
        return true;
    }
    EXPECT_EQ(run.code, 2) << run.err;
    EXPECT_EQ(ErrorLineProblem(run, input), "");
    if (!message.empty()) {
        EXPECT_NE(run.err.find(message), std::string::npos) << run.err;
    }
    EXPECT_TRUE(run.out.empty()) << run.out;
    EXPECT_EQ(FolderEntries(folder), before) << "output left behind";
    return false;
}

// ---------------------------------------------------------------- Empty, truncated, flipped

class BrokenFile : public ::testing::TestWithParam<const char*> {};

TEST_P(BrokenFile, EmptyFileIsRefused) {
    const std::string extension = GetParam();
    const std::string folder = FreshFolder(std::string("reliability_files_empty_") + extension);
    const std::string name = "empty." + extension;
    WriteText(folder + "/" + name, "");
    RenderBroken(folder, name, false, "\"" + name + "\": is empty (0 bytes)");
}

// Cut after the signature, at every tenth of the file and one byte short of
// the end. A cut file never renders; the middle cut goes through blobs too.
TEST_P(BrokenFile, TruncatedFileIsRefused) {
    const std::string extension = GetParam();
    const std::string folder = FreshFolder(std::string("reliability_files_cut_") + extension);
    const std::string bytes = ValidBytes(folder, extension);
    std::vector<std::size_t> lengths{8};
    for (int tenth = 1; tenth <= 9; ++tenth) lengths.push_back(bytes.size() * tenth / 10);
    lengths.push_back(bytes.size() - 1);
    for (std::size_t length : lengths) {
        const std::string name = "cut" + std::to_string(length) + "." + extension;
        WriteText(folder + "/" + name, bytes.substr(0, length));
        RenderBroken(folder, name, false);
        if (length == lengths[5]) RenderBroken(folder, name, false, "", "blobs");
        fs::remove(folder + "/" + name);
    }
}

// File i of the seeded set flips 1 + (i / 2) % 4 bits: anywhere in the file
// for even i, within its first 384 bytes (the PNG header chunks, the EXR
// header, the start of the MP4 moov box, which the program writes up front)
// for odd i.
std::string Flipped(const std::string& bytes, int i) {
    std::mt19937 rng(0x5EEDu + static_cast<unsigned>(i));
    std::string out = bytes;
    const std::size_t span = i % 2 == 0 ? out.size() : std::min<std::size_t>(out.size(), 384);
    for (int k = 0; k < 1 + (i / 2) % 4; ++k) {
        const std::size_t at = rng() % span;
        out[at] = static_cast<char>(out[at] ^ (1 << (rng() % 8)));
    }
    return out;
}

// A flipped file may decode (with wrong pixels): then the output must be
// complete; otherwise it is refused cleanly.
TEST_P(BrokenFile, FlippedFileDecodesOrIsRefused) {
    constexpr int kFlippedFiles = 20;
    const std::string extension = GetParam();
    const std::string folder = FreshFolder(std::string("reliability_files_flip_") + extension);
    const std::string bytes = ValidBytes(folder, extension);
    int decoded = 0;
    for (int i = 0; i < kFlippedFiles; ++i) {
        const std::string name = "flip" + std::to_string(i) + "." + extension;
        WriteText(folder + "/" + name, Flipped(bytes, i));
        if (RenderBroken(folder, name, true)) ++decoded;
        fs::remove(folder + "/" + name);
    }
    std::printf("[ figures  ] %s: %d of %d flipped files decoded, %d refused\n", extension.c_str(),
                decoded, kFlippedFiles, kFlippedFiles - decoded);
}

INSTANTIATE_TEST_SUITE_P(Formats, BrokenFile, ::testing::Values("png", "exr", "mp4"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param);
                         });

// ---------------------------------------------------------------- Paths that are not readable
// files

struct PathCase {
    const char* name;
    const char* input;                                    // as given to the program
    std::function<void(const std::string& folder)> make;  // creates it in the folder
    const char* message;                                  // expected in the error line
};

void PrintTo(const PathCase& c, std::ostream* out) {
    *out << c.name;
}

class BrokenPath : public ::testing::TestWithParam<PathCase> {};

// A FIFO with no writer would block an open for ever; the budget turns such
// a hang into a failure.
TEST_P(BrokenPath, IsRefused) {
    const PathCase& c = GetParam();
    const std::string folder = FreshFolder(std::string("reliability_paths_") + c.name);
    c.make(folder);
    RenderBroken(folder, c.input, false, c.message);
}

void MakeFolder(const std::string& folder, const char* name) {
    fs::create_directory(folder + "/" + name);
}
void MakeFifo(const std::string& folder, const char* name) {
    ASSERT_EQ(::mkfifo((folder + "/" + name).c_str(), 0644), 0);
}

const PathCase kPathCases[] = {
    {"folder_png", "dir.png", [](const std::string& f) { MakeFolder(f, "dir.png"); },
     "is a folder, not a file"},
    {"folder_mp4", "dir.mp4", [](const std::string& f) { MakeFolder(f, "dir.mp4"); },
     "is a folder, not a file"},
    {"fifo_png", "pipe.png", [](const std::string& f) { MakeFifo(f, "pipe.png"); },
     "is not a regular file (a FIFO)"},
    {"fifo_mp4", "pipe.mp4", [](const std::string& f) { MakeFifo(f, "pipe.mp4"); },
     "is not a regular file (a FIFO)"},
    {"parent_is_file", "still.png/frame.png",
     [](const std::string& f) { WriteText(f + "/still.png", ValidBytes(f, "png")); },
     "cannot open: Not a directory"},
    {"dangling_link", "gone.mp4",
     [](const std::string& f) { fs::create_symlink("nowhere.mp4", f + "/gone.mp4"); },
     "no such file"},
};

INSTANTIATE_TEST_SUITE_P(Paths, BrokenPath, ::testing::ValuesIn(kPathCases),
                         [](const ::testing::TestParamInfo<PathCase>& info) {
                             return std::string(info.param.name);
                         });

// Permission bits do not stop root from reading, so as root the program
// runs as the unprivileged user 65534 for this test.
TEST(BrokenPathPermissions, UnreadableFileIsRefused) {
    const std::string folder = FreshFolder("reliability_paths_unreadable");
    RunLimits limits;
    limits.seconds = FrameBudgetSeconds(1);
    if (::geteuid() == 0) {
        limits.userId = 65534;
        const RunResult probe = RunVantrelLimited({"about"}, folder, limits);
        if (probe.code != 0) {
            GTEST_SKIP() << "the program cannot run as user 65534 here: " << probe.err;
        }
    }
    for (const char* extension : {"png", "mp4"}) {
        const std::string name = std::string("locked.") + extension;
        WriteText(folder + "/" + name, ValidBytes(folder, extension));
        ASSERT_EQ(::chmod((folder + "/" + name).c_str(), 0), 0);
        const RunResult run =
            RunVantrelLimited({"render", name, OutputFor(name), "--quiet"}, folder, limits);
        EXPECT_EQ(run.code, 2) << run.err;
        EXPECT_EQ(ErrorLineProblem(run, name), "");
        EXPECT_NE(run.err.find("cannot open: Permission denied"), std::string::npos) << run.err;
        EXPECT_FALSE(FileExists(folder + "/" + OutputFor(name)));
    }
}

// ---------------------------------------------------------------- Sequences

TEST(BrokenSequence, MissingFrameIsRefused) {
    const std::string folder = FreshFolder("reliability_sequence_gap");
    WriteMovingScene(folder, "seq.%02d.png", kClipFrames);
    fs::remove(folder + "/seq.03.png");
    const std::vector<std::string> before = FolderEntries(folder);
    const RunResult run =
        RunGuarded({"render", "seq.%02d.png", "out.%02d.png", "--quiet"}, folder, kClipFrames);
    EXPECT_EQ(run.code, 2) << run.err;
    EXPECT_EQ(ErrorLineProblem(run, "seq.%02d.png"), "");
    EXPECT_NE(run.err.find("frame file \"seq.03.png\" is missing from the sequence"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(FolderEntries(folder), before);
}

// Every frame of a sequence has the first frame's size.
TEST(BrokenSequence, FrameOfAnotherSizeIsRefused) {
    const std::string folder = FreshFolder("reliability_sequence_size");
    WriteMovingScene(folder, "seq.%02d.png", kClipFrames);
    WritePicture(folder + "/seq.05.png", MakePicture(32, 24, 8), 3);
    const std::vector<std::string> before = FolderEntries(folder);
    const RunResult run =
        RunGuarded({"render", "seq.%02d.png", "out.mp4", "--quiet"}, folder, kClipFrames);
    EXPECT_EQ(run.code, 2) << run.err;
    EXPECT_EQ(ErrorLineProblem(run, "seq.05.png"), "");
    EXPECT_NE(run.err.find("is 32x24; the sequence's first frame is 64x48"), std::string::npos)
        << run.err;
    EXPECT_EQ(FolderEntries(folder), before);
}

// Frames are checked as they are read, so a damaged frame is found only
// once the render has begun. A video output then vanishes whole; of a
// sequence output, the frames finished before it stay, each complete.
TEST(BrokenSequence, DamagedFrameMidwayLeavesOnlyCompleteFiles) {
    const std::string folder = FreshFolder("reliability_sequence_damaged");
    WriteMovingScene(folder, "seq.%02d.png", kClipFrames);
    const std::string frame4 = ReadText(folder + "/seq.04.png");
    WriteText(folder + "/seq.04.png", frame4.substr(0, frame4.size() / 2));
    const std::vector<std::string> before = FolderEntries(folder);

    RunResult run =
        RunGuarded({"render", "seq.%02d.png", "out.mp4", "--quiet"}, folder, kClipFrames);
    EXPECT_EQ(run.code, 2) << run.err;
    EXPECT_EQ(ErrorLineProblem(run, "seq.04.png"), "");
    EXPECT_NE(run.err.find("truncated PNG file"), std::string::npos) << run.err;
    EXPECT_EQ(FolderEntries(folder), before);

    run = RunGuarded({"render", "seq.%02d.png", "out.%02d.png", "--quiet", "--jobs", "2"}, folder,
                     kClipFrames);
    EXPECT_EQ(run.code, 2) << run.err;
    EXPECT_EQ(ErrorLineProblem(run, "seq.04.png"), "");
    EXPECT_EQ(PartialFiles(folder), std::vector<std::string>{});
    for (const std::string& name : FolderEntries(folder)) {
        if (name.rfind("out.", 0) != 0) continue;
        EXPECT_LT(name, "out.04.png") << "a frame at or after the damaged one was written";
        const Picture p = ReadPicture(folder + "/" + name);
        EXPECT_EQ(p.width, kSceneWidth) << name;
        EXPECT_EQ(p.height, kSceneHeight) << name;
    }
}

// ---------------------------------------------------------------- Video

bool HaveFfmpeg() {
    ChildOptions version;
    version.argv = {"ffmpeg", "-version"};
    return RunChild(version).Ok();
}

// Two H.264 streams of different sizes, one after the other in one MP4: the
// second brings its own parameter sets, so the decoder switches size.
TEST(BrokenVideo, PictureSizeChangeIsRefused) {
    if (!HaveFfmpeg()) GTEST_SKIP() << "no ffmpeg program";
    const std::string folder = FreshFolder("reliability_video_size_change");
    const std::string make =
        "cd '" + folder +
        "'"
        " && ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=64x48:rate=30 -frames:v 4"
        " -c:v libx264 -pix_fmt yuv420p -bsf:v h264_mp4toannexb a.h264"
        " && ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=96x64:rate=30 -frames:v 4"
        " -c:v libx264 -pix_fmt yuv420p b.h264"
        " && cat a.h264 b.h264 > ab.h264"
        " && ffmpeg -nostdin -v error -y -r 30 -i ab.h264 -c copy switch.mp4"
        " && rm a.h264 b.h264 ab.h264";
    const ChildResult made = RunChild(ShellCommand(make));
    ASSERT_TRUE(made.Ok()) << made.Describe();
    const std::string message = "the picture size changes within the video (64x48 to 96x64)";
    RenderBroken(folder, "switch.mp4", false, message);

    const RunResult run =
        RunGuarded({"render", "switch.mp4", "out.%02d.png", "--quiet"}, folder, kClipFrames);
    EXPECT_EQ(run.code, 2) << run.err;
    EXPECT_EQ(ErrorLineProblem(run, "switch.mp4"), "");
    EXPECT_NE(run.err.find(message), std::string::npos) << run.err;
    EXPECT_EQ(PartialFiles(folder), std::vector<std::string>{});
    for (const std::string& name : FolderEntries(folder)) {
        if (name.rfind("out.", 0) == 0) {
            EXPECT_EQ(ReadPicture(folder + "/" + name).width, 64) << name;
        }
    }
}

// A damaged header claiming 8388617 frames (bit 23 of the one time-to-sample
// entry's count flipped) for a clip of 8: taken as exact, that count had
// the output names of millions of frames checked before the first frame was
// read, far beyond any budget. The duration disagrees, so the count is not
// trusted and the clip is read to its end.
TEST(BrokenVideo, ImplausibleFrameCountIsNotTrusted) {
    const std::string folder = FreshFolder("reliability_video_count");
    std::string bytes = ValidBytes(folder, "mp4");
    const std::size_t stts = bytes.find("stts");
    ASSERT_NE(stts, std::string::npos);
    // type, version and flags, entry count, then the first entry's sample count.
    const std::size_t count = stts + 4 + 4 + 4;
    ASSERT_EQ(bytes.substr(count, 4), std::string("\0\0\0\x08", 4))
        << "one entry of 8 frames expected";
    bytes[count + 1] = static_cast<char>(bytes[count + 1] ^ 0x80);
    WriteText(folder + "/count.mp4", bytes);

    const RunResult run =
        RunGuarded({"render", "count.mp4", "out.%02d.png", "--quiet"}, folder, kClipFrames);
    ASSERT_FALSE(run.timedOut) << "still running after " << FrameBudgetSeconds(kClipFrames) << " s";
    EXPECT_EQ(run.code, 0) << run.err;
    int written = 0;
    for (const std::string& name : FolderEntries(folder)) {
        written += name.rfind("out.", 0) == 0 ? 1 : 0;
    }
    EXPECT_EQ(written, kClipFrames);
}

}  // namespace
}  // namespace vantrel::test
