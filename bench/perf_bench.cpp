// The performance suite: the memory floor, the whole smart render through
// EffectMain, and every stage on its own, on 720p, 1080p and 4K frames of
// the realistic synthetic scene (tests/support/perf_scene.h). Names and
// arguments line up with the OpenCV equivalents in bench/opencv/ so that
// tools/perf_table.py can print medians and the ratios ours / OpenCV and
// ours / memcpy from one run. DetectBlobs is timed in detect_bench.cpp and
// DrawLabels in annotate_bench.cpp, the deep-colour bridge in
// deep_color_bench.cpp.
//
// Index
//   1. Frame sizes, the floor
//   2. Whole smart render through the host side
//   3. Detection stages: downsample, cell values, blur, labelling
//   4. Tracking
//   5. Drawing stages: boxes, markers, connections, region effects
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/bench_blobs.h"
#include "blobgfx/blob_graphics.h"
#include "connect/connections.h"
#include "detect/detect_blobs.h"
#include "detect/detection_maps.h"
#include "detect/track_blobs.h"
#include "hostside/host.h"
#include "hostside/owned_world.h"
#include "params/param_index.h"
#include "plugin/effect_main.h"
#include "raster/primitives.h"
#include "regionfx/region_effects.h"
#include "tests/support/blob_builders.h"
#include "tests/support/perf_scene.h"

namespace vantrel {
namespace {

// ---- 1. Frame sizes, the floor ----------------------------------------------

void FrameSizes(benchmark::internal::Benchmark* b) {
    b->Args({1280, 720})->Args({1920, 1080})->Args({3840, 2160});
}

// Adds a third argument to every frame size.
void FrameSizesWith(benchmark::internal::Benchmark* b, std::initializer_list<std::int64_t> values) {
    for (std::int64_t v : values) {
        b->Args({1280, 720, v})->Args({1920, 1080, v})->Args({3840, 2160, v});
    }
}

void PixelRate(benchmark::State& state, int width, int height) {
    state.counters["Mpx/s"] = benchmark::Counter(static_cast<double>(width) * height * 1e-6,
                                                 benchmark::Counter::kIsIterationInvariantRate);
}

// The physical floor: one copy of the frame's bytes.
void BM_FrameMemcpy(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    const test::OwnedFrame source = test::MakePerfScene(width, height);
    std::vector<std::uint8_t> destination(source.pixels.size(), 1);
    for (auto _ : state) {
        std::memcpy(destination.data(), source.pixels.data(), source.pixels.size());
        benchmark::DoNotOptimize(destination.data());
        benchmark::ClobberMemory();
    }
    PixelRate(state, width, height);
}
BENCHMARK(BM_FrameMemcpy)->Apply(FrameSizes)->Unit(benchmark::kMicrosecond);

// The floor of the deep paths: one copy of a 16-bit (8 bytes per pixel) or
// float (16 bytes per pixel) frame, the copy the smart render starts with.
void BM_FrameMemcpyDeep(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    const std::size_t bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
                              static_cast<std::size_t>(state.range(2) / 2);
    const std::vector<std::uint8_t> source(bytes, 7);
    std::vector<std::uint8_t> destination(bytes, 1);
    for (auto _ : state) {
        std::memcpy(destination.data(), source.data(), bytes);
        benchmark::DoNotOptimize(destination.data());
        benchmark::ClobberMemory();
    }
    PixelRate(state, width, height);
}
BENCHMARK(BM_FrameMemcpyDeep)
    ->ArgNames({"w", "h", "bits"})
    ->Args({1920, 1080, 16})
    ->Args({1920, 1080, 32})
    ->Args({3840, 2160, 16})
    ->Args({3840, 2160, 32})
    ->Unit(benchmark::kMicrosecond);

// ---- 2. Whole smart render through the host side ------------------------------

PF_PixelFormat FormatForDepth(std::int64_t depth) {
    return depth == 32   ? PF_PixelFormat_ARGB128
           : depth == 16 ? PF_PixelFormat_ARGB64
                         : PF_PixelFormat_ARGB32;
}

// Pre-render and smart render of one frame at default settings, the effect
// linked in, the output world made once outside the loop.
void BM_SmartRender(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    const PF_PixelFormat format = FormatForDepth(state.range(2));
    hostside::Host host =
        hostside::MakeHost(hostside::LinkedPlugin(&EffectMain, &PluginDataEntryFunction));
    const hostside::HostResult started = hostside::StartPlugin(host);
    if (!started.ok()) {
        state.SkipWithError(started.message.c_str());
        return;
    }
    const hostside::OwnedWorld input =
        hostside::WorldFromFrame(test::MakePerfScene(width, height).view, format);
    hostside::OwnedWorld output = hostside::MakeWorld(width, height, format);
    hostside::RenderJob job;
    job.format = format;
    job.timeScale = 24;
    job.frames = [&input](std::int32_t time) -> const PF_EffectWorld* {
        return time == 0 ? &input.world : nullptr;
    };
    job.output = &output.world;
    for (auto _ : state) {
        const hostside::RenderOutcome r = hostside::RenderFrame(host, job);
        if (r.code != 0) {
            state.SkipWithError(r.message.c_str());
            break;
        }
        benchmark::DoNotOptimize(output.storage.data());
    }
    PixelRate(state, width, height);
}
BENCHMARK(BM_SmartRender)
    ->ArgNames({"w", "h", "bits"})
    ->Apply([](benchmark::internal::Benchmark* b) {
        FrameSizesWith(b, {8, 16, 32});
    })
    ->Unit(benchmark::kMicrosecond);

// ---- 3. Detection stages ----------------------------------------------------------

constexpr std::int32_t kStandardScale = 3;

std::int32_t MapSize(std::int32_t pixels, std::int32_t scale) {
    return (pixels + scale - 1) / scale;
}

void BM_DownsampleToCells(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    const std::int32_t scale = static_cast<std::int32_t>(state.range(2));
    const test::OwnedFrame frame = test::MakePerfScene(width, height);
    for (auto _ : state) {
        std::vector<std::uint8_t> cells =
            DownsampleToCells(frame.view, scale, MapSize(width, scale), MapSize(height, scale));
        benchmark::DoNotOptimize(cells.data());
    }
    PixelRate(state, width, height);
}
BENCHMARK(BM_DownsampleToCells)
    ->ArgNames({"w", "h", "scale"})
    ->Apply([](benchmark::internal::Benchmark* b) {
        FrameSizesWith(b, {1, 3});
    })
    ->Unit(benchmark::kMicrosecond);

// Cell values at Standard quality: Luma Bright (a cheap mode), Hue Range, Edges.
void BM_CellValues(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    const std::int32_t mode = static_cast<std::int32_t>(state.range(2));
    const test::OwnedFrame frame = test::MakePerfScene(width, height);
    const std::int32_t mw = MapSize(width, kStandardScale);
    const std::int32_t mh = MapSize(height, kStandardScale);
    const std::vector<std::uint8_t> cells = DownsampleToCells(frame.view, kStandardScale, mw, mh);
    RenderSettings settings;
    settings.hueCenter = 120.0f;
    settings.hueWidth = 60.0f;
    for (auto _ : state) {
        std::vector<std::uint8_t> values =
            ComputeCellValues(cells, mw, mh, nullptr, mode, settings);
        benchmark::DoNotOptimize(values.data());
    }
    PixelRate(state, width, height);
}
BENCHMARK(BM_CellValues)
    ->ArgNames({"w", "h", "mode"})
    ->Apply([](benchmark::internal::Benchmark* b) {
        FrameSizesWith(b, {kModeLumaBright, kModeHueRange, kModeEdges});
    })
    ->Unit(benchmark::kMicrosecond);

// Luma values of the Standard-quality grid, the input of the blur.
std::vector<std::uint8_t> StandardLuma(int width, int height) {
    const test::OwnedFrame frame = test::MakePerfScene(width, height);
    const std::int32_t mw = MapSize(width, kStandardScale);
    const std::int32_t mh = MapSize(height, kStandardScale);
    return ComputeCellValues(DownsampleToCells(frame.view, kStandardScale, mw, mh), mw, mh, nullptr,
                             kModeLumaBright, RenderSettings{});
}

void BM_BoxBlurCells(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    const std::int32_t radius = static_cast<std::int32_t>(state.range(2));
    const std::vector<std::uint8_t> luma = StandardLuma(width, height);
    std::vector<std::uint8_t> values = luma;
    for (auto _ : state) {
        state.PauseTiming();
        values = luma;
        state.ResumeTiming();
        BoxBlurCells(values, MapSize(width, kStandardScale), MapSize(height, kStandardScale),
                     radius);
        benchmark::DoNotOptimize(values.data());
    }
    PixelRate(state, width, height);
}
BENCHMARK(BM_BoxBlurCells)
    ->ArgNames({"w", "h", "radius"})
    ->Apply([](benchmark::internal::Benchmark* b) {
        FrameSizesWith(b, {1, 5, 10});
    })
    ->Unit(benchmark::kMicrosecond);

// Labelling and statistics alone on the default-settings mask at a quality's
// scale (0 Extreme, 2 Standard): the part of DetectBlobs that
// connectedComponentsWithStats does.
void BM_LabelRegions(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    RenderSettings settings;
    settings.detectionQuality = static_cast<std::int32_t>(state.range(2));
    const DetectionMaps maps =
        BuildDetectionMaps(test::MakePerfScene(width, height).view, nullptr, settings);
    std::vector<std::int32_t> labels;
    std::vector<RegionStats> regions;
    for (auto _ : state) {
        LabelRegions(maps.cellMask, maps.cellValues, maps.mapWidth, maps.mapHeight, labels,
                     regions);
        benchmark::DoNotOptimize(labels.data());
    }
    state.counters["regions"] = static_cast<double>(regions.size());
    PixelRate(state, width, height);
}
BENCHMARK(BM_LabelRegions)
    ->ArgNames({"w", "h", "quality"})
    ->Apply([](benchmark::internal::Benchmark* b) {
        FrameSizesWith(b, {kQualityExtreme, kQualityStandard});
    })
    ->Unit(benchmark::kMicrosecond);

// ---- 4. Tracking -------------------------------------------------------------------

// 512 blobs (32 x 16) against the same grid moved by 4 pixels, Track IDs and
// Jitter Smoothing on, on a 1080p map.
void BM_TrackBlobs(benchmark::State& state) {
    const DetectionResult current = bench::GridBlobs(1920, 1080, 32, 16, kStandardScale, 0);
    const DetectionResult previous = bench::GridBlobs(1920, 1080, 32, 16, kStandardScale, 4);
    RenderSettings settings;
    settings.trackIds = true;
    settings.jitterSmoothing = 30.0f;
    DetectionResult work = current;
    for (auto _ : state) {
        state.PauseTiming();
        work = current;
        state.ResumeTiming();
        TrackBlobs(work, previous, settings);
        benchmark::DoNotOptimize(work.blobs.data());
    }
}
BENCHMARK(BM_TrackBlobs)->Unit(benchmark::kMicrosecond);

// ---- 5. Drawing stages --------------------------------------------------------------

constexpr int kGridColumns = 8;  // 8 x 8 = 64 blobs
constexpr int kGridRows = 8;

// DrawBlobGraphics for 64 blobs in a shape style (0 Rectangle, 1 Rounded,
// 4 Ellipse, 7 Contour), default border, no fill.
void BM_BlobGraphics64(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    test::OwnedFrame frame = test::MakePerfScene(width, height);
    const DetectionResult blobs = bench::GridBlobs(width, height, kGridColumns, kGridRows);
    RenderSettings settings;
    settings.shapeStyle = static_cast<std::int32_t>(state.range(2));
    for (auto _ : state) {
        DrawBlobGraphics(frame.view, blobs, settings);
        benchmark::DoNotOptimize(frame.pixels.data());
    }
    PixelRate(state, width, height);
}
BENCHMARK(BM_BlobGraphics64)
    ->ArgNames({"w", "h", "style"})
    ->Apply([](benchmark::internal::Benchmark* b) {
        FrameSizesWith(b, {kShapeRectangle, kShapeRounded, kShapeEllipse, kShapeContour});
    })
    ->Unit(benchmark::kMicrosecond);

// The drawing target's geometry at thickness 1 and 3 on 1080p: 64 Rectangle
// boxes, 64 Ring markers (size 24), 200 lines of 50 to 400 pixels (as
// Sequential connections and as bare segments). bench/opencv draws the same
// shapes with LINE_AA.
void BM_Boxes64(benchmark::State& state) {
    test::OwnedFrame frame = test::MakePerfScene(1920, 1080);
    const DetectionResult blobs = bench::GridBlobs(1920, 1080, kGridColumns, kGridRows);
    RenderSettings settings;
    settings.shapeStyle = kShapeRectangle;
    settings.borderThickness = static_cast<float>(state.range(0));
    for (auto _ : state) {
        DrawBlobGraphics(frame.view, blobs, settings);
        benchmark::DoNotOptimize(frame.pixels.data());
    }
}
BENCHMARK(BM_Boxes64)->ArgName("thickness")->Arg(1)->Arg(3)->Unit(benchmark::kMicrosecond);

void BM_Rings64(benchmark::State& state) {
    test::OwnedFrame frame = test::MakePerfScene(1920, 1080);
    const DetectionResult blobs = bench::GridBlobs(1920, 1080, kGridColumns, kGridRows);
    RenderSettings settings;
    settings.enableBoxes = false;
    settings.enableMarkers = true;
    settings.markerType = kMarkerRing;
    settings.markerSize = 24.0f;
    settings.markerLineThickness = static_cast<float>(state.range(0));
    for (auto _ : state) {
        DrawBlobGraphics(frame.view, blobs, settings);
        benchmark::DoNotOptimize(frame.pixels.data());
    }
}
BENCHMARK(BM_Rings64)->ArgName("thickness")->Arg(1)->Arg(3)->Unit(benchmark::kMicrosecond);

void BM_Lines200(benchmark::State& state) {
    test::OwnedFrame frame = test::MakePerfScene(1920, 1080);
    const std::vector<PointF> points = bench::LineChainPoints();
    DetectionResult chain;
    for (std::size_t i = 0; i < points.size(); ++i) {
        chain.blobs.push_back(
            test::SquareBlob(static_cast<std::int32_t>(i), points[i].x, points[i].y, 4));
    }
    RenderSettings settings;
    settings.enableLines = true;
    settings.topology = kTopologySequential;  // 200 lines
    settings.lineThickness = static_cast<float>(state.range(0));
    for (auto _ : state) {
        DrawConnections(frame.view, chain, settings);
        benchmark::DoNotOptimize(frame.pixels.data());
    }
}
BENCHMARK(BM_Lines200)->ArgName("thickness")->Arg(1)->Arg(3)->Unit(benchmark::kMicrosecond);

void BM_Segments200(benchmark::State& state) {
    test::OwnedFrame frame = test::MakePerfScene(1920, 1080);
    const std::vector<PointF> points = bench::LineChainPoints();
    const float thickness = static_cast<float>(state.range(0));
    const ColorRGBA white{1.0f, 1.0f, 1.0f, 1.0f};
    for (auto _ : state) {
        for (std::size_t i = 1; i < points.size(); ++i) {
            DrawSegment(frame.view, points[i - 1].x, points[i - 1].y, points[i].x, points[i].y,
                        thickness, white, 1.0f);
        }
        benchmark::DoNotOptimize(frame.pixels.data());
    }
}
BENCHMARK(BM_Segments200)->ArgName("thickness")->Arg(1)->Arg(3)->Unit(benchmark::kMicrosecond);

// DrawConnections for 64 blobs: Full Mesh (2016 lines) and Delaunay.
void BM_DrawConnections64(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    test::OwnedFrame frame = test::MakePerfScene(width, height);
    const DetectionResult blobs = bench::GridBlobs(width, height, kGridColumns, kGridRows);
    RenderSettings settings;
    settings.enableLines = true;
    settings.topology = static_cast<std::int32_t>(state.range(2));
    for (auto _ : state) {
        DrawConnections(frame.view, blobs, settings);
        benchmark::DoNotOptimize(frame.pixels.data());
    }
    PixelRate(state, width, height);
}
BENCHMARK(BM_DrawConnections64)
    ->ArgNames({"w", "h", "topology"})
    ->Apply([](benchmark::internal::Benchmark* b) {
        FrameSizesWith(b, {kTopologyFullMesh, kTopologyDelaunay});
    })
    ->Unit(benchmark::kMicrosecond);

// Each region effect (1 Invert .. 9 Glitch, 0-based popup values) over 64
// blobs, boxes as regions, at Amount 50.
void BM_RegionEffects(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    const test::OwnedFrame scene = test::MakePerfScene(width, height);
    const test::OwnedFrame shifted = test::MakePerfScene(width, height, 3);
    test::OwnedFrame frame = scene;
    const DetectionResult blobs = bench::GridBlobs(width, height, kGridColumns, kGridRows);
    RenderSettings settings;
    settings.regionFxMode = static_cast<std::int32_t>(state.range(2));
    for (auto _ : state) {
        ApplyRegionEffects(frame.view, scene.view, &shifted.view, blobs, settings);
        benchmark::DoNotOptimize(frame.pixels.data());
    }
    PixelRate(state, width, height);
}
BENCHMARK(BM_RegionEffects)
    ->ArgNames({"w", "h", "mode"})
    ->Apply([](benchmark::internal::Benchmark* b) {
        FrameSizesWith(
            b, {kRegionInvert, kRegionHueRotate, kRegionPosterize, kRegionBlur, kRegionMosaic,
                kRegionBlockShuffle, kRegionDiagonalHatch, kRegionTimeShift, kRegionGlitch});
    })
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vantrel
