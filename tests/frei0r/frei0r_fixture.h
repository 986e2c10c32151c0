// Test support for the frei0r build: the built vantrel.so opened as a frei0r
// host opens it, parameter scenarios written once and applied both to it
// and to the plug-in through our host side, and the plug-in's renders of a
// frame sequence that a frei0r instance must reproduce byte for byte.
//
// A scenario lists parameter values in the plug-in's terms (popup choices
// 1-based, slider values, angles in degrees, checkboxes 0/1, colours as
// bytes). The frei0r side gets the same values in frei0r terms: 0..1 for
// sliders and angles by the documented linear mapping, booleans, colours
// as byte / 255, popups as their choice text (in lower case unless the
// scenario gives another text).
//
// Expected renders come from the plug-in's smart render, at 24 frames per
// second unless a test says otherwise. A frame's previous and time-shifted frames are those a
// frei0r instance can have: frames of the same run (the frames since the last jump), by frame
// number.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "frei0r/frei0r_api.h"
#include "hostside/owned_world.h"
#include "params/param_index.h"
#include "tests/support/test_scene.h"

namespace vantrel::test {

// ---------------------------------------------------------------- the library

struct Frei0rApi {
    void* handle = nullptr;
    int (*init)() = nullptr;
    void (*deinit)() = nullptr;
    void (*getPluginInfo)(f0r_plugin_info_t*) = nullptr;
    void (*getParamInfo)(f0r_param_info_t*, int) = nullptr;
    f0r_instance_t (*construct)(unsigned int, unsigned int) = nullptr;
    void (*destruct)(f0r_instance_t) = nullptr;
    void (*setParamValue)(f0r_instance_t, f0r_param_t, int) = nullptr;
    void (*getParamValue)(f0r_instance_t, f0r_param_t, int) = nullptr;
    void (*update)(f0r_instance_t, double, const std::uint32_t*, std::uint32_t*) = nullptr;
    void (*update2)(f0r_instance_t, double, const std::uint32_t*, const std::uint32_t*,
                    const std::uint32_t*, std::uint32_t*) = nullptr;
    std::string error;  // why opening failed
    bool ok() const { return error.empty(); }
};

// The build's vantrel.so (opened once per process, never closed).
const Frei0rApi& Frei0rLibrary();

// ---------------------------------------------------------------- scenarios

struct HostValue {
    ParamIndex row;      // parameter
    double value;        // popup choice (1-based), slider value, degrees, checkbox 0/1
    std::string text{};  // popups: the frei0r text to send ("" = the choice's text, lower case)
};

struct HostColor {
    ParamIndex row;
    std::uint8_t red, green, blue;
};

struct Scenario {
    std::vector<HostValue> values;
    std::vector<HostColor> colors;
    std::string frameRate;  // frei0r Frame Rate text; "" leaves the default
    std::string trackFile;  // frei0r Track File path; "" leaves none
    // A PNG file: frei0r's Clean Plate path, and the image the plug-in's
    // Clean Plate layer holds (read with the tests' PNG reader); "" for none.
    std::string plate;
};

// The settings the plug-in renders a scenario with (its parameter records
// read as pre-render reads them).
RenderSettings PluginSettings(const Scenario& scenario);

// The frei0r index of a table row's control; -1 for group markers.
int Frei0rIndexOf(int row);

// The text frei0r hosts are given for each parameter of a scenario, by
// frei0r index, for every index up to the last one the scenario sets (the
// others at their defaults as a fresh instance reports them): doubles in
// round-trip precision, booleans as `yes`/`no`, colours as a hex prefix
// plus RRGGBB, strings as they are.
std::vector<std::string> Frei0rParamTexts(const Scenario& scenario, const char* yes, const char* no,
                                          const char* colorPrefix);

// Only the scenario's own parameters, as (frei0r name, text) pairs in the
// same notation, for hosts that set parameters by name.
std::vector<std::pair<std::string, std::string>> Frei0rNamedTexts(const Scenario& scenario,
                                                                  const char* yes, const char* no,
                                                                  const char* colorPrefix);

// Labels, lines, centre markers, data panel and area meters, hatch fill
// and colours: settings that show on the test scene.
Scenario OverlayScenario();
// The overlay with Track IDs, velocity vectors and jitter smoothing.
Scenario TrackingScenario();

// Sets the scenario on a frei0r instance.
void ApplyToInstance(const Frei0rApi& api, f0r_instance_t instance, const Scenario& scenario);

// ---------------------------------------------------------------- frames

inline constexpr int kFrameWidth = 96;           // pixels (a multiple of 16, as frei0r hosts like)
inline constexpr int kFrameHeight = 64;          // pixels
inline constexpr std::uint32_t kTimeScale = 24;  // frames per second unless a test says otherwise

// Scene frames of the given variants, in the plug-in's ARGB.
std::vector<OwnedFrame> SceneFrames(const std::vector<int>& variants);

struct TimelineFrame {
    std::int32_t frame = 0;  // frame number (time = frame / 24 s)
    int content = 0;         // which of the frames it shows
    bool startsRun = false;  // a jump (or the first frame): nothing before it is kept
};

// A plain run of `count` frames showing frames 0, 1, 2, ...
std::vector<TimelineFrame> ConsecutiveFrames(int count);

// The plug-in's renders (ARGB, packed) of each timeline frame at fps frames
// per second, with the scenario set through the host side.
std::vector<std::vector<std::uint8_t>> PluginRenders(const Scenario& scenario,
                                                     const std::vector<OwnedFrame>& frames,
                                                     const std::vector<TimelineFrame>& timeline,
                                                     std::uint32_t fps = kTimeScale);

// The frei0r instance's renders (converted to ARGB) of frames shown at
// host times `times`, frame frames[content[i]] at times[i].
std::vector<std::vector<std::uint8_t>> Frei0rRenders(const Scenario& scenario,
                                                     const std::vector<OwnedFrame>& frames,
                                                     const std::vector<int>& content,
                                                     const std::vector<double>& times);

// Host times in seconds (frame / 24) and content indices of a timeline.
std::vector<double> SecondsOf(const std::vector<TimelineFrame>& timeline);
std::vector<int> ContentsOf(const std::vector<TimelineFrame>& timeline);

// Fails the test for every frame that differs, naming the difference.
void ExpectSameRenders(const std::vector<std::vector<std::uint8_t>>& expected,
                       const std::vector<std::vector<std::uint8_t>>& actual);

// frei0r RGBA bytes from ARGB and back.
std::vector<std::uint8_t> ToRgba(const std::vector<std::uint8_t>& argb);
std::vector<std::uint8_t> ToArgb(const std::vector<std::uint8_t>& rgba);

// "" when equal, else the number of differing bytes and the first pixel.
std::string DescribeDifference(const std::vector<std::uint8_t>& expected,
                               const std::vector<std::uint8_t>& actual, int width);

}  // namespace vantrel::test
