/*
 * Builds the whole description as one string in a single pass over the controls, carrying only the
 * current group from one control to the next. Each control's attributes are written first, chosen
 * by its kind, then the tag is closed and its child elements follow, so the switch branches may
 * append nothing but attributes. Values and texts go through XmlEscaped, directly or by way of
 * Attribute. NumberText writes the numbers the editor parses, ShortText those in sentences for
 * people.
 */
#include "tools/host_descriptions/kdenlive_effect.h"

#include <cstdio>
#include <cstdlib>

namespace vantrel::host_descriptions {

namespace {

// A list text with its commas swapped for U+201A SINGLE LOW-9 QUOTATION MARK.
std::string ListText(const std::string& text) {
    std::string out;
    // Going byte by byte is fine for UTF-8: a comma byte never occurs inside a longer character.
    for (char c : text) {
        if (c == ',') {
            out += "\xE2\x80\x9A";
        } else {
            out += c;
        }
    }
    return out;
}

// The shortest text of a table number (a float) for people to read.
std::string ShortText(double v) {
    char text[48];
    // Takes the fewest decimals that read back as the same float: 0.1f widened to double is
    // 0.10000000149..., yet one decimal already gives "0.1".
    for (int places = 0; places <= 9; ++places) {
        std::snprintf(text, sizeof text, "%.*f", places, v);
        if (std::strtof(text, nullptr) == static_cast<float>(v)) return text;
    }
    // Reached by values too small for nine decimals, such as 1e-12; nine significant digits
    // identify any float.
    std::snprintf(text, sizeof text, "%.9g", v);
    return text;
}

// "above -100": the suffix of a range shown from its start.
std::string AboveText(double start) {
    return "above " + ShortText(start);
}

std::string Joined(const std::vector<std::string>& parts, const char* separator) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) out += (i == 0 ? "" : separator) + parts[i];
    return out;
}

// The leading space lets calls be chained straight after the tag name or each other.
std::string Attribute(const char* name, const std::string& value) {
    return std::string(" ") + name + "=\"" + XmlEscaped(value) + "\"";
}

}  // namespace

std::string KdenliveEffectXml(const std::vector<HostControl>& controls, const std::string& name,
                              const std::string& description, const std::string& author) {
    std::string x;
    x += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE kpartgui>\n";
    x += "<!-- Generated from the effect's parameter table by host_descriptions. -->\n";
    x += "<effect LC_NUMERIC=\"C\" tag=\"frei0r.vantrel\" id=\"frei0r.vantrel\">\n";
    x += "    <name>" + XmlEscaped(name) + "</name>\n";
    x += "    <description>" + XmlEscaped(description) + "</description>\n";
    x += "    <author>" + XmlEscaped(author) + "</author>\n";
    std::string group = "\n";  // no group yet
    for (const HostControl& c : controls) {
        // Compares with the previous control only, so a group's controls must be adjacent or its
        // heading appears again. The starting "\n" differs from "", which is a real group here.
        if (c.group != group) {
            group = c.group;
            x += "    <!-- " + XmlEscaped(group.empty() ? "frei0r" : group) + " -->\n";
        }
        const std::string id = std::to_string(c.index);
        x += "    <parameter";
        switch (c.kind) {
            case ControlKind::kNumber: {
                // Kdenlive shows frei0r number * factor: a range that does not
                // start at 0 is shown as the amount above its start.
                const bool shifted = c.offset != 0.0;
                std::string suffix = c.suffix;
                if (shifted) suffix += (suffix.empty() ? "" : " ") + AboveText(c.offset);
                // With -100..200, factor 300 and offset -100, min and max become 0 and 300. A
                // frei0r number of 0.5 then shows as 150, meaning 50. The default is not converted
                // like the limits.
                x += Attribute("type", "animated") + Attribute("name", id) +
                     Attribute("default", NumberText(c.defaultNumber)) +
                     Attribute("min", NumberText(c.minimum - c.offset)) +
                     Attribute("max", NumberText(c.maximum - c.offset)) +
                     Attribute("factor", NumberText(c.factor)) +
                     Attribute("decimals", std::to_string(c.decimals));
                if (!suffix.empty()) x += Attribute("suffix", suffix);
                break;
            }
            case ControlKind::kCheckbox:
                x += Attribute("type", "bool") + Attribute("name", id) +
                     Attribute("default", NumberText(c.defaultNumber));
                break;
            case ControlKind::kColor:
                x += Attribute("type", "color") + Attribute("name", id) +
                     Attribute("default", c.defaultColor);
                break;
            // The numbers are joined with semicolons but the texts below with commas; entries are
            // matched by position, so both lists must keep the same order.
            case ControlKind::kList:
                x += Attribute("type", "list") + Attribute("name", id) +
                     Attribute("default", c.defaultValue) +
                     Attribute("paramlist", Joined(c.values, ";"));
                break;
            case ControlKind::kFile:
                x += Attribute("type", "url") + Attribute("name", id) +
                     Attribute("default", c.defaultValue);
                if (!c.fileFilter.empty()) x += Attribute("filter", c.fileFilter);
                break;
        }
        x += ">\n";
        if (c.kind == ControlKind::kList) {
            std::vector<std::string> texts;
            // Commas are swapped before joining, otherwise one text would split into two entries
            // and shift those after it.
            for (const std::string& t : c.texts) texts.push_back(ListText(t));
            x += "        <paramlistdisplay>" + XmlEscaped(Joined(texts, ",")) +
                 "</paramlistdisplay>\n";
        }
        x += "        <name>" + XmlEscaped(c.name) + "</name>\n";
        std::string comment =
            c.group.empty() ? c.comment : c.group + (c.comment.empty() ? "" : ": " + c.comment);
        // Follows the same test as the suffix, so both explain the shift together, for example
        // "The value is -100 plus the number shown (-100 to 200)."
        if (c.kind == ControlKind::kNumber && c.offset != 0.0) {
            comment += (comment.empty() ? "" : ". ") + std::string("The value is ") +
                       ShortText(c.offset) + " plus the number shown (" + ShortText(c.minimum) +
                       " to " + ShortText(c.maximum) + ").";
        }
        if (!comment.empty()) x += "        <comment>" + XmlEscaped(comment) + "</comment>\n";
        x += "    </parameter>\n";
    }
    x += "</effect>\n";
    return x;
}

}  // namespace vantrel::host_descriptions
