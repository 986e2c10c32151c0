// A preview at the host's half resolution looks like the full render scaled
// down: the half-size frame rendered at downsample 1/2 is compared with the
// full-size render reduced by a 2 x 2 box average. The measures are the mean
// absolute difference over every colour channel and the share of pixels
// whose largest channel difference exceeds 64 levels, each pixel by pixel
// and within a pixel (each preview pixel against its best match among the
// 3 x 3 pixels around it, so that an edge placed up to a pixel apart by
// antialiasing or the half-size detection counts as the same edge). The
// same half-size frame rendered as if at full resolution (downsample 1/1,
// sizes not scaled) is the control that the comparison must clearly beat.
// At downsample 1/1 the output is the one of a host that never mentions the
// downsample factor.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <utility>
#include <vector>

#include "params/param_index.h"
#include "tests/hostside/plugin_fixture.h"
#include "tests/support/test_scene.h"

namespace vantrel {
namespace {

using hostside::Host;
using hostside::OwnedWorld;

constexpr PF_PixelFormat k8 = PF_PixelFormat_ARGB32;
constexpr int kWidth = 320;
constexpr int kHeight = 240;

// Boxes, markers, dashed connection lines with arrows, animated ants and a
// hatch fill: every stage whose sizes are controls, none that writes
// coordinates as text.
Host SceneHost() {
    Host host = test::StartedHost();
    const std::pair<int, double> values[] = {
        {kParamBorderThickness, 4.0},
        {kParamCornerRadius, 12.0},
        {kParamBoxPadding, 6.0},
        {kParamMinBlobArea, 64.0},
        {kParamEnableMarkers, 1},
        {kParamMarkerSize, 12.0},
        {kParamMarkerLineThickness, 4.0},
        {kParamEnableLines, 1},
        {kParamTopology, kTopologyFullMesh + 1},
        {kParamLineThickness, 4.0},
        {kParamDashed, 1},
        {kParamDashLength, 12.0},
        {kParamGapLength, 8.0},
        {kParamEnableArrows, 1},
        {kParamArrowSize, 16.0},
    };
    for (const auto& [index, value] : values) {
        EXPECT_TRUE(hostside::SetParamValue(host, index, value)) << index;
    }
    return host;
}

// The 8-bit world reduced by a 2 x 2 box average, rounded to nearest.
std::vector<std::uint8_t> BoxHalf(const OwnedWorld& w) {
    const int hw = w.world.width / 2;
    const int hh = w.world.height / 2;
    std::vector<std::uint8_t> out(static_cast<std::size_t>(hw) * hh * 4);
    const auto* src = static_cast<const std::uint8_t*>(w.world.data);
    for (int y = 0; y < hh; ++y) {
        for (int x = 0; x < hw; ++x) {
            for (int c = 0; c < 4; ++c) {
                int sum = 0;
                for (int dy = 0; dy < 2; ++dy) {
                    for (int dx = 0; dx < 2; ++dx) {
                        sum += src[static_cast<std::size_t>(2 * y + dy) * w.world.rowbytes +
                                   static_cast<std::size_t>(2 * x + dx) * 4 + c];
                    }
                }
                out[(static_cast<std::size_t>(y) * hw + x) * 4 + c] =
                    static_cast<std::uint8_t>((sum + 2) / 4);
            }
        }
    }
    return out;
}

struct Difference {
    double meanAbs = 0.0;      // levels, over every colour channel
    double shareOver64 = 0.0;  // pixels whose largest colour difference exceeds 64
};

// Largest colour-channel difference between pixel p of a and pixel q of b.
int PixelDifference(const std::uint8_t* a, const std::uint8_t* b) {
    int largest = 0;
    for (int c = kRed; c <= kBlue; ++c) {
        const int diff = std::abs(int{a[c]} - int{b[c]});
        if (diff > largest) largest = diff;
    }
    return largest;
}

// Pixel by pixel (reach 0), or each pixel of a against its best match among
// the pixels of b within reach pixels (reach 1: an edge the two renders place
// up to one pixel apart counts as the same edge). Both width x height.
Difference Compare(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b,
                   int width, int height, int reach) {
    Difference d;
    std::size_t over = 0;
    double sum = 0.0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::uint8_t* pa = a.data() + (static_cast<std::size_t>(y) * width + x) * 4;
            int best = 256;
            const std::uint8_t* match = pa;
            for (int qy = std::max(y - reach, 0); qy <= std::min(y + reach, height - 1); ++qy) {
                for (int qx = std::max(x - reach, 0); qx <= std::min(x + reach, width - 1); ++qx) {
                    const std::uint8_t* pb =
                        b.data() + (static_cast<std::size_t>(qy) * width + qx) * 4;
                    const int diff = PixelDifference(pa, pb);
                    if (diff < best) {
                        best = diff;
                        match = pb;
                    }
                }
            }
            for (int c = kRed; c <= kBlue; ++c) sum += std::abs(int{pa[c]} - int{match[c]});
            over += best > 64 ? 1u : 0u;
        }
    }
    const double pixels = static_cast<double>(width) * height;
    d.meanAbs = sum / (pixels * 3.0);
    d.shareOver64 = static_cast<double>(over) / pixels;
    return d;
}

OwnedWorld Render(const Host& host, const OwnedWorld& input, PF_RationalScale downsample) {
    hostside::RenderJob job;
    job.format = k8;
    job.frames = [&input](std::int32_t) { return &input.world; };
    job.downsampleX = downsample;
    job.downsampleY = downsample;
    hostside::RenderOutcome r = hostside::RenderFrame(host, job);
    EXPECT_EQ(r.code, PF_Err_NONE) << r.message;
    return r.output;
}

TEST(DownsampleRender, HalfResolutionPreviewIsTheFullRenderScaledDown) {
    const Host host = SceneHost();
    const OwnedWorld full = hostside::WorldFromFrame(test::MakeTestScene(kWidth, kHeight).view, k8);
    // The host's half-resolution input is the full frame averaged 2 x 2.
    OwnedWorld half = hostside::MakeWorld(kWidth / 2, kHeight / 2, k8);
    const std::vector<std::uint8_t> halfInput = BoxHalf(full);
    std::copy(halfInput.begin(), halfInput.end(), half.storage.begin());

    const std::vector<std::uint8_t> expected = BoxHalf(Render(host, full, {1, 1}));
    const OwnedWorld preview = Render(host, half, {1, 2});
    const OwnedWorld unscaled = Render(host, half, {1, 1});

    const std::vector<std::uint8_t> previewBytes = hostside::PackedBytes(preview);
    const std::vector<std::uint8_t> unscaledBytes = hostside::PackedBytes(unscaled);
    constexpr int w = kWidth / 2, h = kHeight / 2;
    const Difference exact = Compare(previewBytes, expected, w, h, 0);
    const Difference near = Compare(previewBytes, expected, w, h, 1);
    const Difference control = Compare(unscaledBytes, expected, w, h, 0);
    const Difference controlNear = Compare(unscaledBytes, expected, w, h, 1);
    std::printf(
        "preview: mean %.2f, over 64 %.2f%%; within a pixel: mean %.2f, over 64 %.2f%%\n"
        "control: mean %.2f, over 64 %.2f%%; within a pixel: mean %.2f, over 64 %.2f%%\n",
        exact.meanAbs, 100.0 * exact.shareOver64, near.meanAbs, 100.0 * near.shareOver64,
        control.meanAbs, 100.0 * control.shareOver64, controlNear.meanAbs,
        100.0 * controlNear.shareOver64);
    // Measured: preview 6.17 levels and 4.2 % pixel by pixel, 1.97 levels and
    // 1.5 % within a pixel; control 26.95 / 15.7 % and 14.14 / 8.7 %. What
    // is left is the sub-pixel placement of antialiased edges, blob bounds
    // that the half-size detection puts one of its pixels apart, and dash
    // ends that follow those bounds.
    EXPECT_LT(exact.meanAbs, 8.0);
    EXPECT_LT(exact.shareOver64, 0.06);
    EXPECT_LT(near.meanAbs, 3.0);
    EXPECT_LT(near.shareOver64, 0.03);
    EXPECT_LT(exact.meanAbs * 3.0, control.meanAbs);
    EXPECT_LT(near.meanAbs * 5.0, controlNear.meanAbs);
}

TEST(DownsampleRender, FullResolutionIsUnchangedByteForByte) {
    const Host host = SceneHost();
    const OwnedWorld input =
        hostside::WorldFromFrame(test::MakeTestScene(kWidth, kHeight).view, k8);
    const std::vector<std::uint8_t> plain = hostside::PackedBytes(Render(host, input, {1, 1}));
    // A record cleared to zeros and 2/2 both mean full resolution.
    for (const PF_RationalScale downsample : {PF_RationalScale{0, 0}, PF_RationalScale{2, 2}}) {
        EXPECT_EQ(hostside::PackedBytes(Render(host, input, downsample)), plain)
            << downsample.num << "/" << downsample.den;
    }
}

}  // namespace
}  // namespace vantrel
