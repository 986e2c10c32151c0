// Preset and --set inputs of hostile size: nesting deep enough to overflow
// the stack of anything recursive, and values of hundreds of megabytes.
// Each is refused with InputError while parsing, in one short line.
#include <gtest/gtest.h>

#include <string>

#include "hostside/host.h"
#include "plugin/effect_main.h"
#include "vantrel/common/cli_error.h"
#include "vantrel/effect/param_values.h"

namespace vantrel {
namespace {

namespace hs = hostside;

constexpr std::size_t kLongestLine = 1000;  // bytes an error line may take here

struct HostileCase {
    const char* name;
    std::string preset;  // preset text; "" to use the --set argument instead
    std::string argument;
    const char* message;  // part of the error, "" when the input is taken
};

void PrintTo(const HostileCase& c, std::ostream* os) {
    *os << c.name;
}

std::string Repeat(char c, std::size_t n) {
    return std::string(n, c);
}

const HostileCase kCases[] = {
    {"arrays_70000_deep", R"({"Threshold": )" + Repeat('[', 70000) + Repeat(']', 70000) + "}", "",
     "nested more than 4 levels deep"},
    {"objects_70000_deep",
     R"({"Threshold": )" +
         [] {
             std::string s;
             for (int i = 0; i < 70000; ++i) s += R"({"a":)";
             return s + "1" + Repeat('}', 70000);
         }() +
         "}",
     "", "nested more than 4 levels deep"},
    {"arrays_5_deep", R"({"Threshold": [[[[1]]]]})", "", "nested more than 4 levels deep"},
    {"unclosed_70000_deep", R"({"Threshold": )" + Repeat('[', 70000), "",
     "nested more than 4 levels deep"},
    {"colour_array_is_taken", R"({"Border Color": [57, 245, 255]})", "", ""},
    {"string_of_32_mb", R"({"Shape Style": ")" + Repeat('x', std::size_t{32} << 20) + "\"}", "",
     "(33554432 bytes)"},
    {"name_of_4_mb", "{\"" + Repeat('n', std::size_t{4} << 20) + "\": 1}", "", "no parameter"},
    {"set_value_of_8_mb", "", "Threshold=" + Repeat('9', std::size_t{8} << 20),
     "a number from 0 to 100 is needed"},
};

class HostilePreset : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostilePreset, IsRefusedInOneShortLine) {
    const HostileCase& c = GetParam();
    hs::Host host = hs::MakeHost(hs::LinkedPlugin(&EffectMain, &PluginDataEntryFunction));
    ASSERT_TRUE(hs::StartPlugin(host).ok());
    std::vector<PF_ParamDef> defs;
    for (const hs::ParamRecord& r : host.params) defs.push_back(r.def);
    cli::ParamTable table(defs);
    try {
        if (c.preset.empty()) {
            table.SetFromArgument(c.argument);
        } else {
            table.LoadPresetText(c.preset, "p.json");
        }
        EXPECT_STREQ(c.message, "") << "accepted";
    } catch (const cli::InputError& e) {
        const std::string what = e.what();
        EXPECT_NE(std::string(c.message), "") << what.substr(0, kLongestLine);
        EXPECT_NE(what.find(c.message), std::string::npos) << what.substr(0, kLongestLine);
        EXPECT_LE(what.size(), kLongestLine);
        EXPECT_EQ(what.find('\n'), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(Inputs, HostilePreset, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<HostileCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace vantrel
