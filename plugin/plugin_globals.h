// What the plug-in keeps between commands: its global data, made at Global
// Setup, handed back by the host with every command and freed at Global
// Setdown. A host that keeps no global data gets renders that compute what
// they need each time (the same bytes, more work).
#pragma once

#include "clip/state_cache.h"
#include "hostapi/host_interface.h"
#include "plugin/work_buffers.h"

namespace vantrel {

struct PluginGlobals {
    ClipStateCaches states;     // track states and learnt backgrounds by settings and clip
    WorkBufferPool workBuffers;   // scratch frames of the deep-colour path, reused
};

// The globals of a command, or null.
inline PluginGlobals* GlobalsOf(const PF_InData* inData) {
    return inData != nullptr ? static_cast<PluginGlobals*>(inData->global_data) : nullptr;
}

// The globals' scratch-frame pool, or null.
inline WorkBufferPool* WorkBuffersOf(const PF_InData* inData) {
    PluginGlobals* globals = GlobalsOf(inData);
    return globals != nullptr ? &globals->workBuffers : nullptr;
}

}  // namespace vantrel
