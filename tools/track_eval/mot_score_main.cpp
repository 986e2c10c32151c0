// mot_score TRUTH.json HYPOTHESES.json: the tracking scores of one run as a
// line of JSON (box_scores.h gives both formats and the pairing rule).
#include <cstdio>
#include <string>

#include "tools/track_eval/box_scores.h"

int main(int argc, char** argv) {
    using namespace vantrel::track_eval;
    if (argc != 3) {
        std::fprintf(stderr, "usage: mot_score TRUTH.json HYPOTHESES.json\n");
        return 2;
    }
    std::string error;
    const Truth truth = ReadTruth(argv[1], &error);
    if (!error.empty()) {
        std::fprintf(stderr, "mot_score: %s\n", error.c_str());
        return 1;
    }
    const Hypotheses hypotheses = ReadHypotheses(argv[2], &error);
    if (!error.empty()) {
        std::fprintf(stderr, "mot_score: %s\n", error.c_str());
        return 1;
    }
    std::printf("%s\n", ScoresJson(ScoreBoxes(truth, hypotheses)).c_str());
    return 0;
}
