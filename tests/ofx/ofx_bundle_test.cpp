// The OpenFX bundle through a raw host: its files and exports, its
// description, and its renders compared byte for byte with `vantrel render`
// of the same frames and settings, also when the host misbehaves.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ofx/ofx_params.h"
#include "params/param_index.h"
#include "params/param_table.h"
#include "tests/hostside/plugin_fixture.h"
#include "tests/ofx/raw_host.h"
#include "tests/support/alloc_failure.h"
#include "tests/support/child_process.h"
#include "tests/support/png_io.h"
#include "tests/support/test_scene.h"
#include "tests/vantrel/vantrel_run.h"

namespace vantrel::test {
namespace {

namespace fs = std::filesystem;
using namespace ofxhost;

// The rectangles in Scene and the bounds in the inset test are laid out for this frame size. A
// smaller frame needs those coordinates moved as well, since they are plain numbers and not
// derived from these two.
constexpr int kWidth = 96;
constexpr int kHeight = 64;
// Adjacent string literals are joined by the compiler, so VANTREL_OFX_BUNDLE has to expand to a
// quoted literal. Contents/Linux-x86-64 is the directory the OpenFX bundle layout sets for 64-bit
// Linux.
const std::string kBinary = VANTREL_OFX_BUNDLE "/Contents/Linux-x86-64/Vantrel.ofx";

// Empties the directory before handing it out, so an output image left by an earlier run can't be
// read back as a fresh result. The same wipe means each caller needs its own name: two tests
// sharing one would delete each other's files when run side by side.
fs::path WorkDir(const std::string& name) {
    const fs::path dir = fs::path(VANTREL_OFX_WORK_DIR) / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// One control set both ways: its table row, the value the raw host holds
// (a choice's index from 0), and the text `vantrel render --set` takes.
struct Setting {
    // Indexes both kParamTable and ofx::kScriptNames, so one number finds the name for the command
    // line and the name for the host.
    int row;
    double value;
    // Left empty where no `vantrel render` is run for the case, as in the frames-needed cases.
    std::string text;
};

// Settings whose result depends on the rendered frame alone: the frames-needed test expects the
// range 8..8 for them at frame 8. Tracking builds on this list, so a control added here that looks
// at other frames changes those expectations.
std::vector<Setting> Overlay() {
    return {{kParamEnableLabels, 1, "1"},
            {kParamBorderThickness, 3, "3"},
            {kParamEnableMarkers, 1, "1"},
            {kParamDataPanel, 1, "1"}};
}

// Adds controls whose result at one frame depends on the frames before it. Persistent tracks need
// everything from frame 0, so rendering these frames out of order shows whether earlier ones are
// really read.
std::vector<Setting> Tracking() {
    std::vector<Setting> s = Overlay();
    s.push_back({kParamTrackIds, 1, "1"});
    s.push_back({kParamTrackMode, 1, "Persistent"});
    s.push_back({kParamEnableTrails, 1, "1"});
    s.push_back({kParamTrailLength, 4, "4"});
    s.push_back({kParamFadeIn, 4, "4"});
    return s;
}

// Builds the group/name form that `--set` takes before the equals sign. The row is used as an
// index unchecked, so it has to be a valid kParamTable index.
std::string FullName(int row) {
    const ParamRow& r = kParamTable[static_cast<std::size_t>(row)];
    return std::string(r.group) + "/" + r.name;
}

// The shared scene with two bright squares crossing it, 5 pixels a frame:
// tracks, trails and fades that differ from frame to frame.
std::vector<OwnedFrame> Scene(int count) {
    std::vector<OwnedFrame> frames;
    for (int i = 0; i < count; ++i) {
        OwnedFrame f = MakeTestScene(kWidth, kHeight, i);
        // This square moves right, from x 4..16 in frame 0 to 29..41 in frame 5, in rows 8 to 20.
        PaintRect(f, 4 + 5 * i, 8, 16 + 5 * i, 20, 250, 250, 240);
        // This one moves left by 4 pixels a frame, from x 70..80 to 50..60 in frame 5. Its rows,
        // 40 to 52, are clear of the first square's, so the two never touch and stay separate
        // things to track.
        PaintRect(f, 70 - 4 * i, 40, 80 - 4 * i, 52, 255, 255, 255);
        frames.push_back(f);
    }
    return frames;
}

// `vantrel render` of the frames: ARGB, rows top down.
std::vector<std::vector<std::uint8_t>> RenderWithVantrel(
    const fs::path& dir, const std::vector<OwnedFrame>& frames,
    const std::vector<Setting>& settings, const std::vector<std::string>& extra = {}) {
    for (std::size_t i = 0; i < frames.size(); ++i) {
        char name[32];
        // Three digits with leading zeros match the %03d pattern given to the renderer below:
        // index 2 becomes in002.png.
        std::snprintf(name, sizeof name, "in%03zu.png", i);
        EXPECT_TRUE(WritePng((dir / name).string(), frames[i].view));
    }
    ChildOptions options;
    options.argv = {VANTREL_RENDERER,
                    "render",
                    (dir / "in%03d.png").string(),
                    (dir / "out%03d.png").string(),
                    "--fps",
                    "24",
                    "--quiet",
                    "--force"};
    // Each setting becomes two arguments, `--set` and then name=value. No shell quoting is added
    // to names that contain spaces, because the arguments are passed as a list.
    for (const Setting& s : settings) {
        options.argv.push_back("--set");
        options.argv.push_back(FullName(s.row) + "=" + s.text);
    }
    options.argv.insert(options.argv.end(), extra.begin(), extra.end());
    options.timeLimitSeconds = 60;
    const ChildResult result = RunChild(options);
    // EXPECT and not ASSERT, because GoogleTest's ASSERT macros return without a value and can't
    // be used in a function that returns one. A failed run is recorded, and the reads below then
    // fail with their file names.
    EXPECT_TRUE(result.Ok()) << result.Describe();
    std::vector<std::vector<std::uint8_t>> out;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "out%03zu.png", i);
        std::vector<std::uint8_t> argb;
        int w = 0, h = 0;
        EXPECT_TRUE(ReadPng((dir / name).string(), argb, w, h)) << name;
        // Pushed even when the read failed, so the result has one entry per input frame and a
        // caller may index it by frame number.
        out.push_back(argb);
    }
    return out;
}

// An ARGB top-down frame as a host image: RGBA rows bottom up (16-bit as
// v * 257, float as v / 255).
std::shared_ptr<HostImage> ToHostImage(const OwnedFrame& f, const std::string& depth,
                                       bool negativeRows) {
    // A fresh image is built on each call, with its own memory, so images handed out for different
    // fetches share no pixels, even when several threads ask at once.
    auto image = std::make_shared<HostImage>();
    image->depth = depth;
    image->width = f.view.width;
    image->height = f.view.height;
    image->negativeRows = negativeRows;
    const int bpc = image->BytesPerChannel();
    image->memory.assign(static_cast<std::size_t>(image->width * image->height * 4 * bpc), 0);
    for (int y = 0; y < image->height; ++y) {
        // Data() plus y times RowBytes() addresses row y counted from the bottom, whichever way
        // the rows lie in memory. The product is kept signed so that a row step below zero works
        // too.
        std::uint8_t* row = image->Data() + static_cast<std::ptrdiff_t>(y) * image->RowBytes();
        // Flips the picture: host row 0 takes the last source row, 63 of a frame 64 high, and host
        // row 63 takes source row 0.
        const std::uint8_t* src =
            f.view.data + static_cast<std::size_t>(image->height - 1 - y) * f.view.rowBytes;
        for (int x = 0; x < image->width; ++x) {
            // The source stores alpha first; moving it to the end gives the RGBA order the host
            // image uses.
            const std::uint8_t rgba[4] = {src[4 * x + 1], src[4 * x + 2], src[4 * x + 3],
                                          src[4 * x + 0]};
            for (int c = 0; c < 4; ++c) {
                std::uint8_t* dst = row + (4 * x + c) * bpc;
                if (bpc == 1) {
                    *dst = rgba[c];
                } else if (bpc == 2) {
                    // Multiplying by 257 maps the full 8-bit range onto the full 16-bit one: 0
                    // stays 0, 128 becomes 32896 and 255 becomes 65535. The sample is written with
                    // memcpy because dst is a plain byte pointer.
                    const std::uint16_t v = static_cast<std::uint16_t>(rgba[c] * 257);
                    std::memcpy(dst, &v, 2);
                } else {
                    // 255 becomes exactly 1.0 and 0 exactly 0.0, so full and empty alpha keep
                    // their meaning in float.
                    const float v = static_cast<float>(rgba[c]) / 255.0f;
                    std::memcpy(dst, &v, 4);
                }
            }
        }
    }
    return image;
}

// The 8-bit output image as ARGB rows top down.
std::vector<std::uint8_t> ArgbOf(HostImage& image) {
    // Undoes the row flip and the channel order of ToHostImage, so the result lines up byte for
    // byte with what ReadPng returns. It reads four one-byte channels per pixel; deep or RGB
    // outputs go through PictureOfImage instead.
    std::vector<std::uint8_t> argb(static_cast<std::size_t>(image.width * image.height * 4));
    for (int y = 0; y < image.height; ++y) {
        const std::uint8_t* row =
            image.Data() + static_cast<std::ptrdiff_t>(image.height - 1 - y) * image.RowBytes();
        for (int x = 0; x < image.width; ++x) {
            std::uint8_t* d = argb.data() + (static_cast<std::size_t>(y) * image.width + x) * 4;
            d[0] = row[4 * x + 3];
            d[1] = row[4 * x + 0];
            d[2] = row[4 * x + 1];
            d[3] = row[4 * x + 2];
        }
    }
    return argb;
}

// Writes the values straight into the instance's parameters, looked up by script name. The lookup
// is asserted first because operator[] would otherwise add a parameter the effect never defined.
// An ASSERT leaves just this function: the test is marked failed, but the caller carries on with
// the remaining settings unapplied.
void Apply(Effect& e, const std::vector<Setting>& settings) {
    for (const Setting& s : settings) {
        const auto& name = ofx::kScriptNames[static_cast<std::size_t>(s.row)].text;
        ASSERT_EQ(e.params.count(name), 1u) << name;
        e.params[name].values = {s.value};
    }
}

// Keeps a host together with the instance created through it. The unique_ptr leaves the host at
// one address when a Driven is moved, for example into a vector, so the instance pointer goes on
// matching the host it came from.
struct Driven {
    std::unique_ptr<RawHost> host;
    Effect* instance = nullptr;
};

// Takes a host through the sequence an effect expects: load the binary, load and describe,
// describe in the context, create the instance, then set the controls. Settings come last because
// the parameters they change have to exist first. Failures are recorded with EXPECT, since a value
// must be returned, so callers check the instance for null before using it. An empty plate leaves
// the clean plate without a source.
Driven StartWith(FrameSource source, const std::string& depth, int channels,
                 const std::vector<Setting>& settings, HostOptions options, bool negativeRows,
                 const char* context = kOfxImageEffectContextFilter, FrameSource plate = {}) {
    Driven d;
    d.host = std::make_unique<RawHost>(options);
    EXPECT_EQ(d.host->Load(kBinary), "");
    EXPECT_EQ(d.host->LoadAndDescribe(), kOfxStatOK);
    EXPECT_EQ(d.host->DescribeInContext(context), kOfxStatOK);
    d.instance = d.host->CreateInstance(context, std::move(source), depth, kWidth, kHeight,
                                        channels, negativeRows, std::move(plate));
    EXPECT_NE(d.instance, nullptr);
    if (d.instance != nullptr) Apply(*d.instance, settings);
    return d;
}

// The common case of StartWith: filter context, 8-bit RGBA, and a source that serves the given
// frames by number.
Driven Start(const std::vector<OwnedFrame>& frames, const std::vector<Setting>& settings,
             HostOptions options = {}, bool negativeRows = false) {
    // The frames are held by pointer and not copied, so the caller's vector has to outlive the
    // returned host. Passing a temporary would leave the source reading freed memory.
    const std::vector<OwnedFrame>* source = &frames;
    return StartWith(
        [source, negativeRows](double t) -> std::shared_ptr<HostImage> {
            const int i = static_cast<int>(t);
            // Times before the first or after the last frame give no image, which is how a clip
            // with an end looks to the effect. Tracking and trails therefore have to cope with a
            // null fetch at the edges.
            if (i < 0 || i >= static_cast<int>(source->size())) return nullptr;
            return ToHostImage((*source)[static_cast<std::size_t>(i)], kOfxBitDepthByte,
                               negativeRows);
        },
        kOfxBitDepthByte, 4, settings, options, negativeRows);
}

// Refers to the clip's single output image, so callers compare it before they render the next
// frame. The test that renders one instance on several threads reads the per-time outputs instead.
HostImage& OutputOf(Effect* e) {
    return *e->clips[kOfxImageEffectOutputClipName].output;
}

// ---------------------------------------------------------------- files and exports

TEST(OfxBundle, HoldsTheBinaryAndItsIconAndExportsOnlyTheEntryPoints) {
    ASSERT_TRUE(fs::exists(kBinary));
    const fs::path icon = fs::path(VANTREL_OFX_BUNDLE) / "Contents/Resources/com.orn.vantrel.png";
    std::vector<std::uint8_t> argb;
    int w = 0, h = 0;
    ASSERT_TRUE(ReadPng(icon.string(), argb, w, h));
    EXPECT_EQ(w, 128);
    EXPECT_EQ(h, 128);
    ChildOptions nm;
    // `-D` lists the dynamic symbols and `--defined-only` leaves out the ones the library imports,
    // so what remains is what it exports.
    nm.argv = {"nm", "-D", "--defined-only", kBinary};
    nm.timeLimitSeconds = 30;
    const ChildResult result = RunChild(nm);
    ASSERT_TRUE(result.Ok()) << result.Describe();
    std::vector<std::string> names;
    std::istringstream lines(result.out);
    for (std::string line; std::getline(lines, line);) {
        // A line of nm output is an address, a type letter and the name, so the name follows the
        // last space. If a line had no space, rfind would return npos, npos + 1 wraps to 0, and
        // the whole line would be kept.
        const std::size_t space = line.rfind(' ');
        names.push_back(line.substr(space + 1));
    }
    // Sorting makes the comparison independent of nm's order. Since whole lists are compared, one
    // extra exported symbol fails the test just as a missing entry point does.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names,
              (std::vector<std::string>{"OfxGetNumberOfPlugins", "OfxGetPlugin", "OfxSetHost"}));
}

TEST(OfxBundle, InstallsWhereOpenFxHostsLook) {
    const fs::path prefix = WorkDir("install") / "prefix";
    ChildOptions install;
    // Installs from the existing build tree, so the bundle has to be built already. The prefix
    // keeps the install inside the work directory and away from the system's plug-in folder.
    install.argv = {VANTREL_CMAKE, "--install", VANTREL_BUILD_DIR, "--prefix", prefix.string()};
    install.timeLimitSeconds = 60;
    const ChildResult result = RunChild(install);
    ASSERT_TRUE(result.Ok()) << result.Describe();
    const fs::path bundle = prefix / "OFX" / "Plugins" / "Vantrel.ofx.bundle" / "Contents";
    EXPECT_TRUE(fs::exists(bundle / "Linux-x86-64" / "Vantrel.ofx"));
    EXPECT_TRUE(fs::exists(bundle / "Resources" / "com.orn.vantrel.png"));
    // Loading the installed copy checks more than its presence: an install step can rewrite a
    // library's run path, so a build copy that loads does not prove that the installed one does.
    RawHost host;
    EXPECT_EQ(host.Load((bundle / "Linux-x86-64" / "Vantrel.ofx").string()), "");
}

// ---------------------------------------------------------------- description

TEST(OfxBundle, DescribesOnePluginWithEveryControlOnce) {
    RawHost host;
    ASSERT_EQ(host.Load(kBinary), "");
    EXPECT_EQ(host.RecordApi(), "OfxImageEffectPluginAPI");
    EXPECT_EQ(host.RecordApiVersion(), 1);
    EXPECT_EQ(host.RecordIdentifier(), "com.orn.vantrel");
    // Described twice in one process, as the reference host does.
    ASSERT_EQ(host.LoadAndDescribe(), kOfxStatOK);
    ASSERT_EQ(host.LoadAndDescribe(), kOfxStatOK);
    const auto& props = host.Descriptor().props.props;
    // The vectors are compared in order, so the contexts have to be declared filter first, then
    // general.
    EXPECT_EQ(
        props.at(kOfxImageEffectPropSupportedContexts).s,
        (std::vector<std::string>{kOfxImageEffectContextFilter, kOfxImageEffectContextGeneral}));
    EXPECT_EQ(props.at(kOfxImageEffectPropTemporalClipAccess).i, std::vector<int>{1});
    // An unsupported context is refused with a status, and the two supported ones are described
    // right after it, so the refusal must not spoil the effect's later answers.
    EXPECT_EQ(host.DescribeInContext(kOfxImageEffectContextGenerator), kOfxStatErrUnsupported);
    for (const char* context : {kOfxImageEffectContextFilter, kOfxImageEffectContextGeneral}) {
        SCOPED_TRACE(context);
        ASSERT_EQ(host.DescribeInContext(context), kOfxStatOK);
        Effect& e = host.ContextDescriptor();
        // Parameters are kept by name, so a second definition of the same name would not show in
        // their count. The separate list of duplicates is what reveals it.
        EXPECT_TRUE(e.duplicateParams.empty());
        const bool general = std::string(context) == kOfxImageEffectContextGeneral;
        EXPECT_EQ(e.clips.count("CleanPlate"), general ? 1u : 0u);
        // Guarded because operator[] would add the clip to the filter description, where it must
        // not exist.
        if (general) {
            EXPECT_EQ(e.clips["CleanPlate"].props.props[kOfxImageClipPropOptional].i,
                      std::vector<int>{1});
        }
        std::size_t defined = 0;
        for (const ParamRow& row : kParamTable) {
            const std::string name = ofx::kScriptNames[static_cast<std::size_t>(row.index)].text;
            // A table row with an empty script name has no OpenFX parameter and isn't counted.
            if (name.empty()) continue;
            ++defined;
            ASSERT_EQ(e.params.count(name), 1u) << name;
            // The name was asserted just above, so this finds an existing entry. A property the
            // effect never set reads as an empty list here, which fails the comparisons below
            // without throwing.
            auto& p = e.params[name].props.props;
            EXPECT_EQ(p[kOfxPropLabel].s, std::vector<std::string>{row.name});
            EXPECT_EQ(p[kOfxParamPropScriptName].s, std::vector<std::string>{name});
            if (row.kind == ParamKind::kGroupStart) {
                EXPECT_EQ(p[kOfxParamPropGroupOpen].i, std::vector<int>{0});
            }
            if (row.kind == ParamKind::kPopup) {
                EXPECT_EQ(p[kOfxParamPropChoiceOption].s.size(),
                          static_cast<std::size_t>(row.numChoices));
            }
        }
        // The loop proves that each named row has a parameter; equal counts prove the reverse,
        // that no parameter exists without a row. One stray definition would make the size defined
        // + 1.
        EXPECT_EQ(e.params.size(), defined);
        // A vertical offset counts upwards, as OpenFX's y axis does.
        auto& offsetY = e.params[ofx::kScriptNames[kParamLabelOffsetY].text].props.props;
        EXPECT_EQ(offsetY[kOfxParamPropHint].s,
                  std::vector<std::string>{"Moves every label up (or, below 0, down), in pixels"});
        EXPECT_EQ(offsetY[kOfxParamPropDisplayMin].d, std::vector<double>{-100});
    }
}

// ---------------------------------------------------------------- renders

struct RenderCase {
    // Serves as both the test's name and its work directory, so it has to be unique among the
    // tests that call WorkDir and hold just letters, digits and underscores, as GoogleTest
    // requires of parameter names.
    const char* name;
    std::vector<Setting> settings;
    // How many scene frames are made; the entries of order have to lie between 0 and frames - 1,
    // because they index the expected images.
    int frames;
    std::vector<int> order;  // frames rendered, in this order
    bool negativeRows;
};

// GoogleTest finds this overload by the parameter's type and prints the case name in its messages,
// where it would otherwise dump the struct's raw bytes.
void PrintTo(const RenderCase& c, std::ostream* os) {
    *os << c.name;
}

class OfxRenders : public testing::TestWithParam<RenderCase> {};

TEST_P(OfxRenders, MatchVantrelRenderByteForByte) {
    const RenderCase& c = GetParam();
    const fs::path dir = WorkDir(c.name);
    const std::vector<OwnedFrame> frames = Scene(c.frames);
    const auto expected = RenderWithVantrel(dir, frames, c.settings);
    // The expected images are indexed by frame number below, so their count is settled before the
    // first access.
    ASSERT_EQ(expected.size(), frames.size());
    Driven d = Start(frames, c.settings, {}, c.negativeRows);
    ASSERT_NE(d.instance, nullptr);
    for (int t : c.order) {
        ASSERT_EQ(d.host->Render(d.instance, t), kOfxStatOK) << "frame " << t;
        // Compared inside EXPECT_TRUE, because EXPECT_EQ would try to print both buffers, 24576
        // bytes each at 96 x 64 x 4, on a mismatch. The index is the frame number t and not its
        // position in the order.
        EXPECT_TRUE(ArgbOf(OutputOf(d.instance)) == expected[static_cast<std::size_t>(t)])
            << "frame " << t;
    }
    EXPECT_EQ(d.host->DestroyInstance(d.instance), kOfxStatOK);
}

// The tracking case begins with frame 3, so the effect has to read frames 0 to 2 from the source
// before any of them has been rendered. It then jumps back to 0 and on to 5, so state kept from
// one render must not leak into a frame that comes before it.
INSTANTIATE_TEST_SUITE_P(
    Cases, OfxRenders,
    testing::Values(RenderCase{"still", Overlay(), 1, {0}, false},
                    RenderCase{"still_negative_rows", Overlay(), 1, {0}, true},
                    // The label offset up 12 pixels in OpenFX's y-up terms.
                    RenderCase{"label_offset_up",
                               {{kParamEnableLabels, 1, "1"}, {kParamLabelOffsetY, 12, "-12"}},
                               1,
                               {0},
                               false},
                    // Persistent tracks and trails through temporal access, out of order.
                    RenderCase{"tracking", Tracking(), 6, {3, 0, 5, 4, 1, 2}, false}),
    [](const testing::TestParamInfo<RenderCase>& info) { return std::string(info.param.name); });

// Detection Mode Background in the general context: against the Clean
// Plate clip, and learnt through temporal access without one.
struct BackgroundCase {
    const char* name;
    bool plate;
    std::vector<int> order;
};

void PrintTo(const BackgroundCase& c, std::ostream* os) {
    *os << c.name;
}

class OfxBackground : public testing::TestWithParam<BackgroundCase> {};

TEST_P(OfxBackground, MatchesVantrelRender) {
    const BackgroundCase& c = GetParam();
    const fs::path dir = WorkDir(c.name);
    const std::vector<OwnedFrame> frames = Scene(4);
    std::vector<Setting> settings = Tracking();
    settings.push_back({kParamDetectionMode, kModeBackground, "Background"});
    // The scene's frame 0 without the two painted squares, so against this plate the squares stand
    // out as foreground.
    const OwnedFrame plate = MakeTestScene(kWidth, kHeight, 0);
    std::vector<std::string> extra;
    if (c.plate) {
        ASSERT_TRUE(WritePng((dir / "plate.png").string(), plate.view));
        extra = {"--plate", (dir / "plate.png").string()};
    }
    const auto expected = RenderWithVantrel(dir, frames, settings, extra);
    const std::vector<OwnedFrame>* source = &frames;
    // Stays empty in the learnt case, so no plate picture is supplied and the background has to
    // come from the frames themselves.
    FrameSource plateSource;
    if (c.plate) {
        // Serves the same picture at any time asked for. The plate is captured by reference, which
        // holds because it is declared before the host and so outlives it.
        plateSource = [&plate](double) { return ToHostImage(plate, kOfxBitDepthByte, false); };
    }
    Driven d = StartWith(
        [source](double t) -> std::shared_ptr<HostImage> {
            const int i = static_cast<int>(t);
            if (i < 0 || i >= static_cast<int>(source->size())) return nullptr;
            return ToHostImage((*source)[static_cast<std::size_t>(i)], kOfxBitDepthByte, false);
        },
        kOfxBitDepthByte, 4, settings, {}, false, kOfxImageEffectContextGeneral, plateSource);
    ASSERT_NE(d.instance, nullptr);
    // Both orders begin after frame 0, so tracks have to be built up from frames that have not
    // been rendered yet.
    for (int t : c.order) {
        ASSERT_EQ(d.host->Render(d.instance, t), kOfxStatOK) << "frame " << t;
        EXPECT_TRUE(ArgbOf(OutputOf(d.instance)) == expected[static_cast<std::size_t>(t)])
            << "frame " << t;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, OfxBackground,
                         testing::Values(BackgroundCase{"clean_plate", true, {2, 0, 3, 1}},
                                         BackgroundCase{"learnt", false, {3, 1, 0, 2}}),
                         [](const testing::TestParamInfo<BackgroundCase>& info) {
                             return std::string(info.param.name);
                         });

// Footage replaced under the same settings: the states kept for the old
// frames do not hash as the new ones, so nothing of the old clip is reused.
TEST(OfxClipState, ReplacedFootageIsTrackedAfresh) {
    const std::vector<OwnedFrame> all = Scene(6);
    // The two clips overlap in content but not in time: first holds scene frames 0..3 and second
    // holds 2..5. Time 2 thus shows scene frame 2 before the switch and scene frame 4 after it.
    const std::vector<OwnedFrame> first(all.begin(), all.begin() + 4);
    const std::vector<OwnedFrame> second(all.begin() + 2, all.end());
    std::vector<Setting> settings = Tracking();
    settings.push_back({kParamDetectionMode, kModeBackground, "Background"});
    const auto expected = RenderWithVantrel(WorkDir("replaced"), second, settings);
    const std::vector<OwnedFrame>* shown = &first;
    Driven d = StartWith(
        [&shown](double t) -> std::shared_ptr<HostImage> {
            const int i = static_cast<int>(t);
            if (i < 0 || i >= static_cast<int>(shown->size())) return nullptr;
            return ToHostImage((*shown)[static_cast<std::size_t>(i)], kOfxBitDepthByte, false);
        },
        kOfxBitDepthByte, 4, settings, {}, false);
    ASSERT_NE(d.instance, nullptr);
    // Renders the whole first clip so that the effect has states to keep for each of these times;
    // without them, the check after the switch would prove nothing.
    for (int t = 0; t < 4; ++t) ASSERT_EQ(d.host->Render(d.instance, t), kOfxStatOK);
    // The test sends no action to announce the change. The effect can learn of it just by looking
    // at the pixels it fetches.
    shown = &second;
    // Starts at the last frame, where a track or trail carried over from the old clip would have
    // the most frames to show up in, then steps back to 2.
    for (int t : {3, 2}) {
        ASSERT_EQ(d.host->Render(d.instance, t), kOfxStatOK);
        EXPECT_TRUE(ArgbOf(OutputOf(d.instance)) == expected[static_cast<std::size_t>(t)])
            << "frame " << t;
    }
}

// ---------------------------------------------------------------- other actions

// The frames a render at frame 8 reads, as the frames-needed action states them.
struct NeedsCase {
    const char* name;
    std::vector<Setting> settings;
    double first;  // the range is first..8
};

void PrintTo(const NeedsCase& c, std::ostream* os) {
    *os << c.name;
}

class OfxFramesNeeded : public testing::TestWithParam<NeedsCase> {};

TEST_P(OfxFramesNeeded, NameEveryFrameTheRenderReads) {
    // The source holds frame 0 alone, so there is no picture at frame 8. The answer has to follow
    // from the settings and the time.
    const std::vector<OwnedFrame> frames = Scene(1);
    Driven d = Start(frames, GetParam().settings);
    ASSERT_NE(d.instance, nullptr);
    PropSet in, out;
    const double t = 8.0;
    in.props[kOfxPropTime].d = {t};
    // Prefilled with the frame itself, the range that applies when an effect asks for nothing
    // more. The property name is the prefix joined with the clip's name, again by literal
    // concatenation.
    out.props[kOfxImageClipPropFrameRange_ "Source"].d = {t, t};
    ASSERT_EQ(d.host->Action(kOfxImageEffectActionGetFramesNeeded, d.instance, &in, &out),
              kOfxStatOK);
    EXPECT_EQ(out.props[kOfxImageClipPropFrameRange_ "Source"].d,
              (std::vector<double>{GetParam().first, t}));
}

// With a motion gap of 3, frame 8 is compared with frame 8 - 3 = 5, so the range starts at 5. The
// time shift and persistent tracking reach back to the first frame and start at 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, OfxFramesNeeded,
    testing::Values(NeedsCase{"still", Overlay(), 8},
                    NeedsCase{
                        "motion_gap_3",
                        {{kParamDetectionMode, kModeMotion, ""}, {kParamMotionFrameGap, 3, ""}},
                        5},
                    NeedsCase{"time_shift", {{kParamRegionFxMode, kRegionTimeShift, ""}}, 0},
                    NeedsCase{"persistent", Tracking(), 0}),
    [](const testing::TestParamInfo<NeedsCase>& info) { return std::string(info.param.name); });

TEST(OfxActions, ClipPreferencesRegionsOfInterestAndIdentity) {
    const std::vector<OwnedFrame> frames = Scene(1);
    Driven d = Start(frames, Overlay());
    ASSERT_NE(d.instance, nullptr);
    PropSet none, prefs;
    ASSERT_EQ(d.host->Action(kOfxImageEffectActionGetClipPreferences, d.instance, &none, &prefs),
              kOfxStatOK);
    // Unpremultiplied output means the colour samples are not scaled by alpha, so a host has to
    // treat them as straight colour when it composites.
    EXPECT_EQ(prefs.props[kOfxImageEffectPropPreMultiplication].s,
              std::vector<std::string>{kOfxImageUnPreMultiplied});
    // Detection reads the whole frame, whatever part is asked for.
    PropSet in, roi;
    in.props[kOfxPropTime].d = {0};
    in.props[kOfxImageEffectPropRenderScale].d = {1, 1};
    // Asks for a 10 x 10 patch, x and y from 10 to 20; the answer expected below is still the
    // whole 96 x 64 frame. The same property set goes on to the two later actions.
    in.props[kOfxImageEffectPropRegionOfInterest].d = {10, 10, 20, 20};
    ASSERT_EQ(d.host->Action(kOfxImageEffectActionGetRegionsOfInterest, d.instance, &in, &roi),
              kOfxStatOK);
    EXPECT_EQ(roi.props[kOfxImageClipPropRoI_ "Source"].d,
              (std::vector<double>{0, 0, kWidth, kHeight}));
    // Never an identity: every frame is drawn.
    PropSet identity;
    // The default reply tells the host that no input can stand in for the output, so it has to go
    // on and render.
    EXPECT_EQ(d.host->Action(kOfxImageEffectActionIsIdentity, d.instance, &in, &identity),
              kOfxStatReplyDefault);
    // An action it does not know is left to the host.
    EXPECT_EQ(d.host->Action("NoSuchAction", d.instance, &in, &identity), kOfxStatReplyDefault);
    EXPECT_EQ(d.host->DestroyInstance(d.instance), kOfxStatOK);
}

// ---------------------------------------------------------------- render scale

// A proxy render at half scale draws what the other plug-in draws at a
// half-resolution preview (downsample 1/2) of the same half-size frame;
// the same frame rendered unscaled differs.
TEST(OfxRenderScale, HalfScaleIsTheOtherHostsHalfResolutionPreview) {
    constexpr int w = kWidth / 2;
    constexpr int h = kHeight / 2;
    const OwnedFrame half = MakeTestScene(w, h, 0);
    std::vector<Setting> settings = Overlay();
    // A size in pixels, which a render scale has to change. It helps keep the half-scale and
    // unscaled renders apart, as the last check requires.
    settings.push_back({kParamLineThickness, 6, "6"});

    hostside::Host plugin = StartedHost();
    for (const Setting& s : settings) {
        const bool popup = kParamTable[static_cast<std::size_t>(s.row)].kind == ParamKind::kPopup;
        // Popup values count from 1 in this host and from 0 in the raw OpenFX host, so a choice
        // held as 1 is passed as 2. Other kinds of control go through unchanged.
        ASSERT_TRUE(hostside::SetParamValue(plugin, s.row, popup ? s.value + 1 : s.value));
    }
    const hostside::OwnedWorld input = hostside::WorldFromFrame(half.view, PF_PixelFormat_ARGB32);
    hostside::RenderJob job;
    job.format = PF_PixelFormat_ARGB32;
    // Returns the same world for any time asked for. It points into input, which has to stay alive
    // until RenderFrame is done.
    job.frames = [&input](std::int32_t) { return &input.world; };
    job.downsampleX = {1, 2};
    job.downsampleY = {1, 2};
    const hostside::RenderOutcome preview = hostside::RenderFrame(plugin, job);
    ASSERT_EQ(preview.code, PF_Err_NONE) << preview.message;
    const std::vector<std::uint8_t> expected = hostside::PackedBytes(preview.output);

    std::vector<std::uint8_t> got[2];
    const double scales[2] = {0.5, 1.0};
    // A new host for each scale, so nothing kept from the half-scale render can reach the unscaled
    // one. The picture is 48 x 32 both times; the scale passed to Render is the one difference.
    for (int k = 0; k < 2; ++k) {
        auto d = std::make_unique<RawHost>();
        ASSERT_EQ(d->Load(kBinary), "");
        ASSERT_EQ(d->LoadAndDescribe(), kOfxStatOK);
        ASSERT_EQ(d->DescribeInContext(kOfxImageEffectContextFilter), kOfxStatOK);
        Effect* e = d->CreateInstance(
            kOfxImageEffectContextFilter,
            [&half](double) { return ToHostImage(half, kOfxBitDepthByte, false); },
            kOfxBitDepthByte, w, h, 4, false);
        ASSERT_NE(e, nullptr);
        Apply(*e, settings);
        ASSERT_EQ(d->Render(e, 0, scales[k]), kOfxStatOK);
        got[k] = ArgbOf(OutputOf(e));
    }
    EXPECT_TRUE(got[0] == expected);
    // Without this check, an effect that ignored the render scale could still pass whenever the
    // preview ignored its downsampling too.
    EXPECT_FALSE(got[1] == expected);
}

// ---------------------------------------------------------------- deep renders

// A scene frame as a deep picture (RGBA rows top down): 16-bit as v * 257
// plus a little per-pixel noise (values the deep range cannot hold
// exactly), float as v / 255 with some samples above 1.
Picture DeepPictureOf(const OwnedFrame& f, int bits) {
    Picture p = MakePicture(f.view.width, f.view.height, bits);
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            const std::uint8_t* argb =
                f.view.data + static_cast<std::size_t>(y) * f.view.rowBytes + 4 * x;
            const std::uint8_t rgba[4] = {argb[1], argb[2], argb[3], argb[0]};
            for (int c = 0; c < 4; ++c) {
                if (bits == 16) {
                    // Adds 0, 1 or 2 by position, to colour alone. A sample of 100 at x 1, y 1
                    // becomes 25700 + 2 = 25702, while alpha stays an exact multiple of 257.
                    const std::uint32_t v =
                        rgba[c] * 257u + (c == 3 ? 0u : static_cast<std::uint32_t>((x + y) % 3));
                    // White plus noise can pass the 16-bit limit: 255 * 257 + 2 is 65537 and is
                    // held at 65535, where it would otherwise wrap to 1 in a 16-bit sample.
                    p.Int(x, y, c) = std::min<std::uint32_t>(v, 65535u);
                } else {
                    const float v = static_cast<float>(rgba[c]) / 255.0f;
                    // Columns 0, 7, 14 and so on get colour raised by a quarter, so white becomes
                    // 1.25 there. A render that clamps to 1 would show up in the comparison. Alpha
                    // is left within range.
                    p.floats[(static_cast<std::size_t>(y) * p.width + x) * 4 + c] =
                        c < 3 && x % 7 == 0 ? v * 1.25f : v;
                }
            }
        }
    }
    return p;
}

// The deep counterpart of ToHostImage. The picture is already RGBA, so just the rows are flipped;
// with three channels the inner loop stops before alpha, and alpha is dropped.
std::shared_ptr<HostImage> HostImageOf(const Picture& p, int channels, bool negativeRows) {
    auto image = std::make_shared<HostImage>();
    image->depth = p.bits == 16 ? kOfxBitDepthShort : kOfxBitDepthFloat;
    image->channels = channels;
    image->width = p.width;
    image->height = p.height;
    image->negativeRows = negativeRows;
    const int bpc = image->BytesPerChannel();
    image->memory.assign(static_cast<std::size_t>(p.width * p.height * channels * bpc), 0);
    for (int y = 0; y < p.height; ++y) {
        std::uint8_t* row =
            image->Data() + static_cast<std::ptrdiff_t>(p.height - 1 - y) * image->RowBytes();
        for (int x = 0; x < p.width; ++x) {
            for (int c = 0; c < channels; ++c) {
                std::uint8_t* dst = row + (x * channels + c) * bpc;
                if (bpc == 2) {
                    const std::uint16_t v = static_cast<std::uint16_t>(p.Int(x, y, c));
                    std::memcpy(dst, &v, 2);
                } else {
                    // Copies the float's bytes as they are, with no rounding or clamping, so
                    // samples above 1 reach the effect intact.
                    std::memcpy(dst, &p.floats[(static_cast<std::size_t>(y) * p.width + x) * 4 + c],
                                4);
                }
            }
        }
    }
    return image;
}

// The output image as a picture (alpha 65535 / 1 where it has none).
Picture PictureOfImage(HostImage& image) {
    // Any depth other than short is read as 32-bit float, so an 8-bit image must not be passed
    // here.
    const int bits = image.depth == kOfxBitDepthShort ? 16 : 32;
    Picture p = MakePicture(image.width, image.height, bits);
    for (int y = 0; y < image.height; ++y) {
        const std::uint8_t* row =
            image.Data() + static_cast<std::ptrdiff_t>(image.height - 1 - y) * image.RowBytes();
        for (int x = 0; x < image.width; ++x) {
            for (int c = 0; c < 4; ++c) {
                // For an RGB image and c = 3 this points past the pixel's own samples. The channel
                // checks below keep it from being read there, and the default of full alpha is
                // stored.
                const std::uint8_t* src = row + (x * image.channels + c) * (bits / 8);
                if (bits == 16) {
                    std::uint16_t v = 65535;
                    if (c < image.channels) std::memcpy(&v, src, 2);
                    p.Int(x, y, c) = v;
                } else {
                    float v = 1.0f;
                    if (c < image.channels) std::memcpy(&v, src, 4);
                    p.floats[(static_cast<std::size_t>(y) * p.width + x) * 4 + c] = v;
                }
            }
        }
    }
    return p;
}

struct DeepCase {
    const char* name;
    // Picks the file type as well as the sample type: 16-bit cases go through PNG, and float ones
    // through TIFF, because PNG can't hold float samples.
    int bits;      // 16 or 32 (float)
    int channels;  // 4 RGBA, 3 RGB
    // Given to both sides, as text to the command line and as values to the instance, so the two
    // have to describe the same settings.
    std::vector<Setting> settings;
    int frames;
    std::vector<int> order;
    bool negativeRows;
};

void PrintTo(const DeepCase& c, std::ostream* os) {
    *os << c.name;
}

class OfxDeepRenders : public testing::TestWithParam<DeepCase> {};

TEST_P(OfxDeepRenders, MatchVantrelRenderSampleForSample) {
    const DeepCase& c = GetParam();
    const fs::path dir = WorkDir(c.name);
    const std::string ext = c.bits == 16 ? ".png" : ".tif";
    std::vector<Picture> inputs;
    ChildOptions options;
    options.argv = {VANTREL_RENDERER,
                    "render",
                    (dir / ("in%03d" + ext)).string(),
                    (dir / ("out%03d" + ext)).string(),
                    "--fps",
                    "24",
                    "--quiet",
                    "--force"};
    const std::vector<OwnedFrame> frames = Scene(c.frames);
    for (int i = 0; i < c.frames; ++i) {
        inputs.push_back(DeepPictureOf(frames[static_cast<std::size_t>(i)], c.bits));
        char name[32];
        std::snprintf(name, sizeof name, "in%03d%s", i, ext.c_str());
        // Written with the case's channel count, so an RGB case gives the renderer a file without
        // alpha, just as the host image has none.
        WritePicture((dir / name).string(), inputs.back(), c.channels);
    }
    for (const Setting& s : c.settings) {
        options.argv.push_back("--set");
        options.argv.push_back(FullName(s.row) + "=" + s.text);
    }
    options.timeLimitSeconds = 60;
    const ChildResult result = RunChild(options);
    ASSERT_TRUE(result.Ok()) << result.Describe();

    // The lambda reads the pictures through this pointer, so inputs must not change or go away
    // while the host is in use.
    const std::vector<Picture>* source = &inputs;
    const int channels = c.channels;
    const bool negative = c.negativeRows;
    Driven d = StartWith(
        [source, channels, negative](double t) -> std::shared_ptr<HostImage> {
            const int i = static_cast<int>(t);
            if (i < 0 || i >= static_cast<int>(source->size())) return nullptr;
            return HostImageOf((*source)[static_cast<std::size_t>(i)], channels, negative);
        },
        c.bits == 16 ? kOfxBitDepthShort : kOfxBitDepthFloat, c.channels, c.settings, {},
        c.negativeRows);
    ASSERT_NE(d.instance, nullptr);
    for (int t : c.order) {
        ASSERT_EQ(d.host->Render(d.instance, t), kOfxStatOK) << "frame " << t;
        char name[32];
        std::snprintf(name, sizeof name, "out%03d%s", t, ext.c_str());
        const Picture expected = ReadPicture((dir / name).string());
        const Picture got = PictureOfImage(OutputOf(d.instance));
        // Checks that the renderer kept the input's depth. Without it, an output written at
        // another depth would fail the sample comparison below with no hint of why.
        EXPECT_EQ(expected.bits, c.bits);
        if (c.bits == 16) {
            EXPECT_TRUE(got.ints == expected.ints) << "frame " << t;
        } else {
            // Exact equality on floats is intended: both sides have to compute the same values,
            // and no tolerance hides a difference.
            EXPECT_TRUE(got.floats == expected.floats) << "frame " << t;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OfxDeepRenders,
    testing::Values(DeepCase{"short_still", 16, 4, Overlay(), 1, {0}, false},
                    DeepCase{"short_rgb_negative_rows", 16, 3, Overlay(), 1, {0}, true},
                    DeepCase{"float_still_negative_rows", 32, 4, Overlay(), 1, {0}, true},
                    DeepCase{"short_tracking", 16, 4, Tracking(), 5, {4, 1, 0, 2, 3}, false},
                    DeepCase{"float_tracking", 32, 4, Tracking(), 5, {2, 4, 0, 1, 3}, false}),
    [](const testing::TestParamInfo<DeepCase>& info) { return std::string(info.param.name); });

// A Source image smaller than the output, its bounds inset: the frame is
// the output's area, transparent black where the Source has no pixels.
TEST(OfxBounds, SourceBoundsInsideTheOutputAreTransparentAround) {
    const fs::path dir = WorkDir("bounds");
    const OwnedFrame full = Scene(1)[0];
    // The patch covers columns 10 to 79 and, counted from the bottom, rows 6 to 45. In top-down
    // rows that is 18 to 57, since 64 - 6 - 40 = 18.
    constexpr int kX1 = 10, kY1 = 6, kW = 70, kH = 40;
    OwnedFrame inset = MakeFrame(kWidth, kHeight, 0, 0, 0, 0);
    OwnedFrame part = MakeFrame(kW, kH, 0, 0, 0, 0);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            // Bounds are bottom up: rows kY1 .. kY1 + kH from the bottom.
            const int fromBottom = kHeight - 1 - y;
            // Pixels outside the patch are skipped and keep the transparent black that MakeFrame
            // filled in, which is what the effect has to assume around the Source.
            if (x < kX1 || x >= kX1 + kW || fromBottom < kY1 || fromBottom >= kY1 + kH) continue;
            std::memcpy(inset.Pixel(x, y),
                        full.view.data + static_cast<std::size_t>(y) * full.view.rowBytes + 4 * x,
                        4);
            // Moves the patch to its own origin: frame pixel (10, 18) becomes pixel (0, 0) of
            // part.
            std::memcpy(part.Pixel(x - kX1, y - (kHeight - kY1 - kH)), inset.Pixel(x, y), 4);
        }
    }
    const auto expected = RenderWithVantrel(dir, {inset}, Overlay());
    for (const bool negative : {false, true}) {
        Driven d = StartWith(
            [&part, negative](double) {
                auto image = ToHostImage(part, kOfxBitDepthByte, negative);
                // Shifts the image's bounds without touching its pixels. The instance is still
                // created at 96 x 64, so the effect has to place the smaller image by these
                // bounds.
                image->x1 = kX1;
                image->y1 = kY1;
                return image;
            },
            kOfxBitDepthByte, 4, Overlay(), {}, negative);
        ASSERT_NE(d.instance, nullptr);
        ASSERT_EQ(d.host->Render(d.instance, 0), kOfxStatOK);
        EXPECT_TRUE(ArgbOf(OutputOf(d.instance)) == expected[0]) << "negative rows " << negative;
    }
}

// ---------------------------------------------------------------- hostile hosts

TEST(OfxHostile, HostsWithoutSetHostOrOptionalSuitesStillRender) {
    const fs::path dir = WorkDir("hostile");
    const std::vector<OwnedFrame> frames = Scene(1);
    const auto expected = RenderWithVantrel(dir, frames, Overlay());
    // The first set of options drops the set-host call and the second the optional suites. Both
    // hosts must still give the same bytes as the renderer, so a fallback path may not change the
    // picture.
    for (const HostOptions options :
         {HostOptions{false, true, true}, HostOptions{true, true, false}}) {
        Driven d = Start(frames, Overlay(), options);
        ASSERT_NE(d.instance, nullptr);
        ASSERT_EQ(d.host->Render(d.instance, 0), kOfxStatOK);
        EXPECT_TRUE(ArgbOf(OutputOf(d.instance)) == expected[0]);
    }
}

// A host without a suite the effect cannot work without: the load action
// says so, and describe does not go on.
TEST(OfxHostile, AMissingRequiredSuiteIsTheMissingFeatureStatus) {
    HostOptions options;
    options.parameterSuite = false;
    RawHost host(options);
    ASSERT_EQ(host.Load(kBinary), "");
    EXPECT_EQ(host.LoadAndDescribe(), kOfxStatErrMissingHostFeature);
    // Sends describe by hand even though load failed, as a careless host might. The effect has to
    // answer with the same status again and not run on suites it never received.
    EXPECT_EQ(host.Action(kOfxActionDescribe, &host.Descriptor(), nullptr, nullptr),
              kOfxStatErrMissingHostFeature);
}

// Out of memory anywhere in a render is kOfxStatErrMemory, never an
// exception through the entry point; the next render is whole.
TEST(OfxHostile, RunningOutOfMemoryIsTheMemoryStatus) {
    const fs::path dir = WorkDir("memory");
    const std::vector<OwnedFrame> frames = Scene(3);
    const auto expected = RenderWithVantrel(dir, frames, Tracking());
    Driven d = Start(frames, Tracking());
    ASSERT_NE(d.instance, nullptr);
    PropSet in;
    // Frame 2 with tracking also reads frames 0 and 1, so the failing allocation can fall in the
    // tracking of earlier frames as well as in the drawing.
    in.props[kOfxPropTime].d = {2};
    in.props[kOfxImageEffectPropRenderWindow].i = {0, 0, kWidth, kHeight};
    in.props[kOfxImageEffectPropRenderScale].d = {1, 1};
    int memoryErrors = 0;
    // Tries every seventh allocation, 0, 7, 14 up to 399, which makes 58 renders. A step of 1
    // would cover more points but take about seven times as long.
    for (std::int64_t k = 0; k < 400; k += 7) {
        FailAllocationNumber(k);
        const OfxStatus st = d.host->Action(kOfxImageEffectActionRender, d.instance, &in, nullptr);
        const bool fired = AllocationFailureFired();
        // Disarmed before any GoogleTest check, because building a failure message allocates
        // memory too and must not be hit.
        DisarmAllocationFailure();
        // Success is allowed even when an allocation failed, since the effect may do without it,
        // and it is expected when the render makes fewer than k allocations. The memory status is
        // accepted just when a failure really fired.
        EXPECT_TRUE(st == kOfxStatOK || (fired && st == kOfxStatErrMemory)) << k << ": " << st;
        memoryErrors += st == kOfxStatErrMemory ? 1 : 0;
    }
    // Guards against a loop that tests nothing: if the injected failures never reached the effect,
    // all 58 renders would succeed and the check above would still pass.
    EXPECT_GT(memoryErrors, 10);
    // Repeats the same frame with memory available. A state left half built by one of the failed
    // renders would change these bytes.
    ASSERT_EQ(d.host->Render(d.instance, 2), kOfxStatOK);
    EXPECT_TRUE(ArgbOf(OutputOf(d.instance)) == expected[2]);
}

TEST(OfxHostile, WithoutTemporalAccessFramesInOrderMatchAndTheHostIsToldOnce) {
    const fs::path dir = WorkDir("no_temporal");
    const std::vector<OwnedFrame> frames = Scene(4);
    const auto expected = RenderWithVantrel(dir, frames, Tracking());
    Driven d = Start(frames, Tracking(), HostOptions{true, false, true});
    ASSERT_NE(d.instance, nullptr);
    // Without frames at other times, the effect can build tracks just from the frames it is asked
    // to render, so they have to come in order from 0.
    for (int t = 0; t < 4; ++t) {
        ASSERT_EQ(d.host->Render(d.instance, t), kOfxStatOK);
        EXPECT_TRUE(ArgbOf(OutputOf(d.instance)) == expected[static_cast<std::size_t>(t)])
            << "frame " << t;
    }
    const auto& messages = d.host->Messages();
    // Exactly one message over four renders: none would leave the user uninformed, and one per
    // frame would flood the host.
    EXPECT_EQ(std::count_if(messages.begin(), messages.end(),
                            [](const std::string& m) {
                                return m.find("no frames at other times") != std::string::npos;
                            }),
              1);
}

// One instance asked for five frames at once, last first: each its bytes.
TEST(OfxHostile, OneInstanceRenderingOnManyThreadsAtOnce) {
    const fs::path dir = WorkDir("one_instance_threads");
    const std::vector<OwnedFrame> frames = Scene(5);
    const auto expected = RenderWithVantrel(dir, frames, Tracking());
    Driven d = Start(frames, Tracking());
    ASSERT_NE(d.instance, nullptr);
    Clip& output = d.instance->clips[kOfxImageEffectOutputClipName];
    // Gives each time its own output image. With the usual single output, the five renders would
    // write over each other. It is set before the threads start, so none of them sees it change.
    output.outputPerTime = true;
    // Starts at -1, which is not kOfxStatOK, so a render whose status was never stored can't pass.
    // Each thread writes just its own element, so no lock is needed.
    std::vector<int> status(5, -1);
    std::vector<std::thread> threads;
    for (int t = 4; t >= 0; --t) {
        threads.emplace_back(
            [&, t] { status[static_cast<std::size_t>(t)] = d.host->Render(d.instance, t); });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(status, std::vector<int>(5, kOfxStatOK));
    for (int t = 0; t < 5; ++t) {
        EXPECT_TRUE(ArgbOf(*output.outputs[t]) == expected[static_cast<std::size_t>(t)])
            << "frame " << t;
    }
}

TEST(OfxHostile, RendersOnManyThreadsAtOnceGiveTheSameBytes) {
    const fs::path dir = WorkDir("threads");
    const std::vector<OwnedFrame> frames = Scene(5);
    const auto expected = RenderWithVantrel(dir, frames, Tracking());
    // One instance per thread (each its own output), frames out of order.
    std::vector<Driven> hosts;
    // The hosts are created one after another before the first thread starts, so the vector
    // doesn't grow while threads use it and just the rendering runs in parallel.
    for (int i = 0; i < 4; ++i) hosts.push_back(Start(frames, Tracking()));
    // Ints and not bools, because std::vector<bool> packs its elements into shared words, and
    // threads writing neighbouring entries would race.
    std::vector<int> ok(4, 0);
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back([&, i] {
            // Thread 0 renders frame 4, thread 1 frame 3, and so on down to frame 1, so the four
            // instances build tracks of different lengths at the same time.
            const int t = 4 - i;
            ok[static_cast<std::size_t>(i)] =
                hosts[static_cast<std::size_t>(i)].host->Render(
                    hosts[static_cast<std::size_t>(i)].instance, t) == kOfxStatOK &&
                ArgbOf(OutputOf(hosts[static_cast<std::size_t>(i)].instance)) ==
                    expected[static_cast<std::size_t>(t)];
        });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(ok, std::vector<int>(4, 1));
}

}  // namespace
}  // namespace vantrel::test
