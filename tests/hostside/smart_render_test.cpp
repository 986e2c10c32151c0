// Smart and legacy render through the host side: frame requests, result
// rectangles, each bit depth, the failure paths and their check-ins, worlds
// handed over broken, and rendering on several threads at once.
//
// The drawing stages are not this file's concern: expectations hold for any
// graphics (pixels either untouched or rewritten from 8 bits), or use
// settings under which the effect draws nothing, or the compositing base.
//
// Index
//   Helpers
//   Frame requests
//   Result rectangles
//   Bit depths
//   Failures
//   Legacy render
//   Broken worlds
//   Threads

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <stdexcept>
#include <thread>
#include <utility>

#include "hostapi/pixel_format.h"
#include "params/param_index.h"
#include "tests/hostside/plugin_fixture.h"
#include "tests/support/host_popup.h"
#include "tests/support/test_scene.h"

namespace vantrel {
namespace {

using test::HostPopupValue;

using hostside::Host;
using hostside::OwnedWorld;
using hostside::RenderJob;
using hostside::RenderOutcome;

// The format names give bits per pixel over four channels: 32 is 8 bits a channel, 64 is 16 bits,
// and 128 is a 32-bit float.
constexpr PF_PixelFormat k8 = PF_PixelFormat_ARGB32;
constexpr PF_PixelFormat k16 = PF_PixelFormat_ARGB64;
constexpr PF_PixelFormat kFloat = PF_PixelFormat_ARGB128;
// Time units per frame in the clips, so frame 3 lies at time 300 and its predecessor at 200.
constexpr std::int32_t kStep = 100;

// ---------------------------------------------------------------- helpers

// A started host with some values changed (popups 1-based).
Host HostWith(std::initializer_list<std::pair<int, double>> values) {
    Host host = test::StartedHost();
    for (const auto& [index, value] : values) {
        // A refused value is reported with its index, as the test would otherwise go on with the
        // default and check the wrong settings.
        EXPECT_TRUE(hostside::SetParamValue(host, index, value)) << index;
    }
    return host;
}

// Settings under which nothing is drawn.
Host QuietHost(std::initializer_list<std::pair<int, double>> more = {}) {
    // Boxes are switched off first and the extra values are applied afterwards, so a caller can
    // add a compositing base or a region mode, or even turn boxes on again.
    Host host = HostWith({{kParamEnableBoxes, 0}});
    for (const auto& [index, value] : more) hostside::SetParamValue(host, index, value);
    return host;
}

// Frame i shows scene i, so neighbouring frames can be told apart by scene index. Tests that need
// many frames but no detail pass a smaller size.
test::FrameList Clip(int frames, PF_PixelFormat format, int width = 48, int height = 32) {
    test::FrameList list;
    list.timeStep = kStep;
    for (int i = 0; i < frames; ++i) {
        list.frames.push_back(
            hostside::WorldFromFrame(test::MakeTestScene(width, height, i).view, format));
    }
    return list;
}

// A frame source that always gives the same world.
hostside::FrameSource Always(const PF_EffectWorld* world) {
    // Only the pointer is captured. The world must outlive each job that uses this source, and the
    // time asked for is ignored.
    return [world](std::int32_t) { return world; };
}

// Keeps the order of the requests, so comparing with {0, 1} checks both which frames were asked
// for and that the current one came first. Id 0 is the current frame, 1 the previous and 2 the
// time-shifted one.
std::vector<std::int32_t> RequestedIds(const RenderOutcome& r) {
    std::vector<std::int32_t> ids;
    for (const hostside::LayerRequest& q : r.requests) ids.push_back(q.checkoutId);
    return ids;
}

// Returns the time of the first request with this id. A missing id is recorded as a failure here,
// and the -1 then makes the caller's comparison fail too.
std::int32_t RequestTime(const RenderOutcome& r, std::int32_t id) {
    for (const hostside::LayerRequest& q : r.requests) {
        if (q.checkoutId == id) return q.time;
    }
    ADD_FAILURE() << "checkout " << id << " not requested";
    return -1;
}

// Compares edge by edge, so a failure names the side that is wrong.
void ExpectRectEq(const PF_LRect& a, const PF_LRect& b) {
    EXPECT_EQ(a.left, b.left);
    EXPECT_EQ(a.top, b.top);
    EXPECT_EQ(a.right, b.right);
    EXPECT_EQ(a.bottom, b.bottom);
}

// A world in its own exact-size storage, filled with one byte value.
struct RawWorld {
    // The storage size is given apart from the dimensions and row bytes, which lets a test
    // describe a world that contradicts its own memory. Moving a RawWorld keeps world.data valid
    // because the vector hands over its buffer; a copy would still point into the original's
    // bytes.
    std::vector<std::uint8_t> bytes;
    PF_EffectWorld world{};
    RawWorld(std::int32_t width, std::int32_t height, std::int32_t rowBytes, std::size_t size,
             std::uint8_t fill = 0x3C)
        : bytes(size, fill) {
        world.width = width;
        world.height = height;
        world.rowbytes = rowBytes;
        // An empty vector may return a non-null pointer from data(), so size 0 is turned into null
        // explicitly. That is how the tests make a world without data.
        world.data = bytes.empty() ? nullptr : bytes.data();
    }
};

// ---------------------------------------------------------------- frame requests

TEST(SmartRenderRequests, TimeZeroWithTrackIdsAsksForTheCurrentFrameOnly) {
    // Track IDs wants the previous frame, but at time 0 there is none, so id 1 must be neither
    // requested nor have its pixels checked out.
    const Host host = HostWith({{kParamTrackIds, 1}});
    const test::FrameList clip = Clip(3, k8);
    const RenderOutcome r = hostside::RenderFrame(host, test::JobAt(clip, 0, k8));
    ASSERT_EQ(r.code, 0) << r.message;
    EXPECT_EQ(RequestedIds(r), (std::vector<std::int32_t>{0}));
    EXPECT_EQ(r.counts.pixelCheckouts[1], 0);
    EXPECT_TRUE(hostside::LayersBalanced(r.counts));
}

// Motion detection needs the previous frame by itself. At frame 3 with a step of 100, the requests
// are for time 300 and 300 - 100 = 200.
TEST(SmartRenderRequests, MotionWithoutTrackIdsAsksForThePreviousFrame) {
    const Host host = HostWith({{kParamDetectionMode, HostPopupValue(kModeMotion)}});
    const test::FrameList clip = Clip(5, k8);
    const RenderOutcome r = hostside::RenderFrame(host, test::JobAt(clip, 3, k8));
    ASSERT_EQ(r.code, 0) << r.message;
    EXPECT_EQ(RequestedIds(r), (std::vector<std::int32_t>{0, 1}));
    EXPECT_EQ(RequestTime(r, 0), 300);
    EXPECT_EQ(RequestTime(r, 1), 200);
    for (const hostside::LayerRequest& q : r.requests) {
        EXPECT_EQ(q.layerIndex, 0);
        EXPECT_EQ(q.timeStep, kStep);
        EXPECT_EQ(q.timeScale, 2400u);
        // Both requests cover the full 48 by 32 frame, not a part of it.
        ExpectRectEq(q.request.rect, PF_LRect{0, 0, 48, 32});
    }
    EXPECT_EQ(r.counts.pixelCheckouts[1], 1);
    EXPECT_EQ(r.counts.pixelCheckins[1], 1);
    EXPECT_TRUE(hostside::LayersBalanced(r.counts));
}

// Checks the clamp at the start of the clip. Amount 50 reaches 8 frames back, as the next test
// shows with frame 20 giving frame 12, so frame 3 would land at -5 and time 0 is asked for
// instead.
TEST(SmartRenderRequests, TimeShiftAtFrameThreeWithAmountFiftyAsksForFrameZero) {
    const Host host = QuietHost(
        {{kParamRegionFxMode, HostPopupValue(kRegionTimeShift)}, {kParamRegionFxAmount, 50}});
    test::FrameList clip = Clip(4, k8);
    // One time unit per frame, so the times here are plain frame numbers.
    clip.timeStep = 1;
    const RenderOutcome r = hostside::RenderFrame(host, test::JobAt(clip, 3, k8));
    ASSERT_EQ(r.code, 0) << r.message;
    EXPECT_EQ(RequestedIds(r), (std::vector<std::int32_t>{0, 2}));
    EXPECT_EQ(RequestTime(r, 2), 0);
    EXPECT_EQ(r.counts.pixelCheckouts[2], 1);
    EXPECT_TRUE(hostside::LayersBalanced(r.counts));
}

// The distance grows with the amount: from frame 20 at time 2000, amount 9 gives 1 frame back, 10
// gives 2, 50 gives 8 and 100 gives 15. The pair 9 and 10 pins a boundary between two distances.
// Frame 20 is far enough in that even 15 back does not meet the clamp at time 0.
TEST(SmartRenderRequests, TimeShiftFramesFollowTheAmount) {
    const test::FrameList clip = Clip(21, k8, 16, 12);
    const struct {
        double amount;
        std::int32_t time;
    } cases[] = {{9, 1900}, {10, 1800}, {50, 1200}, {100, 500}};
    for (const auto& c : cases) {
        const Host host = QuietHost({{kParamRegionFxMode, HostPopupValue(kRegionTimeShift)},
                                     {kParamRegionFxAmount, c.amount}});
        const RenderOutcome r = hostside::RenderFrame(host, test::JobAt(clip, 20, k8));
        ASSERT_EQ(r.code, 0) << r.message;
        EXPECT_EQ(RequestTime(r, 2), c.time) << c.amount;
    }
}

TEST(SmartRenderRequests, OtherRegionModesNeverAskForTheShiftedFrame) {
    const test::FrameList clip = Clip(21, k8, 16, 12);
    // The amount stays at its highest tested value in each of these modes, so the request must
    // depend on the mode and not on the amount alone.
    for (const double mode : {HostPopupValue(kRegionOff), HostPopupValue(kRegionInvert),
                              HostPopupValue(kRegionGlitch)}) {
        const Host host = QuietHost({{kParamRegionFxMode, mode}, {kParamRegionFxAmount, 100}});
        const RenderOutcome r = hostside::RenderFrame(host, test::JobAt(clip, 20, k8));
        ASSERT_EQ(r.code, 0) << r.message;
        EXPECT_EQ(RequestedIds(r), (std::vector<std::int32_t>{0})) << mode;
        EXPECT_EQ(r.counts.pixelCheckouts[2], 0);
    }
}

TEST(SmartRenderRequests, EveryParameterIsCheckedOutAndBackIn) {
    const Host host = test::StartedHost();
    const test::FrameList clip = Clip(1, k8);
    const RenderOutcome r = hostside::RenderFrame(host, test::JobAt(clip, 0, k8));
    ASSERT_EQ(r.code, 0) << r.message;
    // One less than the parameter count, because index 0 is the input layer, whose pixels come
    // through the layer checkouts instead.
    EXPECT_EQ(r.counts.paramCheckouts, kParamCount - 1);
    EXPECT_EQ(r.counts.paramCheckins, kParamCount - 1);
    EXPECT_EQ(r.counts.preRenderDeletes, 1);
    EXPECT_EQ(r.counts.suiteAcquires, 1);
    EXPECT_EQ(r.counts.suiteReleases, 1);
    EXPECT_EQ(r.counts.formatQueries, 1);
    EXPECT_EQ(r.counts.outputCheckouts, 1);
}

// ---------------------------------------------------------------- result rectangles

TEST(SmartRenderResultRect, EmptyProposalBecomesTheInputRectangle) {
    // The job proposes no rectangle of its own, so the union with the input is the input, and the
    // host side's output takes its 48 by 32 size from that.
    const Host host = QuietHost();
    const test::FrameList clip = Clip(1, k8);
    const RenderOutcome r = hostside::RenderFrame(host, test::JobAt(clip, 0, k8));
    ASSERT_EQ(r.code, 0);
    ExpectRectEq(r.resultRect, PF_LRect{0, 0, 48, 32});
    ExpectRectEq(r.maxResultRect, PF_LRect{0, 0, 48, 32});
    EXPECT_EQ(r.output.world.width, 48);
    EXPECT_EQ(r.output.world.height, 32);
}

// Each rectangle becomes its union with the input {0, 0, 48, 32}. For the result, left is min(-4,
// 0) = -4, top min(10, 0) = 0, right max(20, 48) = 48 and bottom max(100, 32) = 100. The maximum
// rectangle only grows at the bottom, from 30 to 32.
TEST(SmartRenderResultRect, ProposalGrowsToCoverTheInput) {
    const Host host = QuietHost();
    const test::FrameList clip = Clip(1, k8);
    RenderJob job = test::JobAt(clip, 0, k8);
    job.proposedResultRect = PF_LRect{-4, 10, 20, 100};
    job.proposedMaxResultRect = PF_LRect{0, 0, 60, 30};
    // The grown result rectangle would be 52 by 100. The job brings its own 48 by 32 output, so
    // the size of the output is fixed apart from the rectangle under test.
    OwnedWorld output = hostside::MakeWorld(48, 32, k8);
    job.output = &output.world;
    const RenderOutcome r = hostside::RenderFrame(host, job);
    ASSERT_EQ(r.code, 0);
    ExpectRectEq(r.resultRect, PF_LRect{-4, 0, 48, 100});
    ExpectRectEq(r.maxResultRect, PF_LRect{0, 0, 60, 32});
}

// ---------------------------------------------------------------- bit depths

TEST(SmartRenderDepths, FloatAboveOneWithoutGraphicsIsBitIdentical) {
    const Host host = QuietHost();
    test::FrameList clip = Clip(1, kFloat);
    for (int y = 0; y < 32; ++y) {
        // Red at 4.0 could not survive a trip through 8 bits, which would bring it down to 1. Bit
        // equality below therefore shows that pixels without graphics are never written back from
        // the 8-bit copy.
        for (int x = 0; x < 48; ++x) hostside::SetChannel(clip.frames[0], x, y, kRed, 4.0f);
    }
    const RenderOutcome r = hostside::RenderFrame(host, test::JobAt(clip, 0, kFloat));
    ASSERT_EQ(r.code, 0) << r.message;
    EXPECT_EQ(hostside::PackedBytes(r.output), hostside::PackedBytes(clip.frames[0]));
    EXPECT_TRUE(hostside::LayersBalanced(r.counts));
}

// Every output pixel is either the input's, bit for bit, or a whole pixel
// rewritten from 8 bits: all four channels multiples of 1/255 (values above
// 1 lost).
int CountRewrittenFloatPixels(const OwnedWorld& input, const OwnedWorld& output) {
    int rewritten = 0;
    for (int y = 0; y < input.world.height; ++y) {
        for (int x = 0; x < input.world.width; ++x) {
            // Compares the bits and not the values, so 0.0 and -0.0 count as different and a NaN
            // equals its own copy. One differing channel marks the whole pixel as rewritten.
            bool same = true;
            for (int c = 0; c < 4; ++c) {
                const float a = hostside::ChannelAt(input, x, y, c);
                const float b = hostside::ChannelAt(output, x, y, c);
                same = same && std::memcmp(&a, &b, sizeof a) == 0;
            }
            if (same) continue;
            ++rewritten;
            // All four channels are checked once one has changed, which catches a pixel that was
            // only partly written back. A red left at 4.0 beside a new alpha gives 4 * 255 = 1020,
            // outside 0 to 255, and fails; 128 / 255 rounds to 128 and divides back to the same
            // float.
            for (int c = 0; c < 4; ++c) {
                const float v = hostside::ChannelAt(output, x, y, c);
                const float b = std::round(v * 255.0f);
                EXPECT_TRUE(b >= 0.0f && b <= 255.0f && v == b / 255.0f)
                    << x << "," << y << " channel " << c << " = " << v;
            }
        }
    }
    return rewritten;
}

TEST(SmartRenderDepths, RewrittenFloatPixelsAreMultiplesOf255th) {
    test::FrameList clip = Clip(3, kFloat);
    for (OwnedWorld& f : clip.frames) {
        // Rows 0, 3, 6 and so on up to 30 get a red above 1, in each of the three frames. Graphics
        // then fall on both bright and ordinary rows.
        for (int y = 0; y < 32; y += 3) {
            for (int x = 0; x < 48; ++x) hostside::SetChannel(f, x, y, kRed, 4.0f);
        }
    }
    // Graphics over the scene: whatever the stages draw keeps the rule.
    const Host graphics = HostWith({{kParamEnableLabels, 1},
                                    {kParamEnableMarkers, 1},
                                    {kParamEnableLines, 1},
                                    {kParamTrackIds, 1}});
    const RenderOutcome drawn = hostside::RenderFrame(graphics, test::JobAt(clip, 2, kFloat));
    ASSERT_EQ(drawn.code, 0) << drawn.message;
    // The returned count is not used, since how much the stages draw is left open. The check is
    // made by the expectations inside the helper.
    CountRewrittenFloatPixels(clip.frames[2], drawn.output);
    // The Solid Color base rewrites every pixel.
    const Host solid = QuietHost({{kParamRenderGraphicsOn, HostPopupValue(kGraphicsOnSolidColor)}});
    const RenderOutcome all = hostside::RenderFrame(solid, test::JobAt(clip, 2, kFloat));
    ASSERT_EQ(all.code, 0) << all.message;
    // 48 * 32 = 1536, so not one pixel may keep its input value. Each must also have passed the
    // multiple-of-1/255 check.
    EXPECT_EQ(CountRewrittenFloatPixels(clip.frames[2], all.output), 48 * 32);
    EXPECT_EQ(hostside::ChannelAt(all.output, 5, 5, kAlpha), 1.0f);
    EXPECT_EQ(hostside::ChannelAt(all.output, 5, 5, kRed), 0.0f);
}

// Pins the conversion between 16 and 8 bits at its edges. The transparent base clears alpha and
// leaves colour alone, so the first pixel changes and is written back from 8 bits, while the
// second already has an alpha byte of 0, does not change and keeps its full 16-bit values.
TEST(SmartRenderDepths, SixteenBitRoundTripUnderTheTransparentBase) {
    const Host host = QuietHost({{kParamRenderGraphicsOn, HostPopupValue(kGraphicsOnTransparent)}});
    test::FrameList clip;
    clip.timeStep = kStep;
    clip.frames.push_back(hostside::MakeWorld(2, 1, k16));
    OwnedWorld& in = clip.frames[0];
    // Channels run alpha, red, green, blue, and 32768 is full scale in this format. The values 64
    // and 63 lie on either side of the step between byte 0 and byte 1.
    const float first[4] = {32768, 32767, 64, 63};
    const float second[4] = {63, 1000, 2000, 3000};  // alpha byte 0: kept whole
    for (int c = 0; c < 4; ++c) {
        hostside::SetChannel(in, 0, 0, c, first[c]);
        hostside::SetChannel(in, 1, 0, c, second[c]);
    }
    const RenderOutcome r = hostside::RenderFrame(host, test::JobAt(clip, 0, k16));
    ASSERT_EQ(r.code, 0) << r.message;
    // Alpha is cleared to 0. Red 32767 becomes byte 255 and returns as 32768; green 64 becomes
    // byte 1 and returns as 32768 / 255 = 128.5, rounded to 129; blue 63 becomes byte 0 and
    // returns as 0.
    const float expected[4] = {0, 32768, 129, 0};
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(hostside::ChannelAt(r.output, 0, 0, c), expected[c]) << c;
        EXPECT_EQ(hostside::ChannelAt(r.output, 1, 0, c), second[c]) << c;
    }
}

// Input and output have different padding, so rows can only match if each world is walked with its
// own row bytes.
TEST(SmartRenderDepths, EightBitRendersInPlaceWithTheHostsRowBytes) {
    const Host host = QuietHost();
    test::FrameList clip;
    clip.timeStep = kStep;
    clip.frames.push_back(hostside::WorldFromFrame(test::MakeTestScene(20, 10, 0).view, k8, 12));
    // 20 pixels of 4 bytes plus 8 bytes of padding give rows of 88 bytes, with the padding at
    // bytes 80 to 87 of each row.
    OwnedWorld output = hostside::MakeWorld(20, 10, k8, 8);
    // Filling the storage with a marker makes a write into the padding visible, where the usual
    // zeros could hide one.
    std::fill(output.storage.begin(), output.storage.end(), 0xA5);
    RenderJob job = test::JobAt(clip, 0, k8);
    job.output = &output.world;
    const RenderOutcome r = hostside::RenderFrame(host, job);
    ASSERT_EQ(r.code, 0) << r.message;
    EXPECT_EQ(hostside::PackedBytes(output), hostside::PackedBytes(clip.frames[0]));
    for (int y = 0; y < 10; ++y) {  // row padding untouched
        for (int b = 80; b < 88; ++b)
            EXPECT_EQ(output.storage[static_cast<std::size_t>(y * 88 + b)], 0xA5);
    }
}

// ---------------------------------------------------------------- failures

// A render holding all three layers: Track IDs and Time Shift at frame 5.
Host ThreeLayerHost() {
    // The tests that use this host render frame 5, where the previous and the shifted frame both
    // lie after the start of the clip, so ids 0, 1 and 2 are all requested.
    return QuietHost({{kParamTrackIds, 1}, {kParamRegionFxMode, HostPopupValue(kRegionTimeShift)}});
}

TEST(SmartRenderFailures, MissingWorldSuiteGivesCode13AndTheMessage) {
    // Two ways to lack the suite: the host does not offer it, or there is no basic suite to ask
    // for it. Both must end in the same code and message.
    for (const bool noBasic : {false, true}) {
        Host host = ThreeLayerHost();
        host.faults.noWorldSuite = !noBasic;
        host.faults.noBasicSuite = noBasic;
        const test::FrameList clip = Clip(6, k16);
        const RenderOutcome r = hostside::RenderFrame(host, test::JobAt(clip, 5, k16));
        EXPECT_EQ(r.code, PF_Err_MISSING_SUITE);
        EXPECT_EQ(r.message, "Not able to acquire AEFX Suite.");
        EXPECT_NE(r.outFlags & PF_OutFlag_DISPLAY_ERROR_MESSAGE, 0);
        EXPECT_EQ(r.counts.pixelCheckouts, (std::array<std::int32_t, 3>{1, 1, 1}));
        EXPECT_EQ(r.counts.pixelCheckins, (std::array<std::int32_t, 3>{1, 1, 1}));
        EXPECT_TRUE(hostside::LayersBalanced(r.counts));
        // Nothing was acquired, so nothing may be released, while the three layers checked out
        // before that point must still go back.
        EXPECT_EQ(r.counts.suiteReleases, 0);
        EXPECT_EQ(r.counts.preRenderDeletes, 1);
        // Nothing was copied into the output.
        EXPECT_EQ(hostside::PackedBytes(r.output),
                  std::vector<std::uint8_t>(hostside::PackedBytes(r.output).size(), 0));
    }
}

// Unlike a missing suite, a failing query leaves the input frame in the output, and the error code
// still reaches the host. The suite had been acquired by then and must be released once.
TEST(SmartRenderFailures, FailingPixelFormatQueryLeavesTheCopiedInput) {
    Host host = ThreeLayerHost();
    host.faults.pixelFormatError = 21;
    const test::FrameList clip = Clip(6, k8);
    const RenderOutcome r = hostside::RenderFrame(host, test::JobAt(clip, 5, k8));
    EXPECT_EQ(r.code, 21);
    EXPECT_EQ(hostside::PackedBytes(r.output), hostside::PackedBytes(clip.frames[5]));
    EXPECT_TRUE(hostside::LayersBalanced(r.counts));
    EXPECT_EQ(r.counts.suiteAcquires, 1);
    EXPECT_EQ(r.counts.suiteReleases, 1);
}

TEST(SmartRenderFailures, UnknownPixelFormatTouchesNothing) {
    // The Solid Color base would overwrite every pixel, so an output still full of zeros shows
    // that the pipeline never ran.
    Host host = HostWith({{kParamRenderGraphicsOn, HostPopupValue(kGraphicsOnSolidColor)}});
    // Any value that is none of the three supported formats does here. The query itself succeeds,
    // so the rejection has to come from the effect.
    host.faults.reportedFormat = 0x61626364;
    const test::FrameList clip = Clip(1, k8);
    const RenderOutcome r = hostside::RenderFrame(host, test::JobAt(clip, 0, k8));
    EXPECT_EQ(r.code, PF_Err_INTERNAL_STRUCT_DAMAGED);
    EXPECT_EQ(hostside::PackedBytes(r.output), std::vector<std::uint8_t>(48 * 32 * 4, 0));
    EXPECT_TRUE(hostside::LayersBalanced(r.counts));
    EXPECT_EQ(r.counts.suiteReleases, 1);
}

TEST(SmartRenderFailures, ParameterCheckoutFailureHandsOverDefaults) {
    Host host = test::StartedHost();
    host.faults.failCheckoutParamIndex = 50;
    host.faults.failCheckoutParamCode = 33;
    const test::FrameList clip = Clip(1, k8);
    RenderJob job = test::JobAt(clip, 0, k8);
    job.proposedResultRect = PF_LRect{1, 2, 3, 4};
    const RenderOutcome r = hostside::RenderFrame(host, job);
    EXPECT_EQ(r.code, 33);
    EXPECT_FALSE(r.rendered);
    // Checkout starts at index 1, so indices 1 to 49 succeed before 50 fails. Only those 49 are
    // counted, and each of them must be checked back in.
    EXPECT_EQ(r.counts.paramCheckouts, 49);
    EXPECT_EQ(r.counts.paramCheckins, 49);
    // The parameters come before the layers, so a failure among them means no frame is requested.
    EXPECT_EQ(r.counts.layerCheckouts, 0);
    EXPECT_EQ(r.counts.preRenderDeletes, 1);
    // The rectangle is still the proposal, not its union with the input, because the input's
    // extent is never learned without a layer checkout.
    ExpectRectEq(r.resultRect, PF_LRect{1, 2, 3, 4});
}

// The current frame is required, so its failure ends the pre-render with the host's code. The
// result rectangle stays empty, as no input rectangle was returned to grow it, and the data
// already handed over is deleted once.
TEST(SmartRenderFailures, CurrentFrameCheckoutFailureInPreRender) {
    Host host = test::StartedHost();
    host.faults.failCheckoutLayerId = 0;
    host.faults.failCheckoutLayerCode = 44;
    const test::FrameList clip = Clip(1, k8);
    const RenderOutcome r = hostside::RenderFrame(host, test::JobAt(clip, 0, k8));
    EXPECT_EQ(r.code, 44);
    EXPECT_FALSE(r.rendered);
    EXPECT_EQ(r.counts.preRenderDeletes, 1);
    ExpectRectEq(r.resultRect, PF_LRect{0, 0, 0, 0});
}

// The previous and shifted frames are optional. Each is made to fail first when requested in the
// pre-render and then when its pixels are checked out in the render, and both times the effect
// goes on without it and returns 0.
TEST(SmartRenderFailures, ExtraFrameCheckoutFailuresAreIgnored) {
    for (const std::int32_t id : {1, 2}) {
        Host host = ThreeLayerHost();
        host.faults.failCheckoutLayerId = id;
        host.faults.failCheckoutLayerCode = 55;
        const test::FrameList clip = Clip(6, kFloat);
        RenderOutcome r = hostside::RenderFrame(host, test::JobAt(clip, 5, kFloat));
        EXPECT_EQ(r.code, 0) << id;
        EXPECT_EQ(r.counts.pixelCheckouts[static_cast<std::size_t>(id)], 0);
        EXPECT_TRUE(hostside::LayersBalanced(r.counts));

        // Clears the first fault. Left in place, the frame would never be requested and the pixel
        // checkout fault would not be reached.
        host.faults = hostside::HostFaults{};
        host.faults.failCheckoutPixelsId = id;
        host.faults.failCheckoutPixelsCode = 56;
        r = hostside::RenderFrame(host, test::JobAt(clip, 5, kFloat));
        EXPECT_EQ(r.code, 0) << id;
        // A pixel checkout that failed for an extra frame gets no check-in, in contrast to the
        // current frame in the next test.
        EXPECT_EQ(r.counts.pixelCheckins[static_cast<std::size_t>(id)], 0);
        EXPECT_TRUE(hostside::LayersBalanced(r.counts));
    }
}

TEST(SmartRenderFailures, InputOrOutputPixelCheckoutFailure) {
    const test::FrameList clip = Clip(6, k8);
    {
        Host host = ThreeLayerHost();
        host.faults.failCheckoutPixelsId = 0;
        host.faults.failCheckoutPixelsCode = 66;
        const RenderOutcome r = hostside::RenderFrame(host, test::JobAt(clip, 5, k8));
        EXPECT_EQ(r.code, 66);
        // Without input pixels the render stops before asking for the output or acquiring the
        // suite.
        EXPECT_EQ(r.counts.outputCheckouts, 0);
        // Id 0 is checked in although its pixel checkout failed, and the two extra frames are
        // returned as well.
        EXPECT_EQ(r.counts.pixelCheckins, (std::array<std::int32_t, 3>{1, 1, 1}));
        EXPECT_TRUE(hostside::LayersBalanced(r.counts));
        EXPECT_EQ(r.counts.suiteAcquires, 0);
    }
    {
        Host host = ThreeLayerHost();
        // Here the three inputs are already held when the output is refused, so all of them must
        // be released on the way out.
        host.faults.failCheckoutOutputCode = 67;
        const RenderOutcome r = hostside::RenderFrame(host, test::JobAt(clip, 5, k8));
        EXPECT_EQ(r.code, 67);
        EXPECT_EQ(r.counts.pixelCheckins, (std::array<std::int32_t, 3>{1, 1, 1}));
        EXPECT_TRUE(hostside::LayersBalanced(r.counts));
        EXPECT_EQ(hostside::PackedBytes(r.output), std::vector<std::uint8_t>(48 * 32 * 4, 0));
    }
}

// The check-ins run after the render, whatever its result. Their error is reported only if nothing
// failed before them.
TEST(SmartRenderFailures, FirstNonZeroCodeWins) {
    const test::FrameList clip = Clip(6, k8);
    {
        Host host = ThreeLayerHost();
        host.faults.failCheckinPixelsId = 2;
        host.faults.failCheckinPixelsCode = 77;
        const RenderOutcome r = hostside::RenderFrame(host, test::JobAt(clip, 5, k8));
        EXPECT_EQ(r.code, 77);  // the render itself succeeded
        EXPECT_TRUE(hostside::LayersBalanced(r.counts));
    }
    {
        Host host = ThreeLayerHost();
        // Two failures in one command: the format query gives 79 during the render and the
        // check-in of id 1 gives 78 afterwards. The earlier one must not be overwritten.
        host.faults.failCheckinPixelsId = 1;
        host.faults.failCheckinPixelsCode = 78;
        host.faults.pixelFormatError = 79;
        const RenderOutcome r = hostside::RenderFrame(host, test::JobAt(clip, 5, k8));
        EXPECT_EQ(r.code, 79);
    }
}

// Calls the entry points directly, without the host side filling anything in. Each call leaves out
// something the command needs, and each must return the error code instead of following a null
// pointer.
TEST(SmartRenderFailures, RenderWithoutPreRenderDataOrRecords) {
    const Host host = test::StartedHost();
    PF_InData in{};
    PF_OutData out{};
    PF_SmartRenderInput input{};
    PF_SmartRenderCallbacks callbacks{};
    // The records exist but are zeroed, so the pre-render data pointer is null. This is a
    // different path from the next call, where the whole extra record is missing.
    PF_SmartRenderExtra extra{&input, &callbacks};
    EXPECT_EQ(host.plugin.effectMain(PF_Cmd_SMART_RENDER, &in, &out, nullptr, nullptr, &extra),
              PF_Err_INTERNAL_STRUCT_DAMAGED);
    EXPECT_EQ(host.plugin.effectMain(PF_Cmd_SMART_RENDER, &in, &out, nullptr, nullptr, nullptr),
              PF_Err_INTERNAL_STRUCT_DAMAGED);
    EXPECT_EQ(host.plugin.effectMain(PF_Cmd_SMART_PRE_RENDER, &in, &out, nullptr, nullptr, nullptr),
              PF_Err_INTERNAL_STRUCT_DAMAGED);
    EXPECT_EQ(host.plugin.effectMain(PF_Cmd_RENDER, &in, &out, nullptr, nullptr, nullptr),
              PF_Err_INTERNAL_STRUCT_DAMAGED);
    EXPECT_EQ(host.plugin.effectMain(PF_Cmd_ABOUT, &in, nullptr, nullptr, nullptr, nullptr),
              PF_Err_INTERNAL_STRUCT_DAMAGED);
    EXPECT_EQ(host.plugin.effectMain(PF_Cmd_GLOBAL_SETUP, &in, nullptr, nullptr, nullptr, nullptr),
              PF_Err_INTERNAL_STRUCT_DAMAGED);
    EXPECT_EQ(host.plugin.effectMain(PF_Cmd_PARAMS_SETUP, &in, &out, nullptr, nullptr, nullptr),
              PF_Err_INTERNAL_STRUCT_DAMAGED);
    EXPECT_EQ(host.plugin.dataEntry(nullptr, nullptr, nullptr, nullptr, nullptr),
              PF_Err_INTERNAL_STRUCT_DAMAGED);
    EXPECT_EQ(host.plugin.dataEntry2(nullptr, nullptr, nullptr, nullptr, nullptr),
              PF_Err_INTERNAL_STRUCT_DAMAGED);
}

// Failures of any other kind escaping a command (here thrown by the host
// side's own hooks through the plug-in) come back as 512; nothing leaks.
TEST(SmartRenderFailures, AnyOtherEscapingFailureIs512) {
    const test::FrameList clip = Clip(2, k8);
    {
        Host host = test::StartedHost();
        // The exception starts in a host callback and passes up through the effect's own frames
        // while parameters are being checked out. It must be caught at the entry point and not
        // reach the test.
        host.paramAtTime = [](std::int32_t index, std::int32_t, PF_ParamDef&) {
            if (index == 30) throw std::runtime_error("parameter");
        };
        const RenderOutcome r = hostside::RenderFrame(host, test::JobAt(clip, 1, k8));
        EXPECT_EQ(r.code, PF_Err_INTERNAL_STRUCT_DAMAGED);
        EXPECT_EQ(r.counts.preRenderDeletes, 0);  // never handed over, freed by the effect
    }
    {
        const Host host = test::StartedHost();
        RenderJob job = test::JobAt(clip, 1, k8);
        job.requestRect = PF_LRect{0, 0, 48, 32};  // the host side itself asks no frame
        // The return type is written out because a lambda that only throws would be deduced to
        // return void, which does not fit a frame source.
        job.frames = [](std::int32_t) -> const PF_EffectWorld* { throw 42; };
        const RenderOutcome r = hostside::RenderFrame(host, job);
        EXPECT_EQ(r.code, PF_Err_INTERNAL_STRUCT_DAMAGED);  // an int, but not a raised code
        // This time the pre-render data had been handed over before the failure, so the host side
        // deletes it, in contrast to the case above.
        EXPECT_EQ(r.counts.preRenderDeletes, 1);
    }
}

// ---------------------------------------------------------------- legacy render

TEST(LegacyRender, SixteenBitReturnsTheInputUnchanged) {
    // Both the Solid Color base and the lines would change the picture if they ran, so equality
    // with the input shows that the legacy render only copies at 16 bits.
    const Host host = HostWith(
        {{kParamRenderGraphicsOn, HostPopupValue(kGraphicsOnSolidColor)}, {kParamEnableLines, 1}});
    OwnedWorld input = hostside::WorldFromFrame(test::MakeTestScene(40, 30, 0).view, k16);
    OwnedWorld output = hostside::MakeWorld(40, 30, k16);
    const RenderOutcome r = hostside::RenderLegacy(host, RenderJob{}, input.world, output.world);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(hostside::PackedBytes(output), hostside::PackedBytes(input));
}

TEST(LegacyRender, EightBitRunsThePipeline) {
    const Host host = QuietHost({{kParamRenderGraphicsOn, HostPopupValue(kGraphicsOnSolidColor)}});
    OwnedWorld input = hostside::WorldFromFrame(test::MakeTestScene(40, 30, 0).view, k8);
    OwnedWorld output = hostside::MakeWorld(40, 30, k8);
    const RenderOutcome r = hostside::RenderLegacy(host, RenderJob{}, input.world, output.world);
    EXPECT_EQ(r.code, 0);
    std::vector<std::uint8_t> black;
    // One opaque black pixel in memory order: alpha 255, then red, green and blue at 0.
    for (int i = 0; i < 40 * 30; ++i) black.insert(black.end(), {255, 0, 0, 0});
    EXPECT_EQ(hostside::PackedBytes(output), black);  // the Background Color default
    const Host quiet = QuietHost();
    // Renders into the same output, which is still black from the first run. A match with the
    // input therefore means that every pixel was written again.
    hostside::RenderLegacy(quiet, RenderJob{}, input.world, output.world);
    EXPECT_EQ(hostside::PackedBytes(output), hostside::PackedBytes(input));
}

TEST(LegacyRender, BrokenWorldsAreRefused) {
    const Host host = QuietHost({{kParamRenderGraphicsOn, HostPopupValue(kGraphicsOnSolidColor)}});
    // 8 pixels need 32 bytes a row at 8 bits, but this world claims 8. Its storage is exactly 4 *
    // 8 = 32 bytes, so reading full rows would run past the end.
    RawWorld shortInput(8, 4, 8, 32);
    OwnedWorld output = hostside::MakeWorld(8, 4, k8);
    EXPECT_EQ(hostside::RenderLegacy(host, RenderJob{}, shortInput.world, output.world).code,
              PF_Err_INTERNAL_STRUCT_DAMAGED);
    EXPECT_EQ(hostside::PackedBytes(output), std::vector<std::uint8_t>(8 * 4 * 4, 0));
    // The same fault on the output side: 16 bytes a row where 32 are needed, and 4 * 16 = 64 bytes
    // in all. The fill value must still be there afterwards.
    RawWorld shortOutput(8, 4, 16, 64);
    OwnedWorld input = hostside::MakeWorld(8, 4, k8);
    EXPECT_EQ(hostside::RenderLegacy(host, RenderJob{}, input.world, shortOutput.world).code,
              PF_Err_INTERNAL_STRUCT_DAMAGED);
    EXPECT_EQ(shortOutput.bytes, std::vector<std::uint8_t>(64, 0x3C));
}

// ---------------------------------------------------------------- broken worlds

struct BrokenCase {
    const char* what;
    PF_PixelFormat format;
    RawWorld input;
    RawWorld output;
    PF_Err code;           // expected result
    bool outputUntouched;  // the output's bytes stay as they were
};

// Row bytes too short (or negative) for the width: refused with 512 and the
// output left alone. No data or no area: nothing read, nothing drawn, 0.
TEST(BrokenWorlds, NeverReadOrWriteOutOfBounds) {
    // The list may move its elements as it grows, which is harmless because each world's data
    // pointer follows the moved buffer. Pointers to the worlds themselves are taken only in the
    // second loop, once the list is complete.
    std::vector<BrokenCase> cases;
    auto add = [&](const char* what, PF_PixelFormat f, RawWorld in, RawWorld out, PF_Err code,
                   bool untouched) {
        cases.push_back({what, f, std::move(in), std::move(out), code, untouched});
    };
    for (const PF_PixelFormat f : {k8, k16, kFloat}) {
        const std::int32_t bpp = BytesPerPixel(f);
        const std::int32_t row = 6 * bpp;
        // Five tightly packed rows of six pixels. At 8 bits a row is 6 * 4 = 24 bytes and the size
        // is 120.
        const std::size_t size = static_cast<std::size_t>(row) * 5;
        // One byte short per row, the smallest possible shortfall. The storage shrinks to match:
        // at 8 bits 5 * 23 = 115 = 120 - 5.
        add("short input rows", f, RawWorld(6, 5, row - 1, size - 5), RawWorld(6, 5, row, size),
            PF_Err_INTERNAL_STRUCT_DAMAGED, true);
        add("short output rows", f, RawWorld(6, 5, row, size), RawWorld(6, 5, bpp, 5 * bpp),
            PF_Err_INTERNAL_STRUCT_DAMAGED, true);
        // The storage keeps one byte so that data is not null. With size 0 this would turn into
        // the no-data case, which returns 0 instead of an error.
        add("zero output row bytes", f, RawWorld(6, 5, row, size), RawWorld(6, 5, 0, 1),
            PF_Err_INTERNAL_STRUCT_DAMAGED, true);
        add("negative input rows", f, RawWorld(6, 5, -row, size), RawWorld(6, 5, row, size),
            PF_Err_INTERNAL_STRUCT_DAMAGED, true);
        // The last argument is false only at 8 bits, where the pipeline works in the output itself
        // and may change it. At the deeper formats the output must keep its bytes.
        add("input without data", f, RawWorld(6, 5, row, 0), RawWorld(6, 5, row, size), 0, f != k8);
        add("output without data", f, RawWorld(6, 5, row, size), RawWorld(6, 5, row, 0), 0, true);
        add("zero-width input", f, RawWorld(0, 5, row, size), RawWorld(6, 5, row, size), 0,
            f != k8);
        // Both dimensions are negative, so their product is a positive 30. A check on the area
        // alone would accept this world.
        add("negative-size input", f, RawWorld(-6, -5, row, size), RawWorld(6, 5, row, size), 0,
            f != k8);
        add("negative-size output", f, RawWorld(6, 5, row, size), RawWorld(-6, 5, row, size), 0,
            true);
        add("zero-height output", f, RawWorld(6, 5, row, size), RawWorld(6, 0, row, size), 0, true);
    }
    for (BrokenCase& c : cases) {
        // Graphics on everywhere, so that anything reachable is reached.
        const Host host =
            HostWith({{kParamRenderGraphicsOn, HostPopupValue(kGraphicsOnTransparent)},
                      {kParamEnableLabels, 1},
                      {kParamEnableLines, 1},
                      {kParamDataPanel, 1}});
        RenderJob job;
        job.format = c.format;
        job.frames = Always(&c.input.world);
        job.output = &c.output.world;
        // Copied before the render, since the job writes straight into the case's own output.
        const std::vector<std::uint8_t> before = c.output.bytes;
        const RenderOutcome r = hostside::RenderFrame(host, job);
        const std::string what = std::string(c.what) + " at " +
                                 std::to_string(hostside::FormatBitDepth(c.format)) + " bits";
        EXPECT_EQ(r.code, c.code) << what;
        if (c.outputUntouched) {
            EXPECT_EQ(c.output.bytes, before) << what;
        }
        EXPECT_TRUE(hostside::LayersBalanced(r.counts)) << what;
        // Compares the two counts with each other and not with 1, so the check also holds if a
        // refused world ends the render before the suite is acquired.
        EXPECT_EQ(r.counts.suiteAcquires, r.counts.suiteReleases) << what;
    }
}

// Input and output of different sizes: only the overlap is copied; with
// nothing drawn the output equals the input there and keeps its own bytes
// elsewhere.
TEST(BrokenWorlds, InputAndOutputOfDifferentSizes) {
    const Host host = QuietHost();
    for (const PF_PixelFormat f : {k8, k16, kFloat}) {
        const OwnedWorld input = hostside::WorldFromFrame(test::MakeTestScene(12, 9, 0).view, f);
        // The input is 12 by 9. These outputs are larger both ways, smaller both ways, and wider
        // but shorter, giving overlaps of 12 by 9, 5 by 4 and 12 by 3.
        for (const auto& [w, h] : {std::pair{20, 14}, std::pair{5, 4}, std::pair{20, 3}}) {
            OwnedWorld output = hostside::MakeWorld(w, h, f);
            // A marker unlike the zeros of a fresh world, so that clearing the area outside the
            // overlap would be noticed.
            std::fill(output.storage.begin(), output.storage.end(), 0x11);
            RenderJob job;
            job.format = f;
            job.frames = Always(&input.world);
            job.output = &output.world;
            const RenderOutcome r = hostside::RenderFrame(host, job);
            ASSERT_EQ(r.code, 0) << w << "x" << h;
            const std::size_t bpp = static_cast<std::size_t>(BytesPerPixel(f));
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x) {
                    // Each pixel address uses its own world's row bytes, because the two worlds
                    // differ in width and so in row length.
                    const std::uint8_t* o = output.storage.data() +
                                            static_cast<std::size_t>(y) * output.world.rowbytes +
                                            x * bpp;
                    if (x < 12 && y < 9) {
                        const std::uint8_t* i = input.storage.data() +
                                                static_cast<std::size_t>(y) * input.world.rowbytes +
                                                x * bpp;
                        EXPECT_EQ(std::memcmp(o, i, bpp), 0) << x << "," << y;
                    } else {
                        EXPECT_EQ(o[0], 0x11) << x << "," << y;
                    }
                }
            }
        }
    }
}

TEST(BrokenWorlds, BrokenPreviousFrameIsTreatedAsAbsent) {
    const Host host =
        HostWith({{kParamTrackIds, 1}, {kParamDetectionMode, HostPopupValue(kModeMotion)}});
    for (const PF_PixelFormat f : {k8, k16, kFloat}) {
        const OwnedWorld current = hostside::WorldFromFrame(test::MakeTestScene(16, 12, 1).view, f);
        // 16 pixels need at least 64 bytes a row, yet this world claims 8, with storage for
        // exactly 12 such rows. As the current frame it would be refused; as the previous frame it
        // must only be ignored.
        RawWorld previous(16, 12, 8, 96);
        RenderJob job;
        job.format = f;
        job.currentTime = 100;
        job.timeStep = 100;
        job.timeScale = 2400;
        job.frames = [&](std::int32_t t) -> const PF_EffectWorld* {
            // The job is at time 100 with a step of 100, so the previous frame is asked for at
            // time 0 and gets the broken world.
            return t == 100 ? &current.world : &previous.world;
        };
        const RenderOutcome r = hostside::RenderFrame(host, job);
        EXPECT_EQ(r.code, 0);
        // The host did hand over the pixels, so the frame is rejected by the effect after checkout
        // and still has to be checked in.
        EXPECT_EQ(r.counts.pixelCheckouts[1], 1);
        EXPECT_TRUE(hostside::LayersBalanced(r.counts));
        EXPECT_EQ(previous.bytes, std::vector<std::uint8_t>(96, 0x3C));
    }
}

// ---------------------------------------------------------------- threads

TEST(SmartRenderThreads, EightFramesAtOnceEqualOneByOne) {
    // One started host is shared by all threads, so state that one render kept in the plug-in and
    // another changed would show up as a difference. The settings turn on stages that use the
    // previous and the shifted frame as well as several drawing stages.
    const Host host = HostWith({{kParamTrackIds, 1},
                                {kParamEnableLabels, 1},
                                {kParamEnableLines, 1},
                                {kParamEnableMarkers, 1},
                                {kParamRegionFxMode, HostPopupValue(kRegionTimeShift)},
                                {kParamDataPanel, 1},
                                {kParamVelocityVectors, 1},
                                {kParamScanSweep, HostPopupValue(kSweepHorizontal)}});
    for (const PF_PixelFormat f : {k8, kFloat}) {
        const test::FrameList clip = Clip(8, f, 64, 48);
        // Reference results from rendering the frames one after another. They are complete before
        // the first thread starts and are only read from then on.
        std::vector<std::vector<std::uint8_t>> alone(8);
        for (int i = 0; i < 8; ++i) {
            const RenderOutcome r = hostside::RenderFrame(host, test::JobAt(clip, i, f));
            ASSERT_EQ(r.code, 0) << r.message;
            alone[static_cast<std::size_t>(i)] = hostside::PackedBytes(r.output);
        }
        std::vector<std::vector<std::uint8_t>> together(8);
        // Starts at -1 so that a slot no render has filled cannot pass for success.
        std::vector<PF_Err> codes(8, -1);
        std::vector<std::thread> threads;
        for (int i = 0; i < 8; ++i) {
            // i is captured by value because the loop changes it while the threads run. Everything
            // else is shared by reference without a lock: host and clip are only read, and each
            // thread writes only to its own slot of vectors that keep their size.
            threads.emplace_back([&, i] {
                const auto n = static_cast<std::size_t>(i);
                // Repeating gives the renders more chances to overlap, since a single short one
                // could finish before the next thread has started.
                for (int repeat = 0; repeat < 3; ++repeat) {
                    const RenderOutcome r = hostside::RenderFrame(host, test::JobAt(clip, i, f));
                    codes[n] = r.code;
                    together[n] = hostside::PackedBytes(r.output);
                    // Stops at the first mismatch, so that the wrong bytes stay in the slot for
                    // the comparison below. A later correct repeat would otherwise overwrite them
                    // and hide the failure.
                    if (together[n] != alone[n]) return;
                }
            });
        }
        // All threads must have finished before the results are read. The expectations then run on
        // the main thread alone.
        for (std::thread& t : threads) t.join();
        for (std::size_t i = 0; i < 8; ++i) {
            EXPECT_EQ(codes[i], 0);
            EXPECT_EQ(together[i], alone[i]) << "frame " << i;
        }
    }
}

}  // namespace
}  // namespace vantrel
