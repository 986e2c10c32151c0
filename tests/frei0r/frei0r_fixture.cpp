/*
 * Turns one scenario into calls on the loaded frei0r library and into calls on the plug-in's host
 * side, then compares the resulting frames as ARGB bytes. Frei0rSettingOf is the one conversion of
 * parameter values to frei0r terms, shared by ApplyToInstance and both functions that write texts.
 * PluginRenders hands the plug-in its other frames through a lookup, whereas Frei0rRenders passes
 * frames one after another to a single instance, so there the order of calls matters. The library
 * opens on first use, and ok() must hold before its functions are called.
 */
#include "tests/frei0r/frei0r_fixture.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>

#include "frei0r/param_map.h"
#include "hostside/host.h"
#include "params/param_table.h"
#include "params/read_settings.h"
#include "tests/hostside/plugin_fixture.h"
#include "tests/support/host_popup.h"
#include "tests/support/png_io.h"

namespace vantrel::test {

namespace {

// F is deduced from the field passed in, so each pointer gets its own signature without naming it
// again. The error keeps the first missing name only, and the remaining symbols are still looked
// up.
template <typename F>
void Resolve(Frei0rApi& api, F& fn, const char* name) {
    void* symbol = dlsym(api.handle, name);
    if (symbol == nullptr && api.error.empty()) api.error = std::string("missing ") + name;
    // Casting an object pointer to a function pointer is not guaranteed by C++ itself, but POSIX
    // requires it to work for dlsym results.
    fn = reinterpret_cast<F>(symbol);
}

Frei0rApi OpenLibrary() {
    Frei0rApi api;
    // RTLD_NOW makes an unresolved function symbol fail here, with a message, instead of in the
    // middle of a test. RTLD_LOCAL keeps the library's symbols from serving libraries loaded
    // later.
    api.handle = dlopen(VANTREL_FREI0R_PATH, RTLD_NOW | RTLD_LOCAL);
    if (api.handle == nullptr) {
        // dlerror may return null, which must not be assigned to a std::string.
        const char* e = dlerror();
        api.error = e != nullptr ? e : "dlopen failed";
        // Stop before dlsym sees the null handle: with glibc that means the default search scope,
        // where a symbol of the same name could be found in another library.
        return api;
    }
    Resolve(api, api.init, "f0r_init");
    Resolve(api, api.deinit, "f0r_deinit");
    Resolve(api, api.getPluginInfo, "f0r_get_plugin_info");
    Resolve(api, api.getParamInfo, "f0r_get_param_info");
    Resolve(api, api.construct, "f0r_construct");
    Resolve(api, api.destruct, "f0r_destruct");
    Resolve(api, api.setParamValue, "f0r_set_param_value");
    Resolve(api, api.getParamValue, "f0r_get_param_value");
    Resolve(api, api.update, "f0r_update");
    Resolve(api, api.update2, "f0r_update2");
    // f0r_init runs only when every symbol was found, and once per process, because OpenLibrary
    // itself runs once. It comes before any f0r_construct.
    if (api.ok() && api.init() != 1) api.error = "f0r_init failed";
    return api;
}

std::string Lower(const std::string& s) {
    std::string out = s;
    // tolower is undefined for negative values other than EOF, and a plain char above 127 can be
    // negative, hence the detour through unsigned char.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The 1-based choice's text of a popup row.
std::string ChoiceText(const ParamRow& row, int choice) {
    std::string all = row.choices;
    int i = 1;
    std::size_t begin = 0;
    // Each round moves begin just past the next separator. For "A|B|C" and choice 2, the bar at 1
    // puts begin at 2, and the next bar at 3 ends the text "B". A choice beyond the last gives "".
    while (i < choice) {
        begin = all.find('|', begin);
        if (begin == std::string::npos) return "";
        ++begin;
        ++i;
    }
    const std::size_t end = all.find('|', begin);
    // The last choice has no bar after it, so it runs to the end of the string.
    return all.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

// What a frei0r host passes for one scenario value: a number for bool and
// double parameters, a text for strings.
struct Frei0rSetting {
    int index = -1;
    double number = 0.0;
    std::string text;
};

// Fills number for checkboxes, angles and sliders, and text for popups. Callers tell the two apart
// by whether text is empty. The index is -1 for a row without a frei0r control, so scenarios must
// not list such rows.
Frei0rSetting Frei0rSettingOf(const HostValue& v) {
    const ParamRow& row = kParamTable[static_cast<std::size_t>(v.row)];
    Frei0rSetting s;
    s.index = Frei0rIndexOf(v.row);
    switch (row.kind) {
        case ParamKind::kCheckbox:
            s.number = v.value != 0.0 ? 1.0 : 0.0;
            break;
        case ParamKind::kAngle:
            // Maps -360..360 degrees to 0..1, with 0 degrees at 0.5. The overlay's hatch angle of
            // 30 becomes 390 / 720 = 0.5417.
            s.number = (v.value + 360.0) / 720.0;
            break;
        case ParamKind::kPopup:
            // A text given in the scenario is passed on unchanged, case included, which lets a
            // test send spellings that are not among the choices.
            s.text = v.text.empty() ? Lower(ChoiceText(row, static_cast<int>(v.value))) : v.text;
            break;
        default: {
            // The scale is the row's valid range: with limits 0 and 50, a value of 10 becomes 0.2.
            // Values are not limited here, so one outside the range falls outside 0..1, and the
            // two limits must differ.
            const double lo = row.validMin;
            const double hi = row.validMax;
            s.number = (v.value - lo) / (hi - lo);
            break;
        }
    }
    return s;
}

// A byte of 255 becomes exactly 1.0 and 0 stays 0.0. FormatColor multiplies by 255 and rounds to
// get the byte back.
f0r_param_color_t Frei0rColor(const HostColor& c) {
    return f0r_param_color_t{static_cast<float>(c.red) / 255.0f,
                             static_cast<float>(c.green) / 255.0f,
                             static_cast<float>(c.blue) / 255.0f};
}

std::string FormatDouble(double v) {
    char text[64];
    // Seventeen significant digits are enough for any double to be read back as the same value, so
    // passing a parameter as text loses nothing.
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

std::string FormatColor(const f0r_param_color_t& c, const char* prefix) {
    char text[32];
    // Rounding matters because byte / 255 * 255 in float can land just under the whole number, and
    // truncating would lose one. With "#" as prefix, the label colour 0, 255, 128 gives "#00ff80".
    // The buffer has room for a prefix of up to 25 characters.
    std::snprintf(text, sizeof text, "%s%02x%02x%02x", prefix,
                  static_cast<unsigned>(std::lround(c.r * 255.0f)),
                  static_cast<unsigned>(std::lround(c.g * 255.0f)),
                  static_cast<unsigned>(std::lround(c.b * 255.0f)));
    return text;
}

}  // namespace

// ---------------------------------------------------------------- the library

const Frei0rApi& Frei0rLibrary() {
    // The static is initialised on the first call, even when several threads arrive together. A
    // failed opening is kept as well, so later calls see the same error and do not try again.
    static const Frei0rApi api = OpenLibrary();
    return api;
}

// ---------------------------------------------------------------- scenarios

int Frei0rIndexOf(int row) {
    for (int i = 0; i < frei0r::kFrei0rParamCount; ++i) {
        // frei0r's own parameters, such as Frame Rate, are passed over before their row is
        // compared, so they can never be returned for a table row.
        if (frei0r::IsFrei0rOwnParam(i)) continue;
        if (frei0r::kFrei0rParams[static_cast<std::size_t>(i)].row == row) return i;
    }
    return -1;
}

// Builds a real instance and reads the values back from it, so parameters the scenario leaves
// alone show the instance's actual defaults. The list is empty when the library or the instance is
// not available, or when the scenario sets nothing that counts towards the last index.
std::vector<std::string> Frei0rParamTexts(const Scenario& scenario, const char* yes, const char* no,
                                          const char* colorPrefix) {
    const Frei0rApi& api = Frei0rLibrary();
    std::vector<std::string> texts;
    if (!api.ok()) return texts;
    f0r_instance_t instance = api.construct(kFrameWidth, kFrameHeight);
    if (instance == nullptr) return texts;
    ApplyToInstance(api, instance, scenario);

    // Starting at -1 makes the loop below run zero times when no parameter is set.
    int last = -1;
    for (const HostValue& v : scenario.values) last = std::max(last, Frei0rIndexOf(v.row));
    for (const HostColor& c : scenario.colors) last = std::max(last, Frei0rIndexOf(c.row));
    // Frame Rate replaces the highest index found so far without a comparison, which relies on its
    // index lying beyond those of the table's controls.
    if (!scenario.frameRate.empty()) last = frei0r::kFrei0rFrameRate;

    // Popup texts and Frame Rate go as the scenario gives them (lower-case
    // choices, unreadable texts), not as the instance reports them back.
    std::map<int, std::string> verbatim;
    for (const HostValue& v : scenario.values) {
        const Frei0rSetting s = Frei0rSettingOf(v);
        // Only popups have a text, so numeric parameters stay out of the map and are read back
        // from the instance below.
        if (!s.text.empty()) verbatim[s.index] = s.text;
    }
    if (!scenario.frameRate.empty()) verbatim[frei0r::kFrei0rFrameRate] = scenario.frameRate;

    for (int i = 0; i <= last; ++i) {
        f0r_param_info_t info{};
        api.getParamInfo(&info, i);
        if (verbatim.count(i) != 0) {
            texts.push_back(verbatim[i]);
            continue;
        }
        // The type reported by the library decides what the getter writes through the pointer: a
        // double for booleans and numbers, a colour struct, or a char pointer. A variable of the
        // wrong type here would corrupt memory.
        switch (info.type) {
            case F0R_PARAM_BOOL: {
                double b = 0.0;
                api.getParamValue(instance, &b, i);
                texts.push_back(b >= 0.5 ? yes : no);
                break;
            }
            case F0R_PARAM_COLOR: {
                f0r_param_color_t c{};
                api.getParamValue(instance, &c, i);
                texts.push_back(FormatColor(c, colorPrefix));
                break;
            }
            case F0R_PARAM_STRING: {
                // The getter hands out a pointer to the instance's own text. It is copied into the
                // list at once, because the instance is destroyed before the list is returned.
                char* s = nullptr;
                api.getParamValue(instance, &s, i);
                texts.push_back(s != nullptr ? s : "");
                break;
            }
            default: {
                double d = 0.0;
                api.getParamValue(instance, &d, i);
                texts.push_back(FormatDouble(d));
                break;
            }
        }
    }
    api.destruct(instance);
    return texts;
}

// Works from the scenario alone and needs neither the library nor an instance. The pairs follow
// the scenario's order: values, then colours, then Frame Rate.
std::vector<std::pair<std::string, std::string>> Frei0rNamedTexts(const Scenario& scenario,
                                                                  const char* yes, const char* no,
                                                                  const char* colorPrefix) {
    std::vector<std::pair<std::string, std::string>> texts;
    // The index goes straight into the table, so it must be valid; a -1 from Frei0rIndexOf would
    // turn into a huge subscript.
    const auto nameOf = [](int index) {
        return std::string(frei0r::kFrei0rParams[static_cast<std::size_t>(index)].name.c_str());
    };
    for (const HostValue& v : scenario.values) {
        const Frei0rSetting s = Frei0rSettingOf(v);
        const ParamRow& row = kParamTable[static_cast<std::size_t>(v.row)];
        std::string text = s.text;
        // Popups keep the text Frei0rSettingOf chose, while a checkbox and everything else are
        // written from its number.
        if (row.kind == ParamKind::kCheckbox) {
            text = s.number >= 0.5 ? yes : no;
        } else if (row.kind != ParamKind::kPopup) {
            text = FormatDouble(s.number);
        }
        texts.emplace_back(nameOf(s.index), text);
    }
    for (const HostColor& c : scenario.colors) {
        texts.emplace_back(nameOf(Frei0rIndexOf(c.row)), FormatColor(Frei0rColor(c), colorPrefix));
    }
    if (!scenario.frameRate.empty()) {
        texts.emplace_back(nameOf(frei0r::kFrei0rFrameRate), scenario.frameRate);
    }
    return texts;
}

Scenario OverlayScenario() {
    Scenario s;
    s.values = {
        {kParamEnableLabels, 1},
        {kParamEnableLines, 1},
        {kParamTopology, HostPopupValue(kTopologyMst)},
        {kParamEnableMarkers, 1},
        {kParamMarkerType, HostPopupValue(kMarkerCrosshair)},
        {kParamDataPanel, 1},
        {kParamAreaMeters, 1},
        {kParamBorderThickness, 3},
        {kParamShowArea, 1},
        {kParamLineThickness, 2},
        {kParamHatchAngle, 30},
        {kParamFillStyle, HostPopupValue(kFillHatch)},
        {kParamMinBlobArea, 10},
        {kParamMarkerLineThickness, 1},
    };
    // The three bytes of each colour differ from one another, so a mix-up of channels on either
    // side changes the picture.
    s.colors = {{kParamLineColor, 255, 200, 0}, {kParamLabelColor, 0, 255, 128}};
    return s;
}

Scenario TrackingScenario() {
    Scenario s = OverlayScenario();
    s.values.push_back({kParamTrackIds, 1});
    s.values.push_back({kParamVelocityVectors, 1});
    s.values.push_back({kParamVectorScale, 10});
    s.values.push_back({kParamJitterSmoothing, 40});
    return s;
}

// frei0r setters take the address of the value, which for a string is the address of a char
// pointer. Those addresses point to locals here, so they hold only for the duration of each call.
void ApplyToInstance(const Frei0rApi& api, f0r_instance_t instance, const Scenario& scenario) {
    for (const HostValue& v : scenario.values) {
        const Frei0rSetting s = Frei0rSettingOf(v);
        if (!s.text.empty()) {
            const char* text = s.text.c_str();
            api.setParamValue(instance, &text, s.index);
        } else {
            double number = s.number;
            api.setParamValue(instance, &number, s.index);
        }
    }
    for (const HostColor& c : scenario.colors) {
        f0r_param_color_t color = Frei0rColor(c);
        api.setParamValue(instance, &color, Frei0rIndexOf(c.row));
    }
    // Frame Rate, Track File and Clean Plate are sent only when the scenario names them; otherwise
    // the instance keeps its defaults.
    if (!scenario.frameRate.empty()) {
        const char* text = scenario.frameRate.c_str();
        api.setParamValue(instance, &text, frei0r::kFrei0rFrameRate);
    }
    if (!scenario.trackFile.empty()) {
        const char* text = scenario.trackFile.c_str();
        api.setParamValue(instance, &text, frei0r::kFrei0rTrackFile);
    }
    if (!scenario.plate.empty()) {
        const char* text = scenario.plate.c_str();
        api.setParamValue(instance, &text, frei0r::kFrei0rCleanPlate);
    }
}

RenderSettings PluginSettings(const Scenario& scenario) {
    hostside::Host host = StartedHost();
    for (const HostValue& v : scenario.values) hostside::SetParamValue(host, v.row, v.value);
    for (const HostColor& c : scenario.colors) {
        hostside::SetColorValue(host, c.row, c.red, c.green, c.blue);
    }
    std::vector<PF_ParamDef*> records(host.params.size(), nullptr);
    // Entry 0, the input layer, stays null because it carries no setting. The other entries point
    // into host.params, so the host must live and its list keep its size until the settings are
    // read.
    for (std::size_t i = 1; i < host.params.size(); ++i) records[i] = &host.params[i].def;
    RenderSettings settings;
    ReadRenderSettings(nullptr, records.data(), settings);
    return settings;
}

// ---------------------------------------------------------------- frames

std::vector<OwnedFrame> SceneFrames(const std::vector<int>& variants) {
    std::vector<OwnedFrame> frames;
    for (int v : variants) frames.push_back(MakeTestScene(kFrameWidth, kFrameHeight, v));
    return frames;
}

std::vector<TimelineFrame> ConsecutiveFrames(int count) {
    std::vector<TimelineFrame> timeline;
    // Only the first frame starts a run, so every later frame can look back as far as frame 0.
    for (int i = 0; i < count; ++i) timeline.push_back(TimelineFrame{i, i, i == 0});
    return timeline;
}

std::vector<std::vector<std::uint8_t>> PluginRenders(const Scenario& scenario,
                                                     const std::vector<OwnedFrame>& frames,
                                                     const std::vector<TimelineFrame>& timeline,
                                                     std::uint32_t fps) {
    hostside::Host host = StartedHost();
    for (const HostValue& v : scenario.values) {
        EXPECT_TRUE(hostside::SetParamValue(host, v.row, v.value)) << v.row;
    }
    for (const HostColor& c : scenario.colors) {
        EXPECT_TRUE(hostside::SetColorValue(host, c.row, c.red, c.green, c.blue)) << c.row;
    }
    std::vector<hostside::OwnedWorld> worlds;
    // All worlds are built before rendering starts. The lookup below keeps pointers into this
    // vector, which would dangle if it grew later.
    for (const OwnedFrame& f : frames) {
        worlds.push_back(hostside::WorldFromFrame(f.view, PF_PixelFormat_ARGB32));
    }
    hostside::OwnedWorld plate;
    if (!scenario.plate.empty()) {
        std::vector<std::uint8_t> argb;
        int width = 0, height = 0;
        EXPECT_TRUE(ReadPng(scenario.plate, argb, width, height)) << scenario.plate;
        // The decoded image has four bytes per pixel and no padding, hence a row length of width *
        // 4.
        plate = hostside::WorldFromFrame(FrameBuffer{argb.data(), width, height, width * 4},
                                         PF_PixelFormat_ARGB32);
    }

    std::vector<std::vector<std::uint8_t>> renders;
    std::size_t runStart = 0;
    for (std::size_t i = 0; i < timeline.size(); ++i) {
        // A jump moves the start of the run to this entry, which hides all earlier frames from the
        // lookup.
        if (timeline[i].startsRun) runStart = i;
        // The frames the frei0r instance has seen in this run, by number.
        std::map<std::int32_t, const PF_EffectWorld*> known;
        // The run is gathered up to the current entry and no further, so the plug-in cannot see
        // frames the frei0r instance has yet to receive. For frames 0, 1, 2 and a jump to 10, the
        // last render knows frame 10 only. If a number occurs twice in a run, the later content
        // counts.
        for (std::size_t j = runStart; j <= i; ++j) {
            known[timeline[j].frame] = &worlds[static_cast<std::size_t>(timeline[j].content)].world;
        }
        hostside::RenderJob job;
        // With a step of 1 and a scale of fps, one tick is one frame, so the times the plug-in
        // asks for are the frame numbers used as keys in known.
        job.currentTime = timeline[i].frame;
        job.timeStep = 1;
        job.timeScale = fps;
        job.format = PF_PixelFormat_ARGB32;
        // Null tells the host side that there is no frame at that time, as at the start of a run.
        // The lambda refers to known, which lives just for this round, so the job must not be used
        // after it.
        job.frames = [&known](std::int32_t time) -> const PF_EffectWorld* {
            const auto it = known.find(time);
            return it == known.end() ? nullptr : it->second;
        };
        if (!scenario.plate.empty()) {
            // The plate is a still image, so the requested time is ignored. Other layers get null.
            job.layers = [&plate](std::int32_t index, std::int32_t) -> const PF_EffectWorld* {
                return index == kParamCleanPlate ? &plate.world : nullptr;
            };
        }
        const hostside::RenderOutcome r = hostside::RenderFrame(host, job);
        EXPECT_EQ(r.code, 0) << r.message;
        renders.push_back(hostside::PackedBytes(r.output));
    }
    return renders;
}

// One instance gets all the frames in order, since it has only the frames it was given to look
// back on. The content list must be at least as long as times.
std::vector<std::vector<std::uint8_t>> Frei0rRenders(const Scenario& scenario,
                                                     const std::vector<OwnedFrame>& frames,
                                                     const std::vector<int>& content,
                                                     const std::vector<double>& times) {
    std::vector<std::vector<std::uint8_t>> renders;
    const Frei0rApi& api = Frei0rLibrary();
    if (!api.ok()) {
        ADD_FAILURE() << api.error;
        return renders;
    }
    f0r_instance_t instance = api.construct(kFrameWidth, kFrameHeight);
    if (instance == nullptr) {
        ADD_FAILURE() << "f0r_construct failed";
        return renders;
    }
    ApplyToInstance(api, instance, scenario);
    // Widening before the multiplication keeps the product from being computed as int.
    const std::size_t pixels = static_cast<std::size_t>(kFrameWidth) * kFrameHeight;
    std::vector<std::uint32_t> in(pixels), out(pixels);
    for (std::size_t i = 0; i < times.size(); ++i) {
        const std::vector<std::uint8_t> rgba =
            ToRgba(frames[static_cast<std::size_t>(content[i])].pixels);
        // Copying bytes keeps R, G, B, A in memory order on any machine, which building the words
        // by shifts would not. The source must be exactly kFrameWidth by kFrameHeight, because the
        // copy uses its size and a larger frame would run past the buffer.
        std::memcpy(in.data(), rgba.data(), rgba.size());
        api.update(instance, times[i], in.data(), out.data());
        std::vector<std::uint8_t> bytes(pixels * 4);
        std::memcpy(bytes.data(), out.data(), bytes.size());
        renders.push_back(ToArgb(bytes));
    }
    api.destruct(instance);
    return renders;
}

// The divisor is fixed at 24 whatever rate PluginRenders is given, so frame 12 is always 0.5 s. A
// test at another rate has to supply its own times.
std::vector<double> SecondsOf(const std::vector<TimelineFrame>& timeline) {
    std::vector<double> times;
    for (const TimelineFrame& f : timeline) times.push_back(f.frame / 24.0);
    return times;
}

std::vector<int> ContentsOf(const std::vector<TimelineFrame>& timeline) {
    std::vector<int> content;
    for (const TimelineFrame& f : timeline) content.push_back(f.content);
    return content;
}

void ExpectSameRenders(const std::vector<std::vector<std::uint8_t>>& expected,
                       const std::vector<std::vector<std::uint8_t>>& actual) {
    // A different count ends the comparison here, since the loop indexes both lists by the
    // expected size. The fatal check leaves only this function; the calling test carries on.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(DescribeDifference(expected[i], actual[i], kFrameWidth), "") << "frame " << i;
    }
}

// The channel offsets within an ARGB pixel come from the k constants, and the RGBA side is fixed
// at 0 to 3. Bytes after the last whole pixel are not copied and stay zero.
std::vector<std::uint8_t> ToRgba(const std::vector<std::uint8_t>& argb) {
    std::vector<std::uint8_t> rgba(argb.size());
    for (std::size_t i = 0; i + 3 < argb.size(); i += 4) {
        rgba[i + 0] = argb[i + kRed];
        rgba[i + 1] = argb[i + kGreen];
        rgba[i + 2] = argb[i + kBlue];
        rgba[i + 3] = argb[i + kAlpha];
    }
    return rgba;
}

// Undoes ToRgba, so for whole pixels a trip through both gives back the same bytes.
std::vector<std::uint8_t> ToArgb(const std::vector<std::uint8_t>& rgba) {
    std::vector<std::uint8_t> argb(rgba.size());
    for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
        argb[i + kAlpha] = rgba[i + 3];
        argb[i + kRed] = rgba[i + 0];
        argb[i + kGreen] = rgba[i + 1];
        argb[i + kBlue] = rgba[i + 2];
    }
    return argb;
}

std::string DescribeDifference(const std::vector<std::uint8_t>& expected,
                               const std::vector<std::uint8_t>& actual, int width) {
    // Buffers of different sizes are reported as such, which also keeps the loop below from
    // reading past the shorter one.
    if (expected.size() != actual.size()) {
        return "size " + std::to_string(actual.size()) + " instead of " +
               std::to_string(expected.size());
    }
    std::size_t count = 0;
    std::size_t first = expected.size();
    for (std::size_t i = 0; i < expected.size(); ++i) {
        if (expected[i] != actual[i]) {
            if (count == 0) first = i;
            ++count;
        }
    }
    if (count == 0) return "";
    // Four bytes make a pixel: with a width of 96, a first difference at byte 401 is pixel 100,
    // that is column 4 of row 1, channel 1. The channel counts in the buffer's own byte order,
    // ARGB for the renders compared here.
    const std::size_t pixel = first / 4;
    return std::to_string(count) + " bytes differ, the first at pixel (" +
           std::to_string(pixel % static_cast<std::size_t>(width)) + ", " +
           std::to_string(pixel / static_cast<std::size_t>(width)) + ") channel " +
           std::to_string(first % 4) + ": " + std::to_string(actual[first]) + " instead of " +
           std::to_string(expected[first]);
}

}  // namespace vantrel::test
