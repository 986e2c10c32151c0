// Persistent tracking's cost per frame, beside the whole pipeline's: one
// StepTracks and ApplyTracks over 64 blobs moving a few pixels a frame on a
// 1080p frame (a warm cache: the state of the previous frame is at hand).
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/bench_blobs.h"
#include "detect/persistent_tracks.h"
#include "hostside/host.h"
#include "hostside/owned_world.h"
#include "params/param_index.h"
#include "plugin/effect_main.h"
#include "tests/support/perf_scene.h"

namespace vantrel {
namespace {

void BM_PersistentTrackStep(benchmark::State& state) {
    const int blobs = static_cast<int>(state.range(0));
    const int columns = 8;
    const int rows = (blobs + columns - 1) / columns;
    DetectionResult a = bench::GridBlobs(1920, 1080, columns, rows);
    DetectionResult b = a;
    for (Blob& blob : b.blobs) {  // the next frame: everything moved a little
        blob.cx += 3.0f;
        blob.cy += 1.5f;
        blob.x0 += 3;
        blob.x1 += 3;
    }
    const TrackerSettings settings;
    const TrackFrame first = StepTracks(TrackFrame{}, a.blobs, 1920, 1080, settings);
    const bool apply = state.range(1) != 0;
    DetectionResult shown = b;
    for (auto _ : state) {
        TrackFrame next = StepTracks(first, b.blobs, 1920, 1080, settings);
        if (apply) {
            // The label map is renamed in place; the blob list is restored
            // first (its cost is a copy of 64 records).
            shown.blobs = b.blobs;
            ApplyTracks(next, shown);
        }
        benchmark::DoNotOptimize(next.tracks.data());
    }
}
BENCHMARK(BM_PersistentTrackStep)
    ->ArgNames({"blobs", "apply"})
    ->Args({64, 0})
    ->Args({64, 1})
    ->Args({512, 0})
    ->Unit(benchmark::kMicrosecond);

// ---------------------------------------------------------------- in the plug-in

// Our host with the plug-in linked in, started; false (the benchmark marked
// skipped) when it does not start.
bool StartLinkedHost(benchmark::State& state, hostside::Host& host) {
    host = hostside::MakeHost(hostside::LinkedPlugin(&EffectMain, &PluginDataEntryFunction));
    if (hostside::StartPlugin(host).ok()) return true;
    state.SkipWithError("the plug-in did not start");
    return false;
}

// Times the render of `job` into `output`.
void TimeRenders(benchmark::State& state, const hostside::Host& host,
                 const hostside::RenderJob& job, hostside::OwnedWorld& output) {
    for (auto _ : state) {
        const hostside::RenderOutcome r = hostside::RenderFrame(host, job);
        if (r.code != 0) {
            state.SkipWithError(r.message.c_str());
            break;
        }
        benchmark::DoNotOptimize(output.storage.data());
    }
}

// Times the render of frame 1 of a two-frame 1080p clip (the perf scene)
// after one render of frame 0, so that what frame 1 goes on from (its
// tracks, a learned model) is cached.
void TimeSecondFrame(benchmark::State& state, const hostside::Host& host) {
    const hostside::OwnedWorld first =
        hostside::WorldFromFrame(test::MakePerfScene(1920, 1080, 0).view, PF_PixelFormat_ARGB32);
    const hostside::OwnedWorld second =
        hostside::WorldFromFrame(test::MakePerfScene(1920, 1080, 1).view, PF_PixelFormat_ARGB32);
    hostside::OwnedWorld output = hostside::MakeWorld(1920, 1080, PF_PixelFormat_ARGB32);
    hostside::RenderJob job;
    job.timeScale = 24;
    job.frames = [&](std::int32_t time) -> const PF_EffectWorld* {
        return time == 0 ? &first.world : time == 1 ? &second.world : nullptr;
    };
    job.output = &output.world;
    hostside::RenderFrame(host, job);
    job.currentTime = 1;
    TimeRenders(state, host, job, output);
}

// Smart render of frame 1 of a 1080p clip (60 blobs, Track IDs on) with the
// state of frame 0 cached: the sequential render's cost without tracking
// (mode 0), with Frame To Frame tracking (1) and with Persistent tracking (2).
void BM_SmartRenderTracking(benchmark::State& state) {
    const bool tracking = state.range(0) != 0;
    const bool persistent = state.range(0) == 2;
    hostside::Host host;
    if (!StartLinkedHost(state, host)) return;
    hostside::SetParamValue(host, kParamTrackIds, tracking ? 1 : 0);
    hostside::SetParamValue(host, kParamTrackMode,
                            (persistent ? kTrackPersistent : kTrackFrameToFrame) + 1);
    TimeSecondFrame(state, host);
}
BENCHMARK(BM_SmartRenderTracking)
    ->ArgNames({"mode"})
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMicrosecond);

// Smart render of frame 1 of a 1080p clip in Luma Bright (mode 0) and in
// Background mode with a learned model (mode 12), frame 0's model cached:
// a sequential render's cost per frame, the model's learning included.
void BM_SmartRenderBackground(benchmark::State& state) {
    hostside::Host host;
    if (!StartLinkedHost(state, host)) return;
    hostside::SetParamValue(host, kParamDetectionMode, static_cast<double>(state.range(0) + 1));
    TimeSecondFrame(state, host);
}
BENCHMARK(BM_SmartRenderBackground)
    ->ArgNames({"mode"})
    ->Arg(kModeLumaBright)
    ->Arg(kModeBackground)
    ->Unit(benchmark::kMicrosecond);

// Smart render of frame 24 of a 1080p clip (60 moving blobs, Track IDs,
// Persistent, labels with ids and coordinates) with the states of frames
// 0..23 cached: plain (look 0); with 30-frame trails, Fade In and Fade Out
// and Color By Track (1); and with Avoid Overlaps on as well (2). The
// difference to look 0 is what the window of earlier states costs.
void BM_SmartRenderTrackLooks(benchmark::State& state) {
    constexpr int kFrame = 24;
    const int look = static_cast<int>(state.range(0));
    hostside::Host host;
    if (!StartLinkedHost(state, host)) return;
    hostside::SetParamValue(host, kParamTrackIds, 1);
    hostside::SetParamValue(host, kParamTrackMode, kTrackPersistent + 1);
    hostside::SetParamValue(host, kParamEnableLabels, 1);
    if (look >= 1) {
        hostside::SetParamValue(host, kParamEnableTrails, 1);
        hostside::SetParamValue(host, kParamTrailLength, 30);
        hostside::SetParamValue(host, kParamFadeIn, 5);
        hostside::SetParamValue(host, kParamFadeOut, 5);
        hostside::SetParamValue(host, kParamColorByTrack, kColorByTrackPalette + 1);
    }
    if (look >= 2) hostside::SetParamValue(host, kParamAvoidOverlaps, 1);
    std::vector<hostside::OwnedWorld> frames;
    for (int n = 0; n <= kFrame; ++n) {
        frames.push_back(hostside::WorldFromFrame(test::MakePerfScene(1920, 1080, n).view,
                                                  PF_PixelFormat_ARGB32));
    }
    hostside::OwnedWorld output = hostside::MakeWorld(1920, 1080, PF_PixelFormat_ARGB32);
    hostside::RenderJob job;
    job.timeScale = 24;
    job.frames = [&](std::int32_t time) -> const PF_EffectWorld* {
        return time >= 0 && time <= kFrame ? &frames[static_cast<std::size_t>(time)].world
                                           : nullptr;
    };
    job.output = &output.world;
    for (int n = 0; n < kFrame; ++n) {  // a sequential render caches every state
        job.currentTime = n;
        hostside::RenderFrame(host, job);
    }
    job.currentTime = kFrame;
    TimeRenders(state, host, job, output);
}
BENCHMARK(BM_SmartRenderTrackLooks)
    ->ArgNames({"look"})
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vantrel
