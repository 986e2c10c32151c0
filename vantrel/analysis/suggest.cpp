// Sections:
//   Measures ........... MeasureClip, BoxOverlap, OverlapsAny, MotionAgreement, ScoreClip
//   The command ........ PresetCandidates, RunPass, MovingRegions, ScorePreset, WriteWinner,
//                        RunSuggest, AddSuggestCommand

#include "vantrel/analysis/suggest.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <sstream>

#include <nlohmann/json.hpp>

#include "vantrel/analysis/detection_pass.h"
#include "vantrel/common/cli_error.h"
#include "vantrel/common/install_paths.h"
#include "vantrel/common/interrupt.h"
#include "vantrel/common/output_file.h"
#include "vantrel/common/progress.h"
#include "vantrel/common/text_output.h"
#include "vantrel/effect/effect_settings.h"
#include "vantrel/effect/param_values.h"
#include "vantrel/effect/plugin_host.h"
#include "vantrel/media/open_clip.h"

namespace vantrel::cli {

namespace fs = std::filesystem;

// ---------------------------------------------------------------- measures

ClipMeasures MeasureClip(const std::vector<std::vector<Blob>>& frames, std::int32_t width,
                         std::int32_t height, const std::vector<std::vector<Blob>>* moving) {
    // The first loop gathers totals per frame, the second totals per id, since an id's length and
    // reach are known only after the last frame. motionAgreement keeps its -1 here; the caller
    // fills it in.
    ClipMeasures m;
    m.frames = static_cast<std::int64_t>(frames.size());
    const double quarter = 0.25 * static_cast<double>(width) * static_cast<double>(height);
    // On a 1920 x 1080 clip the diagonal is about 2203 pixels, so this floor is about 22 pixels
    // and quarter is 518400 square pixels.
    const double still = 0.01 * std::hypot(static_cast<double>(width), static_cast<double>(height));
    struct Seen {
        std::int64_t frames = 0;
        double x = 0.0, y = 0.0;  // first centre
        double farthest = 0.0;    // from it
        double boxDiagonals = 0.0;  // summed over its frames
    };
    std::map<std::int32_t, Seen> ids;
    for (std::size_t k = 0; k < frames.size(); ++k) {
        const std::vector<Blob>& blobs = frames[k];
        // Without moving regions to compare with, every empty frame counts against the pass. With
        // them, a frame past the end of the moving list counts as one where nothing moves.
        const bool somethingMoves =
            moving == nullptr || (k < moving->size() && !(*moving)[k].empty());
        bool frameSized = false;
        for (const Blob& b : blobs) {
            const double box = static_cast<double>(b.x1 - b.x0) * static_cast<double>(b.y1 - b.y0);
            frameSized = frameSized || box > quarter;
            // The entry is made at an id's first sight and found again later, even after a gap, so
            // frames counts sightings rather than a consecutive run.
            auto [it, first] = ids.try_emplace(b.id);
            Seen& s = it->second;
            if (first) {
                s.x = b.cx;
                s.y = b.cy;
            }
            ++s.frames;
            // Distance is taken from the first centre, not summed along the path, so jitter does
            // not add up, while an object that leaves and comes back keeps its farthest reach.
            s.farthest = std::max(s.farthest, std::hypot(b.cx - s.x, b.cy - s.y));
            s.boxDiagonals += std::hypot(static_cast<double>(b.x1 - b.x0),
                                         static_cast<double>(b.y1 - b.y0));
        }
        m.blobs += static_cast<std::int64_t>(blobs.size());
        // A frame adds at most one here, however many large blobs it has, so that ScoreClip can
        // divide by the frame count and get a fraction.
        m.frameSized += frameSized ? 1 : 0;
        m.empty += blobs.empty() && somethingMoves ? 1 : 0;
    }
    std::vector<std::int64_t> lengths;
    for (const auto& [id, s] : ids) {
        lengths.push_back(s.frames);
        m.shortTracks += s.frames < kShortTrackFrames ? 1 : 0;
        // Still: it never left the spot by half its own size (nor by 1 % of
        // the diagonal): a piece of the background that jitters, not an object.
        const double ownSize = 0.5 * s.boxDiagonals / static_cast<double>(s.frames);
        // The larger of the two limits decides. An id with a 60 x 80 box on 10 frames sums
        // diagonals to 1000, so ownSize is 50; at 1920 x 1080 it must get 50 pixels away, not 22,
        // to count as moving. An id has at least one sighting, so the division above is never by
        // zero.
        m.stillTracks += s.farthest < std::max(still, ownSize) ? 1 : 0;
    }
    m.tracks = static_cast<std::int64_t>(ids.size());
    if (!lengths.empty()) {
        // Only the middle element needs its sorted place, so a full sort is not needed. With an
        // even count this takes the upper of the two middle values: 3, 8, 10, 20 gives 10.
        std::nth_element(lengths.begin(), lengths.begin() + lengths.size() / 2, lengths.end());
        m.medianTrackFrames = lengths[lengths.size() / 2];
    }
    return m;
}

namespace {

// Intersection over union of two boxes, from 0 to 1. Two 10 x 10 boxes shifted by 5 in x share 50
// of a union of 150, giving 0.33. Boxes that merely touch have zero width or height in common and
// give 0, and that early return also keeps the divisor above zero.
double BoxOverlap(const Blob& a, const Blob& b) {
    const double w = std::min(a.x1, b.x1) - std::max(a.x0, b.x0);
    const double h = std::min(a.y1, b.y1) - std::max(a.y0, b.y0);
    if (w <= 0.0 || h <= 0.0) return 0.0;
    const double both = w * h;
    const double areaA = static_cast<double>(a.x1 - a.x0) * (a.y1 - a.y0);
    const double areaB = static_cast<double>(b.x1 - b.x0) * (b.y1 - b.y0);
    return both / (areaA + areaB - both);
}

// The limit is low so that loosely fitting boxes still match, but size counts too: a 10 x 10 box
// wholly inside a 40 x 40 region scores 100 / 1600 = 0.06 and does not.
bool OverlapsAny(const Blob& box, const std::vector<Blob>& others) {
    return std::any_of(others.begin(), others.end(),
                       [&](const Blob& o) { return BoxOverlap(box, o) >= 0.1; });
}

}  // namespace

double MotionAgreement(const std::vector<std::vector<Blob>>& frames,
                       const std::vector<std::vector<Blob>>& moving) {
    // The two lists are paired by index, so both passes must cover the same frames in the same
    // order; a surplus at the end of the longer one is left out.
    const std::size_t n = std::min(frames.size(), moving.size());
    double boxes = 0.0, boxesOnMotion = 0.0, regions = 0.0, regionsCovered = 0.0;
    for (std::size_t k = 0; k < n; ++k) {
        // Motion finds a region a frame or two off when it starts and stops.
        std::vector<Blob> near;
        // The index is unsigned, so k - 2 is taken only from k = 2 on; otherwise it would wrap to
        // a huge value. n - 1 is fine because the outer loop body runs only when n is at least 1.
        for (std::size_t j = k >= 2 ? k - 2 : 0; j <= std::min(n - 1, k + 2); ++j) {
            near.insert(near.end(), moving[j].begin(), moving[j].end());
        }
        for (const Blob& b : frames[k]) {
            boxes += 1.0;
            boxesOnMotion += OverlapsAny(b, near) ? 1.0 : 0.0;
        }
        // The tolerance of two frames applies to boxes only: a moving region counts as covered
        // just when a box of its own frame overlaps it.
        for (const Blob& m : moving[k]) {
            regions += 1.0;
            regionsCovered += OverlapsAny(m, frames[k]) ? 1.0 : 0.0;
        }
    }
    // A negative result is distinct from 0: ScoreClip reads it as no evidence and charges nothing,
    // while 0 costs the full motion weight.
    if (regions == 0.0) return -1.0;
    // These cases would otherwise divide by zero, either in precision or, when both fractions are
    // 0, in the F1 itself.
    if (boxes == 0.0 || boxesOnMotion == 0.0 || regionsCovered == 0.0) return 0.0;
    const double precision = boxesOnMotion / boxes;
    const double recall = regionsCovered / regions;
    // With 8 of 10 boxes on motion and 6 of 12 regions covered, precision is 0.8 and recall 0.5,
    // giving 0.8 / 1.3 = 0.62.
    return 2.0 * precision * recall / (precision + recall);
}

namespace {

std::string Percent(double fraction) {
    return std::to_string(static_cast<int>(std::lround(fraction * 100.0))) + " %";
}

std::string OneDecimal(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", v);
    return text;
}

}  // namespace

ClipScore ScoreClip(const ClipMeasures& m) {
    // These two returns also guard the divisions below, by the frame count and by the track count.
    if (m.frames <= 0) return {0.0, "no frames to measure"};
    if (m.tracks == 0) return {0.0, "finds nothing to track"};
    const double frames = static_cast<double>(m.frames);
    const double tracks = static_cast<double>(m.tracks);
    const double frameSized = static_cast<double>(m.frameSized) / frames;
    const double empty = static_cast<double>(m.empty) / frames;
    const double shortTracks = static_cast<double>(m.shortTracks) / tracks;
    // Churn: ids beyond the objects a frame holds on average, per 100 frames
    // (a clip with five objects in view needs five ids, not more).
    const double inView = std::ceil(static_cast<double>(m.blobs) / frames);
    // With 230 blobs on 100 frames, inView is 2.3 rounded up to 3; 23 ids then give a churn of 20
    // and a churnCost of 1 - 1 / 1.5 = 0.33. Fewer ids than inView count as no churn.
    const double churn = std::max(0.0, tracks - inView) * 100.0 / frames;
    const double churnCost = 1.0 - 1.0 / (1.0 + churn / 40.0);
    // The weight of 0.8 means that still ids alone leave at least 0.2 of the score, so a preset
    // that found only still things can still be ranked above one that found nothing.
    const double stillCost = 0.8 * static_cast<double>(m.stillTracks) / tracks;
    const double motionCost =
        m.motionAgreement < 0.0 ? 0.0 : 0.8 * (1.0 - std::min(1.0, m.motionAgreement));
    // Because the factors multiply, one fraction of 1, such as a frame-sized blob on every frame,
    // brings the score to 0 whatever the others are.
    const double score = (1.0 - frameSized) * (1.0 - empty) * (1.0 - shortTracks) *
                         (1.0 - churnCost) * (1.0 - stillCost) * (1.0 - motionCost);
    // The reason: what costs most, when it costs something worth saying.
    const struct {
        double cost;
        std::string text;
    } costs[] = {
        {frameSized, "a frame-sized blob on " + Percent(frameSized) + " of frames"},
        {empty, "nothing found on " + Percent(empty) + " of frames where something moves"},
        {shortTracks, Percent(shortTracks) + " of its " + std::to_string(m.tracks) +
                          " ids last under " + std::to_string(kShortTrackFrames) + " frames"},
        {churnCost, "ids churn: " + OneDecimal(churn) + " more per 100 frames than objects in view"},
        {stillCost, Percent(stillCost / 0.8) + " of its ids never move (background pieces)"},
        {motionCost, "agrees with what moves in the clip on " +
                         Percent(std::max(0.0, m.motionAgreement)) + " (F1)"},
    };
    // On equal costs max_element returns the first, so the order of the table decides which reason
    // is given.
    const auto* worst = std::max_element(std::begin(costs), std::end(costs),
                                         [](const auto& a, const auto& b) { return a.cost < b.cost; });
    // The 0.15 limit chooses only the wording; smaller costs have already lowered the score.
    if (worst->cost >= 0.15) return {score, worst->text};
    return {score, "steady: " + OneDecimal(static_cast<double>(m.blobs) / frames) +
                       " blobs a frame, ids last " + std::to_string(m.medianTrackFrames) +
                       " frames (median)"};
}

// ---------------------------------------------------------------- the command

namespace {

// The presets to try: --only's names, else every preset the --preset NAME
// lookup finds (one's own included).
std::vector<PresetFile> PresetCandidates(const std::vector<std::string>& only) {
    // Candidates follow the order of PresetFiles(), not of --only, and a name given twice in
    // --only is tried once. RunSuggest keeps this order for equal scores.
    std::vector<PresetFile> candidates;
    for (const PresetFile& f : PresetFiles()) {
        if (f.shadowed) continue;
        if (!only.empty() && std::find(only.begin(), only.end(), f.name) == only.end()) continue;
        candidates.push_back(f);
    }
    // Checking the names here reports a misspelt one before the first pass over the clip, which is
    // the slow part.
    for (const std::string& name : only) {
        const bool found = std::any_of(candidates.begin(), candidates.end(),
                                       [&](const PresetFile& f) { return f.name == name; });
        if (!found) FindPreset(name);  // throws, listing the presets there are
    }
    if (candidates.empty()) throw InputError("no presets found to try (vantrel presets lists them)");
    return candidates;
}

// The path is kept beside the name so that WriteWinner can load the same preset file again.
struct Ranked {
    std::string name;
    std::string path;
    ClipScore score;
};

// The shown blobs of every frame of one pass over the clip (the first 300
// frames unless --frames says otherwise), tracked persistently.
struct PassFrames {
    // Indexed by position in the pass, not by the clip's frame number. Two passes can be compared
    // only when they ran over the same input and range.
    std::vector<std::vector<Blob>> frames;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

PassFrames RunPass(PluginHost& plugin, const std::string& input, const CommandOptions& options) {
    const ParamTable params = BuildParams(plugin, options, nullptr);
    OpenedClip clip = OpenClip(input, options);
    if (!clip.range.given) {
        // The first 300 frames unless --frames says otherwise.
        clip.range.last = std::min(clip.range.last, clip.range.first + 299);
    }
    // The entries passed on are pointers, so the values live in a local that lasts until the pass
    // is over.
    std::vector<PF_ParamDef> values = params.Values();
    const std::vector<PF_ParamDef*> array = ParamEntries(values);
    DetectionPassPlan plan;
    // The measures count ids across frames, so an object has to keep its id whatever tracking the
    // preset itself asks for.
    plan.forcePersistent = true;
    plan.detectBeforeFirst = false;
    plan.start = 0;
    plan.plate = ReadPlate(options.plate);
    plan.interruptedMessage = "interrupted; nothing written";
    PassFrames pass;
    // The callback copies the blobs of each frame, so the returned lists do not depend on the
    // detection result. The size is overwritten each time, leaving that of the last frame.
    RunDetectionPass(plugin, *clip.source, input, clip.range, clip.depth, array, plan,
                     [&](const DetectedFrame& f) {
                         pass.width = f.frame->width;
                         pass.height = f.frame->height;
                         pass.frames.push_back(f.result->blobs);
                     });
    return pass;
}

// What moves in the clip: one plain Motion pass (low threshold, a little
// hysteresis and merging, no shape filters), whatever the presets say.
PassFrames MovingRegions(PluginHost& plugin, const std::string& input, const CommandOptions& base) {
    CommandOptions options = base;
    options.presets.clear();
    // Assigning rather than appending drops the user's --set values, so the reference does not
    // shift with the settings being judged. The other options, such as the frame range, stay as
    // given, which keeps its frames in step with the presets' passes.
    options.sets = {"Detection Mode=Motion", "Threshold=12",         "Hysteresis=5",
                    "Area Units=Percent of Frame", "Min Blob Area=0.05", "Merge Distance=2"};
    return RunPass(plugin, input, options);
}

// One preset's pass over the clip and its score.
ClipScore ScorePreset(PluginHost& plugin, const std::string& input, const CommandOptions& base,
                      const PresetFile& preset, const PassFrames& moving) {
    // Works on a copy, so one preset's path does not carry over into the next candidate's pass.
    CommandOptions options = base;
    options.presets.insert(options.presets.begin(), preset.path);
    const PassFrames pass = RunPass(plugin, input, options);
    ClipMeasures measures = MeasureClip(pass.frames, pass.width, pass.height, &moving.frames);
    // Has to be set before ScoreClip: left at -1, it would read as a clip where nothing moves and
    // the motion cost would be dropped.
    measures.motionAgreement = MotionAgreement(pass.frames, moving.frames);
    return ScoreClip(measures);
}

// Saves the winner, with the --set values over it, as a preset of one's own.
std::string WriteWinner(PluginHost& plugin, const CommandOptions& base, const Ranked& winner,
                        const std::string& name, const std::string& input) {
    // Refusing a slash and a leading dot keeps the file directly in the preset folder and rules
    // out names such as \"..\" and hidden files.
    if (name.empty() || name.find('/') != std::string::npos || name[0] == '.') {
        throw InputError("--write " + Quoted(name) + ": a preset name, without a folder");
    }
    const std::string folder = LocalPresetFolder();
    if (folder.empty()) throw InputError("--write: no folder for one's own presets (HOME is not set)");
    std::error_code ec;
    fs::create_directories(folder, ec);
    CommandOptions options = base;
    options.presets.insert(options.presets.begin(), winner.path);
    // The parameters are built again from the winner's file plus the --set values, as in its
    // scoring pass, so the saved preset holds the settings that earned the score.
    const ParamTable params = BuildParams(plugin, options, nullptr);
    nlohmann::ordered_json preset;
    const std::string description = PresetDescription(winner.path);
    preset[kPresetDescriptionKey] = "Suggested for " + fs::path(input).filename().string() +
                                    " from " + winner.name +
                                    (description.empty() ? std::string() : ": " + description);
    // Held in a local because items() refers to the object it iterates; calling it on a temporary
    // could leave the loop with a dangling reference. The description goes in first, and
    // ordered_json keeps that order in the file.
    const nlohmann::ordered_json values = params.ToPreset();
    for (const auto& [key, value] : values.items()) preset[key] = value;
    const std::string path = (fs::path(folder) / (name + ".json")).string();
    PendingFile file(path, base.force, "preset");
    const std::string text = preset.dump(2) + "\n";
    file.Append(text.data(), text.size());
    file.Commit();
    return path;
}

}  // namespace

int RunSuggest(const std::string& input, const CommandOptions& options,
               const std::string& writeName) {
    PluginHost plugin(FindPlugin(options.plugin));
    // Must come before base.presets is cleared, as options.presets holds the --only names here,
    // not presets to apply.
    const std::vector<PresetFile> candidates = PresetCandidates(options.presets);
    CommandOptions base = options;
    base.presets.clear();  // --only chose the candidates; each pass applies its own
    SetInterruptReport([](std::int64_t) -> std::string { return "nothing written"; });
    // One step more than there are candidates, for the motion pass that comes first.
    Progress progress(static_cast<std::int64_t>(candidates.size()) + 1, options.quiet);
    // Run once and shared: each preset is scored against the same regions, so the scores can be
    // compared with each other.
    const PassFrames moving = MovingRegions(plugin, input, base);
    progress.FrameDone();
    std::vector<Ranked> ranked;
    for (const PresetFile& preset : candidates) {
        // Catches an interruption that arrives between two passes, before the next one is started.
        if (CancelFlag().load()) throw RenderError("interrupted; nothing written");
        ranked.push_back(
            Ranked{preset.name, preset.path, ScorePreset(plugin, input, base, preset, moving)});
        progress.FrameDone();
    }
    progress.Clear();
    // A stable sort keeps presets of equal score in candidate order, so the ranking and the winner
    // do not vary between runs with the same scores.
    std::stable_sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) {
        return a.score.score > b.score.score;
    });
    TextOutput out;
    out.Stream() << "Presets on " << input << ", best first (a label-free score, 0..1):\n";
    std::size_t width = 0;
    // The longest name sets the column; as no name exceeds width, the padding computed below is at
    // least two spaces and cannot wrap below zero.
    for (const Ranked& r : ranked) width = std::max(width, r.name.size());
    for (std::size_t i = 0; i < ranked.size(); ++i) {
        char score[16];
        // Rounding is for display only: two presets may both show 0.73 and still be ordered by
        // their full scores.
        std::snprintf(score, sizeof score, "%.2f", ranked[i].score.score);
        char rank[16];
        std::snprintf(rank, sizeof rank, "%2zu. ", i + 1);
        out.Stream() << "  " << rank << ranked[i].name
                     << std::string(width + 2 - ranked[i].name.size(), ' ') << score << "  "
                     << ranked[i].score.reason << "\n";
    }
    if (!writeName.empty()) {
        // front() is valid because PresetCandidates throws rather than return an empty list, and
        // each candidate adds one entry to ranked.
        const std::string path = WriteWinner(plugin, base, ranked.front(), writeName, input);
        out.Stream() << "Saved " << ranked.front().name << " as " << path
                     << " (use it with --preset " << writeName << ").\n";
    } else {
        out.Stream() << "Save the winner as a preset of your own with --write NAME.\n";
    }
    out.Finish();
    return kExitOk;
}

Command AddSuggestCommand(CLI::App& app) {
    struct Args {
        std::string input;
        std::string write;
        std::string maxPixels;
        CommandOptions options;
    };
    // The options are bound to these fields by reference and filled in when the command line is
    // parsed, after this function has returned. The returned callback shares ownership, which
    // keeps them alive until the command has run.
    auto args = std::make_shared<Args>();
    CommandOptions& o = args->options;
    CLI::App* suggest = app.add_subcommand(
        "suggest", "Rank the presets on a clip by a label-free score, and save the best one");
    suggest->add_option("INPUT", args->input, "Image, sequence or video")->required();
    // The names land in the presets field, which RunSuggest treats as a filter on the candidates;
    // left out, it stays empty and all of them are tried.
    suggest->add_option("--only", o.presets, "Try only these presets (NAME,NAME,...)")
        ->delimiter(',')
        ->type_name("NAMES");
    AddSetOption(suggest, o.sets);
    AddPluginOption(suggest, o.plugin);
    AddFrameOptions(suggest, o, args->maxPixels);
    AddFpsOption(suggest, o.fps);
    suggest->add_option("--write", args->write, "Save the winner as this preset of your own")
        ->type_name("NAME");
    suggest->add_flag("--force,-y", o.force, "Replace a preset of that name");
    suggest->add_flag("--quiet,-q", o.quiet, "No progress bar");
    suggest->footer(Footer("vantrel suggest clip.mp4 --write my-clip"));
    return {suggest, [args] {
                // Applied when the command runs, since maxPixels has no text until parsing is
                // done, and before RunSuggest opens the clip.
                ApplyMaxPixels(args->maxPixels);
                return RunSuggest(args->input, args->options, args->write);
            }};
}

}  // namespace vantrel::cli
