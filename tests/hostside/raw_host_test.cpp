// The plug-in driven by a host that knows nothing of our header: every
// record, callback table and suite is a byte buffer of the host's size,
// cleared and filled at the host's literal offsets (as a host written in
// another language would build them), function pointers stored at their
// table offsets, and every entry the effect has no business calling set to
// a trap that counts its calls. Through these buffers the test registers
// the effect (both registration entry points), sends About, Global Setup
// and Parameter Setup, and renders one frame through smart pre-render and
// smart render; it reads what the effect wrote at the host's offsets only,
// checks that no byte outside the fields the effect owns changed, and
// compares the rendered pixels with the host side's render of the same
// frame. Each buffer is exactly the host's size on the heap, so a read or
// write past a record is a sanitizer error.
//
// Index
//   Bytes ................... Get, Put, PutFunction, Buffer
//   The host's layout ....... offsets and sizes
//   Callbacks ............... RawHost and the functions the effect calls
//   Tests

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "params/param_index.h"
#include "params/param_table.h"
#include "tests/hostside/plugin_fixture.h"
#include "tests/support/test_scene.h"

namespace vantrel {
namespace {

// ---------------------------------------------------------------- bytes

using Buffer = std::vector<std::uint8_t>;

template <typename T>
T Get(const void* base, std::size_t offset) {
    T value;
    std::memcpy(&value, static_cast<const std::uint8_t*>(base) + offset, sizeof value);
    return value;
}

template <typename T>
void Put(void* base, std::size_t offset, T value) {
    std::memcpy(static_cast<std::uint8_t*>(base) + offset, &value, sizeof value);
}

template <typename Function>
void PutFunction(void* base, std::size_t offset, Function* function) {
    static_assert(sizeof function == 8);
    std::memcpy(static_cast<std::uint8_t*>(base) + offset, &function, sizeof function);
}

std::string TextAt(const void* base, std::size_t offset, std::size_t capacity) {
    const char* text = reinterpret_cast<const char*>(base) + offset;
    return std::string(text, strnlen(text, capacity));
}

// ---------------------------------------------------------------- the host's layout

// Sizes and offsets in bytes, identical on 64-bit Windows and Linux.
constexpr std::size_t kInDataSize = 408, kInCheckoutParam = 0, kInCheckinParam = 8,
                      kInAddParam = 16, kInInteractEnd = 176, kInUtils = 176, kInEffectRef = 184,
                      kInCurrentTime = 224, kInTimeStep = 228, kInTimeScale = 240,
                      kInDownsampleX = 284, kInDownsampleY = 292, kInBasic = 384;
constexpr std::size_t kOutDataSize = 408, kOutVersion = 0, kOutNumParams = 48, kOutFlags = 96,
                      kOutMessage = 100, kOutMessageSize = 256, kOutFlags2 = 400;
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
constexpr std::size_t kRequestSize = 44, kCheckoutResultSize = 76;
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

constexpr std::int32_t kCmdAbout = 0, kCmdGlobalSetup = 1, kCmdParamsSetup = 4,
                       kCmdSmartPreRender = 23, kCmdSmartRender = 24;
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

RawHost* gHost = nullptr;  // for the suite functions, which carry no host pointer

std::int32_t Trap() {
    ++gHost->traps;
    return 1;
}

RawHost& HostOf(void* ref) {
    return *static_cast<RawHost*>(ref);
}

std::int32_t AddParam(void* ref, std::int32_t index, void* def) {
    if (index != -1 || def == nullptr) return 513;
    const auto* bytes = static_cast<const std::uint8_t*>(def);
    HostOf(ref).params.emplace_back(bytes, bytes + kParamSize);
    return 0;
}

std::int32_t CheckoutParam(void* ref, std::int32_t index, std::int32_t, std::int32_t, std::uint32_t,
                           void* def) {
    RawHost& host = HostOf(ref);
    if (def == nullptr || index < 0 || static_cast<std::size_t>(index) >= host.params.size()) {
        return 513;
    }
    std::memcpy(def, host.params[static_cast<std::size_t>(index)].data(), kParamSize);
    ++host.paramCheckouts;
    return 0;
}

std::int32_t CheckinParam(void* ref, void* def) {
    if (def == nullptr) return 516;
    ++HostOf(ref).paramCheckins;
    return 0;
}

int Sprintf(char* buffer, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer, kOutMessageSize, format, args);
    va_end(args);
    return n;
}

std::int32_t GetPixelFormat(const void* world, std::int32_t* format) {
    ++gHost->formatQueries;
    if (world != gHost->input.data() && world != gHost->output.data()) return 516;
    *format = kFormatArgb32;
    return 0;
}

std::int32_t AcquireSuite(const char* name, std::int32_t version, const void** suite) {
    if (std::strcmp(name, "PF World Suite") != 0 || version != 2) return 13;
    *suite = gHost->worldSuite.data();
    ++gHost->acquires;
    return 0;
}

std::int32_t ReleaseSuite(const char*, std::int32_t) {
    ++gHost->releases;
    return 0;
}

std::int32_t CheckoutLayer(void* ref, std::int32_t index, std::int32_t id, const void* request,
                           std::int32_t, std::int32_t, std::uint32_t, void* result) {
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

std::int32_t CheckoutPixels(void* ref, std::int32_t id, void** world) {
    RawHost& host = HostOf(ref);
    if (id != 0) return 513;
    *world = host.input.data();
    ++host.pixelCheckouts;
    return 0;
}

std::int32_t CheckinPixels(void* ref, std::int32_t id) {
    if (id != 0) return 513;
    ++HostOf(ref).pixelCheckins;
    return 0;
}

std::int32_t CheckoutOutput(void* ref, void** world) {
    *world = HostOf(ref).output.data();
    return 0;
}

std::int32_t Register2(void* ref, const unsigned char* name, const unsigned char* match,
                       const unsigned char* category, const unsigned char* entry, std::int32_t kind,
                       std::int32_t major, std::int32_t minor, std::int32_t reserved,
                       const unsigned char* url) {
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

std::int32_t Register1(void* ref, const unsigned char* name, const unsigned char* match,
                       const unsigned char* category, const unsigned char* entry, std::int32_t kind,
                       std::int32_t major, std::int32_t minor, std::int32_t reserved) {
    return Register2(ref, name, match, category, entry, kind, major, minor, reserved, nullptr);
}

// ---------------------------------------------------------------- the plug-in

struct Library {
    void* handle = nullptr;
    EffectMainFn effectMain = nullptr;
    EntryFn1 entry1 = nullptr;
    EntryFn2 entry2 = nullptr;
    Library() {
        handle = dlopen(VANTREL_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) return;
        auto symbol = [this](const char* name, auto& function) {
            void* p = dlsym(handle, name);
            std::memcpy(&function, &p, sizeof p);
        };
        symbol("EffectMain", effectMain);
        symbol("PluginDataEntryFunction", entry1);
        symbol("PluginDataEntryFunction2", entry2);
    }
    ~Library() {
        if (handle != nullptr) dlclose(handle);
    }
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;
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
std::vector<std::pair<std::size_t, std::size_t>> ChangedRuns(const Buffer& out) {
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

bool WithinFields(const Buffer& out,
                  std::initializer_list<std::pair<std::size_t, std::size_t>> fields) {
    for (const auto& [begin, end] : ChangedRuns(out)) {
        bool inside = false;
        for (const auto& [fb, fe] : fields) inside = inside || (begin >= fb && end <= fe);
        if (!inside) {
            ADD_FAILURE() << "bytes " << begin << ".." << end << " written outside the fields";
            return false;
        }
    }
    return true;
}

// A render command through fresh records; the effect writes nothing into
// the output record of a render command.
std::int32_t SendRender(const Library& lib, RawHost& host, std::int32_t cmd, Buffer& extra) {
    Records r(host);
    const std::int32_t code =
        lib.effectMain(cmd, r.in.data(), r.out.data(), nullptr, nullptr, extra.data());
    EXPECT_TRUE(WithinFields(r.out, {}));
    return code;
}

// ---------------------------------------------------------------- tests

TEST(RawHost, BothRegistrationEntryPointsReportTheEffect) {
    const Library lib;
    ASSERT_NE(lib.handle, nullptr);
    ASSERT_NE(lib.entry1, nullptr);
    ASSERT_NE(lib.entry2, nullptr);
    Buffer basic(kBasicSize);
    RawHost host;
    gHost = &host;
    for (std::size_t slot = 0; slot < kBasicSize; slot += 8) PutFunction(basic.data(), slot, Trap);
    EXPECT_EQ(lib.entry2(&host, Register2, basic.data(), "raw host", "1.0"), 0);
    EXPECT_EQ(host.supportUrl, "");
    EXPECT_EQ(lib.entry1(&host, Register1, basic.data(), "raw host", "1.0"), 0);
    EXPECT_EQ(host.supportUrl, "(none)");
    EXPECT_EQ(host.registrations, 2);
    EXPECT_EQ(host.name, "Vantrel");
    EXPECT_EQ(host.matchName, "ORN Vantrel");
    EXPECT_EQ(host.category, "Stylize");
    EXPECT_EQ(host.entryPoint, "EffectMain");
    EXPECT_EQ(host.kind, 0x65464B54);
    EXPECT_EQ(host.apiMajor, 13);
    EXPECT_EQ(host.apiMinor, 29);
    EXPECT_EQ(host.reserved, 8);
    EXPECT_EQ(host.traps, 0);
}

TEST(RawHost, AboutAndGlobalSetupWriteOnlyTheirFields) {
    const Library lib;
    ASSERT_NE(lib.effectMain, nullptr);
    RawHost host;
    {
        Records r(host);
        EXPECT_EQ(lib.effectMain(kCmdAbout, r.in.data(), r.out.data(), nullptr, nullptr, nullptr),
                  0);
        EXPECT_EQ(TextAt(r.out.data(), kOutMessage, kOutMessageSize).rfind("Vantrel v1.2\r", 0),
                  0u);
        EXPECT_TRUE(WithinFields(r.out, {{kOutMessage, kOutMessage + kOutMessageSize}}));
    }
    {
        Records r(host);
        EXPECT_EQ(
            lib.effectMain(kCmdGlobalSetup, r.in.data(), r.out.data(), nullptr, nullptr, nullptr),
            0);
        EXPECT_EQ(Get<std::uint32_t>(r.out.data(), kOutVersion), 0x00090001u);
        EXPECT_EQ(Get<std::int32_t>(r.out.data(), kOutFlags), 0x02000004);
        EXPECT_EQ(Get<std::int32_t>(r.out.data(), kOutFlags2), 0x08001408);
        EXPECT_TRUE(WithinFields(r.out, {{kOutVersion, kOutVersion + 4},
                                         {kOutFlags, kOutFlags + 4},
                                         {kOutFlags2, kOutFlags2 + 4}}));
    }
    EXPECT_EQ(host.traps, 0);
}

// Parameter setup: one definition per table row, each read at the host's
// offsets: identifier, kind, name, flags and the value fields of its kind.
TEST(RawHost, ParameterDefinitionsReadAtTheHostsOffsets) {
    const Library lib;
    ASSERT_NE(lib.effectMain, nullptr);
    RawHost host;
    host.params.emplace_back(kParamSize, 0);
    Records r(host);
    EXPECT_EQ(lib.effectMain(kCmdParamsSetup, r.in.data(), r.out.data(), nullptr, nullptr, nullptr),
              0);
    EXPECT_EQ(Get<std::int32_t>(r.out.data(), kOutNumParams), kParamCount);
    EXPECT_TRUE(WithinFields(r.out, {{kOutNumParams, kOutNumParams + 4}}));
    ASSERT_EQ(host.params.size(), static_cast<std::size_t>(kParamCount));
    for (int i = 1; i < kParamCount; ++i) {
        const ParamRow& row = kParamTable[static_cast<std::size_t>(i)];
        const std::uint8_t* d = host.params[static_cast<std::size_t>(i)].data();
        EXPECT_EQ(Get<std::int32_t>(d, kParamId), row.id) << row.name;
        EXPECT_EQ(Get<std::int32_t>(d, kParamType), HostParamType(row.kind)) << row.name;
        EXPECT_EQ(TextAt(d, kParamName, 32), row.name);
        EXPECT_EQ(Get<std::int32_t>(d, kParamFlags), 0) << row.name;
        switch (row.kind) {
            case ParamKind::kPopup:
                EXPECT_EQ(Get<std::int32_t>(d, kValue),
                          static_cast<std::int32_t>(row.defaultValue));
                EXPECT_EQ(Get<std::int16_t>(d, kPopupCount), row.numChoices) << row.name;
                EXPECT_EQ(Get<std::int16_t>(d, kPopupDefault),
                          static_cast<std::int16_t>(row.defaultValue));
                EXPECT_STREQ(Get<const char*>(d, kPopupNames), row.choices);
                break;
            case ParamKind::kIntSlider:
                EXPECT_EQ(Get<std::int32_t>(d, kValue),
                          static_cast<std::int32_t>(row.defaultValue));
                EXPECT_EQ(Get<std::int32_t>(d, kSliderMin),
                          static_cast<std::int32_t>(row.validMin));
                EXPECT_EQ(Get<std::int32_t>(d, kSliderMax),
                          static_cast<std::int32_t>(row.validMax));
                EXPECT_EQ(Get<std::int32_t>(d, kSliderLow),
                          static_cast<std::int32_t>(row.sliderMin));
                EXPECT_EQ(Get<std::int32_t>(d, kSliderHigh),
                          static_cast<std::int32_t>(row.sliderMax));
                EXPECT_EQ(Get<std::int32_t>(d, kSliderDefault),
                          static_cast<std::int32_t>(row.defaultValue));
                break;
            case ParamKind::kFloatSlider:
                EXPECT_EQ(Get<double>(d, kValue), static_cast<double>(row.defaultValue))
                    << row.name;
                EXPECT_EQ(TextAt(d, kFloatDesc, 32), "") << row.name;
                EXPECT_EQ(Get<float>(d, kFloatMin), row.validMin) << row.name;
                EXPECT_EQ(Get<float>(d, kFloatMax), row.validMax) << row.name;
                EXPECT_EQ(Get<float>(d, kFloatLow), row.sliderMin) << row.name;
                EXPECT_EQ(Get<float>(d, kFloatHigh), row.sliderMax) << row.name;
                EXPECT_EQ(Get<float>(d, kFloatDefault), row.defaultValue) << row.name;
                EXPECT_EQ(Get<std::int16_t>(d, kFloatPrecision), row.precision) << row.name;
                break;
            case ParamKind::kCheckbox:
                EXPECT_EQ(Get<std::int32_t>(d, kValue), row.defaultValue != 0.0f ? 1 : 0);
                EXPECT_EQ(Get<std::uint8_t>(d, kCheckDefault), row.defaultValue != 0.0f ? 1 : 0);
                EXPECT_STREQ(Get<const char*>(d, kCheckLabel), "");
                break;
            case ParamKind::kAngle:
                EXPECT_EQ(Get<std::int32_t>(d, kValue),
                          static_cast<std::int32_t>(row.defaultValue) * 65536);
                EXPECT_EQ(Get<std::int32_t>(d, kAngleDefault),
                          static_cast<std::int32_t>(row.defaultValue) * 65536);
                break;
            case ParamKind::kColor: {
                const std::uint8_t argb[4] = {255, row.defaultRed, row.defaultGreen,
                                              row.defaultBlue};
                EXPECT_EQ(std::memcmp(d + kValue, argb, 4), 0) << row.name;
                EXPECT_EQ(std::memcmp(d + kColorDefault, argb, 4), 0) << row.name;
                break;
            }
            case ParamKind::kLayer:
            case ParamKind::kGroupStart:
            case ParamKind::kGroupEnd:
                break;
        }
    }
    EXPECT_EQ(host.traps, 0);
}

// Smart pre-render and smart render through the raw records: the pixels
// equal the host side's render of the same frame with the same values.
TEST(RawHost, SmartRenderThroughTheHostsRecords) {
    const Library lib;
    ASSERT_NE(lib.effectMain, nullptr);
    constexpr std::int32_t kW = 64, kH = 48;
    RawHost host;
    host.width = kW;
    host.height = kH;
    host.params.emplace_back(kParamSize, 0);
    {
        Records setup(host);
        ASSERT_EQ(lib.effectMain(kCmdParamsSetup, setup.in.data(), setup.out.data(), nullptr,
                                 nullptr, nullptr),
                  0);
    }
    // Values set as a host stores them: a float slider's double, a
    // checkbox's int32, at the value offset.
    Put<double>(host.params[kParamBorderThickness].data(), kValue, 3.0);
    Put<std::int32_t>(host.params[kParamEnableMarkers].data(), kValue, 1);

    test::OwnedFrame frame = test::MakeTestScene(kW, kH);
    Buffer outPixels(static_cast<std::size_t>(kW) * kH * 4, 0);
    Put<void*>(host.input.data(), kWorldData, frame.view.data);
    Put<std::int32_t>(host.input.data(), kWorldRowBytes, kW * 4);
    Put<std::int32_t>(host.input.data(), kWorldWidth, kW);
    Put<std::int32_t>(host.input.data(), kWorldHeight, kH);
    Put<void*>(host.output.data(), kWorldData, outPixels.data());
    Put<std::int32_t>(host.output.data(), kWorldRowBytes, kW * 4);
    Put<std::int32_t>(host.output.data(), kWorldWidth, kW);
    Put<std::int32_t>(host.output.data(), kWorldHeight, kH);

    host.request = Buffer(kRequestSize);
    const std::int32_t rect[4] = {0, 0, kW, kH};
    std::memcpy(host.request.data(), rect, sizeof rect);
    Put<std::int32_t>(host.request.data(), 20, 15);  // all four channels

    Buffer preInput(kPreInputSize), preOutput(kPreOutputSize), preCallbacks(kPreCallbacksSize),
        preExtra(kPreExtraSize);
    std::memcpy(preInput.data(), host.request.data(), kRequestSize);
    Put<std::int16_t>(preInput.data(), kPreBitDepth, 8);
    PutFunction(preCallbacks.data(), kPreCheckoutLayer, CheckoutLayer);
    PutFunction(preCallbacks.data(), kPreGuidMixIn, Trap);
    Put<void*>(preExtra.data(), kExtraInput, preInput.data());
    Put<void*>(preExtra.data(), kPreExtraOutput, preOutput.data());
    Put<void*>(preExtra.data(), kPreExtraCallbacks, preCallbacks.data());
    EXPECT_EQ(SendRender(lib, host, kCmdSmartPreRender, preExtra), 0);
    EXPECT_EQ(host.paramCheckouts, kParamCount - 1);
    EXPECT_EQ(host.paramCheckins, kParamCount - 1);
    EXPECT_EQ(host.checkoutIds, std::vector<std::int32_t>{0});
    EXPECT_TRUE(host.requestMatched);
    EXPECT_EQ(std::memcmp(preOutput.data() + kPreResult, rect, sizeof rect), 0);
    EXPECT_EQ(std::memcmp(preOutput.data() + kPreMaxResult, rect, sizeof rect), 0);
    void* preRenderData = Get<void*>(preOutput.data(), kPreData);
    const DeleteFn deleteData = Get<DeleteFn>(preOutput.data(), kPreDelete);
    ASSERT_NE(preRenderData, nullptr);
    ASSERT_NE(deleteData, nullptr);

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
    EXPECT_EQ(SendRender(lib, host, kCmdSmartRender, smartExtra), 0);
    deleteData(preRenderData);
    EXPECT_EQ(host.pixelCheckouts, 1);
    EXPECT_EQ(host.pixelCheckins, 1);
    EXPECT_EQ(host.acquires, 1);
    EXPECT_EQ(host.releases, 1);
    EXPECT_GE(host.formatQueries, 1);
    EXPECT_EQ(host.traps, 0);

    // The host side's render of the same frame with the same values.
    hostside::Host reference = test::StartedHost();
    ASSERT_TRUE(hostside::SetParamValue(reference, kParamBorderThickness, 3.0));
    ASSERT_TRUE(hostside::SetParamValue(reference, kParamEnableMarkers, 1));
    const hostside::OwnedWorld input = hostside::WorldFromFrame(frame.view, kFormatArgb32);
    hostside::RenderJob job;
    job.frames = [&input](std::int32_t) { return &input.world; };
    const hostside::RenderOutcome expected = hostside::RenderFrame(reference, job);
    ASSERT_EQ(expected.code, 0);
    EXPECT_EQ(hostside::PackedBytes(expected.output), outPixels);
    EXPECT_NE(outPixels, frame.pixels);  // the effect drew
}

}  // namespace
}  // namespace vantrel
