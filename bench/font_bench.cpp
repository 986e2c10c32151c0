// Text drawing cost: one 24-character label per iteration in each face at a
// few factors, onto a 1080p frame, plain and outlined (halo, then text).
#include <benchmark/benchmark.h>

#include "raster/font.h"
#include "tests/support/test_scene.h"

namespace vantrel {
namespace {

using DrawTextFunction = float (*)(FrameBuffer&, float, float, const char*, const FontMetrics&,
                                   const ColorRGBA&, float);

void RunText(benchmark::State& state, DrawTextFunction draw) {
    test::OwnedFrame frame = test::MakeFrame(1920, 1080);
    const FontMetrics m{
        static_cast<std::int32_t>(state.range(0)), static_cast<std::int32_t>(state.range(1)),
        static_cast<std::int32_t>(state.range(1) * (state.range(0) != 0 ? 12 : 6)),
        static_cast<std::int32_t>(state.range(1) * (state.range(0) != 0 ? 23 : 12))};
    const ColorRGBA color{0.9f, 1.0f, 0.8f, 1.0f};
    const char* text = "ID 12 X 640 Y 360 A 4096";  // 24 characters
    for (auto _ : state) {
        draw(frame.view, 100.0f, 500.0f, text, m, color, 0.9f);
        benchmark::DoNotOptimize(frame.pixels.data());
    }
    state.counters["glyphs/s"] =
        benchmark::Counter(24.0, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_DrawTextScaled(benchmark::State& state) {
    RunText(state, DrawTextScaled);
}
void BM_DrawTextOutlined(benchmark::State& state) {
    RunText(state, DrawTextOutlined);
}
BENCHMARK(BM_DrawTextScaled)
    ->ArgNames({"large", "factor"})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Args({0, 3})
    ->Args({1, 4});
BENCHMARK(BM_DrawTextOutlined)
    ->ArgNames({"large", "factor"})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Args({0, 3})
    ->Args({1, 4});

}  // namespace
}  // namespace vantrel
