// Track export: the tracks of a track file or a clip as tables, keyframe
// text and scripts for compositing programs.
//
// Sections:
//   the exported tracks
//   number text
//   csv and json
//   After Effects keyframes and script
//   Nuke tracker files and script
//   writing the files
//   the command

#include "vantrel/analysis/track_export.h"

#include <algorithm>
#include <cassert>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string_view>

#include <nlohmann/json.hpp>

#include "vantrel/analysis/blob_export.h"
#include "vantrel/analysis/track_names.h"
#include "vantrel/common/cli_error.h"
#include "vantrel/common/input_file.h"
#include "vantrel/common/memory_limit.h"
#include "vantrel/common/output_file.h"
#include "vantrel/effect/param_values.h"
#include "vantrel/media/clip.h"
#include "vantrel/media/media_path.h"
#include "vantrel/media/open_clip.h"

namespace vantrel::cli {

namespace fs = std::filesystem;

namespace {

// ---------------------------------------------------------------- the exported tracks

struct Sample {
    std::int64_t frame = 0;
    const Track* track = nullptr;
};

// One exported track: its confirmed and lost frames, in order (without
// the lost ones under --coasting drop), and its life.
struct Series {
    std::int32_t id = 0;
    std::vector<Sample> samples;
    std::int64_t first = 0;  // first and last frame it is confirmed or lost in
    std::int64_t last = 0;
    std::int64_t seen = 0;   // confirmed frames
    std::int64_t lost = 0;   // lost frames
};

// What is done with the rows of a lost track, coasting on its prediction.
enum class Coasting {
    kKeep,  // written as the other rows
    kDrop,  // left out (the track's life in the summaries still counts them)
    kFlag,  // written, and marked where the format has a place for it
};

bool Exported(const Track& t) {
    return t.id >= 0 && t.status != TrackStatus::kTentative;
}

struct Clip {
    std::int32_t width = 0;
    std::int32_t height = 0;
    Rate rate{30, 1};
    std::int64_t first = 0;
    std::int64_t last = -1;
    const std::vector<TrackFrame>* frames = nullptr;
    double pixelAspect = 1.0;  // pixel width over height
    Coasting coasting = Coasting::kKeep;
    std::set<std::int32_t> dropped;  // ids of tracks left out (--min-length)

    double Seconds(std::int64_t frame) const {
        return static_cast<double>(frame) * rate.den / rate.num;
    }
    // Whether a state is a row of the export.
    bool Written(const Track& t) const {
        return Exported(t) && dropped.count(t.id) == 0 &&
               !(coasting == Coasting::kDrop && t.status == TrackStatus::kLost);
    }
};

// Every exported track by id.
std::vector<Series> CollectSeries(const Clip& clip) {
    std::map<std::int32_t, Series> byId;
    for (std::int64_t n = clip.first; n <= clip.last; ++n) {
        for (const Track& t : (*clip.frames)[static_cast<std::size_t>(n)].tracks) {
            if (!Exported(t)) continue;
            Series& s = byId[t.id];
            if (s.seen + s.lost == 0) s.first = n;
            s.id = t.id;
            s.last = n;
            if (clip.Written(t)) s.samples.push_back(Sample{n, &t});
            (t.status == TrackStatus::kConfirmed ? s.seen : s.lost) += 1;
        }
    }
    std::vector<Series> series;
    series.reserve(byId.size());
    for (auto& [id, s] : byId) {
        if (clip.dropped.count(id) == 0) series.push_back(std::move(s));
    }
    return series;
}

// ---------------------------------------------------------------- number text

// Every number an export writes is finite: no format it writes reads NaN or
// infinity (CSV readers, Nuke and JavaScript take them for text or names).
// The track file's reader refuses them, so this only guards the writers: a
// build with assertions stops, a release build writes 0 for NaN and the
// type's largest value for an infinity.
template <typename T>
T Finite(T v) {
    assert(std::isfinite(v));
    if (std::isnan(v)) return T{0};
    if (std::isinf(v)) {
        return v > T{0} ? std::numeric_limits<T>::max() : -std::numeric_limits<T>::max();
    }
    return v;
}

// A track's float as the track file writes it (the shortest text that reads
// back to it), finite.
std::string TrackFloat(float v) {
    return FloatText(Finite(v));
}

// A derived coordinate: six decimals at most, no trailing zeros.
std::string Decimal(double v) {
    char text[400];  // "%.6f" of the largest double: 309 digits, the sign and 7 more
    std::snprintf(text, sizeof text, "%.6f", Finite(v));
    std::string out = text;
    if (out.find('.') != std::string::npos) {
        while (out.back() == '0') out.pop_back();
        if (out.back() == '.') out.pop_back();
    }
    if (out == "-0") out = "0";
    return out;
}

std::string SecondsText(double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%.9g", Finite(v));
    return text;
}

// The rate as a number of frames per second: "30", "29.97", "12.5".
std::string RateDecimal(Rate rate) {
    if (rate.den == 1) return std::to_string(rate.num);
    const double fps = static_cast<double>(rate.num) / rate.den;
    char text[64];
    std::snprintf(text, sizeof text, rate.den == 1001 ? "%.3f" : "%.6f", fps);
    std::string out = text;
    while (out.back() == '0') out.pop_back();
    if (out.back() == '.') out.pop_back();
    return out;
}

std::string RateFraction(Rate rate) {
    return rate.den == 1 ? std::to_string(rate.num)
                         : std::to_string(rate.num) + "/" + std::to_string(rate.den);
}

const char* StateName(const Track& t) {
    return t.status == TrackStatus::kLost ? "lost" : "confirmed";
}

// Pixel corner coordinates of a centroid: the track's centroid counts pixel
// centres at whole numbers (pixel 0 spans 0..1 and has its centre at 0), the
// hosts count pixel corners (its centre is at 0.5).
double CornerX(const Track& t) {
    return static_cast<double>(t.cx) + 0.5;
}
double CornerY(const Track& t) {
    return static_cast<double>(t.cy) + 0.5;
}

// Scale in percent of the first exported frame's box, per axis.
std::pair<double, double> ScaleOf(const Track& t, const Track& first) {
    const double w0 = static_cast<double>(first.right) - first.left;
    const double h0 = static_cast<double>(first.bottom) - first.top;
    const double w = static_cast<double>(t.right) - t.left;
    const double h = static_cast<double>(t.bottom) - t.top;
    return {w0 > 0.0 ? 100.0 * w / w0 : 100.0, h0 > 0.0 ? 100.0 * h / h0 : 100.0};
}

// ---------------------------------------------------------------- csv and json

std::string CsvRows(const Clip& clip) {
    std::string out = "track,frame,time,state,age,left,top,right,bottom,cx,cy,vx,vy,area\n";
    for (std::int64_t n = clip.first; n <= clip.last; ++n) {
        std::vector<const Track*> tracks;
        for (const Track& t : (*clip.frames)[static_cast<std::size_t>(n)].tracks) {
            if (clip.Written(t)) tracks.push_back(&t);
        }
        std::sort(tracks.begin(), tracks.end(),
                  [](const Track* a, const Track* b) { return a->id < b->id; });
        for (const Track* t : tracks) {
            out += std::to_string(t->id) + ',' + std::to_string(n) + ',' +
                   SecondsText(clip.Seconds(n)) + ',' + StateName(*t) + ',' +
                   std::to_string(t->age) + ',' + TrackFloat(t->left) + ',' + TrackFloat(t->top) +
                   ',' + TrackFloat(t->right) + ',' + TrackFloat(t->bottom) + ',' +
                   TrackFloat(t->cx) + ',' + TrackFloat(t->cy) + ',' + TrackFloat(t->vx) + ',' +
                   TrackFloat(t->vy) + ',' +
                   std::to_string(t->area) + '\n';
        }
    }
    return out;
}

std::string CsvSummary(const std::vector<Series>& series) {
    std::string out = "track,first_frame,last_frame,lifetime,frames_seen,frames_lost,name\n";
    for (const Series& s : series) {
        const std::int64_t first = s.first;
        const std::int64_t last = s.last;
        out += std::to_string(s.id) + ',' + std::to_string(first) + ',' + std::to_string(last) +
               ',' + std::to_string(last - first + 1) + ',' + std::to_string(s.seen) + ',' +
               std::to_string(s.lost) + ',' + TrackObjectName(s.id) + '\n';
    }
    return out;
}

nlohmann::ordered_json FloatJson(float value) {
    return std::strtod(TrackFloat(value).c_str(), nullptr);
}

std::string JsonDocument(const Clip& clip, const std::vector<Series>& series) {
    nlohmann::ordered_json head;
    head["format"] = "vantrel-track-export";
    head["version"] = 1;
    head["width"] = clip.width;
    head["height"] = clip.height;
    head["rate"] = RateFraction(clip.rate);
    head["fps"] = static_cast<double>(clip.rate.num) / clip.rate.den;
    head["first_frame"] = clip.first;
    head["last_frame"] = clip.last;
    std::string out = head.dump();
    out.pop_back();  // the closing brace: the lists follow
    out += ",\n\"tracks\":[";
    bool first = true;
    for (const Series& s : series) {
        nlohmann::ordered_json t;
        t["track"] = s.id;
        t["first_frame"] = s.first;
        t["last_frame"] = s.last;
        t["lifetime"] = s.last - s.first + 1;
        t["frames_seen"] = s.seen;
        t["frames_lost"] = s.lost;
        t["name"] = TrackObjectName(s.id);
        out += (first ? "\n" : ",\n") + t.dump();
        first = false;
    }
    out += "\n],\n\"records\":[";
    first = true;
    for (std::int64_t n = clip.first; n <= clip.last; ++n) {
        std::vector<const Track*> tracks;
        for (const Track& t : (*clip.frames)[static_cast<std::size_t>(n)].tracks) {
            if (clip.Written(t)) tracks.push_back(&t);
        }
        std::sort(tracks.begin(), tracks.end(),
                  [](const Track* a, const Track* b) { return a->id < b->id; });
        for (const Track* t : tracks) {
            nlohmann::ordered_json r;
            r["track"] = t->id;
            r["frame"] = n;
            r["time"] = clip.Seconds(n);
            r["state"] = StateName(*t);
            r["age"] = t->age;
            r["box"] = {FloatJson(t->left), FloatJson(t->top), FloatJson(t->right),
                        FloatJson(t->bottom)};
            r["cx"] = FloatJson(t->cx);
            r["cy"] = FloatJson(t->cy);
            r["vx"] = FloatJson(t->vx);
            r["vy"] = FloatJson(t->vy);
            r["area"] = t->area;
            out += (first ? "\n" : ",\n") + r.dump();
            first = false;
        }
    }
    out += "\n]}\n";
    return out;
}

// ---------------------------------------------------------------- After Effects keyframes and script

// One track as the host's keyframe clipboard text: Position (and Scale) in
// comp pixels, one row per frame, frames numbered as in the clip. Column
// lines and rows end in a tab, as the host's own text does. With the lost
// rows flagged, an Opacity block follows: 100 on a confirmed frame, 0 on a
// lost one.
std::string AeKeyframeText(const Clip& clip, const Series& s, bool scale) {
    std::string out = "Adobe After Effects 8.0 Keyframe Data\n\n";
    out += "\tUnits Per Second\t" + RateDecimal(clip.rate) + "\n";
    out += "\tSource Width\t" + std::to_string(clip.width) + "\n";
    out += "\tSource Height\t" + std::to_string(clip.height) + "\n";
    out += "\tSource Pixel Aspect Ratio\t" + Decimal(clip.pixelAspect) + "\n";
    out += "\tComp Pixel Aspect Ratio\t" + Decimal(clip.pixelAspect) + "\n\n";
    out += "Transform\tPosition\n";
    out += "\tFrame\tX pixels\tY pixels\tZ pixels\t\n";
    for (const Sample& k : s.samples) {
        out += "\t" + std::to_string(k.frame) + "\t" + Decimal(CornerX(*k.track)) + "\t" +
               Decimal(CornerY(*k.track)) + "\t0\t\n";
    }
    if (scale) {
        out += "\nTransform\tScale\n";
        out += "\tFrame\tX percent\tY percent\tZ percent\t\n";
        for (const Sample& k : s.samples) {
            const auto [sx, sy] = ScaleOf(*k.track, *s.samples.front().track);
            out += "\t" + std::to_string(k.frame) + "\t" + Decimal(sx) + "\t" + Decimal(sy) +
                   "\t100\t\n";
        }
    }
    if (clip.coasting == Coasting::kFlag) {
        out += "\nTransform\tOpacity\n";
        out += "\tFrame\tpercent\t\n";
        for (const Sample& k : s.samples) {
            out += "\t" + std::to_string(k.frame) +
                   (k.track->status == TrackStatus::kLost ? "\t0\t\n" : "\t100\t\n");
        }
    }
    out += "\n\nEnd of Keyframe Data\n";
    return out;
}

// Outside text (a file name) as it goes into a comment of a script: every
// byte but letters, digits and ` ._-+,=()@~:/` written %XX, as in a URL.
// No line break (a JavaScript line or paragraph separator among them), no
// quote, backslash, brace, `*/`, `<!--` or `#` is left to end the comment,
// continue it onto the next line, or open anything; the name reads back by
// decoding the %XX.
std::string CommentText(const std::string& text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    static constexpr std::string_view kKept = " ._-+,=()@~:/";
    std::string out;
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (std::isalnum(u) != 0 && u < 0x80) {
            out += c;
        } else if (kKept.find(c) != std::string_view::npos) {
            out += c;
        } else {
            out += '%';
            out += kHex[u >> 4];
            out += kHex[u & 15];
        }
    }
    return out;
}

std::string JsString(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

std::string AeScript(const Clip& clip, const std::vector<Series>& series, bool scale,
                     const std::string& source) {
    std::string out =
        "// Vantrel tracks for After Effects: one null layer per track, named \"Track NN\",\n"
        "// with Position keyframes at the track's frames" +
        std::string(scale ? " and Scale keyframes from its box size\n// relative to its first frame"
                          : "") +
        std::string(clip.coasting == Coasting::kFlag
                        ? ",\n// Opacity keyframes 100 where the track is seen and 0 where it is lost"
                        : "") +
        ", trimmed to the track's frames.\n"
        "// Made by vantrel export from " +
        source +
        ".\n"
        "// Run it with a composition active (File > Scripts > Run Script File...).\n"
        "// Positions are in layer pixels of a composition of the clip's size; in a\n"
        "// composition of another size they are scaled by its width and height over the\n"
        "// clip's. Keyframe times are clip frame / clip frame rate, from the start of the\n"
        "// composition. Everything is one undo step.\n"
        "(function () {\n";
    out += "    var clip = {width: " + std::to_string(clip.width) +
           ", height: " + std::to_string(clip.height) +
           ", rateNum: " + std::to_string(clip.rate.num) +
           ", rateDen: " + std::to_string(clip.rate.den) + "};\n";
    out += "    // Per track: name, clip frames, x, y (clip pixels, origin top-left, y down)";
    out += scale ? ", scale x, scale y (percent)" : "";
    out += clip.coasting == Coasting::kFlag ? ", lost (1 on a lost frame).\n" : ".\n";
    out += "    var tracks = [\n";
    for (std::size_t i = 0; i < series.size(); ++i) {
        const Series& s = series[i];
        std::string frames, xs, ys, sxs, sys, lost;
        const auto add = [](std::string& list, const std::string& value) {
            if (!list.empty()) list += ", ";
            list += value;
        };
        for (const Sample& sample : s.samples) {
            add(frames, std::to_string(sample.frame));
            add(xs, Decimal(CornerX(*sample.track)));
            add(ys, Decimal(CornerY(*sample.track)));
            add(lost, sample.track->status == TrackStatus::kLost ? "1" : "0");
            if (scale) {
                const auto [sx, sy] = ScaleOf(*sample.track, *s.samples.front().track);
                add(sxs, Decimal(sx));
                add(sys, Decimal(sy));
            }
        }
        out += "        {name: " + JsString("Track " + TrackIdText(s.id)) + ",\n";
        out += "         frames: [" + frames + "],\n";
        out += "         x: [" + xs + "],\n";
        out += "         y: [" + ys + "]";
        if (scale) {
            out += ",\n         sx: [" + sxs + "],\n";
            out += "         sy: [" + sys + "]";
        }
        if (clip.coasting == Coasting::kFlag) out += ",\n         lost: [" + lost + "]";
        out += i + 1 < series.size() ? "},\n" : "}\n";
    }
    out += "    ];\n";
    out +=
        "    var comp = app.project.activeItem;\n"
        "    if (!(comp instanceof CompItem)) {\n"
        "        alert(\"Vantrel tracks: make a composition active first (open it in the "
        "Timeline).\");\n"
        "        return;\n"
        "    }\n"
        "    var kx = comp.width / clip.width;\n"
        "    var ky = comp.height / clip.height;\n"
        "    app.beginUndoGroup(\"Vantrel tracks\");\n"
        "    try {\n"
        "        for (var i = 0; i < tracks.length; i++) {\n"
        "            var t = tracks[i];\n"
        "            var layer = comp.layers.addNull();\n"
        "            layer.name = t.name;\n"
        "            // The layer lives from its first frame to the end of its last\n"
        "            // (the out point first: the in point never passes it).\n"
        "            var frame = clip.rateDen / clip.rateNum;\n"
        "            layer.outPoint = (t.frames[t.frames.length - 1] + 1) * frame;\n"
        "            layer.inPoint = t.frames[0] * frame;\n"
        "            var times = [];\n"
        "            var positions = [];\n"
        "            var scales = [];\n"
        "            var opacities = [];\n"
        "            for (var k = 0; k < t.frames.length; k++) {\n"
        "                times.push(t.frames[k] * frame);\n"
        "                positions.push([t.x[k] * kx, t.y[k] * ky]);\n"
        "                if (t.sx) scales.push([t.sx[k], t.sy[k]]);\n"
        "                if (t.lost) opacities.push(t.lost[k] ? 0 : 100);\n"
        "            }\n"
        "            var transform = layer.property(\"Transform\");\n"
        "            transform.property(\"Position\").setValuesAtTimes(times, positions);\n"
        "            if (t.sx) transform.property(\"Scale\").setValuesAtTimes(times, scales);\n"
        "            if (t.lost) transform.property(\"Opacity\").setValuesAtTimes(times, opacities);\n"
        "        }\n"
        "    } finally {\n"
        "        app.endUndoGroup();\n"
        "    }\n"
        "})();\n";
    return out;
}

// ---------------------------------------------------------------- Nuke tracker files and script

// Nuke's pixel coordinates: origin at the bottom-left corner, y up.
double NukeX(const Track& t) {
    return CornerX(t);
}
double NukeY(const Track& t, std::int32_t height) {
    return static_cast<double>(height) - CornerY(t);
}

std::string NukeTrackerText(const Clip& clip, const Series& s, std::int64_t firstFrame) {
    std::string out = "# Vantrel track " + TrackIdText(s.id) +
                      ": frame x y (Nuke frame numbers, pixels from the bottom-left corner)\n";
    for (const Sample& k : s.samples) {
        out += std::to_string(k.frame + firstFrame) + " " + Decimal(NukeX(*k.track)) + " " +
               Decimal(NukeY(*k.track, clip.height)) + "\n";
    }
    return out;
}

std::string NukeScript(const Clip& clip, const std::vector<Series>& series, std::int64_t firstFrame,
                       const std::string& source) {
    std::string out = "# Vantrel tracks for Nuke, made by vantrel export from " + source +
                      ":\n# one unconnected Transform per track whose translate is the track's\n"
                      "# position (pixels from the bottom-left corner of a " +
                      std::to_string(clip.width) + "x" + std::to_string(clip.height) +
                      " format),\n# keyed at Nuke frame = clip frame + " +
                      std::to_string(firstFrame) + ".\n";
    for (std::size_t i = 0; i < series.size(); ++i) {
        const Series& s = series[i];
        std::string xs = "{curve", ys = "{curve", lost = "{curve";
        for (const Sample& k : s.samples) {
            const std::string x = " x" + std::to_string(k.frame + firstFrame) + " ";
            xs += x + Decimal(NukeX(*k.track));
            ys += x + Decimal(NukeY(*k.track, clip.height));
            lost += x + (k.track->status == TrackStatus::kLost ? "1" : "0");
        }
        out += "Transform {\n";
        out += " inputs 0\n";
        out += " translate {" + xs + "} " + ys + "}}\n";
        out += " center {0 0}\n";
        // The node lives for its track's frames only.
        out += " useLifetime true\n";
        out += " lifetimeStart " + std::to_string(s.samples.front().frame + firstFrame) + "\n";
        out += " lifetimeEnd " + std::to_string(s.samples.back().frame + firstFrame) + "\n";
        if (clip.coasting == Coasting::kFlag) {
            out += " addUserKnob {20 Vantrel}\n";
            out += " addUserKnob {7 coasting t \"1 where the track is lost, coasting on its "
                   "prediction\" R 0 1}\n";
            out += " coasting {" + lost + "}}\n";
        }
        out += " name Track" + TrackIdText(s.id) + "\n";
        out += " label \"Vantrel track " + std::to_string(s.id) + "\"\n";
        out += " xpos " + std::to_string(110 * static_cast<int>(i)) + "\n";
        out += " ypos 0\n";
        out += "}\n";
    }
    return out;
}

// ---------------------------------------------------------------- writing the files

struct OutFile {
    std::string path;
    std::string text;
};

// Writes every file or none of the new ones: all are checked, then written
// to temporaries one at a time (each closed before the next is opened, so
// an export of thousands of tracks needs one descriptor), then renamed
// into place.
void WriteFiles(const std::vector<OutFile>& files, bool force, const std::string& noun) {
    std::set<std::string> folders;
    for (const OutFile& f : files) {
        CheckOutputPath(f.path, force);
        const std::string folder = fs::path(f.path).parent_path().string();
        folders.insert(folder.empty() ? "." : folder);
    }
    for (const std::string& folder : folders) RemoveStaleTemporaries(folder);
    std::vector<std::unique_ptr<PendingFile>> pending;
    for (const OutFile& f : files) {
        pending.push_back(std::make_unique<PendingFile>(f.path, force, noun));
        pending.back()->Append(f.text.data(), f.text.size());
        pending.back()->Close();
    }
    for (auto& p : pending) p->Commit();
}

// An output folder: made when missing (its parent must exist); never a file.
void PrepareFolder(const std::string& folder) {
    std::error_code ec;
    const fs::file_status status = fs::status(folder, ec);
    if (fs::is_directory(status)) return;
    if (fs::exists(status)) {
        throw InputError(Quoted(folder) +
                         ": is not a folder (this format writes one file per "
                         "track into a folder)");
    }
    if (!fs::create_directory(folder, ec) || ec) {
        throw InputError(Quoted(folder) + ": the folder cannot be made (" +
                         (ec ? ec.message() : std::string("unknown error")) + ")");
    }
}

std::string InFolder(const std::string& folder, const std::string& name) {
    return (fs::path(folder) / name).string();
}

// The names in a per-track folder an export owns, sorted: every track's
// file (of this export or an earlier one), and tracks.nk for nuke. Other
// files are the user's and never touched.
std::vector<std::string> OwnedNames(const std::string& folder, bool nuke) {
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (IsTrackFileName(name) || (nuke && name == "tracks.nk")) names.push_back(name);
    }
    if (ec) {
        throw InputError(Quoted(folder) + ": the folder cannot be read (" + ec.message() + ")");
    }
    std::sort(names.begin(), names.end());
    return names;
}

// An export into a folder replaces the whole set it owns there: without
// --force any owned file already there is refused (the new set would replace
// or remove it); with it the new files are put in place first, then the
// owned files the new set does not have are removed, so no track of an
// earlier export is left behind.
void CheckOwnedSet(const std::string& folder, const std::vector<std::string>& owned, bool force) {
    if (force || owned.empty()) return;
    throw InputError(Quoted(InFolder(folder, owned.front())) +
                     ": already exists, from an earlier export into the folder (use --force to "
                     "replace that export's files)");
}

void RemoveStale(const std::string& folder, const std::vector<std::string>& owned,
                 const std::vector<OutFile>& files) {
    std::set<std::string> written;
    for (const OutFile& f : files) written.insert(fs::path(f.path).filename().string());
    for (const std::string& name : owned) {
        if (written.count(name) != 0) continue;
        std::error_code ec;
        fs::remove(InFolder(folder, name), ec);
        if (ec) {
            throw RenderError(Quoted(InFolder(folder, name)) +
                              ": a file of an earlier export cannot be removed (" + ec.message() +
                              "); the new files are in place");
        }
    }
}

std::vector<OutFile> TableFiles(const std::string& path, const std::string& format,
                                const Clip& clip, const std::vector<Series>& series) {
    if (format == "csv") {
        const std::vector<std::string> names = CsvFileNames(path);
        return {OutFile{names[0], CsvRows(clip)}, OutFile{names[1], CsvSummary(series)}};
    }
    return {OutFile{path, JsonDocument(clip, series)}};
}

// A track file, known by its first line (a FIFO or a device is none, and
// is never opened in a way that blocks).
bool LooksLikeTrackFile(const std::string& path) {
    const std::string text = FirstBytesOf(path, 63);
    const std::size_t start = text.find_first_not_of(" \t\r\n");
    return start != std::string::npos && text[start] == '{' &&
           text.find("\"vantrel-tracks\"") != std::string::npos;
}

// The file's text and its states are held at once: the file is refused
// before it is read when they would not fit in memoryLimit.
void ReadStates(const std::string& path, TrackFileHeader& header, std::vector<TrackFrame>& frames,
                std::int64_t memoryLimit) {
    std::int64_t size = 0;
    ::close(OpenInputFile(path, Quoted(path), kTrackFileLimit, size));
    CheckMemoryFits(kProgramBytes + kTrackFileCopies * size, memoryLimit,
                    Quoted(path) + " (" + BytesText(size) + ")");
    const std::string problem =
        ReadTrackFile(ReadInputFile(path, Quoted(path), size), header, frames);
    if (!problem.empty()) throw InputError(Quoted(path) + ": " + problem);
}

}  // namespace

std::vector<std::string> CsvFileNames(const std::string& path) {
    const fs::path p(path);
    std::string stem = p.filename().string();
    std::string lower = stem;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lower.size() > 4 && lower.substr(lower.size() - 4) == ".csv") {
        stem = stem.substr(0, stem.size() - 4);
    }
    return {path, (p.parent_path() / (stem + ".summary.csv")).string()};
}

std::string DataFormatOf(const std::string& path, const std::string& given) {
    if (!given.empty()) return given;
    std::string ext = fs::path(path).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (ext == ".csv") return "csv";
    if (ext == ".json") return "json";
    throw InputError("--data " + Quoted(path) +
                     ": name a .csv or .json file, or give --data-format csv|json");
}

void WriteTrackData(const std::string& path, const std::string& format,
                    const TrackFileHeader& header, const std::vector<TrackFrame>& frames,
                    std::int64_t first, std::int64_t last, Rate rate, bool force) {
    Clip clip;
    clip.width = header.width;
    clip.height = header.height;
    clip.rate = rate;
    clip.first = first;
    clip.last = std::min<std::int64_t>(last, static_cast<std::int64_t>(frames.size()) - 1);
    clip.frames = &frames;
    WriteFiles(TableFiles(path, format, clip, CollectSeries(clip)), force, "track data");
}

// ---------------------------------------------------------------- the command

namespace {

// A whole number option: `unset` when not given, else lo..hi. Throws
// InputError saying what to write.
std::int64_t WholeOption(const char* name, const std::string& text, std::int64_t unset,
                         std::int64_t lo, std::int64_t hi, const char* what) {
    if (text.empty()) return unset;
    char* end = nullptr;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    if (end == text.c_str() || *end != 0 || v < lo || v > hi) {
        throw InputError(std::string(name) + " " + Quoted(text) + ": write " + what);
    }
    return v;
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int RunExport(const std::string& input, const CommandOptions& options) {
    const auto started = std::chrono::steady_clock::now();
    const std::string& format = options.exportFormat;
    const std::string& out = options.outputFile;
    if (options.exportScale && format != "ae-keyframes" && format != "ae-script") {
        throw InputError("--scale: only --format ae-keyframes and ae-script write Scale keyframes");
    }
    if (!options.firstFrame.empty() && format != "nuke") {
        throw InputError("--first-frame: only --format nuke numbers frames that way");
    }
    // The first frame: --first-frame, or the input's (below), or 1.
    std::int64_t firstFrame = WholeOption("--first-frame", options.firstFrame, 1, -1000000000,
                                          1000000000, "a whole frame number, e.g. 1 or 1001");
    const std::int64_t minLength = WholeOption("--min-length", options.minLength, 0, 1,
                                               kMaxTrackFrames, "a number of frames, 1 or more");
    if (out == "-") {
        throw InputError("-o \"-\": export writes files (a folder for ae-keyframes and nuke, a "
                         "summary beside a csv); name the output file or folder");
    }
    if (SameFile(out, input))
        throw InputError(Quoted(out) + ": the output would overwrite the input");
    NoteOptionInputs(options);

    // The states: from the track file, or from tracking the clip the way
    // vantrel track does.
    TrackFileHeader header;
    std::vector<TrackFrame> frames;
    std::int64_t first = 0;
    std::int64_t last = -1;
    const bool fromFile = LooksLikeTrackFile(input);
    // Named in the scripts' comments only, encoded for them.
    const std::string source =
        std::string(fromFile ? "the track file " : "") + "\"" + CommentText(input) + "\"";
    if (fromFile) {
        if (!options.sets.empty() || !options.presets.empty()) {
            throw InputError(Quoted(input) +
                             ": a track file holds its states; --set and --preset apply when "
                             "INPUT is a clip");
        }
        NoteInputFile(input, "the track file");
        ReadStates(input, header, frames, MemoryLimit(options.memory));
        ClipInfo info;
        info.frameCount = static_cast<std::int64_t>(frames.size());
        if (!frames.empty()) {
            const FrameRange range = ParseFrames(options.frames, info, input);
            first = range.first;
            last = range.last;
        }
    } else {
        // A video keeps its own rate for tracking; --fps then sets the
        // exported times only.
        CommandOptions trackOptions = options;
        if (ParseInputPath(input).kind == MediaKind::kVideo) trackOptions.fps.clear();
        TrackedClip tracked = TrackClip(input, trackOptions);
        header = tracked.header;
        frames = std::move(tracked.frames);
        first = tracked.first;
        last = static_cast<std::int64_t>(frames.size()) - 1;
    }

    Clip clip;
    clip.width = header.width;
    clip.height = header.height;
    clip.first = first;
    clip.last = last;
    clip.frames = &frames;
    if (!options.fps.empty()) {
        clip.rate = ParseRate(options.fps);
    } else if (header.HasRate()) {
        clip.rate = Rate{header.rateNum, header.rateDen};
    } else {
        clip.rate = Rate{30, 1};
        std::fprintf(stderr,
                     "vantrel: note: %s records no frame rate; times are at 30 frames per "
                     "second (--fps sets the clip's)\n",
                     Quoted(input).c_str());
    }
    // The input's numbering and pixel shape: a sequence's Nuke frames are its
    // file numbers (its Read node's), a video's start at 1.
    if (options.firstFrame.empty() && header.hasFirstNumber) firstFrame = header.firstNumber;
    clip.pixelAspect = static_cast<double>(header.aspectNum) / header.aspectDen;
    clip.coasting = options.coasting == "drop"   ? Coasting::kDrop
                    : options.coasting == "flag" ? Coasting::kFlag
                                                 : Coasting::kKeep;
    // --min-length: the tracks confirmed on fewer of the exported frames
    // are left out of every file.
    for (const Series& s : CollectSeries(clip)) {
        if (s.seen < minLength) clip.dropped.insert(s.id);
    }
    const std::vector<Series> series = CollectSeries(clip);

    std::vector<OutFile> files;
    std::vector<std::string> owned;  // a per-track folder's files before the export
    if (format == "csv" || format == "json") {
        files = TableFiles(out, format, clip, series);
    } else if (format == "ae-script") {
        files.push_back(OutFile{out, AeScript(clip, series, options.exportScale, source)});
    } else if (format == "ae-keyframes") {
        PrepareFolder(out);
        owned = OwnedNames(out, false);
        CheckOwnedSet(out, owned, options.force);
        for (const Series& s : series) {
            files.push_back(OutFile{InFolder(out, TrackFileName(s.id)),
                                    AeKeyframeText(clip, s, options.exportScale)});
        }
    } else if (format == "nuke") {
        PrepareFolder(out);
        owned = OwnedNames(out, true);
        CheckOwnedSet(out, owned, options.force);
        for (const Series& s : series) {
            files.push_back(OutFile{InFolder(out, TrackFileName(s.id)),
                                    NukeTrackerText(clip, s, firstFrame)});
        }
        files.push_back(
            OutFile{InFolder(out, "tracks.nk"), NukeScript(clip, series, firstFrame, source)});
    } else {
        throw InputError("--format " + Quoted(format) +
                         ": choose csv, json, ae-keyframes, ae-script or nuke");
    }
    WriteFiles(files, options.force, "export");
    RemoveStale(out, owned, files);
    if (series.empty()) {
        std::fprintf(stderr, "vantrel: note: no confirmed tracks in frames %lld to %lld of %s\n",
                     static_cast<long long>(first), static_cast<long long>(last),
                     Quoted(input).c_str());
    }
    if (!options.quiet) {
        const std::int64_t count = last - first + 1;
        std::fprintf(stderr,
                     "vantrel: exported %lld track%s of %lld frame%s (%lld to %lld) as %s, %lld "
                     "file%s, in %.1f s to %s\n",
                     static_cast<long long>(series.size()), series.size() == 1 ? "" : "s",
                     static_cast<long long>(count),
                     count == 1 ? "" : "s", static_cast<long long>(first),
                     static_cast<long long>(last), format.c_str(),
                     static_cast<long long>(files.size()),
                     files.size() == 1 ? "" : "s", SecondsSince(started),
                     Quoted(out).c_str());
    }
    return kExitOk;
}

Command AddExportCommand(CLI::App& app) {
    struct Args {
        std::string input;
        CommandOptions options;
        std::string maxPixels;
        std::string memory;
    };
    auto args = std::make_shared<Args>();
    CommandOptions& o = args->options;
    CLI::App* command = app.add_subcommand(
        "export", "Write the confirmed and lost tracks for other programs (docs/export.md)");
    command
        ->add_option("INPUT", args->input, "Track file (vantrel track), or a clip to track first")
        ->required();
    command
        ->add_option("--format", o.exportFormat,
                     "csv, json, ae-keyframes (a folder, one file per track), ae-script (.jsx) "
                     "or nuke (a folder: tracker files and tracks.nk)")
        ->check(Quiet(CLI::IsMember({"csv", "json", "ae-keyframes", "ae-script", "nuke"})))
        ->type_name("FORMAT")
        ->required();
    command->add_option("-o,--output", o.outputFile, "Output file or folder")
        ->required()
        ->type_name("OUT");
    // Not the shared --fps: here it also sets the times of a track file's rows.
    command
        ->add_option("--fps", o.fps,
                     "Clip frame rate for the times (default: the track file's, else 30; tracks "
                     "an image sequence at it)")
        ->type_name("RATE");
    command->add_flag("--scale", o.exportScale,
                      "ae-keyframes, ae-script: Scale keyframes from the box size");
    command
        ->add_option("--first-frame", o.firstFrame,
                     "nuke: frame number of the clip's first frame (default: a sequence's first "
                     "file number, else 1)")
        ->type_name("N");
    command
        ->add_option("--min-length", o.minLength,
                     "Leave out the tracks confirmed on fewer than N of the exported frames")
        ->type_name("N");
    command
        ->add_option("--coasting", o.coasting,
                     "Rows of lost tracks: keep (default), drop, or flag them (a channel where "
                     "the format has one, docs/export.md)")
        ->check(Quiet(CLI::IsMember({"keep", "drop", "flag"})))
        ->type_name("keep|drop|flag");
    command->add_flag("--force,-y", o.force, "Overwrite existing output files");
    command->add_flag("--quiet,-q", o.quiet, "No progress bar (tracking a clip) and no summary");
    AddParameterOptions(command, o);
    AddFrameOptions(command, o, args->maxPixels);
    AddMemoryOption(command, args->memory,
                    "Memory the export stays under, e.g. 2G (default: half the physical memory); "
                    "a track file or clip whose states do not fit is refused");
    command->footer(Footer("vantrel export clip.tracks --format nuke -o clip_nuke"));
    return {command, [args] {
                ApplyMaxPixels(args->maxPixels);
                if (!args->memory.empty()) args->options.memory = ParseMemory(args->memory);
                return RunExport(args->input, args->options);
            }};
}

}  // namespace vantrel::cli
