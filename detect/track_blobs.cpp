// Frame-to-frame tracking.
//
// Sections:
//   Candidates and greedy matching
//   Motion, ids and the label map
//   Smoothing and order
#include "detect/track_blobs.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/numeric.h"

namespace vantrel {

namespace {

struct Candidate {
    float distance = 0.0f;      // centroid distance, frame pixels
    std::int32_t current = 0;   // index in the current blob list
    std::int32_t previous = 0;  // index in the previous blob list
};

bool CandidateBefore(const Candidate& a, const Candidate& b) {
    if (a.distance != b.distance) return a.distance < b.distance;
    if (a.current != b.current) return a.current < b.current;
    return a.previous < b.previous;
}

// Rounds a box edge half away from zero, limited to the int32 range.
std::int32_t RoundEdge(float v) {
    return RoundToInt32(v);
}

// e moved toward p by the fraction f.
std::int32_t SmoothEdge(std::int32_t c, std::int32_t p, float f) {
    const float difference = static_cast<float>(static_cast<std::int64_t>(p) - c);
    return RoundEdge(difference * f + static_cast<float>(c));
}

}  // namespace

void TrackBlobs(DetectionResult& current, const DetectionResult& previous,
                const RenderSettings& settings) {
    const bool trackIds = settings.trackIds;
    const bool smooth = settings.jitterSmoothing > 0.0f;
    if (!trackIds && !smooth) return;
    std::vector<Blob>& now = current.blobs;
    const std::vector<Blob>& before = previous.blobs;
    if (now.empty() || before.empty()) return;

    // -------------------------------------------------------------- Candidates and greedy matching
    std::vector<Candidate> candidates;
    for (std::size_t i = 0; i < now.size(); ++i) {
        const Blob& c = now[i];
        const float w = static_cast<float>(static_cast<std::int64_t>(c.x1) - c.x0);
        const float h = static_cast<float>(static_cast<std::int64_t>(c.y1) - c.y0);
        const float reach = std::max(std::sqrt(w * w + h * h) * 1.5f, 50.0f);
        for (std::size_t j = 0; j < before.size(); ++j) {
            const float dx = c.cx - before[j].cx;
            const float dy = c.cy - before[j].cy;
            const float d = std::sqrt(dx * dx + dy * dy);
            if (reach >= d) {
                candidates.push_back(
                    Candidate{d, static_cast<std::int32_t>(i), static_cast<std::int32_t>(j)});
            }
        }
    }
    std::sort(candidates.begin(), candidates.end(), CandidateBefore);

    std::vector<std::uint8_t> currentUsed(now.size(), 0);
    std::vector<std::uint8_t> previousUsed(before.size(), 0);
    std::vector<std::int32_t> match(now.size(), -1);
    for (const Candidate& k : candidates) {
        const std::size_t i = static_cast<std::size_t>(k.current);
        const std::size_t j = static_cast<std::size_t>(k.previous);
        if (currentUsed[i] != 0 || previousUsed[j] != 0) continue;
        currentUsed[i] = 1;
        previousUsed[j] = 1;
        match[i] = k.previous;
    }

    // --------------------------------------------------------------- Motion, ids and the label map
    for (std::size_t i = 0; i < now.size(); ++i) {
        if (match[i] < 0) continue;
        const Blob& p = before[static_cast<std::size_t>(match[i])];
        now[i].vx = now[i].cx - p.cx;
        now[i].vy = now[i].cy - p.cy;
    }

    if (trackIds) {
        std::int64_t largest = -1;
        for (const Blob& p : before) largest = std::max<std::int64_t>(largest, p.id);
        // New ids stay below INT32_MAX so that id + 1 still fits a label entry.
        std::int64_t next = largest + 1;
        for (std::size_t i = 0; i < now.size(); ++i) {
            // The cells keep naming the blob by its detection label.
            now[i].label = static_cast<std::int32_t>(LabelOf(now[i]));
            if (match[i] >= 0) {
                now[i].id = before[static_cast<std::size_t>(match[i])].id;
                now[i].newborn = 0;
            } else {
                now[i].id = static_cast<std::int32_t>(std::min<std::int64_t>(next, INT32_MAX - 1));
                ++next;
                now[i].newborn = 1;
            }
        }
    }

    // ---------------------------------------------------------------- Smoothing and order
    if (smooth) {
        const float f = std::min(settings.jitterSmoothing, 100.0f) / 100.0f * 0.5f;
        for (std::size_t i = 0; i < now.size(); ++i) {
            if (match[i] < 0) continue;
            Blob& c = now[i];
            const Blob& p = before[static_cast<std::size_t>(match[i])];
            c.x0 = SmoothEdge(c.x0, p.x0, f);
            c.y0 = SmoothEdge(c.y0, p.y0, f);
            c.x1 = SmoothEdge(c.x1, p.x1, f);
            c.y1 = SmoothEdge(c.y1, p.y1, f);
            c.cx = (p.cx - c.cx) * f + c.cx;
            c.cy = (p.cy - c.cy) * f + c.cy;
        }
    }

    if (trackIds) {
        // Stable order by id: ties keep their list order. Sorting positions
        // under (id, position) gives that order without std::stable_sort's
        // temporary buffer, which falls back quietly when memory runs out;
        // here running out of memory is raised like everywhere else.
        std::vector<std::int32_t> order(now.size());
        for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<std::int32_t>(i);
        std::sort(order.begin(), order.end(), [&now](std::int32_t a, std::int32_t b) {
            const std::int32_t idA = now[static_cast<std::size_t>(a)].id;
            const std::int32_t idB = now[static_cast<std::size_t>(b)].id;
            return idA != idB ? idA < idB : a < b;
        });
        std::vector<Blob> sorted;
        sorted.reserve(now.size());
        for (const std::int32_t i : order) sorted.push_back(now[static_cast<std::size_t>(i)]);
        now.swap(sorted);
    }
}

}  // namespace vantrel
