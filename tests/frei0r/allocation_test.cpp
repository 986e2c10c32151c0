// vantrel.so running out of memory inside an update: the host gets its
// input back unchanged, and the next frame renders as after a jump.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/frei0r/frei0r_fixture.h"
#include "tests/support/alloc_failure.h"
#include "tests/support/host_popup.h"

namespace vantrel::test {
namespace {

std::vector<std::uint32_t> Rgba(const OwnedFrame& frame) {
    const std::vector<std::uint8_t> bytes = ToRgba(frame.pixels);
    std::vector<std::uint32_t> pixels(bytes.size() / 4);
    std::memcpy(pixels.data(), bytes.data(), bytes.size());
    return pixels;
}

std::vector<std::uint8_t> Argb(const std::vector<std::uint32_t>& pixels) {
    std::vector<std::uint8_t> bytes(pixels.size() * 4);
    std::memcpy(bytes.data(), pixels.data(), bytes.size());
    return ToArgb(bytes);
}

TEST(Frei0rAllocation, AFailedUpdatePassesTheInputThroughAndStartsAfresh) {
    const Frei0rApi& api = Frei0rLibrary();
    ASSERT_TRUE(api.ok()) << api.error;
    Scenario s = TrackingScenario();
    s.values.push_back({kParamRegionFxMode, HostPopupValue(kRegionTimeShift)});  // more frames kept
    s.values.push_back({kParamRegionFxAmount, 20});
    const std::vector<OwnedFrame> frames = SceneFrames({0, 2, 4});
    std::vector<TimelineFrame> timeline = ConsecutiveFrames(3);
    timeline[2].startsRun = true;
    const auto expected = PluginRenders(s, frames, timeline);

    int failures = 0;
    for (std::int64_t k = 0;; ++k) {
        f0r_instance_t instance = api.construct(kFrameWidth, kFrameHeight);
        ASSERT_NE(instance, nullptr);
        ApplyToInstance(api, instance, s);
        std::vector<std::uint32_t> out(static_cast<std::size_t>(kFrameWidth) * kFrameHeight);
        const std::vector<std::uint32_t> in0 = Rgba(frames[0]);
        api.update(instance, 0.0, in0.data(), out.data());

        const std::vector<std::uint32_t> in1 = Rgba(frames[1]);
        FailAllocationNumber(k);
        api.update(instance, 1.0 / 24, in1.data(), out.data());
        const bool fired = AllocationFailureFired();
        DisarmAllocationFailure();
        if (!fired) {
            api.destruct(instance);
            break;
        }
        ++failures;
        EXPECT_EQ(out, in1) << "allocation " << k;
        const std::vector<std::uint32_t> in2 = Rgba(frames[2]);
        api.update(instance, 2.0 / 24, in2.data(), out.data());
        EXPECT_EQ(DescribeDifference(expected[2], Argb(out), kFrameWidth), "")
            << "allocation " << k;
        api.destruct(instance);
    }
    // The library's allocations go through this program's operator new.
    EXPECT_GT(failures, 0);
}

}  // namespace
}  // namespace vantrel::test
