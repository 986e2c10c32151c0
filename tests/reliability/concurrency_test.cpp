// Many frames rendered at once through the plug-in's entry point, with every
// stage on and different settings per thread, at 8 bits, 16 bits and float,
// give the same bytes as the same frames rendered one by one. Run under the
// tsan preset this also proves the renders never share mutable state.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "hostside/host.h"
#include "hostside/owned_world.h"
#include "tests/reliability/test_clip.h"
#include "tests/support/host_popup.h"
#include "tests/support/test_scene.h"

namespace vantrel {
namespace {

namespace hs = hostside;
using test::HostChoiceOf;
using test::HostPopupValue;

constexpr int kThreads = 16;
constexpr int kFrames = 4;  // frames in each thread's clip: previous and shifted frames exist

PF_PixelFormat FormatOf(int job) {
    static constexpr PF_PixelFormat kFormats[] = {PF_PixelFormat_ARGB32, PF_PixelFormat_ARGB64,
                                                  PF_PixelFormat_ARGB128};
    return kFormats[job % 3];
}

void Set(hs::Host& host, const char* name, double value, int occurrence = 0) {
    const std::int32_t index = hs::FindParam(host, name, occurrence);
    ASSERT_GE(index, 0) << name;
    ASSERT_TRUE(hs::SetParamValue(host, index, value)) << name;
}

// Every stage on; the shape style, topology, label format, region effect,
// base and quality vary from job to job.
hs::Host HostForJob(const hs::Host& started, int job) {
    hs::Host host = started;
    Set(host, "Detection Quality", HostChoiceOf(kDetectionQualityChoices, job));
    Set(host, "Track IDs", 1);
    Set(host, "Jitter Smoothing", 10.0 * (job % 4));
    Set(host, "Shape Style", HostChoiceOf(kShapeStyleChoices, job));
    Set(host, "Fill Style", HostChoiceOf(kFillStyleChoices, job));
    Set(host, "Enable Markers", 1);
    Set(host, "Marker Type", HostChoiceOf(kMarkerTypeChoices, job));
    Set(host, "Enable Labels", 1);
    Set(host, "Format", HostChoiceOf(kLabelFormatChoices, job));
    Set(host, "Background", HostChoiceOf(kLabelBackgroundChoices, job));
    Set(host, "Leader Line", 1);
    Set(host, "Enable Lines", 1);
    Set(host, "Topology", HostChoiceOf(kTopologyChoices, job));
    Set(host, "Line Style", HostChoiceOf(kLineStyleChoices, job));
    Set(host, "Dashed", job % 2);
    Set(host, "Enable Arrows", 1);
    Set(host, "Distance Labels", 1);
    Set(host, "Mode",
        HostPopupValue(kRegionInvert +
                       job % kRegionGlitch));  // every region effect, Time Shift included
    Set(host, "Use Exact Mask", job % 2);
    Set(host, "Apply To", HostChoiceOf(kApplyToChoices, job / 2));
    Set(host, "Render Graphics On", HostChoiceOf(kRenderGraphicsOnChoices, job));
    Set(host, "Ants Speed", 20);
    Set(host, "Bracket Spin", 30);
    Set(host, "Scan Sweep", HostChoiceOf(kScanSweepChoices, job));
    Set(host, "Label Flicker", 30);
    Set(host, "Birth Pop", 1);
    Set(host, "Velocity Vectors", 1);
    Set(host, "Data Panel", 1);
    Set(host, "Panel Corner", HostChoiceOf(kPanelCornerChoices, job));
    Set(host, "Area Meters", 1);
    return host;
}

test::TestClip ClipForJob(int job) {
    return test::MakeTestClip(FormatOf(job), 96 + 8 * (job % 3), 72, kFrames, job);
}

hs::RenderJob JobFor(const test::TestClip& clip, int job) {
    // The last frame: previous and time-shifted frames exist.
    return test::JobAt(clip, FormatOf(job), kFrames - 1);
}

TEST(Concurrency, SixteenThreadsGiveTheBytesOfOneByOne) {
    hs::Host started;
    const hs::HostResult r = hs::LoadAndStart(VANTREL_PLUGIN_PATH, started);
    ASSERT_TRUE(r.ok()) << r.code << " " << r.message;

    std::vector<hs::Host> hosts;
    std::vector<test::TestClip> clips;
    for (int job = 0; job < kThreads; ++job) {
        hosts.push_back(HostForJob(started, job));
        clips.push_back(ClipForJob(job));
    }

    std::vector<std::vector<std::uint8_t>> expected(kThreads);
    for (int job = 0; job < kThreads; ++job) {
        const hs::RenderOutcome out = hs::RenderFrame(hosts[job], JobFor(clips[job], job));
        ASSERT_EQ(out.code, PF_Err_NONE) << "job " << job << ": " << out.message;
        expected[job] = hs::PackedBytes(out.output);
        ASSERT_FALSE(expected[job].empty());
    }

    std::vector<std::vector<std::uint8_t>> actual(kThreads);
    std::vector<PF_Err> codes(kThreads, PF_Err_NONE);
    std::vector<char> balanced(kThreads, 0);  // not vector<bool>: its bits share bytes
    std::vector<std::thread> threads;
    for (int job = 0; job < kThreads; ++job) {
        threads.emplace_back([&, job] {
            const hs::RenderOutcome out = hs::RenderFrame(hosts[job], JobFor(clips[job], job));
            codes[job] = out.code;
            balanced[job] = hs::LayersBalanced(out.counts);
            actual[job] = hs::PackedBytes(out.output);
        });
    }
    for (std::thread& t : threads) t.join();

    for (int job = 0; job < kThreads; ++job) {
        EXPECT_EQ(codes[job], PF_Err_NONE) << "job " << job;
        EXPECT_TRUE(balanced[job]) << "job " << job;
        EXPECT_TRUE(actual[job] == expected[job]) << "job " << job << " differs";
    }
}

}  // namespace
}  // namespace vantrel
