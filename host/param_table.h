// The effect's parameter set: one constant table, indexed by the named
// positions of core/param_index.h.
//
// Row i describes the parameter at position i of the host's parameter array
// (0 is the input layer, which the host supplies and the effect does not
// register). Each row carries everything any consumer needs: display name,
// kind, fixed identifier, ranges, default, popup choices, slider precision,
// the unit of slider and angle values and the group it sits in.
// RegisterParameters turns the rows into host parameter definitions; other
// front ends (the frei0r adapter, the renderer's command line) read the same
// rows. The table is constexpr and checked at compile time: every row sits at
// its own index, identifiers run 1..109 each used once, popup choice counts
// match their strings, every slider and angle names its unit.
//
// Memory: static read-only data only. Cost: none at run time.
#pragma once

#include <array>
#include <cstdint>

#include "core/param_index.h"
#include "host/host_interface.h"

namespace vantrel {

// Builds one flat record per host parameter from small constexpr builders, gathers the records
// into kParamTable and then runs predicates over the finished table in static_asserts, so a row
// that breaks a rule stops the build instead of misbehaving at run time. Group rows are filled
// directly, while the other registered kinds start from Row and add only their own fields. A
// reader looks at the kind first, since it decides which fields mean something, and HostParamType
// turns it into the host's code. A new parameter needs a position in ParamIndex, an unused
// identifier and a builder call at the matching place in the table.
enum class ParamKind : std::uint8_t {
    kLayer,        // the input layer (index 0, supplied by the host)
    kGroupStart,   // PF_Param_GROUP_START
    kGroupEnd,     // PF_Param_GROUP_END; empty name
    kPopup,        // PF_Param_POPUP
    kColor,        // PF_Param_COLOR
    kAngle,        // PF_Param_ANGLE
    kFloatSlider,  // PF_Param_FLOAT_SLIDER
    kIntSlider,    // PF_Param_SLIDER
    kCheckbox      // PF_Param_CHECKBOX
};

// One flat record serves all kinds, so fields that a kind does not use keep the defaults below and
// carry no meaning. The strings are pointers to literals with static lifetime: nothing here owns
// or frees memory, and a row can be copied freely. They default to "" and not to null, which lets
// the checks walk them without a null test.
struct ParamRow {
    // The default matters for EveryRowAtItsIndex: if the table had too few rows, the trailing ones
    // would carry this value and fail the comparison with their own position.
    ParamIndex index = kParamInputLayer;  // position in the host's parameter array
    // Independent of the position: Max Blob Area has 91 yet sits between 10 and 11, and Distance
    // Labels has 109 between 71 and 72. Rows can therefore move without being renumbered.
    std::int32_t id = 0;                  // fixed identifier 1..109; 0 for the input layer
    // At most 31 characters, so that it fits the 32-byte name of PF_ParamDef with its terminating
    // zero.
    const char* name = "";                // display name as registered; "" for group ends
    ParamKind kind = ParamKind::kLayer;
    // A group start, its members and its end carry the same text here. The compile-time checks do
    // not compare these strings, so the spelling has to be kept equal by hand.
    const char* group = "";         // name of the group the row belongs to
    // The valid range limits what may be entered, while the slider range is only the span of the
    // control and may be narrower. Min Blob Area accepts 0 to 100000, but its slider ends at 5000.
    float validMin = 0.0f;          // sliders: smallest accepted value
    float validMax = 0.0f;          // sliders: largest accepted value
    float sliderMin = 0.0f;         // sliders: left end of the slider
    float sliderMax = 0.0f;         // sliders: right end of the slider
    // One float holds the default of five kinds; colours use the three bytes below instead. Whole
    // numbers of this size are exact in a float, so converting a choice, a checkbox state or whole
    // degrees back to an integer loses nothing.
    float defaultValue = 0.0f;      // sliders: value; checkbox: 0/1; angle: whole degrees;
                                    // popup: 1-based choice
    std::uint8_t defaultRed = 0;    // colours: default red 0..255 (alpha is 255)
    std::uint8_t defaultGreen = 0;  // colours: default green 0..255
    std::uint8_t defaultBlue = 0;   // colours: default blue 0..255
    // Stored apart from the string because the host's popup record wants the count as its own
    // 16-bit field; ChoiceCountsMatch keeps the two in step.
    std::int16_t numChoices = 0;    // popups: number of choices
    const char* choices = "";       // popups: choices separated by '|'
    // Affects display only. Rows spanning a small range use 2, such as Arrow Position with 0 to 1,
    // where one decimal would show just eleven distinct values.
    std::int16_t precision = 0;     // float sliders: decimal places shown
    // Also carries the meaning of a special value where there is one, as in "pixels, 0 for no
    // limit" for Max Distance.
    const char* unit = "";          // sliders and angles: what the value counts ("pixels",
                                    // "percent", "degrees", ...); "" for other kinds
};

// ---------------------------------------------------------------- row builders

namespace param_rows {

// Takes no arguments because the defaults of ParamRow already describe the input layer: identifier
// 0, kind kLayer and empty strings. It has to be the first element of the table so that positions
// line up with the host's array.
constexpr ParamRow LayerRow() {
    return ParamRow{};
}

// The name doubles as the group, so the start row belongs to the group that it opens. Each start
// and its end take neighbouring identifiers, such as 1 and 2 for Detection, although all the
// members stand between them in the table.
constexpr ParamRow GroupStartRow(ParamIndex index, std::int32_t id, const char* name) {
    // Every member has a default initialiser, so the record is complete before the assignments.
    // Constant evaluation needs this, since copying out a member that was never set would not be a
    // constant expression.
    ParamRow r;
    r.index = index;
    r.id = id;
    r.name = name;
    r.kind = ParamKind::kGroupStart;
    r.group = name;
    return r;
}

// The third argument is the group and not a display name: name stays empty, and group alone ties
// the end to its start.
constexpr ParamRow GroupEndRow(ParamIndex index, std::int32_t id, const char* group) {
    ParamRow r;
    r.index = index;
    r.id = id;
    r.kind = ParamKind::kGroupEnd;
    r.group = group;
    return r;
}

// Common base of the builders below. It sets the fields shared by all kinds and leaves ranges,
// defaults, choices and unit untouched, so a builder that forgets one of those yields the ParamRow
// default.
constexpr ParamRow Row(ParamIndex index, std::int32_t id, const char* name, const char* group,
                       ParamKind kind) {
    ParamRow r;
    r.index = index;
    r.id = id;
    r.name = name;
    r.kind = kind;
    r.group = group;
    return r;
}

// The count comes before the default, and both have the same type, so the compiler cannot tell
// them apart. Line AA Quality passes 3, 2: three choices with the second, "Good", as default.
// Swapped, they would give two choices and default 3, which ChoiceCountsMatch rejects.
constexpr ParamRow PopupRow(ParamIndex index, std::int32_t id, const char* name, const char* group,
                            std::int16_t numChoices, std::int16_t defaultChoice,
                            const char* choices) {
    ParamRow r = Row(index, id, name, group, ParamKind::kPopup);
    r.numChoices = numChoices;
    r.defaultValue = defaultChoice;
    r.choices = choices;
    return r;
}

// Components are given in the order red, green, blue, whereas PF_Pixel stores alpha first; code
// that fills the host record should assign by field name. Keep each value within 0..255, because
// the conversion to 8 bits retains only the low byte and 256 would become 0.
constexpr ParamRow ColorRow(ParamIndex index, std::int32_t id, const char* name, const char* group,
                            std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    ParamRow r = Row(index, id, name, group, ParamKind::kColor);
    r.defaultRed = red;
    r.defaultGreen = green;
    r.defaultBlue = blue;
    return r;
}

// Takes whole degrees, not the host's fixed-point form. PF_AngleDef holds 16.16 values, so the 45
// of Hatch Angle corresponds to 45 * 65536 = 2949120 there, and whoever fills that record has to
// scale. The range fields stay 0.
constexpr ParamRow AngleRow(ParamIndex index, std::int32_t id, const char* name, const char* group,
                            std::int32_t degrees) {
    ParamRow r = Row(index, id, name, group, ParamKind::kAngle);
    r.defaultValue = static_cast<float>(degrees);
    // Set here and not passed in, so an angle row meets SlidersAndAnglesHaveUnits without the
    // caller's help.
    r.unit = "degrees";
    return r;
}

// The state is passed as 0 or 1 and stored in the shared float default.
constexpr ParamRow CheckboxRow(ParamIndex index, std::int32_t id, const char* name,
                               const char* group, std::int32_t on) {
    ParamRow r = Row(index, id, name, group, ParamKind::kCheckbox);
    r.defaultValue = static_cast<float>(on);
    return r;
}

// Five floats follow one another in the order valid minimum, valid maximum, slider minimum, slider
// maximum, default. The compiler and the checks accept them in any order, so take care when
// editing. In this table each slider range lies inside its valid range and each default inside
// both: Box Padding has -100..200, -50..50 and 0.
constexpr ParamRow FloatSliderRow(ParamIndex index, std::int32_t id, const char* name,
                                  const char* group, float validMin, float validMax,
                                  float sliderMin, float sliderMax, float defaultValue,
                                  std::int16_t precision, const char* unit) {
    ParamRow r = Row(index, id, name, group, ParamKind::kFloatSlider);
    r.validMin = validMin;
    r.validMax = validMax;
    r.sliderMin = sliderMin;
    r.sliderMax = sliderMax;
    r.defaultValue = defaultValue;
    r.precision = precision;
    r.unit = unit;
    return r;
}

// Takes integers so that the table cannot be given a fraction without a conversion, then stores
// them as floats in the shared fields. A float is exact for whole numbers up to 16777216, far
// above the largest bound used here, 10000. Precision stays 0.
constexpr ParamRow IntSliderRow(ParamIndex index, std::int32_t id, const char* name,
                                const char* group, std::int32_t validMin, std::int32_t validMax,
                                std::int32_t sliderMin, std::int32_t sliderMax,
                                std::int32_t defaultValue, const char* unit) {
    ParamRow r = Row(index, id, name, group, ParamKind::kIntSlider);
    r.validMin = static_cast<float>(validMin);
    r.validMax = static_cast<float>(validMax);
    r.sliderMin = static_cast<float>(sliderMin);
    r.sliderMax = static_cast<float>(sliderMax);
    r.defaultValue = static_cast<float>(defaultValue);
    r.unit = unit;
    return r;
}

}  // namespace param_rows

// ---------------------------------------------------------------- the table

inline constexpr std::array<ParamRow, kParamCount> kParamTable = [] {
    using namespace param_rows;
    // The outer braces initialise std::array and the inner ones the plain array inside it. Too
    // many rows fail to compile; too few leave default rows at the end, which EveryRowAtItsIndex
    // catches. Some choice strings are split over two literals that the compiler joins, so a space
    // or '|' at the split must be kept: "Saturation " and "High" become one choice.
    return std::array<ParamRow, kParamCount>{{
        LayerRow(),
        GroupStartRow(kParamDetectionGroupStart, 1, "Detection"),
        PopupRow(kParamDetectionMode, 3, "Detection Mode", "Detection", 12, 1,
                 "Luma Bright|Luma Dark|Color Key|Alpha|Motion|Red|Green|Blue|Saturation "
                 "High|Saturation Low|Hue Range|Edges"),
        ColorRow(kParamKeyColor, 4, "Key Color", "Detection", 255, 0, 0),
        AngleRow(kParamHueCenter, 5, "Hue Center", "Detection", 0),
        FloatSliderRow(kParamHueWidth, 6, "Hue Width", "Detection", 0.0f, 180.0f, 0.0f, 180.0f,
                       30.0f, 1, "degrees"),
        FloatSliderRow(kParamThreshold, 7, "Threshold", "Detection", 0.0f, 100.0f, 0.0f, 100.0f,
                       50.0f, 1, "percent"),
        FloatSliderRow(kParamSoftness, 8, "Softness", "Detection", 0.0f, 100.0f, 0.0f, 100.0f, 0.0f,
                       1, "percent"),
        PopupRow(kParamDetectionQuality, 9, "Detection Quality", "Detection", 6, 3,
                 "Extreme|High|Standard|Medium|Low|Draft"),
        FloatSliderRow(kParamMinBlobArea, 10, "Min Blob Area", "Detection", 0.0f, 100000.0f, 0.0f,
                       5000.0f, 16.0f, 1, "square pixels"),
        FloatSliderRow(kParamMaxBlobArea, 91, "Max Blob Area", "Detection", 0.0f, 1000000.0f, 0.0f,
                       50000.0f, 0.0f, 1, "square pixels, 0 for no limit"),
        IntSliderRow(kParamMaxBlobCount, 11, "Max Blob Count", "Detection", 1, 512, 1, 512, 64,
                     "blobs"),
        PopupRow(kParamSortBy, 12, "Sort By", "Detection", 3, 1, "Area|Position|Brightness"),
        CheckboxRow(kParamInvertMask, 13, "Invert Mask", "Detection", 0),
        CheckboxRow(kParamShowMask, 14, "Show Mask", "Detection", 0),
        CheckboxRow(kParamTrackIds, 15, "Track IDs", "Detection", 0),
        FloatSliderRow(kParamJitterSmoothing, 16, "Jitter Smoothing", "Detection", 0.0f, 100.0f,
                       0.0f, 100.0f, 0.0f, 1, "percent"),
        GroupEndRow(kParamDetectionGroupEnd, 2, "Detection"),
        GroupStartRow(kParamBoxesGroupStart, 17, "Blob Boxes"),
        CheckboxRow(kParamEnableBoxes, 19, "Enable Boxes", "Blob Boxes", 1),
        PopupRow(
            kParamShapeStyle, 20, "Shape Style", "Blob Boxes", 9, 1,
            "Rectangle|Rounded|Brackets|Crop Marks|Ellipse|Hexagon|Underline|Contour|Convex Hull"),
        ColorRow(kParamBorderColor, 21, "Border Color", "Blob Boxes", 255, 255, 255),
        FloatSliderRow(kParamBorderThickness, 22, "Border Thickness", "Blob Boxes", 0.0f, 50.0f,
                       0.0f, 20.0f, 2.0f, 1, "pixels"),
        FloatSliderRow(kParamCornerRadius, 23, "Corner Radius", "Blob Boxes", 0.0f, 200.0f, 0.0f,
                       60.0f, 8.0f, 1, "pixels"),
        FloatSliderRow(kParamBracketLength, 24, "Bracket Length", "Blob Boxes", 0.0f, 200.0f, 0.0f,
                       60.0f, 16.0f, 1, "pixels"),
        PopupRow(kParamFillStyle, 25, "Fill Style", "Blob Boxes", 4, 1,
                 "None|Solid|Hatch|Cross-Hatch"),
        ColorRow(kParamFillColor, 26, "Fill Color", "Blob Boxes", 255, 255, 255),
        FloatSliderRow(kParamFillOpacity, 27, "Fill Opacity", "Blob Boxes", 0.0f, 100.0f, 0.0f,
                       100.0f, 50.0f, 1, "percent"),
        FloatSliderRow(kParamHatchSpacing, 28, "Hatch Spacing", "Blob Boxes", 1.0f, 100.0f, 1.0f,
                       30.0f, 6.0f, 1, "pixels"),
        AngleRow(kParamHatchAngle, 29, "Hatch Angle", "Blob Boxes", 45),
        FloatSliderRow(kParamBoxPadding, 30, "Box Padding", "Blob Boxes", -100.0f, 200.0f, -50.0f,
                       50.0f, 0.0f, 1, "pixels"),
        FloatSliderRow(kParamBoxScale, 31, "Box Scale", "Blob Boxes", 10.0f, 400.0f, 10.0f, 200.0f,
                       100.0f, 1, "percent"),
        CheckboxRow(kParamSquarify, 32, "Squarify", "Blob Boxes", 0),
        FloatSliderRow(kParamBoxOpacity, 33, "Opacity", "Blob Boxes", 0.0f, 100.0f, 0.0f, 100.0f,
                       100.0f, 1, "percent"),
        IntSliderRow(kParamRandomSeed, 34, "Random Seed", "Blob Boxes", 0, 10000, 0, 1000, 0,
                     "seed value"),
        GroupEndRow(kParamBoxesGroupEnd, 18, "Blob Boxes"),
        GroupStartRow(kParamMarkersGroupStart, 35, "Center Markers"),
        CheckboxRow(kParamEnableMarkers, 37, "Enable Markers", "Center Markers", 0),
        PopupRow(kParamMarkerType, 38, "Marker Type", "Center Markers", 5, 1,
                 "Dot|Plus|Cross|Ring|Crosshair"),
        ColorRow(kParamMarkerColor, 39, "Marker Color", "Center Markers", 255, 255, 255),
        FloatSliderRow(kParamMarkerSize, 40, "Marker Size", "Center Markers", 0.0f, 200.0f, 0.0f,
                       40.0f, 8.0f, 1, "pixels"),
        FloatSliderRow(kParamMarkerLineThickness, 41, "Line Thickness", "Center Markers", 0.0f,
                       50.0f, 0.0f, 10.0f, 2.0f, 1, "pixels"),
        GroupEndRow(kParamMarkersGroupEnd, 36, "Center Markers"),
        GroupStartRow(kParamLabelsGroupStart, 42, "Labels"),
        CheckboxRow(kParamEnableLabels, 44, "Enable Labels", "Labels", 0),
        CheckboxRow(kParamShowId, 45, "Show ID", "Labels", 1),
        CheckboxRow(kParamShowCoordinates, 46, "Show Coordinates", "Labels", 1),
        CheckboxRow(kParamShowDimensions, 47, "Show Dimensions", "Labels", 0),
        CheckboxRow(kParamShowArea, 48, "Show Area", "Labels", 0),
        CheckboxRow(kParamCustomPrefix, 49, "Custom Prefix", "Labels", 0),
        PopupRow(kParamLabelFormat, 50, "Format", "Labels", 6, 1,
                 "X0000 Y0000|X000, Y000|(X, Y)|Hex|Percent|Matrix"),
        ColorRow(kParamLabelColor, 51, "Label Color", "Labels", 255, 255, 255),
        FloatSliderRow(kParamFontScale, 52, "Font Scale", "Labels", 10.0f, 400.0f, 10.0f, 200.0f,
                       100.0f, 1, "percent"),
        PopupRow(kParamLabelPosition, 53, "Position", "Labels", 5, 1,
                 "Above|Below|Left|Right|Inside"),
        FloatSliderRow(kParamLabelOffsetX, 54, "Offset X", "Labels", -500.0f, 500.0f, -100.0f,
                       100.0f, 0.0f, 1, "pixels"),
        FloatSliderRow(kParamLabelOffsetY, 55, "Offset Y", "Labels", -500.0f, 500.0f, -100.0f,
                       100.0f, 0.0f, 1, "pixels"),
        PopupRow(kParamLabelBackground, 56, "Background", "Labels", 2, 1, "None|Solid"),
        CheckboxRow(kParamLeaderLine, 57, "Leader Line", "Labels", 0),
        GroupEndRow(kParamLabelsGroupEnd, 43, "Labels"),
        GroupStartRow(kParamLinesGroupStart, 58, "Connection Lines"),
        CheckboxRow(kParamEnableLines, 60, "Enable Lines", "Connection Lines", 0),
        PopupRow(kParamTopology, 61, "Topology", "Connection Lines", 7, 1,
                 "Sequential|Star|Full Mesh|MST|Nearest-K|Delaunay|Voronoi"),
        IntSliderRow(kParamKNeighbors, 62, "K Neighbors", "Connection Lines", 1, 32, 1, 8, 2,
                     "neighbours per blob"),
        FloatSliderRow(kParamMaxDistance, 63, "Max Distance", "Connection Lines", 0.0f, 10000.0f,
                       0.0f, 2000.0f, 0.0f, 1, "pixels, 0 for no limit"),
        ColorRow(kParamLineColor, 64, "Line Color", "Connection Lines", 255, 255, 255),
        FloatSliderRow(kParamLineOpacity, 65, "Line Opacity", "Connection Lines", 0.0f, 100.0f,
                       0.0f, 100.0f, 100.0f, 1, "percent"),
        FloatSliderRow(kParamLineThickness, 66, "Line Thickness", "Connection Lines", 0.0f, 50.0f,
                       0.0f, 10.0f, 1.0f, 1, "pixels"),
        PopupRow(kParamLineStyle, 67, "Line Style", "Connection Lines", 3, 1,
                 "Straight|Bezier|Steps"),
        FloatSliderRow(kParamCurvature, 68, "Curvature", "Connection Lines", -100.0f, 100.0f,
                       -100.0f, 100.0f, 0.0f, 1, "percent of the centre distance"),
        CheckboxRow(kParamDashed, 69, "Dashed", "Connection Lines", 0),
        FloatSliderRow(kParamDashLength, 70, "Dash Length", "Connection Lines", 0.0f, 200.0f, 0.0f,
                       40.0f, 6.0f, 1, "pixels"),
        FloatSliderRow(kParamGapLength, 71, "Gap Length", "Connection Lines", 0.0f, 200.0f, 0.0f,
                       40.0f, 4.0f, 1, "pixels"),
        CheckboxRow(kParamDistanceLabels, 109, "Distance Labels", "Connection Lines", 0),
        CheckboxRow(kParamEnableArrows, 72, "Enable Arrows", "Connection Lines", 0),
        FloatSliderRow(kParamArrowSize, 73, "Arrow Size", "Connection Lines", 0.0f, 100.0f, 0.0f,
                       20.0f, 8.0f, 1, "pixels"),
        AngleRow(kParamArrowAngle, 74, "Arrow Angle", "Connection Lines", 30),
        FloatSliderRow(kParamArrowPosition, 75, "Arrow Position", "Connection Lines", 0.0f, 1.0f,
                       0.0f, 1.0f, 1.0f, 2, "fraction of the line from its start"),
        CheckboxRow(kParamArrowFilled, 76, "Arrow Filled", "Connection Lines", 1),
        GroupEndRow(kParamLinesGroupEnd, 59, "Connection Lines"),
        GroupStartRow(kParamRegionFxGroupStart, 77, "Region FX"),
        PopupRow(kParamRegionFxMode, 79, "Mode", "Region FX", 10, 1,
                 "Off|Invert|Hue Rotate|Posterize|Blur|Mosaic|Block Shuffle|Diagonal Hatch|Time "
                 "Shift|Glitch"),
        FloatSliderRow(kParamRegionFxAmount, 80, "Amount", "Region FX", 0.0f, 100.0f, 0.0f, 100.0f,
                       50.0f, 1, "percent"),
        PopupRow(kParamApplyTo, 81, "Apply To", "Region FX", 2, 1, "All|Random Subset"),
        FloatSliderRow(kParamRandomPercent, 82, "Random Percent", "Region FX", 0.0f, 100.0f, 0.0f,
                       100.0f, 50.0f, 1, "percent of the blobs"),
        IntSliderRow(kParamRegionFxSeed, 83, "Seed", "Region FX", 0, 10000, 0, 1000, 0,
                     "seed value"),
        CheckboxRow(kParamUseExactMask, 84, "Use Exact Mask", "Region FX", 0),
        GroupEndRow(kParamRegionFxGroupEnd, 78, "Region FX"),
        GroupStartRow(kParamCompositingGroupStart, 85, "Compositing"),
        PopupRow(kParamRenderGraphicsOn, 87, "Render Graphics On", "Compositing", 3, 1,
                 "Original|Transparent|Solid Color"),
        ColorRow(kParamBackgroundColor, 88, "Background Color", "Compositing", 0, 0, 0),
        FloatSliderRow(kParamOverlayOpacity, 89, "Overlay Opacity", "Compositing", 0.0f, 100.0f,
                       0.0f, 100.0f, 100.0f, 1, "percent"),
        PopupRow(kParamLineAaQuality, 90, "Line AA Quality", "Compositing", 3, 2,
                 "Draft|Good|Best"),
        GroupEndRow(kParamCompositingGroupEnd, 86, "Compositing"),
        GroupStartRow(kParamAnimationGroupStart, 92, "Animation"),
        FloatSliderRow(kParamAntsSpeed, 94, "Ants Speed", "Animation", -200.0f, 200.0f, -200.0f,
                       200.0f, 0.0f, 1, "pixels per second"),
        FloatSliderRow(kParamBracketSpin, 95, "Bracket Spin", "Animation", -180.0f, 180.0f, -180.0f,
                       180.0f, 0.0f, 1, "degrees per second"),
        PopupRow(kParamScanSweep, 96, "Scan Sweep", "Animation", 3, 1, "Off|Horizontal|Vertical"),
        FloatSliderRow(kParamSweepSpeed, 97, "Sweep Speed", "Animation", 0.1f, 5.0f, 0.1f, 5.0f,
                       1.0f, 2, "sweeps per second"),
        FloatSliderRow(kParamSweepBrightness, 98, "Sweep Brightness", "Animation", 0.0f, 100.0f,
                       0.0f, 100.0f, 60.0f, 1, "percent"),
        FloatSliderRow(kParamLabelFlicker, 99, "Label Flicker", "Animation", 0.0f, 100.0f, 0.0f,
                       100.0f, 0.0f, 1, "percent"),
        CheckboxRow(kParamBirthPop, 100, "Birth Pop", "Animation", 0),
        GroupEndRow(kParamAnimationGroupEnd, 93, "Animation"),
        GroupStartRow(kParamHudGroupStart, 101, "HUD Extras"),
        CheckboxRow(kParamVelocityVectors, 103, "Velocity Vectors", "HUD Extras", 0),
        FloatSliderRow(kParamVectorScale, 104, "Vector Scale", "HUD Extras", 1.0f, 50.0f, 1.0f,
                       50.0f, 8.0f, 1, "times the velocity per frame"),
        CheckboxRow(kParamDataPanel, 105, "Data Panel", "HUD Extras", 0),
        PopupRow(kParamPanelCorner, 106, "Panel Corner", "HUD Extras", 4, 1, "TL|TR|BL|BR"),
        ColorRow(kParamPanelColor, 107, "Panel Color", "HUD Extras", 255, 255, 255),
        CheckboxRow(kParamAreaMeters, 108, "Area Meters", "HUD Extras", 0),
        GroupEndRow(kParamHudGroupEnd, 102, "HUD Extras"),
    }};
}();

// ---------------------------------------------------------------- compile-time checks

namespace param_rows {

// Guarantees that kParamTable[kParamX] is the row built for that position, which lets readers
// index the table directly instead of searching. A swapped, missing or doubled row shifts at least
// one index and fails.
constexpr bool EveryRowAtItsIndex() {
    for (int i = 0; i < kParamCount; ++i) {
        if (kParamTable[i].index != i) return false;
    }
    return true;
}

// There are kParamCount - 1 rows after the input layer and equally many permitted identifiers. If
// all lie in range and none repeats, each must be used, so no separate test for gaps is needed.
constexpr bool IdentifiersOneTo109Once() {
    // Indexed by identifier; slot 0 stays unused because 0 belongs to the input layer.
    bool seen[kParamCount] = {};
    for (int i = 1; i < kParamCount; ++i) {
        const std::int32_t id = kParamTable[i].id;
        // The range tests must come before seen[id]: they stop the evaluation early, so an
        // identifier outside the array is never used as an index.
        if (id < 1 || id >= kParamCount || seen[id]) return false;
        seen[id] = true;
    }
    // The loop starts at row 1, so the input layer's identifier is tested here.
    return kParamTable[0].id == 0;
}

// Protects both the count handed to the host and the default choice, which must name an existing
// entry.
constexpr bool ChoiceCountsMatch() {
    for (const ParamRow& r : kParamTable) {
        if (r.kind != ParamKind::kPopup) continue;
        // Starts at 1 because separators stand between choices: "None|Solid" has one '|' and two
        // choices.
        int count = 1;
        for (const char* c = r.choices; *c != 0; ++c) count += *c == '|' ? 1 : 0;
        if (count != r.numChoices) return false;
        // Choices are numbered from 1, so 0 is no valid default and numChoices itself is the last
        // valid one. With three choices, 1, 2 and 3 pass.
        if (r.defaultValue < 1.0f || r.defaultValue > static_cast<float>(r.numChoices)) {
            return false;
        }
    }
    return true;
}

// Works in both directions: a slider or angle without a unit fails, and so does any other kind
// that has one.
constexpr bool SlidersAndAnglesHaveUnits() {
    for (const ParamRow& r : kParamTable) {
        const bool numeric = r.kind == ParamKind::kFloatSlider || r.kind == ParamKind::kIntSlider ||
                             r.kind == ParamKind::kAngle;
        // Compares two truth values, so it is true exactly when the kind and the presence of a
        // unit disagree.
        if (numeric != (r.unit[0] != 0)) return false;
    }
    return true;
}

// Measures each name by hand so that the count can run during compilation. Group ends and the
// input layer have length 0 and pass.
constexpr bool NamesFitTheRecord() {
    for (const ParamRow& r : kParamTable) {
        int length = 0;
        for (const char* c = r.name; *c != 0; ++c) ++length;
        // 31 characters plus the terminating zero fill the 32 bytes of PF_ParamDef::name exactly.
        if (length > 31) return false;
    }
    return true;
}

// These stand after the table because the predicates read its finished value. They are evaluated
// wherever the header is included and leave no code behind.
static_assert(EveryRowAtItsIndex(), "a parameter row is out of place");
// The predicate tests against kParamCount, so adding a parameter extends the permitted range by
// one, and the new row takes the one identifier still free. The limit in this message is plain
// text and has to be updated by hand.
static_assert(IdentifiersOneTo109Once(), "parameter identifiers must be 1..109, each once");
static_assert(ChoiceCountsMatch(), "popup choice count or default out of step with its string");
static_assert(SlidersAndAnglesHaveUnits(), "sliders and angles, and only they, name a unit");
static_assert(NamesFitTheRecord(), "a display name is longer than 31 characters");

}  // namespace param_rows

// The host's type code of a row's kind.
constexpr PF_ParamType HostParamType(ParamKind kind) {
    // A cast would not do, since the two numberings differ: kGroupStart is 1 here, which is
    // PF_Param_SLIDER to the host, while a group start is 13. With no default label, compilers
    // that warn about unhandled enumerators can point out a kind added later.
    switch (kind) {
        case ParamKind::kGroupStart:
            return PF_Param_GROUP_START;
        case ParamKind::kGroupEnd:
            return PF_Param_GROUP_END;
        case ParamKind::kPopup:
            return PF_Param_POPUP;
        case ParamKind::kColor:
            return PF_Param_COLOR;
        case ParamKind::kAngle:
            return PF_Param_ANGLE;
        case ParamKind::kFloatSlider:
            return PF_Param_FLOAT_SLIDER;
        case ParamKind::kIntSlider:
            return PF_Param_SLIDER;
        case ParamKind::kCheckbox:
            return PF_Param_CHECKBOX;
        // Leaves the switch to reach the shared return below, which also gives a defined result
        // for a value outside the enumerators.
        case ParamKind::kLayer:
            break;
    }
    return PF_Param_LAYER;
}

}  // namespace vantrel
