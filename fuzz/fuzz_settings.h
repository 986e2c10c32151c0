// Fills every field of RenderSettings from fuzzer bytes.
#pragma once

#include "core/render_settings.h"
#include "fuzz/fuzz_input.h"

namespace vantrel::fuzz {

inline void FuzzColor(FuzzInput& in, ColorRGBA& c) {
    c.r = in.Float();
    c.g = in.Float();
    c.b = in.Float();
    c.a = in.Float();
}

inline void FuzzRenderSettings(FuzzInput& in, RenderSettings& s) {
    s.timeSeconds = in.Float();
    s.frameIndex = in.Int();
    s.detectionMode = in.Int();
    FuzzColor(in, s.keyColor);
    s.hueCenter = in.Float();
    s.hueWidth = in.Float();
    s.threshold = in.Float();
    s.softness = in.Float();
    s.detectionQuality = in.Int();
    s.minBlobArea = in.Float();
    s.maxBlobArea = in.Float();
    s.maxBlobCount = in.Int();
    s.sortBy = in.Int();
    s.invertMask = in.Bool();
    s.showMask = (in.Byte() & 15) == 0;  // rarely: it hides every other stage
    s.trackIds = in.Bool();
    s.jitterSmoothing = in.Float();
    s.enableBoxes = in.Bool();
    s.shapeStyle = in.Int();
    FuzzColor(in, s.borderColor);
    s.borderThickness = in.Float();
    s.cornerRadius = in.Float();
    s.bracketLength = in.Float();
    s.fillStyle = in.Int();
    FuzzColor(in, s.fillColor);
    s.fillOpacity = in.Float();
    s.hatchSpacing = in.Float();
    s.hatchAngle = in.Float();
    s.boxPadding = in.Float();
    s.boxScale = in.Float();
    s.squarify = in.Bool();
    s.boxOpacity = in.Float();
    s.randomSeed = in.Int();
    s.enableMarkers = in.Bool();
    s.markerType = in.Int();
    FuzzColor(in, s.markerColor);
    s.markerSize = in.Float();
    s.markerLineThickness = in.Float();
    s.enableLabels = in.Bool();
    s.showId = in.Bool();
    s.showCoordinates = in.Bool();
    s.showDimensions = in.Bool();
    s.showArea = in.Bool();
    s.customPrefix = in.Bool();
    s.labelFormat = in.Int();
    FuzzColor(in, s.labelColor);
    s.fontScale = in.Float();
    s.labelPosition = in.Int();
    s.labelOffsetX = in.Float();
    s.labelOffsetY = in.Float();
    s.labelBackground = in.Int();
    s.leaderLine = in.Bool();
    s.enableLines = in.Bool();
    s.topology = in.Int();
    s.kNeighbors = in.Int();
    s.maxDistance = in.Float();
    FuzzColor(in, s.lineColor);
    s.lineOpacity = in.Float();
    s.lineThickness = in.Float();
    s.lineStyle = in.Int();
    s.curvature = in.Float();
    s.dashed = in.Bool();
    s.dashLength = in.Float();
    s.gapLength = in.Float();
    s.distanceLabels = in.Bool();
    s.enableArrows = in.Bool();
    s.arrowSize = in.Float();
    s.arrowAngle = in.Float();
    s.arrowPosition = in.Float();
    s.arrowFilled = in.Bool();
    s.regionFxMode = in.Int();
    s.regionFxAmount = in.Float();
    s.applyTo = in.Int();
    s.randomPercent = in.Float();
    s.regionFxSeed = in.Int();
    s.useExactMask = in.Bool();
    s.renderGraphicsOn = in.Int();
    FuzzColor(in, s.backgroundColor);
    s.overlayOpacity = in.Float();
    s.lineAaQuality = in.Int();
    s.antsSpeed = in.Float();
    s.bracketSpin = in.Float();
    s.scanSweep = in.Int();
    s.sweepSpeed = in.Float();
    s.sweepBrightness = in.Float();
    s.labelFlicker = in.Float();
    s.birthPop = in.Bool();
    s.velocityVectors = in.Bool();
    s.vectorScale = in.Float();
    s.dataPanel = in.Bool();
    s.panelCorner = in.Int();
    FuzzColor(in, s.panelColor);
    s.areaMeters = in.Bool();
}

}  // namespace vantrel::fuzz
