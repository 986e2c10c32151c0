// A hostile host: every callback the effect uses fails in turn, at every
// step where it is called, at all three depths, with every stage on; and
// worlds of every broken shape. Each render must end with a defined code
// (the failing callback's own, or the effect's), every checked-out layer
// checked in, the world suite released, and no crash or out-of-bounds
// access (the asan preset checks the last two).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "hostapi/pixel_format.h"
#include "hostside/host.h"
#include "hostside/owned_world.h"
#include "plugin/effect_main.h"
#include "tests/reliability/test_clip.h"
#include "tests/support/host_popup.h"
#include "tests/support/test_scene.h"

namespace vantrel {
namespace {

namespace hs = hostside;
using test::HostChoiceOf;
using test::HostPopupValue;

// Both tests below repeat their whole body for each of these formats, since the pixel loops and
// row sizes differ with the depth.
constexpr PF_PixelFormat kFormats[] = {PF_PixelFormat_ARGB32, PF_PixelFormat_ARGB64,
                                       PF_PixelFormat_ARGB128};

// Starts the plugin in a new host and sets its parameters by name. Failures are recorded with
// EXPECT, so a renamed parameter is reported under its name and the loop goes on to the rest.
hs::Host EverythingOn() {
    hs::Host host = hs::MakeHost(hs::LinkedPlugin(&EffectMain, &PluginDataEntryFunction));
    EXPECT_TRUE(hs::StartPlugin(host).ok());
    // Popup choices go through HostPopupValue because the host's number for a choice need not be
    // the plugin's own constant; the plain switches are simply 1.
    const std::pair<const char*, double> values[] = {
        {"Detection Mode", HostPopupValue(kModeMotion)},
        {"Track IDs", 1},
        {"Shape Style", HostPopupValue(kShapeContour)},
        {"Fill Style", HostPopupValue(kFillHatch)},
        {"Enable Markers", 1},
        {"Enable Labels", 1},
        {"Enable Lines", 1},
        {"Topology", HostPopupValue(kTopologyDelaunay)},
        {"Mode", HostPopupValue(kRegionTimeShift)},
        {"Use Exact Mask", 1},
        {"Velocity Vectors", 1},
        {"Data Panel", 1},
        {"Area Meters", 1},
        {"Birth Pop", 1},
        {"Scan Sweep", HostPopupValue(kSweepHorizontal)}};
    for (const auto& [name, value] : values) {
        EXPECT_TRUE(hs::SetParamValue(host, hs::FindParam(host, name), value)) << name;
    }
    return host;
}

// Checks only the bookkeeping, never the render's code, so it also serves renders whose code is
// left open. The text in what is the only clue to which case of the loops failed.
void ExpectTidy(const hs::RenderOutcome& out, const std::string& what) {
    // The layer balance is asked for only when the outcome is marked as rendered; suites and
    // parameters must balance however early the render ended.
    if (out.rendered) {
        EXPECT_TRUE(hs::LayersBalanced(out.counts)) << what;
    }
    EXPECT_EQ(out.counts.suiteAcquires, out.counts.suiteReleases) << what;
    EXPECT_EQ(out.counts.paramCheckouts, out.counts.paramCheckins) << what;
}

struct Fault {
    std::string name;
    std::function<void(hs::HostFaults&)> apply;
    PF_Err expected;  // the code the render must end with
};

// Most failing callbacks get a code of their own, 21 to 28, so a code that comes back shows which
// failure was passed on. The list holds 123 faults: 109 parameters and 14 others, which makes 369
// renders over the three formats.
std::vector<Fault> AllFaults() {
    std::vector<Fault> faults;
    // Index 0 is left out because it is the input layer in the effect API, covered by the layer
    // faults below. Each index here must really be checked out during the render, or the expected
    // 21 never comes back; a parameter added past 109 is not covered until this bound is raised.
    for (std::int32_t index = 1; index <= 109; ++index) {
        faults.push_back({"checkout_param " + std::to_string(index),
                          [index](hs::HostFaults& f) {
                              f.failCheckoutParamIndex = index;
                              f.failCheckoutParamCode = 21;
                          },
                          21});
    }
    faults.push_back({"checkout_layer 0",
                      [](hs::HostFaults& f) {
                          f.failCheckoutLayerId = 0;
                          f.failCheckoutLayerCode = 22;
                      },
                      22});
    for (std::int32_t id : {1, 2}) {  // previous and time-shift frames: ignored
        faults.push_back({"checkout_layer " + std::to_string(id),
                          [id](hs::HostFaults& f) {
                              f.failCheckoutLayerId = id;
                              f.failCheckoutLayerCode = 23;
                          },
                          PF_Err_NONE});
        faults.push_back({"checkout_layer_pixels " + std::to_string(id),
                          [id](hs::HostFaults& f) {
                              f.failCheckoutPixelsId = id;
                              f.failCheckoutPixelsCode = 24;
                          },
                          PF_Err_NONE});
    }
    faults.push_back({"checkout_layer_pixels 0",
                      [](hs::HostFaults& f) {
                          f.failCheckoutPixelsId = 0;
                          f.failCheckoutPixelsCode = 25;
                      },
                      25});
    faults.push_back(
        {"checkout_output", [](hs::HostFaults& f) { f.failCheckoutOutputCode = 26; }, 26});
    // Unlike a failed checkout, a failed check-in is not forgiven for the previous and time-shift
    // frames: all three ids must end with 27.
    for (std::int32_t id : {0, 1, 2}) {
        faults.push_back({"checkin_layer_pixels " + std::to_string(id),
                          [id](hs::HostFaults& f) {
                              f.failCheckinPixelsId = id;
                              f.failCheckinPixelsCode = 27;
                          },
                          27});
    }
    faults.push_back(
        {"no basic suite", [](hs::HostFaults& f) { f.noBasicSuite = true; }, PF_Err_MISSING_SUITE});
    faults.push_back(
        {"no world suite", [](hs::HostFaults& f) { f.noWorldSuite = true; }, PF_Err_MISSING_SUITE});
    faults.push_back(
        {"pixel format query", [](hs::HostFaults& f) { f.pixelFormatError = 28; }, 28});
    // No error code is set for this one: the query reports a format that the effect itself has to
    // refuse, so the expected code is the effect's and not the host's.
    faults.push_back({"unknown pixel format",
                      [](hs::HostFaults& f) { f.reportedFormat = 0x12345678; },
                      PF_Err_INTERNAL_STRUCT_DAMAGED});
    return faults;
}

TEST(HostileHost, EveryFailingCallbackEndsWithItsCodeAndTidy) {
    const hs::Host clean = EverythingOn();
    for (const PF_PixelFormat format : kFormats) {
        const test::TestClip clip = test::MakeTestClip(format, 48, 36, 4);
        for (const Fault& fault : AllFaults()) {
            // A fresh copy for each fault keeps the faults from adding up; on a shared host, the
            // second render would still carry the first failure.
            hs::Host host = clean;
            fault.apply(host.faults);
            const std::string what = fault.name + " at format " + std::to_string(format);
            const hs::RenderOutcome out = hs::RenderFrame(host, test::JobAt(clip, format, 3));
            EXPECT_EQ(out.code, fault.expected) << what << ": " << out.message;
            ExpectTidy(out, what);
        }
    }
}

// Worlds of every broken shape, as the input layer, as the output, and as
// the previous and time-shifted frames.
struct BrokenWorld {
    // The sizes here are what the world will claim, not what is allocated for it; MakeBroken keeps
    // the two apart.
    std::string name;
    std::int32_t width, height;
    std::int32_t rowBytesDelta;  // added to width * bpp; kNegativeRows makes row bytes negative
    bool noData;
};
// A marker, not an amount to add. This value gives negative row bytes and the value one above it
// gives zero; both lie far from the real deltas, -4 to 40.
constexpr std::int32_t kNegativeRows = -1000000;

// Not every entry is invalid: one pixel, one row, padded rows, larger and smaller are sound worlds
// that merely differ from the 48 by 36 of the clip.
std::vector<BrokenWorld> BrokenWorlds() {
    return {{"no data", 48, 36, 0, true},
            {"zero width", 0, 36, 0, false},
            {"zero height", 48, 0, 0, false},
            {"one pixel", 1, 1, 0, false},
            {"one row", 48, 1, 0, false},
            {"negative width", -48, 36, 0, false},
            {"negative height", 48, -36, 0, false},
            {"short rows", 48, 36, -4, false},
            {"zero row bytes", 48, 36, kNegativeRows + 1, false},
            {"negative row bytes", 48, 36, kNegativeRows, false},
            {"padded rows", 48, 36, 40, false},
            {"larger", 80, 60, 0, false},
            {"smaller", 20, 10, 0, false}};
}

// Builds a sound world first and then overwrites its fields, so the storage is real and a wrong
// access can be caught.
hs::OwnedWorld MakeBroken(const BrokenWorld& b, PF_PixelFormat format) {
    // Storage needs at least one pixel each way, so a claimed width of 0 or -48 gets a storage
    // width of 1, and the row bytes below are worked out from that 1.
    const std::int32_t w = b.width > 0 ? b.width : 1;
    const std::int32_t h = b.height > 0 ? b.height : 1;
    hs::OwnedWorld world = hs::WorldFromFrame(test::MakeTestScene(w, h, 0).view, format, 64);
    const std::int32_t bpp = BytesPerPixel(format);
    world.world.width = b.width;
    world.world.height = b.height;
    if (b.rowBytesDelta == kNegativeRows) {
        // The data pointer is not moved to the last row, so this is no valid bottom-up image.
        world.world.rowbytes = -w * bpp;
    } else if (b.rowBytesDelta == kNegativeRows + 1) {
        world.world.rowbytes = 0;
    } else {
        // Storage rows are w * bpp + 64 bytes: padded rows up to that stay inside.
        world.world.rowbytes = w * bpp + std::min(b.rowBytesDelta, 64);
    }
    if (b.noData) world.world.data = nullptr;
    return world;
}

// Runs 13 shapes in three formats with five renders each, 195 in all. Except for broken history,
// no code is asserted, since a shape may be either refused or rendered.
TEST(HostileHost, BrokenWorldsAnywhereNeverCrash) {
    const hs::Host host = EverythingOn();
    for (const PF_PixelFormat format : kFormats) {
        const test::TestClip clip = test::MakeTestClip(format, 48, 36, 4);
        for (const BrokenWorld& b : BrokenWorlds()) {
            const hs::OwnedWorld broken = MakeBroken(b, format);
            const std::string what = b.name + " at format " + std::to_string(format);

            // As the input layer at every time.
            hs::RenderJob asInput = test::JobAt(clip, format, 3);
            // Times before 0 have no frame. The lambda refers to broken, which must therefore
            // outlive the job; the legacy calls at the end of the loop use the job again.
            asInput.frames = [&broken](std::int32_t t) -> const PF_EffectWorld* {
                return t < 0 ? nullptr : &broken.world;
            };
            hs::OwnedWorld output = hs::MakeWorld(48, 36, format);
            asInput.output = &output.world;
            ExpectTidy(hs::RenderFrame(host, asInput), "input " + what);

            // As the previous and time-shifted frames only.
            hs::RenderJob asHistory = test::JobAt(clip, format, 3);
            asHistory.frames = [&broken, &clip](std::int32_t t) -> const PF_EffectWorld* {
                if (t < 0) return nullptr;
                return t == 3 ? &clip.frames[3].world : &broken.world;
            };
            const hs::RenderOutcome history = hs::RenderFrame(host, asHistory);
            // Broken history must not fail the render, just as a failed checkout of layers 1 and 2
            // does not.
            EXPECT_EQ(history.code, PF_Err_NONE) << "history " << what;
            ExpectTidy(history, "history " + what);

            // As the output world.
            hs::OwnedWorld out = MakeBroken(b, format);
            hs::RenderJob asOutput = test::JobAt(clip, format, 3);
            asOutput.output = &out.world;
            ExpectTidy(hs::RenderFrame(host, asOutput), "output " + what);

            // The legacy command with the broken world on either side.
            hs::OwnedWorld legacyOut = hs::MakeWorld(48, 36, format);
            // The outcome of both legacy calls is dropped: they only have to return without a
            // crash or a bad access.
            hs::RenderLegacy(host, asInput, broken.world, legacyOut.world);
            hs::OwnedWorld legacyBroken = MakeBroken(b, format);
            hs::RenderLegacy(host, asInput, clip.frames[0].world, legacyBroken.world);
        }
    }
}

}  // namespace
}  // namespace vantrel
