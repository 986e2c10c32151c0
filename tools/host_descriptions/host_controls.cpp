// Sections:
//   Text ............... NumberText, XmlEscaped
//   Controls ........... HostControls

#include "tools/host_descriptions/host_controls.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "frei0r/param_map.h"

namespace vantrel::host_descriptions {

// ---------------------------------------------------------------- text

std::string NumberText(double v) {
    // Plain decimals where they are short enough, else the shortest %g.
    char text[48];
    for (int places = 0; places <= 20; ++places) {
        std::snprintf(text, sizeof text, "%.*f", places, v);
        if (std::strtod(text, nullptr) == v) return text;
    }
    for (int digits = 1; digits <= 17; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, v);
        if (std::strtod(text, nullptr) == v) break;
    }
    return text;
}

std::string XmlEscaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&apos;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// ---------------------------------------------------------------- controls

namespace {

// The unit as a short suffix after the number; "" where no short form
// says it (the comment names the unit then).
std::string Suffix(const std::string& unit) {
    if (unit == "pixels") return "px";
    if (unit == "square pixels") return "px²";
    if (unit == "degrees") return "°";
    if (unit == "frames") return "frames";
    if (unit == "pixels per second") return "px/s";
    if (unit == "degrees per second") return "°/s";
    if (unit.rfind("percent", 0) == 0) return "%";
    return "";
}

std::vector<std::string> Choices(const char* joined) {
    std::vector<std::string> out(1);
    for (const char* c = joined; *c != 0; ++c) {
        if (*c == '|') {
            out.emplace_back();
        } else {
            out.back() += *c;
        }
    }
    return out;
}

// The rates Frame Rate offers as a list (it also reads any other).
const char* const kFrameRates[] = {"auto", "23.976", "24",    "25", "29.97", "30",
                                   "48",   "50",     "59.94", "60", "120"};

std::string ColorText(int r, int g, int b) {
    char text[16];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", r, g, b);
    return text;
}

}  // namespace

std::vector<HostControl> HostControls() {
    auto defaults = std::make_unique<frei0r::Frei0rParams>();
    frei0r::InitFrei0rParams(*defaults);
    std::vector<HostControl> controls;
    for (int i = 0; i < frei0r::kFrei0rParamCount; ++i) {
        const frei0r::Frei0rParamInfo& p = frei0r::kFrei0rParams[static_cast<std::size_t>(i)];
        HostControl c;
        c.index = i;
        c.name.assign(p.name.text, p.name.size);
        if (p.row == kParamInputLayer) {
            // The filter's own text parameters: Frame Rate, and paths.
            c.comment.assign(p.explanation.text, p.explanation.size);
            const char* text = "";
            frei0r::GetFrei0rParam(*defaults, i, &text);
            c.defaultValue = text != nullptr ? text : "";
            if (i == frei0r::kFrei0rFrameRate) {
                c.kind = ControlKind::kList;
                for (const char* rate : kFrameRates) {
                    c.values.emplace_back(rate);
                    c.texts.emplace_back(rate);
                }
            } else {
                c.kind = ControlKind::kFile;
                if (i == frei0r::kFrei0rTrackFile) c.fileFilter = "*.tracks";
            }
            controls.push_back(c);
            continue;
        }
        const ParamRow& row = kParamTable[static_cast<std::size_t>(p.row)];
        c.group = row.group;
        c.comment = row.description;
        const std::string unit = row.unit;
        c.suffix = Suffix(unit);
        // The unit in words where the suffix does not say it all.
        if (!unit.empty() && (c.suffix.empty() || (c.suffix == "%" && unit != "percent"))) {
            c.comment = c.comment.empty() ? unit : c.comment + " (" + unit + ")";
        }
        if (!row.read) {
            c.comment += (c.comment.empty() ? "" : " ");
            c.comment +=
                "Kept for projects from the effect's other host; it does not change the "
                "picture.";
        }
        switch (row.kind) {
            case ParamKind::kCheckbox:
                c.kind = ControlKind::kCheckbox;
                c.defaultNumber = row.defaultValue != 0.0f ? 1.0 : 0.0;
                break;
            case ParamKind::kColor:
                c.kind = ControlKind::kColor;
                c.defaultColor = ColorText(row.defaultRed, row.defaultGreen, row.defaultBlue);
                break;
            case ParamKind::kPopup: {
                c.kind = ControlKind::kList;
                c.texts = Choices(row.choices);
                for (std::size_t k = 1; k <= c.texts.size(); ++k) {
                    c.values.push_back(std::to_string(k));
                }
                c.defaultValue = std::to_string(static_cast<int>(row.defaultValue));
                break;
            }
            case ParamKind::kAngle:
                c.kind = ControlKind::kNumber;
                c.minimum = frei0r::kAngleMin;
                c.maximum = frei0r::kAngleMax;
                c.sliderMinimum = frei0r::kAngleMin;
                c.sliderMaximum = frei0r::kAngleMax;
                c.factor = frei0r::kAngleMax - frei0r::kAngleMin;
                c.offset = frei0r::kAngleMin;
                c.decimals = 0;
                c.defaultNumber = frei0r::UnitFromDefault(row);
                break;
            default:  // float and integer sliders
                c.kind = ControlKind::kNumber;
                c.minimum = row.validMin;
                c.maximum = row.validMax;
                c.sliderMinimum = row.sliderMin;
                c.sliderMaximum = row.sliderMax;
                c.factor = static_cast<double>(row.validMax) - static_cast<double>(row.validMin);
                c.offset = row.validMin;
                c.decimals = row.kind == ParamKind::kFloatSlider ? row.precision : 0;
                c.defaultNumber = frei0r::UnitFromDefault(row);
                break;
        }
        controls.push_back(c);
    }
    return controls;
}

}  // namespace vantrel::host_descriptions
