// An independent detector and tracker built from OpenCV alone, the baseline
// the benchmark of tools/detection_eval scores Vantrel against.
//
// Per frame: a background subtractor (MOG2 or KNN, shadows off, learning
// rate 1 / history), an opening then a closing with an elliptic kernel,
// 8-connected components of at least a least area. The tracker predicts
// each track's centre at constant velocity (smoothed: half the old velocity,
// half the last step), pairs tracks and components greedily by the least
// distance between prediction and centre (at most Max Distance), starts a
// track for every unpaired component, and lets an unpaired track coast on
// its prediction for up to Coast frames. A track is shown (its component's
// box and its id) on the frames it is paired, once it has been paired on
// Confirm frames.
//
// Commands:
//   cv_baseline run INPUT [settings] [-o HYPOTHESES.json]
//   cv_baseline search [--quick] [--jobs N] --scene NAME INPUT TRUTH.json ...
// INPUT is a video or an image sequence pattern (frame_%04d.png). run writes
// the hypotheses (tools/track_eval/box_scores.h). search tries every setting
// of the grid on every scene and prints, as JSON, the best setting of each
// scene (highest MOTA, then IDF1) and the one setting with the highest mean
// MOTA over all the scenes given, with their scores.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/video/background_segm.hpp>
#include <opencv2/videoio.hpp>

#include "tools/track_eval/box_scores.h"

namespace {

using vantrel::track_eval::Box;
using vantrel::track_eval::BoxScores;
using vantrel::track_eval::Hypotheses;
using vantrel::track_eval::Truth;

struct Subtractor {
    bool knn = false;
    int history = 200;
    double threshold = 16.0;  // MOG2: varThreshold; KNN: dist2Threshold
};

struct Settings {
    Subtractor subtractor;
    int kernel = 3;             // elliptic kernel size, 1 = no morphology
    int minArea = 40;           // pixels
    float maxDistance = 30.0f;  // pixels per frame
    int coast = 5;              // frames
    int confirm = 2;            // frames paired before shown
};

struct Component {
    Box box;
    float cx = 0.0f;
    float cy = 0.0f;
    int area = 0;
};

using Components = std::vector<std::vector<Component>>;  // per frame

std::string SettingsJson(const Settings& s) {
    char text[256];
    std::snprintf(text, sizeof text,
                  "{\"method\":\"%s\",\"history\":%d,\"threshold\":%g,\"kernel\":%d,"
                  "\"minArea\":%d,\"maxDistance\":%g,\"coast\":%d,\"confirm\":%d}",
                  s.subtractor.knn ? "knn" : "mog2", s.subtractor.history, s.subtractor.threshold,
                  s.kernel, s.minArea, s.maxDistance, s.coast, s.confirm);
    return text;
}

// Components of every frame 0 .. lastFrame (all frames when negative), one
// list per kernel size.
std::vector<Components> Detect(const std::string& input, const Subtractor& sub,
                               const std::vector<int>& kernels, std::int64_t lastFrame) {
    cv::VideoCapture capture(input);
    std::vector<Components> out(kernels.size());
    if (!capture.isOpened()) return out;
    cv::Ptr<cv::BackgroundSubtractor> model;
    if (sub.knn)
        model = cv::createBackgroundSubtractorKNN(sub.history, sub.threshold, false);
    else
        model = cv::createBackgroundSubtractorMOG2(sub.history, sub.threshold, false);
    std::vector<cv::Mat> elements;
    for (int k : kernels)
        elements.push_back(cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(k, k)));
    // The subtractors draw from the thread's generator: a fixed seed per run
    // makes every run of a setting give the same masks on whatever thread.
    cv::theRNG().state = 0x5eed;
    cv::Mat frame, mask, clean, labels, stats, centroids;
    for (std::int64_t n = 0; lastFrame < 0 || n <= lastFrame; ++n) {
        if (!capture.read(frame)) break;
        model->apply(frame, mask);
        for (std::size_t k = 0; k < kernels.size(); ++k) {
            if (kernels[k] > 1) {
                cv::morphologyEx(mask, clean, cv::MORPH_OPEN, elements[k]);
                cv::morphologyEx(clean, clean, cv::MORPH_CLOSE, elements[k]);
            } else {
                clean = mask;
            }
            const int count = cv::connectedComponentsWithStats(clean, labels, stats, centroids, 8);
            std::vector<Component> list;
            for (int i = 1; i < count; ++i) {
                Component c;
                c.area = stats.at<int>(i, cv::CC_STAT_AREA);
                c.box.x0 = static_cast<float>(stats.at<int>(i, cv::CC_STAT_LEFT));
                c.box.y0 = static_cast<float>(stats.at<int>(i, cv::CC_STAT_TOP));
                c.box.x1 = c.box.x0 + static_cast<float>(stats.at<int>(i, cv::CC_STAT_WIDTH));
                c.box.y1 = c.box.y0 + static_cast<float>(stats.at<int>(i, cv::CC_STAT_HEIGHT));
                c.cx = static_cast<float>(centroids.at<double>(i, 0));
                c.cy = static_cast<float>(centroids.at<double>(i, 1));
                list.push_back(c);
            }
            out[k].push_back(std::move(list));
        }
    }
    return out;
}

struct Track {
    std::int32_t id = 0;
    float cx = 0.0f, cy = 0.0f;  // last centre (predicted while coasting)
    float vx = 0.0f, vy = 0.0f;
    int hits = 0;
    int unseen = 0;
};

Hypotheses TrackComponents(const Components& frames, const Settings& s) {
    Hypotheses out;
    std::vector<Track> tracks;
    std::int32_t nextId = 1;
    struct Pair {
        float distance;
        std::size_t track;
        std::size_t component;
    };
    for (std::size_t n = 0; n < frames.size(); ++n) {
        std::vector<const Component*> found;
        for (const Component& c : frames[n])
            if (c.area >= s.minArea) found.push_back(&c);
        std::vector<Pair> pairs;
        for (std::size_t t = 0; t < tracks.size(); ++t) {
            const float px = tracks[t].cx + tracks[t].vx;
            const float py = tracks[t].cy + tracks[t].vy;
            for (std::size_t c = 0; c < found.size(); ++c) {
                const float d = std::hypot(found[c]->cx - px, found[c]->cy - py);
                if (d <= s.maxDistance) pairs.push_back({d, t, c});
            }
        }
        std::sort(pairs.begin(), pairs.end(), [](const Pair& a, const Pair& b) {
            if (a.distance != b.distance) return a.distance < b.distance;
            if (a.track != b.track) return a.track < b.track;
            return a.component < b.component;
        });
        std::vector<char> trackTaken(tracks.size(), 0), componentTaken(found.size(), 0);
        std::vector<Box>& shown = out[static_cast<std::int64_t>(n)];
        for (const Pair& p : pairs) {
            if (trackTaken[p.track] || componentTaken[p.component]) continue;
            trackTaken[p.track] = componentTaken[p.component] = 1;
            Track& t = tracks[p.track];
            const Component& c = *found[p.component];
            const float step = static_cast<float>(t.unseen + 1);
            t.vx = 0.5f * t.vx + 0.5f * (c.cx - t.cx) / step;
            t.vy = 0.5f * t.vy + 0.5f * (c.cy - t.cy) / step;
            t.cx = c.cx;
            t.cy = c.cy;
            t.unseen = 0;
            ++t.hits;
            if (t.hits >= s.confirm) {
                Box b = c.box;
                b.id = t.id;
                shown.push_back(b);
            }
        }
        std::vector<Track> kept;
        for (std::size_t t = 0; t < tracks.size(); ++t) {
            Track tr = tracks[t];
            if (!trackTaken[t]) {
                ++tr.unseen;
                if (tr.unseen > s.coast) continue;
            }
            kept.push_back(tr);
        }
        tracks.swap(kept);
        for (std::size_t c = 0; c < found.size(); ++c) {
            if (componentTaken[c]) continue;
            Track t;
            t.id = nextId++;
            t.cx = found[c]->cx;
            t.cy = found[c]->cy;
            t.hits = 1;
            if (t.hits >= s.confirm) {
                Box b = found[c]->box;
                b.id = t.id;
                shown.push_back(b);
            }
            tracks.push_back(t);
        }
    }
    return out;
}

// The grid of settings the search tries.
struct Grid {
    std::vector<Subtractor> subtractors;
    std::vector<int> kernels;
    std::vector<int> minAreas;
    std::vector<float> maxDistances;
    std::vector<int> coasts;
    std::vector<int> confirms;
};

Grid MakeGrid(bool quick) {
    Grid g;
    const std::vector<int> histories =
        quick ? std::vector<int>{50} : std::vector<int>{50, 200, 500};
    const std::vector<double> mog =
        quick ? std::vector<double>{16} : std::vector<double>{8, 16, 32};
    const std::vector<double> knn =
        quick ? std::vector<double>{} : std::vector<double>{200, 400, 800};
    for (int h : histories) {
        for (double t : mog) g.subtractors.push_back({false, h, t});
        for (double t : knn) g.subtractors.push_back({true, h, t});
    }
    g.kernels = quick ? std::vector<int>{3} : std::vector<int>{1, 3, 5};
    g.minAreas = quick ? std::vector<int>{40} : std::vector<int>{20, 60, 150, 400};
    g.maxDistances = quick ? std::vector<float>{30} : std::vector<float>{15, 30, 60};
    g.coasts = quick ? std::vector<int>{5} : std::vector<int>{0, 5, 15};
    g.confirms = quick ? std::vector<int>{2} : std::vector<int>{1, 3};
    return g;
}

struct SceneInput {
    std::string name;
    std::string input;
    Truth truth;
};

bool Better(const BoxScores& a, const BoxScores& b) {
    if (a.mot.mota != b.mot.mota) return a.mot.mota > b.mot.mota;
    return a.mot.idf1 > b.mot.idf1;
}

int Search(const std::vector<SceneInput>& scenes, bool quick, int jobs) {
    const Grid g = MakeGrid(quick);
    // Settings in grid order; scores[setting][scene].
    std::vector<Settings> settings;
    for (const Subtractor& sub : g.subtractors)
        for (int k : g.kernels)
            for (int a : g.minAreas)
                for (float d : g.maxDistances)
                    for (int c : g.coasts)
                        for (int f : g.confirms) settings.push_back({sub, k, a, d, c, f});
    const std::size_t perSubtractor = settings.size() / g.subtractors.size();
    std::vector<std::vector<BoxScores>> scores(settings.size(),
                                               std::vector<BoxScores>(scenes.size()));
    std::vector<std::pair<std::size_t, std::size_t>> work;  // (subtractor, scene)
    for (std::size_t s = 0; s < g.subtractors.size(); ++s)
        for (std::size_t c = 0; c < scenes.size(); ++c) work.push_back({s, c});
    std::mutex lock;
    std::size_t next = 0;
    auto worker = [&]() {
        for (;;) {
            std::size_t item;
            {
                std::lock_guard<std::mutex> hold(lock);
                if (next == work.size()) return;
                item = next++;
            }
            const auto [s, c] = work[item];
            const SceneInput& scene = scenes[c];
            const std::int64_t last = scene.truth.empty() ? -1 : scene.truth.rbegin()->first;
            const std::vector<Components> found =
                Detect(scene.input, g.subtractors[s], g.kernels, last);
            for (std::size_t i = s * perSubtractor; i < (s + 1) * perSubtractor; ++i) {
                const std::size_t k = static_cast<std::size_t>(
                    std::find(g.kernels.begin(), g.kernels.end(), settings[i].kernel) -
                    g.kernels.begin());
                scores[i][c] = vantrel::track_eval::ScoreBoxes(
                    scene.truth, TrackComponents(found[k], settings[i]));
            }
        }
    };
    std::vector<std::thread> threads;
    for (int j = 0; j < std::max(1, jobs); ++j) threads.emplace_back(worker);
    for (std::thread& t : threads) t.join();

    std::printf("{\"perScene\":[");
    for (std::size_t c = 0; c < scenes.size(); ++c) {
        std::size_t best = 0;
        for (std::size_t i = 1; i < settings.size(); ++i)
            if (Better(scores[i][c], scores[best][c])) best = i;
        std::printf("%s{\"scene\":\"%s\",\"settings\":%s,\"scores\":%s}", c ? "," : "",
                    scenes[c].name.c_str(), SettingsJson(settings[best]).c_str(),
                    vantrel::track_eval::ScoresJson(scores[best][c]).c_str());
    }
    std::size_t shared = 0;
    double sharedMean = -1e300;
    for (std::size_t i = 0; i < settings.size(); ++i) {
        double sum = 0.0;
        for (const BoxScores& s : scores[i]) sum += s.mot.mota;
        if (sum > sharedMean) {
            sharedMean = sum;
            shared = i;
        }
    }
    std::printf("],\"shared\":{\"settings\":%s,\"scores\":[",
                SettingsJson(settings[shared]).c_str());
    for (std::size_t c = 0; c < scenes.size(); ++c)
        std::printf("%s{\"scene\":\"%s\",\"scores\":%s}", c ? "," : "", scenes[c].name.c_str(),
                    vantrel::track_eval::ScoresJson(scores[shared][c]).c_str());
    std::printf("]},\"settingsTried\":%zu}\n", settings.size());
    return 0;
}

int Usage() {
    std::fprintf(
        stderr,
        "usage: cv_baseline run INPUT [--method mog2|knn] [--history N] [--threshold T]\n"
        "                   [--kernel K] [--min-area A] [--max-distance D] [--coast C]\n"
        "                   [--confirm F] [--last-frame N] [-o HYPOTHESES.json]\n"
        "       cv_baseline search [--quick] [--jobs N] --scene NAME INPUT TRUTH.json ...\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    const std::string command = argv[1];
    if (command == "search") {
        cv::setNumThreads(1);
        std::vector<SceneInput> scenes;
        bool quick = false;
        int jobs = 6;
        for (int i = 2; i < argc; ++i) {
            const std::string arg = argv[i];
            if (arg == "--quick") {
                quick = true;
            } else if (arg == "--jobs" && i + 1 < argc) {
                jobs = std::atoi(argv[++i]);
            } else if (arg == "--scene" && i + 3 < argc) {
                SceneInput s{argv[i + 1], argv[i + 2], {}};
                std::string error;
                s.truth = vantrel::track_eval::ReadTruth(argv[i + 3], &error);
                if (!error.empty()) {
                    std::fprintf(stderr, "cv_baseline: %s\n", error.c_str());
                    return 1;
                }
                scenes.push_back(std::move(s));
                i += 3;
            } else {
                return Usage();
            }
        }
        if (scenes.empty()) return Usage();
        return Search(scenes, quick, jobs);
    }
    if (command != "run" || argc < 3) return Usage();
    const std::string input = argv[2];
    Settings s;
    std::string output;
    std::int64_t last = -1;
    for (int i = 3; i + 1 < argc; i += 2) {
        const std::string arg = argv[i];
        const char* value = argv[i + 1];
        if (arg == "--method")
            s.subtractor.knn = std::string(value) == "knn";
        else if (arg == "--history")
            s.subtractor.history = std::atoi(value);
        else if (arg == "--threshold")
            s.subtractor.threshold = std::atof(value);
        else if (arg == "--kernel")
            s.kernel = std::atoi(value);
        else if (arg == "--min-area")
            s.minArea = std::atoi(value);
        else if (arg == "--max-distance")
            s.maxDistance = static_cast<float>(std::atof(value));
        else if (arg == "--coast")
            s.coast = std::atoi(value);
        else if (arg == "--confirm")
            s.confirm = std::atoi(value);
        else if (arg == "--last-frame")
            last = std::atoll(value);
        else if (arg == "-o")
            output = value;
        else
            return Usage();
    }
    const std::vector<Components> found = Detect(input, s.subtractor, {s.kernel}, last);
    if (found[0].empty()) {
        std::fprintf(stderr, "cv_baseline: cannot read %s\n", input.c_str());
        return 1;
    }
    const std::string json = vantrel::track_eval::HypothesesJson(TrackComponents(found[0], s));
    if (output.empty()) {
        std::printf("%s\n", json.c_str());
    } else {
        std::ofstream out(output);
        out << json << "\n";
        if (!out) {
            std::fprintf(stderr, "cv_baseline: cannot write %s\n", output.c_str());
            return 1;
        }
    }
    return 0;
}
