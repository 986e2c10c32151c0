// Drawing primitives: long diagonal and short segments, discs and rectangles
// on 720p, 1080p and 4K frames. Counters report the pixels each call visits
// in theory (the shape's area) per second.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "raster/primitives.h"
#include "tests/support/test_scene.h"

namespace vantrel {
namespace {

// Each benchmark builds its frame and geometry before the loop, then draws the same shape or batch
// into that one frame again and again. The frame is not restored between iterations, so later
// passes draw over earlier results while the geometry stays fixed. Where a rate is reported, its
// amount per iteration comes from a formula on the shape, not from counting pixels written.
const ColorRGBA kColor{0.2f, 0.9f, 0.4f, 1.0f};

void FrameSizes(benchmark::internal::Benchmark* b) {
    b->Args({1280, 720})->Args({1920, 1080})->Args({3840, 2160});
}

// One corner-to-corner diagonal per iteration: the case where a bounding-box
// scan would visit the whole frame.
void BM_DrawSegmentDiagonal(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0));
    const int h = static_cast<int>(state.range(1));
    const float thickness = static_cast<float>(state.range(2));
    test::OwnedFrame frame = test::MakeFrame(w, h, 255, 10, 10, 10);
    for (auto _ : state) {
        // The fractional ends keep the line off whole pixel positions and a few pixels inside the
        // corners: at 1280 x 720 it runs from (3.3, 2.7) to (1275.9, 718.1).
        DrawSegment(frame.view, 3.3f, 2.7f, static_cast<float>(w) - 4.1f,
                    static_cast<float>(h) - 1.9f, thickness, kColor, 0.8f);
        benchmark::DoNotOptimize(frame.pixels.data());
    }
    // The full diagonal stands in for the slightly shorter drawn line. At 1280 x 720 and thickness
    // 2 this gives about 1468.6 x 3 = 4406 pixels per iteration.
    const double length = std::hypot(static_cast<double>(w), static_cast<double>(h));
    state.counters["px/s"] = benchmark::Counter(length * (thickness + 1.0),
                                                benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_DrawSegmentDiagonal)
    ->Args({1280, 720, 2})
    ->Args({1920, 1080, 2})
    ->Args({3840, 2160, 2})
    ->Args({1920, 1080, 12});

// Short connection-line-like segments in many directions.
void BM_DrawSegmentShort(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0));
    const int h = static_cast<int>(state.range(1));
    test::OwnedFrame frame = test::MakeFrame(w, h, 255, 10, 10, 10);
    std::vector<PointF> ends;
    for (int i = 0; i < 256; ++i) {
        // Each step turns by 0.37 of 45 degrees, or 16.65 degrees, so the 256 segments go round
        // almost twelve times without repeating a direction.
        const float a = static_cast<float>(i) * 0.7853982f * 0.37f;
        // The modulo keeps starts inside the frame, but ends can leave it: at 1280 x 720, i = 12
        // starts at y = 732 % 720 = 12 and ends near y = -1.5.
        const float cx = static_cast<float>((i * 97) % w), cy = static_cast<float>((i * 61) % h);
        ends.push_back({cx, cy});
        ends.push_back({cx + 40.0f * std::cos(a), cy + 40.0f * std::sin(a)});
    }
    for (auto _ : state) {
        // Points are stored in pairs, start at the even index and end at the odd one, hence the
        // step of 2.
        for (std::size_t i = 0; i < ends.size(); i += 2) {
            DrawSegment(frame.view, ends[i].x, ends[i].y, ends[i + 1].x, ends[i + 1].y, 2.0f,
                        kColor, 0.8f);
        }
        benchmark::DoNotOptimize(frame.pixels.data());
    }
    state.counters["segments/s"] =
        benchmark::Counter(256.0, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_DrawSegmentShort)->Apply(FrameSizes);

void BM_FillDisc(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0));
    const int h = static_cast<int>(state.range(1));
    const float radius = static_cast<float>(h) / 8.0f;
    test::OwnedFrame frame = test::MakeFrame(w, h, 255, 10, 10, 10);
    for (auto _ : state) {
        FillDisc(frame.view, static_cast<float>(w) / 2.0f + 0.3f,
                 static_cast<float>(h) / 2.0f - 0.2f, radius, kColor, 0.7f);
        benchmark::DoNotOptimize(frame.pixels.data());
    }
    // The radius follows the frame height: 720 rows give 90, so about 25447 pixels per disc.
    state.counters["px/s"] = benchmark::Counter(3.14159 * radius * radius,
                                                benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_FillDisc)->Apply(FrameSizes);

// A quarter of the frame, the size of a large box fill.
void BM_FillRect(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0));
    const int h = static_cast<int>(state.range(1));
    test::OwnedFrame frame = test::MakeFrame(w, h, 255, 10, 10, 10);
    for (auto _ : state) {
        FillRect(frame.view, 0.5f, 0.5f, static_cast<float>(w) / 2.0f, static_cast<float>(h) / 2.0f,
                 kColor, 0.3f);
        benchmark::DoNotOptimize(frame.pixels.data());
    }
    // Counts half the width by half the height, ignoring the half-pixel offset: 640 x 360 = 230400
    // at 720p.
    state.counters["px/s"] = benchmark::Counter(static_cast<double>(w) * h / 4.0,
                                                benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_FillRect)->Apply(FrameSizes);

// A dashed rectangle outline with rounded corners, as box shapes draw it.
void BM_StrokePolylineDashed(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0));
    const int h = static_cast<int>(state.range(1));
    test::OwnedFrame frame = test::MakeFrame(w, h, 255, 10, 10, 10);
    std::vector<PointF> path;
    const float x0 = static_cast<float>(w) * 0.2f, y0 = static_cast<float>(h) * 0.2f;
    const float x1 = static_cast<float>(w) * 0.8f, y1 = static_cast<float>(h) * 0.8f;
    // The arcs must follow one another around the outline, here top right, bottom right, bottom
    // left, top left, because consecutive points are joined and the straight sides come from the
    // gaps between arcs.
    AppendArcPoints(path, x1 - 20, y0 + 20, 20, 20, 270, 360);
    AppendArcPoints(path, x1 - 20, y1 - 20, 20, 20, 0, 90);
    AppendArcPoints(path, x0 + 20, y1 - 20, 20, 20, 90, 180);
    AppendArcPoints(path, x0 + 20, y0 + 20, 20, 20, 180, 270);
    // Repeating the first point adds the top side: at 720p it joins (276, 144) back to (1004,
    // 144).
    path.push_back(path.front());
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            StrokePolyline(frame.view, path, 2.0f, kColor, 0.9f, true, 8.0f, 5.0f, 1.5f));
    }
}
BENCHMARK(BM_StrokePolylineDashed)->Apply(FrameSizes);

}  // namespace
}  // namespace vantrel
