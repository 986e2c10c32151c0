/*
 * Generates the two QML files of the filter's panel as plain strings. The panel text is made in
 * two passes over the same controls: the first fills the body of setDefaults, the second lays out
 * a label and an editing control for each parameter in a two-column grid. Both passes address a
 * parameter by its index as a quoted string, so what one writes the other reads. In the generated
 * panel, blockUpdate links the two halves: it stays true while the controls are being set up and
 * keeps value changes from being written back to the filter.
 */
#include "tools/host_descriptions/shotcut_filter.h"

namespace vantrel::host_descriptions {

namespace {

// A JavaScript string literal.
std::string Js(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        // A quote would end the literal and a backslash would start an escape, so each gets a
        // backslash in front; other bytes, UTF-8 included, pass through.
        if (c == '\'' || c == '\\') out += '\\';
        // A single-quoted JavaScript string cannot span lines, so a line break is written as the
        // two characters of its escape.
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        out += c;
    }
    return out + "'";
}

// Items stay strings even when they look like numbers: 1 and 2 become ['1', '2'], and an empty
// list becomes [].
std::string JsList(const std::vector<std::string>& items) {
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i) out += (i == 0 ? "" : ", ") + Js(items[i]);
    return out + "]";
}

// The smallest change shown with `decimals` digits.
double StepOf(int decimals) {
    // Two decimals give 0.01, and zero decimals leave the step at 1.
    double step = 1.0;
    for (int k = 0; k < decimals; ++k) step /= 10.0;
    return step;
}

}  // namespace

// Both arguments go through Js, so they may contain quotes; the display name is also wrapped in
// qsTr for translation, the keywords are not.
std::string ShotcutMetadataQml(const std::string& name, const std::string& keywords) {
    return "// Generated from the effect's parameter table by host_descriptions.\n"
           "import QtQuick 2.0\n"
           "import org.shotcut.qml 1.0\n\n"
           "Metadata {\n"
           "    type: Metadata.Filter\n"
           "    name: qsTr(" +
           Js(name) +
           ")\n"
           "    keywords: " +
           Js(keywords) +
           "\n"
           "    mlt_service: 'frei0r.vantrel'\n"
           "    qml: 'ui.qml'\n"
           "}\n";
}

std::string ShotcutUiQml(const std::vector<HostControl>& controls) {
    std::string q;
    // listIndex walks values and texts with one index, so the two arrays must have equal length.
    // It compares trimmed, lower-case text, which lets a stored property match whether it holds
    // the choice's number or its text.
    q += "// Generated from the effect's parameter table by host_descriptions.\n"
         "import QtQuick 2.12\n"
         "import QtQuick.Controls 2.12\n"
         "import QtQuick.Layouts 1.12\n"
         "import Shotcut.Controls 1.0 as Shotcut\n\n"
         "Item {\n"
         "    id: root\n"
         "    property bool blockUpdate: true\n"
         "    width: 400\n"
         "    height: 600\n\n"
         "    // A list control's index for the filter's text: a value or a\n"
         "    // choice's text, in any case; -1 for none.\n"
         "    function listIndex(values, texts, current) {\n"
         "        var c = String(current).trim().toLowerCase();\n"
         "        for (var i = 0; i < values.length; ++i) {\n"
         "            if (String(values[i]).toLowerCase() === c || texts[i].toLowerCase() === c)\n"
         "                return i;\n"
         "        }\n"
         "        return -1;\n"
         "    }\n\n"
         "    function setDefaults() {\n";
    for (const HostControl& c : controls) {
        const std::string id = Js(std::to_string(c.index));
        // Numbers and checkboxes are written as bare numbers, the other kinds as quoted strings. A
        // number's default is still the frei0r one, so it needs no conversion here.
        switch (c.kind) {
            case ControlKind::kNumber:
            case ControlKind::kCheckbox:
                q += "        filter.set(" + id + ", " + NumberText(c.defaultNumber) + ");\n";
                break;
            case ControlKind::kColor:
                q += "        filter.set(" + id + ", " + Js(c.defaultColor) + ");\n";
                break;
            case ControlKind::kList:
            case ControlKind::kFile:
                q += "        filter.set(" + id + ", " + Js(c.defaultValue) + ");\n";
                break;
        }
    }
    // The order in onCompleted matters. threads is set each time the panel loads, for saved
    // filters too, while defaults are written only to a new filter, so saved values survive.
    // blockUpdate is cleared last, after which changes to the controls reach the filter.
    q += "    }\n\n"
         "    Component.onCompleted: {\n"
         "        filter.set('threads', 1);\n"
         "        if (filter.isNew)\n"
         "            setDefaults();\n"
         "        blockUpdate = false;\n"
         "    }\n\n"
         "    ScrollView {\n"
         "        anchors.fill: parent\n"
         "        clip: true\n\n"
         "        GridLayout {\n"
         "            columns: 2\n"
         "            width: root.width - 16\n"
         "            x: 8\n\n";
    // Starts as a text no group uses, so that even a first control with the empty group gets a
    // heading.
    std::string group = "\n";
    for (const HostControl& c : controls) {
        const std::string id = Js(std::to_string(c.index));
        // A heading spans both columns, which keeps the label and control pairs below it aligned.
        // Controls of one group must follow each other, since only a change of group is noticed.
        if (c.group != group) {
            group = c.group;
            q += "            Label {\n"
                 "                text: qsTr(" +
                 Js(group.empty() ? "Frames and files" : group) +
                 ")\n"
                 "                font.bold: true\n"
                 "                Layout.columnSpan: 2\n"
                 "                Layout.topMargin: 8\n"
                 "            }\n\n";
        }
        // QML ids must be unique within the file and cannot start with a digit, hence "hovered"
        // plus the index: the label of control 3 watches the mouse area hovered3.
        q += "            Label {\n"
             "                text: qsTr(" +
             Js(c.name) +
             ")\n"
             "                Layout.alignment: Qt.AlignRight\n"
             "                ToolTip.visible: hovered" +
             std::to_string(c.index) +
             ".containsMouse\n"
             "                ToolTip.text: " +
             Js(c.comment) +
             "\n"
             "                MouseArea {\n"
             "                    id: hovered" +
             std::to_string(c.index) +
             "\n"
             "                    anchors.fill: parent\n"
             "                    hoverEnabled: true\n"
             "                }\n"
             "            }\n\n";
        switch (c.kind) {
            case ControlKind::kNumber:
                // Reading and writing are inverses: with factor 300 and offset -100, a stored 0.5
                // shows as 0.5 * 300 + -100 = 50, and 50 is written back as (50 - -100) / 300 =
                // 0.5. The spaces around the minus matter, because a negative offset would
                // otherwise form "--". The factor must not be 0, as the write divides by it.
                q += "            Shotcut.SliderSpinner {\n"
                     "                minimumValue: " +
                     NumberText(c.minimum) +
                     "\n"
                     "                maximumValue: " +
                     NumberText(c.maximum) +
                     "\n"
                     "                decimals: " +
                     std::to_string(c.decimals) +
                     "\n"
                     "                stepSize: " +
                     NumberText(StepOf(c.decimals)) +
                     "\n"
                     "                suffix: " +
                     Js(c.suffix.empty() ? "" : " " + c.suffix) +
                     "\n"
                     "                Layout.fillWidth: true\n"
                     "                value: filter.getDouble(" +
                     id + ") * " + NumberText(c.factor) + " + " + NumberText(c.offset) +
                     "\n"
                     "                onValueChanged: if (!root.blockUpdate) filter.set(" +
                     id + ", (value - " + NumberText(c.offset) + ") / " + NumberText(c.factor) +
                     ")\n"
                     "            }\n\n";
                break;
            case ControlKind::kCheckbox:
                // The stored number counts as checked from 0.5 up. onClicked answers the user's
                // click rather than the binding that sets the box, so it does not consult
                // blockUpdate.
                q += "            CheckBox {\n"
                     "                checked: filter.getDouble(" +
                     id +
                     ") >= 0.5\n"
                     "                onClicked: filter.set(" +
                     id +
                     ", checked ? 1 : 0)\n"
                     "            }\n\n";
                break;
            case ControlKind::kColor:
                // The colour passes through as the filter's own text in both directions, without
                // conversion; the guard stops the initial value from being written back.
                q += "            Shotcut.ColorPicker {\n"
                     "                value: filter.get(" +
                     id +
                     ")\n"
                     "                onValueChanged: if (!root.blockUpdate) filter.set(" +
                     id +
                     ", value)\n"
                     "            }\n\n";
                break;
            case ControlKind::kList: {
                // The test is for an empty group, not for one particular parameter, so any list
                // added without a group becomes editable too.
                const bool editable = c.group.empty();  // Frame Rate takes any rate
                // The texts are what the user sees, but choosing one writes the entry of values at
                // the same position. A stored text that matches neither array gives index -1, so
                // no entry is selected.
                q += "            Shotcut.ComboBox {\n"
                     "                property var values: " +
                     JsList(c.values) +
                     "\n"
                     "                property var texts: " +
                     JsList(c.texts) +
                     "\n"
                     "                model: texts\n"
                     "                editable: " +
                     std::string(editable ? "true" : "false") +
                     "\n"
                     "                Layout.fillWidth: true\n"
                     "                currentIndex: root.listIndex(values, texts, filter.get(" +
                     id +
                     "))\n"
                     "                onActivated: filter.set(" +
                     id + ", values[index])\n";
                if (editable) {
                    // Typed text goes to the filter as it stands, which is how a rate outside the
                    // list can be entered.
                    q += "                onAccepted: filter.set(" + id + ", editText)\n";
                }
                q += "            }\n\n";
                break;
            }
            case ControlKind::kFile:
                // The file pattern only shapes the placeholder, for example "path of a *.tracks
                // file"; the path is written once editing ends, not at each keystroke.
                q += "            TextField {\n"
                     "                text: filter.get(" +
                     id +
                     ")\n"
                     "                placeholderText: qsTr(" +
                     Js(c.fileFilter.empty() ? "path of a file"
                                             : "path of a " + c.fileFilter + " file") +
                     ")\n"
                     "                Layout.fillWidth: true\n"
                     "                onEditingFinished: filter.set(" +
                     id +
                     ", text)\n"
                     "            }\n\n";
                break;
        }
    }
    // Closes the GridLayout, the ScrollView and the root Item, in that order, so each control
    // above must have closed its own braces.
    q += "        }\n"
         "    }\n"
         "}\n";
    return q;
}

}  // namespace vantrel::host_descriptions
