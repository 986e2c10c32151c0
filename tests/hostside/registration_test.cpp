// Registration and setup of the plug-in library through the host side.
#include <gtest/gtest.h>

#include <elf.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "params/param_index.h"
#include "params/param_table.h"
#include "plugin/identity.h"
#include "plugin/pipl.h"
#include "tests/hostside/plugin_fixture.h"
#include "tests/support/host_popup.h"

namespace vantrel {
namespace {

using hostside::Host;
using hostside::HostResult;
using test::HostPopupValue;

TEST(PluginRegistration, RegistrationValues) {
    Host host = test::StartedHost();
    const hostside::Registration& r = host.registration;
    EXPECT_TRUE(r.called);
    EXPECT_EQ(r.name, "Vantrel");
    EXPECT_EQ(r.matchName, "ORN Vantrel");
    EXPECT_EQ(r.category, "Stylize");
    EXPECT_EQ(r.entryPoint, "EffectMain");
    EXPECT_EQ(r.kind, 0x65464B54u);
    EXPECT_EQ(r.apiMajor, 13);
    EXPECT_EQ(r.apiMinor, 29);
    EXPECT_EQ(r.reserved, 8);
    EXPECT_EQ(r.callbackVersion, 2);  // the version-2 entry point is preferred
    EXPECT_EQ(r.supportUrl, "");
}

// The PiPL's 32-bit value of property `key`, found by walking the resource.
std::uint32_t PiplValue(const std::vector<std::uint8_t>& pipl, const char (&key)[5]) {
    const std::uint32_t wanted = FourCharCode(key);
    std::size_t at = 10;
    auto u32 = [&](std::size_t o) {
        std::uint32_t v;
        std::memcpy(&v, pipl.data() + o, 4);
        return v;
    };
    while (at + 16 <= pipl.size()) {
        const std::uint32_t k = u32(at + 4);
        const std::uint32_t length = u32(at + 12);
        if (k == wanted) return u32(at + 16);
        at += 16 + ((length + 3u) & ~3u);
    }
    ADD_FAILURE() << "no property " << key;
    return 0;
}

TEST(PluginRegistration, GlobalSetupAgreesWithThePipl) {
    Host host = test::StartedHost();
    EXPECT_EQ(host.version, 0x00090001u);
    EXPECT_EQ(host.outFlags, 0x02000004);
    EXPECT_EQ(host.outFlags2, 0x08001408);
    const std::vector<std::uint8_t> pipl = BuildPiplResource();
    EXPECT_EQ(host.version, PiplValue(pipl, "eVER"));
    EXPECT_EQ(static_cast<std::uint32_t>(host.outFlags), PiplValue(pipl, "eGLO"));
    EXPECT_EQ(static_cast<std::uint32_t>(host.outFlags2), PiplValue(pipl, "eGL2"));
}

TEST(PluginRegistration, AboutText) {
    Host host = test::StartedHost();
    const HostResult r = hostside::SendCommand(host, PF_Cmd_ABOUT);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.message,
              "Vantrel v1.2\rDetect blob regions per frame and draw machine-vision HUD overlays: "
              "boxes, markers, labels, connection lines, and per-blob region effects.");
}

TEST(PluginRegistration, UnknownCommandsReturnZeroAndChangeNothing) {
    Host host = test::StartedHost();
    for (const PF_Cmd cmd : {2, 3, 5, 6, 7, 8, 9, 10, 12, 13, 15, 22, 25, 99, -1}) {
        PF_InData in{};
        PF_OutData out;
        std::memset(&out, 0x5C, sizeof out);
        PF_OutData before = out;
        int extra = 17;
        EXPECT_EQ(host.plugin.effectMain(cmd, &in, &out, nullptr, nullptr, &extra), 0) << cmd;
        EXPECT_EQ(std::memcmp(&out, &before, sizeof out), 0) << cmd;
        EXPECT_EQ(extra, 17);
    }
}

TEST(PluginRegistration, ParameterSetupMakesOneCallPerRowInTableOrder) {
    Host host = test::StartedHost();
    EXPECT_EQ(host.addParamCalls, kParamCount - 1);
    EXPECT_EQ(host.numParams, kParamCount);
    ASSERT_EQ(host.params.size(), static_cast<std::size_t>(kParamCount));
    std::set<std::int32_t> ids;
    for (int i = 1; i < kParamCount; ++i) {
        const PF_ParamDef& d = host.params[static_cast<std::size_t>(i)].def;
        const ParamRow& row = kParamTable[static_cast<std::size_t>(i)];
        EXPECT_EQ(d.uu.id, row.id) << i;
        EXPECT_STREQ(d.name, row.name) << i;
        EXPECT_EQ(d.param_type, HostParamType(row.kind)) << i;
        ids.insert(d.uu.id);
    }
    EXPECT_EQ(ids.size(), static_cast<std::size_t>(kParamCount - 1));
    EXPECT_EQ(*ids.begin(), 1);
    std::int32_t largest = 0;
    for (const ParamRow& row : kParamTable) largest = std::max(largest, row.id);
    EXPECT_EQ(*ids.rbegin(), largest);
}

TEST(PluginRegistration, RefusedFiftiethParameterStopsRegistration) {
    Host host = test::StartedHost();
    host.faults.refuseAddParamCall = 50;
    host.faults.refuseAddParamCode = 7;
    const HostResult r = hostside::SendCommand(host, PF_Cmd_PARAMS_SETUP);
    EXPECT_EQ(r.code, 7);
    EXPECT_EQ(host.addParamCalls, 50);   // no call after the refused one
    EXPECT_EQ(host.params.size(), 50u);  // the layer and 49 accepted rows
    EXPECT_EQ(host.numParams, 0);        // not reported
}

TEST(PluginRegistration, ColourDefaults) {
    Host host = test::StartedHost();
    int colours = 0;
    for (std::size_t i = 1; i < host.params.size(); ++i) {
        const PF_ParamDef& d = host.params[i].def;
        if (d.param_type != PF_Param_COLOR) continue;
        PF_Pixel expected{255, 255, 255, 255};
        // Colours added after the first release register their row's default.
        if (i > static_cast<std::size_t>(kParamHudGroupEnd)) {
            const ParamRow& r = kParamTable[i];
            expected = PF_Pixel{255, r.defaultRed, r.defaultGreen, r.defaultBlue};
        } else {
            ++colours;
        }
        if (i == kParamKeyColor) expected = PF_Pixel{255, 255, 0, 0};
        if (i == kParamBackgroundColor) expected = PF_Pixel{255, 0, 0, 0};
        EXPECT_EQ(std::memcmp(&d.u.cd.default_value, &expected, 4), 0) << d.name;
        EXPECT_EQ(std::memcmp(&d.u.cd.value, &expected, 4), 0) << d.name;
    }
    EXPECT_EQ(colours, 8);
}

TEST(PluginRegistration, PopupDefaultsAndChoices) {
    Host host = test::StartedHost();
    int popups = 0;
    for (std::size_t i = 1; i < host.params.size(); ++i) {
        const PF_ParamDef& d = host.params[i].def;
        if (d.param_type != PF_Param_POPUP) continue;
        // The effect's first 17 popups default to their first choice but two;
        // popups added later register their table row's default.
        int expected = HostPopupValue(0);
        if (i == kParamDetectionQuality) expected = HostPopupValue(kQualityStandard);
        if (i == kParamLineAaQuality) expected = HostPopupValue(kLineAaGood);
        if (i > static_cast<std::size_t>(kParamHudGroupEnd)) {
            expected = static_cast<int>(kParamTable[i].defaultValue);
        } else {
            ++popups;
        }
        EXPECT_EQ(d.u.pd.default_value, expected) << d.name;
        EXPECT_EQ(d.u.pd.value, expected) << d.name;
        const std::string names = d.u.pd.u.namesptr;
        EXPECT_EQ(d.u.pd.num_choices,
                  1 + static_cast<int>(std::count(names.begin(), names.end(), '|')))
            << d.name;
    }
    EXPECT_EQ(popups, 17);
    EXPECT_STREQ(host.params[kParamDetectionQuality].def.u.pd.u.namesptr,
                 "Extreme|High|Standard|Medium|Low|Draft");
    EXPECT_STREQ(host.params[kParamLineAaQuality].def.u.pd.u.namesptr, "Draft|Good|Best");
    EXPECT_STREQ(host.params[kParamTopology].def.u.pd.u.namesptr,
                 "Sequential|Star|Full Mesh|MST|Nearest-K|Delaunay|Voronoi");
}

TEST(PluginRegistration, FloatSliderPrecisions) {
    Host host = test::StartedHost();
    int sliders = 0;
    for (std::size_t i = 1; i < host.params.size(); ++i) {
        const PF_ParamDef& d = host.params[i].def;
        if (d.param_type != PF_Param_FLOAT_SLIDER) continue;
        ++sliders;
        const bool two = i == kParamArrowPosition || i == kParamSweepSpeed;
        // The effect's first 36 float sliders show one decimal but these two.
        if (i <= static_cast<std::size_t>(kParamHudGroupEnd)) {
            EXPECT_EQ(d.u.fs_d.precision, two ? 2 : 1) << d.name;
        }
        EXPECT_EQ(d.u.fs_d.precision, kParamTable[i].precision) << d.name;
        EXPECT_EQ(d.u.fs_d.value, static_cast<double>(d.u.fs_d.default_value)) << d.name;
        EXPECT_EQ(d.u.fs_d.display_flags, 0);
        EXPECT_EQ(d.u.fs_d.fs_flags, 0);
        EXPECT_EQ(d.u.fs_d.curve_tolerance, 0.0f);
        EXPECT_STREQ(d.u.fs_d.value_desc, "");
    }
    EXPECT_GE(sliders, 36);
}

// Rows whose values stand out from their neighbours, read back as the host
// received them.
TEST(PluginRegistration, UnusualRowsArriveAsRegistered) {
    Host host = test::StartedHost();
    auto def = [&](int i) -> const PF_ParamDef& {
        return host.params[static_cast<std::size_t>(i)].def;
    };
    EXPECT_EQ(def(kParamMaxBlobArea).uu.id, 91);
    EXPECT_EQ(def(kParamDistanceLabels).uu.id, 109);
    EXPECT_EQ(def(kParamDetectionGroupEnd).uu.id, 2);
    EXPECT_STREQ(def(kParamDetectionGroupEnd).name, "");
    EXPECT_EQ(def(kParamBoxPadding).u.fs_d.valid_min, -100.0f);
    EXPECT_EQ(def(kParamBoxPadding).u.fs_d.valid_max, 200.0f);
    EXPECT_EQ(def(kParamBoxPadding).u.fs_d.slider_min, -50.0f);
    EXPECT_EQ(def(kParamBoxPadding).u.fs_d.slider_max, 50.0f);
    EXPECT_EQ(def(kParamSweepSpeed).u.fs_d.valid_min, 0.1f);
    EXPECT_EQ(def(kParamMaxBlobCount).param_type, PF_Param_SLIDER);
    EXPECT_EQ(def(kParamMaxBlobCount).u.sd.valid_min, 1);
    EXPECT_EQ(def(kParamMaxBlobCount).u.sd.valid_max, 512);
    EXPECT_EQ(def(kParamMaxBlobCount).u.sd.default_value, 64);
    EXPECT_EQ(def(kParamMaxBlobCount).u.sd.value, 64);
    EXPECT_STREQ(def(kParamMaxBlobCount).u.sd.value_str, "");
    EXPECT_EQ(def(kParamHatchAngle).u.ad.default_value, 45 * 65536);
    EXPECT_EQ(def(kParamArrowAngle).u.ad.value, 30 * 65536);
    EXPECT_EQ(def(kParamEnableBoxes).u.bd.value, 1);
    EXPECT_STREQ(def(kParamEnableBoxes).u.bd.u.nameptr, "");
    EXPECT_EQ(def(kParamArrowFilled).u.bd.default_value, 1);
    EXPECT_STREQ(def(kParamLineThickness).name, "Line Thickness");
    EXPECT_STREQ(def(kParamMarkerLineThickness).name, "Line Thickness");
    EXPECT_EQ(hostside::FindParam(host, "Line Thickness", 1), kParamLineThickness);
    for (std::size_t i = 1; i < host.params.size(); ++i) {
        const PF_ParamDef& d = host.params[i].def;
        EXPECT_EQ(d.flags, 0) << i;
        EXPECT_EQ(d.ui_flags, 0) << i;
        EXPECT_EQ(d.ui_width, 0) << i;
        EXPECT_EQ(d.ui_height, 0) << i;
    }
}

// Defined symbols of an ELF shared object's dynamic symbol table.
std::set<std::string> ExportedSymbols(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(file)),
                                  std::istreambuf_iterator<char>());
    std::set<std::string> names;
    if (bytes.size() < sizeof(Elf64_Ehdr)) return names;
    Elf64_Ehdr eh;
    std::memcpy(&eh, bytes.data(), sizeof eh);
    for (int i = 0; i < eh.e_shnum; ++i) {
        Elf64_Shdr sh;
        std::memcpy(&sh, bytes.data() + eh.e_shoff + static_cast<std::size_t>(i) * eh.e_shentsize,
                    sizeof sh);
        if (sh.sh_type != SHT_DYNSYM) continue;
        Elf64_Shdr strtab;
        std::memcpy(&strtab, bytes.data() + eh.e_shoff + sh.sh_link * eh.e_shentsize,
                    sizeof strtab);
        for (std::size_t s = 0; s < sh.sh_size / sizeof(Elf64_Sym); ++s) {
            Elf64_Sym sym;
            std::memcpy(&sym, bytes.data() + sh.sh_offset + s * sizeof sym, sizeof sym);
            if (sym.st_shndx == SHN_UNDEF || sym.st_name == 0) continue;
            names.insert(bytes.data() + strtab.sh_offset + sym.st_name);
        }
    }
    return names;
}

TEST(PluginLibrary, ExportsExactlyTheThreeEntryPoints) {
    const std::set<std::string> expected = {"EffectMain", "PluginDataEntryFunction",
                                            "PluginDataEntryFunction2"};
    EXPECT_EQ(ExportedSymbols(VANTREL_PLUGIN_PATH), expected);
}

TEST(PluginLibrary, MissingLibraryIsAnError) {
    hostside::PluginLibrary plugin;
    const HostResult r = hostside::LoadPlugin("/nonexistent/Vantrel.so", plugin);
    EXPECT_NE(r.code, 0);
    EXPECT_NE(r.message.find("/nonexistent/Vantrel.so"), std::string::npos);
    EXPECT_EQ(plugin.effectMain, nullptr);
}

}  // namespace
}  // namespace vantrel

namespace vantrel {
namespace {

// Global Setdown sent by hand, twice, and renders after it: the plug-in
// frees its global data once, and never sees it again.
TEST(PluginRegistration, GlobalSetdownFreesTheGlobalDataOnce) {
    Host host = test::StartedHost();
    ASSERT_NE(host.globalData, nullptr);
    Host copy = host;  // shares the global data
    EXPECT_TRUE(hostside::SendCommand(host, PF_Cmd_GLOBAL_SETDOWN).ok());
    EXPECT_TRUE(hostside::SendCommand(host, PF_Cmd_GLOBAL_SETDOWN).ok());
    EXPECT_EQ(host.globalData, nullptr);
    EXPECT_NE(copy.globalData, nullptr);  // still held by the copy
    EXPECT_TRUE(hostside::SendCommand(copy, PF_Cmd_GLOBAL_SETDOWN).ok());
    EXPECT_TRUE(hostside::SendCommand(host, PF_Cmd_ABOUT).ok());
}

}  // namespace
}  // namespace vantrel
