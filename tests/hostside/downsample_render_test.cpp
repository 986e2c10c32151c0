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
//
// HUD Scale "Relative to 1080p" carries the same comparison across frame
// sizes: a look rendered at 1920 x 1080 and reduced 2 x 2 is compared with
// the same look at 960 x 540, both as a 540-row clip and as the host's
// half-resolution preview of the 1080-row layer, and each label's backing
// rectangle must be half its 1080p size and place; with HUD Scale "Pixels"
// the 540-row clip is the control that clearly does not match.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <utility>
#include <vector>

#include "params/param_index.h"
#include "tests/hostside/plugin_fixture.h"
#include "tests/support/host_popup.h"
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

// The 8-bit world reduced by a 2 x 2 box average, as a world.
OwnedWorld HalfWorld(const OwnedWorld& w) {
    OwnedWorld half = hostside::MakeWorld(w.world.width / 2, w.world.height / 2, k8);
    const std::vector<std::uint8_t> bytes = BoxHalf(w);
    std::copy(bytes.begin(), bytes.end(), half.storage.begin());
    return half;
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
    const OwnedWorld half = HalfWorld(full);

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

// ---------------------------------------------------------------- HUD Scale across frame sizes

// Bounding rectangle of pixels, inclusive.
struct PixelRect {
    int left = 0, top = 0, right = 0, bottom = 0;
};

// The rectangles of the 4-connected regions where a and b (packed, width x
// height) differ, ordered by top then left; regions of fewer than minPixels
// pixels are left out.
std::vector<PixelRect> DifferingRegions(const std::vector<std::uint8_t>& a,
                                        const std::vector<std::uint8_t>& b, int width, int height,
                                        int minPixels) {
    std::vector<char> differs(static_cast<std::size_t>(width) * height, 0);
    for (std::size_t i = 0; i < differs.size(); ++i) {
        differs[i] = std::memcmp(&a[4 * i], &b[4 * i], 4) != 0 ? 1 : 0;
    }
    std::vector<PixelRect> regions;
    std::vector<int> stack;
    for (int start = 0; start < width * height; ++start) {
        if (differs[static_cast<std::size_t>(start)] == 0) continue;
        PixelRect r{start % width, start / width, start % width, start / width};
        int pixels = 0;
        differs[static_cast<std::size_t>(start)] = 0;
        stack.push_back(start);
        while (!stack.empty()) {
            const int p = stack.back();
            stack.pop_back();
            ++pixels;
            const int x = p % width, y = p / width;
            r = {std::min(r.left, x), std::min(r.top, y), std::max(r.right, x),
                 std::max(r.bottom, y)};
            const int next[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
            for (const auto& q : next) {
                if (q[0] < 0 || q[1] < 0 || q[0] >= width || q[1] >= height) continue;
                const std::size_t n = static_cast<std::size_t>(q[1]) * width + q[0];
                if (differs[n] == 0) continue;
                differs[n] = 0;
                stack.push_back(static_cast<int>(n));
            }
        }
        if (pixels >= minPixels) regions.push_back(r);
    }
    std::sort(regions.begin(), regions.end(), [](const PixelRect& p, const PixelRect& q) {
        return p.top != q.top ? p.top < q.top : p.left < q.left;
    });
    return regions;
}

// Boxes, crosshair markers, dashed full-mesh lines and id labels on solid
// backings, with sizes that read as a 1080-row design.
Host LookHost(std::int32_t hudScale, bool labels) {
    Host host = test::StartedHost();
    const std::pair<int, double> values[] = {
        {kParamMinBlobArea, 400.0},
        {kParamBorderThickness, 6.0},
        {kParamBoxPadding, 8.0},
        {kParamEnableMarkers, 1},
        {kParamMarkerType, test::HostPopupValue(kMarkerCrosshair)},
        {kParamMarkerSize, 24.0},
        {kParamMarkerLineThickness, 4.0},
        {kParamEnableLines, 1},
        {kParamTopology, test::HostPopupValue(kTopologyFullMesh)},
        {kParamLineThickness, 4.0},
        {kParamDashed, 1},
        {kParamDashLength, 24.0},
        {kParamGapLength, 16.0},
        {kParamEnableLabels, labels ? 1 : 0},
        {kParamShowCoordinates, 0},  // ids only: the same text at every size
        {kParamFontScale, 200.0},
        {kParamLabelBackground, test::HostPopupValue(kLabelBackgroundSolid)},
        {kParamHudScale, test::HostPopupValue(hudScale)},
    };
    for (const auto& [index, value] : values) {
        EXPECT_TRUE(hostside::SetParamValue(host, index, value)) << index;
    }
    return host;
}

TEST(HudScaleRender, RelativeLookAt540RowsIsThe1080pRenderScaledDown) {
    constexpr int kFullWidth = 1920, kFullHeight = 1080;
    constexpr int w = kFullWidth / 2, h = kFullHeight / 2;
    const OwnedWorld full =
        hostside::WorldFromFrame(test::MakeTestScene(kFullWidth, kFullHeight).view, k8);
    const OwnedWorld half = HalfWorld(full);

    struct Renders {
        std::vector<std::uint8_t> expected;      // the 1080p render, reduced 2 x 2
        std::vector<std::uint8_t> expectedBare;  // the same without labels
        std::vector<std::uint8_t> clip;          // a 540-row clip at full resolution
        std::vector<std::uint8_t> clipBare;
        std::vector<std::uint8_t> preview;  // the 1080-row layer previewed at 1/2
        std::vector<std::uint8_t> previewBare;
    };
    auto renderAll = [&](std::int32_t hudScale) {
        Renders r;
        for (const bool labels : {true, false}) {
            const Host host = LookHost(hudScale, labels);
            (labels ? r.expected : r.expectedBare) = BoxHalf(Render(host, full, {1, 1}));
            (labels ? r.clip : r.clipBare) = hostside::PackedBytes(Render(host, half, {1, 1}));
            (labels ? r.preview : r.previewBare) =
                hostside::PackedBytes(Render(host, half, {1, 2}));
        }
        return r;
    };
    const Renders relative = renderAll(kHudScaleRelative1080p);
    const Renders pixels = renderAll(kHudScalePixels);

    const Difference control = Compare(pixels.clip, pixels.expected, w, h, 1);
    std::printf("pixels-mode clip within a pixel: mean %.2f, over 64 %.2f%%\n", control.meanAbs,
                100.0 * control.shareOver64);
    // The labels' backing rectangles (where labels change the render), at
    // 1080p halved, against those at 540 rows.
    const std::vector<PixelRect> expectedLabels =
        DifferingRegions(relative.expected, relative.expectedBare, w, h, 20);
    ASSERT_GE(expectedLabels.size(), 4u);
    const struct {
        const char* name;
        const std::vector<std::uint8_t>& render;
        const std::vector<std::uint8_t>& bare;
    } cases[] = {{"540-row clip", relative.clip, relative.clipBare},
                 {"half-resolution preview", relative.preview, relative.previewBare}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Difference exact = Compare(c.render, relative.expected, w, h, 0);
        const Difference near = Compare(c.render, relative.expected, w, h, 1);
        std::printf("%s: mean %.2f, over 64 %.2f%%; within a pixel: mean %.2f, over 64 %.2f%%\n",
                    c.name, exact.meanAbs, 100.0 * exact.shareOver64, near.meanAbs,
                    100.0 * near.shareOver64);
        // Measured, for the clip and the preview alike: 1.52 levels and
        // 1.0 % pixel by pixel, 0.39 levels and 0.3 % within a pixel; the
        // Pixels control 3.54 levels and 2.1 % within a pixel. The label
        // rectangles land up to 2 pixels from the halved ones (blob bounds
        // found one half-size pixel apart, text placed on whole pixels).
        EXPECT_LT(exact.meanAbs, 3.0);
        EXPECT_LT(near.meanAbs, 1.5);
        EXPECT_LT(near.shareOver64, 0.01);
        EXPECT_LT(near.meanAbs * 4.0, control.meanAbs);

        const std::vector<PixelRect> labels = DifferingRegions(c.render, c.bare, w, h, 20);
        ASSERT_EQ(labels.size(), expectedLabels.size());
        for (std::size_t i = 0; i < labels.size(); ++i) {
            const PixelRect& a = labels[i];
            const PixelRect& e = expectedLabels[i];
            EXPECT_LE(std::abs(a.left - e.left), 2) << "label " << i;
            EXPECT_LE(std::abs(a.top - e.top), 2) << "label " << i;
            EXPECT_LE(std::abs(a.right - e.right), 2) << "label " << i;
            EXPECT_LE(std::abs(a.bottom - e.bottom), 2) << "label " << i;
        }
    }
    // With HUD Scale "Pixels" the 540-row labels keep their 1080p size.
    const std::vector<PixelRect> pixelLabels =
        DifferingRegions(pixels.clip, pixels.clipBare, w, h, 20);
    ASSERT_FALSE(pixelLabels.empty());
    EXPECT_GT(pixelLabels[0].bottom - pixelLabels[0].top,
              (expectedLabels[0].bottom - expectedLabels[0].top) * 3 / 2);
}

}  // namespace
}  // namespace vantrel
