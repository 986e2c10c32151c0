// Preset and --set inputs that the parameter fuzzer found mishandled.
#include <gtest/gtest.h>

#include "hostside/host.h"
#include "plugin/effect_main.h"
#include "vantrel/common/cli_error.h"
#include "vantrel/effect/param_values.h"

namespace vantrel {
namespace {

namespace hs = hostside;

TEST(PresetParsing, NumbersBeyondDoubleAreAnInputError) {
    hs::Host host = hs::MakeHost(hs::LinkedPlugin(&EffectMain, &PluginDataEntryFunction));
    ASSERT_TRUE(hs::StartPlugin(host).ok());
    std::vector<PF_ParamDef> defs;
    for (const hs::ParamRecord& r : host.params) defs.push_back(r.def);
    cli::ParamTable table(defs);
    try {
        table.LoadPresetText(R"({"Connection Lines/Dash Length": 1e400})", "p.json");
        FAIL() << "accepted";
    } catch (const cli::InputError& e) {
        EXPECT_NE(std::string(e.what()).find("p.json: not valid JSON"), std::string::npos)
            << e.what();
    }
}

}  // namespace
}  // namespace vantrel
