// DetectBlobs on 720p, 1080p and 4K frames of the realistic scene (60
// blobs), at Standard (scale 3) and Extreme (scale 1) quality, and the mask
// view on its result.
//
// Medians on the shared 15-core build machine (one core; docs/performance.md
// has the full table):
//   DetectBlobs   1920 x 1080  Standard  1.1 ms   Extreme   4.6 ms
//                 3840 x 2160  Standard  5.4 ms   Extreme  26 ms
//   RenderMaskView 3840 x 2160 Standard  8 ms     Extreme  11 ms
//   DetectMode    1920 x 1080  Standard  Luma Bright 0.59 ms, Background 0.68 ms (1.15x)
//                              Extreme   Luma Bright 2.8 ms,  Background 3.8 ms  (1.35x)
//   LearnBackground 1920 x 1080 Standard 0.50 ms  Extreme   2.5 ms
//   Background Model group, 1920 x 1080 (BM_LearnBackgroundRules,
//   BM_DetectBackgroundRules; medians of 5):
//     learn   Luma Average 0.28 ms, Colour Statistics 1.4 ms, with Gain
//             Compensation and Ghost Removal 3.0 ms (Standard); Colour
//             Statistics 22 ms at Extreme
//     detect  Luma Average 0.41 ms, Colour Statistics 1.4 ms, with Gain
//             Compensation 1.9 ms (Standard); 11 ms at Extreme
//
// Blob Filters, one at a time on the 1080p scene (BM_DetectBlobFilters,
// medians of 9; Standard figures vary by about 0.3 ms between runs on the
// shared machine, so read them as rough):
//                        Standard   Extreme
//   none                 1.0 ms     3.4 ms
//   Ignore Edge Blobs    +0         +0
//   Area Units Percent   +0         +0
//   shape filters        +0.1..0.4  +1.2 ms  (one measuring pass over the labels)
//   Merge Distance 20    +0         +0       (60 blobs; the sweep is per region)
//   Hysteresis 10        +0.4       +1.5 ms  (second cut, strong-cell scan)
//   ROI 10..90 %         -0.2       -0.6 ms  (fewer cells to label)
//   Centroid Weighted    +0.4       +1.1 ms  (one weighting pass over the labels)
// Hysteresis 20 on this scene costs far more (Extreme 21 ms): its lenient
// cut of 30 % reaches the background's noise, which then labels as some
// 60 000 regions; the cost follows the lenient mask's region count.
#include <benchmark/benchmark.h>

#include <algorithm>

#include "detect/background_model.h"
#include "detect/detect_blobs.h"
#include "detect/mask_view.h"
#include "tests/support/perf_scene.h"

namespace vantrel {
namespace {

void BM_DetectBlobs(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    const test::OwnedFrame frame = test::MakePerfScene(width, height);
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
    ->ArgNames({"w", "h", "quality"})
    ->Args({1280, 720, kQualityStandard})
    ->Args({1920, 1080, kQualityStandard})
    ->Args({3840, 2160, kQualityStandard})
    ->Args({1280, 720, kQualityExtreme})
    ->Args({1920, 1080, kQualityExtreme})
    ->Args({3840, 2160, kQualityExtreme})
    ->Unit(benchmark::kMillisecond);

// One Blob Filters control at a time, away from its default, on the 1080p
// scene: the cost of each filter is its time minus the "none" row's.
enum BenchFilter : std::int64_t {
    kFilterNone,
    kFilterEdge,
    kFilterPercentAreas,
    kFilterShape,
    kFilterMerge,
    kFilterHysteresis,
    kFilterRoi,
    kFilterWeighted,
};

void SetFilter(std::int64_t filter, RenderSettings& s) {
    switch (filter) {
        case kFilterEdge:
            s.ignoreEdgeBlobs = true;
            break;
        case kFilterPercentAreas:
            s.areaUnits = kAreaUnitsPercent;
            s.minBlobArea = 0.001f;
            break;
        case kFilterShape:
            s.minCircularity = 0.3f;
            s.maxElongation = 4.0f;
            s.minFill = 30.0f;
            break;
        case kFilterMerge:
            s.mergeDistance = 20.0f;
            break;
        case kFilterHysteresis:
            s.hysteresis = 10.0f;
            break;
        case kFilterRoi:
            s.roiLeft = 10.0f;
            s.roiTop = 10.0f;
            s.roiRight = 90.0f;
            s.roiBottom = 90.0f;
            break;
        case kFilterWeighted:
            s.centroid = kCentroidWeighted;
            break;
        default:
            break;
    }
}

void BM_DetectBlobFilters(benchmark::State& state) {
    const test::OwnedFrame frame = test::MakePerfScene(1920, 1080);
    RenderSettings settings;
    settings.detectionQuality = static_cast<std::int32_t>(state.range(1));
    SetFilter(state.range(0), settings);
    DetectionResult result;
    for (auto _ : state) {
        DetectBlobs(frame.view, nullptr, settings, result);
        benchmark::DoNotOptimize(result.labelMap.data());
    }
    state.counters["blobs"] = static_cast<double>(result.blobs.size());
}
// Arguments: BenchFilter, Detection Quality index.
BENCHMARK(BM_DetectBlobFilters)
    ->ArgNames({"filter", "quality"})
    ->ArgsProduct({{kFilterNone, kFilterEdge, kFilterPercentAreas, kFilterShape, kFilterMerge,
                    kFilterHysteresis, kFilterRoi, kFilterWeighted},
                   {kQualityStandard, kQualityExtreme}})
    ->Unit(benchmark::kMillisecond);

// Background mode against Luma Bright on the same frame: the model is a
// black plate, so both find the same cells and only the cell values differ.
// Arguments: width, height, Detection Quality, Detection Mode.
void BM_DetectMode(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    const test::OwnedFrame frame = test::MakePerfScene(width, height);
    RenderSettings settings;
    settings.detectionQuality = static_cast<std::int32_t>(state.range(2));
    settings.detectionMode = static_cast<std::int32_t>(state.range(3));
    const test::OwnedFrame black = test::MakeFrame(width, height);
    const BackgroundModel model = PlateBackground(black.view, width, height, settings);
    DetectionResult result;
    for (auto _ : state) {
        DetectBlobs(frame.view, nullptr, settings, result, &model);
        benchmark::DoNotOptimize(result.labelMap.data());
    }
    state.counters["blobs"] = static_cast<double>(result.blobs.size());
}
BENCHMARK(BM_DetectMode)
    ->ArgNames({"w", "h", "quality", "mode"})
    ->Args({1920, 1080, kQualityStandard, kModeLumaBright})
    ->Args({1920, 1080, kQualityStandard, kModeBackground})
    ->Args({1920, 1080, kQualityExtreme, kModeLumaBright})
    ->Args({1920, 1080, kQualityExtreme, kModeBackground})
    ->Unit(benchmark::kMillisecond);

// One frame learned into the model (the forward pass's cost per frame).
void BM_LearnBackground(benchmark::State& state) {
    const test::OwnedFrame frame = test::MakePerfScene(1920, 1080);
    RenderSettings settings;
    settings.detectionQuality = static_cast<std::int32_t>(state.range(0));
    BackgroundModel model = LearnBackground({}, frame.view, settings);
    for (auto _ : state) {
        model = LearnBackground(model, frame.view, settings);
        benchmark::DoNotOptimize(model.luma.data());
    }
}
BENCHMARK(BM_LearnBackground)
    ->ArgNames({"quality"})
    ->Arg(kQualityStandard)
    ->Arg(kQualityExtreme)
    ->Unit(benchmark::kMillisecond);

// The Background Model group's costs at 1080p: one frame learned and one
// detected. Arguments: Detection Quality, then rules as bits (1 Colour
// Statistics, 2 Gain Compensation, 4 Ghost Removal).
RenderSettings BackgroundRules(std::int64_t quality, std::int64_t rules) {
    RenderSettings settings;
    settings.detectionMode = kModeBackground;
    settings.detectionQuality = static_cast<std::int32_t>(quality);
    settings.backgroundModel = (rules & 1) != 0 ? kModelColourStatistics : kModelLumaAverage;
    settings.gainCompensation = (rules & 2) != 0;
    settings.ghostRemoval = (rules & 4) != 0;
    return settings;
}

void BM_LearnBackgroundRules(benchmark::State& state) {
    const test::OwnedFrame frame = test::MakePerfScene(1920, 1080);
    const RenderSettings settings = BackgroundRules(state.range(0), state.range(1));
    BackgroundModel model = LearnBackground({}, frame.view, settings);
    for (auto _ : state) {
        model = LearnBackground(model, frame.view, settings);
        benchmark::DoNotOptimize(model.luma.data());
    }
}
BENCHMARK(BM_LearnBackgroundRules)
    ->ArgNames({"quality", "rules"})
    ->Args({kQualityStandard, 0})
    ->Args({kQualityStandard, 1})
    ->Args({kQualityStandard, 7})
    ->Args({kQualityExtreme, 1})
    ->Unit(benchmark::kMillisecond);

void BM_DetectBackgroundRules(benchmark::State& state) {
    const test::OwnedFrame frame = test::MakePerfScene(1920, 1080);
    const test::OwnedFrame next = test::MakePerfScene(1920, 1080, 1);
    const RenderSettings settings = BackgroundRules(state.range(0), state.range(1));
    const BackgroundModel model = LearnBackground({}, frame.view, settings);
    DetectionResult result;
    for (auto _ : state) {
        DetectBlobs(next.view, nullptr, settings, result, &model);
        benchmark::DoNotOptimize(result.labelMap.data());
    }
}
BENCHMARK(BM_DetectBackgroundRules)
    ->ArgNames({"quality", "rules"})
    ->Args({kQualityStandard, 0})
    ->Args({kQualityStandard, 1})
    ->Args({kQualityStandard, 3})
    ->Args({kQualityExtreme, 3})
    ->Unit(benchmark::kMillisecond);

void BM_RenderMaskView(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    test::OwnedFrame frame = test::MakePerfScene(width, height);
    RenderSettings settings;
    settings.detectionQuality = static_cast<std::int32_t>(state.range(2));
    DetectionResult result;
    DetectBlobs(frame.view, nullptr, settings, result);
    for (auto _ : state) {
        RenderMaskView(result, frame.view);
        benchmark::DoNotOptimize(frame.pixels.data());
    }
}
BENCHMARK(BM_RenderMaskView)
    ->Args({3840, 2160, kQualityStandard})
    ->Args({3840, 2160, kQualityExtreme})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vantrel
