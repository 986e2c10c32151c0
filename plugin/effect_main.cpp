#include "plugin/effect_main.h"

#include <cstdint>
#include <cstdio>
#include <new>
#include <type_traits>

#include "plugin/command_error.h"
#include "plugin/identity.h"
#include "plugin/plugin_globals.h"
#include "plugin/register_parameters.h"
#include "plugin/smart_render.h"

namespace vantrel {

namespace {

using CommandHandler = PF_Err (*)(PF_InData*, PF_OutData*, PF_ParamDef**, PF_LayerDef*, void*);

struct CommandEntry {
    PF_Cmd cmd;              // host command number
    CommandHandler handler;  // what runs it
};

PF_Err OnAbout(PF_InData* in, PF_OutData* out, PF_ParamDef**, PF_LayerDef*, void*) {
    return AboutEffect(in, out);
}
PF_Err OnGlobalSetup(PF_InData*, PF_OutData* out, PF_ParamDef**, PF_LayerDef*, void*) {
    const PF_Err err = GlobalSetup(out);
    // Without memory for the globals the plug-in still works, without its caches.
    if (err == PF_Err_NONE) out->global_data = new (std::nothrow) PluginGlobals;
    return err;
}

PF_Err OnGlobalSetdown(PF_InData* in, PF_OutData*, PF_ParamDef**, PF_LayerDef*, void*) {
    if (in != nullptr) {
        delete GlobalsOf(in);
        in->global_data = nullptr;
    }
    return PF_Err_NONE;
}
PF_Err OnParamsSetup(PF_InData* in, PF_OutData* out, PF_ParamDef**, PF_LayerDef*, void*) {
    return RegisterParameters(in, out);
}
PF_Err OnRender(PF_InData* in, PF_OutData* out, PF_ParamDef** params, PF_LayerDef* output, void*) {
    return LegacyRender(in, out, params, output);
}
PF_Err OnSmartPreRender(PF_InData* in, PF_OutData* out, PF_ParamDef**, PF_LayerDef*, void* extra) {
    return SmartPreRender(in, out, static_cast<PF_PreRenderExtra*>(extra));
}
PF_Err OnSmartRender(PF_InData* in, PF_OutData* out, PF_ParamDef**, PF_LayerDef*, void* extra) {
    return SmartRender(in, out, static_cast<PF_SmartRenderExtra*>(extra));
}

constexpr CommandEntry kCommands[] = {
    {PF_Cmd_ABOUT, OnAbout},
    {PF_Cmd_GLOBAL_SETUP, OnGlobalSetup},
    {PF_Cmd_GLOBAL_SETDOWN, OnGlobalSetdown},
    {PF_Cmd_PARAMS_SETUP, OnParamsSetup},
    {PF_Cmd_RENDER, OnRender},
    {PF_Cmd_SMART_PRE_RENDER, OnSmartPreRender},
    {PF_Cmd_SMART_RENDER, OnSmartRender},
};

PF_Err Dispatch(PF_Cmd cmd, PF_InData* in, PF_OutData* out, PF_ParamDef** params,
                PF_LayerDef* output, void* extra) {
    for (const CommandEntry& entry : kCommands) {
        if (entry.cmd == cmd) return entry.handler(in, out, params, output, extra);
    }
    return PF_Err_NONE;
}

}  // namespace

PF_Err AboutEffect(PF_InData* inData, PF_OutData* outData) {
    if (outData == nullptr) return PF_Err_INTERNAL_STRUCT_DAMAGED;
    constexpr const char* kFormat = "%s v%d.%d\r%s";
    if (inData != nullptr && inData->utils != nullptr && inData->utils->ansi.sprintf != nullptr) {
        inData->utils->ansi.sprintf(outData->return_msg, kFormat, kEffectName, kVersionMajor,
                                    kVersionMinor, kEffectDescription);
    } else {
        // A host without the utility callback still gets the text, bounded.
        std::snprintf(outData->return_msg, sizeof outData->return_msg, kFormat, kEffectName,
                      kVersionMajor, kVersionMinor, kEffectDescription);
    }
    return PF_Err_NONE;
}

PF_Err GlobalSetup(PF_OutData* outData) {
    if (outData == nullptr) return PF_Err_INTERNAL_STRUCT_DAMAGED;
    outData->my_version = kEffectVersion;
    outData->out_flags = kGlobalOutFlags;
    outData->out_flags2 = kGlobalOutFlags2;
    return PF_Err_NONE;
}

}  // namespace vantrel

extern "C" PF_Err EffectMain(PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data,
                             PF_ParamDef* params[], PF_LayerDef* output, void* extra) {
    try {
        return vantrel::Dispatch(cmd, in_data, out_data, params, output, extra);
    } catch (const vantrel::RaisedError& raised) {
        return raised.code;
    } catch (const std::bad_alloc&) {
        // Out of memory is the same code whichever command ran out.
        return PF_Err_OUT_OF_MEMORY;
    } catch (...) {
        return PF_Err_INTERNAL_STRUCT_DAMAGED;
    }
}

namespace {

// The host takes the registration strings as unsigned characters.
const unsigned char* HostText(const char* text) {
    return reinterpret_cast<const unsigned char*>(text);
}

// The effect's identity through either registration callback; the
// version-2 callback takes the support address after the common arguments.
template <typename Callback, typename... More>
PF_Err ReportIdentity(void* host_ptr, Callback callback, More... more) {
    if (callback == nullptr) return PF_Err_INTERNAL_STRUCT_DAMAGED;
    return callback(host_ptr, HostText(vantrel::kEffectName), HostText(vantrel::kEffectMatchName),
                    HostText(vantrel::kEffectCategory), HostText(vantrel::kEffectEntryPoint),
                    static_cast<std::int32_t>(vantrel::kEffectKind), vantrel::kApiVersionMajor,
                    vantrel::kApiVersionMinor, vantrel::kRegistrationReserved, more...);
}

}  // namespace

extern "C" PF_Err PluginDataEntryFunction(void* host_ptr, PF_PluginDataCB callback,
                                          SPBasicSuite* /*basic*/, const char* /*host_name*/,
                                          const char* /*host_version*/) {
    return ReportIdentity(host_ptr, callback);
}

extern "C" PF_Err PluginDataEntryFunction2(void* host_ptr, PF_PluginDataCB2 callback,
                                           SPBasicSuite* /*basic*/, const char* /*host_name*/,
                                           const char* /*host_version*/) {
    return ReportIdentity(host_ptr, callback, HostText(vantrel::kEffectSupportUrl));
}

static_assert(std::is_same_v<decltype(&EffectMain), PF_EffectMainFunc>);
static_assert(std::is_same_v<decltype(&PluginDataEntryFunction), PF_PluginDataEntryFunc>);
static_assert(std::is_same_v<decltype(&PluginDataEntryFunction2), PF_PluginDataEntryFunc2>);
