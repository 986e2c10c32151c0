// A host that knows nothing of our header, for tests on Linux and under
// Wine: every record, callback table and suite is a byte buffer of the
// host's size, cleared and filled at the host's literal offsets (as a host
// written in another language would build them), function pointers stored
// at their table offsets, and every entry the effect has no business
// calling set to a trap that counts its calls. Each buffer is exactly the
// host's size on the heap, so a read or write past a record is a sanitizer
// error. The effect is reached through its three entry points only.
//
// Index
//   Bytes ................... Get, Put, PutFunction, TextAt
//   The host's layout ....... offsets and sizes
//   Callbacks ............... RawHost and the functions the effect calls
//   Records ................. Records, ChangedRuns
//   Rendering ............... RawWorlds, RenderThroughRawRecords
#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace vantrel::rawhost {

// ---------------------------------------------------------------- bytes

using Buffer = std::vector<std::uint8_t>;

template <typename T>
inline T Get(const void* base, std::size_t offset) {
    T value;
    std::memcpy(&value, static_cast<const std::uint8_t*>(base) + offset, sizeof value);
    return value;
}

template <typename T>
inline void Put(void* base, std::size_t offset, T value) {
    std::memcpy(static_cast<std::uint8_t*>(base) + offset, &value, sizeof value);
}

template <typename Function>
inline void PutFunction(void* base, std::size_t offset, Function* function) {
    static_assert(sizeof function == 8);
    std::memcpy(static_cast<std::uint8_t*>(base) + offset, &function, sizeof function);
}

inline std::string TextAt(const void* base, std::size_t offset, std::size_t capacity) {
    const char* text = reinterpret_cast<const char*>(base) + offset;
    return std::string(text, strnlen(text, capacity));
}

// ---------------------------------------------------------------- the host's layout

// Sizes and offsets in bytes, identical on 64-bit Windows and Linux.
constexpr std::size_t kInDataSize = 408, kInCheckoutParam = 0, kInCheckinParam = 8,
                      kInAddParam = 16, kInInteractEnd = 176, kInUtils = 176, kInEffectRef = 184,
                      kInCurrentTime = 224, kInTimeStep = 228, kInTimeScale = 240,
                      kInDownsampleX = 284, kInDownsampleY = 292, kInGlobalData = 312,
                      kInBasic = 384;
constexpr std::size_t kOutDataSize = 408, kOutVersion = 0, kOutNumParams = 48, kOutFlags = 96,
                      kOutMessage = 100, kOutMessageSize = 256, kOutFlags2 = 400,
                      kOutGlobalData = 40;
constexpr std::size_t kParamSize = 176, kParamId = 0, kParamType = 12, kParamName = 16,
                      kParamFlags = 48, kValue = 56;
constexpr std::size_t kPopupCount = 60, kPopupDefault = 62, kPopupNames = 64;
constexpr std::size_t kSliderMin = 124, kSliderMax = 128, kSliderLow = 132, kSliderHigh = 136,
                      kSliderDefault = 140;
constexpr std::size_t kFloatDesc = 72, kFloatMin = 104, kFloatMax = 108, kFloatLow = 112,
                      kFloatHigh = 116, kFloatDefault = 120, kFloatPrecision = 124;
constexpr std::size_t kCheckDefault = 60, kCheckLabel = 64, kAngleDefault = 60, kColorDefault = 60;
constexpr std::size_t kWorldSize = 120, kWorldData = 24, kWorldRowBytes = 32, kWorldWidth = 36,
                      kWorldHeight = 40;
constexpr std::size_t kUtilsSize = 552, kUtilsSprintf = 328;
constexpr std::size_t kBasicSize = 56, kBasicAcquire = 0, kBasicRelease = 8;
constexpr std::size_t kWorldSuiteSize = 24, kWorldSuitePixelFormat = 16;
constexpr std::size_t kRequestSize = 44, kRequestChannels = 20, kCheckoutResultSize = 76;
constexpr std::size_t kPreInputSize = 64, kPreBitDepth = 44;
constexpr std::size_t kPreOutputSize = 56, kPreResult = 0, kPreMaxResult = 16, kPreData = 40,
                      kPreDelete = 48;
constexpr std::size_t kPreCallbacksSize = 16, kPreCheckoutLayer = 0, kPreGuidMixIn = 8;
constexpr std::size_t kPreExtraSize = 24, kExtraInput = 0, kPreExtraOutput = 8,
                      kPreExtraCallbacks = 16;
constexpr std::size_t kSmartInputSize = 72, kSmartBitDepth = 44, kSmartPreData = 48;
constexpr std::size_t kSmartCallbacksSize = 24, kSmartCheckoutPixels = 0, kSmartCheckin = 8,
                      kSmartCheckoutOutput = 16;
constexpr std::size_t kSmartExtraSize = 16, kSmartExtraCallbacks = 8;

constexpr std::int32_t kCmdAbout = 0, kCmdGlobalSetup = 1, kCmdGlobalSetdown = 3,
                       kCmdParamsSetup = 4, kCmdSmartPreRender = 23, kCmdSmartRender = 24;
constexpr std::int32_t kFormatArgb32 = 0x62677261;  // "argb" in memory
constexpr std::uint8_t kUntouched = 0x5A;           // what the output record holds before a call

using EffectMainFn = std::int32_t (*)(std::int32_t, void*, void*, void**, void*, void*);
using Callback1 = std::int32_t (*)(void*, const unsigned char*, const unsigned char*,
                                   const unsigned char*, const unsigned char*, std::int32_t,
                                   std::int32_t, std::int32_t, std::int32_t);
using Callback2 = std::int32_t (*)(void*, const unsigned char*, const unsigned char*,
                                   const unsigned char*, const unsigned char*, std::int32_t,
                                   std::int32_t, std::int32_t, std::int32_t, const unsigned char*);
using EntryFn1 = std::int32_t (*)(void*, Callback1, void*, const char*, const char*);
using EntryFn2 = std::int32_t (*)(void*, Callback2, void*, const char*, const char*);
using DeleteFn = void (*)(void*);

// ---------------------------------------------------------------- callbacks

struct RawHost {
    std::vector<Buffer> params;  // 176-byte records as added, index 0 the input layer
    int traps = 0;               // calls of entries the effect must not use
    int paramCheckouts = 0, paramCheckins = 0, layerCheckouts = 0, pixelCheckouts = 0,
        pixelCheckins = 0, acquires = 0, releases = 0, formatQueries = 0;
    std::vector<std::int32_t> checkoutIds;
    Buffer request;  // the request the render was asked for
    bool requestMatched = true;
    Buffer input = Buffer(kWorldSize);
    Buffer output = Buffer(kWorldSize);
    Buffer worldSuite = Buffer(kWorldSuiteSize);
    std::int32_t width = 0, height = 0;
    // Registration
    int registrations = 0;
    std::string name, matchName, category, entryPoint, supportUrl;
    std::int32_t kind = 0, apiMajor = 0, apiMinor = 0, reserved = 0;
};

inline RawHost* gHost = nullptr;  // for the suite functions, which carry no host pointer

inline std::int32_t Trap() {
    ++gHost->traps;
    return 1;
}

inline RawHost& HostOf(void* ref) {
    return *static_cast<RawHost*>(ref);
}

inline std::int32_t AddParam(void* ref, std::int32_t index, void* def) {
    if (index != -1 || def == nullptr) return 513;
    const auto* bytes = static_cast<const std::uint8_t*>(def);
    HostOf(ref).params.emplace_back(bytes, bytes + kParamSize);
    return 0;
}

inline std::int32_t CheckoutParam(void* ref, std::int32_t index, std::int32_t, std::int32_t,
                                  std::uint32_t, void* def) {
    RawHost& host = HostOf(ref);
    if (def == nullptr || index < 0 || static_cast<std::size_t>(index) >= host.params.size()) {
        return 513;
    }
    std::memcpy(def, host.params[static_cast<std::size_t>(index)].data(), kParamSize);
    ++host.paramCheckouts;
    return 0;
}

inline std::int32_t CheckinParam(void* ref, void* def) {
    if (def == nullptr) return 516;
    ++HostOf(ref).paramCheckins;
    return 0;
}

inline int Sprintf(char* buffer, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer, kOutMessageSize, format, args);
    va_end(args);
    return n;
}

inline std::int32_t GetPixelFormat(const void* world, std::int32_t* format) {
    ++gHost->formatQueries;
    if (world != gHost->input.data() && world != gHost->output.data()) return 516;
    *format = kFormatArgb32;
    return 0;
}

inline std::int32_t AcquireSuite(const char* name, std::int32_t version, const void** suite) {
    if (std::strcmp(name, "PF World Suite") != 0 || version != 2) return 13;
    *suite = gHost->worldSuite.data();
    ++gHost->acquires;
    return 0;
}

inline std::int32_t ReleaseSuite(const char*, std::int32_t) {
    ++gHost->releases;
    return 0;
}

inline std::int32_t CheckoutLayer(void* ref, std::int32_t index, std::int32_t id,
                                  const void* request, std::int32_t, std::int32_t, std::uint32_t,
                                  void* result) {
    RawHost& host = HostOf(ref);
    if (index != 0 || result == nullptr) return 513;
    host.requestMatched =
        host.requestMatched && std::memcmp(request, host.request.data(), kRequestSize) == 0;
    std::memset(result, 0, kCheckoutResultSize);
    const std::int32_t rect[4] = {0, 0, host.width, host.height};
    std::memcpy(result, rect, sizeof rect);                                   // result_rect
    std::memcpy(static_cast<std::uint8_t*>(result) + 16, rect, sizeof rect);  // max_result_rect
    host.checkoutIds.push_back(id);
    ++host.layerCheckouts;
    return 0;
}

inline std::int32_t CheckoutPixels(void* ref, std::int32_t id, void** world) {
    RawHost& host = HostOf(ref);
    if (id != 0) return 513;
    *world = host.input.data();
    ++host.pixelCheckouts;
    return 0;
}

inline std::int32_t CheckinPixels(void* ref, std::int32_t id) {
    if (id != 0) return 513;
    ++HostOf(ref).pixelCheckins;
    return 0;
}

inline std::int32_t CheckoutOutput(void* ref, void** world) {
    *world = HostOf(ref).output.data();
    return 0;
}

inline std::int32_t Register2(void* ref, const unsigned char* name, const unsigned char* match,
                              const unsigned char* category, const unsigned char* entry,
                              std::int32_t kind, std::int32_t major, std::int32_t minor,
                              std::int32_t reserved, const unsigned char* url) {
    RawHost& host = HostOf(ref);
    ++host.registrations;
    host.name = reinterpret_cast<const char*>(name);
    host.matchName = reinterpret_cast<const char*>(match);
    host.category = reinterpret_cast<const char*>(category);
    host.entryPoint = reinterpret_cast<const char*>(entry);
    host.kind = kind;
    host.apiMajor = major;
    host.apiMinor = minor;
    host.reserved = reserved;
    host.supportUrl = url != nullptr ? reinterpret_cast<const char*>(url) : "(none)";
    return 0;
}

inline std::int32_t Register1(void* ref, const unsigned char* name, const unsigned char* match,
                              const unsigned char* category, const unsigned char* entry,
                              std::int32_t kind, std::int32_t major, std::int32_t minor,
                              std::int32_t reserved) {
    return Register2(ref, name, match, category, entry, kind, major, minor, reserved, nullptr);
}

// ---------------------------------------------------------------- records

struct EntryPoints {
    EffectMainFn effectMain = nullptr;
    EntryFn1 entry1 = nullptr;
    EntryFn2 entry2 = nullptr;
};

// The host's records for one command, every function slot of its tables set
// (the effect's entries to the functions above, all others to Trap).
struct Records {
    Buffer in = Buffer(kInDataSize);
    Buffer out = Buffer(kOutDataSize, kUntouched);
    Buffer utils = Buffer(kUtilsSize);
    Buffer basic = Buffer(kBasicSize);

    explicit Records(RawHost& host) {
        gHost = &host;
        for (std::size_t slot = 0; slot < kInInteractEnd; slot += 8)
            PutFunction(in.data(), slot, Trap);
        PutFunction(in.data(), kInCheckoutParam, CheckoutParam);
        PutFunction(in.data(), kInCheckinParam, CheckinParam);
        PutFunction(in.data(), kInAddParam, AddParam);
        for (std::size_t slot = 0; slot + 8 <= kUtilsSize; slot += 8)
            PutFunction(utils.data(), slot, Trap);
        PutFunction(utils.data(), kUtilsSprintf, Sprintf);
        for (std::size_t slot = 0; slot < kBasicSize; slot += 8)
            PutFunction(basic.data(), slot, Trap);
        PutFunction(basic.data(), kBasicAcquire, AcquireSuite);
        PutFunction(basic.data(), kBasicRelease, ReleaseSuite);
        for (std::size_t slot = 0; slot < kWorldSuiteSize; slot += 8) {
            PutFunction(host.worldSuite.data(), slot, Trap);
        }
        PutFunction(host.worldSuite.data(), kWorldSuitePixelFormat, GetPixelFormat);
        Put<void*>(in.data(), kInUtils, utils.data());
        Put<void*>(in.data(), kInEffectRef, &host);
        Put<std::int32_t>(in.data(), kInCurrentTime, 0);
        Put<std::int32_t>(in.data(), kInTimeStep, 1);
        Put<std::uint32_t>(in.data(), kInTimeScale, 24);
        const std::int32_t fullResolution[2] = {1, 1};
        std::memcpy(in.data() + kInDownsampleX, fullResolution, 8);
        std::memcpy(in.data() + kInDownsampleY, fullResolution, 8);
        Put<void*>(in.data(), kInBasic, basic.data());
    }
};

// Offsets of out that differ from kUntouched, as [begin, end) runs.
inline std::vector<std::pair<std::size_t, std::size_t>> ChangedRuns(const Buffer& out) {
    std::vector<std::pair<std::size_t, std::size_t>> runs;
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (out[i] == kUntouched) continue;
        if (!runs.empty() && runs.back().second == i) {
            runs.back().second = i + 1;
        } else {
            runs.emplace_back(i, i + 1);
        }
    }
    return runs;
}

// ---------------------------------------------------------------- rendering

// A command through fresh records: its code, and the output record after it.
inline std::int32_t Send(const EntryPoints& plugin, RawHost& host, std::int32_t cmd, void* extra,
                         Buffer* out = nullptr) {
    Records r(host);
    const std::int32_t code =
        plugin.effectMain(cmd, r.in.data(), r.out.data(), nullptr, nullptr, extra);
    if (out != nullptr) *out = r.out;
    return code;
}

// Global Setdown with the global data Global Setup gave.
inline std::int32_t SendGlobalSetdown(const EntryPoints& plugin, RawHost& host, void* globals) {
    Records r(host);
    Put<void*>(r.in.data(), kInGlobalData, globals);
    return plugin.effectMain(kCmdGlobalSetdown, r.in.data(), r.out.data(), nullptr, nullptr,
                             nullptr);
}

// What one smart pre-render and smart render through the raw records gave.
struct RawRender {
    std::int32_t preRenderCode = -1;
    std::int32_t renderCode = -1;
    bool outputRecordsUntouched = true;    // neither command wrote into its output record
    bool resultRectsMatch = false;         // both result rectangles are the frame's
    bool preRenderDataHandedOver = false;  // data and delete function both set
};

// Renders an 8-bit frame (ARGB, rows of width * 4 bytes) at time 0 into
// outPixels (resized to the frame) with the parameter values host holds;
// deletes the pre-render data through the effect's function afterwards.
inline RawRender RenderThroughRawRecords(const EntryPoints& plugin, RawHost& host,
                                         std::uint8_t* pixels, std::int32_t width,
                                         std::int32_t height, Buffer& outPixels) {
    RawRender result;
    host.width = width;
    host.height = height;
    outPixels.assign(static_cast<std::size_t>(width) * height * 4, 0);
    const auto describe = [&](Buffer& world, void* data) {
        Put<void*>(world.data(), kWorldData, data);
        Put<std::int32_t>(world.data(), kWorldRowBytes, width * 4);
        Put<std::int32_t>(world.data(), kWorldWidth, width);
        Put<std::int32_t>(world.data(), kWorldHeight, height);
    };
    describe(host.input, pixels);
    describe(host.output, outPixels.data());

    host.request = Buffer(kRequestSize);
    const std::int32_t rect[4] = {0, 0, width, height};
    std::memcpy(host.request.data(), rect, sizeof rect);
    Put<std::int32_t>(host.request.data(), kRequestChannels, 15);  // all four channels

    Buffer preInput(kPreInputSize), preOutput(kPreOutputSize), preCallbacks(kPreCallbacksSize),
        preExtra(kPreExtraSize), out;
    std::memcpy(preInput.data(), host.request.data(), kRequestSize);
    Put<std::int16_t>(preInput.data(), kPreBitDepth, 8);
    PutFunction(preCallbacks.data(), kPreCheckoutLayer, CheckoutLayer);
    PutFunction(preCallbacks.data(), kPreGuidMixIn, Trap);
    Put<void*>(preExtra.data(), kExtraInput, preInput.data());
    Put<void*>(preExtra.data(), kPreExtraOutput, preOutput.data());
    Put<void*>(preExtra.data(), kPreExtraCallbacks, preCallbacks.data());
    result.preRenderCode = Send(plugin, host, kCmdSmartPreRender, preExtra.data(), &out);
    result.outputRecordsUntouched = ChangedRuns(out).empty();
    result.resultRectsMatch = std::memcmp(preOutput.data() + kPreResult, rect, sizeof rect) == 0 &&
                              std::memcmp(preOutput.data() + kPreMaxResult, rect, sizeof rect) == 0;
    void* preRenderData = Get<void*>(preOutput.data(), kPreData);
    const DeleteFn deleteData = Get<DeleteFn>(preOutput.data(), kPreDelete);
    result.preRenderDataHandedOver = preRenderData != nullptr && deleteData != nullptr;
    if (result.preRenderCode != 0 || !result.preRenderDataHandedOver) return result;

    Buffer smartInput(kSmartInputSize), smartCallbacks(kSmartCallbacksSize),
        smartExtra(kSmartExtraSize);
    std::memcpy(smartInput.data(), host.request.data(), kRequestSize);
    Put<std::int16_t>(smartInput.data(), kSmartBitDepth, 8);
    Put<void*>(smartInput.data(), kSmartPreData, preRenderData);
    PutFunction(smartCallbacks.data(), kSmartCheckoutPixels, CheckoutPixels);
    PutFunction(smartCallbacks.data(), kSmartCheckin, CheckinPixels);
    PutFunction(smartCallbacks.data(), kSmartCheckoutOutput, CheckoutOutput);
    Put<void*>(smartExtra.data(), kExtraInput, smartInput.data());
    Put<void*>(smartExtra.data(), kSmartExtraCallbacks, smartCallbacks.data());
    result.renderCode = Send(plugin, host, kCmdSmartRender, smartExtra.data(), &out);
    result.outputRecordsUntouched = result.outputRecordsUntouched && ChangedRuns(out).empty();
    deleteData(preRenderData);
    return result;
}

}  // namespace vantrel::rawhost
