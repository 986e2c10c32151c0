/*
 * Scores tracker output against truth, for points and boxes alike, through one template that
 * differs only in its PairCost overload. Each frame first adds to the clip-wide counts of which
 * ids were near each other, then is paired one to one to give misses, false positives and identity
 * switches. The last partner of each true id carries over from frame to frame, so frames must come
 * in time order. After the last frame, one more assignment over the clip-wide counts gives IDF1.
 */
#include "tools/track_eval/mot_metrics.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <map>

#include "detect/assignment.h"

namespace vantrel::track_eval {

namespace {

float Distance(const Point& a, const Point& b) {
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    return std::sqrt(dx * dx + dy * dy);
}

// Numbers ids densely in order of first sight, so they can serve as matrix rows and columns: ids
// 7, 42, 7 give 0, 1, 0.
std::int32_t IndexOf(std::map<std::int32_t, std::int32_t>& ids, std::int32_t id) {
    const auto found = ids.find(id);
    if (found != ids.end()) return found->second;
    const std::int32_t index = static_cast<std::int32_t>(ids.size());
    ids.emplace(id, index);
    return index;
}

// Pairing cost of a true object and a hypothesis: lower is closer, below 0
// when the two may not be paired.
float PairCost(const Point& t, const Point& h, float matchRadius) {
    const float d = Distance(t, h);
    return d <= matchRadius ? d : -1.0f;
}

// Turns overlap into a distance so that both overloads are minimised alike: overlap 0.8 costs 0.2.
// Allowed costs are never negative, which leaves -1 free to mean forbidden.
float PairCost(const Box& t, const Box& h, float minOverlap) {
    const float overlap = BoxOverlap(t, h);
    return overlap >= minOverlap ? 1.0f - overlap : -1.0f;
}

template <class Frame>
MotResult Evaluate(const std::vector<Frame>& frames, float limit) {
    MotResult r;
    std::map<std::int32_t, std::int32_t> lastPartner;  // true id -> hypothesis id last paired
    std::map<std::int32_t, std::int32_t> trueIndex;
    std::map<std::int32_t, std::int32_t> hypIndex;
    std::map<std::pair<std::int32_t, std::int32_t>, std::int64_t> together;

    for (const Frame& f : frames) {
        r.trueObjects += static_cast<std::int64_t>(f.truth.size());
        r.hypotheses += static_cast<std::int64_t>(f.hypotheses.size());
        for (const auto& t : f.truth) {
            for (const auto& h : f.hypotheses) {
                // Counts every pair within the limit, whatever the pairing below chooses. Ids that
                // never come near a partner get no index, yet still weigh on IDF1 through its
                // denominator.
                if (PairCost(t, h, limit) >= 0.0f) {
                    ++together[{IndexOf(trueIndex, t.id), IndexOf(hypIndex, h.id)}];
                }
            }
        }

        std::vector<std::int32_t> truthToHyp(f.truth.size(), -1);
        std::vector<char> hypTaken(f.hypotheses.size(), 0);
        // Pairs of the previous frame that still hold.
        for (std::size_t t = 0; t < f.truth.size(); ++t) {
            // Entries are not erased on a miss, so a true object that returns after a gap also
            // tries its old partner first.
            const auto last = lastPartner.find(f.truth[t].id);
            if (last == lastPartner.end()) continue;
            for (std::size_t h = 0; h < f.hypotheses.size(); ++h) {
                // Two true ids can share a last partner, if one took it over while the other was
                // missed. The taken flag gives it to the first in truth order.
                if (!hypTaken[h] && f.hypotheses[h].id == last->second &&
                    PairCost(f.truth[t], f.hypotheses[h], limit) >= 0.0f) {
                    truthToHyp[t] = static_cast<std::int32_t>(h);
                    hypTaken[h] = 1;
                    break;
                }
            }
        }
        // The rest by minimum total distance.
        std::vector<std::size_t> freeTruth;
        std::vector<std::size_t> freeHyp;
        for (std::size_t t = 0; t < f.truth.size(); ++t) {
            if (truthToHyp[t] < 0) freeTruth.push_back(t);
        }
        for (std::size_t h = 0; h < f.hypotheses.size(); ++h) {
            if (!hypTaken[h]) freeHyp.push_back(h);
        }
        // Row-major, one row per free true object, and forbidden until shown to be within the
        // limit. With 3 free hypotheses, row 1 column 2 is element 5.
        std::vector<double> costs(freeTruth.size() * freeHyp.size(), kForbiddenCost);
        for (std::size_t a = 0; a < freeTruth.size(); ++a) {
            for (std::size_t b = 0; b < freeHyp.size(); ++b) {
                const float d = PairCost(f.truth[freeTruth[a]], f.hypotheses[freeHyp[b]], limit);
                if (d >= 0.0f) costs[a * freeHyp.size() + b] = d;
            }
        }
        const std::vector<std::int32_t> solved =
            SolveAssignment(costs, static_cast<std::int32_t>(freeTruth.size()),
                            static_cast<std::int32_t>(freeHyp.size()));
        for (std::size_t a = 0; a < freeTruth.size(); ++a) {
            // Solver columns are positions in freeHyp and must be mapped back to positions in the
            // frame. A negative value leaves the object a miss.
            if (solved[a] >= 0)
                truthToHyp[freeTruth[a]] =
                    static_cast<std::int32_t>(freeHyp[static_cast<std::size_t>(solved[a])]);
        }

        std::int64_t paired = 0;
        for (std::size_t t = 0; t < f.truth.size(); ++t) {
            if (truthToHyp[t] < 0) {
                ++r.misses;
                continue;
            }
            ++paired;
            const std::int32_t hid = f.hypotheses[static_cast<std::size_t>(truthToHyp[t])].id;
            const auto last = lastPartner.find(f.truth[t].id);
            // Compare before overwriting. Partners 5, none, 8, 8 give one miss and one switch; a
            // first pairing is never a switch.
            if (last != lastPartner.end() && last->second != hid) ++r.idSwitches;
            lastPartner[f.truth[t].id] = hid;
        }
        r.falsePositives += static_cast<std::int64_t>(f.hypotheses.size()) - paired;
    }
    // Can fall below zero: 10 true objects with 4 misses, 8 false positives and 1 switch give 1 -
    // 13/10 = -0.3.
    r.mota = r.trueObjects > 0
                 ? 1.0 - static_cast<double>(r.misses + r.falsePositives + r.idSwitches) /
                             static_cast<double>(r.trueObjects)
                 : 1.0;

    // IDF1: one hypothesis id per true id for the whole clip.
    const std::int32_t rows = static_cast<std::int32_t>(trueIndex.size());
    const std::int32_t columns = static_cast<std::int32_t>(hypIndex.size());
    // Pairs never together cost 0 (allowed, worth nothing), so the solver
    // maximises the frames together, not the number of pairs.
    std::vector<double> costs(static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns),
                              0.0);
    // Negated because the solver minimises: the most frames together becomes the lowest cost.
    for (const auto& [pair, count] : together) {
        costs[static_cast<std::size_t>(pair.first) * static_cast<std::size_t>(columns) +
              static_cast<std::size_t>(pair.second)] = -static_cast<double>(count);
    }
    const std::vector<std::int32_t> solved = SolveAssignment(costs, rows, columns);
    std::int64_t idtp = 0;
    for (std::int32_t t = 0; t < rows; ++t) {
        const std::int32_t h = solved[static_cast<std::size_t>(t)];
        if (h < 0) continue;
        // The solver may match ids that were never together, since that costs 0; they have no
        // entry and add nothing.
        const auto found = together.find({t, h});
        if (found != together.end()) idtp += found->second;
    }
    const std::int64_t denominator = r.trueObjects + r.hypotheses;
    // A true id followed for 10 frames, 6 as one hypothesis id and 4 as another, keeps only the 6:
    // 12 / 20 = 0.6, while its single switch leaves MOTA at 0.9.
    r.idf1 =
        denominator > 0 ? 2.0 * static_cast<double>(idtp) / static_cast<double>(denominator) : 1.0;
    return r;
}

}  // namespace

float BoxOverlap(const Box& a, const Box& b) {
    const float w = std::min(a.x1, b.x1) - std::max(a.x0, b.x0);
    const float h = std::min(a.y1, b.y1) - std::max(a.y0, b.y0);
    // Boxes that only touch, and empty or reversed boxes, end here with 0. Two 10 x 10 boxes
    // shifted by 5 along x go on to 50 / 150, about 0.33.
    if (w <= 0.0f || h <= 0.0f) return 0.0f;
    const float common = w * h;
    const float united = (a.x1 - a.x0) * (a.y1 - a.y0) + (b.x1 - b.x0) * (b.y1 - b.y0) - common;
    return united > 0.0f ? common / united : 0.0f;
}

MotResult EvaluateTracking(const std::vector<FrameObservations>& frames, float matchRadius) {
    return Evaluate(frames, matchRadius);
}

// minOverlap must be above 0: at 0, boxes that do not meet would pass PairCost and could be
// paired.
MotResult EvaluateTracking(const std::vector<FrameBoxes>& frames, float minOverlap) {
    return Evaluate(frames, minOverlap);
}

}  // namespace vantrel::track_eval
