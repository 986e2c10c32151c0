// Output stability of the whole effect: the SHA-256 of the rendered bytes of
// a fixed set of renders through the plug-in's entry point (every popup
// choice, in context, at 8 bits, 16 bits and float) and of the pixels of
// every reference image under tests/reference, compared with the checked-in
// table render_hashes.txt beside this file.
//
// Speed work must not change one output byte, so after any optimisation
// every hash here is identical. A change that is meant to alter output (a
// stage built or corrected) regenerates the table with
//     VANTREL_UPDATE_HASHES=1 ctest -R RenderHashes
// and the table's diff is reviewed with the change.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "hostside/host.h"
#include "hostside/owned_world.h"
#include "params/param_index.h"
#include "tests/render_hashes/sha256.h"
#include "tests/support/host_popup.h"
#include "tests/support/perf_scene.h"
#include "tests/support/png_io.h"

namespace vantrel {
namespace {

using test::HostPopupValue;

namespace hs = hostside;

constexpr int kWidth = 256;
constexpr int kHeight = 144;
constexpr int kClipFrames = 4;   // previous and time-shifted frames exist at the rendered time
constexpr int kRenderFrame = 2;  // the frame rendered
const char* const kTablePath = VANTREL_HASH_TABLE_DIR "/render_hashes.txt";

// One render: parameter values (popups 1-based, as the host holds them).
struct RenderCase {
    std::string name;
    std::vector<std::pair<std::int32_t, double>> values;
};

// Every choice of every popup, each with the switches that make it visible.
std::vector<RenderCase> RenderCases() {
    std::vector<RenderCase> cases;
    cases.push_back({"default", {}});
    struct Popup {
        const char* name;
        std::int32_t index;
        int choices;
        std::vector<std::pair<std::int32_t, double>> context;
    };
    const std::vector<Popup> popups = {
        {"detection_mode", kParamDetectionMode, kDetectionModeCount, {{kParamEnableLabels, 1}}},
        {"detection_quality", kParamDetectionQuality, 6, {{kParamEnableMarkers, 1}}},
        {"sort_by", kParamSortBy, 3, {{kParamEnableLabels, 1}, {kParamMaxBlobCount, 12}}},
        {"shape_style",
         kParamShapeStyle,
         9,
         {{kParamFillStyle, HostPopupValue(kFillHatch)},
          {kParamEnableMarkers, 1},
          {kParamAntsSpeed, 30},
          {kParamBracketSpin, 40}}},
        {"fill_style", kParamFillStyle, 4, {{kParamHatchAngle, 30}}},
        {"marker_type", kParamMarkerType, 5, {{kParamEnableMarkers, 1}, {kParamMarkerSize, 12}}},
        {"label_format",
         kParamLabelFormat,
         6,
         {{kParamEnableLabels, 1}, {kParamShowDimensions, 1}, {kParamShowArea, 1}}},
        {"label_position",
         kParamLabelPosition,
         5,
         {{kParamEnableLabels, 1}, {kParamLeaderLine, 1}}},
        {"label_background",
         kParamLabelBackground,
         2,
         {{kParamEnableLabels, 1}, {kParamLabelOffsetY, -6}}},
        {"topology", kParamTopology, 7, {{kParamEnableLines, 1}, {kParamEnableArrows, 1}}},
        {"line_style",
         kParamLineStyle,
         3,
         {{kParamEnableLines, 1},
          {kParamCurvature, 40},
          {kParamDashed, 1},
          {kParamLineThickness, 2}}},
        {"region_fx", kParamRegionFxMode, 10, {}},
        {"apply_to",
         kParamApplyTo,
         2,
         {{kParamRegionFxMode, HostPopupValue(kRegionHueRotate)}, {kParamUseExactMask, 1}}},
        {"render_graphics_on", kParamRenderGraphicsOn, 3, {{kParamEnableLines, 1}}},
        {"line_aa_quality", kParamLineAaQuality, 3, {{kParamEnableLines, 1}}},
        {"scan_sweep", kParamScanSweep, 3, {{kParamSweepSpeed, 0.7}}},
        {"panel_corner", kParamPanelCorner, 4, {{kParamDataPanel, 1}}},
    };
    for (const Popup& p : popups) {
        for (int k = 1; k <= p.choices; ++k) {
            RenderCase c{std::string(p.name) + "_" + std::to_string(k), p.context};
            c.values.push_back({p.index, static_cast<double>(k)});
            cases.push_back(c);
        }
    }
    // Region effects again on the exact mask, and the switches no popup covers.
    for (int mode = kRegionInvert; mode <= kRegionGlitch; ++mode) {
        const int k = HostPopupValue(mode);
        cases.push_back({"region_fx_exact_" + std::to_string(k),
                         {{kParamRegionFxMode, k},
                          {kParamUseExactMask, 1},
                          {kParamApplyTo, HostPopupValue(kApplyToRandomSubset)}}});
    }
    cases.push_back({"show_mask", {{kParamShowMask, 1}}});
    cases.push_back({"invert_mask_soft", {{kParamInvertMask, 1}, {kParamSoftness, 35}}});
    cases.push_back({"tracking",
                     {{kParamTrackIds, 1},
                      {kParamJitterSmoothing, 40},
                      {kParamEnableLabels, 1},
                      {kParamVelocityVectors, 1},
                      {kParamBirthPop, 1}}});
    cases.push_back({"hud_all",
                     {{kParamTrackIds, 1},
                      {kParamVelocityVectors, 1},
                      {kParamDataPanel, 1},
                      {kParamAreaMeters, 1},
                      {kParamLabelFlicker, 40},
                      {kParamEnableLabels, 1}}});
    cases.push_back({"lines_labelled",
                     {{kParamEnableLines, 1},
                      {kParamTopology, HostPopupValue(kTopologyMst)},
                      {kParamDistanceLabels, 1},
                      {kParamEnableArrows, 1},
                      {kParamArrowFilled, 0}}});
    cases.push_back({"boxes_scaled",
                     {{kParamBoxPadding, 6},
                      {kParamBoxScale, 130},
                      {kParamSquarify, 1},
                      {kParamFillStyle, HostPopupValue(kFillSolid)},
                      {kParamOverlayOpacity, 70}}});
    cases.push_back({"track_looks",
                     {{kParamTrackIds, 1},
                      {kParamTrackMode, HostPopupValue(kTrackPersistent)},
                      {kParamEnableTrails, 1},
                      {kParamFadeIn, 3},
                      {kParamFadeOut, 3},
                      {kParamColorByTrack, HostPopupValue(kColorByTrackPalette)},
                      {kParamEnableMarkers, 1},
                      {kParamEnableLines, 1}}});
    for (int k = 1; k <= static_cast<int>(std::size(kTrackPaletteChoices)); ++k) {
        cases.push_back({"track_palette_" + std::to_string(k),
                         {{kParamColorByTrack, HostPopupValue(kColorByTrackPalette)},
                          {kParamTrackPalette, static_cast<double>(k)}}});
    }
    cases.push_back({"color_by_track_hash",
                     {{kParamColorByTrack, HostPopupValue(kColorByTrackHash)},
                      {kParamRandomSeed, 5}}});
    cases.push_back({"layout",
                     {{kParamEnableLabels, 1},
                      {kParamShowDimensions, 1},
                      {kParamFontScale, 200},
                      {kParamDataPanel, 1},
                      {kParamAvoidOverlaps, 1},
                      {kParamLabelOutline, 1},
                      {kParamHudScale, HostPopupValue(kHudScaleRelative1080p)}}});
    // Blob Filters, one case per control away from its default.
    cases.push_back({"ignore_edge_blobs_inverted", {{kParamIgnoreEdgeBlobs, 1}, {kParamInvertMask, 1}}});
    cases.push_back({"area_units_percent",
                     {{kParamAreaUnits, HostPopupValue(kAreaUnitsPercent)},
                      {kParamMinBlobArea, 0.2},
                      {kParamMaxBlobArea, 2}}});
    cases.push_back({"shape_filters",
                     {{kParamMinCircularity, 0.9}, {kParamMaxElongation, 1.5}, {kParamMinFill, 75}}});
    cases.push_back({"merge_distance", {{kParamMergeDistance, 12}, {kParamEnableLabels, 1}}});
    cases.push_back({"hysteresis", {{kParamThreshold, 70}, {kParamHysteresis, 30}}});
    cases.push_back({"roi",
                     {{kParamRoiLeft, 20}, {kParamRoiTop, 10}, {kParamRoiRight, 70},
                      {kParamRoiBottom, 80}}});
    cases.push_back({"centroid_weighted",
                     {{kParamCentroid, HostPopupValue(kCentroidWeighted)},
                      {kParamSoftness, 30},
                      {kParamEnableMarkers, 1},
                      {kParamEnableLabels, 1}}});
    for (const int at : {kMarkerAtBoxCenter, kMarkerAtInsideMask}) {
        cases.push_back({"marker_at_" + std::to_string(HostPopupValue(at)),
                         {{kParamMarkerAt, HostPopupValue(at)},
                          {kParamEnableMarkers, 1},
                          {kParamMarkerType, HostPopupValue(kMarkerCrosshair)},
                          {kParamMergeDistance, 12}}});
    }
    // Track Rules, each away from its default in the context it acts in.
    cases.push_back({"honest_coasting",
                     {{kParamTrackIds, 1},
                      {kParamTrackMode, HostPopupValue(kTrackPersistent)},
                      {kParamFadeOut, 3},
                      {kParamHonestCoasting, 1},
                      {kParamEnableLabels, 1}}});
    cases.push_back({"appearance_weight",
                     {{kParamTrackIds, 1},
                      {kParamTrackMode, HostPopupValue(kTrackPersistent)},
                      {kParamAppearanceWeight, 60},
                      {kParamEnableLabels, 1}}});
    cases.push_back(
        {"edge_blob_max_area",
         {{kParamIgnoreEdgeBlobs, 1}, {kParamInvertMask, 1}, {kParamEdgeBlobMaxArea, 1}}});
    cases.push_back({"split_merged_blobs",
                     {{kParamTrackIds, 1},
                      {kParamTrackMode, HostPopupValue(kTrackPersistent)},
                      {kParamSplitMergedBlobs, 1},
                      {kParamMergeDistance, 12},
                      {kParamEnableLabels, 1}}});
    cases.push_back({"motion_frame_gap",
                     {{kParamDetectionMode, HostPopupValue(kModeMotion)},
                      {kParamMotionFrameGap, 2},
                      {kParamEnableLabels, 1}}});
    // Busy frames: every frame of the scene is busy at 1 %, so it is cut
    // without Hysteresis and merged at Merge When Busy.
    cases.push_back({"busy_frames",
                     {{kParamThreshold, 70},
                      {kParamHysteresis, 30},
                      {kParamBusyCover, 1},
                      {kParamMergeWhenBusy, 12},
                      {kParamEnableLabels, 1}}});
    // Motion Colour on the mask, at a cut low enough that the scene's small
    // colour changes differ from its luma changes.
    cases.push_back({"motion_colour",
                     {{kParamDetectionMode, HostPopupValue(kModeMotion)},
                      {kParamMotionColour, 1},
                      {kParamThreshold, 0.5},
                      {kParamShowMask, 1}}});
    cases.push_back({"everything",
                     {{kParamShapeStyle, HostPopupValue(kShapeBrackets)},
                      {kParamFillStyle, HostPopupValue(kFillCrossHatch)},
                      {kParamEnableMarkers, 1},
                      {kParamEnableLabels, 1},
                      {kParamEnableLines, 1},
                      {kParamTopology, HostPopupValue(kTopologyFullMesh)},
                      {kParamRegionFxMode, HostPopupValue(kRegionPosterize)},
                      {kParamTrackIds, 1},
                      {kParamDataPanel, 1},
                      {kParamScanSweep, HostPopupValue(kSweepHorizontal)},
                      {kParamDetectionQuality, HostPopupValue(kQualityHigh)}}});
    // The learnt background's model and rules, tracked persistently.
    const std::vector<std::pair<std::int32_t, double>> background = {
        {kParamDetectionMode, HostPopupValue(kModeBackground)},
        {kParamBackgroundLearn, 3},
        {kParamThreshold, 8},
        {kParamEnableLabels, 1},
        {kParamTrackIds, 1},
        {kParamTrackMode, HostPopupValue(kTrackPersistent)},
        {kParamConfirmFrames, 1}};
    const struct {
        const char* name;
        std::vector<std::pair<std::int32_t, double>> values;
    } models[] = {
        {"background_model_colour", {{kParamBackgroundModel, HostPopupValue(kModelColourStatistics)}}},
        {"selective_update", {{kParamSelectiveUpdate, 1}}},
        {"gain_compensation", {{kParamGainCompensation, 1}}},
        {"ghost_removal", {{kParamGhostRemoval, 1}, {kParamGhostFrames, 1}}},
        {"background_model_all",
         {{kParamBackgroundModel, HostPopupValue(kModelColourStatistics)},
          {kParamSelectiveUpdate, 1},
          {kParamGainCompensation, 1},
          {kParamGhostRemoval, 1},
          {kParamGhostFrames, 1}}},
    };
    for (const auto& m : models) {
        RenderCase c{m.name, background};
        c.values.insert(c.values.end(), m.values.begin(), m.values.end());
        cases.push_back(c);
    }
    return cases;
}

struct Depth {
    const char* name;
    PF_PixelFormat format;
};
constexpr Depth kDepths[] = {
    {"8", PF_PixelFormat_ARGB32}, {"16", PF_PixelFormat_ARGB64}, {"32f", PF_PixelFormat_ARGB128}};

std::map<std::string, std::string> ReadTable() {
    std::map<std::string, std::string> table;
    std::ifstream in(kTablePath);
    std::string name, hash;
    while (in >> name >> hash) table[name] = hash;
    return table;
}

bool UpdateRequested() {
    const char* update = std::getenv("VANTREL_UPDATE_HASHES");
    return update != nullptr && std::string(update) == "1";
}

// Every computed hash in a stable order (renders first, then references).
std::vector<std::pair<std::string, std::string>> ComputeHashes() {
    std::vector<std::pair<std::string, std::string>> hashes;

    hs::Host started;
    const hs::HostResult loaded = hs::LoadAndStart(VANTREL_PLUGIN_PATH, started);
    EXPECT_TRUE(loaded.ok()) << loaded.code << " " << loaded.message;
    if (!loaded.ok()) return hashes;

    for (const Depth& depth : kDepths) {
        std::vector<hs::OwnedWorld> frames;
        for (int i = 0; i < kClipFrames; ++i) {
            frames.push_back(
                hs::WorldFromFrame(test::MakePerfScene(kWidth, kHeight, i).view, depth.format));
        }
        hs::RenderJob job;
        job.currentTime = kRenderFrame;
        job.timeStep = 1;
        job.timeScale = 24;
        job.format = depth.format;
        job.frames = [&frames](std::int32_t time) -> const PF_EffectWorld* {
            if (time < 0) return nullptr;
            return &frames[static_cast<std::size_t>(std::min(time, kClipFrames - 1))].world;
        };
        for (const RenderCase& c : RenderCases()) {
            hs::Host host = started;
            for (const auto& [index, value] : c.values) {
                EXPECT_TRUE(hs::SetParamValue(host, index, value))
                    << c.name << " parameter " << index;
            }
            const hs::RenderOutcome r = hs::RenderFrame(host, job);
            EXPECT_EQ(r.code, 0) << c.name << ": " << r.message;
            const std::vector<std::uint8_t> bytes = hs::PackedBytes(r.output);
            hashes.push_back({"render/" + c.name + "@" + depth.name,
                              test::Sha256Hex(bytes.data(), bytes.size())});
        }
    }

    namespace fs = std::filesystem;
    std::vector<fs::path> images;
    for (const auto& entry : fs::recursive_directory_iterator(VANTREL_REFERENCE_DIR)) {
        const std::string file = entry.path().filename().string();
        if (entry.is_regular_file() && entry.path().extension() == ".png" &&
            file.find(".actual.") == std::string::npos) {
            images.push_back(entry.path());
        }
    }
    std::sort(images.begin(), images.end());
    for (const fs::path& image : images) {
        std::vector<std::uint8_t> argb;
        int width = 0;
        int height = 0;
        EXPECT_TRUE(test::ReadPng(image.string(), argb, width, height)) << image;
        std::ostringstream name;
        name << "reference/" << fs::relative(image, VANTREL_REFERENCE_DIR).generic_string() << '@'
             << width << 'x' << height;
        hashes.push_back({name.str(), test::Sha256Hex(argb.data(), argb.size())});
    }
    return hashes;
}

TEST(RenderHashes, EveryOutputByteIsAsRecorded) {
    const std::vector<std::pair<std::string, std::string>> hashes = ComputeHashes();
    ASSERT_GE(hashes.size(), 150u);

    if (UpdateRequested()) {
        std::ofstream out(kTablePath);
        out << "# name sha256-of-pixel-bytes; regenerate with VANTREL_UPDATE_HASHES=1 and review "
               "the diff\n";
        for (const auto& [name, hash] : hashes) out << name << ' ' << hash << '\n';
        ASSERT_TRUE(out.good()) << "cannot write " << kTablePath;
        return;
    }

    std::map<std::string, std::string> table = ReadTable();
    table.erase("#");
    std::ostringstream changed;
    int mismatches = 0;
    for (const auto& [name, hash] : hashes) {
        const auto it = table.find(name);
        if (it == table.end()) {
            changed << "  new (not in the table): " << name << '\n';
            ++mismatches;
        } else if (it->second != hash) {
            changed << "  changed: " << name << '\n';
            ++mismatches;
        }
    }
    EXPECT_EQ(mismatches, 0) << "The rendered bytes differ from " << kTablePath << ":\n"
                             << changed.str()
                             << "A speed change must leave every byte as it was. If this output "
                                "change is intended (a stage built "
                                "or corrected, a reference image redrawn), regenerate the table "
                                "with VANTREL_UPDATE_HASHES=1 and "
                                "review its diff with the change.";
}

}  // namespace
}  // namespace vantrel
