// Persistent tracking.
//
// Sections:
//   prediction and gating .......... Predict, Distance
//   clusters and assignment ........ MatchTracks
//   update, confirmation and loss .. NewTrack, Correct, Coast, CoastHonestly, StepTracks,
//                                    ConfirmedPredictions
//   drawing records ................ ShownTracks, BlobsOfState, BlobOfTrack, ApplyTracks
#include "detect/persistent_tracks.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numeric>

#include "core/numeric.h"
#include "detect/assignment.h"
#include "detect/union_find.h"

namespace vantrel {

namespace {

constexpr float kVelocityGain = 0.5f;  // share of a residual that goes into the velocity
constexpr float kSpeedGain = 0.5f;     // share of a step's length that goes into the speed
// Honest Coasting: the share of its velocity a lost track keeps per unseen
// frame, so that ten frames lost carry it at most four steps on.
constexpr float kCoastDamping = 0.8f;

// Rounds a filtered box edge half away from zero, limited to the int32 range.
std::int32_t RoundEdge(float v) {
    return RoundToInt32(v);
}

// ---------------------------------------------------------------- prediction and gating

struct Predicted {
    float cx = 0.0f;  // frame pixels
    float cy = 0.0f;
    float dx = 0.0f;  // the shift applied to the box
    float dy = 0.0f;
    float gate = 0.0f;  // largest admissible distance to a blob, frame pixels
};

Predicted Predict(const Track& t, float gatePerStep, const TrackerSettings& settings) {
    Predicted p;
    if (settings.prediction == TrackPrediction::kConstantVelocity) {
        p.dx = t.vx;
        p.dy = t.vy;
    }
    p.cx = t.cx + p.dx;
    p.cy = t.cy + p.dy;
    // A lost track coasts on its prediction; its gate widens by half a step
    // per frame unseen, to twice the step at most, so that it can be found
    // again near its path but does not reach across the frame.
    p.gate = gatePerStep * std::min(1.0f + 0.5f * static_cast<float>(t.misses), 2.0f);
    if (t.status == TrackStatus::kTentative) {
        // A track not yet confirmed has no velocity to go by: its next
        // sighting must also lie within twice its own size, so that specks
        // of noise in nearby places do not chain into a track.
        const float w = t.right - t.left;
        const float h = t.bottom - t.top;
        p.gate = std::min(p.gate, 2.0f * std::sqrt(w * w + h * h));
    }
    return p;
}

float Distance(const Predicted& p, const Blob& b) {
    const float dx = b.cx - p.cx;
    const float dy = b.cy - p.cy;
    return std::sqrt(dx * dx + dy * dy);
}

// Appearance mismatch 0..1 of a track and a blob: the mean of their colour
// distance over its largest value and one less their area ratio.
float Mismatch(const Track& t, const Blob& b) {
    constexpr float kLargestColourDistance = 441.672943f;  // 255 sqrt 3
    const float dr = b.red - t.red;
    const float dg = b.green - t.green;
    const float db = b.blue - t.blue;
    const float colour =
        std::min(std::sqrt(dr * dr + dg * dg + db * db) / kLargestColourDistance, 1.0f);
    const float small = static_cast<float>(std::min(t.area, b.area));
    const float large = static_cast<float>(std::max(t.area, b.area));
    const float area = large > 0.0f ? 1.0f - small / large : 0.0f;
    return 0.5f * (colour + area);
}

// ---------------------------------------------------------------- clusters and assignment

struct Edge {
    std::int32_t track = 0;
    std::int32_t blob = 0;
    double cost = 0.0;  // distance, frame pixels
};

// Per track, the matched blob or -1: a minimum-cost assignment of every
// cluster of the gating graph.
std::vector<std::int32_t> MatchTracks(std::size_t trackCount, std::size_t blobCount,
                                      const std::vector<Edge>& edges) {
    std::vector<std::int32_t> trackToBlob(trackCount, -1);
    const std::int32_t nodes = static_cast<std::int32_t>(trackCount + blobCount);
    // Union-find over tracks (0..T-1) and blobs (T..T+B-1).
    std::vector<std::int32_t> parent(static_cast<std::size_t>(nodes));
    std::iota(parent.begin(), parent.end(), 0);
    for (const Edge& e : edges) {
        const std::int32_t a = UnionFindRoot(parent, e.track);
        const std::int32_t b =
            UnionFindRoot(parent, static_cast<std::int32_t>(trackCount) + e.blob);
        if (a != b) parent[static_cast<std::size_t>(std::max(a, b))] = std::min(a, b);
    }
    // Edges grouped by cluster root, in track then blob order inside each.
    std::vector<std::int32_t> order(edges.size());
    std::iota(order.begin(), order.end(), 0);
    std::vector<std::int32_t> clusterOf(edges.size());
    for (std::size_t i = 0; i < edges.size(); ++i)
        clusterOf[i] = UnionFindRoot(parent, edges[i].track);
    std::stable_sort(order.begin(), order.end(), [&](std::int32_t a, std::int32_t b) {
        return clusterOf[static_cast<std::size_t>(a)] < clusterOf[static_cast<std::size_t>(b)];
    });

    std::vector<std::int32_t> localTrack(trackCount, -1);
    std::vector<std::int32_t> localBlob(blobCount, -1);
    std::vector<std::int32_t> tracks;
    std::vector<std::int32_t> blobs;
    std::vector<double> costs;
    std::size_t begin = 0;
    while (begin < order.size()) {
        std::size_t end = begin;
        const std::int32_t cluster = clusterOf[static_cast<std::size_t>(order[begin])];
        tracks.clear();
        blobs.clear();
        while (end < order.size() && clusterOf[static_cast<std::size_t>(order[end])] == cluster) {
            const Edge& e = edges[static_cast<std::size_t>(order[end])];
            if (localTrack[static_cast<std::size_t>(e.track)] < 0) {
                localTrack[static_cast<std::size_t>(e.track)] =
                    static_cast<std::int32_t>(tracks.size());
                tracks.push_back(e.track);
            }
            if (localBlob[static_cast<std::size_t>(e.blob)] < 0) {
                localBlob[static_cast<std::size_t>(e.blob)] =
                    static_cast<std::int32_t>(blobs.size());
                blobs.push_back(e.blob);
            }
            ++end;
        }
        const std::int32_t rows = static_cast<std::int32_t>(tracks.size());
        const std::int32_t columns = static_cast<std::int32_t>(blobs.size());
        costs.assign(static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns),
                     kForbiddenCost);
        for (std::size_t k = begin; k < end; ++k) {
            const Edge& e = edges[static_cast<std::size_t>(order[k])];
            costs[static_cast<std::size_t>(localTrack[static_cast<std::size_t>(e.track)]) *
                      static_cast<std::size_t>(columns) +
                  static_cast<std::size_t>(localBlob[static_cast<std::size_t>(e.blob)])] = e.cost;
        }
        const std::vector<std::int32_t> solved = SolveAssignment(costs, rows, columns);
        for (std::int32_t r = 0; r < rows; ++r) {
            const std::int32_t c = solved[static_cast<std::size_t>(r)];
            if (c >= 0) {
                trackToBlob[static_cast<std::size_t>(tracks[static_cast<std::size_t>(r)])] =
                    blobs[static_cast<std::size_t>(c)];
            }
        }
        for (std::int32_t t : tracks) localTrack[static_cast<std::size_t>(t)] = -1;
        for (std::int32_t b : blobs) localBlob[static_cast<std::size_t>(b)] = -1;
        begin = end;
    }
    return trackToBlob;
}

// ---------------------------------------------------------------- update, confirmation and loss

void TakeColour(Track& t, const Blob& b) {
    t.red = b.red;
    t.green = b.green;
    t.blue = b.blue;
}

Track NewTrack(const Blob& b, std::int32_t index, bool appearance) {
    Track t;
    if (appearance) TakeColour(t, b);
    t.cx = b.cx;
    t.cy = b.cy;
    t.left = static_cast<float>(b.x0);
    t.top = static_cast<float>(b.y0);
    t.right = static_cast<float>(b.x1);
    t.bottom = static_cast<float>(b.y1);
    t.area = b.area;
    t.blob = index;
    t.streak = 1;
    return t;
}

// Moves t from its prediction toward blob b.
void Correct(Track& t, const Predicted& p, const Blob& b, float gain) {
    const float rx = b.cx - p.cx;
    const float ry = b.cy - p.cy;
    if (t.streak == 1 && t.misses == 0) {
        // Second sighting: the velocity is the step itself.
        t.vx = b.cx - t.cx;
        t.vy = b.cy - t.cy;
    } else {
        t.vx += kVelocityGain * rx;
        t.vy += kVelocityGain * ry;
    }
    t.cx = p.cx + gain * rx;
    t.cy = p.cy + gain * ry;
    const float left = t.left + p.dx;
    const float top = t.top + p.dy;
    const float right = t.right + p.dx;
    const float bottom = t.bottom + p.dy;
    t.left = left + gain * (static_cast<float>(b.x0) - left);
    t.top = top + gain * (static_cast<float>(b.y0) - top);
    t.right = right + gain * (static_cast<float>(b.x1) - right);
    t.bottom = bottom + gain * (static_cast<float>(b.y1) - bottom);
    t.area = b.area;
}

void Coast(Track& t, const Predicted& p) {
    t.cx = p.cx;
    t.cy = p.cy;
    t.left += p.dx;
    t.top += p.dy;
    t.right += p.dx;
    t.bottom += p.dy;
}

// Shifts the span [low, high) into [0, size); a span longer than the frame
// is cut to it.
void KeepInside(float& low, float& high, float size) {
    if (low < 0.0f) {
        high -= low;
        low = 0.0f;
    }
    if (high > size) {
        low = std::max(0.0f, low - (high - size));
        high = size;
    }
}

// Honest Coasting's step of a lost track: its velocity damped and capped at
// its recent speed; false when the centroid would leave the frame (the track
// ends). Without prediction the track stays where it was last seen.
bool CoastHonestly(Track& t, const TrackerSettings& settings, float width, float height) {
    float vx = 0.0f;
    float vy = 0.0f;
    if (settings.prediction == TrackPrediction::kConstantVelocity) {
        vx = kCoastDamping * t.vx;
        vy = kCoastDamping * t.vy;
        const float length = std::sqrt(vx * vx + vy * vy);
        if (length > t.speed) {
            const float scale = length > 0.0f ? t.speed / length : 0.0f;
            vx *= scale;
            vy *= scale;
        }
    }
    const float cx = t.cx + vx;
    const float cy = t.cy + vy;
    if (!(cx >= 0.0f && cx <= width && cy >= 0.0f && cy <= height)) return false;
    t.cx = cx;
    t.cy = cy;
    t.vx = vx;
    t.vy = vy;
    t.left += vx;
    t.right += vx;
    t.top += vy;
    t.bottom += vy;
    KeepInside(t.left, t.right, width);
    KeepInside(t.top, t.bottom, height);
    return true;
}

}  // namespace

TrackFrame StepTracks(const TrackFrame& previous, const std::vector<Blob>& blobs,
                      std::int32_t frameWidth, std::int32_t frameHeight,
                      const TrackerSettings& settings) {
    const float diagonal =
        std::sqrt(static_cast<float>(frameWidth) * static_cast<float>(frameWidth) +
                  static_cast<float>(frameHeight) * static_cast<float>(frameHeight));
    const float percent = settings.maxMovePercent > 0.0f ? settings.maxMovePercent : 0.0f;
    const float gatePerStep = diagonal * std::min(percent, 100.0f) / 100.0f;
    const float smoothing = settings.smoothing > 0.0f ? std::min(settings.smoothing, 1.0f) : 0.0f;
    const float gain = 1.0f - 0.5f * smoothing;
    const std::int32_t confirmFrames = std::max<std::int32_t>(1, settings.confirmFrames);
    const std::int32_t lostFrames = std::max<std::int32_t>(0, settings.lostFrames);

    const std::vector<Track>& before = previous.tracks;
    std::vector<Predicted> predicted(before.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
        predicted[i] = Predict(before[i], gatePerStep, settings);
    }

    const float appearance =
        settings.appearanceWeight > 0.0f ? std::min(settings.appearanceWeight, 1.0f) : 0.0f;
    const float mismatchCost = appearance * gatePerStep;
    std::vector<Edge> edges;
    for (std::size_t t = 0; t < before.size(); ++t) {
        for (std::size_t b = 0; b < blobs.size(); ++b) {
            const float d = Distance(predicted[t], blobs[b]);
            if (d <= predicted[t].gate) {
                double cost = static_cast<double>(d);
                if (appearance > 0.0f) {
                    cost += static_cast<double>(mismatchCost * Mismatch(before[t], blobs[b]));
                }
                edges.push_back(
                    Edge{static_cast<std::int32_t>(t), static_cast<std::int32_t>(b), cost});
            }
        }
    }
    const std::vector<std::int32_t> trackToBlob = MatchTracks(before.size(), blobs.size(), edges);

    TrackFrame next;
    next.steps = previous.steps < INT32_MAX ? previous.steps + 1 : INT32_MAX;
    next.nextId = previous.nextId;
    next.tracks.reserve(before.size() + blobs.size());
    std::vector<char> blobTaken(blobs.size(), 0);
    for (std::size_t i = 0; i < before.size(); ++i) {
        Track t = before[i];
        t.newborn = 0;
        ++t.age;
        const std::int32_t b = trackToBlob[i];
        if (b >= 0) {
            blobTaken[static_cast<std::size_t>(b)] = 1;
            const Blob& blob = blobs[static_cast<std::size_t>(b)];
            Correct(t, predicted[i], blob, gain);
            if (settings.honestCoasting) {
                const float sx = t.cx - before[i].cx;
                const float sy = t.cy - before[i].cy;
                const float step = std::sqrt(sx * sx + sy * sy);
                t.speed =
                    t.streak == 1 && t.misses == 0 ? step : t.speed + kSpeedGain * (step - t.speed);
            }
            if (appearance > 0.0f) TakeColour(t, blob);
            t.blob = b;
            ++t.streak;
            t.misses = 0;
            if (t.status == TrackStatus::kLost) t.status = TrackStatus::kConfirmed;
        } else {
            t.blob = -1;
            t.streak = 0;
            ++t.misses;
            if (t.status == TrackStatus::kTentative) continue;  // a blink ends here
            if (t.misses > lostFrames) continue;                // lost too long
            if (settings.honestCoasting) {
                if (!CoastHonestly(t, settings, static_cast<float>(frameWidth),
                                   static_cast<float>(frameHeight))) {
                    continue;  // its prediction left the frame
                }
            } else {
                Coast(t, predicted[i]);
            }
            t.status = TrackStatus::kLost;
        }
        next.tracks.push_back(t);
    }
    for (std::size_t b = 0; b < blobs.size(); ++b) {
        if (!blobTaken[b]) {
            next.tracks.push_back(
                NewTrack(blobs[b], static_cast<std::int32_t>(b), appearance > 0.0f));
        }
    }

    // Confirmation, ids in the order of the blobs that confirm them.
    std::vector<std::size_t> confirming;
    for (std::size_t i = 0; i < next.tracks.size(); ++i) {
        const Track& t = next.tracks[i];
        if (t.status == TrackStatus::kTentative && t.streak >= confirmFrames)
            confirming.push_back(i);
    }
    std::sort(confirming.begin(), confirming.end(), [&](std::size_t a, std::size_t b) {
        return next.tracks[a].blob < next.tracks[b].blob;
    });
    for (std::size_t i : confirming) {
        Track& t = next.tracks[i];
        t.status = TrackStatus::kConfirmed;
        t.id = next.nextId;
        // Ids stay below INT32_MAX so that id + 1 still fits a label entry.
        if (next.nextId < INT32_MAX - 1) ++next.nextId;
        // Born unless first seen on the clip's first frame (frame steps - 1
        // is this one; the track was first seen age frames before it).
        t.newborn = next.steps - 1 - t.age > 0 ? 1 : 0;
    }
    return next;
}

std::vector<TrackPoint> ConfirmedPredictions(const TrackFrame& state,
                                             const TrackerSettings& settings) {
    std::vector<TrackPoint> points;
    for (const Track& t : state.tracks) {
        if (t.status != TrackStatus::kConfirmed) continue;
        const Predicted p = Predict(t, 0.0f, settings);
        points.push_back(TrackPoint{p.cx, p.cy});
    }
    return points;
}

// ---------------------------------------------------------------- drawing records

namespace {

// A shown blob's fields that come from its track (id aside).
void TakeTrackFields(const Track& t, Blob& b) {
    b.cx = t.cx;
    b.cy = t.cy;
    b.x0 = RoundEdge(t.left);
    b.y0 = RoundEdge(t.top);
    b.x1 = RoundEdge(t.right);
    b.y1 = RoundEdge(t.bottom);
    b.vx = t.vx;
    b.vy = t.vy;
    b.newborn = t.newborn;
}

}  // namespace

std::vector<const Track*> ShownTracks(const TrackFrame& state, bool trackIds) {
    std::vector<const Track*> shown;
    for (const Track& t : state.tracks) {
        if (t.status == TrackStatus::kConfirmed && t.blob >= 0) shown.push_back(&t);
    }
    // Detection order, then (with Track IDs) id order; blob indices are unique.
    std::sort(shown.begin(), shown.end(),
              [](const Track* a, const Track* b) { return a->blob < b->blob; });
    if (trackIds) {
        std::stable_sort(shown.begin(), shown.end(),
                         [](const Track* a, const Track* b) { return a->id < b->id; });
    }
    return shown;
}

std::vector<Blob> BlobsOfState(const TrackFrame& state, bool trackIds) {
    const std::vector<const Track*> tracks = ShownTracks(state, trackIds);
    std::vector<Blob> blobs;
    blobs.reserve(tracks.size());
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        // Without Track IDs a blob's id is its place in detection order,
        // which is the order ShownTracks gives.
        blobs.push_back(
            BlobOfTrack(*tracks[i], trackIds ? tracks[i]->id : static_cast<std::int32_t>(i)));
    }
    return blobs;
}

Blob BlobOfTrack(const Track& track, std::int32_t id) {
    Blob b;
    b.id = id;
    b.area = track.area;
    b.label = -1;  // no label map here: no cells
    TakeTrackFields(track, b);
    return b;
}

void ApplyTracks(const TrackFrame& state, DetectionResult& detection, bool trackIds) {
    std::vector<Blob>& blobs = detection.blobs;
    std::vector<const Track*> trackOf(blobs.size(), nullptr);
    for (const Track& t : state.tracks) {
        if (t.status != TrackStatus::kConfirmed || t.blob < 0) continue;
        if (static_cast<std::size_t>(t.blob) >= blobs.size()) continue;
        trackOf[static_cast<std::size_t>(t.blob)] = &t;
    }
    std::vector<Blob> shown;
    shown.reserve(blobs.size());
    for (std::size_t i = 0; i < blobs.size(); ++i) {
        const Track* track = trackOf[i];
        if (track == nullptr) continue;
        const Track& t = *track;
        Blob b = blobs[i];
        b.id = trackIds ? t.id : static_cast<std::int32_t>(shown.size());
        TakeTrackFields(t, b);
        b.label = static_cast<std::int32_t>(LabelOf(blobs[i]));  // its cells keep their value
        shown.push_back(b);
    }
    if (trackIds) {
        std::stable_sort(shown.begin(), shown.end(),
                         [](const Blob& a, const Blob& b) { return a.id < b.id; });
    }
    blobs = std::move(shown);
}

}  // namespace vantrel
