// Whole frame pipeline at default settings on a synthetic 1080p scene.
#include <benchmark/benchmark.h>

#include "pipeline/frame_pipeline.h"
#include "tests/support/test_scene.h"

namespace vantrel {
namespace {

// Times repeated in-place pipeline runs over one generated scene and reports time per frame along
// with pixel throughput.
void BM_RunFramePipeline(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    const test::OwnedFrame scene = test::MakeTestScene(width, height, 0);
    RenderSettings settings;
    settings.detectionQuality = kQualityStandard;  // the parameter's default
    test::OwnedFrame frame = scene;
    for (auto _ : state) {
        // The previous run left its output in the frame, so the source pixels are put back first;
        // pausing keeps that copy out of the measured time.
        state.PauseTiming();
        frame.pixels = scene.pixels;
        state.ResumeTiming();
        RunFramePipeline(frame.view, nullptr, nullptr, settings);
        benchmark::DoNotOptimize(frame.pixels.data());
    }
    // Scaled by the iteration count and divided by elapsed time: 1920 x 1080 gives 2.0736 per
    // frame, so 20 ms frames show about 104.
    state.counters["Mpx/s"] = benchmark::Counter(static_cast<double>(width) * height * 1e-6,
                                                 benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_RunFramePipeline)->Args({1920, 1080})->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vantrel
