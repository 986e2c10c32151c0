// RenderSettings: every parameter value of one render, converted to the
// units the stages work in, plus the current time.
//
// One record per render call, filled once (from the host's parameter array
// by the parameter reader, params/read_settings.h) and read-only for every
// stage afterwards. Popups are 0-based values of their enums in
// core/choices.h, sliders floats, checkboxes bools, colours ColorRGBA with
// alpha 1, angles degrees (not wrapped, not radians). Nothing is clamped
// here: each stage clamps what it uses. The record holds no pointers and
// owns nothing, so it can be copied and freed freely. The defaults below are
// the record's own (what a stage sees when a parameter is absent); the
// parameter table holds the defaults a host registers.
#pragma once

#include <cstdint>

#include "core/choices.h"
#include "core/frame_types.h"

namespace vantrel {

struct RenderSettings {
    float timeSeconds = 0.0f;     // current time, seconds
    std::int32_t frameIndex = 0;  // current time / time step, truncated toward zero
    // Detection
    std::int32_t detectionMode = kModeLumaBright;  // DetectionMode
    ColorRGBA keyColor{1, 1, 1, 1};     // Color Key target
    float hueCenter = 0.0f;             // degrees
    float hueWidth = 30.0f;             // degrees
    float threshold = 50.0f;            // 0..100
    float softness = 0.0f;              // 0..100
    std::int32_t detectionQuality = kQualityExtreme;  // DetectionQuality
    float minBlobArea = 16.0f;          // frame pixels
    float maxBlobArea = 0.0f;           // frame pixels; 0 = no limit
    std::int32_t maxBlobCount = 64;     // blobs kept at most
    std::int32_t sortBy = kSortArea;  // SortMode
    bool invertMask = false;
    bool showMask = false;
    bool trackIds = false;
    float jitterSmoothing = 0.0f;  // 0..100
    // Blob Boxes
    bool enableBoxes = true;
    std::int32_t shapeStyle = kShapeRectangle;  // ShapeStyle
    ColorRGBA borderColor{1, 1, 1, 1};
    float borderThickness = 2.0f;  // pixels
    float cornerRadius = 8.0f;     // pixels
    float bracketLength = 16.0f;   // pixels
    std::int32_t fillStyle = kFillNone;  // FillStyle
    ColorRGBA fillColor{1, 1, 1, 1};
    float fillOpacity = 50.0f;  // 0..100
    float hatchSpacing = 6.0f;  // pixels
    float hatchAngle = 45.0f;   // degrees
    float boxPadding = 0.0f;    // pixels
    float boxScale = 100.0f;    // percent
    bool squarify = false;
    float boxOpacity = 100.0f;  // 0..100
    std::int32_t randomSeed = 0;
    // Center Markers
    bool enableMarkers = false;
    std::int32_t markerType = kMarkerDot;  // MarkerType
    ColorRGBA markerColor{1, 1, 1, 1};
    float markerSize = 8.0f;           // pixels
    float markerLineThickness = 2.0f;  // pixels
    // Labels
    bool enableLabels = false;
    bool showId = true;
    bool showCoordinates = true;
    bool showDimensions = false;
    bool showArea = false;
    bool customPrefix = false;
    std::int32_t labelFormat = kLabelFormatPlain;  // LabelFormat
    ColorRGBA labelColor{1, 1, 1, 1};
    float fontScale = 100.0f;          // percent
    std::int32_t labelPosition = kLabelAbove;  // LabelPosition
    float labelOffsetX = 0.0f;         // pixels
    float labelOffsetY = 0.0f;         // pixels
    std::int32_t labelBackground = kLabelBackgroundNone;  // LabelBackground
    bool leaderLine = false;
    // Connection Lines
    bool enableLines = false;
    std::int32_t topology = kTopologySequential;  // Topology
    std::int32_t kNeighbors = 2;
    float maxDistance = 0.0f;  // pixels; 0 = no limit
    ColorRGBA lineColor{1, 1, 1, 1};
    float lineOpacity = 100.0f;  // 0..100
    float lineThickness = 1.0f;  // pixels
    std::int32_t lineStyle = kLineStraight;  // LineStyle
    float curvature = 0.0f;      // -100..100
    bool dashed = false;
    float dashLength = 6.0f;  // pixels
    float gapLength = 4.0f;   // pixels
    bool distanceLabels = false;
    bool enableArrows = false;
    float arrowSize = 8.0f;      // pixels
    float arrowAngle = 30.0f;    // degrees
    float arrowPosition = 1.0f;  // 0..1 along the line
    bool arrowFilled = true;
    // Region FX
    std::int32_t regionFxMode = kRegionOff;  // RegionFxMode
    float regionFxAmount = 50.0f;   // 0..100
    std::int32_t applyTo = kApplyToAll;  // ApplyTo
    float randomPercent = 50.0f;    // 0..100
    std::int32_t regionFxSeed = 0;
    bool useExactMask = false;
    // Compositing
    std::int32_t renderGraphicsOn = kGraphicsOnOriginal;  // RenderGraphicsOn
    ColorRGBA backgroundColor{1, 1, 1, 1};
    float overlayOpacity = 100.0f;   // 0..100
    std::int32_t lineAaQuality = kLineAaGood;  // LineAaQuality; registered, never read
    // Animation
    float antsSpeed = 0.0f;         // pixels per second
    float bracketSpin = 0.0f;       // degrees per second
    std::int32_t scanSweep = kSweepOff;  // ScanSweep
    float sweepSpeed = 1.0f;        // sweeps per second
    float sweepBrightness = 60.0f;  // 0..100
    float labelFlicker = 0.0f;      // 0..100
    bool birthPop = false;
    // HUD Extras
    bool velocityVectors = false;
    float vectorScale = 8.0f;  // 1..50
    bool dataPanel = false;
    std::int32_t panelCorner = kPanelTopLeft;  // PanelCorner
    ColorRGBA panelColor{1, 1, 1, 1};
    bool areaMeters = false;
    // Tracking
    std::int32_t trackMode = kTrackFrameToFrame;  // TrackMode
    float maxMove = 10.0f;                        // percent of the frame diagonal per frame step
    std::int32_t lostFrames = 10;                 // frames a lost track is kept
    std::int32_t confirmFrames = 1;               // frames in a row before a track is shown
    std::int32_t prediction = kPredictionConstantVelocity;  // Prediction
    // Trails
    bool enableTrails = false;
    std::int32_t trailLength = 20;  // frames of history behind the current one
    std::int32_t trailEvery = 1;    // keep every Nth frame's point
    float trailFade = 100.0f;       // 0..100: opacity lost from head to tail
    float trailFadeCurve = 1.0f;    // exponent of the fade along the trail
    std::int32_t trailSmoothing = kTrailSmoothingCatmullRom;  // TrailSmoothing
    float trailThickness = 2.0f;    // pixels
    ColorRGBA trailColor{1, 1, 1, 1};
    // Track Looks
    std::int32_t fadeIn = 0;   // frames a confirmed track's graphics take to appear
    std::int32_t fadeOut = 0;  // frames a lost track's graphics take to vanish
    std::int32_t colorByTrack = kColorByTrackOff;  // ColorByTrack
    std::int32_t trackPalette = kPaletteVivid;     // TrackPalette
    // Layout
    bool avoidOverlaps = false;
    bool labelOutline = false;
    std::int32_t hudScale = kHudScalePixels;  // HudScale
    // Blob Filters
    bool ignoreEdgeBlobs = false;
    std::int32_t areaUnits = kAreaUnitsPixels;  // AreaUnits
    float minCircularity = 0.0f;  // 0..1; 0 = no limit
    float maxElongation = 0.0f;   // ratio of the principal axes; 0 = no limit
    float minFill = 0.0f;         // 0..100: area / box area
    float mergeDistance = 0.0f;   // frame pixels (or percent of the diagonal); 0 = off
    float hysteresis = 0.0f;      // 0..100: how far below Threshold a cell may join; 0 = off
    float roiLeft = 0.0f;         // percent of the frame width
    float roiTop = 0.0f;          // percent of the frame height
    float roiRight = 100.0f;      // percent of the frame width
    float roiBottom = 100.0f;     // percent of the frame height
    std::int32_t centroid = kCentroidCells;     // CentroidMode
    std::int32_t markerAt = kMarkerAtCentroid;  // MarkerAt
    // Background
    std::int32_t backgroundLearn = 50;  // frames the learned background averages over
    // Background Model
    std::int32_t backgroundModel = kModelLumaAverage;  // BackgroundModelKind
    bool selectiveUpdate = false;   // cells under confirmed tracks are not learnt
    bool gainCompensation = false;  // the model is scaled by the frame's global gain first
    bool ghostRemoval = false;      // still foreground cells no older track covers are absorbed
    std::int32_t ghostFrames = 5;   // frames a cell stays still before Ghost Removal absorbs it
    // Track Rules
    bool honestCoasting = false;     // lost tracks slow, keep to their speed and the frame
    float appearanceWeight = 0.0f;   // 0..100: percent of the gate a full mismatch costs
    float edgeBlobMaxArea = 100.0f;  // percent of the frame area: Ignore Edge Blobs drops
                                     // edge blobs below it; 100 = every edge blob
    bool splitMergedBlobs = false;   // split a blob confirmed tracks predict into
    std::int32_t motionFrameGap = 1;  // frames back Motion compares with (1..15)
    // Detection Rules
    float busyCover = 100.0f;         // percent of the frame a mask may cover before the
                                      // frame is busy; 100 = no frame is
    float busyMergeDistance = 0.0f;   // Merge When Busy: Merge Distance of busy frames
    bool motionColour = false;        // Motion measures the largest channel change, not luma
    // Derived by the parameter reader, not a parameter: frame pixels per
    // design pixel, for the stages' fixed sizes that are no control (label
    // gap, panel margins, head sizes, dash patterns, ...). Exactly 1 with
    // HUD Scale "Pixels"; with "Relative to 1080p" frame height / 1080 times
    // the preview's downsample factor, the factor every pixel-sized control
    // is read with.
    float sizeFactor = 1.0f;
};

// Writes every field's default, the two time fields included.
inline void InitRenderSettings(RenderSettings& settings) {
    settings = RenderSettings{};
}

}  // namespace vantrel
