// Fade In and Fade Out: how far a tracked blob's graphics have appeared, and
// the coasting boxes of lost tracks that are still fading away.
//
// Both are functions of the frame's persistent track state alone (its
// tracks' ages and misses), so a frame rendered on its own fades exactly as
// in a sequential render.
//
//   Fade In F: a track confirmed k frames ago (k = 0 on its confirmation
//   frame) is drawn at opacity (k + 1) / (F + 1) until that reaches 1. A
//   track first seen on the clip's first frame is shown at once (there was
//   nothing before it to appear from), as Birth Pop does.
//
//   Fade Out F: a lost track m frames unmatched (m = 1 on the first) keeps
//   a box at its coasting position, drawn at opacity 1 - m / (D + 1) with
//   D = min(F, Lost Frames), so the fade ends before the track does. A track
//   matched again takes its id and full opacity back.
//
// Memory: the list grows by the fading lost tracks. Cost: linear in tracks.
#pragma once

#include <vector>

#include "core/detection_result.h"
#include "core/render_settings.h"
#include "detect/persistent_tracks.h"

namespace vantrel {

// Opacity of a shown (confirmed, matched) track under Fade In.
float FadeInOpacity(const Track& track, const TrackFrame& state, const RenderSettings& settings);

// Opacity of a lost track under Fade Out; 0 when it is not drawn.
float FadeOutOpacity(const Track& track, const RenderSettings& settings);

// Sets the Fade In opacity of every blob of `shown` (the list ApplyTracks or
// BlobsOfState made from `state`) and appends a blob for every lost track
// still fading out (lost = 1, label -1, the track's coasting box and
// centroid). With Track IDs the list stays in id order; without, the lost
// blobs follow with the next list positions as ids.
void ApplyTrackFades(const TrackFrame& state, std::vector<Blob>& shown,
                     const RenderSettings& settings);

// The blobs an earlier frame showed: BlobsOfState with its fades.
std::vector<Blob> ShownBlobsOfState(const TrackFrame& state, const RenderSettings& settings);

}  // namespace vantrel
