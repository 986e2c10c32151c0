#include "core/render_settings.h"

#include "core/param_index.h"

namespace vantrel {

void InitRenderSettings(RenderSettings& settings) {
    settings = RenderSettings{};
}

namespace {

// One reader per conversion kind. Each leaves the field alone when the
// array or its entry is absent.

const PF_ParamDef* Entry(PF_ParamDef* const* params, ParamIndex index) {
    return params != nullptr ? params[index] : nullptr;
}

// PO: the host's 1-based popup value minus 1.
void ReadPopup(PF_ParamDef* const* params, ParamIndex index, std::int32_t& field) {
    if (const PF_ParamDef* p = Entry(params, index)) field = p->u.pd.value - 1;
}

// FS: the slider's double narrowed to float.
void ReadFloatSlider(PF_ParamDef* const* params, ParamIndex index, float& field) {
    if (const PF_ParamDef* p = Entry(params, index)) field = static_cast<float>(p->u.fs_d.value);
}

// IS: the integer slider's value as is.
void ReadIntSlider(PF_ParamDef* const* params, ParamIndex index, std::int32_t& field) {
    if (const PF_ParamDef* p = Entry(params, index)) field = p->u.sd.value;
}

// CB: 1 when non-zero.
void ReadCheckbox(PF_ParamDef* const* params, ParamIndex index, bool& field) {
    if (const PF_ParamDef* p = Entry(params, index)) field = p->u.bd.value != 0;
}

// AN: 16.16 fixed-point degrees, through double, narrowed to float.
void ReadAngle(PF_ParamDef* const* params, ParamIndex index, float& field) {
    if (const PF_ParamDef* p = Entry(params, index)) {
        field = static_cast<float>(static_cast<double>(p->u.ad.value) * (1.0 / 65536.0));
    }
}

// CO: red, green and blue over 255 as floats; alpha always 1.
void ReadColor(PF_ParamDef* const* params, ParamIndex index, ColorRGBA& field) {
    if (const PF_ParamDef* p = Entry(params, index)) {
        const PF_Pixel& c = p->u.cd.value;
        field.r = static_cast<float>(c.red) / 255.0f;
        field.g = static_cast<float>(c.green) / 255.0f;
        field.b = static_cast<float>(c.blue) / 255.0f;
        field.a = 1.0f;
    }
}

}  // namespace

void ReadRenderSettings(const PF_InData* inData, PF_ParamDef* const* params,
                        RenderSettings& settings) {
    RenderSettings s;
    InitRenderSettings(s);
    settings = s;

    if (inData != nullptr) {
        // T1: single-precision division of ticks by ticks per second.
        if (inData->time_scale != 0) {
            settings.timeSeconds =
                static_cast<float>(inData->current_time) / static_cast<float>(inData->time_scale);
        }
        // T2: 32-bit division, truncating toward zero.
        if (inData->time_step != 0) {
            settings.frameIndex = inData->current_time / inData->time_step;
        }
    }

    ReadPopup(params, kParamDetectionMode, settings.detectionMode);
    ReadColor(params, kParamKeyColor, settings.keyColor);
    ReadAngle(params, kParamHueCenter, settings.hueCenter);
    ReadFloatSlider(params, kParamHueWidth, settings.hueWidth);
    ReadFloatSlider(params, kParamThreshold, settings.threshold);
    ReadFloatSlider(params, kParamSoftness, settings.softness);
    ReadPopup(params, kParamDetectionQuality, settings.detectionQuality);
    ReadFloatSlider(params, kParamMinBlobArea, settings.minBlobArea);
    ReadFloatSlider(params, kParamMaxBlobArea, settings.maxBlobArea);
    ReadIntSlider(params, kParamMaxBlobCount, settings.maxBlobCount);
    ReadPopup(params, kParamSortBy, settings.sortBy);
    ReadCheckbox(params, kParamInvertMask, settings.invertMask);
    ReadCheckbox(params, kParamShowMask, settings.showMask);
    ReadCheckbox(params, kParamTrackIds, settings.trackIds);
    ReadFloatSlider(params, kParamJitterSmoothing, settings.jitterSmoothing);

    ReadCheckbox(params, kParamEnableBoxes, settings.enableBoxes);
    ReadPopup(params, kParamShapeStyle, settings.shapeStyle);
    ReadColor(params, kParamBorderColor, settings.borderColor);
    ReadFloatSlider(params, kParamBorderThickness, settings.borderThickness);
    ReadFloatSlider(params, kParamCornerRadius, settings.cornerRadius);
    ReadFloatSlider(params, kParamBracketLength, settings.bracketLength);
    ReadPopup(params, kParamFillStyle, settings.fillStyle);
    ReadColor(params, kParamFillColor, settings.fillColor);
    ReadFloatSlider(params, kParamFillOpacity, settings.fillOpacity);
    ReadFloatSlider(params, kParamHatchSpacing, settings.hatchSpacing);
    ReadAngle(params, kParamHatchAngle, settings.hatchAngle);
    ReadFloatSlider(params, kParamBoxPadding, settings.boxPadding);
    ReadFloatSlider(params, kParamBoxScale, settings.boxScale);
    ReadCheckbox(params, kParamSquarify, settings.squarify);
    ReadFloatSlider(params, kParamBoxOpacity, settings.boxOpacity);
    ReadIntSlider(params, kParamRandomSeed, settings.randomSeed);

    ReadCheckbox(params, kParamEnableMarkers, settings.enableMarkers);
    ReadPopup(params, kParamMarkerType, settings.markerType);
    ReadColor(params, kParamMarkerColor, settings.markerColor);
    ReadFloatSlider(params, kParamMarkerSize, settings.markerSize);
    ReadFloatSlider(params, kParamMarkerLineThickness, settings.markerLineThickness);

    ReadCheckbox(params, kParamEnableLabels, settings.enableLabels);
    ReadCheckbox(params, kParamShowId, settings.showId);
    ReadCheckbox(params, kParamShowCoordinates, settings.showCoordinates);
    ReadCheckbox(params, kParamShowDimensions, settings.showDimensions);
    ReadCheckbox(params, kParamShowArea, settings.showArea);
    ReadCheckbox(params, kParamCustomPrefix, settings.customPrefix);
    ReadPopup(params, kParamLabelFormat, settings.labelFormat);
    ReadColor(params, kParamLabelColor, settings.labelColor);
    ReadFloatSlider(params, kParamFontScale, settings.fontScale);
    ReadPopup(params, kParamLabelPosition, settings.labelPosition);
    ReadFloatSlider(params, kParamLabelOffsetX, settings.labelOffsetX);
    ReadFloatSlider(params, kParamLabelOffsetY, settings.labelOffsetY);
    ReadPopup(params, kParamLabelBackground, settings.labelBackground);
    ReadCheckbox(params, kParamLeaderLine, settings.leaderLine);

    ReadCheckbox(params, kParamEnableLines, settings.enableLines);
    ReadPopup(params, kParamTopology, settings.topology);
    ReadIntSlider(params, kParamKNeighbors, settings.kNeighbors);
    ReadFloatSlider(params, kParamMaxDistance, settings.maxDistance);
    ReadColor(params, kParamLineColor, settings.lineColor);
    ReadFloatSlider(params, kParamLineOpacity, settings.lineOpacity);
    ReadFloatSlider(params, kParamLineThickness, settings.lineThickness);
    ReadPopup(params, kParamLineStyle, settings.lineStyle);
    ReadFloatSlider(params, kParamCurvature, settings.curvature);
    ReadCheckbox(params, kParamDashed, settings.dashed);
    ReadFloatSlider(params, kParamDashLength, settings.dashLength);
    ReadFloatSlider(params, kParamGapLength, settings.gapLength);
    ReadCheckbox(params, kParamDistanceLabels, settings.distanceLabels);
    ReadCheckbox(params, kParamEnableArrows, settings.enableArrows);
    ReadFloatSlider(params, kParamArrowSize, settings.arrowSize);
    ReadAngle(params, kParamArrowAngle, settings.arrowAngle);
    ReadFloatSlider(params, kParamArrowPosition, settings.arrowPosition);
    ReadCheckbox(params, kParamArrowFilled, settings.arrowFilled);

    ReadPopup(params, kParamRegionFxMode, settings.regionFxMode);
    ReadFloatSlider(params, kParamRegionFxAmount, settings.regionFxAmount);
    ReadPopup(params, kParamApplyTo, settings.applyTo);
    ReadFloatSlider(params, kParamRandomPercent, settings.randomPercent);
    ReadIntSlider(params, kParamRegionFxSeed, settings.regionFxSeed);
    ReadCheckbox(params, kParamUseExactMask, settings.useExactMask);

    ReadPopup(params, kParamRenderGraphicsOn, settings.renderGraphicsOn);
    ReadColor(params, kParamBackgroundColor, settings.backgroundColor);
    ReadFloatSlider(params, kParamOverlayOpacity, settings.overlayOpacity);
    // Line AA Quality (index 91) is registered but deliberately not read.

    ReadFloatSlider(params, kParamAntsSpeed, settings.antsSpeed);
    ReadFloatSlider(params, kParamBracketSpin, settings.bracketSpin);
    ReadPopup(params, kParamScanSweep, settings.scanSweep);
    ReadFloatSlider(params, kParamSweepSpeed, settings.sweepSpeed);
    ReadFloatSlider(params, kParamSweepBrightness, settings.sweepBrightness);
    ReadFloatSlider(params, kParamLabelFlicker, settings.labelFlicker);
    ReadCheckbox(params, kParamBirthPop, settings.birthPop);

    ReadCheckbox(params, kParamVelocityVectors, settings.velocityVectors);
    ReadFloatSlider(params, kParamVectorScale, settings.vectorScale);
    ReadCheckbox(params, kParamDataPanel, settings.dataPanel);
    ReadPopup(params, kParamPanelCorner, settings.panelCorner);
    ReadColor(params, kParamPanelColor, settings.panelColor);
    ReadCheckbox(params, kParamAreaMeters, settings.areaMeters);
}

}  // namespace vantrel
