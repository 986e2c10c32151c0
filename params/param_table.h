// The effect's parameter set: one constant table that every consumer reads.
//
// Row i describes the parameter at position i of the host's parameter array
// (0 is the input layer, which the host supplies and the effect does not
// register). Each row carries everything any consumer needs: display name,
// kind, fixed identifier, ranges, default, popup choices (from their enum's
// list in core/choices.h), slider precision, the unit of slider and angle
// values, how a pixel-sized value follows the host's preview resolution, the
// group it sits in, and the RenderSettings field its value is read into.
// Registration, the settings reader, the frei0r adapter and the renderer's
// command line all walk these rows; none keeps a list of its own.
//
// Adding a control is one row appended before the table's end (positions
// and identifiers of existing rows never change: saved projects store
// values by position) and one RenderSettings field. The table is constexpr
// and checked at compile time: identifiers are positive and each used once
// (handed out in ranges, so a range may have gaps), every value row binds
// one field of its kind and no field is bound twice, popup
// choice lists name their values in order and match the registered count,
// every slider and angle names its unit, every value counted in pixels
// follows the preview resolution. params/param_index.h derives the
// named positions from the rows, so a name can never point at another row.
//
// Memory: static read-only data only. Cost: none at run time.
//
// Sections:
//   popup texts
//   row builders
//   the table
//   compile-time checks
//   finding rows
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "core/choices.h"
#include "core/render_settings.h"
#include "hostapi/host_interface.h"

namespace vantrel {

enum class ParamKind : std::uint8_t {
    kLayer,        // a layer: the input (index 0, supplied by the host) or a layer parameter
    kGroupStart,   // PF_Param_GROUP_START
    kGroupEnd,     // PF_Param_GROUP_END; empty name
    kPopup,        // PF_Param_POPUP
    kColor,        // PF_Param_COLOR
    kAngle,        // PF_Param_ANGLE
    kFloatSlider,  // PF_Param_FLOAT_SLIDER
    kIntSlider,    // PF_Param_SLIDER
    kCheckbox      // PF_Param_CHECKBOX
};

// How a float slider's value follows the host's preview resolution (its
// downsample factors, 1/1 at full resolution): a preview at a reduced
// resolution must look like the full render scaled down, so a length in
// frame pixels is multiplied by the factor and an area by the factors'
// product. A slider whose unit counts pixels or square pixels gets kPixels
// or kSquarePixels from its unit; other rows say so explicitly. With HUD
// Scale "Relative to 1080p" the same marks also follow the frame: each
// length factor is multiplied by the layer's full-resolution height / 1080,
// an area's by its square (params/read_settings.h).
enum class PixelScale : std::uint8_t {
    kNone,         // not a size in the frame
    kPixels,       // a length in any direction: the geometric mean of both factors
    kPixelsX,      // a horizontal length: the horizontal factor
    kPixelsY,      // a vertical length: the vertical factor
    kSquarePixels  // an area: the product of both factors
};

// The RenderSettings field a row's value is read into: exactly one member
// is set, the one of the row's kind (none for the layer and group rows).
struct SettingsField {
    float RenderSettings::*number = nullptr;          // float sliders and angles
    std::int32_t RenderSettings::*integer = nullptr;  // popups (0-based) and integer sliders
    bool RenderSettings::*flag = nullptr;             // checkboxes
    ColorRGBA RenderSettings::*color = nullptr;       // colours
};

struct ParamRow {
    std::int32_t index = 0;  // position in the host's parameter array (set from the row's place)
    std::int32_t id = 0;     // fixed identifier 1..999, each once; 0 for the input layer
    const char* name = "";   // display name as registered; "" for group ends
    ParamKind kind = ParamKind::kLayer;
    const char* group = "";                  // name of the group the row belongs to
    float validMin = 0.0f;                   // sliders: smallest accepted value
    float validMax = 0.0f;                   // sliders: largest accepted value
    float sliderMin = 0.0f;                  // sliders: left end of the slider
    float sliderMax = 0.0f;                  // sliders: right end of the slider
    float defaultValue = 0.0f;               // sliders: value; checkbox: 0/1; angle: whole degrees;
                                             // popup: 1-based choice
    std::uint8_t defaultRed = 0;             // colours: default red 0..255 (alpha is 255)
    std::uint8_t defaultGreen = 0;           // colours: default green 0..255
    std::uint8_t defaultBlue = 0;            // colours: default blue 0..255
    std::int16_t numChoices = 0;             // popups: number of choices
    const char* choices = "";                // popups: choices separated by '|'
    const ChoiceText* choiceList = nullptr;  // popups: the choices with their enum values
    std::int16_t precision = 0;              // float sliders: decimal places shown
    const char* unit = "";                   // sliders and angles: what the value counts ("pixels",
                                             // "percent", "degrees", ...); "" for other kinds
    PixelScale scale = PixelScale::kNone;    // float sliders: how the value follows the preview
    bool followsAreaUnits = false;           // true: with Area Units "Percent of Frame" the value
                                             // is a percentage and the preview scaling is skipped
    const char* percentUnit = "";            // those rows: the unit as a percentage
    float percentSliderMax = 0.0f;           // those rows: right end of the slider as a percentage
    std::int16_t percentPrecision = 0;       // those rows: decimal places shown as a percentage
    SettingsField field;                     // where the reader puts the value
    bool read = true;                        // false: registered for saved projects, never read
    const char* description = "";            // one line on what the control does; "" for none yet
};

// ---------------------------------------------------------------- popup texts

namespace param_rows {

// The '|'-separated text a popup registers, built at compile time from its
// choice list (the host takes the choices as one string).
inline constexpr std::size_t kChoiceTextCapacity = 256;  // bytes, terminator included

struct JoinedChoiceText {
    char text[kChoiceTextCapacity] = {};
    bool fits = true;  // false: the choices do not fit the capacity
};

template <const auto& kChoices>
constexpr JoinedChoiceText JoinChoices() {
    JoinedChoiceText joined;
    std::size_t n = 0;
    auto put = [&](char c) {
        if (n + 1 < kChoiceTextCapacity) {
            joined.text[n++] = c;
        } else {
            joined.fits = false;
        }
    };
    bool first = true;
    for (const ChoiceText& choice : kChoices) {
        if (!first) put('|');
        first = false;
        for (const char* c = choice.text; *c != 0; ++c) put(*c);
    }
    return joined;
}

template <const auto& kChoices>
inline constexpr JoinedChoiceText kJoinedChoices = JoinChoices<kChoices>();

// True when entry i of the list is the choice of value i and no text holds
// the separator.
template <const auto& kChoices>
constexpr bool ChoicesInValueOrder() {
    std::int32_t i = 0;
    for (const ChoiceText& choice : kChoices) {
        if (choice.value != i++) return false;
        for (const char* c = choice.text; *c != 0; ++c) {
            if (*c == '|') return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------- row builders

constexpr ParamRow LayerRow() {
    return ParamRow{};
}

constexpr ParamRow GroupStartRow(std::int32_t id, const char* name) {
    ParamRow r;
    r.id = id;
    r.name = name;
    r.kind = ParamKind::kGroupStart;
    r.group = name;
    return r;
}

constexpr ParamRow GroupEndRow(std::int32_t id, const char* group) {
    ParamRow r;
    r.id = id;
    r.kind = ParamKind::kGroupEnd;
    r.group = group;
    return r;
}

constexpr ParamRow Row(std::int32_t id, const char* name, const char* group, ParamKind kind) {
    ParamRow r;
    r.id = id;
    r.name = name;
    r.kind = kind;
    r.group = group;
    return r;
}

// A layer parameter the effect registers: a layer of the composition chosen
// by the user, "None" by default. It binds no settings field: its pixels are
// checked out at render time.
constexpr ParamRow LayerParamRow(std::int32_t id, const char* name, const char* group) {
    return Row(id, name, group, ParamKind::kLayer);
}

// A popup over the choice list kChoices; defaultChoice is one of its values.
template <const auto& kChoices>
constexpr ParamRow PopupRow(std::int32_t id, const char* name, const char* group,
                            std::int32_t defaultChoice, std::int32_t RenderSettings::*field) {
    static_assert(ChoicesInValueOrder<kChoices>(), "a choice list is out of its enum's order");
    static_assert(kJoinedChoices<kChoices>.fits, "a popup's choices are too long");
    ParamRow r = Row(id, name, group, ParamKind::kPopup);
    r.numChoices = static_cast<std::int16_t>(std::size(kChoices));
    r.defaultValue = static_cast<float>(defaultChoice + 1);
    r.choices = kJoinedChoices<kChoices>.text;
    r.choiceList = kChoices;
    r.field.integer = field;
    return r;
}

constexpr ParamRow ColorRow(std::int32_t id, const char* name, const char* group, std::uint8_t red,
                            std::uint8_t green, std::uint8_t blue,
                            ColorRGBA RenderSettings::*field) {
    ParamRow r = Row(id, name, group, ParamKind::kColor);
    r.defaultRed = red;
    r.defaultGreen = green;
    r.defaultBlue = blue;
    r.field.color = field;
    return r;
}

constexpr ParamRow AngleRow(std::int32_t id, const char* name, const char* group,
                            std::int32_t degrees, float RenderSettings::*field) {
    ParamRow r = Row(id, name, group, ParamKind::kAngle);
    r.defaultValue = static_cast<float>(degrees);
    r.unit = "degrees";
    r.field.number = field;
    return r;
}

constexpr ParamRow CheckboxRow(std::int32_t id, const char* name, const char* group,
                               std::int32_t on, bool RenderSettings::*field) {
    ParamRow r = Row(id, name, group, ParamKind::kCheckbox);
    r.defaultValue = static_cast<float>(on);
    r.field.flag = field;
    return r;
}

// True when text begins with prefix.
constexpr bool StartsWith(const char* text, const char* prefix) {
    for (; *prefix != 0; ++text, ++prefix) {
        if (*text != *prefix) return false;
    }
    return true;
}

// The preview scaling a slider's unit implies.
constexpr PixelScale ScaleOfUnit(const char* unit) {
    if (StartsWith(unit, "square pixels")) return PixelScale::kSquarePixels;
    if (StartsWith(unit, "pixels")) return PixelScale::kPixels;
    return PixelScale::kNone;
}

constexpr ParamRow FloatSliderRow(std::int32_t id, const char* name, const char* group,
                                  float validMin, float validMax, float sliderMin, float sliderMax,
                                  float defaultValue, std::int16_t precision, const char* unit,
                                  float RenderSettings::*field) {
    ParamRow r = Row(id, name, group, ParamKind::kFloatSlider);
    r.validMin = validMin;
    r.validMax = validMax;
    r.sliderMin = sliderMin;
    r.sliderMax = sliderMax;
    r.defaultValue = defaultValue;
    r.precision = precision;
    r.unit = unit;
    r.scale = ScaleOfUnit(unit);
    r.field.number = field;
    return r;
}

constexpr ParamRow IntSliderRow(std::int32_t id, const char* name, const char* group,
                                std::int32_t validMin, std::int32_t validMax,
                                std::int32_t sliderMin, std::int32_t sliderMax,
                                std::int32_t defaultValue, const char* unit,
                                std::int32_t RenderSettings::*field) {
    ParamRow r = Row(id, name, group, ParamKind::kIntSlider);
    r.validMin = static_cast<float>(validMin);
    r.validMax = static_cast<float>(validMax);
    r.sliderMin = static_cast<float>(sliderMin);
    r.sliderMax = static_cast<float>(sliderMax);
    r.defaultValue = static_cast<float>(defaultValue);
    r.unit = unit;
    r.field.integer = field;
    return r;
}

// A slider whose value is a size in the frame although its unit does not
// say pixels (a percentage of a pixel size, or a length along one axis).
constexpr ParamRow Scaled(ParamRow r, PixelScale scale) {
    r.scale = scale;
    return r;
}

// A pixel-sized slider that Area Units can switch to a percentage of the
// frame (area) or of its diagonal (length); a percentage is already
// independent of the resolution, so the reader then applies no scaling.
// The percentage's unit, slider end and precision are what an editor shows
// while Area Units is "Percent of Frame".
constexpr ParamRow FollowsAreaUnits(ParamRow r, const char* percentUnit, float percentSliderMax,
                                    std::int16_t percentPrecision) {
    r.followsAreaUnits = true;
    r.percentUnit = percentUnit;
    r.percentSliderMax = percentSliderMax;
    r.percentPrecision = percentPrecision;
    return r;
}

// A row the host keeps (and saved projects store) whose value nothing reads.
constexpr ParamRow NeverRead(ParamRow r) {
    r.read = false;
    return r;
}

// A row with its one-line description (what the control does, and what it
// needs to have an effect).
constexpr ParamRow Described(ParamRow r, const char* description) {
    r.description = description;
    return r;
}

// Each row's index is its place in the list.
template <std::size_t N>
constexpr std::array<ParamRow, N> Numbered(std::array<ParamRow, N> rows) {
    for (std::size_t i = 0; i < N; ++i) rows[i].index = static_cast<std::int32_t>(i);
    return rows;
}

}  // namespace param_rows

// ---------------------------------------------------------------- the table

inline constexpr auto kParamTable = [] {
    using namespace param_rows;
    return Numbered(std::to_array<ParamRow>({
        LayerRow(),
        GroupStartRow(1, "Detection"),
        Described(PopupRow<kDetectionModeChoices>(3, "Detection Mode", "Detection", kModeLumaBright,
                                                  &RenderSettings::detectionMode),
                  "What makes a pixel part of a blob: brightness, a colour, alpha, motion, a "
                  "channel, saturation, hue, edges or a learned background"),
        Described(ColorRow(4, "Key Color", "Detection", 255, 0, 0, &RenderSettings::keyColor),
                  "The colour Detection Mode Color Key looks for"),
        Described(AngleRow(5, "Hue Center", "Detection", 0, &RenderSettings::hueCenter),
                  "Centre of the hue band Detection Mode Hue Range looks for, in degrees around "
                  "the colour wheel"),
        Described(FloatSliderRow(6, "Hue Width", "Detection", 0.0f, 180.0f, 0.0f, 180.0f, 30.0f, 1,
                                 "degrees", &RenderSettings::hueWidth),
                  "Width of that hue band in degrees; wider catches more shades"),
        Described(FloatSliderRow(7, "Threshold", "Detection", 0.0f, 100.0f, 0.0f, 100.0f, 50.0f, 1,
                                 "percent", &RenderSettings::threshold),
                  "How strong a pixel must be, in percent of the mode's scale, to count as part of "
                  "a blob"),
        Described(FloatSliderRow(8, "Softness", "Detection", 0.0f, 100.0f, 0.0f, 100.0f, 0.0f, 1,
                                 "percent", &RenderSettings::softness),
                  "Blurs the detection before the Threshold, in percent; merges specks, rounds "
                  "blob edges"),
        Described(
            PopupRow<kDetectionQualityChoices>(9, "Detection Quality", "Detection",
                                               kQualityStandard, &RenderSettings::detectionQuality),
            "Size of the detection cells: Extreme looks at every pixel, Draft at 8x8 blocks "
            "(faster, coarser blobs)"),
        Described(FollowsAreaUnits(FloatSliderRow(10, "Min Blob Area", "Detection", 0.0f, 100000.0f,
                                                  0.0f, 5000.0f, 16.0f, 1, "square pixels",
                                                  &RenderSettings::minBlobArea),
                                   "percent of the frame", 5.0f, 2),
                  "Smallest blob kept, in square pixels (or percent of the frame with Area Units)"),
        Described(
            FollowsAreaUnits(FloatSliderRow(91, "Max Blob Area", "Detection", 0.0f, 1000000.0f,
                                            0.0f, 50000.0f, 0.0f, 1,
                                            "square pixels, 0 for no limit",
                                            &RenderSettings::maxBlobArea),
                             "percent of the frame, 0 for no limit", 50.0f, 2),
            "Largest blob kept, in square pixels (or percent of the frame); 0 keeps any size"),
        Described(IntSliderRow(11, "Max Blob Count", "Detection", 1, 512, 1, 512, 64, "blobs",
                               &RenderSettings::maxBlobCount),
                  "Most blobs drawn per frame, the first ones in Sort By order"),
        Described(PopupRow<kSortByChoices>(12, "Sort By", "Detection", kSortArea,
                                           &RenderSettings::sortBy),
                  "Which blobs come first (and keep the lowest numbers): the largest, top to "
                  "bottom then left to right, or the brightest"),
        Described(CheckboxRow(13, "Invert Mask", "Detection", 0, &RenderSettings::invertMask),
                  "Detect the pixels below the Threshold instead of those above"),
        Described(
            CheckboxRow(14, "Show Mask", "Detection", 0, &RenderSettings::showMask),
            "Show the detection mask in black and white instead of the HUD, to tune the detection"),
        Described(CheckboxRow(15, "Track IDs", "Detection", 0, &RenderSettings::trackIds),
                  "Follow blobs from frame to frame so that each keeps its number; Trails, fades "
                  "and exports need it"),
        Described(FloatSliderRow(16, "Jitter Smoothing", "Detection", 0.0f, 100.0f, 0.0f, 100.0f,
                                 0.0f, 1, "percent", &RenderSettings::jitterSmoothing),
                  "Steadies boxes and markers that shake from frame to frame, in percent; more is "
                  "steadier but lags"),
        GroupEndRow(2, "Detection"),
        GroupStartRow(17, "Blob Boxes"),
        Described(CheckboxRow(19, "Enable Boxes", "Blob Boxes", 1, &RenderSettings::enableBoxes),
                  "Draw a shape around every blob"),
        Described(PopupRow<kShapeStyleChoices>(20, "Shape Style", "Blob Boxes", kShapeRectangle,
                                               &RenderSettings::shapeStyle),
                  "The shape drawn around a blob: a box, rounded box, corner brackets, crop marks, "
                  "ellipse, hexagon, underline, its outline or its convex hull"),
        Described(
            ColorRow(21, "Border Color", "Blob Boxes", 255, 255, 255, &RenderSettings::borderColor),
            "Colour of the box lines"),
        Described(FloatSliderRow(22, "Border Thickness", "Blob Boxes", 0.0f, 50.0f, 0.0f, 20.0f,
                                 2.0f, 1, "pixels", &RenderSettings::borderThickness),
                  "Width of the box lines in pixels"),
        Described(FloatSliderRow(23, "Corner Radius", "Blob Boxes", 0.0f, 200.0f, 0.0f, 60.0f, 8.0f,
                                 1, "pixels", &RenderSettings::cornerRadius),
                  "Corner rounding of Shape Style Rounded, in pixels"),
        Described(FloatSliderRow(24, "Bracket Length", "Blob Boxes", 0.0f, 200.0f, 0.0f, 60.0f,
                                 16.0f, 1, "pixels", &RenderSettings::bracketLength),
                  "Length of each corner stroke of Shape Style Brackets and Crop Marks, in pixels"),
        Described(PopupRow<kFillStyleChoices>(25, "Fill Style", "Blob Boxes", kFillNone,
                                              &RenderSettings::fillStyle),
                  "Fill inside the box: none, solid, hatch or cross-hatch"),
        Described(
            ColorRow(26, "Fill Color", "Blob Boxes", 255, 255, 255, &RenderSettings::fillColor),
            "Colour of the box fill"),
        Described(FloatSliderRow(27, "Fill Opacity", "Blob Boxes", 0.0f, 100.0f, 0.0f, 100.0f,
                                 50.0f, 1, "percent", &RenderSettings::fillOpacity),
                  "Opacity of the box fill, in percent"),
        Described(FloatSliderRow(28, "Hatch Spacing", "Blob Boxes", 1.0f, 100.0f, 1.0f, 30.0f, 6.0f,
                                 1, "pixels", &RenderSettings::hatchSpacing),
                  "Distance between hatch lines of the fill, in pixels"),
        Described(AngleRow(29, "Hatch Angle", "Blob Boxes", 45, &RenderSettings::hatchAngle),
                  "Direction of the hatch lines of the fill, in degrees"),
        Described(FloatSliderRow(30, "Box Padding", "Blob Boxes", -100.0f, 200.0f, -50.0f, 50.0f,
                                 0.0f, 1, "pixels", &RenderSettings::boxPadding),
                  "Grows (or, below 0, shrinks) every box on each side, in pixels"),
        Described(FloatSliderRow(31, "Box Scale", "Blob Boxes", 10.0f, 400.0f, 10.0f, 200.0f,
                                 100.0f, 1, "percent", &RenderSettings::boxScale),
                  "Scales every box about its centre, in percent of the blob's size"),
        Described(CheckboxRow(32, "Squarify", "Blob Boxes", 0, &RenderSettings::squarify),
                  "Make every box a square, as wide as its longer side"),
        Described(FloatSliderRow(33, "Opacity", "Blob Boxes", 0.0f, 100.0f, 0.0f, 100.0f, 100.0f, 1,
                                 "percent", &RenderSettings::boxOpacity),
                  "Opacity of the box lines, in percent"),
        Described(IntSliderRow(34, "Random Seed", "Blob Boxes", 0, 10000, 0, 1000, 0, "seed value",
                               &RenderSettings::randomSeed),
                  "Seed for the per-blob variations (hatch offsets, bracket jitter); change it for "
                  "another random look"),
        GroupEndRow(18, "Blob Boxes"),
        GroupStartRow(35, "Center Markers"),
        Described(
            CheckboxRow(37, "Enable Markers", "Center Markers", 0, &RenderSettings::enableMarkers),
            "Draw a marker at the centre of every blob"),
        Described(PopupRow<kMarkerTypeChoices>(38, "Marker Type", "Center Markers", kMarkerDot,
                                               &RenderSettings::markerType),
                  "The marker's shape: dot, plus, cross, ring or crosshair"),
        Described(ColorRow(39, "Marker Color", "Center Markers", 255, 255, 255,
                           &RenderSettings::markerColor),
                  "Colour of the centre markers"),
        Described(FloatSliderRow(40, "Marker Size", "Center Markers", 0.0f, 200.0f, 0.0f, 40.0f,
                                 8.0f, 1, "pixels", &RenderSettings::markerSize),
                  "Size of the centre marker in pixels"),
        Described(FloatSliderRow(41, "Line Thickness", "Center Markers", 0.0f, 50.0f, 0.0f, 10.0f,
                                 2.0f, 1, "pixels", &RenderSettings::markerLineThickness),
                  "Line width of the plus, cross, ring and crosshair markers, in pixels; needs "
                  "Enable Markers"),
        GroupEndRow(36, "Center Markers"),
        GroupStartRow(42, "Labels"),
        Described(CheckboxRow(44, "Enable Labels", "Labels", 0, &RenderSettings::enableLabels),
                  "Write a text label beside every blob"),
        Described(CheckboxRow(45, "Show ID", "Labels", 1, &RenderSettings::showId),
                  "Put the blob's number in its label"),
        Described(
            CheckboxRow(46, "Show Coordinates", "Labels", 1, &RenderSettings::showCoordinates),
            "Put the blob's centre position, in pixels, in its label"),
        Described(CheckboxRow(47, "Show Dimensions", "Labels", 0, &RenderSettings::showDimensions),
                  "Put the blob's width and height, in pixels, in its label"),
        Described(CheckboxRow(48, "Show Area", "Labels", 0, &RenderSettings::showArea),
                  "Put the blob's area, in square pixels, in its label"),
        Described(CheckboxRow(49, "Custom Prefix", "Labels", 0, &RenderSettings::customPrefix),
                  "Kept so that saved projects load; changes nothing"),
        Described(PopupRow<kLabelFormatChoices>(50, "Format", "Labels", kLabelFormatPlain,
                                                &RenderSettings::labelFormat),
                  "How coordinates are written: X0000 Y0000, X000, Y000, (X, Y), hex, percent of "
                  "the frame or a matrix"),
        Described(ColorRow(51, "Label Color", "Labels", 255, 255, 255, &RenderSettings::labelColor),
                  "Colour of the label text"),
        Described(Scaled(FloatSliderRow(52, "Font Scale", "Labels", 10.0f, 400.0f, 10.0f, 200.0f,
                                        100.0f, 1, "percent", &RenderSettings::fontScale),
                         PixelScale::kPixels),
                  "Size of the label text, in percent of the built-in font size"),
        Described(PopupRow<kLabelPositionChoices>(53, "Position", "Labels", kLabelAbove,
                                                  &RenderSettings::labelPosition),
                  "Where the label sits: above, below, left of, right of or inside the box"),
        Described(Scaled(FloatSliderRow(54, "Offset X", "Labels", -500.0f, 500.0f, -100.0f, 100.0f,
                                        0.0f, 1, "pixels", &RenderSettings::labelOffsetX),
                         PixelScale::kPixelsX),
                  "Moves every label right (or, below 0, left), in pixels"),
        Described(Scaled(FloatSliderRow(55, "Offset Y", "Labels", -500.0f, 500.0f, -100.0f, 100.0f,
                                        0.0f, 1, "pixels", &RenderSettings::labelOffsetY),
                         PixelScale::kPixelsY),
                  "Moves every label down (or, below 0, up), in pixels"),
        Described(
            PopupRow<kLabelBackgroundChoices>(56, "Background", "Labels", kLabelBackgroundNone,
                                              &RenderSettings::labelBackground),
            "A backing behind the label text: none or a solid plate"),
        Described(CheckboxRow(57, "Leader Line", "Labels", 0, &RenderSettings::leaderLine),
                  "A thin line from a label moved away by Offset X/Y back to its box"),
        GroupEndRow(43, "Labels"),
        GroupStartRow(58, "Connection Lines"),
        Described(
            CheckboxRow(60, "Enable Lines", "Connection Lines", 0, &RenderSettings::enableLines),
            "Draw lines that connect the blobs"),
        Described(PopupRow<kTopologyChoices>(61, "Topology", "Connection Lines",
                                             kTopologySequential, &RenderSettings::topology),
                  "Which blobs are connected: in order, to the first, all pairs, a minimum "
                  "spanning tree, nearest neighbours, a Delaunay or a Voronoi graph"),
        Described(IntSliderRow(62, "K Neighbors", "Connection Lines", 1, 32, 1, 8, 2,
                               "neighbours per blob", &RenderSettings::kNeighbors),
                  "How many nearest neighbours each blob connects to with Topology Nearest-K"),
        Described(
            FloatSliderRow(63, "Max Distance", "Connection Lines", 0.0f, 10000.0f, 0.0f, 2000.0f,
                           0.0f, 1, "pixels, 0 for no limit", &RenderSettings::maxDistance),
            "Longest line drawn, in pixels; 0 draws lines of any length"),
        Described(ColorRow(64, "Line Color", "Connection Lines", 255, 255, 255,
                           &RenderSettings::lineColor),
                  "Colour of the connection lines"),
        Described(FloatSliderRow(65, "Line Opacity", "Connection Lines", 0.0f, 100.0f, 0.0f, 100.0f,
                                 100.0f, 1, "percent", &RenderSettings::lineOpacity),
                  "Opacity of the connection lines, in percent"),
        Described(FloatSliderRow(66, "Line Thickness", "Connection Lines", 0.0f, 50.0f, 0.0f, 10.0f,
                                 1.0f, 1, "pixels", &RenderSettings::lineThickness),
                  "Width of the connection lines, in pixels"),
        Described(PopupRow<kLineStyleChoices>(67, "Line Style", "Connection Lines", kLineStraight,
                                              &RenderSettings::lineStyle),
                  "Straight lines, Bezier curves or right-angled steps"),
        Described(
            FloatSliderRow(68, "Curvature", "Connection Lines", -100.0f, 100.0f, -100.0f, 100.0f,
                           0.0f, 1, "percent of the centre distance", &RenderSettings::curvature),
            "How far Bezier lines bend, in percent of the distance between the centres; the sign "
            "picks the side"),
        Described(CheckboxRow(69, "Dashed", "Connection Lines", 0, &RenderSettings::dashed),
                  "Draw the connection lines dashed"),
        Described(FloatSliderRow(70, "Dash Length", "Connection Lines", 0.0f, 200.0f, 0.0f, 40.0f,
                                 6.0f, 1, "pixels", &RenderSettings::dashLength),
                  "Length of each dash, in pixels; needs Dashed"),
        Described(FloatSliderRow(71, "Gap Length", "Connection Lines", 0.0f, 200.0f, 0.0f, 40.0f,
                                 4.0f, 1, "pixels", &RenderSettings::gapLength),
                  "Length of the gap between dashes, in pixels; needs Dashed"),
        Described(CheckboxRow(109, "Distance Labels", "Connection Lines", 0,
                              &RenderSettings::distanceLabels),
                  "Write each line's length, in pixels, at its middle"),
        Described(
            CheckboxRow(72, "Enable Arrows", "Connection Lines", 0, &RenderSettings::enableArrows),
            "Put an arrowhead on every connection line"),
        Described(FloatSliderRow(73, "Arrow Size", "Connection Lines", 0.0f, 100.0f, 0.0f, 20.0f,
                                 8.0f, 1, "pixels", &RenderSettings::arrowSize),
                  "Length of the arrowheads, in pixels"),
        Described(AngleRow(74, "Arrow Angle", "Connection Lines", 30, &RenderSettings::arrowAngle),
                  "Opening of the arrowheads, in degrees to each side of the line"),
        Described(FloatSliderRow(75, "Arrow Position", "Connection Lines", 0.0f, 1.0f, 0.0f, 1.0f,
                                 1.0f, 2, "fraction of the line from its start",
                                 &RenderSettings::arrowPosition),
                  "Where the arrowhead sits along its line: 0 at the start, 1 at the end"),
        Described(
            CheckboxRow(76, "Arrow Filled", "Connection Lines", 1, &RenderSettings::arrowFilled),
            "Solid arrowheads instead of two strokes"),
        GroupEndRow(59, "Connection Lines"),
        GroupStartRow(77, "Region FX"),
        Described(PopupRow<kRegionFxModeChoices>(79, "Mode", "Region FX", kRegionOff,
                                                 &RenderSettings::regionFxMode),
                  "An effect applied inside the blobs' boxes: invert, hue rotate, posterize, blur, "
                  "mosaic, shuffle, hatch, time shift or glitch"),
        Described(FloatSliderRow(80, "Amount", "Region FX", 0.0f, 100.0f, 0.0f, 100.0f, 50.0f, 1,
                                 "percent", &RenderSettings::regionFxAmount),
                  "Strength of the region effect, in percent"),
        Described(PopupRow<kApplyToChoices>(81, "Apply To", "Region FX", kApplyToAll,
                                            &RenderSettings::applyTo),
                  "Apply the region effect to every blob or to a random subset"),
        Described(FloatSliderRow(82, "Random Percent", "Region FX", 0.0f, 100.0f, 0.0f, 100.0f,
                                 50.0f, 1, "percent of the blobs", &RenderSettings::randomPercent),
                  "Share of the blobs that get the region effect with Apply To Random Subset, in "
                  "percent"),
        Described(IntSliderRow(83, "Seed", "Region FX", 0, 10000, 0, 1000, 0, "seed value",
                               &RenderSettings::regionFxSeed),
                  "Seed that picks the random subset; change it for another choice of blobs"),
        Described(CheckboxRow(84, "Use Exact Mask", "Region FX", 0, &RenderSettings::useExactMask),
                  "Apply the region effect to the blob's own pixels instead of its whole box"),
        GroupEndRow(78, "Region FX"),
        GroupStartRow(85, "Compositing"),
        Described(PopupRow<kRenderGraphicsOnChoices>(87, "Render Graphics On", "Compositing",
                                                     kGraphicsOnOriginal,
                                                     &RenderSettings::renderGraphicsOn),
                  "What the HUD is drawn over: the original picture, transparency (alpha) or a "
                  "solid colour"),
        Described(ColorRow(88, "Background Color", "Compositing", 0, 0, 0,
                           &RenderSettings::backgroundColor),
                  "The colour drawn behind the HUD with Render Graphics On Solid Color"),
        Described(FloatSliderRow(89, "Overlay Opacity", "Compositing", 0.0f, 100.0f, 0.0f, 100.0f,
                                 100.0f, 1, "percent", &RenderSettings::overlayOpacity),
                  "Opacity of all the HUD graphics over the picture, in percent"),
        Described(
            NeverRead(PopupRow<kLineAaQualityChoices>(90, "Line AA Quality", "Compositing",
                                                      kLineAaGood, &RenderSettings::lineAaQuality)),
            "Kept so that saved projects load; lines are always drawn at one quality"),
        GroupEndRow(86, "Compositing"),
        GroupStartRow(92, "Animation"),
        Described(FloatSliderRow(94, "Ants Speed", "Animation", -200.0f, 200.0f, -200.0f, 200.0f,
                                 0.0f, 1, "pixels per second", &RenderSettings::antsSpeed),
                  "Marching ants: moves the dashes along the box outlines, in pixels per second; 0 "
                  "for still, solid lines"),
        Described(FloatSliderRow(95, "Bracket Spin", "Animation", -180.0f, 180.0f, -180.0f, 180.0f,
                                 0.0f, 1, "degrees per second", &RenderSettings::bracketSpin),
                  "Turns the corner brackets around their box, in degrees per second"),
        Described(
            PopupRow<kScanSweepChoices>(96, "Scan Sweep", "Animation", kSweepOff,
                                        &RenderSettings::scanSweep),
            "A bright line that sweeps across the inside of every box, horizontally or vertically"),
        Described(FloatSliderRow(97, "Sweep Speed", "Animation", 0.1f, 5.0f, 0.1f, 5.0f, 1.0f, 2,
                                 "sweeps per second", &RenderSettings::sweepSpeed),
                  "How many times a second the scan line crosses its box"),
        Described(FloatSliderRow(98, "Sweep Brightness", "Animation", 0.0f, 100.0f, 0.0f, 100.0f,
                                 60.0f, 1, "percent", &RenderSettings::sweepBrightness),
                  "Brightness of the scan line, in percent"),
        Described(FloatSliderRow(99, "Label Flicker", "Animation", 0.0f, 100.0f, 0.0f, 100.0f, 0.0f,
                                 1, "percent", &RenderSettings::labelFlicker),
                  "Share of labels hidden at random, changing every three frames, in percent"),
        Described(CheckboxRow(100, "Birth Pop", "Animation", 0, &RenderSettings::birthPop),
                  "A new blob's box appears 1.3 times larger on its first frame; needs Track IDs"),
        GroupEndRow(93, "Animation"),
        GroupStartRow(101, "HUD Extras"),
        Described(
            CheckboxRow(103, "Velocity Vectors", "HUD Extras", 0, &RenderSettings::velocityVectors),
            "Draw an arrow from every tracked blob in the direction it moves; needs Track IDs"),
        Described(FloatSliderRow(104, "Vector Scale", "HUD Extras", 1.0f, 50.0f, 1.0f, 50.0f, 8.0f,
                                 1, "times the velocity per frame", &RenderSettings::vectorScale),
                  "Length of the velocity arrows, in times the movement per frame"),
        Described(CheckboxRow(105, "Data Panel", "HUD Extras", 0, &RenderSettings::dataPanel),
                  "A text panel in a corner with the blob count, the frame number and the "
                  "detection mode"),
        Described(PopupRow<kPanelCornerChoices>(106, "Panel Corner", "HUD Extras", kPanelTopLeft,
                                                &RenderSettings::panelCorner),
                  "The corner of the frame the data panel sits in"),
        Described(
            ColorRow(107, "Panel Color", "HUD Extras", 255, 255, 255, &RenderSettings::panelColor),
            "Colour of the data panel's text"),
        Described(CheckboxRow(108, "Area Meters", "HUD Extras", 0, &RenderSettings::areaMeters),
                  "A bar on every box showing its blob's area against the largest blob's"),
        GroupEndRow(102, "HUD Extras"),
        // Controls added after the effect's first release: appended, so that
        // saved projects keep every earlier position.
        GroupStartRow(110, "Tracking"),
        Described(PopupRow<kTrackModeChoices>(112, "Track Mode", "Tracking", kTrackFrameToFrame,
                                              &RenderSettings::trackMode),
                  "Frame To Frame matches each frame with the one before; Persistent keeps tracks "
                  "through the clip, with lost and confirmed states"),
        Described(
            FloatSliderRow(113, "Max Move", "Tracking", 0.1f, 100.0f, 0.5f, 50.0f, 10.0f, 1,
                           "percent of the frame diagonal per frame", &RenderSettings::maxMove),
            "Farthest a blob may move between frames and keep its track, in percent of the frame "
            "diagonal"),
        Described(IntSliderRow(114, "Lost Frames", "Tracking", 0, 1000, 0, 60, 10, "frames",
                               &RenderSettings::lostFrames),
                  "Frames a track may go unseen before it ends, with Track Mode Persistent"),
        Described(IntSliderRow(115, "Confirm Frames", "Tracking", 1, 100, 1, 10, 1, "frames",
                               &RenderSettings::confirmFrames),
                  "Frames a new track must be seen before it is shown, with Track Mode Persistent"),
        Described(
            PopupRow<kPredictionChoices>(116, "Prediction", "Tracking", kPredictionConstantVelocity,
                                         &RenderSettings::prediction),
            "Where a track is looked for next: where it was, or further along its motion (constant "
            "velocity)"),
        GroupEndRow(111, "Tracking"),
        GroupStartRow(117, "Trails"),
        Described(CheckboxRow(119, "Enable Trails", "Trails", 0, &RenderSettings::enableTrails),
                  "A line behind every tracked blob through its past centres; needs Track IDs "
                  "and Track Mode Persistent"),
        Described(IntSliderRow(120, "Trail Length", "Trails", 1, 500, 2, 120, 20, "frames",
                               &RenderSettings::trailLength),
                  "How many frames back a trail reaches"),
        Described(IntSliderRow(121, "Trail Every", "Trails", 1, 60, 1, 10, 1, "frames",
                               &RenderSettings::trailEvery),
                  "Keep the centre of every Nth frame (counted from the clip's start)"),
        Described(FloatSliderRow(122, "Trail Fade", "Trails", 0.0f, 100.0f, 0.0f, 100.0f, 100.0f, 1,
                                 "percent", &RenderSettings::trailFade),
                  "Opacity lost from the head of a trail to its tail"),
        Described(FloatSliderRow(123, "Trail Fade Curve", "Trails", 0.1f, 10.0f, 0.1f, 4.0f, 1.0f,
                                 2, "exponent", &RenderSettings::trailFadeCurve),
                  "Shape of the fade along the trail: 1 linear, above 1 fades sooner"),
        Described(PopupRow<kTrailSmoothingChoices>(124, "Trail Smoothing", "Trails",
                                                   kTrailSmoothingCatmullRom,
                                                   &RenderSettings::trailSmoothing),
                  "Straight segments, or a Catmull-Rom curve through the kept centres"),
        Described(FloatSliderRow(125, "Trail Thickness", "Trails", 0.0f, 50.0f, 0.0f, 10.0f, 2.0f,
                                 1, "pixels", &RenderSettings::trailThickness),
                  "Width of the trail line"),
        Described(
            ColorRow(126, "Trail Color", "Trails", 255, 255, 255, &RenderSettings::trailColor),
            "Colour of the trails (Color By Track overrides it)"),
        GroupEndRow(118, "Trails"),
        GroupStartRow(127, "Track Looks"),
        Described(IntSliderRow(129, "Fade In", "Track Looks", 0, 240, 0, 60, 0, "frames",
                               &RenderSettings::fadeIn),
                  "Frames a newly confirmed track's graphics take to appear; needs Track Mode "
                  "Persistent"),
        Described(IntSliderRow(130, "Fade Out", "Track Looks", 0, 240, 0, 60, 0, "frames",
                               &RenderSettings::fadeOut),
                  "Frames a lost track keeps its box, coasting and fading; at most Lost Frames; "
                  "needs Track Mode Persistent"),
        Described(PopupRow<kColorByTrackChoices>(131, "Color By Track", "Track Looks",
                                                 kColorByTrackOff, &RenderSettings::colorByTrack),
                  "Give each track its own colour for boxes, markers, labels, lines and trails"),
        Described(PopupRow<kTrackPaletteChoices>(132, "Track Palette", "Track Looks", kPaletteVivid,
                                                 &RenderSettings::trackPalette),
                  "The palette Color By Track Palette takes its colours from"),
        GroupEndRow(128, "Track Looks"),
        GroupStartRow(133, "Layout"),
        Described(CheckboxRow(135, "Avoid Overlaps", "Layout", 0, &RenderSettings::avoidOverlaps),
                  "Place labels so that none covers another or the data panel"),
        Described(CheckboxRow(136, "Label Outline", "Layout", 0, &RenderSettings::labelOutline),
                  "A dark one-pixel halo around label glyphs, for contrast without a backing"),
        Described(PopupRow<kHudScaleChoices>(137, "HUD Scale", "Layout", kHudScalePixels,
                                             &RenderSettings::hudScale),
                  "Count pixel sizes in frame pixels, or in pixels of a 1080-row frame"),
        GroupEndRow(134, "Layout"),
        GroupStartRow(138, "Blob Filters"),
        Described(CheckboxRow(140, "Ignore Edge Blobs", "Blob Filters", 0,
                              &RenderSettings::ignoreEdgeBlobs),
                  "Drop blobs whose box touches the frame edge"),
        Described(PopupRow<kAreaUnitsChoices>(141, "Area Units", "Blob Filters", kAreaUnitsPixels,
                                              &RenderSettings::areaUnits),
                  "Count Min and Max Blob Area in square pixels or percent of the frame, and "
                  "Merge Distance in pixels or percent of the frame diagonal"),
        Described(FloatSliderRow(142, "Min Circularity", "Blob Filters", 0.0f, 1.0f, 0.0f, 1.0f,
                                 0.0f, 2, "4 pi area / perimeter squared, 0 for no limit",
                                 &RenderSettings::minCircularity),
                  "Drop blobs less round than this (1 is a disc)"),
        Described(FloatSliderRow(143, "Max Elongation", "Blob Filters", 0.0f, 100.0f, 0.0f, 20.0f,
                                 0.0f, 1, "ratio of the long to the short axis, 0 for no limit",
                                 &RenderSettings::maxElongation),
                  "Drop blobs longer than this many times their width"),
        Described(FloatSliderRow(144, "Min Fill", "Blob Filters", 0.0f, 100.0f, 0.0f, 100.0f, 0.0f,
                                 1, "percent of the box", &RenderSettings::minFill),
                  "Drop blobs that fill less of their box than this"),
        Described(
            FollowsAreaUnits(FloatSliderRow(
                145, "Merge Distance", "Blob Filters", 0.0f, 1000.0f, 0.0f, 100.0f, 0.0f, 1,
                "pixels, or percent of the diagonal; 0 for off", &RenderSettings::mergeDistance),
                "percent of the diagonal, 0 for off", 10.0f, 2),
            "Join blobs whose boxes come closer than this into one"),
        Described(
            FloatSliderRow(146, "Hysteresis", "Blob Filters", 0.0f, 100.0f, 0.0f, 50.0f, 0.0f, 1,
                           "percent below Threshold, 0 for off", &RenderSettings::hysteresis),
            "Cells down to this far below Threshold join a region that has a cell above it"),
        Described(FloatSliderRow(147, "ROI Left", "Blob Filters", 0.0f, 100.0f, 0.0f, 100.0f, 0.0f,
                                 1, "percent of the frame width", &RenderSettings::roiLeft),
                  "Left edge of the region blobs are detected in"),
        Described(FloatSliderRow(148, "ROI Top", "Blob Filters", 0.0f, 100.0f, 0.0f, 100.0f, 0.0f,
                                 1, "percent of the frame height", &RenderSettings::roiTop),
                  "Top edge of the region blobs are detected in"),
        Described(
            FloatSliderRow(149, "ROI Right", "Blob Filters", 0.0f, 100.0f, 0.0f, 100.0f, 100.0f, 1,
                           "percent of the frame width", &RenderSettings::roiRight),
            "Right edge of the region blobs are detected in"),
        Described(
            FloatSliderRow(150, "ROI Bottom", "Blob Filters", 0.0f, 100.0f, 0.0f, 100.0f, 100.0f, 1,
                           "percent of the frame height", &RenderSettings::roiBottom),
            "Bottom edge of the region blobs are detected in"),
        Described(PopupRow<kCentroidChoices>(151, "Centroid", "Blob Filters", kCentroidCells,
                                             &RenderSettings::centroid),
                  "Centroids from the cells alone, or weighted by how strongly each cell is "
                  "detected"),
        Described(PopupRow<kMarkerAtChoices>(152, "Marker At", "Blob Filters", kMarkerAtCentroid,
                                             &RenderSettings::markerAt),
                  "Put the centre marker on the centroid, the box centre, or the blob's own "
                  "point nearest the centroid"),
        GroupEndRow(139, "Blob Filters"),
        GroupStartRow(153, "Background"),
        Described(IntSliderRow(155, "Background Learn", "Background", 1, 1000, 1, 300, 50, "frames",
                               &RenderSettings::backgroundLearn),
                  "Frames the learned background of Detection Mode Background adapts over"),
        // The group's last member, so the group end alone moved one place
        // (it holds no value, and hosts match it by its identifier).
        Described(LayerParamRow(156, "Clean Plate", "Background"),
                  "A still of the background without the objects, subtracted by Detection Mode "
                  "Background instead of the learned background; None: learned from the clip"),
        GroupEndRow(154, "Background"),
        GroupStartRow(157, "Background Model"),
        Described(PopupRow<kBackgroundModelChoices>(159, "Background Model", "Background Model",
                                                    kModelLumaAverage,
                                                    &RenderSettings::backgroundModel),
                  "What the learned background keeps per cell: a luma average, or the mean and "
                  "spread of each colour channel"),
        Described(CheckboxRow(160, "Selective Update", "Background Model", 0,
                              &RenderSettings::selectiveUpdate),
                  "Do not learn the background under confirmed tracks, so stopped objects stay"),
        Described(CheckboxRow(161, "Gain Compensation", "Background Model", 0,
                              &RenderSettings::gainCompensation),
                  "Scale the background by the frame's overall brightness change before comparing"),
        Described(CheckboxRow(162, "Ghost Removal", "Background Model", 0,
                              &RenderSettings::ghostRemoval),
                  "Absorb at once foreground that stays still where no track stopped"),
        Described(IntSliderRow(163, "Ghost Frames", "Background Model", 1, 1000, 1, 60, 5,
                               "frames", &RenderSettings::ghostFrames),
                  "Frames foreground must stay still before Ghost Removal absorbs it"),
        GroupEndRow(158, "Background Model"),
        GroupStartRow(180, "Track Rules"),
        Described(
            CheckboxRow(182, "Honest Coasting", "Track Rules", 0, &RenderSettings::honestCoasting),
            "A lost track slows down, never coasts faster than it moved when seen or out of "
            "the frame, and ends when its prediction leaves the frame"),
        Described(FloatSliderRow(183, "Appearance Weight", "Track Rules", 0.0f, 100.0f, 0.0f,
                                 100.0f, 0.0f, 1, "percent of the gate, 0 for off",
                                 &RenderSettings::appearanceWeight),
                  "How much a difference in mean colour and area adds to the distance a track "
                  "is matched by"),
        Described(
            FloatSliderRow(184, "Edge Blob Max Area", "Track Rules", 0.0f, 100.0f, 0.0f, 100.0f,
                           100.0f, 1, "percent of the frame area, 100 for every size",
                           &RenderSettings::edgeBlobMaxArea),
            "Ignore Edge Blobs drops only edge blobs smaller than this, so that large objects "
            "at the edge stay"),
        Described(CheckboxRow(185, "Split Merged Blobs", "Track Rules", 0,
                              &RenderSettings::splitMergedBlobs),
                  "A blob that two or more confirmed tracks move into is split between them, and "
                  "Merge Distance never joins two of them; needs Track Mode Persistent"),
        Described(IntSliderRow(186, "Motion Frame Gap", "Track Rules", 1, 15, 1, 15, 1, "frames",
                               &RenderSettings::motionFrameGap),
                  "How many frames back Detection Mode Motion compares with: more finds slow "
                  "objects whole"),
        GroupEndRow(181, "Track Rules"),
        GroupStartRow(210, "Detection Rules"),
        Described(FloatSliderRow(212, "Busy Cover", "Detection Rules", 0.0f, 100.0f, 0.0f, 100.0f,
                                 100.0f, 1, "percent of the frame, 100 for never busy",
                                 &RenderSettings::busyCover),
                  "A frame whose mask covers more than this is busy (moving leaves, water, a "
                  "shot change): it is cut at Threshold alone, without Hysteresis"),
        Described(
            FollowsAreaUnits(FloatSliderRow(
                213, "Merge When Busy", "Detection Rules", 0.0f, 1000.0f, 0.0f, 100.0f, 0.0f, 1,
                "pixels, or percent of the diagonal; 0 for off", &RenderSettings::busyMergeDistance),
                "percent of the diagonal, 0 for off", 10.0f, 2),
            "Merge Distance in busy frames, instead of the Blob Filters one"),
        Described(CheckboxRow(214, "Motion Colour", "Detection Rules", 0,
                              &RenderSettings::motionColour),
                  "Detection Mode Motion measures the largest change of red, green or blue, "
                  "not of luma: finds moving objects of the background's brightness"),
        GroupEndRow(211, "Detection Rules"),
    }));
}();

// Entries in the host's parameter array, the input layer included.
inline constexpr int kParamCount = static_cast<int>(kParamTable.size());

// ---------------------------------------------------------------- compile-time checks

namespace param_rows {

// Identifiers are handed out in ranges, one per group being built, so a
// range may have rows still to come; each identifier is used once.
inline constexpr std::int32_t kMaxParamId = 1000;

constexpr bool IdentifiersUniqueAndPositive() {
    bool seen[kMaxParamId] = {};
    for (int i = 1; i < kParamCount; ++i) {
        const std::int32_t id = kParamTable[i].id;
        if (id < 1 || id >= kMaxParamId || seen[id]) return false;
        seen[id] = true;
    }
    return kParamTable[0].id == 0;
}

constexpr int BoundFieldCount(const SettingsField& f) {
    return (f.number != nullptr ? 1 : 0) + (f.integer != nullptr ? 1 : 0) +
           (f.flag != nullptr ? 1 : 0) + (f.color != nullptr ? 1 : 0);
}

constexpr bool BindsItsKindsField(const ParamRow& r) {
    switch (r.kind) {
        case ParamKind::kLayer:
        case ParamKind::kGroupStart:
        case ParamKind::kGroupEnd:
            return BoundFieldCount(r.field) == 0;
        case ParamKind::kPopup:
        case ParamKind::kIntSlider:
            return BoundFieldCount(r.field) == 1 && r.field.integer != nullptr;
        case ParamKind::kFloatSlider:
        case ParamKind::kAngle:
            return BoundFieldCount(r.field) == 1 && r.field.number != nullptr;
        case ParamKind::kCheckbox:
            return BoundFieldCount(r.field) == 1 && r.field.flag != nullptr;
        case ParamKind::kColor:
            return BoundFieldCount(r.field) == 1 && r.field.color != nullptr;
    }
    return false;
}

constexpr bool SameField(const SettingsField& a, const SettingsField& b) {
    return (a.number != nullptr && a.number == b.number) ||
           (a.integer != nullptr && a.integer == b.integer) ||
           (a.flag != nullptr && a.flag == b.flag) || (a.color != nullptr && a.color == b.color);
}

constexpr bool EveryValueRowBindsOwnField() {
    for (int i = 0; i < kParamCount; ++i) {
        if (!BindsItsKindsField(kParamTable[i])) return false;
        for (int j = 0; j < i; ++j) {
            if (SameField(kParamTable[i].field, kParamTable[j].field)) return false;
        }
    }
    return true;
}

constexpr bool ChoiceCountsMatch() {
    for (const ParamRow& r : kParamTable) {
        if (r.kind != ParamKind::kPopup) continue;
        int count = 1;
        for (const char* c = r.choices; *c != 0; ++c) count += *c == '|' ? 1 : 0;
        if (count != r.numChoices) return false;
        if (r.defaultValue < 1.0f || r.defaultValue > static_cast<float>(r.numChoices)) {
            return false;
        }
    }
    return true;
}

constexpr bool SlidersAndAnglesHaveUnits() {
    for (const ParamRow& r : kParamTable) {
        const bool numeric = r.kind == ParamKind::kFloatSlider || r.kind == ParamKind::kIntSlider ||
                             r.kind == ParamKind::kAngle;
        if (numeric != (r.unit[0] != 0)) return false;
    }
    return true;
}

constexpr bool PixelSizesFollowThePreview() {
    for (const ParamRow& r : kParamTable) {
        if (r.scale != PixelScale::kNone && r.kind != ParamKind::kFloatSlider) return false;
        if (ScaleOfUnit(r.unit) != PixelScale::kNone && r.scale == PixelScale::kNone) return false;
    }
    return true;
}

constexpr bool NamesFitTheRecord() {
    for (const ParamRow& r : kParamTable) {
        int length = 0;
        for (const char* c = r.name; *c != 0; ++c) ++length;
        if (length > 31) return false;
    }
    return true;
}

constexpr bool AreaUnitRowsArePixelSliders() {
    for (const ParamRow& r : kParamTable) {
        if (r.followsAreaUnits &&
            (r.kind != ParamKind::kFloatSlider || r.scale == PixelScale::kNone)) {
            return false;
        }
    }
    return true;
}

constexpr bool LayerParamsAreNamedAndUnbound() {
    for (int i = 1; i < kParamCount; ++i) {
        const ParamRow& r = kParamTable[i];
        if (r.kind == ParamKind::kLayer && (r.name[0] == 0 || BoundFieldCount(r.field) != 0)) {
            return false;
        }
    }
    return true;
}

static_assert(kParamTable[0].kind == ParamKind::kLayer, "position 0 is the input layer");
static_assert(LayerParamsAreNamedAndUnbound(),
              "a layer parameter has no name, or binds a settings field");
static_assert(IdentifiersUniqueAndPositive(), "parameter identifiers must be 1..999, each once");
static_assert(EveryValueRowBindsOwnField(),
              "a value row binds no field, a field of another kind, or a field another row binds");
static_assert(ChoiceCountsMatch(), "popup choice count or default out of step with its list");
static_assert(SlidersAndAnglesHaveUnits(), "sliders and angles, and only they, name a unit");
static_assert(NamesFitTheRecord(), "a display name is longer than 31 characters");
static_assert(PixelSizesFollowThePreview(),
              "a value in pixels does not follow the preview, or a row other than a float "
              "slider does");
static_assert(AreaUnitRowsArePixelSliders(),
              "a row that follows Area Units is not a pixel-sized float slider");

}  // namespace param_rows

// ---------------------------------------------------------------- finding rows

// Position of the row that reads into `field`. Evaluated at compile time
// only: a field no row reads does not compile.
template <typename T>
consteval int ParamIndexOf(T RenderSettings::*field) {
    for (const ParamRow& r : kParamTable) {
        if constexpr (std::is_same_v<T, float>) {
            if (r.field.number == field) return r.index;
        } else if constexpr (std::is_same_v<T, std::int32_t>) {
            if (r.field.integer == field) return r.index;
        } else if constexpr (std::is_same_v<T, bool>) {
            if (r.field.flag == field) return r.index;
        } else {
            if (r.field.color == field) return r.index;
        }
    }
    throw "no parameter row reads this field";
}

// Position of the start (or end) row of the named group. Evaluated at
// compile time only: a group that does not exist does not compile.
consteval int GroupRowIndex(const char* group, ParamKind kind) {
    for (const ParamRow& r : kParamTable) {
        if (r.kind != kind) continue;
        const char* a = r.group;
        const char* b = group;
        while (*a != 0 && *a == *b) {
            ++a;
            ++b;
        }
        if (*a == *b) return r.index;
    }
    throw "no such parameter group";
}

// Position of the layer parameter with this display name (index 0, the
// input layer, excluded). Evaluated at compile time only.
consteval int LayerParamIndex(const char* name) {
    for (const ParamRow& r : kParamTable) {
        if (r.kind != ParamKind::kLayer || r.index == 0) continue;
        const char* a = r.name;
        const char* b = name;
        while (*a != 0 && *a == *b) {
            ++a;
            ++b;
        }
        if (*a == *b) return r.index;
    }
    throw "no such layer parameter";
}

// The host's type code of a row's kind.
constexpr PF_ParamType HostParamType(ParamKind kind) {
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
        case ParamKind::kLayer:
            break;
    }
    return PF_Param_LAYER;
}

}  // namespace vantrel
