// Persistent tracking's cost per frame, beside the whole pipeline's: one
// StepTracks and ApplyTracks over 64 blobs moving a few pixels a frame on a
// 1080p frame (a warm cache: the state of the previous frame is at hand).
#include <benchmark/benchmark.h>

#include "bench/bench_blobs.h"
#include "detect/persistent_tracks.h"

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

}  // namespace
}  // namespace vantrel
