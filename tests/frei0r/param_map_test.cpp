// The frei0r parameter list and its value conversions, checked against the
// parameter table and against hand-worked values.
#include "frei0r/param_map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "core/numeric.h"
#include "params/param_defs.h"
#include "tests/support/host_popup.h"

namespace vantrel::frei0r {
namespace {

using test::HostPopupValue;

// Choices count from 1, so 0 cannot be mistaken for a real one.
constexpr std::int32_t kNoChoice = 0;  // the text names no choice

// There is no range check, and a negative index turns into a huge one in the cast, so callers must
// pass a real table row.
const ParamRow& Row(int index) {
    return kParamTable[static_cast<std::size_t>(index)];
}

// Turns a parameter table row into its place in the frei0r list by a linear search. Own parameters
// are passed over because their row field does not stand for a control: Clean Plate, for one,
// carries kParamInputLayer. A row without a control gives -1, which SetFrei0rParam and
// GetFrei0rParam ignore, so a wrong row in a test shows up as a value that does not change.
int IndexOf(int row) {
    for (int i = 0; i < kFrei0rParamCount; ++i) {
        if (IsFrei0rOwnParam(i)) continue;
        if (kFrei0rParams[static_cast<std::size_t>(i)].row == row) return i;
    }
    return -1;
}

// ---------------------------------------------------------------- the list

// Frame Rate keeps the place after the first 91 controls, Track File the
// place after the Tracking controls, and Clean Plate the place after the
// controls there were when it came, that hosts' saved values know them by;
// controls added later follow them.
TEST(Frei0rParamList, EveryControlInRegistrationOrderFrameRateAndTrackFileInPlace) {
    // n walks the frei0r list while the loop walks the table; the two drift apart at skipped rows
    // and at the three reserved places. controls counts just the rows that are exposed.
    int n = 0;
    int controls = 0;
    for (const ParamRow& row : kParamTable) {
        // Layers and group markers hold no value a frei0r host could set, so they take no place in
        // the list and n stays where it is.
        if (row.kind == ParamKind::kLayer || row.kind == ParamKind::kGroupStart ||
            row.kind == ParamKind::kGroupEnd) {
            continue;
        }
        // The checks run in rising order of place, before n is used, so a control that would land
        // on a reserved place moves one further. The control after the first 91 finds n at 91 and
        // goes to 92; five controls later n is 97 and steps to 98.
        if (n == kFrei0rFrameRate) ++n;
        if (n == kFrei0rTrackFile) ++n;
        if (n == kFrei0rCleanPlate) ++n;
        ++controls;
        // Fatal, because the next line indexes the list with n.
        ASSERT_LT(n, kFrei0rParamCount);
        const Frei0rParamInfo& p = kFrei0rParams[static_cast<std::size_t>(n)];
        EXPECT_EQ(p.row, row.index) << n;
        // Sliders of both kinds and angles share the last branch: frei0r has one number type, and
        // their ranges are mapped from 0..1.
        const int expectedType = row.kind == ParamKind::kCheckbox ? F0R_PARAM_BOOL
                                 : row.kind == ParamKind::kColor  ? F0R_PARAM_COLOR
                                 : row.kind == ParamKind::kPopup  ? F0R_PARAM_STRING
                                                                  : F0R_PARAM_DOUBLE;
        EXPECT_EQ(p.type, expectedType) << row.name;
        ++n;
    }
    // 91 controls come before Frame Rate and five more, at 92 to 96, before Track File at 97,
    // which makes 96 the least the table can hold.
    EXPECT_GE(controls, 96);
    // The loop steps over Clean Plate only when another control follows it. If the last control
    // sits at 126, n ends at 127 and the list still has 128 entries, hence the max; with later
    // controls n is already past it.
    EXPECT_EQ(std::max(n, kFrei0rCleanPlate + 1), kFrei0rParamCount);
    // The loop takes the reserved places from the constants and would follow them if they moved.
    // The literal numbers here are what pins them.
    EXPECT_EQ(kFrei0rFrameRate, 91);
    EXPECT_EQ(kFrei0rCleanPlate, 127);
    EXPECT_STREQ(kFrei0rParams[kFrei0rCleanPlate].name.c_str(), "Clean Plate");
    EXPECT_EQ(kFrei0rParams[kFrei0rCleanPlate].type, F0R_PARAM_STRING);
    EXPECT_EQ(kFrei0rParams[kFrei0rCleanPlate].row, kParamInputLayer);
    EXPECT_EQ(kFrei0rTrackFile, 97);
    // The last Tracking control sits just before Track File.
    EXPECT_EQ(kFrei0rParams[kFrei0rTrackFile - 1].row, kParamPrediction);
    EXPECT_STREQ(kFrei0rParams[kFrei0rFrameRate].name.c_str(), "Frame Rate");
    EXPECT_EQ(kFrei0rParams[kFrei0rFrameRate].type, F0R_PARAM_STRING);
    EXPECT_STREQ(kFrei0rParams[kFrei0rTrackFile].name.c_str(), "Track File");
    EXPECT_EQ(kFrei0rParams[kFrei0rTrackFile].type, F0R_PARAM_STRING);
}

// Two table rows would both read Line Thickness, so each gets its group in front. The names have
// to tell parameters apart because RunRenderer in programs_test.cpp passes them to --set as keys.
TEST(Frei0rParamList, DisplayNamesWithOnlyTheSharedOneQualified) {
    for (int i = 0; i < kFrei0rParamCount; ++i) {
        if (IsFrei0rOwnParam(i)) continue;
        const Frei0rParamInfo& p = kFrei0rParams[static_cast<std::size_t>(i)];
        // Built from pointer and size together, so a stored size that disagrees with the text
        // fails the comparison too.
        const std::string name(p.name.c_str(), p.name.size);
        if (p.row == kParamMarkerLineThickness) {
            EXPECT_EQ(name, "Center Markers/Line Thickness");
        } else if (p.row == kParamLineThickness) {
            EXPECT_EQ(name, "Connection Lines/Line Thickness");
        } else {
            EXPECT_EQ(name, Row(p.row).name);
        }
    }
}

struct ExplanationCase {
    ParamIndex row;
    const char* text;
};

// The cases go through the wordings by kind: plain sliders, a whole-number slider that adds the
// rounding, ranges that go below zero, an angle, a checkbox with no range, a colour with its
// default in bytes, and a popup that lists its choices.
TEST(Frei0rParamList, ExplanationsGiveGroupRangeUnitAndDefault) {
    // The row's one-line description comes first, as the parameter table has it.
    const ExplanationCase cases[] = {
        {kParamThreshold,
         "Detection: How strong a pixel must be, in percent of the mode's scale, to count as part "
         "of a blob; 0 to 100 (percent), mapped linearly from 0..1; default 50"},
        {kParamMaxBlobCount,
         "Detection: Most blobs drawn per frame, the first ones in Sort By order; 1 to 512 (blobs, "
         "whole numbers), mapped linearly from 0..1 and rounded; default 64"},
        {kParamSweepSpeed,
         "Animation: How many times a second the scan line crosses its box; 0.1 to 5 (sweeps per "
         "second), mapped linearly from 0..1; default 1"},
        {kParamBoxPadding,
         "Blob Boxes: Grows (or, below 0, shrinks) every box on each side, in pixels; -100 to 200 "
         "(pixels), mapped linearly from 0..1; default 0"},
        {kParamHatchAngle,
         "Blob Boxes: Direction of the hatch lines of the fill, in degrees; -360 to 360 (degrees), "
         "mapped linearly from 0..1; default 45"},
        {kParamEnableBoxes, "Blob Boxes: Draw a shape around every blob; on or off; default on"},
        {kParamKeyColor,
         "Detection: The colour Detection Mode Color Key looks for; colour; default red 255, green "
         "0, blue 0"},
        {kParamDetectionQuality,
         "Detection: Size of the detection cells: Extreme looks at every pixel, Draft at 8x8 "
         "blocks (faster, coarser blobs); one of Extreme|High|Standard|Medium|Low|Draft (any "
         "case), or its number 1 to 6; default Standard"},
        {kParamBoxOpacity,
         "Blob Boxes: Opacity of the box lines, in percent; 0 to 100 (percent), mapped linearly "
         "from 0..1; default 100"},
    };
    for (const ExplanationCase& c : cases) {
        EXPECT_STREQ(kFrei0rParams[static_cast<std::size_t>(IndexOf(c.row))].explanation.c_str(),
                     c.text);
    }
    // Frame Rate has no table row to look up, so it is reached by its own index, and only its
    // default is checked.
    EXPECT_NE(std::string(kFrei0rParams[kFrei0rFrameRate].explanation.c_str()).find("default auto"),
              std::string::npos);
}

// ---------------------------------------------------------------- value conversions

struct SliderCase {
    // unit is what a frei0r host sends, 0 to 1; value is the same setting in the parameter's own
    // units.
    ParamIndex row;
    double unit;
    double value;
};

TEST(Frei0rValues, SlidersMapZeroToOneOntoTheValidRange) {
    // The mapping is low + unit * (high - low). Box Padding runs from -100 to 200, so 1/3 gives
    // -100 + 300/3 = 0. Sweep Speed's lower limit is written as 0.1f because the expected end is
    // the float nearest 0.1, not the double.
    const SliderCase cases[] = {
        {kParamThreshold, 0.0, 0.0},
        {kParamThreshold, 1.0, 100.0},
        {kParamThreshold, 0.25, 25.0},
        {kParamBoxPadding, 0.0, -100.0},
        {kParamBoxPadding, 1.0 / 3.0, 0.0},
        {kParamBoxPadding, 1.0, 200.0},
        {kParamMinBlobArea, 0.0005, 50.0},
        {kParamArrowPosition, 0.5, 0.5},
        {kParamSweepSpeed, 0.0, static_cast<double>(0.1f)},
        {kParamSweepSpeed, 1.0, 5.0},
    };
    for (const SliderCase& c : cases) {
        // Both sides are cut to float, so a residue in the last bits of the double does not fail
        // here. The check after the loop is the one made in full double precision.
        EXPECT_EQ(static_cast<float>(SliderValueFromUnit(Row(c.row), c.unit)),
                  static_cast<float>(c.value))
            << Row(c.row).name << " at " << c.unit;
    }
    // Exactly 0, not a rounding residue, where the range crosses zero.
    EXPECT_EQ(SliderValueFromUnit(Row(kParamBoxPadding), 1.0 / 3.0), 0.0);
}

TEST(Frei0rValues, IntegerSlidersRoundHalfAwayFromZeroWithinRange) {
    // Max Blob Count runs from 1 to 512, so the middle is 1 + 0.5 * 511 = 256.5. Truncating would
    // give 256, and so would rounding halves to even; 257 tells them apart.
    EXPECT_EQ(IntSliderValueFromUnit(Row(kParamMaxBlobCount), 0.0), 1);
    EXPECT_EQ(IntSliderValueFromUnit(Row(kParamMaxBlobCount), 1.0), 512);
    EXPECT_EQ(IntSliderValueFromUnit(Row(kParamMaxBlobCount), 0.5), 257);  // 256.5
    EXPECT_EQ(IntSliderValueFromUnit(Row(kParamKNeighbors), 2.0 / 31.0), 3);
    EXPECT_EQ(IntSliderValueFromUnit(Row(kParamRandomSeed), 0.00004), 0);  // 0.4
}

TEST(Frei0rValues, AnglesMapOntoPlusMinus360DegreesInFixedPoint) {
    // An angle is (unit * 720 - 360) degrees times 65536. For 0.5625 that is 405 - 360 = 45
    // degrees. The units used here are exact binary fractions, so the results can be compared for
    // equality.
    EXPECT_EQ(AngleFromUnit(0.0), -360 * 65536);
    EXPECT_EQ(AngleFromUnit(0.5), 0);
    EXPECT_EQ(AngleFromUnit(0.5625), 45 * 65536);
    EXPECT_EQ(AngleFromUnit(1.0), 360 * 65536);
    EXPECT_EQ(AngleFromUnit(0.25), -180 * 65536);
}

// UnitFromDefault and the three conversions must undo each other. A host that reads a default as a
// number from 0 to 1 and sends it back would otherwise shift the setting without the user touching
// it.
TEST(Frei0rValues, EveryDefaultSurvivesTheMappingExactly) {
    for (const ParamRow& row : kParamTable) {
        // Called for each row, layers and group markers included, so it has to accept kinds that
        // have no default to map.
        const double unit = UnitFromDefault(row);
        switch (row.kind) {
            case ParamKind::kFloatSlider:
                EXPECT_EQ(static_cast<float>(SliderValueFromUnit(row, unit)), row.defaultValue)
                    << row.name;
                break;
            case ParamKind::kIntSlider:
                EXPECT_EQ(IntSliderValueFromUnit(row, unit),
                          static_cast<std::int32_t>(row.defaultValue))
                    << row.name;
                break;
            case ParamKind::kAngle:
                // The default is cut to whole degrees before it is scaled, so this expectation
                // holds for angle defaults without a fraction.
                EXPECT_EQ(AngleFromUnit(unit), static_cast<PF_Fixed>(row.defaultValue) * 65536)
                    << row.name;
                break;
            default:
                break;
        }
    }
}

TEST(Frei0rValues, ColourChannelsToTheNearestByte) {
    EXPECT_EQ(ColorChannelToByte(0.0f), 0);
    EXPECT_EQ(ColorChannelToByte(1.0f), 255);
    EXPECT_EQ(ColorChannelToByte(0.5f), 128);  // 127.5 + 0.5
    EXPECT_EQ(ColorChannelToByte(-3.0f), 0);
    EXPECT_EQ(ColorChannelToByte(7.0f), 255);
    // The bare conversion makes NaN 0. SetFrei0rParam treats a colour with a NaN channel
    // differently and puts back the whole default, as the colour test further down shows.
    EXPECT_EQ(ColorChannelToByte(std::numeric_limits<float>::quiet_NaN()), 0);
    // Each byte sent as b/255 has to come back as b, so colours picked in 8 bits pass through
    // without drift.
    for (int b = 0; b < 256; ++b) {
        EXPECT_EQ(ColorChannelToByte(static_cast<float>(b) / 255.0f), b);
    }
}

struct PopupCase {
    const char* text;
    std::int32_t choice;  // 0 = names nothing
};

TEST(Frei0rValues, PopupTextsNameChoicesInAnyCaseOrByNumber) {
    // Blanks around the text are dropped and the rest must match a whole choice or be a whole
    // number: "Luma", "Luma Darker" and "3x" name nothing. Numbers outside the list go to its
    // nearer end, so "0" and "-4" give the first choice and "99" the last. 123456789012 does not
    // fit 32 bits; wrapped, it would turn negative and pick the first choice instead of the last.
    const PopupCase cases[] = {
        {"Luma Dark", HostPopupValue(kModeLumaDark)},
        {"LUMA DARK", HostPopupValue(kModeLumaDark)},
        {"  motion ", HostPopupValue(kModeMotion)},
        {"edges", HostPopupValue(kModeEdges)},
        // A number is the host's 1-based choice, held to the list.
        {"3", HostPopupValue(kModeColorKey)},
        {"+4", HostPopupValue(kModeAlpha)},
        {"0", HostPopupValue(kModeLumaBright)},
        {"-4", HostPopupValue(kModeLumaBright)},
        {"99", HostPopupValue(kModeBackground)},
        {"123456789012", HostPopupValue(kModeBackground)},
        {"nonsense", kNoChoice},
        {"", kNoChoice},
        {"   ", kNoChoice},
        {"3x", kNoChoice},
        {"Luma", kNoChoice},
        {"Luma Darker", kNoChoice},
    };
    for (const PopupCase& c : cases) {
        EXPECT_EQ(PopupChoiceFromText(Row(kParamDetectionMode), c.text), c.choice) << c.text;
    }
    EXPECT_EQ(PopupChoiceFromText(Row(kParamDetectionMode), nullptr), kNoChoice);
    // Choices with a comma, blanks or a hyphen in them are matched as whole texts as well; the
    // punctuation does not split them.
    EXPECT_EQ(PopupChoiceFromText(Row(kParamLabelFormat), "x000, y000"),
              HostPopupValue(kLabelFormatComma));
    EXPECT_EQ(PopupChoiceFromText(Row(kParamTopology), "nearest-k"),
              HostPopupValue(kTopologyNearestK));
}

// ---------------------------------------------------------------- instance values

class Frei0rParamValues : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so each one starts from the defaults and no
    // setting carries over.
    void SetUp() override { InitFrei0rParams(params); }

    void SetNumber(ParamIndex row, double v) { SetFrei0rParam(params, IndexOf(row), &v); }
    // frei0r passes a string as a pointer to the char pointer. A null text therefore arrives as a
    // valid address holding null, which is a different case from the null value pointer in
    // BadIndicesAndNullPointersAreIgnored.
    void SetText(int index, const char* text) { SetFrei0rParam(params, index, &text); }
    double Number(ParamIndex row) const {
        // -1 lies outside the 0..1 a parameter can report, so a call that writes nothing is
        // noticed.
        double v = -1.0;
        GetFrei0rParam(params, IndexOf(row), &v);
        return v;
    }
    std::string Text(int index) const {
        const char* text = nullptr;
        GetFrei0rParam(params, index, &text);
        // A std::string must not be built from a null pointer, so null is turned into a text that
        // fails the comparison readably.
        return text != nullptr ? text : "(null)";
    }
    // Records are indexed by table row, unlike the values, which go by frei0r index; no IndexOf
    // here.
    const PF_ParamDef& Record(ParamIndex row) const {
        return params.records[static_cast<std::size_t>(row)];
    }
    // The settings are worked out afresh from params on each call, so a test can set a value and
    // look at once.
    RenderSettings Settings() const {
        RenderSettings s;
        FillRenderSettings(params, FrameTime{}, 0, 0, s);
        return s;
    }

    Frei0rParams params;
};

TEST_F(Frei0rParamValues, DefaultsReadLikeTheRegisteredParameters) {
    std::array<PF_ParamDef, kParamCount> registered;
    std::array<PF_ParamDef*, kParamCount> entries{};
    // Starts at 1: entry 0 stays null and its record is not filled in. The comparison loop below
    // starts at 1 for the same reason.
    for (std::size_t i = 1; i < registered.size(); ++i) {
        registered[i] = MakeParamDef(kParamTable[i]);
        entries[i] = &registered[i];
    }
    RenderSettings fromRegistration;
    ReadRenderSettings(nullptr, entries.data(), fromRegistration);
    const RenderSettings fromFrei0r = Settings();
    // The parameter defaults, not the record defaults, where the two differ.
    EXPECT_EQ(fromFrei0r.detectionQuality, kQualityStandard);
    EXPECT_EQ(fromFrei0r.keyColor.r, 1.0f);
    EXPECT_EQ(fromFrei0r.keyColor.g, 0.0f);
    EXPECT_EQ(fromFrei0r.backgroundColor.r, 0.0f);
    EXPECT_EQ(fromFrei0r.detectionQuality, fromRegistration.detectionQuality);
    EXPECT_EQ(fromFrei0r.minBlobArea, fromRegistration.minBlobArea);
    EXPECT_EQ(fromFrei0r.maxBlobCount, fromRegistration.maxBlobCount);
    EXPECT_EQ(fromFrei0r.hatchAngle, fromRegistration.hatchAngle);
    EXPECT_EQ(fromFrei0r.boxPadding, fromRegistration.boxPadding);
    EXPECT_EQ(fromFrei0r.sweepSpeed, fromRegistration.sweepSpeed);
    EXPECT_EQ(fromFrei0r.enableBoxes, fromRegistration.enableBoxes);
    EXPECT_EQ(fromFrei0r.arrowFilled, fromRegistration.arrowFilled);
    for (int i = 1; i < kParamCount; ++i) {
        const PF_ParamDef& a = params.records[static_cast<std::size_t>(i)];
        const PF_ParamDef& b = registered[static_cast<std::size_t>(i)];
        EXPECT_EQ(a.param_type, b.param_type) << i;
        EXPECT_STREQ(a.name, b.name) << i;
        // The value sits in a union, so the type decides which member may be read. Types without a
        // case are compared by type and name alone.
        switch (a.param_type) {
            case PF_Param_POPUP:
                EXPECT_EQ(a.u.pd.value, b.u.pd.value) << i;
                break;
            case PF_Param_SLIDER:
                EXPECT_EQ(a.u.sd.value, b.u.sd.value) << i;
                break;
            case PF_Param_FLOAT_SLIDER:
                EXPECT_EQ(a.u.fs_d.value, b.u.fs_d.value) << i;
                break;
            case PF_Param_CHECKBOX:
                EXPECT_EQ(a.u.bd.value, b.u.bd.value) << i;
                break;
            case PF_Param_ANGLE:
                EXPECT_EQ(a.u.ad.value, b.u.ad.value) << i;
                break;
            case PF_Param_COLOR:
                // Compares the whole pixel, alpha included.
                EXPECT_EQ(std::memcmp(&a.u.cd.value, &b.u.cd.value, sizeof(PF_Pixel)), 0) << i;
                break;
            default:
                break;
        }
    }
    EXPECT_EQ(Text(IndexOf(kParamDetectionQuality)), "Standard");
    EXPECT_EQ(Text(kFrei0rFrameRate), "auto");
}

TEST_F(Frei0rParamValues, NumbersAreClampedAndNanFallsBackToTheDefault) {
    SetNumber(kParamThreshold, 7.0);
    // Reading back gives 1 and not 7: the number is clamped when it is set, not first when the
    // settings are filled.
    EXPECT_EQ(Number(kParamThreshold), 1.0);
    EXPECT_EQ(Settings().threshold, 100.0f);
    SetNumber(kParamThreshold, -3.0);
    EXPECT_EQ(Settings().threshold, 0.0f);
    // NaN compares false with both limits, so clamping alone does not settle it; the default, 0.5
    // or 50 percent, takes its place. The infinities have an order and go to the ends of the range
    // like other large numbers.
    SetNumber(kParamThreshold, std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(Number(kParamThreshold), 0.5);
    EXPECT_EQ(Settings().threshold, 50.0f);
    SetNumber(kParamThreshold, std::numeric_limits<double>::infinity());
    EXPECT_EQ(Settings().threshold, 100.0f);
    SetNumber(kParamHueCenter, -std::numeric_limits<double>::infinity());
    EXPECT_EQ(Settings().hueCenter, -360.0f);
}

TEST_F(Frei0rParamValues, BooleansSwitchAtOneHalf) {
    SetNumber(kParamTrackIds, 0.49);
    EXPECT_FALSE(Settings().trackIds);
    SetNumber(kParamTrackIds, 0.5);
    EXPECT_TRUE(Settings().trackIds);
    SetNumber(kParamTrackIds, 1e300);
    EXPECT_TRUE(Settings().trackIds);
    // Switched off first, so that the true after NaN can only come from the default and not from
    // the value set before.
    SetNumber(kParamEnableBoxes, -1.0);
    EXPECT_FALSE(Settings().enableBoxes);
    SetNumber(kParamEnableBoxes, std::numeric_limits<double>::quiet_NaN());
    EXPECT_TRUE(Settings().enableBoxes);  // the default
}

TEST_F(Frei0rParamValues, ColoursClampPerChannelAndNanGivesTheDefault) {
    const int key = IndexOf(kParamKeyColor);
    f0r_param_color_t c{-1.0f, 2.0f, 0.5f};
    SetFrei0rParam(params, key, &c);
    EXPECT_EQ(Record(kParamKeyColor).u.cd.value.red, 0);
    EXPECT_EQ(Record(kParamKeyColor).u.cd.value.green, 255);
    EXPECT_EQ(Record(kParamKeyColor).u.cd.value.blue, 128);
    // A frei0r colour has no alpha; the setting comes out opaque.
    EXPECT_EQ(Settings().keyColor.a, 1.0f);
    f0r_param_color_t back{};
    GetFrei0rParam(params, key, &back);
    EXPECT_EQ(back.r, 0.0f);
    EXPECT_EQ(back.g, 1.0f);
    // One NaN channel discards the whole colour. Red at 0.2 would be byte 51 if the good channels
    // were kept, but the default 255 is expected.
    c = f0r_param_color_t{0.2f, std::numeric_limits<float>::quiet_NaN(), 0.2f};
    SetFrei0rParam(params, key, &c);
    EXPECT_EQ(Record(kParamKeyColor).u.cd.value.red, 255);  // default red
    EXPECT_EQ(Record(kParamKeyColor).u.cd.value.green, 0);
}

TEST_F(Frei0rParamValues, PopupsReportTheirChoiceAndFallBackToTheDefault) {
    const int mode = IndexOf(kParamDetectionMode);
    SetText(mode, "saturation LOW");
    EXPECT_EQ(Settings().detectionMode, kModeSaturationLow);
    EXPECT_EQ(Text(mode), "Saturation Low");
    // Leaves the mode away from its default, so the next unknown text has to bring back Luma
    // Bright and not merely leave things alone.
    SetText(mode, "99");
    EXPECT_EQ(Settings().detectionMode, kModeBackground);
    EXPECT_EQ(Text(mode), "Background");
    SetText(mode, "no such mode");
    EXPECT_EQ(Settings().detectionMode, kModeLumaBright);
    EXPECT_EQ(Text(mode), "Luma Bright");
    SetText(mode, nullptr);
    EXPECT_EQ(Text(mode), "Luma Bright");
    SetText(IndexOf(kParamDetectionQuality), "");
    EXPECT_EQ(Settings().detectionQuality, kQualityStandard);
    const std::string longText(5000, 'x');
    SetText(mode, longText.c_str());
    EXPECT_EQ(Text(mode), "Luma Bright");
}

TEST_F(Frei0rParamValues, FrameRateTextIsReadOrFallsBackToAuto) {
    // A default-constructed setting stands for auto, the result for texts that give no usable
    // rate.
    const FrameRateSetting automatic{};
    const struct {
        const char* text;
        const char* reported;
        FrameRateSetting setting;
    } cases[] = {
        {"30000/1001", "30000/1001", {false, {30000, 1001}}},
        {"29.97", "30000/1001", {false, {30000, 1001}}},
        {"24", "24", {false, {24, 1}}},
        {" 50/2 ", "25", {false, {25, 1}}},
        {"23.5", "47/2", {false, {47, 2}}},
        {"Auto", "auto", automatic},
        {"0", "auto", automatic},
        {"abc", "auto", automatic},
        {"1001/0", "auto", automatic},
        {"2000", "auto", automatic},
        {"-25", "auto", automatic},
        {"", "auto", automatic},
        {"1e3", "auto", automatic},
    };
    for (const auto& c : cases) {
        // Sets a known rate before each case, so a text that was ignored would show as 12 and not
        // pass for a fallback to auto.
        SetText(kFrei0rFrameRate, "12");
        SetText(kFrei0rFrameRate, c.text);
        EXPECT_EQ(Text(kFrei0rFrameRate), c.reported) << c.text;
        EXPECT_TRUE(params.frameRate == c.setting) << c.text;
    }
    SetText(kFrei0rFrameRate, nullptr);
    EXPECT_EQ(Text(kFrei0rFrameRate), "auto");
}

TEST_F(Frei0rParamValues, BadIndicesAndNullPointersAreIgnored) {
    const Frei0rParams before = params;
    double v = 0.3;
    SetFrei0rParam(params, -1, &v);
    SetFrei0rParam(params, kFrei0rParamCount, &v);
    // Far past the end, where an unchecked index would reach well outside the arrays.
    SetFrei0rParam(params, 1 << 30, &v);
    SetFrei0rParam(params, IndexOf(kParamThreshold), nullptr);
    GetFrei0rParam(params, -1, &v);
    GetFrei0rParam(params, kFrei0rParamCount, &v);
    GetFrei0rParam(params, 0, nullptr);
    // Still 0.3, so the two reads with a bad index wrote nothing through the pointer.
    EXPECT_EQ(v, 0.3);
    EXPECT_EQ(Number(kParamThreshold),
              before.values[static_cast<std::size_t>(IndexOf(kParamThreshold))].number);
    EXPECT_EQ(Settings().threshold, 50.0f);
}

TEST_F(Frei0rParamValues, AValueReadBackAndSetAgainKeepsItsSetting) {
    // Box Padding's default sits at 1/3 of its range: read back and set
    // again (as FFmpeg's positional list does), it must stay exactly 0.
    SetNumber(kParamBoxPadding, Number(kParamBoxPadding));
    EXPECT_EQ(Record(kParamBoxPadding).u.fs_d.value, 0.0);
    // Moves the padding to -100 + 0.9 * 300 = 170, so the next line has to bring it back to 0 by
    // itself.
    SetNumber(kParamBoxPadding, 0.9);
    SetNumber(kParamBoxPadding, UnitFromDefault(Row(kParamBoxPadding)));
    EXPECT_EQ(Record(kParamBoxPadding).u.fs_d.value, 0.0);
    SetNumber(kParamMinBlobArea, Number(kParamMinBlobArea));
    EXPECT_EQ(Record(kParamMinBlobArea).u.fs_d.value, 16.0);
}

}  // namespace
}  // namespace vantrel::frei0r
