// The Clean Plate layer through the plug-in: in Background mode the plate is
// subtracted instead of the learned model, so the mask is exactly the moving
// square from the first frame on, in every pixel format; each frame is the
// same alone and in sequence, with no history checked out; a plate of
// another size is stretched to the frame (nearest pixel); a plate that
// changes never resumes track states made against the old one; the
// plate's checkout codes come back as the render's; the layer set to None,
// or a plate outside Background mode, changes nothing.
#include <gtest/gtest.h>

#include <vector>

#include "core/choices.h"
#include "params/param_index.h"
#include "plugin/smart_render.h"
#include "tests/hostside/background_host.h"

namespace vantrel {
namespace {

using hostside::Host;
using hostside::OwnedWorld;
using hostside::RenderOutcome;
using test::ParamValues;

constexpr int kFrames = 6;

test::FrameList SquareClip(PF_PixelFormat format) {
    return test::BackgroundSceneClip(kFrames, format);
}

// The scene without the square; halved: every other pixel and row, which
// stretched back by the nearest pixel is the full plate again (the scene's
// blocks are six pixels, at even offsets).
OwnedWorld Plate(PF_PixelFormat format, bool halved = false) {
    const test::OwnedFrame full = test::BackgroundSceneFrame(0, false);
    if (!halved) return hostside::WorldFromFrame(full.view, format);
    const int width = test::kBackgroundSceneWidth / 2, height = test::kBackgroundSceneHeight / 2;
    test::OwnedFrame half = test::MakeFrame(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::copy_n(full.view.data + (2 * y) * full.view.rowBytes + 8 * x, 4,
                        half.view.data + y * half.view.rowBytes + 4 * x);
        }
    }
    return hostside::WorldFromFrame(half.view, format);
}

hostside::RenderJob PlateJob(const test::FrameList& clip, int frame, PF_PixelFormat format,
                             const OwnedWorld* plate) {
    hostside::RenderJob job = test::JobAt(clip, frame, format);
    if (plate != nullptr) {
        job.layers = [plate](std::int32_t index, std::int32_t) -> const PF_EffectWorld* {
            return index == kParamCleanPlate ? &plate->world : nullptr;
        };
    }
    return job;
}

std::vector<std::uint8_t> Render(const Host& host, const test::FrameList& clip, int frame,
                                 PF_PixelFormat format, const OwnedWorld* plate,
                                 RenderOutcome* outcome = nullptr) {
    RenderOutcome r = hostside::RenderFrame(host, PlateJob(clip, frame, format, plate));
    EXPECT_EQ(r.code, 0) << r.message;
    EXPECT_TRUE(hostside::LayersBalanced(r.counts)) << "frame " << frame;
    std::vector<std::uint8_t> bytes = r.output.storage;
    if (outcome != nullptr) *outcome = std::move(r);
    return bytes;
}

const PF_PixelFormat kFormats[] = {PF_PixelFormat_ARGB32, PF_PixelFormat_ARGB64,
                                   PF_PixelFormat_ARGB128};

TEST(CleanPlate, MaskIsExactlyTheMovingSquareFromTheFirstFrameAtEveryDepth) {
    for (const PF_PixelFormat format : kFormats) {
        const test::FrameList clip = SquareClip(format);
        const OwnedWorld plate = Plate(format);
        const Host host = test::BackgroundModeHost({{kParamShowMask, 1}});
        for (int n = 0; n < kFrames; ++n) {
            RenderOutcome r;
            Render(host, clip, n, format, &plate, &r);
            EXPECT_EQ(r.counts.historyPixelCheckouts, 0) << "frame " << n;
            EXPECT_EQ(r.counts.layerParamPixelCheckouts, 1) << "frame " << n;
            const int x0 = test::BackgroundSquareX(n), y0 = test::BackgroundSquareY(n);
            int wrong = 0;
            for (int y = 0; y < test::kBackgroundSceneHeight; ++y) {
                for (int x = 0; x < test::kBackgroundSceneWidth; ++x) {
                    const bool inside = x >= x0 && x < x0 + test::kBackgroundSquare && y >= y0 &&
                                        y < y0 + test::kBackgroundSquare;
                    wrong += (hostside::ChannelAt(r.output, x, y, 1) > 0.0f) != inside ? 1 : 0;
                }
            }
            EXPECT_EQ(wrong, 0) << "format " << format << " frame " << n;
        }
    }
}

TEST(CleanPlate, FramesAloneMatchTheSequenceAndAHalvedPlateStretchesToTheSame) {
    for (const ParamValues& extra : {ParamValues{}, test::kPersistentTracking}) {
        for (const PF_PixelFormat format : kFormats) {
            const test::FrameList clip = SquareClip(format);
            const OwnedWorld plate = Plate(format);
            const OwnedWorld halved = Plate(format, true);
            const Host sequential = test::BackgroundModeHost(extra);
            for (int n = 0; n < kFrames; ++n) {
                const std::vector<std::uint8_t> expected =
                    Render(sequential, clip, n, format, &plate);
                EXPECT_NE(expected, hostside::PackedBytes(clip.frames[static_cast<std::size_t>(n)]))
                    << "the square is drawn on frame " << n;
                const Host cold = test::BackgroundModeHost(extra);
                EXPECT_EQ(Render(cold, clip, n, format, &plate), expected) << "frame " << n;
                const Host stretched = test::BackgroundModeHost(extra);
                EXPECT_EQ(Render(stretched, clip, n, format, &halved), expected) << "frame " << n;
            }
        }
    }
}

// A changed plate is a changed clip to the track cache: a state stored
// against the old plate is never resumed (the entry goes), so coming back
// to a plate gives its exact bytes again.
TEST(CleanPlate, AChangedPlateNeverResumesTheOldPlatesTracks) {
    const PF_PixelFormat format = PF_PixelFormat_ARGB32;
    const test::FrameList clip = SquareClip(format);
    const OwnedWorld plate = Plate(format);
    // Another plate: the scene darkened, so the grey blocks count as objects too.
    test::OwnedFrame darkFrame = test::BackgroundSceneFrame(0, false);
    for (int i = 0; i < darkFrame.view.width * darkFrame.view.height; ++i) {
        for (int c = 1; c < 4; ++c) darkFrame.view.data[4 * i + c] /= 4;
    }
    const OwnedWorld dark = hostside::WorldFromFrame(darkFrame.view, format);

    const Host shared = test::BackgroundModeHost(test::kPersistentTracking);
    std::vector<std::vector<std::uint8_t>> expected;
    for (int n = 0; n < kFrames; ++n) expected.push_back(Render(shared, clip, n, format, &plate));
    const int last = kFrames - 1;
    EXPECT_NE(Render(shared, clip, last, format, &dark), expected.back());
    RenderOutcome back;
    EXPECT_EQ(Render(shared, clip, last, format, &plate, &back), expected.back());
    EXPECT_EQ(back.counts.historyPixelCheckouts, last);  // stepped from frame 0 again
}

TEST(CleanPlate, NoneOrAnotherModeLeavesTheBytesAndChecksOutNoPlate) {
    const PF_PixelFormat format = PF_PixelFormat_ARGB32;
    const test::FrameList clip = SquareClip(format);
    const OwnedWorld plate = Plate(format);
    // None: the job serves no layer for the parameter; the learned model runs.
    const Host none = test::BackgroundModeHost();
    const Host reference = test::BackgroundModeHost();
    hostside::RenderJob noneJob = PlateJob(clip, 3, format, nullptr);
    noneJob.layers = [](std::int32_t, std::int32_t) -> const PF_EffectWorld* { return nullptr; };
    const RenderOutcome r = hostside::RenderFrame(none, noneJob);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.counts.layerParamPixelCheckouts, 0);
    EXPECT_EQ(r.counts.historyPixelCheckouts, 3);
    EXPECT_EQ(r.output.storage, Render(reference, clip, 3, format, nullptr));

    // Luma Bright: the plate is not even asked for.
    Host luma =
        test::BackgroundModeHost({{kParamDetectionMode, test::HostPopupValue(kModeLumaBright)}});
    RenderOutcome withPlate;
    const std::vector<std::uint8_t> bytes = Render(luma, clip, 3, format, &plate, &withPlate);
    for (const hostside::LayerRequest& request : withPlate.requests) {
        EXPECT_EQ(request.layerIndex, kParamInputLayer);
    }
    EXPECT_EQ(bytes, Render(luma, clip, 3, format, nullptr));
}

TEST(CleanPlate, CheckoutFailuresComeBackAndEveryLayerIsCheckedIn) {
    const PF_PixelFormat format = PF_PixelFormat_ARGB64;
    const test::FrameList clip = SquareClip(format);
    const OwnedWorld plate = Plate(format);
    {
        Host host = test::BackgroundModeHost();
        host.faults.failCheckoutLayerId = kCheckoutPlate;
        host.faults.failCheckoutLayerCode = PF_Err_OUT_OF_MEMORY;
        const RenderOutcome r = hostside::RenderFrame(host, PlateJob(clip, 2, format, &plate));
        EXPECT_EQ(r.code, PF_Err_OUT_OF_MEMORY);
        EXPECT_FALSE(r.rendered);
        EXPECT_EQ(r.counts.preRenderDeletes, 1);
    }
    {
        Host host = test::BackgroundModeHost(test::kPersistentTracking);
        host.faults.failCheckoutPixelsId = kCheckoutPlate;
        host.faults.failCheckoutPixelsCode = PF_Err_OUT_OF_MEMORY;
        const RenderOutcome r = hostside::RenderFrame(host, PlateJob(clip, 2, format, &plate));
        EXPECT_EQ(r.code, PF_Err_OUT_OF_MEMORY);
        EXPECT_EQ(r.counts.layerParamPixelCheckouts, 0);
        EXPECT_TRUE(hostside::LayersBalanced(r.counts));
    }
    {
        Host host = test::BackgroundModeHost();
        host.faults.failCheckinPixelsId = kCheckoutPlate;
        host.faults.failCheckinPixelsCode = PF_Err_INTERNAL_STRUCT_DAMAGED;
        const RenderOutcome r = hostside::RenderFrame(host, PlateJob(clip, 2, format, &plate));
        EXPECT_EQ(r.code, PF_Err_INTERNAL_STRUCT_DAMAGED);
        EXPECT_EQ(r.counts.layerParamPixelCheckins, 1);
    }
}

TEST(CleanPlate, LegacyRenderSubtractsThePlateFromTheParameterArray) {
    const PF_PixelFormat format = PF_PixelFormat_ARGB32;
    const test::FrameList clip = SquareClip(format);
    const OwnedWorld plate = Plate(format);
    const Host host = test::BackgroundModeHost();
    const std::vector<std::uint8_t> smart = Render(host, clip, 4, format, &plate);
    OwnedWorld output =
        hostside::MakeWorld(test::kBackgroundSceneWidth, test::kBackgroundSceneHeight, format);
    const RenderOutcome r = hostside::RenderLegacy(host, PlateJob(clip, 4, format, &plate),
                                                   clip.frames[4].world, output.world);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(output.storage, smart);
}

}  // namespace
}  // namespace vantrel
