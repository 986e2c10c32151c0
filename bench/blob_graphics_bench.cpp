// DrawBlobGraphics on 720p, 1080p and 4K frames holding a 10 x 6 grid of
// blobs (60 blobs), per shape style family: plain Rectangle, Rounded with a
// hatch fill and marching ants, Contour and Convex Hull with a solid fill and
// the scan sweep. Detection runs once outside the timed loop.
// Marker At "Inside Mask" for the 60 blobs of the 1080p grid (median, one
// core of the shared build machine): Standard 0.1 ms, Extreme 1.1 ms.
#include <benchmark/benchmark.h>

#include <algorithm>

#include "blobgfx/blob_graphics.h"
#include "blobgfx/marker_position.h"
#include "blobgfx/box_shapes.h"
#include "detect/detect_blobs.h"
#include "raster/primitives.h"
#include "tests/support/test_scene.h"

namespace vantrel {
namespace {

test::OwnedFrame BlobGridFrame(int width, int height) {
    test::OwnedFrame f = test::MakeFrame(width, height, 255, 20, 24, 30);
    const int cellW = width / 10;
    const int cellH = height / 6;
    for (int j = 0; j < 6; ++j) {
        for (int i = 0; i < 10; ++i) {
            const int k = j * 10 + i;
            const int cx = i * cellW + cellW / 2;
            const int cy = j * cellH + cellH / 2;
            const int radius = std::min(cellW, cellH) * (20 + (k * 7) % 20) / 100;
            for (int y = cy - radius; y <= cy + radius; ++y) {
                for (int x = cx - radius; x <= cx + radius; ++x) {
                    if ((x - cx) * (x - cx) + (y - cy) * (y - cy) > radius * radius) continue;
                    std::uint8_t* p = f.Pixel(x, y);
                    p[kRed] = 240;
                    p[kGreen] = 235;
                    p[kBlue] = 200;
                }
            }
        }
    }
    return f;
}

void BM_DrawBlobGraphics(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    const int family = static_cast<int>(state.range(2));
    test::OwnedFrame frame = BlobGridFrame(width, height);
    RenderSettings settings;
    settings.detectionQuality = kQualityStandard;
    DetectionResult result;
    DetectBlobs(frame.view, nullptr, settings, result);
    switch (family) {
        case 0:
            settings.shapeStyle = kShapeRectangle;
            break;
        case 1:
            settings.shapeStyle = kShapeRounded;
            settings.fillStyle = kFillHatch;
            settings.antsSpeed = 10.0f;
            settings.timeSeconds = 0.5f;
            break;
        case 2:
        case 3:
            settings.shapeStyle = family == 2 ? kShapeContour : kShapeConvexHull;
            settings.fillStyle = kFillSolid;
            settings.scanSweep = kSweepHorizontal;
            settings.enableMarkers = true;
            break;
    }
    for (auto _ : state) {
        DrawBlobGraphics(frame.view, result, settings);
        benchmark::DoNotOptimize(frame.pixels.data());
    }
    state.counters["blobs"] = static_cast<double>(result.blobs.size());
    state.counters["ns/px"] = benchmark::Counter(
        static_cast<double>(width) * height * 1e-9,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Families: 0 Rectangle, 1 Rounded + hatch + ants, 2 Contour + fill + sweep, 3 Convex Hull + fill +
// sweep.
BENCHMARK(BM_DrawBlobGraphics)
    ->ArgNames({"w", "h", "style"})
    ->ArgsProduct({{1280}, {720}, {0, 1, 2, 3}})
    ->ArgsProduct({{1920}, {1080}, {0, 1, 2, 3}})
    ->ArgsProduct({{3840}, {2160}, {0, 1, 2, 3}})
    ->Unit(benchmark::kMicrosecond);

// Marker At "Inside Mask" for all 60 blobs of the 1080p grid (Standard and
// Extreme quality): the label map under every box is read once.
void BM_MarkerPositionInsideMask(benchmark::State& state) {
    const test::OwnedFrame frame = BlobGridFrame(1920, 1080);
    RenderSettings settings;
    settings.detectionQuality = static_cast<std::int32_t>(state.range(0));
    DetectionResult result;
    DetectBlobs(frame.view, nullptr, settings, result);
    for (auto _ : state) {
        float sum = 0.0f;
        for (const Blob& blob : result.blobs) {
            sum += MarkerPosition(result, blob, kMarkerAtInsideMask).x;
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_MarkerPositionInsideMask)
    ->Arg(kQualityStandard)
    ->Arg(kQualityExtreme)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vantrel
