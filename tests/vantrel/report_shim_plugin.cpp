// A test plug-in that is the real Vantrel.so with one difference: every
// frame report it sends through our host's track suite has its blobs moved
// 1000 pixels right. A command run with --plugin pointing at it shows those
// moved blobs exactly when the command takes its blobs from the plug-in it
// loaded (and not from detection of its own). The real plug-in's path is
// compiled in; its three entry points are forwarded.
#include <dlfcn.h>

#include <cstring>
#include <vector>

#include "hostapi/host_interface.h"
#include "hostapi/track_suite.h"

namespace {

struct Real {
    PF_EffectMainFunc effectMain = nullptr;
    PF_PluginDataEntryFunc dataEntry = nullptr;
    PF_PluginDataEntryFunc2 dataEntry2 = nullptr;
};

const Real& RealPlugin() {
    static const Real real = [] {
        Real r;
        void* module = dlopen(VANTREL_REAL_PLUGIN, RTLD_NOW | RTLD_LOCAL);
        if (module == nullptr) return r;
        r.effectMain = reinterpret_cast<PF_EffectMainFunc>(dlsym(module, "EffectMain"));
        r.dataEntry =
            reinterpret_cast<PF_PluginDataEntryFunc>(dlsym(module, "PluginDataEntryFunction"));
        r.dataEntry2 =
            reinterpret_cast<PF_PluginDataEntryFunc2>(dlsym(module, "PluginDataEntryFunction2"));
        return r;
    }();
    return real;
}

// The host's suites during the command this thread runs.
thread_local const SPBasicSuite* tHostBasic = nullptr;
thread_local const VantrelTrackSuite2* tHostTracks = nullptr;

PF_Err MovedReport(PF_ProgPtr ref, const VantrelFrameReport* report) {
    if (report == nullptr || tHostTracks == nullptr) return PF_Err_INTERNAL_STRUCT_DAMAGED;
    std::vector<VantrelBlobRecord> blobs(report->blobs, report->blobs + report->blobCount);
    for (VantrelBlobRecord& b : blobs) {
        b.x0 += 1000;
        b.x1 += 1000;
        b.cx += 1000.0f;
    }
    VantrelFrameReport moved = *report;
    moved.blobs = blobs.data();
    return tHostTracks->ReportFrame(ref, &moved);
}

PF_Err DrawsGraphics(PF_ProgPtr ref, PF_Boolean* draws) {
    return tHostTracks->DrawsGraphics(ref, draws);
}

PF_Err GetTrackLine(PF_ProgPtr ref, int32_t frame, uint64_t key, const char** line) {
    return tHostTracks->GetTrackLine(ref, frame, key, line);
}

const VantrelTrackSuite2 kMovedTracks{GetTrackLine, DrawsGraphics, MovedReport};

PF_Err AcquireSuite(const char* name, int32_t version, const void** suite) {
    const PF_Err err = tHostBasic->AcquireSuite(name, version, suite);
    if (err == PF_Err_NONE && name != nullptr && std::strcmp(name, kVantrelTrackSuite) == 0 &&
        version == kVantrelTrackSuiteVersion2) {
        tHostTracks = static_cast<const VantrelTrackSuite2*>(*suite);
        *suite = &kMovedTracks;
    }
    return err;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) PF_Err EffectMain(PF_Cmd cmd, PF_InData* inData,
                                                                    PF_OutData* outData,
                                                                    PF_ParamDef* params[],
                                                                    PF_LayerDef* output,
                                                                    void* extra) {
    const Real& real = RealPlugin();
    if (real.effectMain == nullptr) return PF_Err_INTERNAL_STRUCT_DAMAGED;
    if (inData == nullptr || inData->pica_basicP == nullptr) {
        return real.effectMain(cmd, inData, outData, params, output, extra);
    }
    SPBasicSuite wrapped = *inData->pica_basicP;
    wrapped.AcquireSuite = AcquireSuite;
    const SPBasicSuite* host = inData->pica_basicP;
    tHostBasic = host;
    inData->pica_basicP = &wrapped;
    const PF_Err err = real.effectMain(cmd, inData, outData, params, output, extra);
    inData->pica_basicP = const_cast<SPBasicSuite*>(host);
    tHostBasic = nullptr;
    return err;
}

extern "C" __attribute__((visibility("default"))) PF_Err PluginDataEntryFunction(
    void* ptr, PF_PluginDataCB cb, SPBasicSuite* basic, const char* host, const char* version) {
    const Real& real = RealPlugin();
    if (real.dataEntry == nullptr) return PF_Err_INTERNAL_STRUCT_DAMAGED;
    return real.dataEntry(ptr, cb, basic, host, version);
}

extern "C" __attribute__((visibility("default"))) PF_Err PluginDataEntryFunction2(
    void* ptr, PF_PluginDataCB2 cb, SPBasicSuite* basic, const char* host, const char* version) {
    const Real& real = RealPlugin();
    if (real.dataEntry2 == nullptr) return PF_Err_INTERNAL_STRUCT_DAMAGED;
    return real.dataEntry2(ptr, cb, basic, host, version);
}
