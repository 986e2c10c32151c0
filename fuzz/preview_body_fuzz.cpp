// Fuzz target: the preview's request bodies, read as the server reads them
// (RequestBody: parsed within a preset's limits, fields by checked lookups,
// "values" applied to the plug-in's defaults). The input is the body's
// bytes. Every body must either be taken or be refused with InputError;
// any other failure escaping, or a crash, is a finding. Values that are
// taken must give a table whose preset reads back unchanged.
//
// Inputs are short, so the input may hold repeats, as param_parse_fuzz's:
// the byte 0x01 followed by a two-byte count N and a byte B stands for B
// repeated N * 16 times (nesting tens of thousands deep fits in 5 bytes).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "hostside/host.h"
#include "plugin/effect_main.h"
#include "vantrel/common/cli_error.h"
#include "vantrel/effect/param_values.h"
#include "vantrel/preview/request_body.h"

namespace {

namespace hs = vantrel::hostside;
using vantrel::cli::InputError;
using vantrel::cli::ParamTable;
using vantrel::cli::RequestBody;

// The host keeps the choice strings the definitions point at, so it lives
// as long as the definitions do.
const ParamTable& Defaults() {
    static const hs::Host host = [] {
        hs::Host h = hs::MakeHost(hs::LinkedPlugin(&EffectMain, &PluginDataEntryFunction));
        if (!hs::StartPlugin(h).ok()) std::abort();
        return h;
    }();
    static const ParamTable table = [] {
        std::vector<PF_ParamDef> defs;
        for (const hs::ParamRecord& r : host.params) defs.push_back(r.def);
        return ParamTable(defs);
    }();
    return table;
}

// The input with its repeats written out (at most 1 MB, the server's body limit).
std::string Expanded(const std::uint8_t* data, std::size_t size) {
    return vantrel::fuzz::ExpandRepeats(data, size, (std::size_t{1} << 20));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const ParamTable& defaults = Defaults();
    const std::string text = Expanded(data, size);
    try {
        const RequestBody body(text);
        // Every field a route reads, each on its own: one refused must not
        // keep the others from being read.
        for (const char* name : {"frame", "request", "ahead", "first", "last"}) {
            try {
                body.Integer(name, 0);
            } catch (const InputError&) {
            }
        }
        for (const char* name : {"name", "output", "tab", "path", "description"}) {
            try {
                body.Text(name, "");
            } catch (const InputError&) {
            }
        }
        for (const char* name : {"all", "replace", "exact", "source", "saved"}) {
            try {
                body.Flag(name, false);
            } catch (const InputError&) {
            }
        }
        const ParamTable table = vantrel::cli::ApplyValues(defaults, body.Values());
        const std::string preset = table.ToPreset().dump();
        ParamTable again = defaults;
        again.LoadPresetText(preset, "read back");
        if (again.ToPreset().dump() != preset) std::abort();
    } catch (const InputError&) {
        // Refused in one line: the route's 400.
    }
    return 0;
}
