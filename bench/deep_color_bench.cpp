// Deep-colour bridge: conversion of a host frame to the 8-bit working copy
// and the write-back of changed pixels, at 720p, 1080p and 4K, for 16-bit
// and float frames.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "hostside/owned_world.h"
#include "plugin/deep_color.h"

namespace vantrel {
namespace {

struct DeepFrame {
    std::vector<std::uint8_t> bytes;
    PF_EffectWorld world{};
};

DeepFrame MakeDeepFrame(int width, int height, PF_PixelFormat format) {
    DeepFrame f;
    const int bpp = BytesPerPixel(format);
    f.bytes.resize(static_cast<std::size_t>(width) * height * bpp);
    for (std::size_t i = 0; i < f.bytes.size(); ++i)
        f.bytes[i] = static_cast<std::uint8_t>(i * 37 >> 3);
    if (format == PF_PixelFormat_ARGB128) {  // keep floats finite and in range
        for (std::size_t i = 0; i + 4 <= f.bytes.size(); i += 4) {
            const float v = static_cast<float>(i % 1000) / 999.0f;
            std::memcpy(f.bytes.data() + i, &v, 4);
        }
    }
    f.world = hostside::WorldOver(f.bytes.data(), width, height, width * bpp);
    return f;
}

void BM_ConvertToWorking8(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    const auto format = static_cast<PF_PixelFormat>(state.range(2));
    const DeepFrame frame = MakeDeepFrame(width, height, format);
    std::vector<std::uint8_t> storage;
    FrameBuffer view;
    for (auto _ : state) {
        ConvertToWorking8(&frame.world, format, width, height, storage, view);
        benchmark::DoNotOptimize(storage.data());
    }
    state.counters["ns/px"] = benchmark::Counter(
        static_cast<double>(width) * height,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// A tenth of the pixels changed, as a typical HUD changes them.
void BM_WriteBackChanged(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    const auto format = static_cast<PF_PixelFormat>(state.range(2));
    DeepFrame frame = MakeDeepFrame(width, height, format);
    std::vector<std::uint8_t> working;
    FrameBuffer view;
    ConvertToWorking8(&frame.world, format, width, height, working, view);
    const std::vector<std::uint8_t> snapshot = working;
    for (std::size_t i = 0; i < working.size(); i += 40) working[i] ^= 0xFF;
    for (auto _ : state) {
        WriteBackChanged(view, snapshot, &frame.world, format);
        benchmark::DoNotOptimize(frame.bytes.data());
    }
    state.counters["ns/px"] = benchmark::Counter(
        static_cast<double>(width) * height,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The deep path's first pass: the input copied into the output, converted
// and snapshotted (StartDeepFrame), with the plug-in's pool as in a render
// sequence (the blocks are reused from the second iteration on).
void BM_StartDeepFrame(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    const auto format = static_cast<PF_PixelFormat>(state.range(2));
    const DeepFrame input = MakeDeepFrame(width, height, format);
    DeepFrame output = MakeDeepFrame(width, height, format);
    WorkBufferPool pool;
    for (auto _ : state) {
        DeepWorkingFrame frame = StartDeepFrame(input.world, output.world, format, &pool);
        benchmark::DoNotOptimize(frame.view.data);
    }
    state.counters["ns/px"] = benchmark::Counter(
        static_cast<double>(width) * height,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void Sizes(benchmark::internal::Benchmark* b) {
    for (const long format : {long{PF_PixelFormat_ARGB64}, long{PF_PixelFormat_ARGB128}}) {
        b->Args({1280, 720, format})->Args({1920, 1080, format})->Args({3840, 2160, format});
    }
    b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_ConvertToWorking8)->Apply(Sizes);
BENCHMARK(BM_WriteBackChanged)->Apply(Sizes);
BENCHMARK(BM_StartDeepFrame)->Apply(Sizes);

}  // namespace
}  // namespace vantrel
