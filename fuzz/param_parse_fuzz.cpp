// Fuzz target: the renderer's parameter and preset parsing. The input is
// split at its first zero byte: the part before is one --set argument
// (NAME=VALUE), the part after a preset file's text. Both must either be
// taken or be refused with InputError; any other failure escaping, or a
// crash, is a finding. An accepted preset must also read back unchanged.
//
// Inputs are limited to a few kilobytes, too short for the inputs that
// break parsers by size (nesting tens of thousands deep, values of many
// megabytes), so the input may hold repeats: the byte 0x01 followed by a
// two-byte count N and a byte B stands for B repeated N * 16 times.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_input.h"
#include "hostside/host.h"
#include "plugin/effect_main.h"
#include "vantrel/common/cli_error.h"
#include "vantrel/effect/param_values.h"

namespace {

namespace hs = vantrel::hostside;

// The host keeps the choice strings the definitions point at, so it lives
// as long as the definitions do.
const hs::Host& StartedHost() {
    static const hs::Host host = [] {
        hs::Host h = hs::MakeHost(hs::LinkedPlugin(&EffectMain, &PluginDataEntryFunction));
        if (!hs::StartPlugin(h).ok()) std::abort();
        return h;
    }();
    return host;
}

const std::vector<PF_ParamDef>& RegisteredDefinitions() {
    static const std::vector<PF_ParamDef> defs = [] {
        std::vector<PF_ParamDef> out;
        for (const hs::ParamRecord& r : StartedHost().params) out.push_back(r.def);
        return out;
    }();
    return defs;
}

}  // namespace

namespace {

// The input with its repeats written out (at most 16 MB in all).
std::string Expanded(const std::uint8_t* data, std::size_t size) {
    return vantrel::fuzz::ExpandRepeats(data, size, (std::size_t{16} << 20));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input = Expanded(data, size);
    const std::size_t split = input.find('\0');
    const std::string argument = input.substr(0, split);
    const std::string preset = split == std::string::npos ? std::string() : input.substr(split + 1);

    vantrel::cli::ParamTable table(RegisteredDefinitions());
    try {
        table.SetFromArgument(argument);
    } catch (const vantrel::cli::InputError&) {
    }
    if (!preset.empty()) {
        try {
            table.LoadPresetText(preset, "fuzz.json");
            // What was accepted must survive its own round trip.
            const std::string written = table.ToPreset().dump();
            vantrel::cli::ParamTable again(RegisteredDefinitions());
            again.LoadPresetText(written, "round-trip.json");
            if (again.ToPreset().dump() != written) std::abort();
        } catch (const vantrel::cli::InputError&) {
        }
    }
    return 0;
}
