// OpenCV equivalents of the Vantrel stages on the same data, built into
// vantrel_bench when OpenCV is installed (a development-only dependency: the
// effect never links it). Single-threaded (cv::setNumThreads(1)) like the
// plug-in, which renders each frame on one thread while the host runs
// frames in parallel; BM_CvPipelineThreaded shows OpenCV with its own
// thread pool for comparison. OpenCV keeps its run-time SIMD dispatch.
//
// Pairs with bench/perf_bench.cpp (tools/perf_table.py lines them up):
//   cv::resize INTER_AREA            DownsampleToCells
//   cv::cvtColor to grey             cell values, Luma Bright
//   cv::blur (replicated border)     BoxBlurCells
//   cv::threshold                    the cut (part of BuildDetectionMaps)
//   connectedComponentsWithStats 4   LabelRegions / DetectBlobs
//   rectangle / circle / line AA     boxes, Ring markers, connection lines
//   the assembled pipeline           the whole smart render at default settings
#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cstring>
#include <vector>

#include "bench/bench_blobs.h"
#include "detect/detection_maps.h"
#include "tests/support/perf_scene.h"

namespace vantrel {
namespace {

void FrameSizesWith(benchmark::internal::Benchmark* b, std::initializer_list<std::int64_t> values) {
    for (std::int64_t v : values) {
        b->Args({1280, 720, v})->Args({1920, 1080, v})->Args({3840, 2160, v});
    }
}

void FrameSizes(benchmark::internal::Benchmark* b) {
    b->Args({1280, 720})->Args({1920, 1080})->Args({3840, 2160});
}

void PixelRate(benchmark::State& state, int width, int height) {
    state.counters["Mpx/s"] = benchmark::Counter(static_cast<double>(width) * height * 1e-6,
                                                 benchmark::Counter::kIsIterationInvariantRate);
}

cv::Mat Wrap(test::OwnedFrame& frame) {
    return cv::Mat(frame.view.height, frame.view.width, CV_8UC4, frame.view.data,
                   static_cast<std::size_t>(frame.view.rowBytes));
}

std::int32_t MapSize(std::int32_t pixels, std::int32_t scale) {
    return (pixels + scale - 1) / scale;
}

void BM_CvResizeArea(benchmark::State& state) {
    cv::setNumThreads(1);
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    const int scale = static_cast<int>(state.range(2));
    test::OwnedFrame frame = test::MakePerfScene(width, height);
    const cv::Mat in = Wrap(frame);
    cv::Mat out;
    for (auto _ : state) {
        cv::resize(in, out, cv::Size(MapSize(width, scale), MapSize(height, scale)), 0, 0,
                   cv::INTER_AREA);
        benchmark::DoNotOptimize(out.data);
    }
    PixelRate(state, width, height);
}
BENCHMARK(BM_CvResizeArea)
    ->ArgNames({"w", "h", "scale"})
    ->Apply([](benchmark::internal::Benchmark* b) {
        FrameSizesWith(b, {1, 3});
    })
    ->Unit(benchmark::kMicrosecond);

// The Standard-quality cell grid (4 bytes per cell) as OpenCV sees it.
cv::Mat StandardCells(int width, int height) {
    test::OwnedFrame frame = test::MakePerfScene(width, height);
    const cv::Mat in = Wrap(frame);
    cv::Mat cells;
    cv::resize(in, cells, cv::Size(MapSize(width, 3), MapSize(height, 3)), 0, 0, cv::INTER_AREA);
    return cells;
}

void BM_CvCvtColorGrey(benchmark::State& state) {
    cv::setNumThreads(1);
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    const cv::Mat cells = StandardCells(width, height);
    cv::Mat grey;
    for (auto _ : state) {
        cv::cvtColor(cells, grey, cv::COLOR_BGRA2GRAY);
        benchmark::DoNotOptimize(grey.data);
    }
    PixelRate(state, width, height);
}
BENCHMARK(BM_CvCvtColorGrey)->Apply(FrameSizes)->Unit(benchmark::kMicrosecond);

void BM_CvBlur(benchmark::State& state) {
    cv::setNumThreads(1);
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    const int radius = static_cast<int>(state.range(2));
    cv::Mat grey;
    cv::cvtColor(StandardCells(width, height), grey, cv::COLOR_BGRA2GRAY);
    cv::Mat out;
    for (auto _ : state) {
        cv::blur(grey, out, cv::Size(2 * radius + 1, 2 * radius + 1), cv::Point(-1, -1),
                 cv::BORDER_REPLICATE);
        benchmark::DoNotOptimize(out.data);
    }
    PixelRate(state, width, height);
}
BENCHMARK(BM_CvBlur)
    ->ArgNames({"w", "h", "radius"})
    ->Apply([](benchmark::internal::Benchmark* b) {
        FrameSizesWith(b, {1, 5, 10});
    })
    ->Unit(benchmark::kMicrosecond);

void BM_CvThreshold(benchmark::State& state) {
    cv::setNumThreads(1);
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    cv::Mat grey;
    cv::cvtColor(StandardCells(width, height), grey, cv::COLOR_BGRA2GRAY);
    cv::Mat mask;
    for (auto _ : state) {
        cv::threshold(grey, mask, 126, 1, cv::THRESH_BINARY);
        benchmark::DoNotOptimize(mask.data);
    }
    PixelRate(state, width, height);
}
BENCHMARK(BM_CvThreshold)->Apply(FrameSizes)->Unit(benchmark::kMicrosecond);

// The very mask DetectBlobs labels at a quality (0 Extreme, 2 Standard).
void BM_CvConnectedComponents(benchmark::State& state) {
    cv::setNumThreads(1);
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    RenderSettings settings;
    settings.detectionQuality = static_cast<std::int32_t>(state.range(2));
    DetectionMaps maps =
        BuildDetectionMaps(test::MakePerfScene(width, height).view, nullptr, settings);
    const cv::Mat mask(maps.mapHeight, maps.mapWidth, CV_8UC1, maps.cellMask.data());
    cv::Mat labels, stats, centroids;
    int count = 0;
    for (auto _ : state) {
        count = cv::connectedComponentsWithStats(mask, labels, stats, centroids, 4, CV_32S);
        benchmark::DoNotOptimize(labels.data);
    }
    state.counters["regions"] = count - 1;
    PixelRate(state, width, height);
}
BENCHMARK(BM_CvConnectedComponents)
    ->ArgNames({"w", "h", "quality"})
    ->Apply([](benchmark::internal::Benchmark* b) {
        FrameSizesWith(b, {0, 2});
    })
    ->Unit(benchmark::kMicrosecond);

// ---- Drawing: the same geometry as BM_Boxes64, BM_Rings64, BM_Lines200 ----------

const cv::Scalar kWhite(255, 255, 255, 255);

void BM_CvBoxes64(benchmark::State& state) {
    cv::setNumThreads(1);
    test::OwnedFrame frame = test::MakePerfScene(1920, 1080);
    cv::Mat image = Wrap(frame);
    const DetectionResult blobs = bench::GridBlobs(1920, 1080, 8, 8);
    const int thickness = static_cast<int>(state.range(0));
    for (auto _ : state) {
        for (const Blob& b : blobs.blobs) {
            cv::rectangle(image, cv::Point(b.x0, b.y0), cv::Point(b.x1 - 1, b.y1 - 1), kWhite,
                          thickness, cv::LINE_AA);
        }
        benchmark::DoNotOptimize(image.data);
    }
}
BENCHMARK(BM_CvBoxes64)->ArgName("thickness")->Arg(1)->Arg(3)->Unit(benchmark::kMicrosecond);

void BM_CvRings64(benchmark::State& state) {
    cv::setNumThreads(1);
    test::OwnedFrame frame = test::MakePerfScene(1920, 1080);
    cv::Mat image = Wrap(frame);
    const DetectionResult blobs = bench::GridBlobs(1920, 1080, 8, 8);
    const int thickness = static_cast<int>(state.range(0));
    for (auto _ : state) {
        for (const Blob& b : blobs.blobs) {
            // Sub-pixel centre (4 fraction bits), radius 12: a marker of size 24.
            cv::circle(image,
                       cv::Point(static_cast<int>(b.cx * 16.0f), static_cast<int>(b.cy * 16.0f)),
                       12 * 16, kWhite, thickness, cv::LINE_AA, 4);
        }
        benchmark::DoNotOptimize(image.data);
    }
}
BENCHMARK(BM_CvRings64)->ArgName("thickness")->Arg(1)->Arg(3)->Unit(benchmark::kMicrosecond);

void BM_CvLines200(benchmark::State& state) {
    cv::setNumThreads(1);
    test::OwnedFrame frame = test::MakePerfScene(1920, 1080);
    cv::Mat image = Wrap(frame);
    const std::vector<PointF> points = bench::LineChainPoints();
    const int thickness = static_cast<int>(state.range(0));
    std::vector<cv::Point> fixed;
    for (const PointF& p : points) {
        fixed.emplace_back(static_cast<int>(p.x * 16.0f), static_cast<int>(p.y * 16.0f));
    }
    for (auto _ : state) {
        for (std::size_t i = 1; i < fixed.size(); ++i) {
            cv::line(image, fixed[i - 1], fixed[i], kWhite, thickness, cv::LINE_AA, 4);
        }
        benchmark::DoNotOptimize(image.data);
    }
}
BENCHMARK(BM_CvLines200)->ArgName("thickness")->Arg(1)->Arg(3)->Unit(benchmark::kMicrosecond);

// Full Mesh for 64 blobs: the 2016 centre-to-centre lines DrawConnections64
// draws at the default thickness of 1 on 1080p, as LINE_AA lines with 4
// fraction bits.
void BM_CvFullMesh64(benchmark::State& state) {
    cv::setNumThreads(1);
    test::OwnedFrame frame = test::MakePerfScene(1920, 1080);
    cv::Mat image = Wrap(frame);
    const DetectionResult blobs = bench::GridBlobs(1920, 1080, 8, 8);
    std::vector<cv::Point> centres;
    for (const Blob& b : blobs.blobs) {
        centres.emplace_back(static_cast<int>(b.cx * 16.0f), static_cast<int>(b.cy * 16.0f));
    }
    for (auto _ : state) {
        for (std::size_t i = 0; i < centres.size(); ++i) {
            for (std::size_t j = i + 1; j < centres.size(); ++j) {
                cv::line(image, centres[i], centres[j], kWhite, 1, cv::LINE_AA, 4);
            }
        }
        benchmark::DoNotOptimize(image.data);
    }
}
BENCHMARK(BM_CvFullMesh64)->Unit(benchmark::kMicrosecond);

// ---- The assembled pipeline ---------------------------------------------------------

// What the smart render does at default settings, in OpenCV: copy the input
// into the output, Standard-quality cells (INTER_AREA), grey, threshold at
// 50 %, 4-connected components with statistics, then one antialiased
// 2-pixel box per component of at least 16 pixels (at most 64, largest first).
void RunCvPipeline(const cv::Mat& input, cv::Mat& output, cv::Mat& cells, cv::Mat& grey,
                   cv::Mat& mask, cv::Mat& labels, cv::Mat& stats, cv::Mat& centroids,
                   std::vector<int>& order) {
    input.copyTo(output);
    cv::resize(input, cells, cv::Size(MapSize(input.cols, 3), MapSize(input.rows, 3)), 0, 0,
               cv::INTER_AREA);
    cv::cvtColor(cells, grey, cv::COLOR_BGRA2GRAY);
    cv::threshold(grey, mask, 126, 1, cv::THRESH_BINARY);
    const int count = cv::connectedComponentsWithStats(mask, labels, stats, centroids, 4, CV_32S);
    order.clear();
    for (int i = 1; i < count; ++i) {
        if (stats.at<int>(i, cv::CC_STAT_AREA) * 9 >= 16) order.push_back(i);
    }
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return stats.at<int>(a, cv::CC_STAT_AREA) > stats.at<int>(b, cv::CC_STAT_AREA);
    });
    if (order.size() > 64) order.resize(64);
    for (int i : order) {
        const int x = stats.at<int>(i, cv::CC_STAT_LEFT) * 3;
        const int y = stats.at<int>(i, cv::CC_STAT_TOP) * 3;
        const int w = stats.at<int>(i, cv::CC_STAT_WIDTH) * 3;
        const int h = stats.at<int>(i, cv::CC_STAT_HEIGHT) * 3;
        cv::rectangle(output, cv::Rect(x, y, w, h), kWhite, 2, cv::LINE_AA);
    }
}

void CvPipeline(benchmark::State& state, int threads) {
    cv::setNumThreads(threads);
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    test::OwnedFrame frame = test::MakePerfScene(width, height);
    const cv::Mat input = Wrap(frame);
    cv::Mat output(height, width, CV_8UC4), cells, grey, mask, labels, stats, centroids;
    std::vector<int> order;
    for (auto _ : state) {
        RunCvPipeline(input, output, cells, grey, mask, labels, stats, centroids, order);
        benchmark::DoNotOptimize(output.data);
    }
    state.counters["blobs"] = static_cast<double>(order.size());
    PixelRate(state, width, height);
    cv::setNumThreads(1);
}

void BM_CvPipeline(benchmark::State& state) {
    CvPipeline(state, 1);
}
void BM_CvPipelineThreaded(benchmark::State& state) {
    CvPipeline(state, -1);
}
BENCHMARK(BM_CvPipeline)->Apply(FrameSizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CvPipelineThreaded)->Apply(FrameSizes)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vantrel
