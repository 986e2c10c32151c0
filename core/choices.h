// The choices of every popup control: one enum per popup, the only place a
// choice value is defined, and beside each enum the text the host shows for
// each of its values.
//
// RenderSettings keeps popups as 0-based std::int32_t (a host or a fuzzer may
// hand any number; each stage clamps what it reads), so the enums are plain
// enums over std::int32_t that compare with those fields directly. A choice
// list names its values in order: entry i is the choice of value i, which
// the parameter table checks at compile time, together with the count it
// registers. Appending a choice means one enumerator and one list entry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>

namespace vantrel {

// One choice of a popup: its 0-based value and its display text (no '|').
struct ChoiceText {
    std::int32_t value = 0;
    const char* text = "";
};

// ---------------------------------------------------------------- Detection

enum DetectionMode : std::int32_t {
    kModeLumaBright = 0,
    kModeLumaDark = 1,
    kModeColorKey = 2,
    kModeAlpha = 3,
    kModeMotion = 4,  // difference to the previous frame
    kModeRed = 5,
    kModeGreen = 6,
    kModeBlue = 7,
    kModeSaturationHigh = 8,
    kModeSaturationLow = 9,
    kModeHueRange = 10,
    kModeEdges = 11,
    kModeBackground = 12,  // difference to a learned background or a clean plate
};
inline constexpr ChoiceText kDetectionModeChoices[] = {
    {kModeLumaBright, "Luma Bright"},
    {kModeLumaDark, "Luma Dark"},
    {kModeColorKey, "Color Key"},
    {kModeAlpha, "Alpha"},
    {kModeMotion, "Motion"},
    {kModeRed, "Red"},
    {kModeGreen, "Green"},
    {kModeBlue, "Blue"},
    {kModeSaturationHigh, "Saturation High"},
    {kModeSaturationLow, "Saturation Low"},
    {kModeHueRange, "Hue Range"},
    {kModeEdges, "Edges"},
    {kModeBackground, "Background"},
};
inline constexpr std::int32_t kDetectionModeCount =
    static_cast<std::int32_t>(std::size(kDetectionModeChoices));

// Detection grid resolution: frame pixels per cell edge 1, 2, 3, 4, 6, 8.
enum DetectionQuality : std::int32_t {
    kQualityExtreme = 0,
    kQualityHigh = 1,
    kQualityStandard = 2,
    kQualityMedium = 3,
    kQualityLow = 4,
    kQualityDraft = 5,
};
inline constexpr ChoiceText kDetectionQualityChoices[] = {
    {kQualityExtreme, "Extreme"}, {kQualityHigh, "High"}, {kQualityStandard, "Standard"},
    {kQualityMedium, "Medium"},   {kQualityLow, "Low"},   {kQualityDraft, "Draft"},
};

enum SortMode : std::int32_t { kSortArea = 0, kSortPosition = 1, kSortBrightness = 2 };
inline constexpr ChoiceText kSortByChoices[] = {
    {kSortArea, "Area"},
    {kSortPosition, "Position"},
    {kSortBrightness, "Brightness"},
};

// ---------------------------------------------------------------- Blob Boxes

// Rectangle .. Underline are box shapes; Contour and Convex Hull are outlines.
enum ShapeStyle : std::int32_t {
    kShapeRectangle = 0,
    kShapeRounded = 1,
    kShapeBrackets = 2,
    kShapeCropMarks = 3,
    kShapeEllipse = 4,
    kShapeHexagon = 5,
    kShapeUnderline = 6,
    kShapeContour = 7,
    kShapeConvexHull = 8,
};
inline constexpr ChoiceText kShapeStyleChoices[] = {
    {kShapeRectangle, "Rectangle"},  {kShapeRounded, "Rounded"}, {kShapeBrackets, "Brackets"},
    {kShapeCropMarks, "Crop Marks"}, {kShapeEllipse, "Ellipse"}, {kShapeHexagon, "Hexagon"},
    {kShapeUnderline, "Underline"},  {kShapeContour, "Contour"}, {kShapeConvexHull, "Convex Hull"},
};

enum FillStyle : std::int32_t {
    kFillNone = 0,
    kFillSolid = 1,
    kFillHatch = 2,
    kFillCrossHatch = 3
};
inline constexpr ChoiceText kFillStyleChoices[] = {
    {kFillNone, "None"},
    {kFillSolid, "Solid"},
    {kFillHatch, "Hatch"},
    {kFillCrossHatch, "Cross-Hatch"},
};

// ---------------------------------------------------------------- Center Markers

enum MarkerType : std::int32_t {
    kMarkerDot = 0,
    kMarkerPlus = 1,
    kMarkerCross = 2,
    kMarkerRing = 3,
    kMarkerCrosshair = 4,
};
inline constexpr ChoiceText kMarkerTypeChoices[] = {
    {kMarkerDot, "Dot"},   {kMarkerPlus, "Plus"},           {kMarkerCross, "Cross"},
    {kMarkerRing, "Ring"}, {kMarkerCrosshair, "Crosshair"},
};

// ---------------------------------------------------------------- Labels

enum LabelFormat : std::int32_t {
    kLabelFormatPlain = 0,    // "X0000 Y0000"
    kLabelFormatComma = 1,    // "X000, Y000"
    kLabelFormatParens = 2,   // "(X, Y)"
    kLabelFormatHex = 3,      // hexadecimal coordinates
    kLabelFormatPercent = 4,  // coordinates in percent of the frame
    kLabelFormatMatrix = 5,   // Plain plus two digit rows
};
inline constexpr ChoiceText kLabelFormatChoices[] = {
    {kLabelFormatPlain, "X0000 Y0000"}, {kLabelFormatComma, "X000, Y000"},
    {kLabelFormatParens, "(X, Y)"},     {kLabelFormatHex, "Hex"},
    {kLabelFormatPercent, "Percent"},   {kLabelFormatMatrix, "Matrix"},
};

// Below Above acts as Above, past Inside as Inside.
enum LabelPosition : std::int32_t {
    kLabelAbove = 0,
    kLabelBelow = 1,
    kLabelLeft = 2,
    kLabelRight = 3,
    kLabelInside = 4,
};
inline constexpr ChoiceText kLabelPositionChoices[] = {
    {kLabelAbove, "Above"}, {kLabelBelow, "Below"},   {kLabelLeft, "Left"},
    {kLabelRight, "Right"}, {kLabelInside, "Inside"},
};

enum LabelBackground : std::int32_t { kLabelBackgroundNone = 0, kLabelBackgroundSolid = 1 };
inline constexpr ChoiceText kLabelBackgroundChoices[] = {
    {kLabelBackgroundNone, "None"},
    {kLabelBackgroundSolid, "Solid"},
};

// ---------------------------------------------------------------- Connection Lines

// Below Sequential acts as Sequential, past Voronoi as Voronoi.
enum Topology : std::int32_t {
    kTopologySequential = 0,
    kTopologyStar = 1,
    kTopologyFullMesh = 2,
    kTopologyMst = 3,
    kTopologyNearestK = 4,
    kTopologyDelaunay = 5,
    kTopologyVoronoi = 6,
};
inline constexpr ChoiceText kTopologyChoices[] = {
    {kTopologySequential, "Sequential"}, {kTopologyStar, "Star"},
    {kTopologyFullMesh, "Full Mesh"},    {kTopologyMst, "MST"},
    {kTopologyNearestK, "Nearest-K"},    {kTopologyDelaunay, "Delaunay"},
    {kTopologyVoronoi, "Voronoi"},
};

// Below Straight acts as Straight, past Steps as Steps.
enum LineStyle : std::int32_t { kLineStraight = 0, kLineBezier = 1, kLineSteps = 2 };
inline constexpr ChoiceText kLineStyleChoices[] = {
    {kLineStraight, "Straight"},
    {kLineBezier, "Bezier"},
    {kLineSteps, "Steps"},
};

// ---------------------------------------------------------------- Region FX

// Values past Glitch act as Glitch.
enum RegionFxMode : std::int32_t {
    kRegionOff = 0,
    kRegionInvert = 1,
    kRegionHueRotate = 2,
    kRegionPosterize = 3,
    kRegionBlur = 4,
    kRegionMosaic = 5,
    kRegionBlockShuffle = 6,
    kRegionDiagonalHatch = 7,
    kRegionTimeShift = 8,  // reads a frame from further back in time
    kRegionGlitch = 9,
};
inline constexpr ChoiceText kRegionFxModeChoices[] = {
    {kRegionOff, "Off"},
    {kRegionInvert, "Invert"},
    {kRegionHueRotate, "Hue Rotate"},
    {kRegionPosterize, "Posterize"},
    {kRegionBlur, "Blur"},
    {kRegionMosaic, "Mosaic"},
    {kRegionBlockShuffle, "Block Shuffle"},
    {kRegionDiagonalHatch, "Diagonal Hatch"},
    {kRegionTimeShift, "Time Shift"},
    {kRegionGlitch, "Glitch"},
};

enum ApplyTo : std::int32_t { kApplyToAll = 0, kApplyToRandomSubset = 1 };
inline constexpr ChoiceText kApplyToChoices[] = {
    {kApplyToAll, "All"},
    {kApplyToRandomSubset, "Random Subset"},
};

// ---------------------------------------------------------------- Compositing

enum RenderGraphicsOn : std::int32_t {
    kGraphicsOnOriginal = 0,
    kGraphicsOnTransparent = 1,
    kGraphicsOnSolidColor = 2,
};
inline constexpr ChoiceText kRenderGraphicsOnChoices[] = {
    {kGraphicsOnOriginal, "Original"},
    {kGraphicsOnTransparent, "Transparent"},
    {kGraphicsOnSolidColor, "Solid Color"},
};

// Registered for saved projects; no stage reads it.
enum LineAaQuality : std::int32_t { kLineAaDraft = 0, kLineAaGood = 1, kLineAaBest = 2 };
inline constexpr ChoiceText kLineAaQualityChoices[] = {
    {kLineAaDraft, "Draft"},
    {kLineAaGood, "Good"},
    {kLineAaBest, "Best"},
};

// ---------------------------------------------------------------- Animation

enum ScanSweep : std::int32_t { kSweepOff = 0, kSweepHorizontal = 1, kSweepVertical = 2 };
inline constexpr ChoiceText kScanSweepChoices[] = {
    {kSweepOff, "Off"},
    {kSweepHorizontal, "Horizontal"},
    {kSweepVertical, "Vertical"},
};

// ---------------------------------------------------------------- HUD Extras

enum PanelCorner : std::int32_t {
    kPanelTopLeft = 0,
    kPanelTopRight = 1,
    kPanelBottomLeft = 2,
    kPanelBottomRight = 3,
};
inline constexpr ChoiceText kPanelCornerChoices[] = {
    {kPanelTopLeft, "TL"},
    {kPanelTopRight, "TR"},
    {kPanelBottomLeft, "BL"},
    {kPanelBottomRight, "BR"},
};

// ---------------------------------------------------------------- Tracking

// Frame To Frame links each frame to a fresh detection of the one before
// it; Persistent keeps identities for the whole clip (detect/persistent_tracks.h).
enum TrackMode : std::int32_t { kTrackFrameToFrame = 0, kTrackPersistent = 1 };
inline constexpr ChoiceText kTrackModeChoices[] = {
    {kTrackFrameToFrame, "Frame To Frame"},
    {kTrackPersistent, "Persistent"},
};

enum Prediction : std::int32_t { kPredictionOff = 0, kPredictionConstantVelocity = 1 };
inline constexpr ChoiceText kPredictionChoices[] = {
    {kPredictionOff, "Off"},
    {kPredictionConstantVelocity, "Constant Velocity"},
};

// ---------------------------------------------------------------- Trails

// How a trail runs between its kept points: straight segments, or a
// Catmull-Rom curve through them.
enum TrailSmoothing : std::int32_t { kTrailSmoothingOff = 0, kTrailSmoothingCatmullRom = 1 };
inline constexpr ChoiceText kTrailSmoothingChoices[] = {
    {kTrailSmoothingOff, "Off"},
    {kTrailSmoothingCatmullRom, "Catmull-Rom"},
};

// ---------------------------------------------------------------- Track Looks

// Where a tracked blob's colours come from: the controls' own colours, a
// palette entry chosen by the track id, or a hue hashed from the id and the
// Random Seed.
enum ColorByTrack : std::int32_t {
    kColorByTrackOff = 0,
    kColorByTrackPalette = 1,
    kColorByTrackHash = 2,
};
inline constexpr ChoiceText kColorByTrackChoices[] = {
    {kColorByTrackOff, "Off"},
    {kColorByTrackPalette, "Palette"},
    {kColorByTrackHash, "Hash"},
};

// The built-in palettes of Color By Track (raster/track_colors.h).
enum TrackPalette : std::int32_t {
    kPaletteVivid = 0,
    kPaletteNeon = 1,
    kPalettePastel = 2,
    kPaletteThermal = 3,
    kPaletteMonoCyan = 4,
};
inline constexpr ChoiceText kTrackPaletteChoices[] = {
    {kPaletteVivid, "Vivid"},     {kPaletteNeon, "Neon"},           {kPalettePastel, "Pastel"},
    {kPaletteThermal, "Thermal"}, {kPaletteMonoCyan, "Mono Cyan"},
};

// ---------------------------------------------------------------- Layout

// What a pixel-sized control counts: frame pixels, or pixels of a 1080-row
// frame (scaled by the frame height / 1080).
enum HudScale : std::int32_t { kHudScalePixels = 0, kHudScaleRelative1080p = 1 };
inline constexpr ChoiceText kHudScaleChoices[] = {
    {kHudScalePixels, "Pixels"},
    {kHudScaleRelative1080p, "Relative to 1080p"},
};

// ---------------------------------------------------------------- Blob Filters

// What Min Blob Area, Max Blob Area and Merge Distance count: frame pixels
// (square pixels for the areas), or percent of the frame (its area for the
// areas, its diagonal for the distance).
enum AreaUnits : std::int32_t { kAreaUnitsPixels = 0, kAreaUnitsPercent = 1 };
inline constexpr ChoiceText kAreaUnitsChoices[] = {
    {kAreaUnitsPixels, "Pixels"},
    {kAreaUnitsPercent, "Percent of Frame"},
};

// Where a blob's centroid comes from: the mean of its cells' centres, or
// that mean weighted by each cell's detection value.
enum CentroidMode : std::int32_t { kCentroidCells = 0, kCentroidWeighted = 1 };
inline constexpr ChoiceText kCentroidChoices[] = {
    {kCentroidCells, "Cells"},
    {kCentroidWeighted, "Weighted"},
};

// Where the centre marker sits: on the centroid, on the box centre, or on
// the blob's own cell nearest the centroid (for concave and merged blobs).
enum MarkerAt : std::int32_t { kMarkerAtCentroid = 0, kMarkerAtBoxCenter = 1, kMarkerAtInsideMask = 2 };
inline constexpr ChoiceText kMarkerAtChoices[] = {
    {kMarkerAtCentroid, "Centroid"},
    {kMarkerAtBoxCenter, "Box Center"},
    {kMarkerAtInsideMask, "Inside Mask"},
};

// ---------------------------------------------------------------- Background Model

// What the learnt background of Detection Mode Background keeps per cell:
// a running average of luma, or a running mean and variance of each of red,
// green and blue (detected by a variance-normalised colour distance).
enum BackgroundModelKind : std::int32_t { kModelLumaAverage = 0, kModelColourStatistics = 1 };
inline constexpr ChoiceText kBackgroundModelChoices[] = {
    {kModelLumaAverage, "Luma Average"},
    {kModelColourStatistics, "Colour Statistics"},
};

}  // namespace vantrel
