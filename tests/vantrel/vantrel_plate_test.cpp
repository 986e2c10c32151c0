// vantrel --plate: the Clean Plate image subtracted in Background mode by
// render (byte for byte as the plug-in renders with the same image in its
// Clean Plate layer, each frame alone as in the sequence, a plate of half
// the size stretched to the same bytes) and by the detection pass of blobs
// and track (exactly the moving square, from the first frame); a plate that
// cannot be read is one error line naming it (exit 2); params lists the
// layer and --set points to --plate.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "core/choices.h"
#include "params/param_index.h"
#include "tests/hostside/plugin_fixture.h"
#include "tests/support/host_popup.h"
#include "tests/vantrel/vantrel_run.h"

namespace vantrel::test {
namespace {

// Width and height divide evenly by 24, the step of SquareX and SquareY, or leave room past it:
// the rightmost square ends at 72 + 12 = 84 of 96 and the lowest at 36 + 12 = 48 of 64. The square
// is therefore never clipped, and the tests can compare its full box.
constexpr int kWidth = 96;
constexpr int kHeight = 64;
// Folder writes this many frames, which keeps the square in the top row (y 12) at x 0, 24, 48 and
// 72. The learned-background test writes its own longer clip.
constexpr int kFrames = 4;
constexpr int kSquare = 12;

// On the cell grid of every Detection Quality but Extreme's 8-pixel cells.
int SquareX(int n) {
    // Steps of 24 with a 12-pixel square leave a 12-pixel gap between neighbouring positions, so
    // the squares of two different positions never overlap.
    return (n % 4) * 24;
}
int SquareY(int n) {
    // The row changes after four columns: frames 0 to 3 give 12, frames 4 to 7 give 36, and frame
    // 8 is back at 12. Eight frames in a row thus show eight different places, for example (48,
    // 36) for frame 6.
    return 12 + (n / 4 % 2) * 24;
}

// Grey blocks of `step` pixels, and the white square of frame n (none for
// n < 0): the plate and the frames.
Picture Scene(int width, int height, int step, int n) {
    // Halving width, height and step together gives the same pattern at half size, because x / 3
    // at half size equals 2x / 6 at full size. Folder relies on this for half.png.
    Picture p = MakePicture(width, height, 8);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Integer division picks the block before the multiplication, so v is constant inside
            // a block. With step 6, x = 13 and y = 0 fall in block (2, 0): 14 % 15 = 14 and v = 30
            // + 84 = 114, the largest value; the smallest is 30.
            const int v = 30 + ((x / step * 7 + y / step * 13) % 15) * 6;
            const bool lit = n >= 0 && x >= SquareX(n) && x < SquareX(n) + kSquare &&
                             y >= SquareY(n) && y < SquareY(n) + kSquare;
            // The square is far brighter than any block: red is at most 114, green 124 and blue 57
            // against 250. The smallest difference, 126 in green, is well above the Threshold of
            // 30 used by kLook.
            p.Int(x, y, 0) = lit ? 250 : v;
            p.Int(x, y, 1) = lit ? 250 : v + 10;
            p.Int(x, y, 2) = lit ? 250 : v / 2;
            p.Int(x, y, 3) = 255;
        }
    }
    return p;
}

// The picture as the plug-in's 8-bit world.
hostside::OwnedWorld WorldOf(const Picture& p) {
    // Rows are addressed through rowbytes, since a world's row may be longer than 4 * width bytes.
    // Each pixel is stored alpha first, while Picture keeps alpha as channel 3, so the channels
    // are moved on the way.
    hostside::OwnedWorld w = hostside::MakeWorld(p.width, p.height, PF_PixelFormat_ARGB32);
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            std::uint8_t* px = w.storage.data() + static_cast<std::size_t>(y) * w.world.rowbytes +
                               4 * static_cast<std::size_t>(x);
            px[0] = static_cast<std::uint8_t>(p.Int(x, y, 3));
            for (int c = 0; c < 3; ++c) px[1 + c] = static_cast<std::uint8_t>(p.Int(x, y, c));
        }
    }
    return w;
}

// Lays a picture out as tightly packed alpha, red, green, blue bytes, the layout that
// hostside::PackedBytes results are compared with. The files may hold three channels only;
// ReadPicture then supplies alpha as 255, which matches an opaque render.
std::vector<std::uint8_t> ArgbOf(const Picture& p) {
    std::vector<std::uint8_t> out;
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            out.push_back(static_cast<std::uint8_t>(p.Int(x, y, 3)));
            for (int c = 0; c < 3; ++c) out.push_back(static_cast<std::uint8_t>(p.Int(x, y, c)));
        }
    }
    return out;
}

// The same four values are set by hand on the plug-in host in the render test. A change here must
// be made there too, or the program and the plug-in would render different looks and the byte
// comparison would fail.
const std::vector<std::string> kLook = {
    "--set", "Detection Mode=Background", "--set", "Threshold=30",
    "--set", "Min Blob Area=0",           "--set", "Enable Labels=on"};

// Each test passes its own name because FreshFolder empties the folder first; two tests sharing a
// name would delete each other's files. The pictures are written with three channels, so none of
// them carries alpha.
std::string Folder(const std::string& name) {
    const std::string folder = FreshFolder(name);
    for (int n = 0; n < kFrames; ++n) {
        char file[32];
        std::snprintf(file, sizeof file, "/f%d.png", n);
        WritePicture(folder + file, Scene(kWidth, kHeight, 6, n), 3);
    }
    WritePicture(folder + "/plate.png", Scene(kWidth, kHeight, 6, -1), 3);
    // The block step is halved with the size, so the half-size pixel (x, y) has the colour of the
    // full-size pixel (2x, 2y).
    WritePicture(folder + "/half.png", Scene(kWidth / 2, kHeight / 2, 3, -1), 3);
    WriteText(folder + "/broken.png", "not a picture at all");
    return folder;
}

// The command and its file patterns must come first, so they are in head; options that vary
// between runs go in tail, after the shared look.
RunResult RunWithLook(const std::vector<std::string>& head, const std::string& folder,
                      const std::vector<std::string>& tail) {
    std::vector<std::string> args = head;
    args.insert(args.end(), kLook.begin(), kLook.end());
    args.insert(args.end(), tail.begin(), tail.end());
    return RunVantrel(args, folder);
}

TEST(VantrelPlate, RenderMatchesThePluginAloneAndInSequenceAndStretchesAHalfPlate) {
    const std::string folder = Folder("plate_render");
    RunResult run = RunWithLook({"render", "f%d.png", "out%d.png", "--quiet"}, folder,
                                {"--plate", "plate.png"});
    ASSERT_EQ(run.code, 0) << run.err;
    run = RunWithLook({"render", "f%d.png", "half%d.png", "--quiet"}, folder,
                      {"--plate", "half.png"});
    ASSERT_EQ(run.code, 0) << run.err;
    // The output pattern takes the number of the input frame, not a count from zero, so this run
    // writes alone2.png. It is compared below with the plug-in's frame 2, like out2.png from the
    // full sequence.
    run = RunWithLook({"render", "f%d.png", "alone%d.png", "--quiet", "--frames", "2:2"}, folder,
                      {"--plate", "plate.png"});
    ASSERT_EQ(run.code, 0) << run.err;

    hostside::Host host = StartedHost();
    // From here the plug-in is run directly to make the expected bytes. The popup value goes
    // through HostPopupValue, while the plain numbers and the checkbox are given as they are.
    ASSERT_TRUE(
        hostside::SetParamValue(host, kParamDetectionMode, HostPopupValue(kModeBackground)));
    ASSERT_TRUE(hostside::SetParamValue(host, kParamThreshold, 30));
    ASSERT_TRUE(hostside::SetParamValue(host, kParamMinBlobArea, 0));
    ASSERT_TRUE(hostside::SetParamValue(host, kParamEnableLabels, 1));
    FrameList clip;
    for (int n = 0; n < kFrames; ++n) clip.frames.push_back(WorldOf(Scene(kWidth, kHeight, 6, n)));
    const hostside::OwnedWorld plate = WorldOf(Scene(kWidth, kHeight, 6, -1));
    for (int n = 0; n < kFrames; ++n) {
        hostside::RenderJob job = JobAt(clip, n, PF_PixelFormat_ARGB32);
        // The plate is served for its own parameter index only, and any other layer the plug-in
        // asks for is absent. The lambda holds a reference, so plate must outlive every job, which
        // it does by being declared before the loop.
        job.layers = [&plate](std::int32_t index, std::int32_t) -> const PF_EffectWorld* {
            return index == kParamCleanPlate ? &plate.world : nullptr;
        };
        const hostside::RenderOutcome r = hostside::RenderFrame(host, job);
        ASSERT_EQ(r.code, 0) << r.message;
        const std::vector<std::uint8_t> expected = hostside::PackedBytes(r.output);
        // Guards against an empty success: if the plug-in drew nothing, the comparisons below
        // could agree on untouched frames and prove little.
        EXPECT_NE(expected, hostside::PackedBytes(clip.frames[static_cast<std::size_t>(n)]))
            << "the square is drawn on frame " << n;
        const std::string number = std::to_string(n);
        EXPECT_EQ(ArgbOf(ReadPicture(folder + "/out" + number + ".png")), expected) << n;
        // Compared with the render made from the full-size plate, so any trace of the stretching
        // in the output fails here.
        EXPECT_EQ(ArgbOf(ReadPicture(folder + "/half" + number + ".png")), expected) << n;
        if (n == 2) {
            EXPECT_EQ(ArgbOf(ReadPicture(folder + "/alone2.png")), expected);
        }
    }
}

TEST(VantrelPlate, BlobsAndTrackFindExactlyTheMovingSquareFromTheFirstFrame) {
    const std::string folder = Folder("plate_blobs");
    RunResult run =
        RunWithLook({"blobs", "f%d.png", "-o", "blobs.json"}, folder, {"--plate", "plate.png"});
    ASSERT_EQ(run.code, 0) << run.err;
    const nlohmann::json report = nlohmann::json::parse(ReadText(folder + "/blobs.json"));
    // An ASSERT, because the loop indexes the frames by number and must not run on a shorter list.
    // The same holds for the blob count before blobs[0] is read.
    ASSERT_EQ(report["frames"].size(), static_cast<std::size_t>(kFrames));
    for (int n = 0; n < kFrames; ++n) {
        const auto& blobs = report["frames"][static_cast<std::size_t>(n)]["blobs"];
        ASSERT_EQ(blobs.size(), 1u) << "frame " << n;
        // x1 and y1 are exclusive, so they equal the start plus 12: frame 1 must give x 24 to 36
        // and y 12 to 24. A box one pixel larger or smaller fails.
        EXPECT_EQ(blobs[0]["x0"], SquareX(n)) << n;
        EXPECT_EQ(blobs[0]["x1"], SquareX(n) + kSquare) << n;
        EXPECT_EQ(blobs[0]["y0"], SquareY(n)) << n;
        EXPECT_EQ(blobs[0]["y1"], SquareY(n) + kSquare) << n;
    }
    // Without the plate the learned background has nothing on frame 0.
    run = RunWithLook({"blobs", "f%d.png", "-o", "learned.json"}, folder, {});
    ASSERT_EQ(run.code, 0) << run.err;
    const nlohmann::json learned = nlohmann::json::parse(ReadText(folder + "/learned.json"));
    EXPECT_NE(learned, report);

    // Here plate.tracks is made with the half-size plate and full.tracks with the full-size one.
    run = RunWithLook({"track", "f%d.png", "-o", "plate.tracks"}, folder, {"--plate", "half.png"});
    ASSERT_EQ(run.code, 0) << run.err;
    run = RunWithLook({"track", "f%d.png", "-o", "full.tracks"}, folder, {"--plate", "plate.png"});
    ASSERT_EQ(run.code, 0) << run.err;
    // The same states; the headers' keys differ, as the plates' pixels do.
    const std::string half = ReadText(folder + "/plate.tracks");
    const std::string full = ReadText(folder + "/full.tracks");
    // The text from the first line break on is compared apart from the header line. A file without
    // any line break makes substr throw, which also fails the test.
    EXPECT_EQ(half.substr(half.find('\n')), full.substr(full.find('\n')));
    EXPECT_NE(half.substr(0, half.find('\n')), full.substr(0, full.find('\n')));
}

// Without a plate the background is learned, and every command learns it
// from the clip's first frame: a frame comes out the same rendered alone, in
// sequence and on several jobs, and blobs lists a frame the same whichever
// frames it is asked for, with the moving square found.
TEST(VantrelBackground, LearnedFromTheFirstFrameWhateverIsAsked) {
    const std::string folder = FreshFolder("background_learned");
    // Two full rows of the square's path, so each of the eight positions is visited once and no
    // frame shows the square where an earlier one did.
    constexpr int kLearnFrames = 8;
    for (int n = 0; n < kLearnFrames; ++n) {
        WritePicture(folder + "/f" + std::to_string(n) + ".png", Scene(kWidth, kHeight, 6, n), 3);
    }
    const std::vector<std::string> learn = {"--quiet", "--set", "Background Learn=4", "--set",
                                            "Show Mask=on"};
    // Each run writes under its own prefix, so the three sets of files stay side by side for the
    // comparisons that follow.
    for (const auto& [out, extra] : std::vector<std::pair<std::string, std::vector<std::string>>>{
             {"seq%d.png", {"--jobs", "1"}},
             {"par%d.png", {"--jobs", "4"}},
             {"alone%d.png", {"--frames", "6:6"}}}) {
        // A fresh copy for each run; appending to the shared list would carry --jobs or --frames
        // over into the next one.
        std::vector<std::string> tail = learn;
        tail.insert(tail.end(), extra.begin(), extra.end());
        const RunResult run = RunWithLook({"render", "f%d.png", out}, folder, tail);
        ASSERT_EQ(run.code, 0) << out << ": " << run.err;
    }
    for (int n = 0; n < kLearnFrames; ++n) {
        const std::string number = std::to_string(n);
        EXPECT_EQ(ArgbOf(ReadPicture(folder + "/par" + number + ".png")),
                  ArgbOf(ReadPicture(folder + "/seq" + number + ".png")))
            << n;
    }
    EXPECT_EQ(ArgbOf(ReadPicture(folder + "/alone6.png")),
              ArgbOf(ReadPicture(folder + "/seq6.png")));

    RunResult run = RunWithLook({"blobs", "f%d.png", "-o", "all.json"}, folder,
                                {"--set", "Background Learn=4"});
    ASSERT_EQ(run.code, 0) << run.err;
    // The range includes both ends, so the report holds two entries: index 0 is frame 6 and index
    // 1 is frame 7.
    run = RunWithLook({"blobs", "f%d.png", "-o", "last.json", "--frames", "6:7"}, folder,
                      {"--set", "Background Learn=4"});
    ASSERT_EQ(run.code, 0) << run.err;
    const nlohmann::json all = nlohmann::json::parse(ReadText(folder + "/all.json"));
    const nlohmann::json last = nlohmann::json::parse(ReadText(folder + "/last.json"));
    ASSERT_EQ(all["frames"].size(), static_cast<std::size_t>(kLearnFrames));
    ASSERT_EQ(last["frames"].size(), 2u);
    EXPECT_EQ(last["frames"][0], all["frames"][6]);
    EXPECT_EQ(last["frames"][1], all["frames"][7]);
    // Other blobs are allowed beside the square, so one exact match is searched for instead of
    // checking blobs[0]. For frame 7 the box must be x 72 to 84 and y 36 to 48.
    bool found = false;
    for (const auto& blob : all["frames"][7]["blobs"]) {
        found = found || (blob["x0"] == SquareX(7) && blob["x1"] == SquareX(7) + kSquare &&
                          blob["y0"] == SquareY(7) && blob["y1"] == SquareY(7) + kSquare);
    }
    EXPECT_TRUE(found) << all["frames"][7].dump();
}

// A track file made against a plate carries the plate in its key: a render
// takes it with the same plate only, and one made without a plate only
// without one; render --data keys its own pass the same way.
TEST(VantrelPlate, TrackFilesSuitOnlyTheirPlate) {
    const std::string folder = Folder("plate_tracks");
    RunResult run =
        RunWithLook({"track", "f%d.png", "-o", "plate.tracks"}, folder, {"--plate", "plate.png"});
    ASSERT_EQ(run.code, 0) << run.err;
    run = RunWithLook({"track", "f%d.png", "-o", "learned.tracks"}, folder, {});
    ASSERT_EQ(run.code, 0) << run.err;
    const std::vector<std::string> persistent = {"--quiet", "--set", "Track Mode=Persistent",
                                                 "--set", "Track IDs=on"};
    // One pairing of track file and plate with the exit code it must give. An empty plate string
    // means that --plate is left out altogether, not passed with an empty value.
    struct Case {
        const char* tracks;
        const char* plate;
        int code;
    };
    for (const Case& c : {Case{"plate.tracks", "plate.png", 0}, Case{"learned.tracks", "", 0},
                          Case{"plate.tracks", "", 2}, Case{"learned.tracks", "plate.png", 2}}) {
        std::vector<std::string> tail = persistent;
        // The accepted cases all write the same out%d.png names, so --force is passed with every
        // run.
        tail.insert(tail.end(), {"--tracks", c.tracks, "--force"});
        if (c.plate[0] != 0) tail.insert(tail.end(), {"--plate", c.plate});
        run = RunWithLook({"render", "f%d.png", "out%d.png"}, folder, tail);
        EXPECT_EQ(run.code, c.code) << c.tracks << " with plate '" << c.plate << "': " << run.err;
        if (c.code != 0) {
            EXPECT_NE(run.err.find("another Clean Plate"), std::string::npos) << run.err;
        }
    }
    // No --tracks here: the render has to make its own tracking pass with the plate and then
    // accept the result, so a key that ignored the plate on one side would show as a failed exit
    // code.
    std::vector<std::string> tail = persistent;
    tail.insert(tail.end(), {"--plate", "plate.png", "--data", "data.csv", "--force"});
    run = RunWithLook({"render", "f%d.png", "out%d.png"}, folder, tail);
    EXPECT_EQ(run.code, 0) << run.err;
}

TEST(VantrelPlate, AnUnreadablePlateIsOneLineNamingIt) {
    const std::string folder = Folder("plate_errors");
    // One name has no file behind it and the other is a text file with an image's extension, so
    // both opening and decoding are covered, each through all three commands.
    for (const char* plate : {"missing.png", "broken.png"}) {
        for (const std::vector<std::string>& command :
             {std::vector<std::string>{"render", "f%d.png", "out%d.png", "--quiet"},
              std::vector<std::string>{"blobs", "f%d.png"},
              std::vector<std::string>{"track", "f%d.png"}}) {
            const RunResult run = RunWithLook(command, folder, {"--plate", plate});
            EXPECT_EQ(run.code, 2) << command[0] << " " << plate;
            EXPECT_NE(run.err.find(plate), std::string::npos) << run.err;
            // The first line break must be the last character, which allows exactly one line. An
            // empty err would also pass, as npos equals 0 - 1 in size_t, so the name check above
            // is needed with it.
            EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
            // blobs is run without -o, so this also shows that no part of a report is printed
            // before the plate fails.
            EXPECT_EQ(run.out, "") << command[0];
        }
    }
    // The input frames are readable, so this output would exist if render had written a frame
    // before reading the plate.
    EXPECT_FALSE(FileExists(folder + "/out0.png"));
}

TEST(VantrelPlate, ParamsListTheLayerAndSetPointsToThePlateOption) {
    const std::string folder = FreshFolder("plate_params");
    RunResult run = RunVantrel({"params"}, folder);
    ASSERT_EQ(run.code, 0) << run.err;
    // The column spacing is part of the expected text; changing the layout of the params table
    // means changing this string.
    EXPECT_NE(
        run.out.find("Clean Plate         layer     default None; an image with --plate IMAGE"),
        std::string::npos)
        << run.out;
    // The short name and the name with its group must both be recognised, and the error gives the
    // full name either way. The folder holds no plate.png, so the refusal does not depend on the
    // file.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"params", "--set", "Clean Plate=plate.png"},
          std::vector<std::string>{"params", "--set", "Background/Clean Plate=none"}}) {
        run = RunVantrel(args, folder);
        EXPECT_EQ(run.code, 2);
        EXPECT_NE(run.err.find("\"Background/Clean Plate\" is a layer, not a value: give its "
                               "image with --plate IMAGE"),
                  std::string::npos)
            << run.err;
    }
    // The same layer reached through a preset file must be refused too, with the hint to use
    // --plate.
    WriteText(folder + "/preset.json", "{\"Background/Clean Plate\": \"plate.png\"}");
    run = RunVantrel({"params", "--preset", "preset.json"}, folder);
    EXPECT_EQ(run.code, 2);
    EXPECT_NE(run.err.find("--plate IMAGE"), std::string::npos) << run.err;
    run = RunVantrel({"params", "--json"}, folder);
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out.find("Clean Plate"), std::string::npos);  // a preset holds values only
}

}  // namespace
}  // namespace vantrel::test
