// The frei0r filter's parameters as an editor's control panel shows them:
// one entry per frei0r parameter, in the filter's order, with what the
// Kdenlive and Shotcut descriptions need, all from the parameter table and
// the frei0r parameter list (frei0r/param_map.h). Editors store a frei0r
// value under the parameter's index ("0", "1", ...), so that is each
// control's property name: projects that used the filter without these
// descriptions keep their values.
//
// Sliders and angles show their real range; the editor converts with
// value = frei0r number * factor + offset, where the filter maps 0..1
// linearly onto the range. Popups are lists of the choices' numbers (the
// filter reads a number as the choice), shown with the choices' texts.
#pragma once

#include <string>
#include <vector>

namespace vantrel::host_descriptions {

enum class ControlKind { kNumber, kCheckbox, kColor, kList, kFile };

struct HostControl {
    int index = 0;  // frei0r index, also the property name
    ControlKind kind = ControlKind::kNumber;
    std::string name;     // display name ("Group/Name" only where two share one)
    std::string group;    // the table group; "" for the filter's own parameters
    std::string comment;  // one line for the tooltip
    // kNumber
    double minimum = 0.0;  // valid range, in the control's unit
    double maximum = 1.0;
    double sliderMinimum = 0.0;  // the slider's usual range (inside the valid range)
    double sliderMaximum = 1.0;
    double factor = 1.0;  // value = frei0r number * factor + offset
    double offset = 0.0;
    int decimals = 0;            // digits after the point
    std::string suffix;          // unit as shown after the number
    double defaultNumber = 0.0;  // frei0r number (0..1; checkbox 0 or 1)
    // kColor
    std::string defaultColor;  // "#rrggbb"
    // kList: values as the filter reads them, texts as shown
    std::vector<std::string> values;
    std::vector<std::string> texts;
    std::string defaultValue;  // one of values
    // kFile
    std::string fileFilter;  // "*.tracks", or "" for any file
};

// Every frei0r parameter, in order.
std::vector<HostControl> HostControls();

// Shortest text that reads back as the same double.
std::string NumberText(double v);

// Text for XML attribute values and element content.
std::string XmlEscaped(const std::string& text);

}  // namespace vantrel::host_descriptions
