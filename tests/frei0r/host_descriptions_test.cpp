// The editors' descriptions of the frei0r filter that the build generates
// (tools/host_descriptions): the Kdenlive effect XML read back with a real
// XML parser (Python's) and checked against the parameter table, and the
// Shotcut filter folder checked for what Shotcut's metadata loader needs
// (the editors themselves load them in editors_test.cpp).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "frei0r/param_map.h"
#include "tests/support/child_process.h"

namespace vantrel::test {
namespace {

namespace fs = std::filesystem;
using frei0r::kFrei0rParams;

const fs::path kDescriptions = VANTREL_HOST_DESCRIPTIONS_DIR;

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> SplitTabs(const std::string& line) {
    std::vector<std::string> out(1);
    for (char c : line) {
        if (c == '\t') {
            out.emplace_back();
        } else {
            out.back() += c;
        }
    }
    return out;
}

struct KdenliveParameter {
    std::string type, name, defaultValue, min, max, factor, offset, decimals, suffix, paramlist,
        displayCount, label, comment;
};

double Number(const std::string& text) {
    return text == "-" ? 0.0 : std::strtod(text.c_str(), nullptr);
}

TEST(HostDescriptions, KdenliveEffectHasEveryParameterTypedAsTheTableSays) {
    const fs::path xml = kDescriptions / "kdenlive" / "frei0r_vantrel.xml";
    ASSERT_TRUE(fs::exists(xml)) << xml;
    ChildOptions options;
    options.argv = {VANTREL_PYTHON, VANTREL_KDENLIVE_READER, xml.string()};
    const ChildResult run = RunChild(options);
    ASSERT_TRUE(run.Ok()) << run.Describe();

    std::istringstream lines(run.out);
    std::string line;
    std::vector<KdenliveParameter> params;
    bool effect = false;
    while (std::getline(lines, line)) {
        const std::vector<std::string> f = SplitTabs(line);
        if (f[0] == "effect") {
            ASSERT_EQ(f.size(), 5u);
            EXPECT_EQ(f[1], "effect");
            EXPECT_EQ(f[2], "frei0r.vantrel");  // the MLT service
            EXPECT_EQ(f[3], "frei0r.vantrel");  // the id projects store
            effect = true;
        } else if (f[0] == "parameter") {
            ASSERT_EQ(f.size(), 14u) << line;
            params.push_back(
                {f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9], f[10], f[11], f[12], f[13]});
        }
    }
    ASSERT_TRUE(effect) << run.out;
    ASSERT_EQ(params.size(), static_cast<std::size_t>(frei0r::kFrei0rParamCount));

    for (int i = 0; i < frei0r::kFrei0rParamCount; ++i) {
        const frei0r::Frei0rParamInfo& info = kFrei0rParams[static_cast<std::size_t>(i)];
        const KdenliveParameter& p = params[static_cast<std::size_t>(i)];
        const std::string name(info.name.text, info.name.size);
        SCOPED_TRACE(name);
        EXPECT_EQ(p.name, std::to_string(i));  // the frei0r index: saved projects keep values
        EXPECT_EQ(p.label, name);
        if (info.row == kParamInputLayer) {
            EXPECT_TRUE(p.type == "list" || p.type == "url") << p.type;
            continue;
        }
        const ParamRow& row = kParamTable[static_cast<std::size_t>(info.row)];
        if (row.description[0] != 0) {
            EXPECT_NE(p.comment.find(row.description), std::string::npos) << p.comment;
        }
        switch (row.kind) {
            case ParamKind::kCheckbox:
                EXPECT_EQ(p.type, "bool");
                EXPECT_EQ(Number(p.defaultValue), row.defaultValue != 0.0f ? 1.0 : 0.0);
                break;
            case ParamKind::kColor: {
                EXPECT_EQ(p.type, "color");
                char hex[8];
                std::snprintf(hex, sizeof hex, "#%02x%02x%02x", row.defaultRed, row.defaultGreen,
                              row.defaultBlue);
                EXPECT_EQ(p.defaultValue, hex);
                break;
            }
            case ParamKind::kPopup: {
                // A list of choice numbers, shown as the choices' texts.
                EXPECT_EQ(p.type, "list");
                std::string numbers;
                for (int k = 1; k <= row.numChoices; ++k) {
                    if (k > 1) numbers += ';';
                    numbers += std::to_string(k);
                }
                EXPECT_EQ(p.paramlist, numbers);
                EXPECT_EQ(p.displayCount, std::to_string(row.numChoices));
                EXPECT_EQ(p.defaultValue, std::to_string(static_cast<int>(row.defaultValue)));
                break;
            }
            default: {
                // Kdenlive shows frei0r number * factor (it has no offset):
                // the range's width, so that min..max is the valid range, or
                // for a range not starting at 0 the amount above its start,
                // said in the suffix; the default lands on the row's.
                EXPECT_EQ(p.type, "animated");
                EXPECT_EQ(p.offset, "-");
                const bool angle = row.kind == ParamKind::kAngle;
                const double lo = angle ? frei0r::kAngleMin : row.validMin;
                const double hi = angle ? frei0r::kAngleMax : row.validMax;
                EXPECT_EQ(Number(p.min), 0.0);
                EXPECT_EQ(Number(p.max), hi - lo);
                EXPECT_EQ(Number(p.factor), hi - lo);
                if (lo != 0.0) {
                    EXPECT_NE(p.suffix.find("above "), std::string::npos) << p.suffix;
                } else {
                    EXPECT_EQ(p.suffix.find("above"), std::string::npos) << p.suffix;
                }
                EXPECT_NEAR(Number(p.defaultValue) * (hi - lo) + lo, row.defaultValue,
                            1e-9 * (hi - lo));
                EXPECT_EQ(Number(p.defaultValue), frei0r::UnitFromDefault(row));
                const int decimals = row.kind == ParamKind::kFloatSlider ? row.precision : 0;
                EXPECT_EQ(p.decimals, std::to_string(decimals));
                break;
            }
        }
    }
}

TEST(HostDescriptions, ShotcutFolderHasMetadataAndAControlForEveryParameter) {
    const fs::path folder = kDescriptions / "shotcut" / "vantrel";
    const std::string meta = ReadText(folder / "meta.qml");
    // What Shotcut's loader reads: a Metadata filter record for the MLT
    // service, naming its UI file, which must exist beside it.
    for (const char* needed : {"import org.shotcut.qml", "Metadata {", "type: Metadata.Filter",
                               "mlt_service: 'frei0r.vantrel'", "qml: 'ui.qml'"}) {
        EXPECT_NE(meta.find(needed), std::string::npos) << needed;
    }
    const std::string ui = ReadText(folder / "ui.qml");
    ASSERT_FALSE(ui.empty());
    int combos = 0;
    for (std::size_t at = ui.find("Shotcut.ComboBox"); at != std::string::npos;
         at = ui.find("Shotcut.ComboBox", at + 1)) {
        ++combos;
    }
    int popups = 0;
    for (int i = 0; i < frei0r::kFrei0rParamCount; ++i) {
        const frei0r::Frei0rParamInfo& info = kFrei0rParams[static_cast<std::size_t>(i)];
        std::string id = "'";
        id += std::to_string(i);
        id += '\'';
        // Its default for a new filter, and a control reading it back.
        EXPECT_NE(ui.find("filter.set(" + id + ", "), std::string::npos) << id;
        const bool number = info.type == F0R_PARAM_DOUBLE || info.type == F0R_PARAM_BOOL;
        EXPECT_NE(ui.find((number ? "filter.getDouble(" : "filter.get(") + id + ")"),
                  std::string::npos)
            << id;
        const int row = info.row;
        if (row != kParamInputLayer &&
            kParamTable[static_cast<std::size_t>(row)].kind == ParamKind::kPopup) {
            ++popups;
        }
    }
    EXPECT_EQ(combos, popups + 1);  // every popup, and Frame Rate
}

}  // namespace
}  // namespace vantrel::test
