// vantrel export and render --data end to end: every format read back by
// other readers (Python's csv and json, parsers of the After Effects
// keyframe text and of Nuke's tracker files and curves, the .jsx run under
// node against a stand-in of the host's scripting objects) and compared
// with the track file, through the conversions docs/export.md documents.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>

#include <nlohmann/json.hpp>

#include "detect/track_file.h"
#include "tests/support/child_process.h"
#include "tests/vantrel/synthetic_clips.h"
#include "tests/vantrel/vantrel_run.h"

namespace vantrel::test {
namespace {

constexpr double kPixelTolerance = 1e-3;

const std::vector<std::string> kLook{
    "--set", "Detection Quality=Extreme", "--set", "Min Blob Area=4", "--set", "Lost Frames=2",
    "--set", "Confirm Frames=2"};

std::vector<std::string> With(std::vector<std::string> args, const std::vector<std::string>& more) {
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

std::string Script(const char* name) {
    return std::string(VANTREL_TEST_SOURCE_DIR) + "/" + name;
}

// What a reader made of an export, as export_readback.py prints it.
nlohmann::json ReadBack(const std::vector<std::string>& args, const std::string& folder) {
    const RunResult run = RunVantrel(With({Script("export_readback.py")}, args), folder, "python3");
    EXPECT_EQ(run.code, 0) << run.err;
    return run.code == 0 ? nlohmann::json::parse(run.out) : nlohmann::json::object();
}

struct Clip {
    TrackFileHeader header;
    std::vector<TrackFrame> states;
};

Clip ReadClip(const std::string& path) {
    Clip clip;
    EXPECT_EQ(ReadTrackFile(ReadText(path), clip.header, clip.states), "") << path;
    return clip;
}

// The confirmed and lost states of every numbered track in frames
// first..last, by id: what every export must hold.
using Expected = std::map<int, std::vector<std::pair<int, Track>>>;
Expected ExpectedTracks(const Clip& clip, int first, int last) {
    Expected tracks;
    for (int n = first; n <= last; ++n) {
        for (const Track& t : clip.states[static_cast<std::size_t>(n)].tracks) {
            if (t.id >= 0 && t.status != TrackStatus::kTentative) tracks[t.id].push_back({n, t});
        }
    }
    return tracks;
}

std::set<std::string> Ids(const Expected& tracks) {
    std::set<std::string> ids;
    for (const auto& [id, samples] : tracks) ids.insert(std::to_string(id));
    return ids;
}

std::set<std::string> Ids(const nlohmann::json& byId) {
    std::set<std::string> ids;
    for (const auto& [id, rows] : byId.items()) ids.insert(id);
    return ids;
}

// Rows [frame, x, y, ...] of one track against the expected samples, x and
// y through the format's conversion.
template <typename ToX, typename ToY>
void ExpectPositions(const nlohmann::json& rows, const std::vector<std::pair<int, Track>>& samples,
                     int frameOffset, ToX toX, ToY toY, const std::string& what) {
    ASSERT_EQ(rows.size(), samples.size()) << what;
    for (std::size_t k = 0; k < samples.size(); ++k) {
        const auto& [frame, t] = samples[k];
        EXPECT_EQ(rows[k][0].get<int>(), frame + frameOffset) << what << " row " << k;
        EXPECT_NEAR(rows[k][1].get<double>(), toX(t), kPixelTolerance)
            << what << " frame " << frame;
        EXPECT_NEAR(rows[k][2].get<double>(), toY(t), kPixelTolerance)
            << what << " frame " << frame;
    }
}

// csv and json: every column of every row, and the summary.
void ExpectTable(const nlohmann::json& back, const Expected& tracks, double fps) {
    ASSERT_EQ(Ids(back["tracks"]), Ids(tracks));
    std::vector<std::vector<long long>> summary;
    for (const auto& [id, samples] : tracks) {
        const nlohmann::json& rows = back["tracks"][std::to_string(id)];
        const std::string what = "track " + std::to_string(id);
        ExpectPositions(
            rows, samples, 0, [](const Track& t) { return t.cx; },
            [](const Track& t) { return t.cy; }, what);
        long long seen = 0;
        for (std::size_t k = 0; k < samples.size() && k < rows.size(); ++k) {
            const auto& [frame, t] = samples[k];
            const nlohmann::json& r = rows[k];
            EXPECT_NEAR(r[3].get<double>(), frame / fps, 1e-8) << what;
            EXPECT_EQ(r[4], t.status == TrackStatus::kLost ? "lost" : "confirmed") << what;
            EXPECT_EQ(r[5], t.age) << what;
            const float expected[] = {t.left, t.top, t.right, t.bottom, t.vx, t.vy};
            // Written as the shortest text that reads back as the same float.
            for (int c = 0; c < 6; ++c) {
                EXPECT_EQ(static_cast<float>(r[6 + c].get<double>()), expected[c]) << what;
            }
            EXPECT_EQ(r[12], t.area) << what;
            seen += t.status == TrackStatus::kConfirmed;
        }
        const long long firstFrame = samples.front().first;
        const long long lastFrame = samples.back().first;
        summary.push_back({id, firstFrame, lastFrame, lastFrame - firstFrame + 1, seen,
                           static_cast<long long>(samples.size()) - seen});
    }
    EXPECT_EQ(back["summary"].get<std::vector<std::vector<long long>>>(), summary);
}

void ExpectAeKeyframes(const nlohmann::json& back, const Expected& tracks, const Clip& clip,
                       double fps) {
    ASSERT_EQ(Ids(back["tracks"]), Ids(tracks));
    const nlohmann::json& h = back["header"];
    EXPECT_NEAR(h["Units Per Second"].get<double>(), fps, 1e-3);
    EXPECT_EQ(h["Source Width"], clip.header.width);
    EXPECT_EQ(h["Source Height"], clip.header.height);
    EXPECT_EQ(h["Source Pixel Aspect Ratio"], 1);
    EXPECT_EQ(h["Comp Pixel Aspect Ratio"], 1);
    for (const auto& [id, samples] : tracks) {
        const std::string key = std::to_string(id);
        ExpectPositions(
            back["tracks"][key], samples, 0, [](const Track& t) { return t.cx + 0.5; },
            [](const Track& t) { return t.cy + 0.5; }, "keyframes of track " + key);
        for (const nlohmann::json& row : back["tracks"][key]) EXPECT_EQ(row[3], 0);
        // Scale: the box size over the first frame's, in percent.
        const Track& t0 = samples.front().second;
        ExpectPositions(
            back["scale"][key], samples, 0,
            [&](const Track& t) { return 100.0 * (t.right - t.left) / (t0.right - t0.left); },
            [&](const Track& t) { return 100.0 * (t.bottom - t.top) / (t0.bottom - t0.top); },
            "scale of track " + key);
    }
}

void ExpectNuke(const nlohmann::json& back, const Expected& tracks, const Clip& clip,
                int firstFrame) {
    ASSERT_EQ(Ids(back["tracks"]), Ids(tracks));
    const float height = static_cast<float>(clip.header.height);
    const auto toX = [](const Track& t) { return t.cx + 0.5; };
    const auto toY = [height](const Track& t) { return height - (t.cy + 0.5); };
    ASSERT_EQ(back["nodes"].size(), tracks.size());
    for (const auto& [id, samples] : tracks) {
        const std::string key = std::to_string(id);
        ExpectPositions(back["tracks"][key], samples, firstFrame, toX, toY, "tracker file " + key);
        const std::string node = std::string("Track") + (id < 10 ? "0" : "") + key;
        ASSERT_TRUE(back["nodes"].contains(node)) << back["nodes"].dump();
        ExpectPositions(back["nodes"][node], samples, firstFrame, toX, toY, "node " + node);
    }
}

// The lifecycle clip's track file, checked to hold what the exports are
// about: a track born after the first frame, one lost and revived, one
// that ends before the clip does, and tentative states (left out).
Clip TrackLifecycleClip(const std::string& folder) {
    WriteLifecycleFrames(folder);
    const RunResult run =
        RunVantrel(With({"track", "f%d.png", "-o", "clip.tracks"}, kLook), folder);
    EXPECT_EQ(run.code, 0) << run.err;
    Clip clip = ReadClip(folder + "/clip.tracks");
    EXPECT_EQ(clip.header.rateNum, 30);
    EXPECT_EQ(clip.header.rateDen, 1);
    const Expected tracks = ExpectedTracks(clip, 0, kLifecycleFrames - 1);
    bool born = false, revived = false, ended = false, tentative = false;
    for (const auto& [id, samples] : tracks) {
        born |= samples.front().first > 1;
        ended |= samples.back().first < kLifecycleFrames - 1;
        for (std::size_t k = 1; k < samples.size(); ++k) {
            revived |= samples[k - 1].second.status == TrackStatus::kLost &&
                       samples[k].second.status == TrackStatus::kConfirmed;
        }
    }
    for (const TrackFrame& f : clip.states) {
        for (const Track& t : f.tracks) tentative |= t.status == TrackStatus::kTentative;
    }
    EXPECT_TRUE(born && revived && ended && tentative)
        << born << revived << ended << tentative << "\n"
        << ReadText(folder + "/clip.tracks");
    EXPECT_EQ(tracks.size(), 3u);
    return clip;
}

TEST(VantrelExport, EveryFormatReadsBackAsTheTrackFile) {
    const std::string folder = FreshFolder("export_formats");
    const Clip clip = TrackLifecycleClip(folder);
    const Expected all = ExpectedTracks(clip, 0, kLifecycleFrames - 1);

    RunResult run = RunVantrel({"export", "clip.tracks", "--format", "csv", "-o", "t.csv"}, folder);
    ASSERT_EQ(run.code, 0) << run.err;
    ExpectTable(ReadBack({"csv", "t.csv", "t.summary.csv"}, folder), all, 30.0);

    // A clip is tracked first exactly as vantrel track does; --frames
    // selects the frames exported (states still from the clip's start).
    run = RunVantrel(With({"export", "f%d.png", "--format", "json", "-o", "t.json", "--frames",
                           "4:11", "--fps", "24"},
                          kLook),
                     folder);
    ASSERT_EQ(run.code, 0) << run.err;
    const nlohmann::json json = ReadBack({"json", "t.json"}, folder);
    ExpectTable(json, ExpectedTracks(clip, 4, 11), 24.0);
    EXPECT_EQ(json["rate"], "24");
    EXPECT_EQ(json["width"], 96);

    run = RunVantrel({"export", "clip.tracks", "--format", "ae-keyframes", "-o", "ae", "--scale"},
                     folder);
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(FolderEntries(folder + "/ae"),
              (std::vector<std::string>{"track_00.txt", "track_01.txt", "track_02.txt"}));
    ExpectAeKeyframes(ReadBack({"ae-keyframes", "ae"}, folder), all, clip, 30.0);

    for (const int firstFrame : {1, 1001}) {
        run = RunVantrel({"export", "clip.tracks", "--format", "nuke", "-o", "nk", "--force",
                          "--first-frame", std::to_string(firstFrame)},
                         folder);
        ASSERT_EQ(run.code, 0) << run.err;
        ExpectNuke(ReadBack({"nuke", "nk"}, folder), all, clip, firstFrame);
    }
}

// The .jsx passes node's syntax check and, run against the stand-in host,
// makes one null per track in one undo group with a Position (and Scale)
// key at every frame of the track, at frame / rate seconds; positions
// scale with a composition of another size; without an active composition
// it only alerts.
TEST(VantrelExport, AeScriptBuildsOneNullPerTrack) {
    const std::string folder = FreshFolder("export_ae_script");
    const Clip clip = TrackLifecycleClip(folder);
    const Expected all = ExpectedTracks(clip, 0, kLifecycleFrames - 1);
    RunResult run = RunVantrel({"export", "clip.tracks", "--format", "ae-script", "-o", "t.jsx",
                                "--scale", "--fps", "30000/1001"},
                               folder);
    ASSERT_EQ(run.code, 0) << run.err;

    ChildOptions check;
    check.argv = {"node", "--check", "-"};
    check.stdinPath = folder + "/t.jsx";
    const ChildResult checked = RunChild(check);
    ASSERT_TRUE(checked.Ok()) << checked.Describe();

    const double frameSeconds = 1001.0 / 30000.0;
    for (const int factor : {1, 2}) {
        const std::string comp = std::to_string(96 * factor) + "x" + std::to_string(48 * factor);
        run = RunVantrel({Script("ae_host_stub.js"), "t.jsx", comp}, folder, "node");
        ASSERT_EQ(run.code, 0) << run.err;
        const nlohmann::json host = nlohmann::json::parse(run.out);
        EXPECT_EQ(host["alerts"].size(), 0u);
        EXPECT_EQ(host["undo"], nlohmann::json::parse(R"(["begin","end"])"));
        ASSERT_EQ(host["layers"].size(), all.size());
        std::size_t i = 0;
        for (const auto& [id, samples] : all) {
            const nlohmann::json& layer = host["layers"][i++];
            EXPECT_EQ(layer["name"], std::string("Track 0") + std::to_string(id));
            const nlohmann::json& keys = layer["position"];
            ASSERT_EQ(keys.size(), samples.size());
            const Track& t0 = samples.front().second;
            for (std::size_t k = 0; k < samples.size(); ++k) {
                const auto& [frame, t] = samples[k];
                EXPECT_NEAR(keys[k][0].get<double>(), frame * frameSeconds, 1e-9);
                EXPECT_NEAR(keys[k][1][0].get<double>(), (t.cx + 0.5) * factor, kPixelTolerance);
                EXPECT_NEAR(keys[k][1][1].get<double>(), (t.cy + 0.5) * factor, kPixelTolerance);
                const nlohmann::json& scale = layer["scale"][k];
                EXPECT_NEAR(scale[0].get<double>(), frame * frameSeconds, 1e-9);
                EXPECT_NEAR(scale[1][0].get<double>(),
                            100.0 * (t.right - t.left) / (t0.right - t0.left), kPixelTolerance);
            }
        }
    }
    run = RunVantrel({Script("ae_host_stub.js"), "t.jsx", "none"}, folder, "node");
    ASSERT_EQ(run.code, 0) << run.err;
    const nlohmann::json none = nlohmann::json::parse(run.out);
    EXPECT_EQ(none["alerts"].size(), 1u);
    EXPECT_TRUE(none["undo"].empty());
    EXPECT_TRUE(none["layers"].empty());
}

// The header comment lines of a script: every line before the first that
// `code` starts, each checked to open with `mark`, percent-decoded.
std::string DecodedComments(const std::string& text, const std::string& mark,
                            const std::string& code) {
    std::string decoded;
    std::size_t at = 0;
    while (at < text.size() && text.compare(at, code.size(), code) != 0) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        const std::string line = text.substr(at, end - at);
        EXPECT_EQ(line.rfind(mark, 0), 0u) << "not a comment line: " << line;
        EXPECT_TRUE(line.empty() || line.back() != '\\') << "continued comment: " << line;
        for (std::size_t i = 0; i < line.size(); ++i) {
            if (line[i] == '%' && i + 2 < line.size()) {
                decoded += static_cast<char>(std::stoi(line.substr(i + 1, 2), nullptr, 16));
                i += 2;
            } else {
                decoded += line[i];
            }
        }
        decoded += '\n';
        at = end + 1;
    }
    EXPECT_LT(at, text.size()) << "no code after the comments";
    return decoded;
}

// A file name reaches the scripts only inside their comments, encoded:
// whatever it holds (line breaks, JavaScript's line separator, quotes,
// backslashes, comment closers, Tcl's brackets), the .jsx parses and runs
// making its nulls and no alert, the .nk and the keyframe files follow
// their grammars, and the comments decode back to the name.
TEST(VantrelExport, FileNamesNeverInject) {
    const std::string folder = FreshFolder("export_names");
    TrackLifecycleClip(folder);
    const std::string tracks = ReadText(folder + "/clip.tracks");
    const std::string names[] = {
        "new\nline",         "cr\rcr",       "quote\"d",       "back\\slash\\",
        "close*/open",       "html<!--x-->", "sep\u2028arator", "x\nalert(\"injected\");<!--",
        "nk {brace} [exec] $v #h\\",
    };
    int i = 0;
    for (const std::string& name : names) {
        const std::string file = name + ".tracks";
        const std::string tag = std::to_string(i++);
        SCOPED_TRACE(tag);
        std::filesystem::create_directories(
            std::filesystem::path(folder + "/" + file).parent_path());  // "*/": a folder's
        WriteText(folder + "/" + file, tracks);

        RunResult run =
            RunVantrel({"export", file, "--format", "ae-script", "-o", tag + ".jsx"}, folder);
        ASSERT_EQ(run.code, 0) << run.err;
        const std::string jsx = ReadText(folder + "/" + tag + ".jsx");
        EXPECT_NE(DecodedComments(jsx, "//", "(function").find("\"" + file + "\""),
                  std::string::npos);
        ChildOptions check;
        check.argv = {"node", "--check", "-"};
        check.stdinPath = folder + "/" + tag + ".jsx";
        const ChildResult checked = RunChild(check);
        EXPECT_TRUE(checked.Ok()) << checked.Describe();
        run = RunVantrel({Script("ae_host_stub.js"), tag + ".jsx", "96x48"}, folder, "node");
        ASSERT_EQ(run.code, 0) << run.err;
        const nlohmann::json host = nlohmann::json::parse(run.out);
        EXPECT_EQ(host["alerts"].size(), 0u);
        EXPECT_EQ(host["layers"].size(), 3u);

        run = RunVantrel({"export", file, "--format", "nuke", "-o", "n" + tag}, folder);
        ASSERT_EQ(run.code, 0) << run.err;
        EXPECT_EQ(ReadBack({"nuke", "n" + tag}, folder)["nodes"].size(), 3u);
        const std::string nk = ReadText(folder + "/n" + tag + "/tracks.nk");
        EXPECT_NE(DecodedComments(nk, "#", "Transform {").find("\"" + file + "\""),
                  std::string::npos);

        run = RunVantrel({"export", file, "--format", "ae-keyframes", "-o", "k" + tag}, folder);
        ASSERT_EQ(run.code, 0) << run.err;
        EXPECT_EQ(ReadBack({"ae-keyframes", "k" + tag}, folder)["tracks"].size(), 3u);
        for (const std::string& f : FolderEntries(folder + "/k" + tag)) {
            EXPECT_EQ(ReadText(folder + "/k" + tag + "/" + f).find("injected"), std::string::npos);
        }
    }
}

// A track file of `count` tracks, ids 1..count, confirmed on both of its
// two frames.
void WriteManyTracks(const std::string& path, int count) {
    TrackFileHeader header;
    header.width = 640;
    header.height = 480;
    header.rateNum = 25;
    header.rateDen = 1;
    std::vector<TrackFrame> frames(2);
    for (int n = 0; n < 2; ++n) {
        frames[n].steps = n + 1;
        frames[n].nextId = count + 1;
        for (int id = 1; id <= count; ++id) {
            Track t;
            t.id = id;
            t.status = TrackStatus::kConfirmed;
            t.age = n;
            t.streak = n + 1;
            t.cx = static_cast<float>(10 + (id * 7) % 600 + n);
            t.cy = static_cast<float>(10 + (id * 13) % 440);
            t.left = t.cx - 2.0f;
            t.right = t.cx + 3.0f;
            t.top = t.cy - 2.0f;
            t.bottom = t.cy + 3.0f;
            t.area = 25;
            t.blob = id - 1;
            frames[n].tracks.push_back(t);
        }
    }
    WriteText(path, WriteTrackFile(header, frames));
}

std::string Padded(const char* head, int id, const char* tail) {
    char text[64];
    std::snprintf(text, sizeof text, "%s%02d%s", head, id, tail);
    return text;
}

// Track N has one name whatever the number of tracks, the same in every
// output (two digits or more); a re-export into the same folders replaces
// the set the earlier one left (fewer tracks, and an earlier padding's
// track_005.txt, removed) and keeps the user's own files; without --force a
// folder holding an export is refused, untouched.
TEST(VantrelExport, OneNameRuleWhateverTheNumberOfTracks) {
    const std::string folder = FreshFolder("export_naming");
    std::filesystem::create_directories(folder + "/ae");
    std::filesystem::create_directories(folder + "/nk");
    for (const char* mine : {"ae/notes.txt", "ae/track_5.txt", "nk/track_07.nk"}) {
        WriteText(folder + "/" + mine, "mine\n");
    }
    bool first = true;
    for (const int count : {1000, 100, 99, 5}) {
        SCOPED_TRACE(count);
        WriteManyTracks(folder + "/many.tracks", count);
        if (!first) WriteText(folder + "/nk/track_005.txt", "1 2 3\n");
        std::set<std::string> files, nodes, layers, names;
        for (int id = 1; id <= count; ++id) {
            files.insert(Padded("track_", id, ".txt"));
            nodes.insert(Padded("Track", id, ""));
            layers.insert(Padded("Track ", id, ""));
            names.insert(Padded("track", id, ""));
        }
        std::vector<std::string> force;
        if (!first) force.push_back("--force");
        for (const char* format : {"ae-keyframes", "nuke", "ae-script", "csv"}) {
            const std::string out = std::string(format) == "ae-keyframes" ? "ae"
                                    : std::string(format) == "nuke"       ? "nk"
                                    : std::string(format) == "csv"        ? "t.csv"
                                                                          : "t.jsx";
            const RunResult run =
                RunVantrel(With({"export", "many.tracks", "--format", format, "-o", out}, force),
                           folder);
            ASSERT_EQ(run.code, 0) << format << ": " << run.err;
        }
        std::vector<std::string> ae = FolderEntries(folder + "/ae");
        std::set<std::string> want = files;
        want.insert({"notes.txt", "track_5.txt"});
        EXPECT_EQ(std::set<std::string>(ae.begin(), ae.end()), want);
        const std::vector<std::string> nk = FolderEntries(folder + "/nk");
        want = files;
        want.insert({"tracks.nk", "track_07.nk"});
        EXPECT_EQ(std::set<std::string>(nk.begin(), nk.end()), want);
        std::filesystem::rename(folder + "/nk/track_07.nk", folder + "/track_07.nk");
        const nlohmann::json nuke = ReadBack({"nuke", "nk"}, folder);
        std::filesystem::rename(folder + "/track_07.nk", folder + "/nk/track_07.nk");
        std::set<std::string> got;
        for (const auto& [name, keys] : nuke["nodes"].items()) got.insert(name);
        EXPECT_EQ(got, nodes);

        RunResult run = RunVantrel({Script("ae_host_stub.js"), "t.jsx", "640x480"}, folder, "node");
        ASSERT_EQ(run.code, 0) << run.err;
        got.clear();
        const nlohmann::json host = nlohmann::json::parse(run.out);
        for (const nlohmann::json& layer : host["layers"]) {
            got.insert(layer["name"].get<std::string>());
        }
        EXPECT_EQ(got, layers);
        const nlohmann::json table = ReadBack({"csv", "t.csv", "t.summary.csv"}, folder);
        EXPECT_EQ(table["summary"].size(), static_cast<std::size_t>(count));
        first = false;
    }
    for (const char* format : {"ae-keyframes", "nuke"}) {
        const RunResult run = RunVantrel(
            {"export", "many.tracks", "--format", format, "-o",
             std::string(format) == "nuke" ? "nk" : "ae"},
            folder);
        EXPECT_EQ(run.code, 2) << format;
        EXPECT_NE(run.err.find("track_01.txt\": already exists, from an earlier export"),
                  std::string::npos)
            << run.err;
    }
    EXPECT_EQ(FolderEntries(folder + "/ae").size(), 7u);
    EXPECT_EQ(ReadText(folder + "/ae/notes.txt"), "mine\n");
}

// When Max Blob Count leaves blobs out, every command that writes tracks
// says so in one note: the frames it cut on and the most it cut on one
// frame (as the blob list counts the blobs without the limit); with room
// for every blob there is no note.
TEST(VantrelExport, MaxBlobCountCutIsNoted) {
    const std::string folder = FreshFolder("export_blob_limit");
    WriteLifecycleFrames(folder);
    RunResult run = RunVantrel(With({"blobs", "f%d.png", "-o", "all.json", "-q"}, kLook), folder);
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.err.find("Max Blob Count"), std::string::npos) << run.err;
    constexpr int kLimit = 2;
    int frames = 0, most = 0;
    const nlohmann::json all = nlohmann::json::parse(ReadText(folder + "/all.json"));
    for (const nlohmann::json& f : all["frames"]) {
        const int cut = static_cast<int>(f["blobs"].size()) - kLimit;
        frames += cut > 0;
        most = std::max(most, cut);
    }
    ASSERT_GT(frames, 0);
    const std::string note = "vantrel: note: Max Blob Count (2) left out blobs on " +
                             std::to_string(frames) + " frames, at most " + std::to_string(most) +
                             " on one frame; they are in no track (raise it with --set \"Max "
                             "Blob Count=N\", up to 512)\n";
    const std::vector<std::string> limited = With(kLook, {"--set", "Max Blob Count=2"});
    const std::vector<std::string> persistent =
        With(limited, {"--set", "Track IDs=on", "--set", "Track Mode=Persistent"});
    const std::vector<std::string> commands[] = {
        With({"track", "f%d.png", "-o", "c.tracks", "-q"}, limited),
        With({"export", "f%d.png", "--format", "csv", "-o", "c.csv", "-q"}, limited),
        With({"mattes", "f%d.png", "m.%04d.exr", "-q"}, limited),
        With({"render", "f%d.png", "r%d.png", "-q", "--data", "d.csv"}, persistent),
    };
    for (const std::vector<std::string>& args : commands) {
        run = RunVantrel(args, folder);
        ASSERT_EQ(run.code, 0) << args[0] << ": " << run.err;
        EXPECT_EQ(run.err, note) << args[0];
    }
}

// The samples of the tracks kept by a filter, and their confirmed samples.
Expected Kept(const Expected& all, const std::set<int>& ids, bool confirmedOnly) {
    Expected kept;
    for (const auto& [id, samples] : all) {
        if (ids.count(id) == 0) continue;
        for (const auto& sample : samples) {
            if (!confirmedOnly || sample.second.status == TrackStatus::kConfirmed) {
                kept[id].push_back(sample);
            }
        }
    }
    return kept;
}

// --min-length leaves out the tracks confirmed on fewer frames; --coasting
// drop leaves out the lost rows and flag marks them (an Opacity block of 0
// in the keyframes and in the script, a coasting curve of 1 in the Nuke
// nodes); the nulls and nodes live for their track's frames only; Nuke
// frames follow a sequence's file numbers (--first-frame overrides) and the
// keyframe header the clip's pixel aspect ratio. Read back by the same
// parsers, the stand-in host included.
TEST(VantrelExport, OptionsShapeTheExportedTracks) {
    const std::string folder = FreshFolder("export_options");
    const Clip clip = TrackLifecycleClip(folder);
    const Expected all = ExpectedTracks(clip, 0, kLifecycleFrames - 1);
    std::map<int, int> seen;
    for (const auto& [id, samples] : all) {
        for (const auto& [frame, t] : samples) seen[id] += t.status == TrackStatus::kConfirmed;
    }
    int shortest = kLifecycleFrames;
    for (const auto& [id, n] : seen) shortest = std::min(shortest, n);
    std::set<int> everyId, longer;
    for (const auto& [id, n] : seen) {
        everyId.insert(id);
        if (n > shortest) longer.insert(id);
    }
    ASSERT_FALSE(longer.empty());
    ASSERT_LT(longer.size(), everyId.size());
    const std::string minLength = std::to_string(shortest + 1);

    struct Case {
        std::vector<std::string> options;
        Expected expected;
    };
    const Case cases[] = {
        {{"--min-length", minLength}, Kept(all, longer, false)},
        {{"--coasting", "drop"}, Kept(all, everyId, true)},
        {{"--coasting", "flag", "--min-length", "1"}, all},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string tag = std::to_string(n++);
        SCOPED_TRACE(tag);
        const auto exportAs = [&](const char* format, const std::string& out) {
            const RunResult run = RunVantrel(
                With({"export", "clip.tracks", "--format", format, "-o", out}, c.options), folder);
            EXPECT_EQ(run.code, 0) << run.err;
        };
        const bool flag = c.options[1] == "flag";
        exportAs("csv", tag + ".csv");
        const nlohmann::json table = ReadBack({"csv", tag + ".csv", tag + ".summary.csv"}, folder);
        ASSERT_EQ(Ids(table["tracks"]), Ids(c.expected));
        for (const auto& [id, samples] : c.expected) {
            ExpectPositions(
                table["tracks"][std::to_string(id)], samples, 0,
                [](const Track& t) { return t.cx; }, [](const Track& t) { return t.cy; }, "csv");
        }
        // The summary still tells each kept track's whole life.
        EXPECT_EQ(table["summary"].size(), c.expected.size());
        for (const nlohmann::json& row : table["summary"]) {
            const auto& samples = all.at(row[0].get<int>());
            EXPECT_EQ(row[1], samples.front().first);
            EXPECT_EQ(row[2], samples.back().first);
        }

        exportAs("ae-keyframes", "ae" + tag);
        const nlohmann::json keys = ReadBack({"ae-keyframes", "ae" + tag}, folder);
        ASSERT_EQ(Ids(keys["tracks"]), Ids(c.expected));
        EXPECT_EQ(keys["opacity"].size(), flag ? c.expected.size() : 0u);
        for (const auto& [id, samples] : c.expected) {
            const std::string key = std::to_string(id);
            ExpectPositions(
                keys["tracks"][key], samples, 0, [](const Track& t) { return t.cx + 0.5; },
                [](const Track& t) { return t.cy + 0.5; }, "keyframes " + key);
            if (!flag) continue;
            const auto opacity = [](const Track& t) {
                return t.status == TrackStatus::kLost ? 0.0 : 100.0;
            };
            ASSERT_EQ(keys["opacity"][key].size(), samples.size());
            for (std::size_t k = 0; k < samples.size(); ++k) {
                EXPECT_EQ(keys["opacity"][key][k][0], samples[k].first);
                EXPECT_EQ(keys["opacity"][key][k][1].get<double>(), opacity(samples[k].second));
            }
        }

        exportAs("nuke", "nk" + tag);
        const nlohmann::json nuke = ReadBack({"nuke", "nk" + tag}, folder);
        ExpectNuke(nuke, c.expected, clip, 0);  // f0.png ...: Nuke frames are the file numbers
        EXPECT_EQ(nuke["coasting"].size(), flag ? c.expected.size() : 0u);
        for (const auto& [id, samples] : c.expected) {
            const std::string node = (id < 10 ? "Track0" : "Track") + std::to_string(id);
            EXPECT_EQ(nuke["lifetimes"][node],
                      nlohmann::json::parse("[" + std::to_string(samples.front().first) + "," +
                                            std::to_string(samples.back().first) + "]"));
            if (!flag) continue;
            ASSERT_EQ(nuke["coasting"][node].size(), samples.size());
            for (std::size_t k = 0; k < samples.size(); ++k) {
                EXPECT_EQ(nuke["coasting"][node][k][1].get<double>(),
                          samples[k].second.status == TrackStatus::kLost ? 1.0 : 0.0);
            }
        }

        exportAs("ae-script", tag + ".jsx");
        const RunResult run =
            RunVantrel({Script("ae_host_stub.js"), tag + ".jsx", "96x48"}, folder, "node");
        ASSERT_EQ(run.code, 0) << run.err;
        const nlohmann::json host = nlohmann::json::parse(run.out);
        ASSERT_EQ(host["layers"].size(), c.expected.size());
        std::size_t i = 0;
        for (const auto& [id, samples] : c.expected) {
            const nlohmann::json& layer = host["layers"][i++];
            EXPECT_NEAR(layer["inPoint"].get<double>(), samples.front().first / 30.0, 1e-9);
            EXPECT_NEAR(layer["outPoint"].get<double>(), (samples.back().first + 1) / 30.0, 1e-9);
            EXPECT_EQ(layer["position"].size(), samples.size());
            ASSERT_EQ(layer["opacity"].size(), flag ? samples.size() : 0u);
            for (std::size_t k = 0; flag && k < samples.size(); ++k) {
                EXPECT_EQ(layer["opacity"][k][1].get<double>(),
                          samples[k].second.status == TrackStatus::kLost ? 0.0 : 100.0);
            }
        }
    }

    // A sequence numbered from 1001 keeps its numbers in Nuke, unless
    // --first-frame says otherwise; a 2:1 clip's keyframes say 2.
    for (int f = 0; f < kLifecycleFrames; ++f) {
        std::filesystem::copy_file(folder + "/f" + std::to_string(f) + ".png",
                                   folder + "/s" + std::to_string(1001 + f) + ".png");
    }
    RunResult run = RunVantrel(With({"track", "s%d.png", "-o", "s.tracks"}, kLook), folder);
    ASSERT_EQ(run.code, 0) << run.err;
    for (const auto& [options, first] :
         {std::pair<std::vector<std::string>, int>{{}, 1001}, {{"--first-frame", "5"}, 5}}) {
        run = RunVantrel(With({"export", "s.tracks", "--format", "nuke", "-o", "s" +
                               std::to_string(first)},
                              options),
                         folder);
        ASSERT_EQ(run.code, 0) << run.err;
        ExpectNuke(ReadBack({"nuke", "s" + std::to_string(first)}, folder), all, clip, first);
    }
    std::string text = ReadText(folder + "/clip.tracks");
    const std::size_t header = text.find(",\"first\":0}");
    ASSERT_NE(header, std::string::npos) << text.substr(0, 200);
    text.insert(header, ",\"aspect\":\"2/1\"");
    WriteText(folder + "/wide.tracks", text);
    run = RunVantrel({"export", "wide.tracks", "--format", "ae-keyframes", "-o", "wide"}, folder);
    ASSERT_EQ(run.code, 0) << run.err;
    const nlohmann::json wide = ReadBack({"ae-keyframes", "wide"}, folder);
    EXPECT_EQ(wide["header"]["Source Pixel Aspect Ratio"], 2);
    EXPECT_EQ(wide["header"]["Comp Pixel Aspect Ratio"], 2);

    // A video with 2:1 pixels, tracked by export itself: its own shape.
    if (!FileExists("/usr/bin/ffmpeg")) GTEST_SKIP() << "no ffmpeg program";
    run = RunVantrel({"-v", "error", "-framerate", "30", "-i", "f%d.png", "-vf", "setsar=2/1",
                      "-c:v", "libx264", "-pix_fmt", "yuv444p", "-crf", "0", "-y", "wide.mp4"},
                     folder, "/usr/bin/ffmpeg");
    ASSERT_EQ(run.code, 0) << run.err;
    run = RunVantrel(
        With({"export", "wide.mp4", "--format", "ae-keyframes", "-o", "widevideo", "-q"}, kLook),
        folder);
    ASSERT_EQ(run.code, 0) << run.err;
    const nlohmann::json video = ReadBack({"ae-keyframes", "widevideo"}, folder);
    EXPECT_EQ(video["tracks"].size(), all.size());
    EXPECT_EQ(video["header"]["Source Pixel Aspect Ratio"], 2);
}

// export and mattes end with one line saying what they wrote: tracks,
// frames and files (--quiet: nothing).
TEST(VantrelExport, ExportAndMattesSayWhatTheyWrote) {
    const std::string folder = FreshFolder("export_summary");
    TrackLifecycleClip(folder);
    const struct {
        std::vector<std::string> args;
        std::string summary;  // the line, up to its time
    } cases[] = {
        {{"export", "clip.tracks", "--format", "csv", "-o", "t.csv"},
         "vantrel: exported 3 tracks of 14 frames (0 to 13) as csv, 2 files, in "},
        {{"export", "clip.tracks", "--format", "nuke", "-o", "nk", "--frames", "2:9"},
         "vantrel: exported 3 tracks of 8 frames (2 to 9) as nuke, 4 files, in "},
        {{"export", "clip.tracks", "--format", "ae-script", "-o", "t.jsx", "--min-length", "9"},
         "vantrel: exported 2 tracks of 14 frames (0 to 13) as ae-script, 1 file, in "},
        {With({"export", "f%d.png", "--format", "ae-keyframes", "-o", "ae"}, kLook),
         "vantrel: exported 3 tracks of 14 frames (0 to 13) as ae-keyframes, 3 files, in "},
        {With({"mattes", "f%d.png", "m.%04d.exr"}, kLook),
         "vantrel: wrote 14 matte frames, 96x48, 3 tracks, in "},
    };
    for (const auto& c : cases) {
        RunResult run = RunVantrel(c.args, folder);
        ASSERT_EQ(run.code, 0) << run.err;
        EXPECT_EQ(run.err.rfind(c.summary, 0), 0u) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        run = RunVantrel(With(c.args, {"--force", "-q"}), folder);
        ASSERT_EQ(run.code, 0) << run.err;
        EXPECT_EQ(run.err, "");
    }
}

// render --data writes exactly what export writes for the rendered frames,
// and the render is the one without --data. It needs persistent tracking,
// and never replaces a file without --force; both refusals come before
// anything is rendered.
TEST(VantrelExport, RenderDataEqualsExportOfTheRenderedFrames) {
    const std::string folder = FreshFolder("export_render_data");
    TrackLifecycleClip(folder);
    const std::vector<std::string> persistent =
        With(kLook, {"--set", "Track IDs=on", "--set", "Track Mode=Persistent"});
    for (const char* format : {"csv", "json"}) {
        const std::string data = std::string("d.") + format;
        const std::string exported = std::string("e.") + format;
        RunResult run = RunVantrel(With({"render", "f%d.png", "r%d.png", "--frames", "5:12", "-q",
                                         "--force", "--data", data},
                                        persistent),
                                   folder);
        ASSERT_EQ(run.code, 0) << run.err;
        run = RunVantrel(
            {"export", "clip.tracks", "--format", format, "--frames", "5:12", "-o", exported},
            folder);
        ASSERT_EQ(run.code, 0) << run.err;
        EXPECT_EQ(ReadText(folder + "/" + data), ReadText(folder + "/" + exported));
        if (std::string(format) == "csv") {
            EXPECT_EQ(ReadText(folder + "/d.summary.csv"), ReadText(folder + "/e.summary.csv"));
        }
    }
    RunResult run = RunVantrel(
        With({"render", "f%d.png", "p%d.png", "--frames", "12:12", "-q"}, persistent), folder);
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(ReadText(folder + "/p12.png"), ReadText(folder + "/r12.png"));

    run = RunVantrel(With({"render", "f%d.png", "q%d.png", "--data", "q.csv"}, kLook), folder);
    EXPECT_EQ(run.code, 2);
    EXPECT_EQ(run.err,
              "vantrel: error: --data \"q.csv\": the settings do not track persistently (set "
              "Track Mode=Persistent and Track IDs=on)\n");
    const std::string before = ReadText(folder + "/d.csv");
    run = RunVantrel(
        With({"render", "f%d.png", "s%d.png", "--frames", "5:12", "-q", "--data", "d.csv"},
             persistent),
        folder);
    EXPECT_EQ(run.code, 2);
    EXPECT_NE(run.err.find("\"d.csv\": already exists"), std::string::npos) << run.err;
    EXPECT_EQ(ReadText(folder + "/d.csv"), before);
    for (const std::string& name : FolderEntries(folder)) {
        EXPECT_TRUE(name[0] != 'q' && name[0] != 's' && name[0] != '.') << name;
    }
}

// Bad input is one line naming the file, exit 2, and nothing written; an
// existing output is kept without --force; a track file without a rate
// (written before it was recorded) exports at 30 fps with a note, or at
// --fps.
TEST(VantrelExport, RefusalsAndOldTrackFiles) {
    const std::string folder = FreshFolder("export_refusals");
    TrackLifecycleClip(folder);
    std::string text = ReadText(folder + "/clip.tracks");
    WriteText(folder + "/damaged.tracks", text.substr(0, text.size() / 2));
    const std::size_t rate = text.find(",\"rate\":\"30\"");
    ASSERT_NE(rate, std::string::npos);
    WriteText(folder + "/old.tracks", text.erase(rate, std::strlen(",\"rate\":\"30\"")));
    WriteText(folder + "/kept.csv", "mine\n");
    struct Case {
        std::vector<std::string> args;
        const char* message;  // part of the one error line
    };
    const Case cases[] = {
        {{"damaged.tracks", "--format", "csv", "-o", "a.csv"}, "\"damaged.tracks\": line "},
        {{"clip.tracks", "--format", "csv", "-o", "kept.csv"}, "\"kept.csv\": already exists"},
        {{"clip.tracks", "--format", "json", "-o", "b.json", "--set", "Threshold=20"},
         "\"clip.tracks\": a track file holds its states"},
        {{"clip.tracks", "--format", "nuke", "-o", "kept.csv"}, "\"kept.csv\": is not a folder"},
        {{"clip.tracks", "--format", "csv", "-o", "c.csv", "--scale"}, "--scale: only"},
        {{"clip.tracks", "--format", "csv", "-o", "c.csv", "--frames", "20:30"}, "--frames"},
        {{"missing.png", "--format", "csv", "-o", "c.csv"}, "\"missing.png\""},
        {{"clip.tracks", "--format", "csv", "-o", "c.csv", "--min-length", "0"},
         "--min-length \"0\": write a number of frames"},
        {{"clip.tracks", "--format", "csv", "-o", "c.csv", "--min-length", "2x"},
         "--min-length \"2x\""},
        {{"clip.tracks", "--format", "csv", "-o", "c.csv", "--coasting", "hide"}, "--coasting"},
        {{"clip.tracks", "--format", "csv", "-o", "c.csv", "--first-frame", "1"},
         "--first-frame: only"},
    };
    for (const Case& c : cases) {
        const RunResult run = RunVantrel(With({"export"}, c.args), folder);
        EXPECT_EQ(run.code, 2) << c.message;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
    EXPECT_EQ(ReadText(folder + "/kept.csv"), "mine\n");
    for (const std::string& name : FolderEntries(folder)) {
        EXPECT_TRUE(name != "a.csv" && name != "b.json" && name != "c.csv" && name[0] != '.')
            << name;
    }

    const Clip clip = ReadClip(folder + "/old.tracks");
    EXPECT_FALSE(clip.header.HasRate());
    const Expected all = ExpectedTracks(clip, 0, kLifecycleFrames - 1);
    RunResult run =
        RunVantrel({"export", "old.tracks", "--format", "json", "-o", "old.json"}, folder);
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.err.find("records no frame rate; times are at 30"), std::string::npos) << run.err;
    ExpectTable(ReadBack({"json", "old.json"}, folder), all, 30.0);
    run = RunVantrel(
        {"export", "old.tracks", "--format", "json", "-o", "old25.json", "--fps", "25", "-q"},
        folder);
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.err, "");
    ExpectTable(ReadBack({"json", "old25.json"}, folder), all, 25.0);
}

// The built-in demo, as its video: tracked from the video, exported from
// the video directly and from its track file, read back.
TEST(VantrelExport, DemoVideoExportsItsTracks) {
    const std::string folder = FreshFolder("export_demo");
    RunResult run = RunVantrel({"demo", "demo.mp4", "--frames", "0:59", "-q"}, folder);
    ASSERT_EQ(run.code, 0) << run.err;
    run = RunVantrel({"track", "demo.mp4", "--preset", "showcase", "-o", "demo.tracks"}, folder);
    ASSERT_EQ(run.code, 0) << run.err;
    const Clip clip = ReadClip(folder + "/demo.tracks");
    EXPECT_EQ(clip.header.rateNum, 30);
    EXPECT_EQ(clip.states.size(), 60u);
    const Expected all = ExpectedTracks(clip, 0, 59);
    EXPECT_GE(all.size(), 3u);

    run = RunVantrel(
        {"export", "demo.mp4", "--preset", "showcase", "--format", "csv", "-o", "demo.csv"},
        folder);
    ASSERT_EQ(run.code, 0) << run.err;
    ExpectTable(ReadBack({"csv", "demo.csv", "demo.summary.csv"}, folder), all, 30.0);
    run = RunVantrel({"export", "demo.tracks", "--format", "nuke", "-o", "nk"}, folder);
    ASSERT_EQ(run.code, 0) << run.err;
    ExpectNuke(ReadBack({"nuke", "nk"}, folder), all, clip, 1);
    run = RunVantrel({"export", "demo.tracks", "--format", "ae-keyframes", "--scale", "-o", "ae"},
                     folder);
    ASSERT_EQ(run.code, 0) << run.err;
    ExpectAeKeyframes(ReadBack({"ae-keyframes", "ae"}, folder), all, clip, 30.0);
}

}  // namespace
}  // namespace vantrel::test
