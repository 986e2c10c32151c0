// The host side: our own host for the effect plug-in, used by the tests and
// by the renderer.
//
// It loads a plug-in library (dlopen on Linux, LoadLibrary on Windows) or
// takes the entry points of an effect linked into the same program,
// registers it (PluginDataEntryFunction2, else PluginDataEntryFunction),
// sends it the setup commands, records the parameter definitions the plug-in
// adds, holds one value per parameter, and renders frames through the smart
// render path (pre-render, then render) or the legacy render command. Every
// record and table it hands over has the real host's layout; the callback
// tables fill the entries the effect calls, the basic suite and the world
// suite are complete (the world suite makes no worlds). It answers every
// callback the effect uses: add_param, checkout_param / checkin_param,
// sprintf (bounded to the message buffer), the basic suite and the world
// suite's pixel-format query, checkout_layer and checkout_layer_pixels
// (served from a frame source the caller supplies, for the current, previous
// and time-shifted frames, and from a second source for the effect's own
// layer parameters, such as the Clean Plate; a layer parameter without one
// is set to None: its checkout succeeds with no area and gives no pixels),
// checkout_output and checkin_layer_pixels. It
// keeps the pre-render data and calls its delete function, and counts every
// checkout and check-in so that tests can assert the balance. Errors come
// back as values together with the message the plug-in wrote.
//
// Threads: a Host is set up on one thread; afterwards any number of threads
// may call RenderFrame / RenderLegacy on the same const Host at once. Each
// call has its own context (the effect_ref the plug-in passes back), and the
// suite functions, which carry no effect_ref, find it through a
// thread-local pointer set for the duration of the command.
//
// Memory: per render, the output world and a handful of small records. The
// callbacks answered during a render do not allocate (unless the caller's
// frame source or parameter hook does), so that allocation-failure tests
// see only the plug-in's allocations.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "hostapi/host_interface.h"
#include "hostapi/track_suite.h"
#include "hostside/owned_world.h"

namespace vantrel::hostside {

// ---------------------------------------------------------------- results

struct HostResult {
    PF_Err code = PF_Err_NONE;  // 0 success, else the plug-in's (or the loader's) code
    std::string message;        // what the plug-in wrote into return_msg, or the loader's text
    bool ok() const { return code == PF_Err_NONE; }
};

// Code the host side itself reports (bad library, bad index, unknown
// checkout id); the plug-in never sees it except as a callback result.
inline constexpr PF_Err kHostError = PF_Err_INTERNAL_STRUCT_DAMAGED;

// ---------------------------------------------------------------- plug-in library

struct PluginLibrary {
    std::shared_ptr<void> handle;                // library handle; empty for linked-in entry points
    PF_EffectMainFunc effectMain = nullptr;      // "EffectMain"
    PF_PluginDataEntryFunc dataEntry = nullptr;  // "PluginDataEntryFunction"
    PF_PluginDataEntryFunc2 dataEntry2 = nullptr;  // "PluginDataEntryFunction2"; optional
    std::string path;                              // where it was loaded from ("" when linked in)
};

// Loads the library at path and resolves its entry points (EffectMain and
// PluginDataEntryFunction required, PluginDataEntryFunction2 if present).
HostResult LoadPlugin(const std::string& path, PluginLibrary& plugin);

// Entry points of an effect linked into this program.
PluginLibrary LinkedPlugin(PF_EffectMainFunc effectMain, PF_PluginDataEntryFunc dataEntry,
                           PF_PluginDataEntryFunc2 dataEntry2 = nullptr);

// ---------------------------------------------------------------- host state

struct Registration {
    bool called = false;     // the registration callback ran
    std::string name;        // display name
    std::string matchName;   // match name
    std::string category;    // category
    std::string entryPoint;  // entry point name
    std::uint32_t kind = 0;  // plug-in kind code
    std::int32_t apiMajor = 0;
    std::int32_t apiMinor = 0;
    std::int32_t reserved = 0;
    int callbackVersion = 0;  // 2 when registered through the version-2 callback, else 1
    std::string supportUrl;   // version 2 only
};

// One parameter as the host holds it: the definition as added (its string
// pointers re-pointed at the host's own copies) and the current value
// (stored in the same record's value fields).
struct ParamRecord {
    PF_ParamDef def{};                        // definition and current value
    std::shared_ptr<const std::string> text;  // popup choices or checkbox label, owned here
};

// Failures the host can be told to produce, for tests of the plug-in's
// error paths. Zero / -1 means "behave normally".
struct HostFaults {
    std::int32_t refuseAddParamCall = 0;  // 1-based add_param call that fails
    PF_Err refuseAddParamCode = 0;
    std::int32_t failCheckoutParamIndex = -1;  // checkout_param of this index fails
    PF_Err failCheckoutParamCode = 0;
    std::int32_t failCheckoutLayerId = -1;  // checkout_layer of this checkout id fails
    PF_Err failCheckoutLayerCode = 0;
    std::int32_t failCheckoutPixelsId = -1;  // checkout_layer_pixels of this id fails
    PF_Err failCheckoutPixelsCode = 0;
    PF_Err failCheckoutOutputCode = 0;      // checkout_output fails with this code
    std::int32_t failCheckinPixelsId = -1;  // checkin_layer_pixels of this id returns...
    PF_Err failCheckinPixelsCode = 0;       // ...this code (the check-in still counts)
    bool noBasicSuite = false;              // pica_basicP is null
    bool noWorldSuite = false;              // AcquireSuite of the world suite fails
    PF_Err pixelFormatError = 0;            // PF_GetPixelFormat fails with this code
    PF_PixelFormat reportedFormat = 0;      // reported instead of the real format (0 = real)
};

// Gives a parameter's value at a time (ticks); the default is the held value.
using ParamAtTime = std::function<void(std::int32_t index, std::int32_t time, PF_ParamDef& param)>;

struct Host {
    PluginLibrary plugin;
    Registration registration;
    std::vector<ParamRecord> params;  // index 0 is the input layer (the host's), then as added
    std::int32_t addParamCalls = 0;   // add_param calls seen, refused ones included
    std::uint32_t version = 0;        // my_version from global setup
    std::int32_t outFlags = 0;        // out_flags from global setup
    std::int32_t outFlags2 = 0;       // out_flags2 from global setup
    std::int32_t numParams = 0;       // num_params from parameter setup
    HostFaults faults;
    ParamAtTime paramAtTime;  // optional animation of parameter values
    // The plug-in's global data from Global Setup, handed back with every
    // command; Global Setdown runs when the last copy of the host goes.
    std::shared_ptr<void> globalData;
};

// A host for plugin with the input layer as its only parameter.
Host MakeHost(PluginLibrary plugin);

// PluginDataEntryFunction2 (or, when the plug-in lacks it,
// PluginDataEntryFunction) with a callback that records the registration.
HostResult RegisterPlugin(Host& host);

// Any command without extra records (About, setup, or one the plug-in does
// not handle). Global setup and parameter setup results are recorded.
// Global Setdown lets this host's global data go: the plug-in's setdown
// runs when no other copy of the host holds it.
HostResult SendCommand(Host& host, PF_Cmd cmd);

// Registration, global setup and parameter setup, stopping at the first failure.
HostResult StartPlugin(Host& host);

// LoadPlugin, MakeHost and StartPlugin in one go.
HostResult LoadAndStart(const std::string& path, Host& host);

// ---------------------------------------------------------------- parameter values

// Index of the occurrence-th parameter (0-based) with this display name, or -1.
std::int32_t FindParam(const Host& host, std::string_view name, int occurrence = 0);

// Sets a value by the parameter's kind: popup 1-based choice, integer slider,
// float slider, checkbox (non-zero = on), angle in degrees. False when the
// index is out of range or the kind takes no such value.
bool SetParamValue(Host& host, std::int32_t index, double value);
bool SetColorValue(Host& host, std::int32_t index, std::uint8_t red, std::uint8_t green,
                   std::uint8_t blue);

// ---------------------------------------------------------------- rendering

// The layer's frame at a time (ticks), or null when there is none. The world
// must stay valid until the render returns and be in the render's format.
using FrameSource = std::function<const PF_EffectWorld*(std::int32_t time)>;

// The layer chosen in the effect's layer parameter at array index `index`, at
// a time (ticks); null for None. The same lifetime and format rules apply.
using LayerParamSource =
    std::function<const PF_EffectWorld*(std::int32_t index, std::int32_t time)>;

struct RenderJob {
    std::int32_t currentTime = 0;                   // ticks
    std::int32_t timeStep = 1;                      // ticks per frame
    std::uint32_t timeScale = 1;                    // ticks per second
    PF_PixelFormat format = PF_PixelFormat_ARGB32;  // what the world suite reports
    FrameSource frames;                             // the input layer over time
    LayerParamSource layers;                        // the layer parameters' layers; empty:
                                                    // every one set to None
    PF_LRect requestRect{};            // area asked for; empty = the current frame's area
    PF_EffectWorld* output = nullptr;  // output world to hand out; null = one the host makes
                                       // at the size of the merged result rectangle
    PF_LRect proposedResultRect{};     // pre-render output rectangles before the plug-in runs
    PF_LRect proposedMaxResultRect{};
    PF_RationalScale downsampleX{1, 1};  // the host's preview resolution, per axis
    PF_RationalScale downsampleY{1, 1};
    // The layer's full-resolution size, what in_data's width and height say
    // (a preview's frames are smaller by the downsample factors). 0: the
    // current frame's size (the one the render is asked for when requestRect
    // is empty, else requestRect's) with the downsample factors undone.
    std::int32_t layerWidth = 0;
    std::int32_t layerHeight = 0;
    // The track-file line of a frame's persistent state for settings key,
    // served to the plug-in through the Vantrel Track State Suite; empty (or
    // returning null): the suite is not offered (or has no such state).
    std::function<const std::string*(std::int32_t frame, std::uint64_t settingsKey)> trackLine;
    // Takes the plug-in's report of the rendered frame (its blobs, label map
    // and persistent state), asked for through the same suite's version 2;
    // empty: no report is asked for. It runs inside the plug-in's call and
    // must not throw. With reportOnly the plug-in is asked to detect and
    // track only, leaving the output a copy of the input.
    std::function<void(const VantrelFrameReport&)> report;
    bool reportOnly = false;
    std::function<void(PF_Cmd)> beforeCommand;  // called right before each render command
    std::function<void(PF_Cmd)> afterCommand;   // called right after it returns
};

struct LayerRequest {
    std::int32_t checkoutId = 0;            // the plug-in's id for the frame
    std::int32_t layerIndex = 0;            // parameter index of the layer
    std::int32_t time = 0;                  // ticks
    std::int32_t timeStep = 0;              // ticks
    std::uint32_t timeScale = 0;            // ticks per second
    PF_RenderRequest request{};             // the request passed with it
    const PF_EffectWorld* frame = nullptr;  // what the frame source gave for the time
};

struct RenderCounters {
    std::int32_t paramCheckouts = 0;               // successful checkout_param calls
    std::int32_t paramCheckins = 0;                // checkin_param calls
    std::int32_t layerCheckouts = 0;               // successful checkout_layer calls
    std::array<std::int32_t, 3> pixelCheckouts{};  // checkout_layer_pixels giving a world, by id
    std::array<std::int32_t, 3> pixelCheckins{};   // checkin_layer_pixels, by id
    std::int32_t historyPixelCheckouts = 0;        // checkout_layer_pixels of ids above 2
    std::int32_t historyPixelCheckins = 0;         // checkin_layer_pixels of requested ids above 2
    std::int32_t layerParamPixelCheckouts = 0;     // of those, the ones of a layer parameter's
    std::int32_t layerParamPixelCheckins = 0;      // layer (not the input), counted here instead
    std::int32_t otherCheckins = 0;                // check-ins of ids never requested
    std::int32_t outputCheckouts = 0;              // checkout_output calls
    std::int32_t suiteAcquires = 0;                // successful AcquireSuite calls
    std::int32_t suiteReleases = 0;                // ReleaseSuite calls
    std::int32_t formatQueries = 0;                // PF_GetPixelFormat calls
    std::int32_t preRenderDeletes = 0;             // pre-render data delete calls by the host
};

// For a smart render command that was sent: true when every world handed
// out by checkout_layer_pixels was checked in exactly once and nothing else
// was checked in, apart from the current frame (checkout 0), which the
// effect checks in once whether or not its pixels came.
bool LayersBalanced(const RenderCounters& counts);

struct RenderOutcome {
    HostResult preRender;                // pre-render code and message
    HostResult render;                   // smart (or legacy) render code and message
    PF_Err code = PF_Err_NONE;           // the first non-zero of the two
    std::string message;                 // its message
    bool rendered = false;               // the render command was sent
    std::vector<LayerRequest> requests;  // checkout_layer calls in order
    PF_LRect resultRect{};               // pre-render output after merging
    PF_LRect maxResultRect{};
    std::int32_t outFlags = 0;  // out_flags after the render command
    OwnedWorld output;          // the host-made output world (empty if the job gave one)
    RenderCounters counts;
};

// One frame through SMART_PRE_RENDER and SMART_RENDER. The pre-render data
// is deleted through the plug-in's delete function afterwards, also when a
// command failed.
RenderOutcome RenderFrame(const Host& host, const RenderJob& job);

// One frame through PF_Cmd_RENDER: params[0] is input, the others the held
// values at job.currentTime, a layer parameter's record holding the world
// job.layers gives for it (none: no pixels). job.frames, format and output
// are not used.
RenderOutcome RenderLegacy(const Host& host, const RenderJob& job, const PF_EffectWorld& input,
                           PF_EffectWorld& output);

}  // namespace vantrel::hostside
