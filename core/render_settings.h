// RenderSettings: every parameter value of one render, converted to the
// units the stages work in, plus the current time.
//
// One record per render call, filled once (InitRenderSettings, then
// ReadRenderSettings from the host's parameter array) and read-only for every
// stage afterwards. Popups are 0-based, sliders floats, checkboxes bools,
// colours ColorRGBA with alpha 1, angles degrees (not wrapped, not radians).
// Nothing is clamped here: each stage clamps what it uses. The record holds
// no pointers and owns nothing, so it can be copied and freed freely.
#pragma once

#include <cstdint>

#include "core/frame_types.h"
#include "host/host_interface.h"

namespace vantrel {

struct RenderSettings {
    float timeSeconds = 0.0f;     // current time, seconds
    std::int32_t frameIndex = 0;  // current time / time step, truncated toward zero
    // Detection
    std::int32_t detectionMode = 0;     // 0..11: Luma Bright .. Edges
    ColorRGBA keyColor{1, 1, 1, 1};     // Color Key target
    float hueCenter = 0.0f;             // degrees
    float hueWidth = 30.0f;             // degrees
    float threshold = 50.0f;            // 0..100
    float softness = 0.0f;              // 0..100
    std::int32_t detectionQuality = 0;  // 0..5: Extreme .. Draft
    float minBlobArea = 16.0f;          // frame pixels
    float maxBlobArea = 0.0f;           // frame pixels; 0 = no limit
    std::int32_t maxBlobCount = 64;     // blobs kept at most
    std::int32_t sortBy = 0;            // 0 Area, 1 Position, 2 Brightness
    bool invertMask = false;
    bool showMask = false;
    bool trackIds = false;
    float jitterSmoothing = 0.0f;  // 0..100
    // Blob Boxes
    bool enableBoxes = true;
    std::int32_t shapeStyle = 0;  // 0..8: Rectangle .. Convex Hull
    ColorRGBA borderColor{1, 1, 1, 1};
    float borderThickness = 2.0f;  // pixels
    float cornerRadius = 8.0f;     // pixels
    float bracketLength = 16.0f;   // pixels
    std::int32_t fillStyle = 0;    // 0 None, 1 Solid, 2 Hatch, 3 Cross-Hatch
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
    std::int32_t markerType = 0;  // 0..4: Dot .. Crosshair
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
    std::int32_t labelFormat = 0;  // 0..5: X0000 Y0000 .. Matrix
    ColorRGBA labelColor{1, 1, 1, 1};
    float fontScale = 100.0f;          // percent
    std::int32_t labelPosition = 0;    // 0..4: Above, Below, Left, Right, Inside
    float labelOffsetX = 0.0f;         // pixels
    float labelOffsetY = 0.0f;         // pixels
    std::int32_t labelBackground = 0;  // 0 None, 1 Solid
    bool leaderLine = false;
    // Connection Lines
    bool enableLines = false;
    std::int32_t topology = 0;  // 0..6: Sequential .. Voronoi
    std::int32_t kNeighbors = 2;
    float maxDistance = 0.0f;  // pixels; 0 = no limit
    ColorRGBA lineColor{1, 1, 1, 1};
    float lineOpacity = 100.0f;  // 0..100
    float lineThickness = 1.0f;  // pixels
    std::int32_t lineStyle = 0;  // 0 Straight, 1 Bezier, 2 Steps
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
    std::int32_t regionFxMode = 0;  // 0..9: Off .. Glitch
    float regionFxAmount = 50.0f;   // 0..100
    std::int32_t applyTo = 0;       // 0 All, 1 Random Subset
    float randomPercent = 50.0f;    // 0..100
    std::int32_t regionFxSeed = 0;
    bool useExactMask = false;
    // Compositing
    std::int32_t renderGraphicsOn = 0;  // 0 Original, 1 Transparent, 2 Solid Color
    ColorRGBA backgroundColor{1, 1, 1, 1};
    float overlayOpacity = 100.0f;   // 0..100
    std::int32_t lineAaQuality = 1;  // registered but never read; always the default
    // Animation
    float antsSpeed = 0.0f;         // pixels per second
    float bracketSpin = 0.0f;       // degrees per second
    std::int32_t scanSweep = 0;     // 0 Off, 1 Horizontal, 2 Vertical
    float sweepSpeed = 1.0f;        // sweeps per second
    float sweepBrightness = 60.0f;  // 0..100
    float labelFlicker = 0.0f;      // 0..100
    bool birthPop = false;
    // HUD Extras
    bool velocityVectors = false;
    float vectorScale = 8.0f;  // 1..50
    bool dataPanel = false;
    std::int32_t panelCorner = 0;  // 0 TL, 1 TR, 2 BL, 3 BR
    ColorRGBA panelColor{1, 1, 1, 1};
    bool areaMeters = false;
};

// Writes every field's default, the two time fields included.
void InitRenderSettings(RenderSettings& settings);

// Starts from the defaults and overwrites each field from its parameter.
// inData may be null (the time fields keep their defaults); params may be
// null and any entry params[i] may be null. Cannot fail.
void ReadRenderSettings(const PF_InData* inData, PF_ParamDef* const* params,
                        RenderSettings& settings);

}  // namespace vantrel
