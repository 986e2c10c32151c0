// The OpenFX entry points and the action dispatch.
//
// The binary exports OfxGetNumberOfPlugins, OfxGetPlugin and OfxSetHost,
// with C linkage and default visibility (the library is otherwise hidden;
// ofx/vantrel_ofx.map keeps everything else local). One plug-in, one static
// record. Every action runs inside one try block: nothing throws across the
// boundary, and running out of memory is kOfxStatErrMemory.

#include <cstring>
#include <new>
#include <string>

#include "ofx/ofx_host.h"
#include "ofx/ofx_instance.h"
#include "ofx/ofx_params.h"
#include "ofxapi/ofx_names.h"
#include "ofxapi/ofx_status.h"
#include "plugin/identity.h"

#if defined(_WIN32)
#define VANTREL_OFX_EXPORT __declspec(dllexport)
#else
#define VANTREL_OFX_EXPORT __attribute__((visibility("default")))
#endif

namespace vantrel::ofx {

namespace {

// Hosts save this identifier in their projects, so a changed value would leave existing projects
// without the effect.
constexpr const char* kPluginIdentifier = "com.orn.vantrel";
// RenderAction asks for the same clip with its own literal "CleanPlate", so a rename has to be
// made in both places or the plate is no longer found.
constexpr const char* kCleanPlateClip = "CleanPlate";

// The host calls this through the plug-in record before the load action; it only keeps the
// pointer, and the suites are fetched when kOfxActionLoad arrives.
void SetHostRecord(OfxHost* host) {
    Suites().host = host;
}

// The property set of an effect handle, descriptor or instance alike. Null when the suite is not
// there yet, the handle is null or the host refuses it. The const_cast is needed because the entry
// point receives the handle as const void* while the suite takes a plain handle.
OfxPropertySetHandle EffectProps(const void* handle) {
    OfxPropertySetHandle props = nullptr;
    const HostSuites& s = Suites();
    if (s.effects == nullptr || handle == nullptr) return nullptr;
    auto* effect = static_cast<OfxImageEffectHandle>(const_cast<void*>(handle));
    if (s.effects->getPropertySet(effect, &props) != kOfxStatOK) return nullptr;
    return props;
}

// Reads back the pointer CreateInstance stored in the effect's instance data. The effect keeps
// ownership; callers must allow for null.
OfxInstance* InstanceOf(const void* handle) {
    return static_cast<OfxInstance*>(GetPointer(EffectProps(handle), kOfxPropInstanceData, 0));
}

// Fills the descriptor with what holds in either context. The statuses of the single property
// calls are ignored, so a host that does not know one of them still gets the rest; only a missing
// property set fails the action.
OfxStatus Describe(const void* handle) {
    const HostSuites& s = Suites();
    OfxPropertySetHandle props = EffectProps(handle);
    if (props == nullptr) return kOfxStatErrBadHandle;
    const OfxPropertySuiteV1& p = *s.props;
    p.propSetString(props, kOfxPropLabel, 0, VANTREL_NAME);
    p.propSetString(props, kOfxPropShortLabel, 0, VANTREL_NAME);
    p.propSetString(props, kOfxPropLongLabel, 0, VANTREL_NAME);
    p.propSetString(props, kOfxPropPluginDescription, 0, VANTREL_DESCRIPTION);
    p.propSetString(props, kOfxImageEffectPluginPropGrouping, 0, VANTREL_CATEGORY);
    const int version[4] = {VANTREL_VERSION_MAJOR, VANTREL_VERSION_MINOR, VANTREL_VERSION_PATCH,
                            VANTREL_VERSION_BUILD};
    p.propSetIntN(props, kOfxPropVersion, 4, version);
    p.propSetString(props, kOfxPropVersionLabel, 0, VANTREL_VERSION_STRING);
    // Entries of a string list are set one by one, with indices running from 0 without a gap.
    // DescribeInContext accepts exactly these two contexts, so a context added here needs handling
    // there.
    p.propSetString(props, kOfxImageEffectPropSupportedContexts, 0, kOfxImageEffectContextFilter);
    p.propSetString(props, kOfxImageEffectPropSupportedContexts, 1, kOfxImageEffectContextGeneral);
    p.propSetString(props, kOfxImageEffectPropSupportedPixelDepths, 0, kOfxBitDepthByte);
    p.propSetString(props, kOfxImageEffectPropSupportedPixelDepths, 1, kOfxBitDepthShort);
    p.propSetString(props, kOfxImageEffectPropSupportedPixelDepths, 2, kOfxBitDepthFloat);
    // Clips may not differ in depth from one another: FetchFrame treats an image of another depth
    // than the output as absent.
    p.propSetInt(props, kOfxImageEffectPropSupportsMultipleClipDepths, 0, 0);
    p.propSetInt(props, kOfxImageEffectPropSupportsMultipleClipPARs, 0, 0);
    // Detection reads the whole frame: no tiles; proxy renders are scaled.
    p.propSetInt(props, kOfxImageEffectPropSupportsTiles, 0, 0);
    // Images may come with different sizes and origins, since Import lays each of them over the
    // output's bounds and leaves the uncovered part transparent black.
    p.propSetInt(props, kOfxImageEffectPropSupportsMultiResolution, 0, 1);
    p.propSetInt(props, kOfxImageEffectPropTemporalClipAccess, 0, 1);
    // One render at a time for each instance, different instances in parallel. RenderAction holds
    // the instance's lock throughout, in keeping with this.
    p.propSetString(props, kOfxImageEffectPluginRenderThreadSafety, 0,
                    kOfxImageEffectRenderInstanceSafe);
    // The host must not cut a frame into windows for several threads: each call would detect over
    // the whole frame again.
    p.propSetInt(props, kOfxImageEffectPluginPropHostFrameThreading, 0, 0);
    // Any order is correct; in order is faster (the clip state steps on).
    p.propSetInt(props, kOfxImageEffectInstancePropSequentialRender, 0, 2);
    return kOfxStatOK;
}

// Defines one clip taking RGBA or RGB. A host that defines the clip but hands out no property set
// still counts as success; the clip then keeps the host's defaults.
OfxStatus DefineClip(OfxImageEffectHandle effect, const char* name, const char* label,
                     bool optional, bool temporal) {
    const HostSuites& s = Suites();
    OfxPropertySetHandle props = nullptr;
    const OfxStatus st = s.effects->clipDefine(effect, name, &props);
    if (st != kOfxStatOK) return st;
    if (props == nullptr) return kOfxStatOK;
    s.props->propSetString(props, kOfxPropLabel, 0, label);
    s.props->propSetString(props, kOfxImageEffectPropSupportedComponents, 0,
                           kOfxImageComponentRGBA);
    s.props->propSetString(props, kOfxImageEffectPropSupportedComponents, 1, kOfxImageComponentRGB);
    s.props->propSetInt(props, kOfxImageEffectPropSupportsTiles, 0, 0);
    if (temporal) s.props->propSetInt(props, kOfxImageEffectPropTemporalClipAccess, 0, 1);
    if (optional) s.props->propSetInt(props, kOfxImageClipPropOptional, 0, 1);
    return kOfxStatOK;
}

// Defines the clips first and then the parameters, stopping at the first clip that fails. The
// Clean Plate clip exists in the general context alone, which is why CreateInstance records the
// context for RenderAction to check.
OfxStatus DescribeInContext(const void* handle, OfxPropertySetHandle inArgs) {
    const HostSuites& s = Suites();
    auto* effect = static_cast<OfxImageEffectHandle>(const_cast<void*>(handle));
    const std::string context = GetString(inArgs, kOfxImageEffectPropContext, 0, "");
    const bool general = context == kOfxImageEffectContextGeneral;
    if (!general && context != kOfxImageEffectContextFilter) return kOfxStatErrUnsupported;
    OfxStatus st = DefineClip(effect, kOfxImageEffectSimpleSourceClipName, "Source", false, true);
    if (st == kOfxStatOK) {
        st = DefineClip(effect, kOfxImageEffectOutputClipName, "Output", false, false);
    }
    if (st == kOfxStatOK && general) {
        st = DefineClip(effect, kCleanPlateClip, "Clean Plate", true, false);
    }
    if (st != kOfxStatOK) return st;
    OfxParamSetHandle paramSet = nullptr;
    if (s.effects->getParamSet(effect, &paramSet) != kOfxStatOK) return kOfxStatErrBadHandle;
    return DefineParameters(paramSet);
}

// Allocates the instance, fills it, and hands it to the effect's instance data as the last step.
// From then on DestroyInstance is the one to free it. A failure to get the parameter set does not
// stop the creation.
OfxStatus CreateInstance(const void* handle) {
    const HostSuites& s = Suites();
    OfxPropertySetHandle props = EffectProps(handle);
    if (props == nullptr) return kOfxStatErrBadHandle;
    auto* effect = static_cast<OfxImageEffectHandle>(const_cast<void*>(handle));
    auto* instance = new OfxInstance;
    instance->effect = effect;
    instance->general = std::string(GetString(props, kOfxImageEffectPropContext, 0, "")) ==
                        kOfxImageEffectContextGeneral;
    OfxParamSetHandle paramSet = nullptr;
    if (s.effects->getParamSet(effect, &paramSet) == kOfxStatOK) {
        FetchParamHandles(paramSet, instance->params);
    }
    // Without the stored pointer no later action could find the instance, so it is freed here
    // rather than left behind.
    if (s.props->propSetPointer(props, kOfxPropInstanceData, 0, instance) != kOfxStatOK) {
        delete instance;
        return kOfxStatFailed;
    }
    return kOfxStatOK;
}

OfxStatus DestroyInstance(const void* handle) {
    OfxInstance* instance = InstanceOf(handle);
    if (instance != nullptr) {
        // The pointer is cleared before the delete, so the effect never refers to a freed
        // instance.
        Suites().props->propSetPointer(EffectProps(handle), kOfxPropInstanceData, 0, nullptr);
        delete instance;
    }
    return kOfxStatOK;
}

// The output keeps the Source's premultiplication.
OfxStatus ClipPreferences(const void* handle, OfxPropertySetHandle outArgs) {
    const HostSuites& s = Suites();
    auto* effect = static_cast<OfxImageEffectHandle>(const_cast<void*>(handle));
    OfxImageClipHandle source = nullptr;
    OfxPropertySetHandle props = nullptr;
    // When the Source cannot be reached the host's own default preferences stand.
    if (s.effects->clipGetHandle(effect, kOfxImageEffectSimpleSourceClipName, &source, &props) !=
        kOfxStatOK) {
        return kOfxStatReplyDefault;
    }
    const char* premult = GetString(props, kOfxImageEffectPropPreMultiplication, 0, nullptr);
    if (premult != nullptr) {
        // The text is copied before the next suite call, because a string returned by the host
        // need not outlive it. One of the three standard constants is then passed on; a value that
        // is neither opaque nor premultiplied becomes unpremultiplied.
        const std::string copy = premult;
        s.props->propSetString(outArgs, kOfxImageEffectPropPreMultiplication, 0,
                               copy == kOfxImageOpaque          ? kOfxImageOpaque
                               : copy == kOfxImagePreMultiplied ? kOfxImagePreMultiplied
                                                                : kOfxImageUnPreMultiplied);
    }
    return kOfxStatOK;
}

// Detection reads the whole frame: the region of interest is the Source's
// whole region of definition.
OfxStatus RegionsOfInterest(const void* handle, OfxPropertySetHandle inArgs,
                            OfxPropertySetHandle outArgs) {
    const HostSuites& s = Suites();
    auto* effect = static_cast<OfxImageEffectHandle>(const_cast<void*>(handle));
    OfxImageClipHandle source = nullptr;
    if (s.effects->clipGetHandle(effect, kOfxImageEffectSimpleSourceClipName, &source, nullptr) !=
        kOfxStatOK) {
        return kOfxStatReplyDefault;
    }
    OfxRectD rod{};
    if (s.effects->clipGetRegionOfDefinition(source, GetDouble(inArgs, kOfxPropTime, 0, 0.0),
                                             &rod) != kOfxStatOK) {
        return kOfxStatReplyDefault;
    }
    const double roi[4] = {rod.x1, rod.y1, rod.x2, rod.y2};
    // The property name is built per clip by joining two string literals, so "Source" must match
    // the clip's defined name. The region of definition and this rectangle share the same
    // canonical coordinates and need no conversion.
    s.props->propSetDoubleN(outArgs, kOfxImageClipPropRoI_ "Source", 4, roi);
    return kOfxStatOK;
}

// Routes an action by its text. Load comes before the suite check because it is what fetches the
// suites, and unload needs none. The describe and create actions come before the instance lookup,
// since no instance exists at that point.
OfxStatus Dispatch(const char* action, const void* handle, OfxPropertySetHandle inArgs,
                   OfxPropertySetHandle outArgs) {
    if (action == nullptr) return kOfxStatErrUnknown;
    // A string, so that the comparisons below go by text and not by pointer.
    const std::string a = action;
    if (a == kOfxActionLoad) return FetchSuites();
    if (a == kOfxActionUnload) return kOfxStatOK;
    const HostSuites& s = Suites();
    if (s.props == nullptr || s.effects == nullptr || s.params == nullptr) {
        return kOfxStatErrMissingHostFeature;
    }
    if (a == kOfxActionDescribe) return Describe(handle);
    if (a == kOfxImageEffectActionDescribeInContext) return DescribeInContext(handle, inArgs);
    if (a == kOfxActionCreateInstance) return CreateInstance(handle);
    if (a == kOfxActionDestroyInstance) return DestroyInstance(handle);
    // May be null here. Render then fails with a bad handle, while frames needed and purge fall
    // through to the default reply.
    OfxInstance* instance = InstanceOf(handle);
    if (a == kOfxImageEffectActionRender) {
        return instance != nullptr ? RenderAction(*instance, inArgs) : kOfxStatErrBadHandle;
    }
    if (a == kOfxImageEffectActionGetFramesNeeded && instance != nullptr) {
        return FramesNeededAction(*instance, inArgs, outArgs);
    }
    if (a == kOfxImageEffectActionGetClipPreferences) return ClipPreferences(handle, outArgs);
    if (a == kOfxImageEffectActionGetRegionsOfInterest) {
        return RegionsOfInterest(handle, inArgs, outArgs);
    }
    if (a == kOfxActionPurgeCaches && instance != nullptr) {
        // Purging takes the same lock as RenderAction, so the memo, the caches and the kept inputs
        // never vanish under a running render. Losing them costs time or history but leaves the
        // instance usable: with temporal access the states are stepped again, without it they
        // start afresh.
        std::lock_guard<std::mutex> guard(instance->lock);
        instance->memoValid = false;
        instance->memo = ClipState{};
        instance->memoBefore = ClipState{};
        instance->caches = std::make_unique<OfxInstance::Caches>();
        instance->kept.clear();
        return kOfxStatOK;
    }
    // Tells the host that the action was not handled and that its default behaviour applies.
    return kOfxStatReplyDefault;
}

// The bad_alloc that FetchFrame throws when the host runs out of memory ends here too, after the
// destructors on the way have released images and locks.
OfxStatus MainEntry(const char* action, const void* handle, OfxPropertySetHandle inArgs,
                    OfxPropertySetHandle outArgs) {
    try {
        return Dispatch(action, handle, inArgs, outArgs);
    } catch (const std::bad_alloc&) {
        return kOfxStatErrMemory;
    } catch (...) {
        return kOfxStatErrFatal;
    }
}

// A function-local static, built at the first call and at the same address ever after, as the host
// keeps the pointer while the plug-in is loaded.
OfxPlugin& PluginRecord() {
    static OfxPlugin plugin{kOfxImageEffectPluginApi,
                            kOfxImageEffectPluginApiVersion,
                            kPluginIdentifier,
                            VANTREL_VERSION_MAJOR,
                            VANTREL_VERSION_MINOR,
                            SetHostRecord,
                            MainEntry};
    return plugin;
}

}  // namespace

}  // namespace vantrel::ofx

extern "C" {

VANTREL_OFX_EXPORT int OfxGetNumberOfPlugins(void) {
    return 1;
}

// Indices run from 0 to one less than OfxGetNumberOfPlugins returns; others get null.
VANTREL_OFX_EXPORT OfxPlugin* OfxGetPlugin(int nth) {
    return nth == 0 ? &vantrel::ofx::PluginRecord() : nullptr;
}

// The host known before any plug-in record is asked for; setHost gives the
// same record again.
VANTREL_OFX_EXPORT OfxStatus OfxSetHost(const OfxHost* host) {
    vantrel::ofx::Suites().host = host;
    return kOfxStatOK;
}

}  // extern "C"
