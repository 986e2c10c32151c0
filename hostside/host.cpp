// Sections:
//   Plug-in library ......... LoadPlugin, LinkedPlugin
//   Call context ............ CallContext, CurrentCall, MessageOf
//   Callbacks ............... add_param, checkout_param, checkin_param, sprintf,
//                             basic suite, world suite, layer and output checkouts
//   Setup ................... MakeHost, RegisterPlugin, SendCommand, StartPlugin
//   Parameter values ........ FindParam, SetParamValue, SetColorValue
//   Rendering ............... LayersBalanced, RenderFrame, RenderLegacy

#include "hostside/host.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <new>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include "hostapi/track_suite.h"

namespace vantrel::hostside {

// ---------------------------------------------------------------- plug-in library

namespace {

// Copies the address bits of a looked-up symbol into a function pointer, since a plain cast
// between object and function pointers is not something every C++ compiler has to accept.
template <typename Function>
Function FunctionFromSymbol(void* symbol) {
    // The copy reads sizeof f bytes out of a void*, so a function type of another size must stop
    // the build rather than read past the symbol.
    static_assert(sizeof(Function) == sizeof(void*));
    Function f = nullptr;
    std::memcpy(&f, &symbol, sizeof f);
    return f;
}

}  // namespace

// Resets plugin first and fills it in only once both required entry points are found, so after a
// failure the caller holds an empty library record. The local handle unloads the library on the
// early return for a missing symbol.
HostResult LoadPlugin(const std::string& path, PluginLibrary& plugin) {
    plugin = PluginLibrary{};
#if defined(_WIN32)
    HMODULE module = LoadLibraryA(path.c_str());
    if (module == nullptr) {
        return {kHostError, "cannot load " + path + " (error " +
                                std::to_string(static_cast<unsigned long>(GetLastError())) + ")"};
    }
    // Ownership is taken straight after the load: the deleter runs when the last copy of the
    // handle goes, so every return below this point either passes the library on or unloads it.
    std::shared_ptr<void> handle(static_cast<void*>(module),
                                 [](void* h) { FreeLibrary(static_cast<HMODULE>(h)); });
    auto lookup = [&](const char* name) {
        FARPROC p = GetProcAddress(module, name);
        void* symbol = nullptr;
        std::memcpy(&symbol, &p, sizeof symbol);
        return symbol;
    };
#else
    // RTLD_NOW resolves the library's functions here, so a missing dependency shows as a load
    // error and not in the middle of a render. RTLD_LOCAL keeps its symbols from being used to
    // resolve libraries loaded later.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        const char* why = dlerror();
        return {kHostError, "cannot load " + path + ": " + (why != nullptr ? why : "unknown")};
    }
    std::shared_ptr<void> handle(module, [](void* h) { dlclose(h); });
    auto lookup = [&](const char* name) { return dlsym(module, name); };
#endif
    void* main = lookup("EffectMain");
    void* entry = lookup("PluginDataEntryFunction");
    void* entry2 = lookup("PluginDataEntryFunction2");
    if (main == nullptr || entry == nullptr) {
        return {kHostError, path + " lacks EffectMain or PluginDataEntryFunction"};
    }
    // From here on the library stays loaded as long as some copy of this handle exists. The
    // function pointers set below are valid only for that time, so a copy of them must travel with
    // a copy of the handle.
    plugin.handle = std::move(handle);
    plugin.effectMain = FunctionFromSymbol<PF_EffectMainFunc>(main);
    plugin.dataEntry = FunctionFromSymbol<PF_PluginDataEntryFunc>(entry);
    // The second entry function is optional. When it is absent the pointer keeps its default from
    // the reset above, and RegisterPlugin falls back on dataEntry.
    if (entry2 != nullptr) plugin.dataEntry2 = FunctionFromSymbol<PF_PluginDataEntryFunc2>(entry2);
    plugin.path = path;
    return {};
}

// For an effect compiled into the program itself: handle and path keep their defaults, as there is
// no library to unload.
PluginLibrary LinkedPlugin(PF_EffectMainFunc effectMain, PF_PluginDataEntryFunc dataEntry,
                           PF_PluginDataEntryFunc2 dataEntry2) {
    PluginLibrary p;
    p.effectMain = effectMain;
    p.dataEntry = dataEntry;
    p.dataEntry2 = dataEntry2;
    return p;
}

// ---------------------------------------------------------------- call context

namespace {

// Layer checkouts one pre-render may make: far above what a frame asks for
// (the persistent tracker's history of a cold frame included); a plug-in
// asking for more is refused rather than served without bound.
constexpr std::size_t kMaxRequests = 100000;

// Everything one command (or one frame's pair of commands) needs; the
// plug-in's effect_ref points here.
struct CallContext {
    const Host* host = nullptr;
    Host* setupHost = nullptr;  // non-null only for setup commands, which record into it
    // Null during setup commands. The callbacks that serve a render, such as HostCheckoutLayer and
    // HostGetPixelFormat, test it and refuse when it is null.
    const RenderJob* job = nullptr;
    RenderCounters counts;
    // One entry per layer checkout that succeeded in the pre-render, in call order. An entry's
    // position is also its index into handedWorlds and handed.
    std::vector<LayerRequest> requests;
    std::size_t requestCount = 0;
    // What checkout_layer_pixels gave, by request position; sized before the
    // render command so that the callbacks never allocate.
    std::vector<PF_EffectWorld> handedWorlds;
    // 1 where the world at the same position has been given to the plug-in. IsWorldOfCall accepts
    // a world of handedWorlds only when its flag is set.
    std::vector<char> handed;
    // What HostCheckoutOutput hands over. RenderFrame sets it after the pre-render has succeeded,
    // RenderLegacy before its single command.
    PF_EffectWorld* output = nullptr;
    // The callback tables live in the context because in_data holds pointers to them; they must
    // stay in place until the command returns.
    SPBasicSuite basic{};
    PF_UtilCallbacks utils{};
};

// The suite callbacks (acquire, release, pixel format) receive no effect_ref, so they find their
// call here. Being per thread, it keeps renders on different threads apart; a callback made from a
// thread that runs no command finds null and gets kHostError.
thread_local CallContext* tCurrentCall = nullptr;

// Makes ctx the current call of this thread while a command runs.
struct CurrentCall {
    // The call that was current before, put back by the destructor, so that a command sent from
    // inside another one does not leave the outer command without its context.
    CallContext* previous;
    explicit CurrentCall(CallContext* ctx) : previous(tCurrentCall) { tCurrentCall = ctx; }
    ~CurrentCall() { tCurrentCall = previous; }
    // A copy would restore the previous call a second time, at the wrong moment.
    CurrentCall(const CurrentCall&) = delete;
    CurrentCall& operator=(const CurrentCall&) = delete;
};

// The reference is the address MakeInData stored in effect_ref. It is null in the zeroed record
// that Global Setdown gets, which is why the callbacks test the result before using it.
CallContext* ContextOf(PF_ProgPtr ref) {
    return static_cast<CallContext*>(ref);
}

// The scan stops at the end of the array as well as at a zero, so a message that fills the whole
// buffer without a terminator is still read within bounds.
std::string MessageOf(const PF_OutData& out) {
    std::size_t n = 0;
    while (n < sizeof out.return_msg && out.return_msg[n] != 0) ++n;
    return std::string(out.return_msg, n);
}

// A zeroed rectangle counts as empty; RenderFrame takes that as a job that gives no request
// rectangle and uses the whole current frame instead.
bool IsEmptyRect(const PF_LRect& r) {
    return r.left == r.right || r.top == r.bottom;
}

// ---------------------------------------------------------------- callbacks

PF_Err HostAddParam(PF_ProgPtr ref, PF_ParamIndex index, PF_ParamDef* def) {
    CallContext* ctx = ContextOf(ref);
    if (ctx == nullptr || ctx->setupHost == nullptr || def == nullptr) return kHostError;
    Host& host = *ctx->setupHost;
    // Counted from 1 and before any refusal below, so refuseAddParamCall = 3 refuses the third
    // call whether or not the first two were accepted.
    const std::int32_t call = ++host.addParamCalls;
    if (host.faults.refuseAddParamCall == call) return host.faults.refuseAddParamCode;
    if (index != -1) return kHostError;  // only appending is offered
    try {
        ParamRecord record;
        record.def = *def;
        // The plug-in's strings may not outlive the call: keep copies.
        if (def->param_type == PF_Param_POPUP) {
            record.text = std::make_shared<const std::string>(
                def->u.pd.u.namesptr != nullptr ? def->u.pd.u.namesptr : "");
            // The pointer aims into the string object that record.text shares, not into the
            // record. It therefore stays valid when host.params grows and moves its records, and
            // in copies of the host, which share the same string.
            record.def.u.pd.u.namesptr = record.text->c_str();
        } else if (def->param_type == PF_Param_CHECKBOX) {
            record.text = std::make_shared<const std::string>(
                def->u.bd.u.nameptr != nullptr ? def->u.bd.u.nameptr : "");
            record.def.u.bd.u.nameptr = record.text->c_str();
        } else if (def->param_type == PF_Param_FLOAT_SLIDER) {
            record.def.u.fs_d.value_desc[sizeof record.def.u.fs_d.value_desc - 1] = 0;
        }
        // Forces a terminator, because FindParam reads the name as a zero-terminated string and
        // would run past the array if the plug-in had filled it completely.
        record.def.name[sizeof record.def.name - 1] = 0;
        // The position in host.params is the parameter's index for every later checkout. Entry 0
        // is the input layer made by MakeHost, so the first parameter added here gets index 1.
        host.params.push_back(std::move(record));
    } catch (const std::bad_alloc&) {
        // An exception must not travel through the plug-in's code that called this function, so
        // running out of memory becomes an error code.
        return PF_Err_OUT_OF_MEMORY;
    }
    return PF_Err_NONE;
}

PF_Err HostCheckoutParam(PF_ProgPtr ref, PF_ParamIndex index, std::int32_t what_time,
                         std::int32_t /*time_step*/, std::uint32_t /*time_scale*/,
                         PF_ParamDef* param) {
    CallContext* ctx = ContextOf(ref);
    if (ctx == nullptr || param == nullptr) return kHostError;
    const Host& host = *ctx->host;
    if (index < 0 || static_cast<std::size_t>(index) >= host.params.size()) return kHostError;
    if (host.faults.failCheckoutParamIndex == index) return host.faults.failCheckoutParamCode;
    *param = host.params[static_cast<std::size_t>(index)].def;
    // Works on the plug-in's copy: a value that depends on the time replaces the stored one for
    // this checkout only, and host.params stays as it was.
    if (host.paramAtTime) host.paramAtTime(index, what_time, *param);
    ++ctx->counts.paramCheckouts;
    return PF_Err_NONE;
}

// Checkout copied the value into the plug-in's own record, so there is nothing to release; the
// count lets a caller compare check-ins with checkouts.
PF_Err HostCheckinParam(PF_ProgPtr ref, PF_ParamDef* param) {
    CallContext* ctx = ContextOf(ref);
    if (ctx == nullptr || param == nullptr) return kHostError;
    ++ctx->counts.paramCheckins;
    return PF_Err_NONE;
}

// Bounded to the message buffer the plug-in writes into.
int HostSprintf(char* buffer, const char* format, ...) {
    if (buffer == nullptr || format == nullptr) return 0;
    va_list args;
    va_start(args, format);
    // The size passed includes the terminator, so at most PF_MAX_EFFECT_MSG_LEN characters of text
    // are written.
    const int n = std::vsnprintf(buffer, PF_MAX_EFFECT_MSG_LEN + 1, format, args);
    va_end(args);
    if (n < 0) return 0;
    // vsnprintf returns the length the full text would have had, even when it cut the text. The
    // result is limited to what the buffer really holds.
    return n > PF_MAX_EFFECT_MSG_LEN ? PF_MAX_EFFECT_MSG_LEN : n;
}

// Compares addresses, not contents: the world must be the very record this call handed out. A copy
// the plug-in made of such a record is refused.
bool IsWorldOfCall(const CallContext& ctx, const PF_EffectWorld* world) {
    if (world == nullptr) return false;
    if (world == ctx.output) return true;
    for (std::size_t i = 0; i < ctx.handedWorlds.size(); ++i) {
        if (ctx.handed[i] && world == &ctx.handedWorlds[i]) return true;
    }
    return false;
}

PF_Err HostGetPixelFormat(const PF_EffectWorld* world, PF_PixelFormat* pixel_format) {
    CallContext* ctx = tCurrentCall;
    if (ctx == nullptr || ctx->job == nullptr || pixel_format == nullptr) return kHostError;
    // Counted before the checks that follow, so queries that end in an error are included.
    ++ctx->counts.formatQueries;
    const HostFaults& faults = ctx->host->faults;
    if (faults.pixelFormatError != PF_Err_NONE) return faults.pixelFormatError;
    // A format is told only for worlds of this call. All of them are reported with the job's one
    // format, unless reportedFormat puts another in its place.
    if (!IsWorldOfCall(*ctx, world)) return kHostError;
    *pixel_format = faults.reportedFormat != 0 ? faults.reportedFormat : ctx->job->format;
    return PF_Err_NONE;
}

// The world suite's other entries: this host makes no worlds for the effect.
PF_Err HostNewWorld(PF_ProgPtr, std::int32_t, std::int32_t, PF_Boolean, PF_PixelFormat,
                    PF_EffectWorld*) {
    return kHostError;
}
PF_Err HostDisposeWorld(PF_ProgPtr, PF_EffectWorld*) {
    return kHostError;
}

constexpr PF_WorldSuite2 kWorldSuite = {HostNewWorld, HostDisposeWorld, HostGetPixelFormat};

// Serves both versions of the track suite. The text stays the job's: only a pointer to it goes
// out, so the string must remain unchanged until the render command returns. A null from
// job.trackLine means there is no state for that frame and key.
PF_Err HostGetTrackLine(PF_ProgPtr ref, std::int32_t frame, std::uint64_t settingsKey,
                        const char** line) {
    CallContext* ctx = ContextOf(ref);
    if (ctx == nullptr || line == nullptr || ctx->job == nullptr || !ctx->job->trackLine) {
        return kHostError;
    }
    *line = nullptr;
    const std::string* text = ctx->job->trackLine(frame, settingsKey);
    if (text == nullptr) return kHostError;
    *line = text->c_str();
    return PF_Err_NONE;
}

// Answers 0 only when the job both takes reports and asks for nothing else. With reportOnly set
// but no report function the answer is 1, so the render still draws.
PF_Err HostDrawsGraphics(PF_ProgPtr ref, PF_Boolean* draws) {
    CallContext* ctx = ContextOf(ref);
    if (ctx == nullptr || draws == nullptr || ctx->job == nullptr) return kHostError;
    *draws = ctx->job->report && ctx->job->reportOnly ? 0 : 1;
    return PF_Err_NONE;
}

// Hands the plug-in's record straight to the job. Its pointers are valid only during this call, so
// job.report must copy the blobs, map and line it wants to keep.
PF_Err HostReportFrame(PF_ProgPtr ref, const VantrelFrameReport* report) {
    CallContext* ctx = ContextOf(ref);
    if (ctx == nullptr || report == nullptr || ctx->job == nullptr || !ctx->job->report) {
        return kHostError;
    }
    ctx->job->report(*report);
    return PF_Err_NONE;
}

const VantrelTrackSuite1 kTrackSuite{HostGetTrackLine};
const VantrelTrackSuite2 kTrackSuite2{HostGetTrackLine, HostDrawsGraphics, HostReportFrame};

// Looks up the call through tCurrentCall and offers two suites by name. *suite is cleared before
// anything can fail, so a refusal leaves the plug-in a null pointer and not an old one.
PF_Err HostAcquireSuite(const char* name, std::int32_t version, const void** suite) {
    CallContext* ctx = tCurrentCall;
    if (suite == nullptr) return kHostError;
    *suite = nullptr;
    if (ctx == nullptr || name == nullptr) return kHostError;
    if (std::strcmp(name, kVantrelTrackSuite) == 0) {
        // Version 1 serves track lines; version 2 also takes frame reports.
        const RenderJob* job = ctx->job;
        // Each version depends on what the job provides: version 1 needs trackLine, version 2
        // needs report. A job with report but no trackLine still gets version 2, and
        // HostGetTrackLine then refuses each request for a line.
        if (job != nullptr && version == kVantrelTrackSuiteVersion1 && job->trackLine) {
            *suite = &kTrackSuite;
        } else if (job != nullptr && version == kVantrelTrackSuiteVersion2 && job->report) {
            *suite = &kTrackSuite2;
        } else {
            return kHostError;
        }
        ++ctx->counts.suiteAcquires;
        return PF_Err_NONE;
    }
    // No job is needed here, so a setup command can acquire the world suite too;
    // HostGetPixelFormat itself refuses outside a render.
    if (std::strcmp(name, kPFWorldSuite) != 0 || version != kPFWorldSuiteVersion2 ||
        ctx->host->faults.noWorldSuite) {
        return kHostError;
    }
    *suite = &kWorldSuite;
    ++ctx->counts.suiteAcquires;
    return PF_Err_NONE;
}

// The suites are constants that are not freed, so releasing only counts. HostAcquireSuite counts
// successes alone, which makes the two numbers comparable.
PF_Err HostReleaseSuite(const char* /*name*/, std::int32_t /*version*/) {
    CallContext* ctx = tCurrentCall;
    if (ctx == nullptr) return kHostError;
    ++ctx->counts.suiteReleases;
    return PF_Err_NONE;
}

// The basic suite's remaining entries, as any host offers them.
SPBoolean HostIsEqual(const char* a, const char* b) {
    return a != nullptr && b != nullptr && std::strcmp(a, b) == 0;
}
PF_Err HostAllocateBlock(std::size_t size, void** block) {
    // Below, a size of 0 is raised to 1, because malloc(0) may return null and that would read as
    // out of memory.
    if (block == nullptr) return kHostError;
    *block = std::malloc(size == 0 ? 1 : size);
    return *block != nullptr ? PF_Err_NONE : PF_Err_OUT_OF_MEMORY;
}
PF_Err HostFreeBlock(void* block) {
    std::free(block);
    return PF_Err_NONE;
}
PF_Err HostReallocateBlock(void* block, std::size_t size, void** newBlock) {
    if (newBlock == nullptr) return kHostError;
    // As in HostAllocateBlock, 0 becomes 1: realloc with size 0 may free the block and return
    // null, and the caller would then be told that its old block still exists.
    void* grown = std::realloc(block, size == 0 ? 1 : size);
    if (grown == nullptr) return PF_Err_OUT_OF_MEMORY;  // the old block stays the caller's
    *newBlock = grown;
    return PF_Err_NONE;
}
PF_Err HostUndefined() {
    return kHostError;
}

PF_Err HostCheckoutLayer(PF_ProgPtr ref, PF_ParamIndex index, std::int32_t checkout_id,
                         const PF_RenderRequest* request, std::int32_t what_time,
                         std::int32_t time_step, std::uint32_t time_scale,
                         PF_CheckoutResult* result) {
    CallContext* ctx = ContextOf(ref);
    if (ctx == nullptr || ctx->job == nullptr || result == nullptr) return kHostError;
    *result = PF_CheckoutResult{};
    const Host& host = *ctx->host;
    // The input layer, or one of the effect's own layer parameters.
    const bool input = index == 0;
    // The order of the tests matters: the index is checked against the range before it is used to
    // read the parameter's type.
    if (!input && (index < 0 || static_cast<std::size_t>(index) >= host.params.size() ||
                   host.params[static_cast<std::size_t>(index)].def.param_type != PF_Param_LAYER)) {
        return kHostError;
    }
    const HostFaults& faults = host.faults;
    if (faults.failCheckoutLayerId == checkout_id) return faults.failCheckoutLayerCode;
    // Checked before the job is asked for a frame, so a refused checkout costs no frame and leaves
    // no entry in requests.
    if (ctx->requestCount >= kMaxRequests) return kHostError;

    const RenderJob& job = *ctx->job;
    const PF_EffectWorld* frame = input ? (job.frames ? job.frames(what_time) : nullptr)
                                        : (job.layers ? job.layers(index, what_time) : nullptr);
    // The entry is made even when the job has no frame at that time. HostCheckoutLayerPixels can
    // then tell a known request without a frame (success, null pixels) from an id that was not
    // requested (an error).
    ctx->requests.emplace_back();
    ++ctx->requestCount;
    LayerRequest& r = ctx->requests.back();
    r.checkoutId = checkout_id;
    r.layerIndex = index;
    r.time = what_time;
    r.timeStep = time_step;
    r.timeScale = time_scale;
    if (request != nullptr) r.request = *request;
    r.frame = frame;
    // Without a frame both rectangles stay zeroed from the reset above and the checkout still
    // succeeds. For a frame of 640 x 360 they become 0, 0, 640, 360.
    if (frame != nullptr) {
        result->result_rect = PF_LRect{0, 0, frame->width, frame->height};
        result->max_result_rect = result->result_rect;
    }
    ++ctx->counts.layerCheckouts;
    return PF_Err_NONE;
}

// Mixing extra data into the render's cache key: accepted, nothing cached here.
PF_Err HostGuidMixIn(PF_ProgPtr ref, std::uint32_t /*buffer_size*/, const void* /*buffer*/) {
    return ContextOf(ref) != nullptr ? PF_Err_NONE : kHostError;
}

// When an id was checked out more than once, the latest request wins, as the loop keeps going
// after a match: for ids 0, 5, 5 the search for 5 gives position 2. The pointer is into
// ctx.requests and is good only until that vector grows.
const LayerRequest* FindRequest(const CallContext& ctx, std::int32_t checkoutId) {
    const LayerRequest* found = nullptr;
    for (std::size_t i = 0; i < ctx.requestCount; ++i) {
        if (ctx.requests[i].checkoutId == checkoutId) found = &ctx.requests[i];
    }
    return found;
}

PF_Err HostCheckoutLayerPixels(PF_ProgPtr ref, std::int32_t checkout_id, PF_EffectWorld** pixels) {
    CallContext* ctx = ContextOf(ref);
    if (ctx == nullptr || pixels == nullptr) return kHostError;
    *pixels = nullptr;
    const LayerRequest* request = FindRequest(*ctx, checkout_id);
    if (request == nullptr || checkout_id < 0) return kHostError;
    const HostFaults& faults = ctx->host->faults;
    if (faults.failCheckoutPixelsId == checkout_id) return faults.failCheckoutPixelsCode;
    if (request->frame == nullptr) return PF_Err_NONE;  // no frame at that time
    // The distance from the start of requests is the request's position, and so the slot of
    // handedWorlds that belongs to it.
    const auto position = static_cast<std::size_t>(request - ctx->requests.data());
    // handedWorlds is sized between the two commands of a frame; before that it is empty and each
    // position is refused here.
    if (position >= ctx->handedWorlds.size()) return kHostError;
    PF_EffectWorld& handed = ctx->handedWorlds[position];
    // The plug-in gets a copy of the world record, so a change to its fields does not reach the
    // job's frame. Checking out the same id again refills the same slot and returns the same
    // pointer.
    handed = *request->frame;
    ctx->handed[position] = 1;
    *pixels = &handed;
    // Layer parameters are counted apart by their index, whatever their id, so they cannot disturb
    // the per-id counts of the input layer. Input ids beyond the per-id slots share one history
    // total.
    if (request->layerIndex != 0) {
        ++ctx->counts.layerParamPixelCheckouts;
    } else if (static_cast<std::size_t>(checkout_id) < ctx->counts.pixelCheckouts.size()) {
        ++ctx->counts.pixelCheckouts[static_cast<std::size_t>(checkout_id)];
    } else {
        ++ctx->counts.historyPixelCheckouts;
    }
    return PF_Err_NONE;
}

PF_Err HostCheckoutOutput(PF_ProgPtr ref, PF_EffectWorld** output) {
    CallContext* ctx = ContextOf(ref);
    if (ctx == nullptr || output == nullptr) return kHostError;
    *output = nullptr;
    // Counted first, so a checkout that is made to fail still shows in the counters.
    ++ctx->counts.outputCheckouts;
    if (ctx->host->faults.failCheckoutOutputCode != PF_Err_NONE) {
        return ctx->host->faults.failCheckoutOutputCode;
    }
    *output = ctx->output;
    return PF_Err_NONE;
}

// Sorts the check-in by the same rules as HostCheckoutLayerPixels, so that LayersBalanced can
// compare the two sides. It does not ask whether pixels were handed out: a check-in without them
// is counted all the same, and the world stays readable for the rest of the render.
PF_Err HostCheckinLayerPixels(PF_ProgPtr ref, std::int32_t checkout_id) {
    CallContext* ctx = ContextOf(ref);
    if (ctx == nullptr) return kHostError;
    const LayerRequest* request = FindRequest(*ctx, checkout_id);
    if (request != nullptr && request->layerIndex != 0) {
        ++ctx->counts.layerParamPixelCheckins;
    } else if (checkout_id >= 0 &&
               static_cast<std::size_t>(checkout_id) < ctx->counts.pixelCheckins.size()) {
        ++ctx->counts.pixelCheckins[static_cast<std::size_t>(checkout_id)];
    } else if (request != nullptr) {
        ++ctx->counts.historyPixelCheckins;
    } else {
        // The id has no per-id slot and matches no request. One such check-in is enough for
        // LayersBalanced to return false.
        ++ctx->counts.otherCheckins;
    }
    const HostFaults& faults = ctx->host->faults;
    return faults.failCheckinPixelsId == checkout_id ? faults.failCheckinPixelsCode : PF_Err_NONE;
}

std::string TextOf(const unsigned char* text) {
    return text != nullptr ? std::string(reinterpret_cast<const char*>(text)) : std::string();
}

// Records what the plug-in declares. The texts are copied, with null becoming an empty string, so
// the plug-in may drop its own once the call returns.
PF_Err HostRegister2(void* host_ptr, const unsigned char* name, const unsigned char* match_name,
                     const unsigned char* category, const unsigned char* entry_point_name,
                     std::int32_t kind, std::int32_t api_major, std::int32_t api_minor,
                     std::int32_t reserved, const unsigned char* support_url) {
    Host* host = static_cast<Host*>(host_ptr);
    if (host == nullptr) return kHostError;
    try {
        Registration& r = host->registration;
        r.called = true;
        r.name = TextOf(name);
        r.matchName = TextOf(match_name);
        r.category = TextOf(category);
        r.entryPoint = TextOf(entry_point_name);
        r.kind = static_cast<std::uint32_t>(kind);
        r.apiMajor = api_major;
        r.apiMinor = api_minor;
        r.reserved = reserved;
        r.callbackVersion = 2;
        r.supportUrl = TextOf(support_url);
    } catch (const std::bad_alloc&) {
        return PF_Err_OUT_OF_MEMORY;
    }
    return PF_Err_NONE;
}

PF_Err HostRegister(void* host_ptr, const unsigned char* name, const unsigned char* match_name,
                    const unsigned char* category, const unsigned char* entry_point_name,
                    std::int32_t kind, std::int32_t api_major, std::int32_t api_minor,
                    std::int32_t reserved) {
    // The older callback has no support URL; it passes null, which is stored as empty text.
    // Success proves that host_ptr was not null, so the version can be corrected from 2 to 1
    // below.
    const PF_Err err = HostRegister2(host_ptr, name, match_name, category, entry_point_name, kind,
                                     api_major, api_minor, reserved, nullptr);
    if (err == PF_Err_NONE) static_cast<Host*>(host_ptr)->registration.callbackVersion = 1;
    return err;
}

// size at a preview's downsample factor num / den, back at full resolution
// (rounded to nearest; a factor that is not positive counts as 1).
std::int32_t FullResolution(std::int32_t size, const PF_RationalScale& factor) {
    if (size <= 0) return 0;
    if (factor.num <= 0 || factor.den == 0) return size;
    // Adds half the divisor before dividing, with both sides doubled to stay in whole numbers. A
    // size of 101 at 2 / 3 gives (101 * 3 * 2 + 2) / 4 = 152, from 151.5.
    const std::int64_t full = (static_cast<std::int64_t>(size) * factor.den * 2 + factor.num) /
                              (std::int64_t{factor.num} * 2);
    // A large size can leave the 32-bit range: 2000000000 at 1 / 2 would be 4000000000 and is held
    // at 2147483647.
    return full > std::numeric_limits<std::int32_t>::max()
               ? std::numeric_limits<std::int32_t>::max()
               : static_cast<std::int32_t>(full);
}

// in_data's width and height for a render: the layer's full-resolution size
// (see RenderJob::layerWidth), from the frame of size width x height when
// the job does not give it.
void SetLayerSize(PF_InData& in, const RenderJob& job, std::int32_t width, std::int32_t height) {
    // Both sizes must be given; with only one of them set, width and height are both derived from
    // the frame.
    if (job.layerWidth > 0 && job.layerHeight > 0) {
        in.width = job.layerWidth;
        in.height = job.layerHeight;
        return;
    }
    in.width = FullResolution(width, job.downsampleX);
    in.height = FullResolution(height, job.downsampleY);
}

// The input record of a call, with every callback pointing at this host.
PF_InData MakeInData(CallContext& ctx, std::int32_t currentTime, std::int32_t timeStep,
                     std::uint32_t timeScale) {
    // The returned record points into ctx, so ctx must not move and must outlive every command
    // that uses the record.
    ctx.basic = SPBasicSuite{HostAcquireSuite, HostReleaseSuite,    HostIsEqual,  HostAllocateBlock,
                             HostFreeBlock,    HostReallocateBlock, HostUndefined};
    ctx.utils.ansi.sprintf = HostSprintf;
    PF_InData in{};
    in.effect_ref = &ctx;
    in.current_time = currentTime;
    in.time_step = timeStep;
    in.time_scale = timeScale;
    in.downsample_x = PF_RationalScale{1, 1};
    in.downsample_y = PF_RationalScale{1, 1};
    in.pixel_aspect_ratio = PF_RationalScale{1, 1};
    if (ctx.job != nullptr) {
        in.downsample_x = ctx.job->downsampleX;
        in.downsample_y = ctx.job->downsampleY;
    }
    in.pica_basicP = ctx.host->faults.noBasicSuite ? nullptr : &ctx.basic;
    // A plain pointer for the plug-in to use; the host's shared pointer keeps the ownership.
    in.global_data = ctx.host->globalData.get();
    in.inter.add_param = HostAddParam;
    in.inter.checkout_param = HostCheckoutParam;
    in.inter.checkin_param = HostCheckinParam;
    in.utils = &ctx.utils;
    return in;
}

}  // namespace

// ---------------------------------------------------------------- setup

Host MakeHost(PluginLibrary plugin) {
    Host host;
    host.plugin = std::move(plugin);
    // Parameter 0 stands for the input layer, which the plug-in does not add itself. SendCommand
    // and RenderLegacy rely on this entry being there.
    ParamRecord layer;
    layer.def.param_type = PF_Param_LAYER;
    host.params.push_back(std::move(layer));
    return host;
}

// Clears the old registration first, so that after a failed call r.called tells whether this
// attempt reached the callback. The second entry function is preferred when the plug-in has one.
HostResult RegisterPlugin(Host& host) {
    host.registration = Registration{};
    static constexpr const char* kHostName = "Vantrel host side";
    static constexpr const char* kHostVersion = "1";
    if (host.plugin.dataEntry2 != nullptr) {
        return {host.plugin.dataEntry2(&host, HostRegister2, nullptr, kHostName, kHostVersion), {}};
    }
    if (host.plugin.dataEntry == nullptr) return {kHostError, "no PluginDataEntryFunction"};
    return {host.plugin.dataEntry(&host, HostRegister, nullptr, kHostName, kHostVersion), {}};
}

// Sends a command that is not a render. A fresh context with setupHost set lets HostAddParam write
// into the host, while the missing job makes the render callbacks refuse. Results are taken from
// the output record only when the command succeeded.
HostResult SendCommand(Host& host, PF_Cmd cmd) {
    if (host.plugin.effectMain == nullptr) return {kHostError, "no EffectMain"};
    // The host owns the global data's lifetime: Global Setdown goes to the
    // plug-in once, when this host lets its global data go (the last copy
    // of the host included), and never with data the plug-in already freed.
    if (cmd == PF_Cmd_GLOBAL_SETDOWN) {
        // Gives up this host's share of the data. If another copy of the host still holds it, the
        // plug-in hears nothing yet; its answer to the setdown is not passed on in either case.
        host.globalData.reset();
        return {PF_Err_NONE, ""};
    }
    if (cmd == PF_Cmd_PARAMS_SETUP) {
        // Entry 0, the input layer, is kept. The call count restarts with the set, so
        // refuseAddParamCall refers to calls within this setup.
        host.params.resize(1);  // a new parameter set replaces the old one
        host.addParamCalls = 0;
        host.numParams = 0;
    }
    CallContext ctx;
    ctx.host = &host;
    ctx.setupHost = &host;
    PF_InData in = MakeInData(ctx, 0, 1, 1);
    PF_OutData out{};
    PF_Err err;
    {
        CurrentCall current(&ctx);
        err = host.plugin.effectMain(cmd, &in, &out, nullptr, nullptr, nullptr);
    }
    // After a failed setup the host keeps the version, flags and global data it had before.
    if (err == PF_Err_NONE && cmd == PF_Cmd_GLOBAL_SETUP) {
        host.version = out.my_version;
        host.outFlags = out.out_flags;
        host.outFlags2 = out.out_flags2;
        // The plug-in's global data goes back to it with every command, and
        // to Global Setdown when the last copy of this host goes.
        host.globalData.reset();
        if (out.global_data != nullptr) {
            const PluginLibrary plugin = host.plugin;  // keeps the library loaded until then
            host.globalData = std::shared_ptr<void>(out.global_data, [plugin](void* data) {
                // Zeroed except for the data: there is no effect_ref and there are no callbacks,
                // since by now the host that made the data may be gone.
                PF_InData setdownIn{};
                setdownIn.global_data = data;
                PF_OutData setdownOut{};
                plugin.effectMain(PF_Cmd_GLOBAL_SETDOWN, &setdownIn, &setdownOut, nullptr, nullptr,
                                  nullptr);
            });
        }
    }
    // The number the plug-in states, which may differ from the entries it added; RenderLegacy
    // makes room for the larger of the two.
    if (err == PF_Err_NONE && cmd == PF_Cmd_PARAMS_SETUP) host.numParams = out.num_params;
    return {err, MessageOf(out)};
}

// The order is fixed: register, global setup, parameter setup. The first failure ends the
// sequence, and its code and message are what the caller gets.
HostResult StartPlugin(Host& host) {
    HostResult r = RegisterPlugin(host);
    if (r.ok()) r = SendCommand(host, PF_Cmd_GLOBAL_SETUP);
    if (r.ok()) r = SendCommand(host, PF_Cmd_PARAMS_SETUP);
    return r;
}

HostResult LoadAndStart(const std::string& path, Host& host) {
    PluginLibrary plugin;
    HostResult r = LoadPlugin(path, plugin);
    if (!r.ok()) return r;
    // The caller's host is replaced only after the library has loaded. If a later step fails, host
    // holds the new plug-in, set up as far as it came.
    host = MakeHost(std::move(plugin));
    return StartPlugin(host);
}

// ---------------------------------------------------------------- parameter values

std::int32_t FindParam(const Host& host, std::string_view name, int occurrence) {
    // Starts after the input layer and returns -1 when nothing matches.
    for (std::size_t i = 1; i < host.params.size(); ++i) {
        const PF_ParamDef& d = host.params[i].def;
        // occurrence counts from 0 and goes down only on a name match, as the second test is
        // skipped otherwise. With the names A, B, A at 1 to 3, occurrence 1 of A returns 3.
        if (std::string_view(d.name) == name && occurrence-- == 0) {
            return static_cast<std::int32_t>(i);
        }
    }
    return -1;
}

namespace {

// Limits before rounding, so the result fits 32 bits even where long has no more than that. Halves
// round away from zero: 2.5 gives 3 and -2.5 gives -3.
std::int32_t ClampedInt(double v, double lo, double hi) {
    const double c = v > lo ? (v < hi ? v : hi) : lo;  // NaN lands on lo
    return static_cast<std::int32_t>(std::lround(c));
}

}  // namespace

// Changes the stored value that later checkouts copy. Returns false for the input layer, an index
// out of range and types without a single number, such as colors. The value is not held to the
// limits the parameter itself declares.
bool SetParamValue(Host& host, std::int32_t index, double value) {
    if (index <= 0 || static_cast<std::size_t>(index) >= host.params.size()) return false;
    PF_ParamDef& d = host.params[static_cast<std::size_t>(index)].def;
    switch (d.param_type) {
        case PF_Param_POPUP:
            d.u.pd.value = ClampedInt(value, -2147483647.0, 2147483647.0);
            return true;
        case PF_Param_SLIDER:
            d.u.sd.value = ClampedInt(value, -2147483647.0, 2147483647.0);
            return true;
        case PF_Param_FLOAT_SLIDER:
            d.u.fs_d.value = value;
            return true;
        case PF_Param_CHECKBOX:
            d.u.bd.value = value != 0.0 ? 1 : 0;
            return true;
        case PF_Param_ANGLE:
            // Angles are stored as fixed-point degrees with 16 fraction bits: 45.5 becomes 45.5 *
            // 65536 = 2981888. The limit is therefore reached just below 32768 degrees.
            d.u.ad.value = ClampedInt(value * 65536.0, -2147483647.0, 2147483647.0);
            return true;
        default:
            return false;
    }
}

bool SetColorValue(Host& host, std::int32_t index, std::uint8_t red, std::uint8_t green,
                   std::uint8_t blue) {
    if (index <= 0 || static_cast<std::size_t>(index) >= host.params.size()) return false;
    PF_ParamDef& d = host.params[static_cast<std::size_t>(index)].def;
    if (d.param_type != PF_Param_COLOR) return false;
    // Alpha comes first in the pixel and is set to fully opaque.
    d.u.cd.value = PF_Pixel{255, red, green, blue};
    return true;
}

// ---------------------------------------------------------------- rendering

bool LayersBalanced(const RenderCounters& counts) {
    if (counts.otherCheckins != 0) return false;
    // The current frame is checked in once whether or not its pixels came.
    if (counts.pixelCheckins[0] != 1 || counts.pixelCheckouts[0] > 1) return false;
    // For the other per-id slots the counts must match exactly: a checkout without a check-in
    // fails, and so does a check-in for an id whose pixels did not come.
    for (std::size_t id = 1; id < counts.pixelCheckins.size(); ++id) {
        if (counts.pixelCheckins[id] != counts.pixelCheckouts[id]) return false;
    }
    // History frames and layer parameters are compared as totals, not id by id.
    return counts.historyPixelCheckins == counts.historyPixelCheckouts &&
           counts.layerParamPixelCheckins == counts.layerParamPixelCheckouts;
}

namespace {

// Must run last, because it copies the counters as they stand. The overall code and message come
// from the pre-render if that failed, otherwise from the render; a legacy render leaves preRender
// at its default and so reports the render.
void FinishOutcome(RenderOutcome& out, const CallContext& ctx) {
    out.requests.assign(ctx.requests.begin(),
                        ctx.requests.begin() + static_cast<std::ptrdiff_t>(ctx.requestCount));
    out.counts = ctx.counts;
    if (!out.preRender.ok()) {
        out.code = out.preRender.code;
        out.message = out.preRender.message;
    } else {
        out.code = out.render.code;
        out.message = out.render.message;
    }
}

// A plug-in without an entry point renders nothing; the outcome says so.
bool NoEntryPoint(const Host& host, RenderOutcome& out) {
    if (host.plugin.effectMain != nullptr) return false;
    out.preRender = {kHostError, "no EffectMain"};
    out.code = kHostError;
    return true;
}

}  // namespace

// Runs the pre-render and then the smart render with one context and one input record, so that the
// layers requested in the first command can be found by id in the second. The host is not changed;
// counters and requests go into the outcome.
RenderOutcome RenderFrame(const Host& host, const RenderJob& job) {
    RenderOutcome out;
    if (NoEntryPoint(host, out)) return out;
    CallContext ctx;
    ctx.host = &host;
    ctx.job = &job;
    ctx.requests.reserve(16);  // the usual checkouts, so callbacks do not allocate
    PF_InData in = MakeInData(ctx, job.currentTime, job.timeStep, job.timeScale);

    PF_PreRenderInput preInput{};
    preInput.output_request.rect = job.requestRect;
    if (IsEmptyRect(preInput.output_request.rect) && job.frames) {
        if (const PF_EffectWorld* current = job.frames(job.currentTime)) {
            preInput.output_request.rect = PF_LRect{0, 0, current->width, current->height};
        }
    }
    // Uses the request rectangle as settled above, so this has to come after the fallback to the
    // current frame's size.
    SetLayerSize(in, job, preInput.output_request.rect.right - preInput.output_request.rect.left,
                 preInput.output_request.rect.bottom - preInput.output_request.rect.top);
    preInput.bitdepth = FormatBitDepth(job.format);
    PF_PreRenderOutput preOutput{};
    // The plug-in finds the job's proposal in its output record. Where it writes nothing, the
    // proposal becomes the result and sizes the output below.
    preOutput.result_rect = job.proposedResultRect;
    preOutput.max_result_rect = job.proposedMaxResultRect;
    PF_PreRenderCallbacks preCallbacks{HostCheckoutLayer, HostGuidMixIn};
    PF_PreRenderExtra preExtra{&preInput, &preOutput, &preCallbacks};
    PF_OutData preOut{};
    if (job.beforeCommand) job.beforeCommand(PF_Cmd_SMART_PRE_RENDER);
    {
        CurrentCall current(&ctx);
        out.preRender.code = host.plugin.effectMain(PF_Cmd_SMART_PRE_RENDER, &in, &preOut, nullptr,
                                                    nullptr, &preExtra);
    }
    if (job.afterCommand) job.afterCommand(PF_Cmd_SMART_PRE_RENDER);
    out.preRender.message = MessageOf(preOut);
    out.resultRect = preOutput.result_rect;
    out.maxResultRect = preOutput.max_result_rect;

    // A failed pre-render skips the render but not the clean-up after it, since the plug-in may
    // have handed over data before failing.
    if (out.preRender.ok()) {
        // A world given by the job is used as it is, whatever its size.
        if (job.output != nullptr) {
            ctx.output = job.output;
        } else {
            const PF_LRect& r = preOutput.result_rect;
            // Only the size of the result rectangle counts here: 10, 0, 110, 50 makes a world of
            // 100 x 50. An inverted rectangle gives 0 rather than a negative size.
            out.output = MakeWorld(r.right > r.left ? r.right - r.left : 0,
                                   r.bottom > r.top ? r.bottom - r.top : 0, job.format);
            ctx.output = &out.output.world;
        }
        PF_SmartRenderInput renderInput{};
        renderInput.output_request = preInput.output_request;
        renderInput.bitdepth = preInput.bitdepth;
        renderInput.pre_render_data = preOutput.pre_render_data;
        PF_SmartRenderCallbacks renderCallbacks{HostCheckoutLayerPixels, HostCheckinLayerPixels,
                                                HostCheckoutOutput};
        PF_SmartRenderExtra renderExtra{&renderInput, &renderCallbacks};
        PF_OutData renderOut{};
        // The number of requests is final now. The vector is not resized during the render, so the
        // pointers handed to the plug-in stay valid until the command ends.
        ctx.handedWorlds.assign(ctx.requestCount, PF_EffectWorld{});
        ctx.handed.assign(ctx.requestCount, 0);
        if (job.beforeCommand) job.beforeCommand(PF_Cmd_SMART_RENDER);
        {
            CurrentCall current(&ctx);
            out.render.code = host.plugin.effectMain(PF_Cmd_SMART_RENDER, &in, &renderOut, nullptr,
                                                     nullptr, &renderExtra);
        }
        if (job.afterCommand) job.afterCommand(PF_Cmd_SMART_RENDER);
        // Says that the command was sent, not that it succeeded; the code is in out.render.
        out.rendered = true;
        out.render.message = MessageOf(renderOut);
        out.outFlags = renderOut.out_flags;
    }

    // The host owns the pre-render data once handed over, whatever happened.
    if (preOutput.delete_pre_render_data_func != nullptr) {
        // Comes after the render, which still reads this data, and before FinishOutcome, so that
        // the deletion is in the copied counters.
        preOutput.delete_pre_render_data_func(preOutput.pre_render_data);
        ++ctx.counts.preRenderDeletes;
    }
    FinishOutcome(out, ctx);
    return out;
}

// The older path: one command, no pre-render. The plug-in gets its parameters as an array, with
// the input as entry 0, and writes straight into output.
RenderOutcome RenderLegacy(const Host& host, const RenderJob& job, const PF_EffectWorld& input,
                           PF_EffectWorld& output) {
    RenderOutcome out;
    if (NoEntryPoint(host, out)) return out;
    CallContext ctx;
    ctx.host = &host;
    ctx.job = &job;
    ctx.requests.reserve(16);  // the usual checkouts, so callbacks do not allocate
    ctx.output = &output;
    PF_InData in = MakeInData(ctx, job.currentTime, job.timeStep, job.timeScale);
    SetLayerSize(in, job, input.width, input.height);

    // The host's own parameter array: one entry per declared parameter.
    const std::size_t count =
        std::max(host.params.size(), static_cast<std::size_t>(std::max(host.numParams, 0)));
    // Sized once and not changed afterwards, as entries points into it.
    std::vector<PF_ParamDef> defs(count);
    std::vector<PF_ParamDef*> entries(count, nullptr);
    for (std::size_t i = 0; i < host.params.size(); ++i) {
        defs[i] = host.params[i].def;
        // The values for the current time go into this copy, so the host itself stays unchanged.
        // The input layer is skipped; it is filled in after the loop.
        if (i > 0 && host.paramAtTime) {
            host.paramAtTime(static_cast<std::int32_t>(i), job.currentTime, defs[i]);
        }
        if (i > 0 && defs[i].param_type == PF_Param_LAYER) {
            const PF_EffectWorld* layer =
                job.layers ? job.layers(static_cast<std::int32_t>(i), job.currentTime) : nullptr;
            // Assigning the world overwrites the whole layer record, dephault included, so the
            // declared value is saved and put back. A layer without a frame becomes an empty
            // world.
            const std::int32_t dephault = defs[i].u.ld.dephault;
            defs[i].u.ld = layer != nullptr ? *layer : PF_EffectWorld{};
            defs[i].u.ld.dephault = dephault;
        }
        // Entries past the recorded parameters, when numParams is larger, stay null.
        entries[i] = &defs[i];
    }
    // Done after the loop, which would otherwise replace the input with the stored entry. It needs
    // at least one entry, which the layer added by MakeHost provides.
    defs[0].param_type = PF_Param_LAYER;
    defs[0].u.ld = input;

    PF_OutData renderOut{};
    if (job.beforeCommand) job.beforeCommand(PF_Cmd_RENDER);
    {
        CurrentCall current(&ctx);
        out.render.code = host.plugin.effectMain(PF_Cmd_RENDER, &in, &renderOut, entries.data(),
                                                 &output, nullptr);
    }
    if (job.afterCommand) job.afterCommand(PF_Cmd_RENDER);
    out.rendered = true;
    out.render.message = MessageOf(renderOut);
    out.outFlags = renderOut.out_flags;
    FinishOutcome(out, ctx);
    return out;
}

}  // namespace vantrel::hostside
