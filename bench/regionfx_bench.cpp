// Region effects on one large blob region of a 1080p frame: Blur at its
// largest radius (an eighth of the shorter side), Mosaic, Block Shuffle and
// Invert, with and without the exact mask.
#include <benchmark/benchmark.h>

#include "regionfx/region_ops.h"
#include "tests/support/test_scene.h"

namespace vantrel {
namespace {

void BM_RegionOp(benchmark::State& state) {
    const int mode = static_cast<int>(state.range(0));
    const int side = static_cast<int>(state.range(1));
    const bool exactMask = state.range(2) != 0;
    const test::OwnedFrame scene = test::MakeTestScene(1920, 1080, 0);
    test::OwnedFrame frame = scene;
    Blob blob;
    blob.id = 0;
    blob.x0 = 300;
    blob.y0 = 200;
    blob.x1 = 300 + side;
    blob.y1 = 200 + side;
    DetectionResult result;
    result.mapScale = 3;
    result.mapWidth = 640;
    result.mapHeight = 360;
    result.labelMap.assign(640 * 360, 0);
    for (int cy = 200 / 3; cy < (200 + side) / 3; ++cy) {
        for (int cx = 300 / 3; cx < (300 + side) / 3; cx += 1) {
            if ((cx + cy) % 5 != 0) result.labelMap[static_cast<std::size_t>(cy * 640 + cx)] = 1;
        }
    }
    const RegionRect rect{blob.x0, blob.y0, blob.x1, blob.y1};
    for (auto _ : state) {
        switch (mode) {
            case 0:
                RegionBlur(frame.view, scene.view, result, blob, exactMask, rect, 100.0f);
                break;
            case 1:
                RegionMosaic(frame.view, scene.view, result, blob, exactMask, rect, 50.0f);
                break;
            case 2:
                RegionBlockShuffle(frame.view, scene.view, result, blob, exactMask, rect, 100.0f,
                                   3);
                break;
            default:
                RegionInvert(frame.view, scene.view, result, blob, exactMask, rect, 100.0f);
                break;
        }
        benchmark::DoNotOptimize(frame.pixels.data());
    }
    state.counters["px/s"] = benchmark::Counter(static_cast<double>(side) * side,
                                                benchmark::Counter::kIsIterationInvariantRate);
}
// mode (0 Blur, 1 Mosaic, 2 Block Shuffle, 3 Invert), region side, exact mask
BENCHMARK(BM_RegionOp)
    ->Args({0, 200, 0})
    ->Args({0, 600, 0})
    ->Args({0, 600, 1})
    ->Args({1, 600, 0})
    ->Args({2, 600, 1})
    ->Args({3, 600, 0})
    ->Args({3, 600, 1})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vantrel
