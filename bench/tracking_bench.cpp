// Persistent tracking's cost per frame, beside the whole pipeline's: one
// StepTracks and ApplyTracks over 64 blobs moving a few pixels a frame on a
// 1080p frame (a warm cache: the state of the previous frame is at hand).
#include <benchmark/benchmark.h>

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

// Smart render of frame 1 of a 1080p clip (60 blobs, Track IDs on) with the
// state of frame 0 cached: the sequential render's cost without tracking
// (mode 0), with Frame To Frame tracking (1) and with Persistent tracking (2).
void BM_SmartRenderTracking(benchmark::State& state) {
    const bool tracking = state.range(0) != 0;
    const bool persistent = state.range(0) == 2;
    hostside::Host host =
        hostside::MakeHost(hostside::LinkedPlugin(&EffectMain, &PluginDataEntryFunction));
    if (!hostside::StartPlugin(host).ok()) {
        state.SkipWithError("the plug-in did not start");
        return;
    }
    hostside::SetParamValue(host, kParamTrackIds, tracking ? 1 : 0);
    hostside::SetParamValue(host, kParamTrackMode,
                            (persistent ? kTrackPersistent : kTrackFrameToFrame) + 1);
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
    hostside::RenderFrame(host, job);  // frame 0: its state is cached
    job.currentTime = 1;
    for (auto _ : state) {
        const hostside::RenderOutcome r = hostside::RenderFrame(host, job);
        if (r.code != 0) {
            state.SkipWithError(r.message.c_str());
            break;
        }
        benchmark::DoNotOptimize(output.storage.data());
    }
}
BENCHMARK(BM_SmartRenderTracking)
    ->ArgNames({"mode"})
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vantrel
