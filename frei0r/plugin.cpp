// The frei0r entry points of vantrel.so.
//
// Every function a frei0r filter exports, each a thin guard around the
// instance code: nothing throws out of the library, a null or foreign
// pointer where the frei0r rules promise an instance is the host's fault
// and is not checked beyond null, and an update that runs out of memory
// passes the input through unchanged and forgets the kept frames. Each
// call on an instance holds the instance's lock: hosts that call one
// instance from several threads at once (MLT's threads property) are
// served one call at a time. The library has no global state: f0r_init and f0r_deinit have nothing
// to do, and the plug-in and parameter descriptions are constant data.

#include "frei0r/frei0r_api.h"

#include <mutex>
#include <new>

#include "frei0r/instance.h"
#include "frei0r/param_map.h"
#include "plugin/identity.h"

using vantrel::frei0r::Frei0rInstance;

namespace {

Frei0rInstance* InstanceOf(f0r_instance_t instance) {
    return static_cast<Frei0rInstance*>(instance);
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int f0r_init(void) {
    return 1;
}

__attribute__((visibility("default"))) void f0r_deinit(void) {}

__attribute__((visibility("default"))) void f0r_get_plugin_info(f0r_plugin_info_t* info) {
    if (info == nullptr) return;
    info->name = vantrel::kEffectName;
    info->author = VANTREL_COMPANY_NAME;
    info->plugin_type = F0R_PLUGIN_TYPE_FILTER;
    info->color_model = F0R_COLOR_MODEL_RGBA8888;
    info->frei0r_version = FREI0R_MAJOR_VERSION;
    info->major_version = vantrel::kVersionMajor;
    info->minor_version = vantrel::kVersionMinor;
    info->num_params = vantrel::frei0r::kFrei0rParamCount;
    info->explanation = vantrel::kEffectDescription;
}

__attribute__((visibility("default"))) void f0r_get_param_info(f0r_param_info_t* info,
                                                               int param_index) {
    if (info == nullptr || param_index < 0 || param_index >= vantrel::frei0r::kFrei0rParamCount) {
        return;
    }
    const auto& p = vantrel::frei0r::kFrei0rParams[static_cast<std::size_t>(param_index)];
    info->name = p.name.c_str();
    info->type = p.type;
    info->explanation = p.explanation.c_str();
}

__attribute__((visibility("default"))) f0r_instance_t f0r_construct(unsigned int width,
                                                                    unsigned int height) {
    if (width > 0x7FFFFFFFu || height > 0x7FFFFFFFu) return nullptr;
    try {
        return vantrel::frei0r::MakeFrei0rInstance(static_cast<std::int32_t>(width),
                                                   static_cast<std::int32_t>(height))
            .release();
    } catch (...) {
        return nullptr;
    }
}

__attribute__((visibility("default"))) void f0r_destruct(f0r_instance_t instance) {
    delete InstanceOf(instance);
}

__attribute__((visibility("default"))) void f0r_set_param_value(f0r_instance_t instance,
                                                                f0r_param_t param,
                                                                int param_index) {
    if (instance == nullptr) return;
    const std::lock_guard<std::mutex> hold(InstanceOf(instance)->lock);
    vantrel::frei0r::SetFrei0rParam(InstanceOf(instance)->params, param_index, param);
}

__attribute__((visibility("default"))) void f0r_get_param_value(f0r_instance_t instance,
                                                                f0r_param_t param,
                                                                int param_index) {
    if (instance == nullptr) return;
    const std::lock_guard<std::mutex> hold(InstanceOf(instance)->lock);
    vantrel::frei0r::GetFrei0rParam(InstanceOf(instance)->params, param_index, param);
}

__attribute__((visibility("default"))) void f0r_update(f0r_instance_t instance, double time,
                                                       const uint32_t* inframe,
                                                       uint32_t* outframe) {
    if (instance == nullptr) return;
    Frei0rInstance& self = *InstanceOf(instance);
    const std::lock_guard<std::mutex> hold(self.lock);
    try {
        vantrel::frei0r::UpdateFrei0rInstance(self, time, inframe, outframe);
    } catch (...) {
        vantrel::frei0r::ResetAfterFailure(self, inframe, outframe);
    }
}

__attribute__((visibility("default"))) void f0r_update2(f0r_instance_t instance, double time,
                                                        const uint32_t* inframe1,
                                                        const uint32_t* /*inframe2*/,
                                                        const uint32_t* /*inframe3*/,
                                                        uint32_t* outframe) {
    f0r_update(instance, time, inframe1, outframe);
}

}  // extern "C"
