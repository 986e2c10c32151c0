// Labels and HUD extras: DrawLabels for 64 blobs (all four pieces, backing
// box and leader line) and DrawHudExtras with every readout on, on 720p,
// 1080p and 4K frames; plus the text formatting alone, and Avoid Overlaps
// on a crowd of 60 labelled tracks at 1080p: the layout of one frame, and
// the whole stage with 12 remembered frames.
#include <benchmark/benchmark.h>

#include <vector>

#include "annotate/hud_extras.h"
#include "annotate/labels.h"
#include "tests/support/blob_builders.h"
#include "tests/support/crowded_blobs.h"
#include "tests/support/settings_builders.h"
#include "tests/support/test_scene.h"

namespace vantrel {
namespace {

constexpr int kBlobCount = 64;

// 64 blobs on an 8 x 8 grid over the frame, each moving a little.
DetectionResult GridBlobs(int width, int height) {
    DetectionResult r;
    const int cellW = width / 8;
    const int cellH = height / 8;
    for (int i = 0; i < kBlobCount; ++i) {
        const int x0 = (i % 8) * cellW + cellW / 4;
        const int y0 = (i / 8) * cellH + cellH / 3;
        Blob b = test::BoxBlob(i, x0, y0, x0 + cellW / 3, y0 + cellH / 4);
        b.vx = static_cast<float>(i % 5) - 2.0f;
        b.vy = static_cast<float>(i % 3) - 1.0f;
        r.blobs.push_back(b);
    }
    return r;
}

RenderSettings LabelSettings() {
    RenderSettings s = test::LabelsOnly();
    s.showDimensions = true;
    s.showArea = true;
    s.labelBackground = kLabelBackgroundSolid;
    s.leaderLine = true;
    s.labelOffsetX = 10.0f;
    s.labelOffsetY = -10.0f;
    return s;
}

void BM_DrawLabels(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    test::OwnedFrame frame = test::MakeTestScene(width, height, 0);
    const DetectionResult blobs = GridBlobs(width, height);
    const RenderSettings settings = LabelSettings();
    for (auto _ : state) {
        DrawLabels(frame.view, blobs, settings);
        benchmark::DoNotOptimize(frame.pixels.data());
    }
    state.counters["labels/s"] = benchmark::Counter(static_cast<double>(kBlobCount),
                                                    benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_DrawLabels)
    ->Args({1280, 720})
    ->Args({1920, 1080})
    ->Args({3840, 2160})
    ->Unit(benchmark::kMicrosecond);

void BM_BuildLabelText(benchmark::State& state) {
    const DetectionResult blobs = GridBlobs(1920, 1080);
    RenderSettings settings = LabelSettings();
    settings.labelFormat = static_cast<std::int32_t>(state.range(0));
    char text[kLabelTextCapacity];
    for (auto _ : state) {
        for (const Blob& b : blobs.blobs) {
            BuildLabelText(text, sizeof text, b, settings, 1920, 1080);
            benchmark::DoNotOptimize(text);
        }
    }
    state.counters["labels/s"] = benchmark::Counter(static_cast<double>(kBlobCount),
                                                    benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_BuildLabelText)
    ->DenseRange(kLabelFormatPlain, kLabelFormatMatrix)
    ->Unit(benchmark::kMicrosecond);

// Id and coordinates over a backing, data panel on, Avoid Overlaps.
RenderSettings CrowdSettings() {
    RenderSettings s = test::LabelsOnly();
    s.labelBackground = kLabelBackgroundSolid;
    s.dataPanel = true;
    s.avoidOverlaps = true;
    return s;
}

// 60 labels in rows of 10, or 512 (the most the layout is made for) in rows
// of 29 over the whole frame width.
void BM_LayoutLabels(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const DetectionResult crowd = test::ResultWith(test::CrowdedBlobs(count, count > 60 ? 29 : 10));
    const RenderSettings settings = CrowdSettings();
    for (auto _ : state) {
        benchmark::DoNotOptimize(LayoutLabelsAvoidingOverlaps(crowd, settings, 1920, 1080));
    }
    state.counters["labels/s"] = benchmark::Counter(static_cast<double>(count),
                                                    benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_LayoutLabels)->Arg(60)->Arg(512)->Unit(benchmark::kMicrosecond);

void BM_DrawLabelsAvoidingOverlaps(benchmark::State& state) {
    const int remembered = static_cast<int>(state.range(0));
    std::vector<std::vector<Blob>> earlier;
    for (int n = 0; n < remembered; ++n) earlier.push_back(test::CrowdedBlobs(60, 10, n));
    const DetectionResult crowd = test::ResultWith(test::CrowdedBlobs(60, 10, remembered));
    RenderSettings settings = CrowdSettings();
    settings.frameIndex = remembered;
    test::OwnedFrame frame = test::MakeTestScene(1920, 1080, 0);
    for (auto _ : state) {
        DrawLabels(frame.view, crowd, settings, earlier);
        benchmark::DoNotOptimize(frame.pixels.data());
    }
}
BENCHMARK(BM_DrawLabelsAvoidingOverlaps)
    ->Arg(0)
    ->Arg(kLabelMemoryFrames)
    ->Unit(benchmark::kMicrosecond);

void BM_DrawHudExtras(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    test::OwnedFrame frame = test::MakeTestScene(width, height, 0);
    const DetectionResult blobs = GridBlobs(width, height);
    RenderSettings settings;
    settings.trackIds = true;
    settings.velocityVectors = true;
    settings.dataPanel = true;
    settings.areaMeters = true;
    for (auto _ : state) {
        DrawHudExtras(frame.view, blobs, settings);
        benchmark::DoNotOptimize(frame.pixels.data());
    }
}
BENCHMARK(BM_DrawHudExtras)
    ->Args({1280, 720})
    ->Args({1920, 1080})
    ->Args({3840, 2160})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vantrel
