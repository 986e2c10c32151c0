// End to end through the vantrel program: the parameter listing and its
// JSON preset read back, and the blob list agreeing with what render does
// with the same settings.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "detect/track_file.h"
#include "params/param_table.h"
#include "tests/vantrel/synthetic_clips.h"
#include "tests/vantrel/vantrel_run.h"

namespace vantrel::test {
namespace {

TEST(VantrelParams, ListingShowsGroupsKindsRangesAndChoices) {
    const std::string folder = FreshFolder("params_listing");
    const RunResult run = RunVantrel({"params"}, folder);
    ASSERT_EQ(run.code, 0) << run.err;
    for (const char* text :
         {"Detection\n", "HUD Extras\n",
          "Detection Quality   popup     default Standard; choices: Extreme | High",
          "Min Blob Area       float     0 to 100000 (slider 0 to 5000), default 16, 1 decimal",
          "Max Blob Count      integer   1 to 512 (slider 1 to 512), default 64",
          "Key Color           colour    default #FF0000",
          "Hatch Angle         angle     default 45 degrees",
          "Sweep Speed         float     0.1 to 5 (slider 0.1 to 5), default 1, 2 decimals",
          "Track IDs           checkbox  default off"}) {
        EXPECT_NE(run.out.find(text), std::string::npos) << text;
    }
}

TEST(VantrelParams, JsonPresetReadsBackUnchanged) {
    const std::string folder = FreshFolder("params_json");
    RunResult run = RunVantrel({"params", "--json"}, folder);
    ASSERT_EQ(run.code, 0) << run.err;
    const std::string defaults = run.out;
    WriteText(folder + "/defaults.json", defaults);
    const nlohmann::json preset = nlohmann::json::parse(defaults);
    std::size_t controls = 0;  // every control, no group markers
    for (const ParamRow& row : kParamTable) {
        controls += row.kind != ParamKind::kLayer && row.kind != ParamKind::kGroupStart &&
                    row.kind != ParamKind::kGroupEnd;
    }
    EXPECT_GE(controls, 91u);
    EXPECT_EQ(preset.size(), controls);
    EXPECT_EQ(preset["Detection/Detection Quality"], "Standard");
    EXPECT_EQ(preset["Detection/Key Color"], "#FF0000");
    EXPECT_EQ(preset["Compositing/Background Color"], "#000000");
    EXPECT_EQ(preset["Center Markers/Line Thickness"], 2);
    EXPECT_EQ(preset["Connection Lines/Line Thickness"], 1);
    EXPECT_EQ(preset["Animation/Sweep Speed"], 1);
    EXPECT_EQ(preset["Blob Boxes/Hatch Angle"], 45);
    EXPECT_EQ(preset["Blob Boxes/Enable Boxes"], true);

    run = RunVantrel({"params", "--json", "--preset", "defaults.json"}, folder);
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out, defaults);

    // Values of every kind, changed, survive the same trip.
    run = RunVantrel(
        {"params", "--json", "--set", "Detection Mode=hue range", "--set", "Key Color=12,34,56",
         "--set", "Hue Center=-12.5", "--set", "Sweep Speed=0.1", "--set", "Max Blob Count=7",
         "--set", "Center Markers/Line Thickness=0.3", "--set", "Squarify=true"},
        folder);
    ASSERT_EQ(run.code, 0) << run.err;
    const std::string changed = run.out;
    EXPECT_NE(changed, defaults);
    const nlohmann::json values = nlohmann::json::parse(changed);
    EXPECT_EQ(values["Detection/Detection Mode"], "Hue Range");
    EXPECT_EQ(values["Detection/Key Color"], "#0C2238");
    EXPECT_EQ(values["Detection/Hue Center"], -12.5);
    EXPECT_EQ(values["Animation/Sweep Speed"], 0.1);
    EXPECT_EQ(values["Center Markers/Line Thickness"], 0.3);
    WriteText(folder + "/changed.json", changed);
    run = RunVantrel({"params", "--json", "--preset", "changed.json"}, folder);
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out, changed);

    // Rendering with the defaults preset is rendering with the defaults.
    Picture p = MakePicture(40, 30, 8);
    for (int y = 8; y < 20; ++y) {
        for (int x = 10; x < 24; ++x) {
            for (int c = 0; c < 3; ++c) p.Int(x, y, c) = 250;
        }
    }
    WritePicture(folder + "/in.png", p);
    ASSERT_EQ(RunVantrel({"render", "in.png", "plain.png", "-q"}, folder).code, 0);
    ASSERT_EQ(
        RunVantrel({"render", "in.png", "preset.png", "-q", "--preset", "defaults.json"}, folder)
            .code,
        0);
    EXPECT_EQ(ReadText(folder + "/plain.png"), ReadText(folder + "/preset.png"));
}

// Every preset shipped in presets/ names real parameters with valid values,
// and changes something.
TEST(VantrelParams, ShippedPresetsLoad) {
    const std::string folder = FreshFolder("params_presets");
    const std::string defaults = RunVantrel({"params", "--json"}, folder).out;
    int presets = 0;
    for (const std::string& name : FolderEntries(VANTREL_PRESETS_DIR)) {
        if (name.size() < 5 || name.substr(name.size() - 5) != ".json") continue;
        ++presets;
        const RunResult run = RunVantrel(
            {"params", "--json", "--preset", std::string(VANTREL_PRESETS_DIR) + "/" + name},
            folder);
        EXPECT_EQ(run.code, 0) << name << ": " << run.err;
        EXPECT_NE(run.out, defaults) << name;
    }
    EXPECT_GE(presets, 4);
}

// Two frames, one blob moving 6 pixels right. With Track IDs and Jitter
// Smoothing 100 the reported box of frame 1 is pulled halfway back toward
// frame 0's. Region FX Invert at Amount 100 changes exactly the pixels of
// each blob's box, so the changed area of the render is the box the effect
// used, which must be the box blobs reports.
TEST(VantrelBlobs, ReportedBoxesAreTheBoxesRendered) {
    const std::string folder = FreshFolder("blobs_agree");
    for (int n = 0; n < 2; ++n) {
        Picture p = MakePicture(64, 48, 8);
        for (int y = 0; y < 48; ++y) {
            for (int x = 0; x < 64; ++x) {
                const bool lit = x >= 20 + 6 * n && x < 32 + 6 * n && y >= 14 && y < 24;
                for (int c = 0; c < 3; ++c) p.Int(x, y, c) = lit ? 240 : 50;
            }
        }
        char name[32];
        std::snprintf(name, sizeof name, "/in%d.png", n);
        WritePicture(folder + name, p, 3);
    }
    const std::vector<std::string> look{
        "--set", "Detection Quality=Extreme", "--set", "Track IDs=on",
        "--set", "Jitter Smoothing=100",      "--set", "Enable Boxes=off",
        "--set", "Region FX/Mode=Invert",     "--set", "Region FX/Amount=100"};
    for (const char* format : {"json", "csv"}) {
        std::vector<std::string> args{"blobs", "in%d.png", "--format",
                                      format,  "-o",       std::string("blobs.") + format};
        args.insert(args.end(), look.begin(), look.end());
        const RunResult run = RunVantrel(args, folder);
        ASSERT_EQ(run.code, 0) << run.err;
    }
    const nlohmann::json report = nlohmann::json::parse(ReadText(folder + "/blobs.json"));
    ASSERT_EQ(report["frames"].size(), 2u);
    const auto& frame1 = report["frames"][1];
    EXPECT_EQ(frame1["width"], 64);
    EXPECT_EQ(frame1["mapScale"], 1);
    ASSERT_EQ(frame1["blobs"].size(), 1u);
    const auto& blob = frame1["blobs"][0];
    EXPECT_EQ(blob["x0"], 23);  // lroundf((20 - 26) * 0.5 + 26): smoothed, not the raw 26
    EXPECT_EQ(blob["x1"], 35);
    EXPECT_EQ(blob["vx"], 6);
    EXPECT_EQ(blob["newborn"], false);
    const std::string csv = ReadText(folder + "/blobs.csv");
    EXPECT_EQ(csv.substr(0, csv.find('\n')),
              "frame,time,width,height,id,x0,y0,x1,y1,cx,cy,area,newborn,vx,vy");
    EXPECT_NE(csv.find("\n1,0.033333335,64,48,0,23,14,35,24,"), std::string::npos) << csv;

    std::vector<std::string> args{"render", "in%d.png", "out%d.png", "-q"};
    args.insert(args.end(), look.begin(), look.end());
    const RunResult run = RunVantrel(args, folder);
    ASSERT_EQ(run.code, 0) << run.err;
    const Picture in = ReadPicture(folder + "/in1.png");
    const Picture out = ReadPicture(folder + "/out1.png");
    int x0 = 64, y0 = 48, x1 = 0, y1 = 0;
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 64; ++x) {
            if (in.Int(x, y, 1) != out.Int(x, y, 1)) {
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
                x1 = std::max(x1, x + 1);
                y1 = std::max(y1, y + 1);
            }
        }
    }
    EXPECT_EQ(x0, blob["x0"].get<int>());
    EXPECT_EQ(y0, blob["y0"].get<int>());
    EXPECT_EQ(x1, blob["x1"].get<int>());
    EXPECT_EQ(y1, blob["y1"].get<int>());
}

}  // namespace
}  // namespace vantrel::test

namespace vantrel::test {
namespace {

// vantrel track writes a track file that reads back, frame by frame, with
// the ids that blobs reports when tracking persistently (from any frame on).
TEST(VantrelTrack, TrackFileAgreesWithPersistentBlobs) {
    const std::string folder = FreshFolder("track_file");
    constexpr int kFrames = 8;
    WriteOcclusionFrames(folder, kFrames);
    const std::vector<std::string> look{"--set", "Detection Quality=Extreme", "--set",
                                        "Min Blob Area=4"};
    std::vector<std::string> track{"track", "f%d.png", "-o", "clip.tracks"};
    track.insert(track.end(), look.begin(), look.end());
    RunResult run = RunVantrel(track, folder);
    ASSERT_EQ(run.code, 0) << run.err;
    TrackFileHeader header;
    std::vector<TrackFrame> states;
    ASSERT_EQ(ReadTrackFile(ReadText(folder + "/clip.tracks"), header, states), "");
    ASSERT_EQ(states.size(), static_cast<std::size_t>(kFrames));
    EXPECT_EQ(header.width, 96);
    EXPECT_EQ(header.height, 48);

    for (const char* frames : {"0:7", "5:7"}) {
        std::vector<std::string> blobs{
            "blobs", "f%d.png",      "--frames", frames,       "--set",  "Track Mode=Persistent",
            "--set", "Track IDs=on", "-o",       "blobs.json", "--force"};
        blobs.insert(blobs.end(), look.begin(), look.end());
        run = RunVantrel(blobs, folder);
        ASSERT_EQ(run.code, 0) << run.err;
        const nlohmann::json report = nlohmann::json::parse(ReadText(folder + "/blobs.json"));
        for (const nlohmann::json& frame : report["frames"]) {
            const int n = frame["frame"];
            std::vector<int> fromFile;
            for (const Track& t : states[static_cast<std::size_t>(n)].tracks) {
                if (t.status == TrackStatus::kConfirmed && t.blob >= 0) fromFile.push_back(t.id);
            }
            std::sort(fromFile.begin(), fromFile.end());
            std::vector<int> reported;
            for (const nlohmann::json& b : frame["blobs"]) {
                reported.push_back(b["id"]);
                EXPECT_EQ(b["state"], "confirmed");
            }
            EXPECT_EQ(reported, fromFile) << "frame " << n << " of --frames " << frames;
            // While hidden, the middle square is a lost track, not a blob.
            std::vector<int> lost;
            for (const nlohmann::json& t : frame["lost"]) lost.push_back(t["id"]);
            EXPECT_EQ(lost.size(), n == 3 || n == 4 ? 1u : 0u) << "frame " << n;
        }
    }
    // The hidden square keeps its id: three ids in all.
    EXPECT_EQ(states.back().nextId, 3);
}

}  // namespace
}  // namespace vantrel::test

namespace vantrel::test {
namespace {

// render --tracks: a frame rendered from the track file's states equals the
// frame of a render that tracked the clip itself, also with HUD Scale
// "Relative to 1080p" (whose detection areas follow the frame height, in
// the track file's key as in the render's); a file made with other
// settings is refused in one line naming it.
TEST(VantrelTrack, RenderFromATrackFileEqualsTrackingTheClip) {
    const std::string folder = FreshFolder("track_render");
    WriteOcclusionFrames(folder, 8);
    const std::vector<std::string> look{
        "--set", "Detection Quality=Extreme", "--set", "Min Blob Area=4", "--set", "Track IDs=on",
        "--set", "Track Mode=Persistent",     "--set", "Enable Labels=on",
        // Trails and fades read the states of earlier frames as well.
        "--set", "Enable Trails=on",          "--set", "Fade Out=3"};
    for (const std::string hudScale : {"Pixels", "Relative to 1080p"}) {
        SCOPED_TRACE(hudScale);
        const std::string scale = "HUD Scale=" + hudScale;
        const std::string file = hudScale == "Pixels" ? "clip.tracks" : "relative.tracks";
        std::vector<std::string> track{
            "track", "f%d.png",         "-o",    file, "--set", "Detection Quality=Extreme",
            "--set", "Min Blob Area=4", "--set", scale};
        ASSERT_EQ(RunVantrel(track, folder).code, 0);
        for (const bool fromFile : {false, true}) {
            std::vector<std::string> render{"render",   "f%d.png", fromFile ? "a%d.png" : "b%d.png",
                                            "--frames", "6:6",     "--force",
                                            "--set",    scale};
            render.insert(render.end(), look.begin(), look.end());
            if (fromFile) render.insert(render.end(), {"--tracks", file});
            const RunResult run = RunVantrel(render, folder);
            ASSERT_EQ(run.code, 0) << run.err;
        }
        EXPECT_EQ(ReadText(folder + "/a6.png"), ReadText(folder + "/b6.png"));
    }

    std::vector<std::string> other{"render",   "f%d.png",     "c%d.png", "--frames",    "6:6",
                                   "--tracks", "clip.tracks", "--set",   "Threshold=70"};
    other.insert(other.end(), look.begin(), look.end());
    const RunResult refused = RunVantrel(other, folder);
    EXPECT_EQ(refused.code, 2);
    EXPECT_NE(refused.err.find("\"clip.tracks\": made with other"), std::string::npos)
        << refused.err;
}

}  // namespace
}  // namespace vantrel::test
