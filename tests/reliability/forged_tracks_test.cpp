// Track files with forged numbers: counts at the int32 limits or negative,
// floats beyond the float range or far outside the frame, infinities, NaN
// and hex floats, in a file that is otherwise the clip's own (its size and
// settings match, so nothing else refuses it). The renderer (`render
// --tracks`) and `export` refuse each with one error line naming the file
// and the forged line; the frei0r filter says so once on its log and
// renders as with no Track File. Under the sanitizer build (UndefinedBehavior
// Sanitizer among them) an accepted forgery would stop the run.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "detect/detect_and_track.h"
#include "detect/track_file.h"
#include "frei0r/instance.h"
#include "params/settings_key.h"
#include "tests/frei0r/frei0r_fixture.h"
#include "tests/reliability/child_process.h"
#include "tests/reliability/program_runs.h"
#include "tests/support/host_popup.h"

namespace vantrel::test {
namespace {

constexpr int kFrames = 6;
constexpr int kForgedLine = 6;  // the state of frame 4: tracks confirmed by then

const std::vector<std::string> kLook = {"--set", "Track Mode=Persistent", "--set",
                                        "Track IDs=on", "--set", "Enable Trails=on"};

// ---------------------------------------------------------------- forging

struct Forgery {
    const char* name;
    const char* key;      // the field whose first number on the line is replaced
    const char* value;    // its new text
    const char* message;  // what the refusal says after "line N: "
};

void PrintTo(const Forgery& f, std::ostream* os) {
    *os << f.name;
}

const Forgery kForgeries[] = {
    {"age_int32_max", "age", "2147483647", "a track's age out of range (0 to 5)"},
    {"streak_int32_max", "streak", "2147483647", "a track's streak out of range"},
    {"misses_int32_max", "misses", "2147483647", "a track's misses out of range"},
    {"negative_age", "age", "-1", "a track's age out of range"},
    {"negative_misses", "misses", "-2147483648", "a track's misses out of range"},
    {"steps_int32_max", "steps", "2147483647", "the frame's steps out of range (0 to 5)"},
    {"next_id_int32_max", "nextId", "2147483647", "the frame's next id out of range"},
    {"id_int32_max", "id", "2147483647", "a track's id out of range"},
    {"cx_1e38", "cx", "1e38", "a track's cx beyond 65536 times the frame's larger side"},
    {"box_edge_minus_1e38", "box", "-1e38", "a track's box beyond 65536 times"},
    {"vy_1e39_beyond_float", "vy", "1e39", "a track's vy not a finite decimal number"},
    {"cy_inf", "cy", "inf", "a track's cy not a finite decimal number"},
    {"vx_minus_infinity", "vx", "-infinity", "a track's vx not a finite decimal number"},
    {"vx_nan", "vx", "nan", "a track's vx not a finite decimal number"},
    {"cx_hex_float", "cx", "0x1p4", "a track's cx not a finite decimal number"},
    {"cy_plus_sign", "cy", "+3", "a track's cy not a finite decimal number"},
};

// text with the first number after "key": on line `line` (1-based) replaced.
std::string Forge(const std::string& text, int line, const std::string& key,
                  const std::string& value) {
    std::size_t start = 0;
    for (int n = 1; n < line; ++n) start = text.find('\n', start) + 1;
    const std::size_t end = text.find('\n', start);
    const std::string pattern = "\"" + key + "\":" + (key == "box" ? "[" : "");
    const std::size_t at = text.find(pattern, start);
    EXPECT_TRUE(at != std::string::npos && at < end) << key << " on line " << line;
    if (at == std::string::npos || at >= end) return text;
    const std::size_t from = at + pattern.size();
    const std::size_t to = text.find_first_of(",]}", from);
    return text.substr(0, from) + value + text.substr(to);
}

// ---------------------------------------------------------------- the renderer and export

// A run of the program under test in folder, under the time limit of a
// short clip.
RunResult RunProgram(const std::vector<std::string>& args, const std::string& folder) {
    ChildRun run;
    run.args = args;
    run.folder = folder;
    run.seconds = FrameBudgetSeconds(kFrames);
    return RunChild(run);
}

// The moving scene and its track file in a fresh folder of this name.
std::string TrackedScene(const std::string& name) {
    const std::string folder = FreshFolder(name);
    WriteMovingScene(folder, "s.%02d.png", kFrames);
    std::vector<std::string> args = {"track", "s.%02d.png", "-o", "clip.tracks", "--quiet"};
    args.insert(args.end(), kLook.begin(), kLook.end());
    const RunResult run = RunProgram(args, folder);
    EXPECT_EQ(run.code, 0) << run.err;
    return folder;
}

class ForgedTrackFile : public ::testing::TestWithParam<Forgery> {};

TEST_P(ForgedTrackFile, IsRefusedWithItsLineByRenderAndExport) {
    const Forgery& f = GetParam();
    const std::string folder = TrackedScene(std::string("forged_tracks_") + f.name);
    const std::string good = ReadText(folder + "/clip.tracks");
    const std::string name = std::string("forged_") + f.name + ".tracks";
    WriteText(folder + "/" + name, Forge(good, kForgedLine, f.key, f.value));
    const std::string expected = "line " + std::to_string(kForgedLine) + ": " + f.message;

    std::vector<std::string> render = {"render", "s.%02d.png", std::string(f.name) + ".mp4",
                                       "--tracks", name};
    render.insert(render.end(), kLook.begin(), kLook.end());
    const std::vector<std::string> runs[] = {
        render,
        {"export", name, "--format", "csv", "-o", std::string(f.name) + ".csv"},
        {"export", name, "--format", "nuke", "-o", std::string(f.name) + ".nk"},
        {"export", name, "--format", "ae-script", "-o", std::string(f.name) + ".jsx"},
    };
    for (const std::vector<std::string>& args : runs) {
        SCOPED_TRACE(args[0] + " " + args[2] + " " + args[4]);
        const std::vector<std::string> before = FolderEntries(folder);
        const RunResult run = RunProgram(args, folder);
        ASSERT_TRUE(EndedNormally(run)) << run.err;
        EXPECT_EQ(run.code, 2) << run.err;
        EXPECT_EQ(ErrorLineProblem(run, name), "");
        EXPECT_NE(run.err.find(expected), std::string::npos) << run.err;
        EXPECT_EQ(FolderEntries(folder), before);  // nothing written
    }
}

INSTANTIATE_TEST_SUITE_P(Numbers, ForgedTrackFile, ::testing::ValuesIn(kForgeries),
                         [](const ::testing::TestParamInfo<Forgery>& info) {
                             return std::string(info.param.name);
                         });

// The unforged file is taken by the same commands: the refusals above are
// the forged numbers', not the file's.
TEST(ForgedTrackFileControl, TheClipsOwnFileIsTaken) {
    const std::string folder = TrackedScene("forged_tracks_control");
    std::vector<std::string> render = {"render", "s.%02d.png", "o.mp4", "--tracks", "clip.tracks",
                                       "--quiet"};
    render.insert(render.end(), kLook.begin(), kLook.end());
    const std::vector<std::string> runs[] = {
        render,
        {"export", "clip.tracks", "--format", "csv", "-o", "o.csv"},
        {"export", "clip.tracks", "--format", "nuke", "-o", "o.nk"},
    };
    for (const std::vector<std::string>& args : runs) {
        const RunResult run = RunProgram(args, folder);
        EXPECT_EQ(run.code, 0) << args[0] << ": " << run.err;
    }
}

// ---------------------------------------------------------------- the frei0r filter

// A temporary file the filter's notes go to, read back as text.
std::string NotesOf(std::FILE* file) {
    std::string text;
    std::fflush(file);
    std::rewind(file);
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) text += static_cast<char>(c);
    return text;
}

struct Frei0rRun {
    std::vector<std::vector<std::uint32_t>> frames;
    std::string notes;
};

Frei0rRun RunFrei0r(const Scenario& s, const std::vector<OwnedFrame>& frames) {
    Frei0rRun result;
    const Frei0rApi& api = Frei0rLibrary();
    if (!api.ok()) {
        ADD_FAILURE() << api.error;
        return result;
    }
    f0r_instance_t instance = api.construct(kFrameWidth, kFrameHeight);
    if (instance == nullptr) {
        ADD_FAILURE() << "f0r_construct failed";
        return result;
    }
    std::FILE* log = std::tmpfile();
    static_cast<frei0r::Frei0rInstance*>(instance)->log = log;
    ApplyToInstance(api, instance, s);
    const std::size_t pixels = static_cast<std::size_t>(kFrameWidth) * kFrameHeight;
    std::vector<std::uint32_t> in(pixels);
    for (std::size_t n = 0; n < frames.size(); ++n) {
        const std::vector<std::uint8_t> rgba = ToRgba(frames[n].pixels);
        std::memcpy(in.data(), rgba.data(), rgba.size());
        result.frames.emplace_back(pixels);
        api.update(instance, static_cast<double>(n) / kTimeScale, in.data(),
                   result.frames.back().data());
    }
    api.destruct(instance);
    result.notes = NotesOf(log);
    std::fclose(log);
    return result;
}

TEST(ForgedFrei0rTrackFile, IsSaidOnceWithItsLineAndRendersAsWithoutIt) {
    const std::vector<OwnedFrame> frames = SceneFrames({0, 2, 4, 6, 8, 10});
    Scenario s = TrackingScenario();
    s.values.push_back({kParamTrackMode, HostPopupValue(kTrackPersistent)});
    s.values.push_back({kParamEnableTrails, 1});
    // The clip's own states, as vantrel track makes them.
    const RenderSettings settings = PluginSettings(s);
    std::vector<TrackFrame> states;
    TrackFrame state;
    for (std::size_t n = 0; n < frames.size(); ++n) {
        state =
            NextTrackFrame(state, frames[n].view, n > 0 ? &frames[n - 1].view : nullptr, settings);
        states.push_back(state);
    }
    const std::string good = WriteTrackFile(
        TrackFileHeader{kFrameWidth, kFrameHeight, TrackingSettingsKey(settings)}, states);
    const Frei0rRun plain = RunFrei0r(s, frames);
    ASSERT_EQ(plain.frames.size(), frames.size());
    for (const Forgery& f : kForgeries) {
        SCOPED_TRACE(f.name);
        const std::string path = ::testing::TempDir() + "vantrel_forged_" + f.name + ".tracks";
        WriteText(path, Forge(good, kForgedLine, f.key, f.value));
        Scenario forged = s;
        forged.trackFile = path;
        const Frei0rRun run = RunFrei0r(forged, frames);
        const std::string line = "vantrel: Track File: cannot read \"" + path + "\" (line " +
                                 std::to_string(kForgedLine) + ": ";
        EXPECT_EQ(run.notes.rfind(line, 0), 0u) << run.notes;
        EXPECT_NE(run.notes.find(f.message), std::string::npos) << run.notes;
        EXPECT_EQ(std::count(run.notes.begin(), run.notes.end(), '\n'), 1) << run.notes;
        EXPECT_TRUE(run.frames == plain.frames);
        std::remove(path.c_str());
    }
}

}  // namespace
}  // namespace vantrel::test
