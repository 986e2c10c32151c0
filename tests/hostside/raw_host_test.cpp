// The plug-in driven by the raw host (tests/hostside/raw_host.h): byte
// buffers filled at the host's literal offsets, every other table entry a
// counting trap. The test registers the effect through both registration
// entry points, sends About, Global Setup and Parameter Setup, and renders
// one frame through smart pre-render and smart render; it reads what the
// effect wrote at the host's offsets only, checks that no byte outside the
// fields the effect owns changed, and compares the rendered pixels with the
// host side's render of the same frame.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "params/param_index.h"
#include "params/param_table.h"
#include "tests/hostside/plugin_fixture.h"
#include "tests/hostside/raw_host.h"
#include "tests/support/test_scene.h"

namespace vantrel {
namespace {

using namespace rawhost;

// The plug-in library of this build, its entry points found by name.

struct Library : EntryPoints {
    void* handle = nullptr;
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
    Buffer out;
    EXPECT_EQ(Send(lib, host, kCmdAbout, nullptr, &out), 0);
    EXPECT_EQ(TextAt(out.data(), kOutMessage, kOutMessageSize).rfind("Vantrel v1.2\r", 0), 0u);
    EXPECT_TRUE(WithinFields(out, {{kOutMessage, kOutMessage + kOutMessageSize}}));

    EXPECT_EQ(Send(lib, host, kCmdGlobalSetup, nullptr, &out), 0);
    EXPECT_EQ(Get<std::uint32_t>(out.data(), kOutVersion), 0x00090001u);
    EXPECT_EQ(Get<std::int32_t>(out.data(), kOutFlags), 0x02000004);
    EXPECT_EQ(Get<std::int32_t>(out.data(), kOutFlags2), 0x08001408);
    EXPECT_TRUE(WithinFields(out, {{kOutVersion, kOutVersion + 4},
                                   {kOutGlobalData, kOutGlobalData + 8},
                                   {kOutFlags, kOutFlags + 4},
                                   {kOutFlags2, kOutFlags2 + 4}}));
    EXPECT_EQ(host.traps, 0);
    // The global data goes back at Global Setdown, which frees it.
    void* globals = Get<void*>(out.data(), kOutGlobalData);
    EXPECT_NE(globals, nullptr);
    EXPECT_EQ(SendGlobalSetdown(lib, host, globals), 0);
}

// Parameter setup: one definition per table row, each read at the host's
// offsets: identifier, kind, name, flags and the value fields of its kind.
TEST(RawHost, ParameterDefinitionsReadAtTheHostsOffsets) {
    const Library lib;
    ASSERT_NE(lib.effectMain, nullptr);
    RawHost host;
    host.params.emplace_back(kParamSize, 0);
    Buffer out;
    EXPECT_EQ(Send(lib, host, kCmdParamsSetup, nullptr, &out), 0);
    EXPECT_EQ(Get<std::int32_t>(out.data(), kOutNumParams), kParamCount);
    EXPECT_TRUE(WithinFields(out, {{kOutNumParams, kOutNumParams + 4}}));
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
    RawHost host;
    host.params.emplace_back(kParamSize, 0);
    ASSERT_EQ(Send(lib, host, kCmdParamsSetup, nullptr), 0);
    // Values set as a host stores them: a float slider's double, a
    // checkbox's int32, at the value offset.
    Put<double>(host.params[kParamBorderThickness].data(), kValue, 3.0);
    Put<std::int32_t>(host.params[kParamEnableMarkers].data(), kValue, 1);

    test::OwnedFrame frame = test::MakeTestScene(64, 48);
    Buffer pixels;
    const RawRender r = RenderThroughRawRecords(lib, host, frame.view.data, 64, 48, pixels);
    EXPECT_EQ(r.preRenderCode, 0);
    EXPECT_EQ(r.renderCode, 0);
    EXPECT_TRUE(r.outputRecordsUntouched);
    EXPECT_TRUE(r.resultRectsMatch);
    EXPECT_TRUE(r.preRenderDataHandedOver);
    EXPECT_TRUE(host.requestMatched);
    EXPECT_EQ(host.checkoutIds, std::vector<std::int32_t>{0});
    EXPECT_EQ(host.paramCheckouts, kParamCount - 1);
    EXPECT_EQ(host.paramCheckins, kParamCount - 1);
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
    EXPECT_EQ(hostside::PackedBytes(expected.output), pixels);
    EXPECT_NE(pixels, frame.pixels);  // the effect drew
}

}  // namespace
}  // namespace vantrel
