// Frame-to-frame tracking: links the current blobs to the previous frame's.
//
// Algorithm: every pair of a current blob i and a previous blob j whose
// centroids lie within i's reach (1.5 times its box diagonal, at least 50
// pixels) is a candidate. Candidates are sorted by distance, then i, then j,
// and matched greedily, each blob at most once. Matched blobs get their
// centroid motion (vx, vy). With Track IDs a matched blob takes its previous
// blob's id and an unmatched one a new id above all previous ids and the
// newborn flag; each blob keeps its detection label (the label map's value
// for its cells, core/detection_result.h), so the map stays as detection
// left it, and the list is stably sorted by id. With Jitter Smoothing, matched boxes and centroids are
// moved toward the previous blob's by up to one half. The previous result is
// always a fresh detection of the previous frame, so nothing accumulates.
//
// Memory: one candidate (12 bytes) per admissible pair, at most current x
// previous (512 x 512 at the Max Blob Count limit), plus a byte or an int32
// per blob. Cost: O(current x previous) distance tests and one sort of the
// candidates.
#pragma once

#include "core/render_settings.h"
#include "core/detection_result.h"

namespace vantrel {

// Updates ids, labels, boxes, centroids and motion fields of current in
// place; its label map is left as it is and still names every blob. Reads trackIds and
// jitterSmoothing; does nothing when both are off or either list is empty.
// Memory exhaustion propagates as std::bad_alloc.
void TrackBlobs(DetectionResult& current, const DetectionResult& previous,
                const RenderSettings& settings);

}  // namespace vantrel
