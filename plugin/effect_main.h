// The plug-in's two exported entry points and the command handlers behind
// them.
//
// EffectMain dispatches each host command through one constant table and
// runs it inside one guard: an error code raised inside a command
// (RaisedError) is returned as that code; memory exhaustion (std::bad_alloc)
// as PF_Err_OUT_OF_MEMORY (4) in every command; any other escaping failure
// as PF_Err_INTERNAL_STRUCT_DAMAGED (512). Nothing escapes to the host. Commands not in the table return 0 and change nothing.
// PluginDataEntryFunction and PluginDataEntryFunction2 hand the effect's
// identity to the host's registration callback (the second one's callback
// also takes the support address). None keeps any state.
#pragma once

#include "hostapi/host_interface.h"

#if defined(_WIN32)
#define VANTREL_PLUGIN_EXPORT  // exports are named by the module definition file
#else
#define VANTREL_PLUGIN_EXPORT __attribute__((visibility("default")))
#endif

extern "C" {

VANTREL_PLUGIN_EXPORT PF_Err EffectMain(PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data,
                                        PF_ParamDef* params[], PF_LayerDef* output, void* extra);

VANTREL_PLUGIN_EXPORT PF_Err PluginDataEntryFunction(void* host_ptr, PF_PluginDataCB callback,
                                                     SPBasicSuite* basic, const char* host_name,
                                                     const char* host_version);

VANTREL_PLUGIN_EXPORT PF_Err PluginDataEntryFunction2(void* host_ptr, PF_PluginDataCB2 callback,
                                                      SPBasicSuite* basic, const char* host_name,
                                                      const char* host_version);

}  // extern "C"

namespace vantrel {

// PF_Cmd_ABOUT: the About text into return_msg through the host's sprintf.
PF_Err AboutEffect(PF_InData* inData, PF_OutData* outData);

// PF_Cmd_GLOBAL_SETUP: version and capability flags; allocates nothing.
PF_Err GlobalSetup(PF_OutData* outData);

}  // namespace vantrel
