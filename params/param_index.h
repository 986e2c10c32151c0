// Names of positions in the host's parameter array, for code that addresses
// one parameter (tests, the layer checkouts, the frei0r adapter).
//
// Index 0 is the input layer the host supplies; the rest are the effect's
// own entries in registration order. Each name is found in the parameter
// table by the settings field its row reads (or by its group's name), so a
// name always points at its row. A control that no code addresses by
// position needs no name here.
#pragma once

#include "params/param_table.h"

namespace vantrel {

enum ParamIndex : int {
    kParamInputLayer = 0,
    // Detection
    kParamDetectionGroupStart = GroupRowIndex("Detection", ParamKind::kGroupStart),
    kParamDetectionMode = ParamIndexOf(&RenderSettings::detectionMode),
    kParamKeyColor = ParamIndexOf(&RenderSettings::keyColor),
    kParamHueCenter = ParamIndexOf(&RenderSettings::hueCenter),
    kParamHueWidth = ParamIndexOf(&RenderSettings::hueWidth),
    kParamThreshold = ParamIndexOf(&RenderSettings::threshold),
    kParamSoftness = ParamIndexOf(&RenderSettings::softness),
    kParamDetectionQuality = ParamIndexOf(&RenderSettings::detectionQuality),
    kParamMinBlobArea = ParamIndexOf(&RenderSettings::minBlobArea),
    kParamMaxBlobArea = ParamIndexOf(&RenderSettings::maxBlobArea),
    kParamMaxBlobCount = ParamIndexOf(&RenderSettings::maxBlobCount),
    kParamSortBy = ParamIndexOf(&RenderSettings::sortBy),
    kParamInvertMask = ParamIndexOf(&RenderSettings::invertMask),
    kParamShowMask = ParamIndexOf(&RenderSettings::showMask),
    kParamTrackIds = ParamIndexOf(&RenderSettings::trackIds),
    kParamJitterSmoothing = ParamIndexOf(&RenderSettings::jitterSmoothing),
    kParamDetectionGroupEnd = GroupRowIndex("Detection", ParamKind::kGroupEnd),
    // Blob Boxes
    kParamBoxesGroupStart = GroupRowIndex("Blob Boxes", ParamKind::kGroupStart),
    kParamEnableBoxes = ParamIndexOf(&RenderSettings::enableBoxes),
    kParamShapeStyle = ParamIndexOf(&RenderSettings::shapeStyle),
    kParamBorderColor = ParamIndexOf(&RenderSettings::borderColor),
    kParamBorderThickness = ParamIndexOf(&RenderSettings::borderThickness),
    kParamCornerRadius = ParamIndexOf(&RenderSettings::cornerRadius),
    kParamBracketLength = ParamIndexOf(&RenderSettings::bracketLength),
    kParamFillStyle = ParamIndexOf(&RenderSettings::fillStyle),
    kParamFillColor = ParamIndexOf(&RenderSettings::fillColor),
    kParamFillOpacity = ParamIndexOf(&RenderSettings::fillOpacity),
    kParamHatchSpacing = ParamIndexOf(&RenderSettings::hatchSpacing),
    kParamHatchAngle = ParamIndexOf(&RenderSettings::hatchAngle),
    kParamBoxPadding = ParamIndexOf(&RenderSettings::boxPadding),
    kParamBoxScale = ParamIndexOf(&RenderSettings::boxScale),
    kParamSquarify = ParamIndexOf(&RenderSettings::squarify),
    kParamBoxOpacity = ParamIndexOf(&RenderSettings::boxOpacity),
    kParamRandomSeed = ParamIndexOf(&RenderSettings::randomSeed),
    kParamBoxesGroupEnd = GroupRowIndex("Blob Boxes", ParamKind::kGroupEnd),
    // Center Markers
    kParamMarkersGroupStart = GroupRowIndex("Center Markers", ParamKind::kGroupStart),
    kParamEnableMarkers = ParamIndexOf(&RenderSettings::enableMarkers),
    kParamMarkerType = ParamIndexOf(&RenderSettings::markerType),
    kParamMarkerColor = ParamIndexOf(&RenderSettings::markerColor),
    kParamMarkerSize = ParamIndexOf(&RenderSettings::markerSize),
    kParamMarkerLineThickness = ParamIndexOf(&RenderSettings::markerLineThickness),
    kParamMarkersGroupEnd = GroupRowIndex("Center Markers", ParamKind::kGroupEnd),
    // Labels
    kParamLabelsGroupStart = GroupRowIndex("Labels", ParamKind::kGroupStart),
    kParamEnableLabels = ParamIndexOf(&RenderSettings::enableLabels),
    kParamShowId = ParamIndexOf(&RenderSettings::showId),
    kParamShowCoordinates = ParamIndexOf(&RenderSettings::showCoordinates),
    kParamShowDimensions = ParamIndexOf(&RenderSettings::showDimensions),
    kParamShowArea = ParamIndexOf(&RenderSettings::showArea),
    kParamCustomPrefix = ParamIndexOf(&RenderSettings::customPrefix),
    kParamLabelFormat = ParamIndexOf(&RenderSettings::labelFormat),
    kParamLabelColor = ParamIndexOf(&RenderSettings::labelColor),
    kParamFontScale = ParamIndexOf(&RenderSettings::fontScale),
    kParamLabelPosition = ParamIndexOf(&RenderSettings::labelPosition),
    kParamLabelOffsetX = ParamIndexOf(&RenderSettings::labelOffsetX),
    kParamLabelOffsetY = ParamIndexOf(&RenderSettings::labelOffsetY),
    kParamLabelBackground = ParamIndexOf(&RenderSettings::labelBackground),
    kParamLeaderLine = ParamIndexOf(&RenderSettings::leaderLine),
    kParamLabelsGroupEnd = GroupRowIndex("Labels", ParamKind::kGroupEnd),
    // Connection Lines
    kParamLinesGroupStart = GroupRowIndex("Connection Lines", ParamKind::kGroupStart),
    kParamEnableLines = ParamIndexOf(&RenderSettings::enableLines),
    kParamTopology = ParamIndexOf(&RenderSettings::topology),
    kParamKNeighbors = ParamIndexOf(&RenderSettings::kNeighbors),
    kParamMaxDistance = ParamIndexOf(&RenderSettings::maxDistance),
    kParamLineColor = ParamIndexOf(&RenderSettings::lineColor),
    kParamLineOpacity = ParamIndexOf(&RenderSettings::lineOpacity),
    kParamLineThickness = ParamIndexOf(&RenderSettings::lineThickness),
    kParamLineStyle = ParamIndexOf(&RenderSettings::lineStyle),
    kParamCurvature = ParamIndexOf(&RenderSettings::curvature),
    kParamDashed = ParamIndexOf(&RenderSettings::dashed),
    kParamDashLength = ParamIndexOf(&RenderSettings::dashLength),
    kParamGapLength = ParamIndexOf(&RenderSettings::gapLength),
    kParamDistanceLabels = ParamIndexOf(&RenderSettings::distanceLabels),
    kParamEnableArrows = ParamIndexOf(&RenderSettings::enableArrows),
    kParamArrowSize = ParamIndexOf(&RenderSettings::arrowSize),
    kParamArrowAngle = ParamIndexOf(&RenderSettings::arrowAngle),
    kParamArrowPosition = ParamIndexOf(&RenderSettings::arrowPosition),
    kParamArrowFilled = ParamIndexOf(&RenderSettings::arrowFilled),
    kParamLinesGroupEnd = GroupRowIndex("Connection Lines", ParamKind::kGroupEnd),
    // Region FX
    kParamRegionFxGroupStart = GroupRowIndex("Region FX", ParamKind::kGroupStart),
    kParamRegionFxMode = ParamIndexOf(&RenderSettings::regionFxMode),
    kParamRegionFxAmount = ParamIndexOf(&RenderSettings::regionFxAmount),
    kParamApplyTo = ParamIndexOf(&RenderSettings::applyTo),
    kParamRandomPercent = ParamIndexOf(&RenderSettings::randomPercent),
    kParamRegionFxSeed = ParamIndexOf(&RenderSettings::regionFxSeed),
    kParamUseExactMask = ParamIndexOf(&RenderSettings::useExactMask),
    kParamRegionFxGroupEnd = GroupRowIndex("Region FX", ParamKind::kGroupEnd),
    // Compositing
    kParamCompositingGroupStart = GroupRowIndex("Compositing", ParamKind::kGroupStart),
    kParamRenderGraphicsOn = ParamIndexOf(&RenderSettings::renderGraphicsOn),
    kParamBackgroundColor = ParamIndexOf(&RenderSettings::backgroundColor),
    kParamOverlayOpacity = ParamIndexOf(&RenderSettings::overlayOpacity),
    kParamLineAaQuality = ParamIndexOf(&RenderSettings::lineAaQuality),
    kParamCompositingGroupEnd = GroupRowIndex("Compositing", ParamKind::kGroupEnd),
    // Animation
    kParamAnimationGroupStart = GroupRowIndex("Animation", ParamKind::kGroupStart),
    kParamAntsSpeed = ParamIndexOf(&RenderSettings::antsSpeed),
    kParamBracketSpin = ParamIndexOf(&RenderSettings::bracketSpin),
    kParamScanSweep = ParamIndexOf(&RenderSettings::scanSweep),
    kParamSweepSpeed = ParamIndexOf(&RenderSettings::sweepSpeed),
    kParamSweepBrightness = ParamIndexOf(&RenderSettings::sweepBrightness),
    kParamLabelFlicker = ParamIndexOf(&RenderSettings::labelFlicker),
    kParamBirthPop = ParamIndexOf(&RenderSettings::birthPop),
    kParamAnimationGroupEnd = GroupRowIndex("Animation", ParamKind::kGroupEnd),
    // HUD Extras
    kParamHudGroupStart = GroupRowIndex("HUD Extras", ParamKind::kGroupStart),
    kParamVelocityVectors = ParamIndexOf(&RenderSettings::velocityVectors),
    kParamVectorScale = ParamIndexOf(&RenderSettings::vectorScale),
    kParamDataPanel = ParamIndexOf(&RenderSettings::dataPanel),
    kParamPanelCorner = ParamIndexOf(&RenderSettings::panelCorner),
    kParamPanelColor = ParamIndexOf(&RenderSettings::panelColor),
    kParamAreaMeters = ParamIndexOf(&RenderSettings::areaMeters),
    kParamHudGroupEnd = GroupRowIndex("HUD Extras", ParamKind::kGroupEnd),
    // Tracking
    kParamTrackingGroupStart = GroupRowIndex("Tracking", ParamKind::kGroupStart),
    kParamTrackMode = ParamIndexOf(&RenderSettings::trackMode),
    kParamMaxMove = ParamIndexOf(&RenderSettings::maxMove),
    kParamLostFrames = ParamIndexOf(&RenderSettings::lostFrames),
    kParamConfirmFrames = ParamIndexOf(&RenderSettings::confirmFrames),
    kParamPrediction = ParamIndexOf(&RenderSettings::prediction),
    kParamTrackingGroupEnd = GroupRowIndex("Tracking", ParamKind::kGroupEnd),
    // Layout
    kParamHudScale = ParamIndexOf(&RenderSettings::hudScale),
};

}  // namespace vantrel
