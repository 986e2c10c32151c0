/*
 * Scores tracker output against true positions with two measures, MOTA and IDF1. Each frame is
 * matched one to one, first by keeping earlier partners and then by solving an assignment for the
 * rest, and the result feeds the counts of misses, false positives and identity switches. The same
 * loop also tallies how often each true id and hypothesis id were within the radius, independently
 * of that matching. After the last frame a second assignment over these tallies gives IDF1. Frames
 * must come in time order, since lastPartner carries identities forward.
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

// Gives ids consecutive numbers from 0 in order of first sight, so they can serve as matrix rows
// and columns however large or sparse the ids are.
std::int32_t IndexOf(std::map<std::int32_t, std::int32_t>& ids, std::int32_t id) {
    const auto found = ids.find(id);
    if (found != ids.end()) return found->second;
    const std::int32_t index = static_cast<std::int32_t>(ids.size());
    ids.emplace(id, index);
    return index;
}

}  // namespace

MotResult EvaluateTracking(const std::vector<FrameObservations>& frames, float matchRadius) {
    MotResult r;
    std::map<std::int32_t, std::int32_t> lastPartner;  // true id -> hypothesis id last paired
    std::map<std::int32_t, std::int32_t> trueIndex;
    std::map<std::int32_t, std::int32_t> hypIndex;
    std::map<std::pair<std::int32_t, std::int32_t>, std::int64_t> together;

    for (const FrameObservations& f : frames) {
        r.trueObjects += static_cast<std::int64_t>(f.truth.size());
        r.hypotheses += static_cast<std::int64_t>(f.hypotheses.size());
        // Counts every pair within the radius, even where several hypotheses surround one object.
        // Ids that are never within the radius of a counterpart get no index and so no row or
        // column later.
        for (const Point& t : f.truth) {
            for (const Point& h : f.hypotheses) {
                if (Distance(t, h) <= matchRadius) {
                    ++together[{IndexOf(trueIndex, t.id), IndexOf(hypIndex, h.id)}];
                }
            }
        }

        std::vector<std::int32_t> truthToHyp(f.truth.size(), -1);
        std::vector<char> hypTaken(f.hypotheses.size(), 0);
        // Pairs of the previous frame that still hold.
        for (std::size_t t = 0; t < f.truth.size(); ++t) {
            // The partner may date from several frames back, because a miss leaves the entry in
            // place. If two true ids remember the same hypothesis, the one listed first takes it.
            const auto last = lastPartner.find(f.truth[t].id);
            if (last == lastPartner.end()) continue;
            for (std::size_t h = 0; h < f.hypotheses.size(); ++h) {
                if (!hypTaken[h] && f.hypotheses[h].id == last->second &&
                    Distance(f.truth[t], f.hypotheses[h]) <= matchRadius) {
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
        // Pairs beyond the radius keep the forbidden cost, so distance alone cannot force them
        // together; a distance equal to the radius is still allowed.
        std::vector<double> costs(freeTruth.size() * freeHyp.size(), kForbiddenCost);
        for (std::size_t a = 0; a < freeTruth.size(); ++a) {
            for (std::size_t b = 0; b < freeHyp.size(); ++b) {
                const float d = Distance(f.truth[freeTruth[a]], f.hypotheses[freeHyp[b]]);
                if (d <= matchRadius) costs[a * freeHyp.size() + b] = d;
            }
        }
        const std::vector<std::int32_t> solved =
            SolveAssignment(costs, static_cast<std::int32_t>(freeTruth.size()),
                            static_cast<std::int32_t>(freeHyp.size()));
        for (std::size_t a = 0; a < freeTruth.size(); ++a) {
            // The solver answers in positions within the free lists, so both sides are translated
            // back to positions in the frame; a negative answer leaves the object unpaired.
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
            // Must compare before the entry is overwritten. An object paired with 7, missed for
            // one frame and then paired with 9 adds one miss and one switch.
            if (last != lastPartner.end() && last->second != hid) ++r.idSwitches;
            lastPartner[f.truth[t].id] = hid;
        }
        // Each pair uses up one hypothesis, so those left over are the false positives.
        r.falsePositives += static_cast<std::int64_t>(f.hypotheses.size()) - paired;
    }
    // With 100 true objects, 10 misses, 5 false positives and 2 switches this is 1 - 17/100 =
    // 0.83. It goes below 0 when the errors outnumber the objects.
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
    // Counts are negated because the solver minimises: the pairing with the most shared frames has
    // the lowest total.
    for (const auto& [pair, count] : together) {
        costs[static_cast<std::size_t>(pair.first) * static_cast<std::size_t>(columns) +
              static_cast<std::size_t>(pair.second)] = -static_cast<double>(count);
    }
    const std::vector<std::int32_t> solved = SolveAssignment(costs, rows, columns);
    std::int64_t idtp = 0;
    for (std::int32_t t = 0; t < rows; ++t) {
        const std::int32_t h = solved[static_cast<std::size_t>(t)];
        if (h < 0) continue;
        // A pair that was assigned at cost 0 has no entry here and adds nothing.
        const auto found = together.find({t, h});
        if (found != together.end()) idtp += found->second;
    }
    const std::int64_t denominator = r.trueObjects + r.hypotheses;
    // With 100 true objects, 80 hypotheses and 72 matched frames this is 144/180 = 0.8; when both
    // totals are 0 it is 1.
    r.idf1 =
        denominator > 0 ? 2.0 * static_cast<double>(idtp) / static_cast<double>(denominator) : 1.0;
    return r;
}

}  // namespace vantrel::track_eval
