// vantrel.so through its frei0r functions, as a frei0r host calls them:
// what it describes, what it survives, and frames rendered byte for byte as
// the plug-in renders them through its own host interface.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "detect/detect_and_track.h"
#include "detect/track_file.h"
#include "frei0r/param_map.h"
#include "params/settings_key.h"
#include "plugin/identity.h"
#include "tests/frei0r/frei0r_fixture.h"
#include "tests/support/host_popup.h"
#include "tests/support/png_io.h"

namespace vantrel::test {
namespace {

const Frei0rApi& Api() {
    const Frei0rApi& api = Frei0rLibrary();
    EXPECT_TRUE(api.ok()) << api.error;
    return api;
}

// ---------------------------------------------------------------- description

TEST(Frei0rLibrary, DescribesAFilterNamedVantrel) {
    const Frei0rApi& api = Api();
    ASSERT_TRUE(api.ok());
    f0r_plugin_info_t info{};
    api.getPluginInfo(&info);
    EXPECT_STREQ(info.name, "Vantrel");
    EXPECT_EQ(info.plugin_type, F0R_PLUGIN_TYPE_FILTER);
    EXPECT_EQ(info.color_model, F0R_COLOR_MODEL_RGBA8888);
    EXPECT_EQ(info.frei0r_version, FREI0R_MAJOR_VERSION);
    EXPECT_EQ(info.major_version, 1);
    EXPECT_EQ(info.minor_version, 2);
    EXPECT_EQ(info.num_params, frei0r::kFrei0rParamCount);
    EXPECT_STREQ(info.explanation, kEffectDescription);
    EXPECT_NE(info.author, nullptr);
}

TEST(Frei0rLibrary, ParameterInfoComesFromTheList) {
    const Frei0rApi& api = Api();
    ASSERT_TRUE(api.ok());
    for (int i = 0; i < frei0r::kFrei0rParamCount; ++i) {
        f0r_param_info_t info{};
        api.getParamInfo(&info, i);
        const frei0r::Frei0rParamInfo& p = frei0r::kFrei0rParams[static_cast<std::size_t>(i)];
        EXPECT_STREQ(info.name, p.name.c_str());
        EXPECT_EQ(info.type, p.type);
        EXPECT_STREQ(info.explanation, p.explanation.c_str());
    }
    f0r_param_info_t untouched{"x", 77, "y"};
    api.getParamInfo(&untouched, frei0r::kFrei0rParamCount);
    api.getParamInfo(&untouched, -1);
    api.getParamInfo(nullptr, 0);
    EXPECT_EQ(untouched.type, 77);
}

TEST(Frei0rLibrary, HostileCallsAreSurvived) {
    const Frei0rApi& api = Api();
    ASSERT_TRUE(api.ok());
    EXPECT_EQ(api.construct(0, 8), nullptr);
    EXPECT_EQ(api.construct(8, 0), nullptr);
    EXPECT_EQ(api.construct(0xFFFFFFFFu, 8), nullptr);
    EXPECT_EQ(api.construct(0x7FFFFFFFu, 0x7FFFFFFFu), nullptr);  // too many bytes for a row
    api.destruct(nullptr);
    double v = 0.5;
    api.setParamValue(nullptr, &v, 0);
    api.getParamValue(nullptr, &v, 0);
    api.update(nullptr, 0.0, nullptr, nullptr);
    api.getPluginInfo(nullptr);

    f0r_instance_t instance = api.construct(16, 8);
    ASSERT_NE(instance, nullptr);
    std::vector<std::uint32_t> in(16 * 8, 0xFF808080u), out(16 * 8, 0);
    api.update(instance, 0.0, nullptr, out.data());
    api.update(instance, 0.0, in.data(), nullptr);
    for (const double t : {std::numeric_limits<double>::quiet_NaN(),
                           std::numeric_limits<double>::infinity(), -1e308, 1e308, -0.0}) {
        api.update(instance, t, in.data(), out.data());
    }
    // In place, as some hosts do.
    api.update(instance, 0.04, in.data(), in.data());
    api.update2(instance, 0.08, in.data(), nullptr, nullptr, out.data());
    const char* nothing = nullptr;
    for (int i = 0; i < frei0r::kFrei0rParamCount; ++i) {
        api.setParamValue(instance, nullptr, i);
        f0r_param_info_t info{};
        api.getParamInfo(&info, i);
        if (info.type == F0R_PARAM_STRING) api.setParamValue(instance, &nothing, i);
    }
    api.update(instance, 0.12, in.data(), out.data());
    api.destruct(instance);
}

// ---------------------------------------------------------------- renders

TEST(Frei0rRender, StillMatchesThePlugin) {
    const std::vector<OwnedFrame> frames = SceneFrames({0});
    const std::vector<TimelineFrame> timeline = ConsecutiveFrames(1);
    const auto expected = PluginRenders(OverlayScenario(), frames, timeline);
    ExpectSameRenders(expected, Frei0rRenders(OverlayScenario(), frames, {0}, {0.0}));
    ASSERT_EQ(expected.size(), 1u);
    EXPECT_NE(expected[0], frames[0].pixels) << "the scenario draws nothing";
}

// The Blob Filters rows reach detection through the filter as through the
// plug-in, and change what is drawn.
TEST(Frei0rRender, BlobFiltersMatchThePlugin) {
    const std::vector<OwnedFrame> frames = SceneFrames({0});
    const std::vector<TimelineFrame> timeline = ConsecutiveFrames(1);
    Scenario filtered = OverlayScenario();
    filtered.values.push_back({kParamMergeDistance, 30});
    filtered.values.push_back({kParamHysteresis, 20});
    filtered.values.push_back({kParamRoiRight, 80});
    filtered.values.push_back({kParamCentroid, HostPopupValue(kCentroidWeighted)});
    filtered.values.push_back({kParamMarkerAt, HostPopupValue(kMarkerAtInsideMask)});
    filtered.values.push_back({kParamEnableMarkers, 1});
    const auto expected = PluginRenders(filtered, frames, timeline);
    ExpectSameRenders(expected, Frei0rRenders(filtered, frames, {0}, {0.0}));
    EXPECT_NE(expected, PluginRenders(OverlayScenario(), frames, timeline));
}

// HUD Scale "Relative to 1080p" measures the frame height both hosts give:
// the filter's frame and our host's layer read alike, and unlike "Pixels".
TEST(Frei0rRender, RelativeHudScaleMatchesThePlugin) {
    const std::vector<OwnedFrame> frames = SceneFrames({0});
    const std::vector<TimelineFrame> timeline = ConsecutiveFrames(1);
    Scenario relative = OverlayScenario();
    relative.values.push_back({kParamBorderThickness, 40});
    relative.values.push_back({kParamMarkerSize, 120});
    relative.values.push_back({kParamHudScale, HostPopupValue(kHudScaleRelative1080p)});
    const auto expected = PluginRenders(relative, frames, timeline);
    ExpectSameRenders(expected, Frei0rRenders(relative, frames, {0}, {0.0}));
    Scenario pixels = relative;
    pixels.values.back() = {kParamHudScale, HostPopupValue(kHudScalePixels)};
    EXPECT_NE(expected, PluginRenders(pixels, frames, timeline));
}

struct SequenceCase {
    const char* name;
    Scenario scenario;
    double unit;        // host time units per second: 1 (MLT) or 1000 (FFmpeg)
    std::uint32_t fps;  // frames per second
};

TEST(Frei0rRender, SequencesMatchThePluginInSecondsAndMilliseconds) {
    Scenario timeShift = TrackingScenario();
    timeShift.values.push_back({kParamRegionFxMode, HostPopupValue(kRegionTimeShift)});
    timeShift.values.push_back({kParamRegionFxAmount, 20});  // 3 frames back
    Scenario motion = OverlayScenario();
    motion.values.push_back({kParamDetectionMode, HostPopupValue(kModeMotion)});
    motion.values.push_back({kParamThreshold, 5});
    // Motion three frames apart, tracked persistently with the Track Rules.
    Scenario motionGap = motion;
    motionGap.values.push_back({kParamMotionFrameGap, 3});
    motionGap.values.push_back({kParamTrackIds, 1});
    motionGap.values.push_back({kParamTrackMode, HostPopupValue(kTrackPersistent)});
    motionGap.values.push_back({kParamHonestCoasting, 1});
    motionGap.values.push_back({kParamSplitMergedBlobs, 1});
    motionGap.values.push_back({kParamEnableLabels, 1});
    const SequenceCase cases[] = {
        {"motion gap 3, persistent", motionGap, 1000.0, 24},
        {"tracking, seconds", TrackingScenario(), 1.0, 24},
        {"tracking, milliseconds", TrackingScenario(), 1000.0, 24},
        {"tracking, 50 fps", TrackingScenario(), 1000.0, 50},
        {"time shift", timeShift, 1000.0, 24},
        {"motion", motion, 1.0, 30},
    };
    const std::vector<OwnedFrame> frames = SceneFrames({0, 2, 4, 6, 8, 10});
    const std::vector<TimelineFrame> timeline = ConsecutiveFrames(6);
    for (const SequenceCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<double> times;
        for (const TimelineFrame& f : timeline) times.push_back(f.frame * c.unit / c.fps);
        const auto expected = PluginRenders(c.scenario, frames, timeline, c.fps);
        ExpectSameRenders(expected, Frei0rRenders(c.scenario, frames, ContentsOf(timeline), times));
    }
}

TEST(Frei0rRender, KeptFramesChangeTheSequence) {
    // The tracking and time-shift scenarios would pass unseen if the frames
    // kept drew nothing different.
    Scenario timeShift = OverlayScenario();
    timeShift.values.push_back({kParamRegionFxMode, HostPopupValue(kRegionTimeShift)});
    timeShift.values.push_back({kParamRegionFxAmount, 10});
    const std::vector<OwnedFrame> frames = SceneFrames({0, 4, 8});
    std::vector<TimelineFrame> separate = ConsecutiveFrames(3);
    for (TimelineFrame& f : separate) f.startsRun = true;
    for (const Scenario& s : {TrackingScenario(), timeShift}) {
        const auto kept = PluginRenders(s, frames, ConsecutiveFrames(3));
        const auto alone = PluginRenders(s, frames, separate);
        EXPECT_NE(kept[2], alone[2]);
    }
}

TEST(Frei0rRender, SeeksNeverTrackAcrossTheJump) {
    // Frames 0, 1, 2, then a seek forward to 7, 8, back to 3, 4, and 4 again.
    const std::vector<OwnedFrame> frames = SceneFrames({0, 2, 4, 14, 16, 6, 8});
    const std::vector<TimelineFrame> timeline = {
        {0, 0, true},  {1, 1, false}, {2, 2, false}, {7, 3, true},
        {8, 4, false}, {3, 5, true},  {4, 6, false}, {4, 6, false},
    };
    Scenario s = TrackingScenario();
    s.values.push_back({kParamRegionFxMode, HostPopupValue(kRegionTimeShift)});
    s.values.push_back({kParamRegionFxAmount, 10});  // 2 frames back
    const auto expected = PluginRenders(s, frames, timeline);
    ExpectSameRenders(expected,
                      Frei0rRenders(s, frames, ContentsOf(timeline), SecondsOf(timeline)));

    // Tracked against the frame before the jump, frame 7 would differ.
    std::vector<TimelineFrame> wrong = timeline;
    wrong[3] = {7, 3, false};
    wrong.insert(wrong.begin() + 3, TimelineFrame{6, 2, false});
    const auto acrossTheJump = PluginRenders(s, frames, wrong);
    EXPECT_NE(acrossTheJump[4], expected[3]);
}

// Persistent tracking steps its states while frames arrive in order and
// starts afresh at a jump: each run renders as the plug-in renders a clip
// that begins there (a repeat steps from the frame before it again).
TEST(Frei0rRender, PersistentTrackingRestartsAtASeek) {
    const std::vector<OwnedFrame> frames = SceneFrames({0, 2, 4, 6, 14, 16, 6, 8});
    const std::vector<TimelineFrame> timeline = {
        {0, 0, true},  {1, 1, false}, {2, 2, false}, {3, 3, false}, {7, 4, true},
        {8, 5, false}, {3, 6, true},  {4, 7, false}, {4, 7, false},
    };
    Scenario s = TrackingScenario();
    s.values.push_back({kParamTrackMode, HostPopupValue(kTrackPersistent)});
    s.values.push_back({kParamEnableLabels, 1});
    // Trails and fades read the states of earlier frames too.
    s.values.push_back({kParamEnableTrails, 1});
    s.values.push_back({kParamFadeOut, 4});
    const auto expected = PluginRenders(s, frames, timeline);
    ExpectSameRenders(expected,
                      Frei0rRenders(s, frames, ContentsOf(timeline), SecondsOf(timeline)));
}

// Detection Mode Background learns its model while frames arrive in order
// and starts afresh at a jump, as the plug-in does for a clip that begins
// there; with persistent tracking the model steps with the tracks (also
// when Selective Update and Ghost Removal read them).
TEST(Frei0rRender, BackgroundModeLearnsInOrderAndRestartsAtASeek) {
    const std::vector<OwnedFrame> frames = SceneFrames({0, 3, 6, 9, 14, 17, 6, 8});
    const std::vector<TimelineFrame> timeline = {
        {0, 0, true},  {1, 1, false}, {2, 2, false}, {3, 3, false}, {7, 4, true},
        {8, 5, false}, {3, 6, true},  {4, 7, false}, {4, 7, false},
    };
    Scenario s = OverlayScenario();
    s.values.push_back({kParamDetectionMode, HostPopupValue(kModeBackground)});
    s.values.push_back({kParamBackgroundLearn, 2});
    s.values.push_back({kParamThreshold, 8});
    Scenario tracked = s;
    tracked.values.push_back({kParamTrackIds, 1});
    tracked.values.push_back({kParamTrackMode, HostPopupValue(kTrackPersistent)});
    // The model's rules that read the tracks learn each frame after it is tracked.
    Scenario rules = tracked;
    rules.values.push_back({kParamBackgroundModel, HostPopupValue(kModelColourStatistics)});
    rules.values.push_back({kParamSelectiveUpdate, 1});
    rules.values.push_back({kParamGainCompensation, 1});
    rules.values.push_back({kParamGhostRemoval, 1});
    rules.values.push_back({kParamGhostFrames, 2});
    for (const Scenario& c : {s, tracked, rules}) {
        const auto expected = PluginRenders(c, frames, timeline);
        ExpectSameRenders(expected,
                          Frei0rRenders(c, frames, ContentsOf(timeline), SecondsOf(timeline)));
        // The model draws: the second frame of a run differs from its first.
        EXPECT_NE(expected[1], expected[0]);
    }
}

// With a Track File the ids after a seek are those of a render of the
// whole clip: each frame equals the plug-in's render of it in a run from
// the clip's first frame.
TEST(Frei0rRender, TrackFileKeepsTheIdsOfTheWholeClipAcrossSeeks) {
    const std::vector<OwnedFrame> frames = SceneFrames({0, 2, 4, 6, 8, 10, 12, 14});
    Scenario s = TrackingScenario();
    s.values.push_back({kParamTrackMode, HostPopupValue(kTrackPersistent)});
    s.values.push_back({kParamEnableLabels, 1});
    s.values.push_back({kParamEnableTrails, 1});
    s.values.push_back({kParamTrailLength, 6});

    // The clip's states, as vantrel track makes them.
    const RenderSettings settings = PluginSettings(s);
    std::vector<TrackFrame> states;
    TrackFrame state;
    for (std::size_t n = 0; n < frames.size(); ++n) {
        state =
            NextTrackFrame(state, frames[n].view, n > 0 ? &frames[n - 1].view : nullptr, settings);
        states.push_back(state);
    }
    const std::string path = ::testing::TempDir() + "vantrel_frei0r_clip.tracks";
    std::ofstream(path, std::ios::binary) << WriteTrackFile(
        TrackFileHeader{kFrameWidth, kFrameHeight, TrackingSettingsKey(settings)}, states);
    s.trackFile = path;

    // Jumps forward and back; every frame as in one run from frame 0.
    const std::vector<TimelineFrame> jumping = {{0, 0, true},  {1, 1, false}, {5, 5, true},
                                                {6, 6, false}, {2, 2, true},  {7, 7, true}};
    std::vector<TimelineFrame> whole = ConsecutiveFrames(static_cast<int>(frames.size()));
    const auto expected = PluginRenders(s, frames, whole);
    const auto rendered = Frei0rRenders(s, frames, ContentsOf(jumping), SecondsOf(jumping));
    ASSERT_EQ(rendered.size(), jumping.size());
    for (std::size_t i = 0; i < jumping.size(); ++i) {
        const std::string difference = DescribeDifference(
            expected[static_cast<std::size_t>(jumping[i].frame)], rendered[i], kFrameWidth);
        EXPECT_EQ(difference, "") << "frame " << jumping[i].frame;
    }
    // Without the file, frame 5 after the jump starts afresh and differs.
    Scenario without = s;
    without.trackFile.clear();
    const auto afresh = Frei0rRenders(without, frames, ContentsOf(jumping), SecondsOf(jumping));
    EXPECT_NE(afresh[2], expected[5]);
    std::remove(path.c_str());
}

// Background mode with a Clean Plate (a PNG file): every frame is detected
// against the plate, after a seek too, byte for byte as the plug-in does
// with the same image in its Clean Plate layer; a plate of half the size is
// stretched to the same bytes; a file that cannot be read leaves the
// background learned, as with no plate.
TEST(Frei0rRender, CleanPlateIsSubtractedAsInThePlugin) {
    // Grey blocks of six pixels at even offsets, and a white square on them.
    const auto scene = [](int width, int height, int step, int square) {
        OwnedFrame f = MakeFrame(width, height);
        for (int by = 0; by < height; by += step) {
            for (int bx = 0; bx < width; bx += step) {
                const auto v =
                    static_cast<std::uint8_t>(30 + ((bx / step * 7 + by / step * 13) % 15) * 6);
                PaintRect(f, bx, by, bx + step, by + step, v, static_cast<std::uint8_t>(v + 10),
                          static_cast<std::uint8_t>(v / 2));
            }
        }
        if (square >= 0) {
            const int x = (square % 6) * 16, y = 8 + (square / 6 % 2) * 28;
            PaintRect(f, x, y, x + 12, y + 12, 250, 250, 250);
        }
        return f;
    };
    std::vector<OwnedFrame> frames;
    for (int n = 0; n < 8; ++n) frames.push_back(scene(kFrameWidth, kFrameHeight, 6, n));
    const std::string full = ::testing::TempDir() + "vantrel_frei0r_plate.png";
    const std::string half = ::testing::TempDir() + "vantrel_frei0r_plate_half.png";
    const std::string broken = ::testing::TempDir() + "vantrel_frei0r_plate_broken.png";
    ASSERT_TRUE(WritePng(full, scene(kFrameWidth, kFrameHeight, 6, -1).view));
    ASSERT_TRUE(WritePng(half, scene(kFrameWidth / 2, kFrameHeight / 2, 3, -1).view));
    std::ofstream(broken, std::ios::binary) << "\x89PNG\r\n\x1a\n not a picture";

    Scenario s;
    s.values = {
        {kParamDetectionMode, static_cast<double>(HostPopupValue(kModeBackground)), "background"},
        {kParamThreshold, 30},
        {kParamMinBlobArea, 0},
        {kParamEnableLabels, 1}};
    s.plate = full;
    const std::vector<TimelineFrame> jumping = {{0, 0, true},  {1, 1, false}, {5, 5, true},
                                                {6, 6, false}, {2, 2, true},  {7, 7, true}};
    const auto expected = PluginRenders(s, frames, ConsecutiveFrames(8));
    for (const std::string& plate : {full, half}) {
        Scenario with = s;
        with.plate = plate;
        const auto rendered = Frei0rRenders(with, frames, ContentsOf(jumping), SecondsOf(jumping));
        ASSERT_EQ(rendered.size(), jumping.size());
        for (std::size_t i = 0; i < jumping.size(); ++i) {
            EXPECT_EQ(DescribeDifference(expected[static_cast<std::size_t>(jumping[i].frame)],
                                         rendered[i], kFrameWidth),
                      "")
                << plate << " frame " << jumping[i].frame;
        }
        // The first frame shows the square: nothing is learned first.
        EXPECT_NE(rendered[0], frames[0].pixels);
    }
    Scenario learned = s;
    learned.plate.clear();
    Scenario unreadable = s;
    unreadable.plate = broken;
    const auto without = Frei0rRenders(learned, frames, ContentsOf(jumping), SecondsOf(jumping));
    ExpectSameRenders(without,
                      Frei0rRenders(unreadable, frames, ContentsOf(jumping), SecondsOf(jumping)));
    EXPECT_EQ(without[0], frames[0].pixels);  // a learned background finds nothing on frame 0
    for (const std::string& path : {full, half, broken}) std::remove(path.c_str());
}

TEST(Frei0rRender, ChangingFrameRateStartsAfresh) {
    const std::vector<OwnedFrame> frames = SceneFrames({0, 2, 4});
    Scenario s = TrackingScenario();
    const auto renders = [&](const std::string& rateAtFrame2) {
        const Frei0rApi& api = Api();
        f0r_instance_t instance = api.construct(kFrameWidth, kFrameHeight);
        ApplyToInstance(api, instance, s);
        std::vector<std::vector<std::uint8_t>> out;
        std::vector<std::uint32_t> in(kFrameWidth * kFrameHeight), result(in.size());
        for (int i = 0; i < 3; ++i) {
            if (i == 2 && !rateAtFrame2.empty()) {
                const char* text = rateAtFrame2.c_str();
                api.setParamValue(instance, &text, frei0r::kFrei0rFrameRate);
            }
            const std::vector<std::uint8_t> rgba =
                ToRgba(frames[static_cast<std::size_t>(i)].pixels);
            std::memcpy(in.data(), rgba.data(), rgba.size());
            api.update(instance, i / 24.0, in.data(), result.data());
            std::vector<std::uint8_t> bytes(rgba.size());
            std::memcpy(bytes.data(), result.data(), bytes.size());
            out.push_back(ToArgb(bytes));
        }
        api.destruct(instance);
        return out;
    };
    std::vector<TimelineFrame> timeline = ConsecutiveFrames(3);
    timeline[2].startsRun = true;
    const auto expected = PluginRenders(s, frames, timeline);
    const auto actual = renders("24");
    EXPECT_EQ(DescribeDifference(expected[2], actual[2], kFrameWidth), "");
    // Setting the same rate again changes nothing.
    const auto same = renders("auto");
    EXPECT_EQ(same[2], PluginRenders(s, frames, ConsecutiveFrames(3))[2]);
}

TEST(Frei0rRender, BadParameterValuesRenderAsTheirFallbacks) {
    Scenario bad = OverlayScenario();
    bad.values.push_back({kParamDetectionMode, HostPopupValue(kModeLumaBright), "no such mode"});
    bad.values.push_back({kParamTopology, HostPopupValue(kTopologyVoronoi), "VORONOI"});
    bad.values.push_back({kParamLabelFormat, HostPopupValue(kLabelFormatMatrix), "99"});
    bad.values.push_back({kParamLabelPosition, HostPopupValue(kLabelAbove), "-3"});
    bad.frameRate = "fast";
    const std::vector<OwnedFrame> frames = SceneFrames({0, 2});
    const std::vector<TimelineFrame> timeline = ConsecutiveFrames(2);
    const auto expected = PluginRenders(bad, frames, timeline);

    // The numbers the C interface can carry: NaN and far outside 0..1.
    const Frei0rApi& api = Api();
    f0r_instance_t instance = api.construct(kFrameWidth, kFrameHeight);
    ApplyToInstance(api, instance, bad);
    double nan = std::numeric_limits<double>::quiet_NaN();
    double huge = 1e9;
    api.setParamValue(instance, &nan, Frei0rIndexOf(kParamThreshold));     // default 50
    api.setParamValue(instance, &huge, Frei0rIndexOf(kParamEnableBoxes));  // on, the default
    api.setParamValue(instance, &nan, Frei0rIndexOf(kParamEnableLabels));  // default off ...
    double on = 1.0;
    api.setParamValue(instance, &on, Frei0rIndexOf(kParamEnableLabels));  // ... and on again
    std::vector<std::uint32_t> in(kFrameWidth * kFrameHeight), out(in.size());
    for (int i = 0; i < 2; ++i) {
        const std::vector<std::uint8_t> rgba = ToRgba(frames[static_cast<std::size_t>(i)].pixels);
        std::memcpy(in.data(), rgba.data(), rgba.size());
        api.update(instance, i / 24.0, in.data(), out.data());
        std::vector<std::uint8_t> bytes(rgba.size());
        std::memcpy(bytes.data(), out.data(), bytes.size());
        EXPECT_EQ(
            DescribeDifference(expected[static_cast<std::size_t>(i)], ToArgb(bytes), kFrameWidth),
            "")
            << "frame " << i;
    }
    api.destruct(instance);
}

TEST(Frei0rThreads, InstancesOnSeveralThreadsRenderAlike) {
    // frei0r lets a host run different instances at once; they share nothing.
    Scenario s = TrackingScenario();
    s.values.push_back({kParamRegionFxMode, HostPopupValue(kRegionTimeShift)});
    const std::vector<OwnedFrame> frames = SceneFrames({0, 2, 4, 6});
    const std::vector<TimelineFrame> timeline = ConsecutiveFrames(4);
    const auto expected = PluginRenders(s, frames, timeline);
    const std::vector<double> times = SecondsOf(timeline);
    const std::vector<int> content = ContentsOf(timeline);
    std::vector<std::vector<std::vector<std::uint8_t>>> results(4);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < results.size(); ++t) {
        threads.emplace_back([&, t] { results[t] = Frei0rRenders(s, frames, content, times); });
    }
    for (std::thread& t : threads) t.join();
    for (const auto& r : results) ExpectSameRenders(expected, r);
}

}  // namespace
}  // namespace vantrel::test
