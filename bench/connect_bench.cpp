// Connection graphs: building Full Mesh and Delaunay edge lists, and drawing
// many connection lines on a 1080p frame.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "connect/connections.h"
#include "connect/topology.h"
#include "tests/support/test_scene.h"

namespace vantrel {
namespace {

// n deterministic pseudo-random blob centres on a width x height frame.
std::vector<Blob> ScatteredBlobs(int n, float width, float height) {
    std::vector<Blob> blobs(static_cast<std::size_t>(n));
    std::uint32_t state = 12345u;
    auto next = [&state]() {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) / 16777216.0f;
    };
    for (int i = 0; i < n; ++i) {
        blobs[static_cast<std::size_t>(i)].id = i;
        blobs[static_cast<std::size_t>(i)].cx = next() * width;
        blobs[static_cast<std::size_t>(i)].cy = next() * height;
    }
    return blobs;
}

void BuildEdges(benchmark::State& state, int topology) {
    const std::vector<Blob> blobs = ScatteredBlobs(static_cast<int>(state.range(0)), 1920, 1080);
    RenderSettings settings;
    settings.topology = topology;
    std::size_t edges = 0;
    for (auto _ : state) {
        const std::vector<BlobEdge> list = BuildTopology(blobs, settings);
        edges = list.size();
        benchmark::DoNotOptimize(list.data());
    }
    state.counters["edges"] = static_cast<double>(edges);
}

void BM_FullMeshEdges(benchmark::State& state) {
    BuildEdges(state, kTopologyFullMesh);
}
void BM_DelaunayEdges(benchmark::State& state) {
    BuildEdges(state, kTopologyDelaunay);
}
BENCHMARK(BM_FullMeshEdges)->Arg(64)->Arg(512)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DelaunayEdges)->Arg(64)->Arg(512)->Unit(benchmark::kMicrosecond);

void BM_VoronoiSegments(benchmark::State& state) {
    const std::vector<Blob> blobs = ScatteredBlobs(static_cast<int>(state.range(0)), 1920, 1080);
    for (auto _ : state) {
        const std::vector<VoronoiSegment> segments = VoronoiSegments(blobs, 1920, 1080);
        benchmark::DoNotOptimize(segments.data());
    }
}
BENCHMARK(BM_VoronoiSegments)->Arg(64)->Unit(benchmark::kMicrosecond);

// 200 Sequential lines (201 blobs) of the given thickness and style on 1080p.
void BM_DrawConnections(benchmark::State& state) {
    const std::vector<Blob> blobs = ScatteredBlobs(201, 1920, 1080);
    DetectionResult result;
    result.blobs = blobs;
    RenderSettings settings;
    settings.enableLines = true;
    settings.topology = kTopologySequential;
    settings.lineThickness = static_cast<float>(state.range(0));
    settings.lineStyle = static_cast<std::int32_t>(state.range(1));
    settings.curvature = 40.0f;
    settings.dashed = state.range(2) != 0;
    test::OwnedFrame frame = test::MakeFrame(1920, 1080);
    for (auto _ : state) {
        DrawConnections(frame.view, result, settings);
        benchmark::DoNotOptimize(frame.pixels.data());
    }
    state.counters["lines/s"] =
        benchmark::Counter(200.0, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_DrawConnections)
    ->ArgNames({"thickness", "style", "dashed"})
    ->Args({1, kLineStraight, 0})
    ->Args({3, kLineStraight, 0})
    ->Args({1, kLineBezier, 0})
    ->Args({3, kLineBezier, 0})
    ->Args({3, kLineStraight, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vantrel
