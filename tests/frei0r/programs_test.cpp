// vantrel.so inside real programs: FFmpeg's frei0r filter and MLT's melt,
// found through FREI0R_PATH in this build, on PNG stills and a PNG
// sequence, each frame compared byte for byte with the plug-in's render of
// the same frame through our host side.
//
// Both programs write raw RGBA frames, so that nothing but the effect
// touches the pixels between the PNG decoder and the comparison.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "frei0r/param_map.h"
#include "tests/frei0r/frei0r_fixture.h"
#include "tests/frei0r/work_dir.h"
#include "tests/support/child_process.h"
#include "tests/support/host_popup.h"
#include "tests/support/png_io.h"

namespace vantrel::test {
namespace {

namespace fs = std::filesystem;

// ---------------------------------------------------------------- running programs

std::string ReadFile(const fs::path& path) {
    // A file that cannot be opened gives an empty string and no error. Binary mode keeps the bytes
    // as they are, which the raw frames need.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs a program with FREI0R_PATH at this build's vantrel.so, through the
// shared runner (time limit, controlled environment); false (and a test
// failure with the tail of its output) when it fails.
bool RunProgram(const std::vector<std::string>& args, const fs::path& log,
                const std::string& frei0rPath = VANTREL_FREI0R_DIR) {
    // Arguments go over as a list, not as a shell line, so blanks and bars in filter texts need no
    // quoting. Error output is merged into the log, where the threads test looks for the plug-in's
    // message.
    ChildOptions options;
    options.argv = args;
    options.mergeStderr = true;
    options.env = {{"FREI0R_PATH", frei0rPath}};
    // With a preload set, the plug-in needs the AddressSanitizer runtime, which has to be in the
    // process before the programs, built without it, load the plug-in. Leak checking is off
    // because leaks in FFmpeg or melt themselves would otherwise fail the run.
    if (std::string(VANTREL_PROGRAM_PRELOAD).size() > 0) {
        options.env.push_back({"ASAN_OPTIONS", "detect_leaks=0"});
        options.env.push_back({"LD_PRELOAD", VANTREL_PROGRAM_PRELOAD});
    }
    const ChildResult run = RunChild(options);
    // Written before the result is looked at, so the log is there after a failed run too. The
    // temporary stream closes at the end of the statement, so a ReadFile right after the call sees
    // the whole text.
    std::ofstream(log, std::ios::binary) << run.out;
    if (!run.Ok()) {
        // Records the failure without ending the test; callers that cannot go on wrap the call in
        // ASSERT_TRUE.
        ADD_FAILURE() << run.Describe();
        return false;
    }
    return true;
}

// Raw RGBA frames of the test size from a file, as ARGB.
std::vector<std::vector<std::uint8_t>> RawFrames(const fs::path& path) {
    const std::string bytes = ReadFile(path);
    const std::size_t frameBytes = static_cast<std::size_t>(kFrameWidth) * kFrameHeight * 4;
    std::vector<std::vector<std::uint8_t>> frames;
    // A remainder means a cut-off frame or frames of another size. The loop below takes whole
    // frames only and leaves the remainder out.
    EXPECT_EQ(bytes.size() % frameBytes, 0u) << path;
    for (std::size_t at = 0; at + frameBytes <= bytes.size(); at += frameBytes) {
        std::vector<std::uint8_t> rgba(
            bytes.begin() + static_cast<std::ptrdiff_t>(at),
            bytes.begin() + static_cast<std::ptrdiff_t>(at + frameBytes));
        // The programs write RGBA while the reference renders are ARGB, so the order is changed
        // here once for all comparisons.
        frames.push_back(ToArgb(rgba));
    }
    return frames;
}

// frame000.png, frame001.png, ... (or one still) in dir.
void WriteFrames(const fs::path& dir, const std::vector<OwnedFrame>& frames) {
    // Numbers run from 0 without gaps, as FFmpeg's and MLT's frame%03d.png readers need: they stop
    // at the first missing number. A failed write ends this helper, not the test that called it.
    for (std::size_t i = 0; i < frames.size(); ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "frame%03zu.png", i);
        ASSERT_TRUE(WritePng((dir / name).string(), frames[i].view));
    }
}

// ---------------------------------------------------------------- FFmpeg

std::string FfmpegFilter(const Scenario& scenario) {
    // FFmpeg takes the parameters by position, so the texts have to be in the order of the frei0r
    // list. The y, n and 0x are FFmpeg's spellings for booleans and colours; melt gets others.
    const std::vector<std::string> texts = Frei0rParamTexts(scenario, "y", "n", "0x");
    std::string params;
    for (const std::string& t : texts) {
        // The bar separates the parameters and the other characters mean something to the
        // filtergraph parser. A text with one of them would be split or misread, so the test fails
        // here instead of comparing pixels rendered with the wrong settings.
        if (t.find_first_of("|:,;[]\\'=") != std::string::npos) {
            ADD_FAILURE() << "value needs filtergraph escaping: " << t;
        }
        params += (params.empty() ? "" : "|") + t;
    }
    return "frei0r=filter_name=vantrel:filter_params=" + params;
}

// FFmpeg on frame%03d.png at fps frames per second (before: filters ahead
// of frei0r).
std::vector<std::vector<std::uint8_t>> RunFfmpeg(const fs::path& dir, const Scenario& scenario,
                                                 const std::string& before = "", int fps = 24) {
    const fs::path out = dir / "ffmpeg.rgba";
    // before is put straight in front of the filter and so must end in a comma when it is not
    // empty. The passthrough mode keeps FFmpeg from repeating or dropping frames to even out the
    // rate, which would change the frame count in the test with a gap in the time stamps.
    const bool ok =
        RunProgram({VANTREL_FFMPEG, "-hide_banner", "-nostdin", "-loglevel", "error", "-y",
                    "-framerate", std::to_string(fps), "-i", (dir / "frame%03d.png").string(),
                    "-vf", before + FfmpegFilter(scenario), "-fps_mode", "passthrough", "-f",
                    "rawvideo", "-pix_fmt", "rgba", out.string()},
                   dir / "ffmpeg.log");
    return ok ? RawFrames(out) : std::vector<std::vector<std::uint8_t>>{};
}

// ---------------------------------------------------------------- MLT

// melt on frame%03d.png at 24 fps, the frame size, square pixels (extra:
// more properties of the filter, name=value).
std::vector<std::vector<std::uint8_t>> RunMelt(const fs::path& dir, const Scenario& scenario,
                                               int frameCount,
                                               const std::vector<std::string>& extra = {}) {
    const fs::path profile = dir / "profile";
    // The stream is a temporary and is flushed and closed at the end of the statement, before melt
    // opens the file. Size and square pixels equal the pictures', so MLT has no reason to scale or
    // pad them. The rate is fixed at 24, which limits the callers to that rate.
    std::ofstream(profile) << "description=vantrel test\nframe_rate_num=24\nframe_rate_den=1\n"
                           << "width=" << kFrameWidth << "\nheight=" << kFrameHeight
                           << "\nprogressive=1\nsample_aspect_num=1\nsample_aspect_den=1\n"
                           << "display_aspect_num=" << kFrameWidth
                           << "\ndisplay_aspect_den=" << kFrameHeight << "\ncolorspace=709\n";
    const fs::path out = dir / "melt.rgba";
    // MLT's out point is inclusive: five frames are in=0, out=4.
    std::vector<std::string> args = {VANTREL_MELT,
                                     "-silent",
                                     "-profile",
                                     profile.string(),
                                     "avformat:" + (dir / "frame%03d.png").string(),
                                     "in=0",
                                     "out=" + std::to_string(frameCount - 1),
                                     "-filter",
                                     "frei0r.vantrel"};
    // melt takes the parameters by name, not by position, with 1, 0 and # as its spellings for
    // booleans and colours.
    for (const auto& [name, text] : Frei0rNamedTexts(scenario, "1", "0", "#")) {
        args.push_back(name + "=" + text);
    }
    // Extra properties must come before -consumer, because melt gives a name=value argument to the
    // service named last.
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back("-consumer");
    args.push_back("avformat:" + out.string());
    // A negative real_time makes the consumer wait for each frame instead of dropping late ones.
    // The image format keeps the frames in RGBA rather than a YUV format that would not give the
    // same bytes back, and terminate_on_pause makes melt exit at the end.
    for (const char* a : {"f=rawvideo", "vcodec=rawvideo", "pix_fmt=rgba", "real_time=-1",
                          "mlt_image_format=rgba", "terminate_on_pause=1"}) {
        args.push_back(a);
    }
    const bool ok = RunProgram(args, dir / "melt.log");
    return ok ? RawFrames(out) : std::vector<std::vector<std::uint8_t>>{};
}

// ---------------------------------------------------------------- the renderer

// `vantrel render frame%03d.png out%03d.png` with the scenario as --set
// options, in the plug-in's own terms; the frames as ARGB.
std::vector<std::vector<std::uint8_t>> RunRenderer(const fs::path& dir, const Scenario& scenario,
                                                   int frameCount, int fps = 24) {
    std::vector<std::string> args = {VANTREL_RENDERER,
                                     "render",
                                     (dir / "frame%03d.png").string(),
                                     (dir / "vantrel%03d.png").string(),
                                     "--fps",
                                     std::to_string(fps),
                                     "--quiet",
                                     "--force",
                                     "--jobs",
                                     "2"};
    // Uses the names from the frei0r list because the two Line Thickness controls have their group
    // in front there; the bare table name would fit both.
    const auto nameOf = [](ParamIndex row) {
        return std::string(
            frei0r::kFrei0rParams[static_cast<std::size_t>(Frei0rIndexOf(row))].name.c_str());
    };
    // Only the number goes over. The texts some scenarios carry for the frei0r hosts, and their
    // frame rate text, are not passed on, so a scenario that depends on them does not belong here.
    for (const HostValue& v : scenario.values) {
        char value[64];
        // 17 significant digits bring a double back exactly, so the renderer works with the same
        // number as the other side.
        std::snprintf(value, sizeof value, "%.17g", v.value);
        args.push_back("--set");
        args.push_back(nameOf(v.row) + "=" + value);
    }
    for (const HostColor& c : scenario.colors) {
        char value[16];
        std::snprintf(value, sizeof value, "#%02x%02x%02x", c.red, c.green, c.blue);
        args.push_back("--set");
        args.push_back(nameOf(c.row) + "=" + value);
    }
    std::vector<std::vector<std::uint8_t>> frames;
    // An empty list after a failed run; there would be no pictures to read.
    if (!RunProgram(args, dir / "vantrel.log")) return frames;
    for (int i = 0; i < frameCount; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "vantrel%03d.png", i);
        std::vector<std::uint8_t> argb;
        int w = 0, h = 0;
        // Not fatal: a picture that cannot be read is reported with its name and the rest are
        // still looked at.
        EXPECT_TRUE(ReadPng((dir / name).string(), argb, w, h)) << name;
        EXPECT_EQ(w, kFrameWidth);
        EXPECT_EQ(h, kFrameHeight);
        frames.push_back(argb);
    }
    return frames;
}

// ---------------------------------------------------------------- scenarios

Scenario CompositedStill() {
    Scenario s = OverlayScenario();
    // Drawing on transparent with 80 percent opacity can leave partly transparent pixels, so a
    // host that drops alpha or multiplies it into the colours shows up in the byte comparison.
    s.values.push_back({kParamRenderGraphicsOn, HostPopupValue(kGraphicsOnTransparent)});
    s.values.push_back({kParamRegionFxMode, HostPopupValue(kRegionInvert)});
    s.values.push_back({kParamUseExactMask, 1});
    s.values.push_back({kParamShapeStyle, HostPopupValue(kShapeRounded)});
    s.values.push_back({kParamArrowAngle, 45});
    s.values.push_back({kParamEnableArrows, 1});
    s.values.push_back({kParamOverlayOpacity, 80});
    return s;
}

// What a frame looks like here depends on the frames before it: blobs are tracked and the time
// shift reaches back 3 frames, so frame 3 draws on frame 0 and frame 4 on frame 1. Frames must be
// rendered in order, and the sequence needs more than three of them for the shift to reach a full
// step back.
Scenario SequenceScenario() {
    Scenario s = TrackingScenario();
    s.values.push_back({kParamRegionFxMode, HostPopupValue(kRegionTimeShift)});
    s.values.push_back({kParamRegionFxAmount, 20});  // 3 frames back
    s.values.push_back({kParamLabelFlicker, 30});
    s.values.push_back({kParamAntsSpeed, 40});
    return s;
}

// Each added entry pairs the choice the plug-in renders with and the text the frei0r hosts send,
// so the two sides agree only if the text is read as intended. "no such mode" has to fall back to
// Luma Bright, "17" to be held to the last choice, "0" to the first, and the other two to match
// despite case and blanks. The unreadable frame rate has to come out as auto.
Scenario BadStrings() {
    Scenario s = OverlayScenario();
    s.values.push_back({kParamDetectionMode, HostPopupValue(kModeLumaBright), "no such mode"});
    s.values.push_back({kParamSortBy, HostPopupValue(kSortBrightness), "BRIGHTNESS"});
    s.values.push_back({kParamLabelPosition, HostPopupValue(kLabelInside), "17"});
    s.values.push_back({kParamPanelCorner, HostPopupValue(kPanelTopLeft), "0"});
    s.values.push_back({kParamLineStyle, HostPopupValue(kLineSteps), " steps "});
    s.frameRate = "very fast";
    return s;
}

// The sequence tests for FFmpeg and melt pass the length as a literal 5, so a change in the number
// of variants has to be made there too.
const std::vector<int> kSequenceVariants = {0, 2, 4, 6, 8};

// ---------------------------------------------------------------- tests

class Frei0rInPrograms : public ::testing::Test {
protected:
    // A skip in SetUp keeps the test body from running. The four aliases below share this check
    // and still report as suites of their own, since TEST_F takes the suite name from the alias.
    void SetUp() override {
        if (std::string(VANTREL_PROGRAMS_UNAVAILABLE).size() > 0) {
            GTEST_SKIP() << VANTREL_PROGRAMS_UNAVAILABLE;
        }
    }
};
using Frei0rInFfmpeg = Frei0rInPrograms;
using Frei0rAsTheRenderer = Frei0rInPrograms;
using Frei0rInMelt = Frei0rInPrograms;
using Frei0rInstall = Frei0rInPrograms;

TEST_F(Frei0rInFfmpeg, StillsMatchThePlugin) {
    for (const Scenario& s : {OverlayScenario(), CompositedStill()}) {
        const fs::path dir = WorkDir();
        const std::vector<OwnedFrame> frames = SceneFrames({3});
        WriteFrames(dir, frames);
        const auto expected = PluginRenders(s, frames, ConsecutiveFrames(1));
        ExpectSameRenders(expected, RunFfmpeg(dir, s));
        // Makes sure that the reference differs from the input; otherwise a filter that passed
        // frames through untouched would match as well.
        EXPECT_NE(expected[0], frames[0].pixels);
    }
}

TEST_F(Frei0rInFfmpeg, SequenceWithTrackingAndTimeShiftMatchesThePlugin) {
    // The rate goes to both sides, so that they see the same frame times; a second rate shows a
    // filter that simply assumes 24.
    for (const int fps : {24, 50}) {
        SCOPED_TRACE(fps);
        const fs::path dir = WorkDir();
        const std::vector<OwnedFrame> frames = SceneFrames(kSequenceVariants);
        WriteFrames(dir, frames);
        const Scenario s = SequenceScenario();
        ExpectSameRenders(PluginRenders(s, frames, ConsecutiveFrames(5), fps),
                          RunFfmpeg(dir, s, "", fps));
    }
}

TEST_F(Frei0rInFfmpeg, AJumpInTimeIsNotTrackedAcross) {
    // Five pictures at frames 0, 1, 2, 6, 7: FFmpeg's time stamps jump
    // after the third, as after a cut or a seek.
    const fs::path dir = WorkDir();
    const std::vector<OwnedFrame> frames = SceneFrames({0, 2, 4, 14, 16});
    WriteFrames(dir, frames);
    // Each entry holds the frame's number in time, the index of its picture, and whether tracking
    // starts anew. Picture 3 is at time 6 and starts anew, as the very first frame does.
    const std::vector<TimelineFrame> timeline = {
        {0, 0, true}, {1, 1, false}, {2, 2, false}, {6, 3, true}, {7, 4, false}};
    const Scenario s = SequenceScenario();
    // N counts the pictures from 0. For 0 to 2 the floor is 0 and the frame number is N; for 3 it
    // is 3 + 3 = 6 and for 4 it is 4 + 3 = 7. Dividing by 24*TB turns frame numbers at 24 fps into
    // time stamps.
    ExpectSameRenders(PluginRenders(s, frames, timeline),
                      RunFfmpeg(dir, s, "setpts=(N+3*floor(N/3))/(24*TB),"));
}

TEST_F(Frei0rInFfmpeg, BadParameterStringsFallBackSafely) {
    const fs::path dir = WorkDir();
    const std::vector<OwnedFrame> frames = SceneFrames({0, 2});
    WriteFrames(dir, frames);
    // FFmpeg itself rejects numbers it cannot read, but passes NaN and
    // numbers far outside 0..1 through.
    std::vector<std::string> texts = Frei0rParamTexts(BadStrings(), "y", "n", "0x");
    texts[static_cast<std::size_t>(Frei0rIndexOf(kParamThreshold))] = "nan";       // default 50
    texts[static_cast<std::size_t>(Frei0rIndexOf(kParamOverlayOpacity))] = "1e9";  // 100
    texts[static_cast<std::size_t>(Frei0rIndexOf(kParamBoxPadding))] = "-7";       // -100
    std::string params;
    for (const std::string& t : texts) params += (params.empty() ? "" : "|") + t;
    const fs::path out = dir / "ffmpeg.rgba";
    ASSERT_TRUE(RunProgram({VANTREL_FFMPEG, "-hide_banner", "-nostdin", "-loglevel", "error", "-y",
                            "-framerate", "24", "-i", (dir / "frame%03d.png").string(), "-vf",
                            "frei0r=filter_name=vantrel:filter_params=" + params, "-f", "rawvideo",
                            "-pix_fmt", "rgba", out.string()},
                           dir / "ffmpeg.log"));
    // Only Box Padding needs an entry: "-7" is held to 0, the low end of its range, which is -100.
    // NaN and "1e9" come to values that Threshold and Overlay Opacity already have in this
    // scenario.
    Scenario expected = BadStrings();
    expected.values.push_back({kParamBoxPadding, -100});
    ExpectSameRenders(PluginRenders(expected, frames, ConsecutiveFrames(2)), RawFrames(out));
}

TEST_F(Frei0rInMelt, StillMatchesThePlugin) {
    const fs::path dir = WorkDir();
    const std::vector<OwnedFrame> frames = SceneFrames({3});
    WriteFrames(dir, frames);
    const Scenario s = CompositedStill();
    // A count of 1 makes in and out both 0, a single frame for MLT.
    ExpectSameRenders(PluginRenders(s, frames, ConsecutiveFrames(1)), RunMelt(dir, s, 1));
}

TEST_F(Frei0rInMelt, SequenceWithTrackingAndTimeShiftMatchesThePlugin) {
    const fs::path dir = WorkDir();
    const std::vector<OwnedFrame> frames = SceneFrames(kSequenceVariants);
    WriteFrames(dir, frames);
    const Scenario s = SequenceScenario();
    // No rate is passed, so the default of PluginRenders has to go with the 24 fps in RunMelt's
    // profile.
    ExpectSameRenders(PluginRenders(s, frames, ConsecutiveFrames(5)), RunMelt(dir, s, 5));
}

TEST_F(Frei0rInMelt, BadParameterStringsFallBackSafely) {
    const fs::path dir = WorkDir();
    const std::vector<OwnedFrame> frames = SceneFrames({0, 2});
    WriteFrames(dir, frames);
    // Only texts are bad here; NaN and numbers out of range are left to the FFmpeg test above.
    const Scenario s = BadStrings();
    ExpectSameRenders(PluginRenders(s, frames, ConsecutiveFrames(2)), RunMelt(dir, s, 2));
}

TEST_F(Frei0rInMelt, ThreadsPropertyNeverCorruptsTheFrames) {
    // threads=4 has MLT call one instance from four threads at once, each
    // with a band of the frame: the bands pass through unchanged, said in
    // the log. Where MLT finds a single core it hands whole frames, which
    // render as without the property.
    const fs::path dir = WorkDir();
    const std::vector<OwnedFrame> frames = SceneFrames(kSequenceVariants);
    WriteFrames(dir, frames);
    const Scenario s = SequenceScenario();
    const int count = static_cast<int>(frames.size());
    const auto rendered = RunMelt(dir, s, count, {"threads=4"});
    // The plug-in's own message tells which of the two ways MLT took, so the test need not know
    // how many cores the machine has.
    const bool bands = ReadFile(dir / "melt.log").find("threads property") != std::string::npos;
    if (bands) {
        // In bands the expected result is the input itself, byte for byte; a partly rendered frame
        // fails as surely as a damaged one.
        std::vector<std::vector<std::uint8_t>> inputs;
        for (const OwnedFrame& f : frames) inputs.push_back(f.pixels);
        ExpectSameRenders(inputs, rendered);
    } else {
        ExpectSameRenders(PluginRenders(s, frames, ConsecutiveFrames(count)), rendered);
    }
}

// The other tests hold each program against the plug-in; this one holds both against the command
// line renderer, whose frames serve as the reference.
TEST_F(Frei0rAsTheRenderer, FfmpegAndMeltMatchVantrelRender) {
    if (std::string(VANTREL_RENDERER).empty()) GTEST_SKIP() << "the renderer is not built";
    struct Case {
        Scenario scenario;
        std::vector<int> variants;
        int fps;
    };
    const Case cases[] = {
        {CompositedStill(), {3}, 24},
        {SequenceScenario(), kSequenceVariants, 24},
        {SequenceScenario(), kSequenceVariants, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fps);
        const fs::path dir = WorkDir();
        const std::vector<OwnedFrame> frames = SceneFrames(c.variants);
        WriteFrames(dir, frames);
        const int count = static_cast<int>(frames.size());
        const auto rendered = RunRenderer(dir, c.scenario, count, c.fps);
        ExpectSameRenders(rendered, RunFfmpeg(dir, c.scenario, "", c.fps));
        // RunMelt writes 24 fps into its profile, so the case at 50 goes to FFmpeg alone.
        if (c.fps == 24) ExpectSameRenders(rendered, RunMelt(dir, c.scenario, count));
    }
}

TEST_F(Frei0rAsTheRenderer, PrintedFfmpegChainGivesTheRenderersPixelsAtOddWidths) {
    // FFmpeg pads rows at widths that are not a multiple of 16; the chain
    // `vantrel params --ffmpeg --size` prints wraps the filter in pad/crop.
    if (std::string(VANTREL_RENDERER).empty()) GTEST_SKIP() << "the renderer is not built";
    // The same options go to the command that prints the chain and to the one that renders, so a
    // difference in pixels cannot come from different settings.
    const std::vector<std::string> sets = {
        "--set", "Box Padding=6",        "--set", "Shape Style=Rounded",
        "--set", "Border Thickness=3.3", "--set", "Font Scale=137.7"};
    struct Size {
        int width, height;
    };
    // Divided by 16 the widths leave 6, 1, 6 and 8. The last is still a multiple of 8, and the
    // second is odd.
    for (const Size size : {Size{854, 480}, Size{641, 360}, Size{1366, 768}, Size{1080, 1920}}) {
        SCOPED_TRACE(size.width);
        const fs::path dir = WorkDir();
        OwnedFrame frame = MakeFrame(size.width, size.height, 255, 20, 30, 40);
        // The two fixed rectangles fit the smallest frame, 641 by 360, and the third follows the
        // right edge, so each width has something to draw close to its end.
        PaintRect(frame, 40, 30, 140, 110, 240, 240, 230);
        PaintRect(frame, 300, 200, 333, 351, 250, 200, 60);
        PaintRect(frame, size.width - 90, 60, size.width - 31, 91, 255, 255, 255);
        ASSERT_TRUE(WritePng((dir / "in.png").string(), frame.view));

        std::vector<std::string> params = {
            VANTREL_RENDERER, "params", "--ffmpeg", "--size",
            std::to_string(size.width) + "x" + std::to_string(size.height)};
        params.insert(params.end(), sets.begin(), sets.end());
        // Run directly and not through RunProgram, because the printed text itself is needed and
        // must not have error output mixed in.
        ChildOptions options;
        options.argv = params;
        const ChildResult printed = RunChild(options);
        ASSERT_TRUE(printed.Ok()) << printed.Describe();
        std::string chain = printed.out;
        while (!chain.empty() && chain.back() == '\n') chain.pop_back();
        // rfind with position 0 tests for a prefix: the chain must begin with the pad filter.
        EXPECT_EQ(chain.rfind("pad=", 0), 0u) << chain;
        if (size.width == 854) {
            // A width FFmpeg does not pad needs no wrapper.
            options.argv[4] = "1280x720";
            // Argument 4 is the value after --size. 1280 is 80 * 16, so the chain has to begin
            // with the filter itself. Checked for one width only, as the answer does not depend on
            // the loop's size.
            const ChildResult whole = RunChild(options);
            EXPECT_EQ(whole.out.rfind("frei0r=filter_name=vantrel:filter_params=", 0), 0u)
                << whole.out;
        }

        const fs::path out = dir / "ffmpeg.rgba";
        ASSERT_TRUE(RunProgram({VANTREL_FFMPEG, "-hide_banner", "-nostdin", "-loglevel", "error",
                                "-y", "-i", (dir / "in.png").string(), "-vf", chain, "-f",
                                "rawvideo", "-pix_fmt", "rgba", out.string()},
                               dir / "ffmpeg.log"));
        std::vector<std::string> render = {
            VANTREL_RENDERER,           "render",  (dir / "in.png").string(),
            (dir / "out.png").string(), "--quiet", "--force"};
        render.insert(render.end(), sets.begin(), sets.end());
        ASSERT_TRUE(RunProgram(render, dir / "vantrel.log"));
        std::vector<std::uint8_t> rendered;
        int w = 0, h = 0;
        ASSERT_TRUE(ReadPng((dir / "out.png").string(), rendered, w, h));
        // RawFrames cuts at the fixed test size and would not fit these pictures, so the single
        // frame is taken whole.
        const std::string bytes = ReadFile(out);
        // Fatal, since a pixel comparison makes sense only for equal sizes. A chain that padded
        // but did not crop back would end here with too many bytes.
        ASSERT_EQ(bytes.size(), rendered.size());
        EXPECT_EQ(DescribeDifference(rendered,
                                     ToArgb(std::vector<std::uint8_t>(bytes.begin(), bytes.end())),
                                     size.width),
                  "");
    }
}

TEST_F(Frei0rInstall, PutsTheFilterWhereFrei0rHostsLook) {
    const fs::path dir = WorkDir();
    const fs::path prefix = dir / "prefix";
    // Installs from the finished build into a prefix inside the work directory, so the system's
    // own plug-in folders are not touched.
    ASSERT_TRUE(
        RunProgram({VANTREL_CMAKE, "--install", VANTREL_BUILD_DIR, "--prefix", prefix.string()},
                   dir / "install.log"));
    const fs::path installed = prefix / "lib" / "frei0r-1" / "vantrel.so";
    ASSERT_TRUE(fs::exists(installed)) << ReadFile(dir / "install.log");
    // The editors' descriptions, where Kdenlive and Shotcut read them.
    for (const fs::path& described :
         {prefix / "share" / "kdenlive" / "effects" / "frei0r_vantrel.xml",
          prefix / "share" / "shotcut" / "qml" / "filters" / "vantrel" / "meta.qml",
          prefix / "share" / "shotcut" / "qml" / "filters" / "vantrel" / "ui.qml"}) {
        EXPECT_TRUE(fs::exists(described)) << described;
    }
    // FFmpeg finds it there by name.
    const std::vector<OwnedFrame> frames = SceneFrames({1});
    WriteFrames(dir, frames);
    const fs::path out = dir / "ffmpeg.rgba";
    // The last argument replaces the default search path, so FFmpeg loads the installed copy and
    // not the one in the build directory.
    ASSERT_TRUE(
        RunProgram({VANTREL_FFMPEG, "-hide_banner", "-nostdin", "-loglevel", "error", "-y", "-i",
                    (dir / "frame000.png").string(), "-vf", "frei0r=filter_name=vantrel", "-f",
                    "rawvideo", "-pix_fmt", "rgba", out.string()},
                   dir / "ffmpeg.log", installed.parent_path().string()));
    // The filter ran without parameters, so the reference is an empty scenario: the defaults have
    // to agree on both sides.
    ExpectSameRenders(PluginRenders(Scenario{}, frames, ConsecutiveFrames(1)), RawFrames(out));
}

}  // namespace
}  // namespace vantrel::test
