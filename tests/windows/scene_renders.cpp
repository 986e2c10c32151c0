/*
 * Builds a fixed list of render cases, runs them through the host side, and saves, loads and
 * compares the results. SceneCases crosses the table of looks with three pixel formats, and
 * RenderAllScenes passes each case to RenderScene, which makes its own clip and host copy so that
 * no case depends on another. WriteSceneRenders and ReadSceneRenders handle the same field order
 * and must change together. FirstDifference then takes two renders and reports where they part.
 */
#include "tests/windows/scene_renders.h"

#include <cstdio>
#include <cstring>

#include "hostapi/pixel_format.h"
#include "params/param_index.h"
#include "tests/support/host_popup.h"
#include "tests/support/test_scene.h"

namespace vantrel::test {

namespace {

// One row of the table below, before a pixel format is chosen. The frame must lie between 0 and
// kClipFrames - 1, because RenderScene indexes the clip with it unchecked.
struct Look {
    const char* name;
    std::int32_t frame;
    std::vector<SceneSetting> settings;
};

// Popup values are 1-based here, as the host holds them.
std::vector<Look> Looks() {
    // Settings not listed in a row keep the value they have in the host given to RenderScene.
    // Every row uses frame 1 or later, so the clip has at least one frame before the current one.
    // The first row has a second use: SceneCases takes its settings for the legacy case.
    return {
        {"boxes",
         1,
         {{kParamEnableLabels, 1},
          {kParamEnableMarkers, 1},
          {kParamMarkerType, HostPopupValue(kMarkerCrosshair)},
          {kParamFillStyle, HostPopupValue(kFillHatch)},
          {kParamHatchSpacing, 4}}},
        {"graph",
         2,
         {{kParamEnableLines, 1},
          {kParamTopology, HostPopupValue(kTopologyDelaunay)},
          {kParamDistanceLabels, 1},
          {kParamEnableArrows, 1},
          {kParamLineStyle, HostPopupValue(kLineBezier)},
          {kParamCurvature, 40},
          {kParamDashed, 1},
          {kParamTrackIds, 1},
          {kParamVelocityVectors, 1},
          {kParamDataPanel, 1},
          {kParamAreaMeters, 1}}},
        {"outline",
         3,
         {{kParamShapeStyle, HostPopupValue(kShapeContour)},
          {kParamFillStyle, HostPopupValue(kFillSolid)},
          {kParamAntsSpeed, 30},
          {kParamScanSweep, HostPopupValue(kSweepHorizontal)},
          {kParamBirthPop, 1},
          {kParamEnableLabels, 1},
          {kParamLabelFormat, HostPopupValue(kLabelFormatMatrix)},
          {kParamLabelFlicker, 50},
          {kParamJitterSmoothing, 40}}},
        {"shapes",
         2,
         {{kParamShapeStyle, HostPopupValue(kShapeHexagon)},
          {kParamSquarify, 1},
          {kParamBoxPadding, 4},
          {kParamBracketSpin, 45},
          {kParamEnableMarkers, 1},
          {kParamMarkerType, HostPopupValue(kMarkerRing)},
          {kParamEnableLabels, 1},
          {kParamLabelPosition, HostPopupValue(kLabelLeft)},
          {kParamLabelBackground, HostPopupValue(kLabelBackgroundSolid)},
          {kParamLeaderLine, 1}}},
        {"brackets",
         4,
         {{kParamShapeStyle, HostPopupValue(kShapeBrackets)},
          {kParamBracketLength, 10},
          {kParamFillStyle, HostPopupValue(kFillCrossHatch)},
          {kParamHatchAngle, 30},
          {kParamBoxScale, 120},
          {kParamEnableLabels, 1},
          {kParamLabelFormat, HostPopupValue(kLabelFormatParens)},
          {kParamFontScale, 150}}},
        {"ellipse",
         3,
         {{kParamShapeStyle, HostPopupValue(kShapeEllipse)},
          {kParamFillStyle, HostPopupValue(kFillCrossHatch)},
          {kParamHatchAngle, 17},
          {kParamAntsSpeed, 25},
          {kParamEnableMarkers, 1},
          {kParamMarkerType, HostPopupValue(kMarkerRing)},
          {kParamEnableLabels, 1},
          {kParamLabelFormat, HostPopupValue(kLabelFormatPercent)}}},
        {"rounded",
         6,
         {{kParamShapeStyle, HostPopupValue(kShapeRounded)},
          {kParamCornerRadius, 6},
          {kParamBracketSpin, 33},
          {kParamScanSweep, HostPopupValue(kSweepVertical)},
          {kParamSweepSpeed, 1.7},
          {kParamEnableMarkers, 1},
          {kParamMarkerType, HostPopupValue(kMarkerCrosshair)},
          {kParamEnableLabels, 1},
          {kParamLabelFormat, HostPopupValue(kLabelFormatHex)},
          {kParamEnableLines, 1},
          {kParamTopology, HostPopupValue(kTopologyStar)},
          {kParamLineStyle, HostPopupValue(kLineSteps)},
          {kParamEnableArrows, 1},
          {kParamArrowAngle, 40}}},
        {"glitch",
         3,
         {{kParamRegionFxMode, HostPopupValue(kRegionGlitch)},
          {kParamUseExactMask, 1},
          {kParamRegionFxSeed, 7}}},
        {"timeshift",
         5,
         {{kParamRegionFxMode, HostPopupValue(kRegionTimeShift)}, {kParamRegionFxAmount, 30}}},
        {"huerotate",
         2,
         {{kParamRegionFxMode, HostPopupValue(kRegionHueRotate)},
          {kParamApplyTo, HostPopupValue(kApplyToRandomSubset)},
          {kParamRandomPercent, 60},
          {kParamRegionFxSeed, 11}}},
        {"blur",
         1,
         {{kParamRegionFxMode, HostPopupValue(kRegionBlur)}, {kParamRegionFxAmount, 70}}},
        {"mask",
         1,
         {{kParamShowMask, 1},
          {kParamDetectionMode, HostPopupValue(kModeEdges)},
          {kParamDetectionQuality, HostPopupValue(kQualityHigh)}}},
        {"motion",
         2,
         {{kParamDetectionMode, HostPopupValue(kModeMotion)},
          {kParamThreshold, 5},
          {kParamSoftness, 10},
          {kParamMinBlobArea, 2},
          {kParamDetectionQuality, HostPopupValue(kQualityExtreme)},
          {kParamEnableLines, 1},
          {kParamTopology, HostPopupValue(kTopologyMst)}}},
        {"track_looks",
         6,
         {{kParamTrackIds, 1},
          {kParamTrackMode, HostPopupValue(kTrackPersistent)},
          {kParamEnableTrails, 1},
          {kParamTrailFadeCurve, 1.6},
          {kParamFadeIn, 2},
          {kParamFadeOut, 3},
          {kParamColorByTrack, HostPopupValue(kColorByTrackHash)},
          {kParamEnableMarkers, 1},
          {kParamEnableLines, 1}}},
        {"solid",
         2,
         {{kParamRenderGraphicsOn, HostPopupValue(kGraphicsOnSolidColor)},
          {kParamEnableLines, 1},
          {kParamTopology, HostPopupValue(kTopologyNearestK)},
          {kParamKNeighbors, 3},
          {kParamOverlayOpacity, 70}}},
    };
}

// Step and scale work together: 100 / 2400 is 1/24 of a second, so clip frame 3 sits at time 300.
constexpr std::int32_t kTimeStep = 100;
constexpr std::uint32_t kTimeScale = 2400;  // 24 frames per second
// Has to stay above the largest frame number in Looks, which is 6.
constexpr int kClipFrames = 8;

}  // namespace

// The order is fixed: looks in table order, each at 8 bits, 16 bits and float, then the single
// legacy case. With 15 looks that gives 15 * 3 + 1 = 46 cases.
std::vector<SceneCase> SceneCases() {
    std::vector<SceneCase> cases;
    // The suffix keeps names unique across depths, for example "graph/8", "graph/16" and
    // "graph/float".
    const struct {
        PF_PixelFormat format;
        const char* suffix;
    } depths[] = {{PF_PixelFormat_ARGB32, "8"},
                  {PF_PixelFormat_ARGB64, "16"},
                  {PF_PixelFormat_ARGB128, "float"}};
    for (const Look& look : Looks()) {
        for (const auto& depth : depths) {
            cases.push_back({std::string(look.name) + "/" + depth.suffix, depth.format, look.frame,
                             look.settings, false});
        }
    }
    // Same settings, frame and format as "boxes/8", but sent through the legacy render path. The
    // frame is written out here, so it does not follow a change to the first row of the table.
    cases.push_back({"legacy/8", PF_PixelFormat_ARGB32, 1, Looks()[0].settings, true});
    return cases;
}

SceneRender RenderScene(const hostside::Host& startedHost, const SceneCase& sceneCase) {
    // Settings go into a copy, so the caller's host keeps its values and the next case does not
    // inherit them.
    hostside::Host host = startedHost;
    for (const SceneSetting& s : sceneCase.settings)
        hostside::SetParamValue(host, s.index, s.value);

    // Holds the pixels that the frame callback points into, so it has to be complete before the
    // render starts and stay alive until the render returns.
    std::vector<hostside::OwnedWorld> clip;
    for (int i = 0; i < kClipFrames; ++i) {
        clip.push_back(hostside::WorldFromFrame(MakeTestScene(kSceneWidth, kSceneHeight, i).view,
                                                sceneCase.format));
    }
    hostside::RenderJob job;
    job.timeStep = kTimeStep;
    job.timeScale = kTimeScale;
    // Time is counted in steps from the start of the clip: frame 5 becomes 500.
    job.currentTime = sceneCase.frame * kTimeStep;
    job.format = sceneCase.format;
    job.frames = [&clip](std::int32_t time) -> const PF_EffectWorld* {
        // Checked before the division, which rounds towards zero: time -50 would otherwise give
        // frame 0.
        if (time < 0) return nullptr;
        // A time between two frames gives the earlier one, for example 250 / 100 = 2. Times from
        // 800 on are past the clip and yield null.
        const std::int32_t n = time / kTimeStep;
        return n < kClipFrames ? &clip[static_cast<std::size_t>(n)].world : nullptr;
    };

    SceneRender render;
    render.name = sceneCase.name;
    render.format = sceneCase.format;
    if (sceneCase.legacy) {
        // On this path the caller supplies both the current input frame and the output world; on
        // the other path the output comes back inside the outcome.
        hostside::OwnedWorld output =
            hostside::MakeWorld(kSceneWidth, kSceneHeight, sceneCase.format);
        const hostside::RenderOutcome r = hostside::RenderLegacy(
            host, job, clip[static_cast<std::size_t>(sceneCase.frame)].world, output.world);
        render.code = r.code;
        render.width = output.world.width;
        render.height = output.world.height;
        render.bytes = hostside::PackedBytes(output);
    } else {
        const hostside::RenderOutcome r = hostside::RenderFrame(host, job);
        render.code = r.code;
        render.width = r.output.world.width;
        render.height = r.output.world.height;
        render.bytes = hostside::PackedBytes(r.output);
    }
    const std::vector<std::uint8_t> input =
        hostside::PackedBytes(clip[static_cast<std::size_t>(sceneCase.frame)]);
    const std::size_t bpp =
        static_cast<std::size_t>(BytesPerPixel(sceneCase.format));
    // The comparison needs equal byte counts. When they differ, changedPixels stays 0, so a 0
    // alone does not show that the output equals the input.
    if (input.size() == render.bytes.size()) {
        // Steps by whole pixels, so a pixel counts once however many of its channels changed.
        for (std::size_t i = 0; i < input.size(); i += bpp) {
            if (std::memcmp(input.data() + i, render.bytes.data() + i, bpp) != 0) {
                ++render.changedPixels;
            }
        }
    }
    return render;
}

std::vector<SceneRender> RenderAllScenes(const hostside::Host& host) {
    std::vector<SceneRender> renders;
    for (const SceneCase& c : SceneCases()) renders.push_back(RenderScene(host, c));
    return renders;
}

namespace {

// Shifts fix the byte order whatever machine writes the file: 0x01020304 is stored as 04 03 02 01.
// A failed write is not reported here; WriteSceneRenders picks it up from the stream's error flag.
void PutU32(std::FILE* f, std::uint32_t v) {
    const std::uint8_t b[4] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                               static_cast<std::uint8_t>(v >> 16),
                               static_cast<std::uint8_t>(v >> 24)};
    std::fwrite(b, 1, 4, f);
}

// On a short read v keeps its old value and the result is false.
bool GetU32(std::FILE* f, std::uint32_t& v) {
    std::uint8_t b[4];
    if (std::fread(b, 1, 4, f) != 4) return false;
    // Each byte is widened to unsigned first; shifted as a plain int, a top byte of 128 or more
    // would reach the sign bit.
    v = static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
        (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
    return true;
}

}  // namespace

// changedPixels is not stored, so renders that were read back carry the default 0 there.
bool WriteSceneRenders(const std::string& path, const std::vector<SceneRender>& renders) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    std::fwrite("VTRR", 1, 4, f);
    PutU32(f, static_cast<std::uint32_t>(renders.size()));
    for (const SceneRender& r : renders) {
        PutU32(f, static_cast<std::uint32_t>(r.name.size()));
        std::fwrite(r.name.data(), 1, r.name.size(), f);
        // A negative code goes through the unsigned cast and is turned back by the matching cast
        // in ReadSceneRenders.
        PutU32(f, static_cast<std::uint32_t>(r.code));
        PutU32(f, static_cast<std::uint32_t>(r.width));
        PutU32(f, static_cast<std::uint32_t>(r.height));
        PutU32(f, r.format);
        PutU32(f, static_cast<std::uint32_t>(r.bytes.size()));
        std::fwrite(r.bytes.data(), 1, r.bytes.size(), f);
    }
    const bool ok = std::ferror(f) == 0;
    // fclose comes first in the expression so that the file is closed even after a write error.
    // Its own result matters too, because buffered data may only reach the disk at that point.
    return std::fclose(f) == 0 && ok;
}

// The list is emptied even if the file cannot be opened. If reading stops halfway the result is
// false, and the renders completed before that point remain in the list.
bool ReadSceneRenders(const std::string& path, std::vector<SceneRender>& renders) {
    renders.clear();
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return false;
    char magic[4];
    std::uint32_t count = 0;
    bool ok = std::fread(magic, 1, 4, f) == 4 && std::memcmp(magic, "VTRR", 4) == 0 &&
              GetU32(f, count) && count < 10000;
    for (std::uint32_t i = 0; ok && i < count; ++i) {
        SceneRender r;
        std::uint32_t n = 0, code = 0, w = 0, h = 0, size = 0;
        // Lengths are checked before any resize, so a damaged file cannot ask for a huge
        // allocation.
        ok = GetU32(f, n) && n < 1000;
        if (ok) {
            r.name.resize(n);
            ok = std::fread(r.name.data(), 1, n, f) == n;
        }
        // The chain stops at the first failed read, which keeps later fields from being taken from
        // the wrong place. The limit of 2^28 bytes is far above a 64 x 48 float frame, which needs
        // 64 * 48 * 16 = 49152.
        ok = ok && GetU32(f, code) && GetU32(f, w) && GetU32(f, h) && GetU32(f, r.format) &&
             GetU32(f, size) && size < (1u << 28);
        if (ok) {
            r.code = static_cast<PF_Err>(code);
            r.width = static_cast<std::int32_t>(w);
            r.height = static_cast<std::int32_t>(h);
            r.bytes.resize(size);
            // A size of 0 passes as well, since fread then returns 0.
            ok = std::fread(r.bytes.data(), 1, size, f) == size;
        }
        if (ok) renders.push_back(std::move(r));
    }
    std::fclose(f);
    return ok;
}

// Bytes must match exactly, with no tolerance, even for float pixels. Names and changedPixels are
// not compared.
std::string FirstDifference(const SceneRender& a, const SceneRender& b) {
    // Tested first, so two renders that differ in both code and size report "code".
    if (a.code != b.code) return "code";
    if (a.width != b.width || a.height != b.height || a.format != b.format ||
        a.bytes.size() != b.bytes.size()) {
        return "size";
    }
    const std::size_t bpp = a.format == PF_PixelFormat_ARGB128  ? 16
                            : a.format == PF_PixelFormat_ARGB64 ? 8
                                                                : 4;
    for (std::size_t i = 0; i < a.bytes.size(); ++i) {
        if (a.bytes[i] == b.bytes[i]) continue;
        // At 4 bytes per pixel and width 64, a first difference at byte 530 is pixel 132, reported
        // as "4,2".
        const std::size_t pixel = i / bpp;
        // Avoids a division by zero when the width is not positive.
        const std::size_t width = static_cast<std::size_t>(a.width > 0 ? a.width : 1);
        return std::to_string(pixel % width) + "," + std::to_string(pixel / width);
    }
    return "";
}

}  // namespace vantrel::test
