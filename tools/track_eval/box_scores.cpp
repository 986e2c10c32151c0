/*
 * Turns truth and hypothesis files into box maps keyed by frame index, and those maps into
 * tracking scores. Both readers go through Parse and report a failure by filling *error and
 * returning an empty map, so callers must test the error text: a valid file with no frames gives
 * an empty map too. ScoreBoxes joins the two maps on frame index, drops the hypotheses that ignore
 * regions excuse, and lets EvaluateTracking count the rest. Precision and recall are then derived
 * from those counts.
 */
#include "tools/track_eval/box_scores.h"

#include <cstdio>
#include <fstream>

#include <nlohmann/json.hpp>

namespace vantrel::track_eval {

namespace {

Box BoxOf(const nlohmann::json& corners, std::int32_t id) {
    Box b;
    b.id = id;
    b.x0 = corners.at(0).get<float>();
    b.y0 = corners.at(1).get<float>();
    b.x1 = corners.at(2).get<float>();
    b.y1 = corners.at(3).get<float>();
    return b;
}

bool Parse(const std::string& path, nlohmann::json& out, std::string* error) {
    std::ifstream in(path);
    if (!in) {
        *error = "cannot read " + path;
        return false;
    }
    // With exceptions turned off, bad syntax gives a discarded value instead of a throw. contains
    // is false for anything but an object, so a top-level array fails here as well.
    out = nlohmann::json::parse(in, nullptr, false);
    if (out.is_discarded() || !out.contains("frames")) {
        *error = path + ": not a JSON file with \"frames\"";
        return false;
    }
    return true;
}

// Half-open like the boxes themselves: a centre exactly on x1 or y1 is outside, so two regions
// sharing an edge never both claim it.
bool CentreInside(const Box& b, const Box& region) {
    const float cx = 0.5f * (b.x0 + b.x1);
    const float cy = 0.5f * (b.y0 + b.y1);
    return cx >= region.x0 && cx < region.x1 && cy >= region.y0 && cy < region.y1;
}

}  // namespace

Truth ReadTruth(const std::string& path, std::string* error) {
    error->clear();
    Truth truth;
    nlohmann::json json;
    if (!Parse(path, json, error)) return truth;
    // at, get and stoll throw on missing fields, wrong types and non-numeric keys. The catch
    // discards frames already read, so a partial truth is never scored.
    try {
        for (const auto& [key, frame] : json["frames"].items()) {
            // Creates the entry even if the frame lists no objects, so hypotheses there still
            // count as false positives. JSON keys iterate as text ("10" before "2"); the integer
            // map restores the time order that tracking needs.
            TruthFrame& f = truth[std::stoll(key)];
            for (const auto& o : frame.value("objects", nlohmann::json::array()))
                f.objects.push_back(BoxOf(o.at("box"), o.at("id").get<std::int32_t>()));
            for (const auto& region : frame.value("ignore", nlohmann::json::array()))
                f.ignore.push_back(BoxOf(region, 0));
        }
    } catch (const std::exception& e) {
        *error = path + ": " + e.what();
        truth.clear();
    }
    return truth;
}

Hypotheses ReadHypotheses(const std::string& path, std::string* error) {
    error->clear();
    Hypotheses hypotheses;
    nlohmann::json json;
    if (!Parse(path, json, error)) return hypotheses;
    try {
        for (const auto& [key, boxes] : json["frames"].items()) {
            std::vector<Box>& list = hypotheses[std::stoll(key)];
            for (const auto& b : boxes) {
                Box box;
                box.id = b.at(0).get<std::int32_t>();
                box.x0 = b.at(1).get<float>();
                box.y0 = b.at(2).get<float>();
                box.x1 = b.at(3).get<float>();
                box.y1 = b.at(4).get<float>();
                list.push_back(box);
            }
        }
    } catch (const std::exception& e) {
        *error = path + ": " + e.what();
        hypotheses.clear();
    }
    return hypotheses;
}

std::string HypothesesJson(const Hypotheses& hypotheses) {
    nlohmann::json frames = nlohmann::json::object();
    for (const auto& [index, boxes] : hypotheses) {
        nlohmann::json list = nlohmann::json::array();
        for (const Box& b : boxes) list.push_back({b.id, b.x0, b.y0, b.x1, b.y1});
        frames[std::to_string(index)] = list;
    }
    return nlohmann::json{{"frames", frames}}.dump();
}

BoxScores ScoreBoxes(const Truth& truth, const Hypotheses& hypotheses) {
    std::vector<FrameBoxes> frames;
    frames.reserve(truth.size());
    // Truth drives the loop: hypotheses on unlisted frames are left out, while a listed frame
    // without hypotheses adds all its objects as misses.
    for (const auto& [index, t] : truth) {
        FrameBoxes f;
        f.truth = t.objects;
        const auto found = hypotheses.find(index);
        if (found != hypotheses.end()) {
            for (const Box& h : found->second) {
                bool pairs = false;
                // Tested against every object, not one to one, so a second box on an already
                // matched object stays in even inside an ignore region.
                for (const Box& o : t.objects) pairs = pairs || BoxOverlap(o, h) >= kMinOverlap;
                bool ignored = false;
                for (const Box& region : t.ignore) ignored = ignored || CentreInside(h, region);
                if (pairs || !ignored) f.hypotheses.push_back(h);
            }
        }
        frames.push_back(std::move(f));
    }
    BoxScores s;
    // Uses the same threshold as the filter above, so no dropped hypothesis could have been paired
    // here.
    s.mot = EvaluateTracking(frames, kMinOverlap);
    // Pairing is one to one, so this count serves both ratios. With 10 true objects, 2 misses and
    // 16 hypotheses, 8 are paired: precision 0.5, recall 0.8.
    const std::int64_t paired = s.mot.trueObjects - s.mot.misses;
    s.precision = s.mot.hypotheses > 0
                      ? static_cast<double>(paired) / static_cast<double>(s.mot.hypotheses)
                      : 1.0;
    s.recall = s.mot.trueObjects > 0
                   ? static_cast<double>(paired) / static_cast<double>(s.mot.trueObjects)
                   : 1.0;
    return s;
}

std::string ScoresJson(const BoxScores& s) {
    return nlohmann::json{{"mota", s.mot.mota},
                          {"idf1", s.mot.idf1},
                          {"idSwitches", s.mot.idSwitches},
                          {"precision", s.precision},
                          {"recall", s.recall},
                          {"misses", s.mot.misses},
                          {"falsePositives", s.mot.falsePositives},
                          {"trueObjects", s.mot.trueObjects},
                          {"hypotheses", s.mot.hypotheses}}
        .dump();
}

}  // namespace vantrel::track_eval
