// DetectBlobs on 1080p and 4K frames holding 60 blobs, at Standard (scale
// 3) and Extreme (scale 1) quality, and the mask view on its result.
//
// Medians on the 15-core build machine (one core, shared with other builds):
//   DetectBlobs   1920 x 1080  Standard  2.8 ms   Extreme   8.6 ms
//                 3840 x 2160  Standard 10.7 ms   Extreme  40 ms
//   RenderMaskView 3840 x 2160 Standard  8 ms     Extreme  11 ms
#include <benchmark/benchmark.h>

#include <algorithm>

#include "detect/detect_blobs.h"
#include "detect/mask_view.h"
#include "tests/support/test_scene.h"

namespace vantrel {
namespace {

// A dark, slightly textured frame with a 10 x 6 grid of bright discs and
// squares of varying size: 60 blobs at every quality.
test::OwnedFrame SixtyBlobFrame(int width, int height) {
    test::OwnedFrame f = test::MakeFrame(width, height, 255, 20, 24, 30);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) f.Pixel(x, y)[kGreen] = static_cast<std::uint8_t>(24 + ((x ^ y) & 15));
    }
    const int cellW = width / 10;
    const int cellH = height / 6;
    for (int j = 0; j < 6; ++j) {
        for (int i = 0; i < 10; ++i) {
            const int k = j * 10 + i;
            const int cx = i * cellW + cellW / 2;
            const int cy = j * cellH + cellH / 2;
            const int radius = std::min(cellW, cellH) * (20 + (k * 7) % 20) / 100;
            if (k % 3 == 0) {
                test::PaintRect(f, cx - radius, cy - radius, cx + radius, cy + radius, 230, 230, 210);
                continue;
            }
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

void BM_DetectBlobs(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    const test::OwnedFrame frame = SixtyBlobFrame(width, height);
    RenderSettings settings;
    settings.detectionQuality = static_cast<std::int32_t>(state.range(2));
    DetectionResult result;
    for (auto _ : state) {
        DetectBlobs(frame.view, nullptr, settings, result);
        benchmark::DoNotOptimize(result.labelMap.data());
    }
    state.counters["blobs"] = static_cast<double>(result.blobs.size());
    state.counters["Mpx/s"] = benchmark::Counter(static_cast<double>(width) * height * 1e-6,
                                                 benchmark::Counter::kIsIterationInvariantRate);
}
// Arguments: width, height, Detection Quality index (2 Standard, 0 Extreme).
BENCHMARK(BM_DetectBlobs)
    ->Args({1920, 1080, 2})
    ->Args({1920, 1080, 0})
    ->Args({3840, 2160, 2})
    ->Args({3840, 2160, 0})
    ->Unit(benchmark::kMillisecond);

void BM_RenderMaskView(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    test::OwnedFrame frame = SixtyBlobFrame(width, height);
    RenderSettings settings;
    settings.detectionQuality = static_cast<std::int32_t>(state.range(2));
    DetectionResult result;
    DetectBlobs(frame.view, nullptr, settings, result);
    for (auto _ : state) {
        RenderMaskView(result, frame.view);
        benchmark::DoNotOptimize(frame.pixels.data());
    }
}
BENCHMARK(BM_RenderMaskView)->Args({3840, 2160, 2})->Args({3840, 2160, 0})->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vantrel
