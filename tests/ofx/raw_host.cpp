/*
 * Runs an OpenFX plug-in binary inside a small in-memory host, so that tests can drive it action
 * by action. The calls go in the order Load, LoadAndDescribe, DescribeInContext, CreateInstance
 * and Render, because each step uses what the one before it left. During those actions the plug-in
 * calls back through the suite tables handed out by FetchSuite, whose functions work on the same
 * Effect, Clip, Param and PropSet objects, with object addresses as the handles. The suite
 * functions get no host argument, so the message log, the fetch log and the suite switches are
 * globals that the latest RawHost sets; hosts should therefore not overlap.
 */
#include "tests/ofx/raw_host.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace vantrel::test::ofxhost {

namespace {

// Guards the appends in Message, since a plug-in may report from more than one thread.
std::mutex gMessagesLock;
// Points at the current host's messages_. It is null when no host exists, and Message then drops
// its text.
std::vector<std::string>* gMessages = nullptr;

PropSet* P(OfxPropertySetHandle h) {
    return reinterpret_cast<PropSet*>(h);
}
// An object of a derived type must be converted to PropSet* before it becomes a handle, because P
// casts straight back to PropSet. Passing it through this parameter does that.
OfxPropertySetHandle H(PropSet* p) {
    return reinterpret_cast<OfxPropertySetHandle>(p);
}

// ---------------------------------------------------------------- property suite

Prop* Find(OfxPropertySetHandle h, const char* name) {
    // Looks up without creating, unlike the setters, whose operator[] adds a missing property. The
    // getters can therefore tell an unknown name from an empty value.
    if (h == nullptr || name == nullptr) return nullptr;
    auto it = P(h)->props.find(name);
    return it == P(h)->props.end() ? nullptr : &it->second;
}

// Grows the array to reach the index and fills the gap with default values: writing index 2 of an
// empty array leaves three elements, the first two zero, null or empty.
template <typename T>
void SetAt(std::vector<T>& v, int index, T value) {
    if (index >= static_cast<int>(v.size())) v.resize(static_cast<std::size_t>(index) + 1);
    v[static_cast<std::size_t>(index)] = value;
}

// A Prop has a separate array for each value type, so setting a pointer leaves strings or numbers
// under the same name alone. A negative index is reported with the same status as a null handle.
OfxStatus SetPointer(OfxPropertySetHandle h, const char* n, int i, void* v) {
    if (h == nullptr || i < 0) return kOfxStatErrBadHandle;
    SetAt(P(h)->props[n].p, i, v);
    return kOfxStatOK;
}
OfxStatus SetString(OfxPropertySetHandle h, const char* n, int i, const char* v) {
    // The null test matters because building a std::string from a null pointer is undefined.
    if (h == nullptr || i < 0 || v == nullptr) return kOfxStatErrBadHandle;
    SetAt(P(h)->props[n].s, i, std::string(v));
    return kOfxStatOK;
}
OfxStatus SetDouble(OfxPropertySetHandle h, const char* n, int i, double v) {
    if (h == nullptr || i < 0) return kOfxStatErrBadHandle;
    SetAt(P(h)->props[n].d, i, v);
    return kOfxStatOK;
}
OfxStatus SetInt(OfxPropertySetHandle h, const char* n, int i, int v) {
    if (h == nullptr || i < 0) return kOfxStatErrBadHandle;
    SetAt(P(h)->props[n].i, i, v);
    return kOfxStatOK;
}
// Writes element by element, so values past index c - 1 from an earlier, longer call stay in
// place.
OfxStatus SetPointerN(OfxPropertySetHandle h, const char* n, int c, void* const* v) {
    for (int i = 0; i < c; ++i) SetPointer(h, n, i, v[i]);
    return kOfxStatOK;
}
OfxStatus SetStringN(OfxPropertySetHandle h, const char* n, int c, const char* const* v) {
    for (int i = 0; i < c; ++i) SetString(h, n, i, v[i]);
    return kOfxStatOK;
}
// assign replaces the whole array, so the dimension follows the latest call: four values followed
// by two leave two.
OfxStatus SetDoubleN(OfxPropertySetHandle h, const char* n, int c, const double* v) {
    if (h == nullptr) return kOfxStatErrBadHandle;
    P(h)->props[n].d.assign(v, v + c);
    return kOfxStatOK;
}
OfxStatus SetIntN(OfxPropertySetHandle h, const char* n, int c, const int* v) {
    if (h == nullptr) return kOfxStatErrBadHandle;
    P(h)->props[n].i.assign(v, v + c);
    return kOfxStatOK;
}
OfxStatus GetPointer(OfxPropertySetHandle h, const char* n, int i, void** v) {
    Prop* p = Find(h, n);
    if (p == nullptr) return kOfxStatErrUnknown;
    // A property that exists but holds no value of the requested type ends up here: asking for a
    // pointer from a string property gives kOfxStatErrBadIndex, not kOfxStatErrUnknown.
    if (i < 0 || i >= static_cast<int>(p->p.size())) return kOfxStatErrBadIndex;
    *v = p->p[static_cast<std::size_t>(i)];
    return kOfxStatOK;
}
// The plug-in gets a pointer into the host's own string, not a copy. It stays good only until that
// property is changed or its set is destroyed.
OfxStatus GetString(OfxPropertySetHandle h, const char* n, int i, char** v) {
    Prop* p = Find(h, n);
    if (p == nullptr) return kOfxStatErrUnknown;
    if (i < 0 || i >= static_cast<int>(p->s.size())) return kOfxStatErrBadIndex;
    *v = p->s[static_cast<std::size_t>(i)].data();
    return kOfxStatOK;
}
OfxStatus GetDouble(OfxPropertySetHandle h, const char* n, int i, double* v) {
    Prop* p = Find(h, n);
    if (p == nullptr) return kOfxStatErrUnknown;
    if (i < 0 || i >= static_cast<int>(p->d.size())) return kOfxStatErrBadIndex;
    *v = p->d[static_cast<std::size_t>(i)];
    return kOfxStatOK;
}
OfxStatus GetInt(OfxPropertySetHandle h, const char* n, int i, int* v) {
    Prop* p = Find(h, n);
    if (p == nullptr) return kOfxStatErrUnknown;
    if (i < 0 || i >= static_cast<int>(p->i.size())) return kOfxStatErrBadIndex;
    *v = p->i[static_cast<std::size_t>(i)];
    return kOfxStatOK;
}
OfxStatus GetPointerN(OfxPropertySetHandle h, const char* n, int c, void** v) {
    for (int i = 0; i < c; ++i) {
        // kOfxStatOK is zero, so any other status ends the loop. Elements before the failing one
        // have already been written.
        if (OfxStatus st = GetPointer(h, n, i, v + i)) return st;
    }
    return kOfxStatOK;
}
OfxStatus GetStringN(OfxPropertySetHandle h, const char* n, int c, char** v) {
    for (int i = 0; i < c; ++i) {
        if (OfxStatus st = GetString(h, n, i, v + i)) return st;
    }
    return kOfxStatOK;
}
OfxStatus GetDoubleN(OfxPropertySetHandle h, const char* n, int c, double* v) {
    for (int i = 0; i < c; ++i) {
        if (OfxStatus st = GetDouble(h, n, i, v + i)) return st;
    }
    return kOfxStatOK;
}
OfxStatus GetIntN(OfxPropertySetHandle h, const char* n, int c, int* v) {
    for (int i = 0; i < c; ++i) {
        if (OfxStatus st = GetInt(h, n, i, v + i)) return st;
    }
    return kOfxStatOK;
}
// Empties the values but keeps the name, so Dimension afterwards answers 0 with kOfxStatOK and not
// kOfxStatErrUnknown.
OfxStatus Reset(OfxPropertySetHandle h, const char* n) {
    Prop* p = Find(h, n);
    if (p == nullptr) return kOfxStatErrUnknown;
    *p = Prop{};
    return kOfxStatOK;
}
// Adds up the four typed arrays. The sum is the property's dimension as long as only one type is
// used under the name: four ints give 4 + 0 + 0 + 0.
OfxStatus Dimension(OfxPropertySetHandle h, const char* n, int* c) {
    Prop* p = Find(h, n);
    if (p == nullptr) return kOfxStatErrUnknown;
    *c = static_cast<int>(p->s.size() + p->i.size() + p->d.size() + p->p.size());
    return kOfxStatOK;
}

// The initialisers are matched by position, so they must keep the order of the members in the
// OpenFX struct.
const OfxPropertySuiteV1 kPropertySuite = {
    SetPointer,  SetString,  SetDouble,  SetInt,    SetPointerN, SetStringN,
    SetDoubleN,  SetIntN,    GetPointer, GetString, GetDouble,   GetInt,
    GetPointerN, GetStringN, GetDoubleN, GetIntN,   Reset,       Dimension};

// ---------------------------------------------------------------- image effect suite

Effect* E(OfxImageEffectHandle h) {
    return reinterpret_cast<Effect*>(h);
}

// The property set handed out for one fetched image. It derives from PropSet so that the property
// suite can read it, and keep holds the pixels alive until ClipReleaseImage deletes the object.
struct ImageProps : PropSet {
    std::shared_ptr<HostImage> keep;
};

OfxStatus GetPropertySet(OfxImageEffectHandle h, OfxPropertySetHandle* out) {
    if (h == nullptr) return kOfxStatErrBadHandle;
    *out = H(&E(h)->props);
    return kOfxStatOK;
}
// An effect doubles as its own parameter set: the same address is handed out, and the parameter
// suite casts it back to Effect.
OfxStatus GetParamSet(OfxImageEffectHandle h, OfxParamSetHandle* out) {
    if (h == nullptr) return kOfxStatErrBadHandle;
    *out = reinterpret_cast<OfxParamSetHandle>(h);
    return kOfxStatOK;
}
OfxStatus ClipDefine(OfxImageEffectHandle h, const char* name, OfxPropertySetHandle* out) {
    if (h == nullptr) return kOfxStatErrBadHandle;
    // operator[] creates the clip on first use; defining the same name again returns the existing
    // clip.
    Clip& c = E(h)->clips[name];
    SetString(H(&c.props), kOfxPropName, 0, name);
    if (out != nullptr) *out = H(&c.props);
    return kOfxStatOK;
}
OfxStatus ClipGetHandle(OfxImageEffectHandle h, const char* name, OfxImageClipHandle* out,
                        OfxPropertySetHandle* props) {
    if (h == nullptr) return kOfxStatErrBadHandle;
    // Uses find so that asking for a clip that was not defined in this context reports an error
    // and does not add one.
    auto it = E(h)->clips.find(name);
    if (it == E(h)->clips.end()) return kOfxStatErrUnknown;
    *out = reinterpret_cast<OfxImageClipHandle>(&it->second);
    if (props != nullptr) *props = H(&it->second.props);
    return kOfxStatOK;
}
OfxStatus ClipGetPropertySet(OfxImageClipHandle c, OfxPropertySetHandle* out) {
    if (c == nullptr) return kOfxStatErrBadHandle;
    *out = H(&reinterpret_cast<Clip*>(c)->props);
    return kOfxStatOK;
}
// The region argument is ignored, and the whole image is returned. On success the caller owns one
// property set for each call and must give it back through ClipReleaseImage.
OfxStatus ClipGetImage(OfxImageClipHandle ch, OfxTime time, const OfxRectD*,
                       OfxPropertySetHandle* out) {
    if (ch == nullptr) return kOfxStatErrBadHandle;
    Clip* c = reinterpret_cast<Clip*>(ch);
    // A clip with an output buffer returns that; otherwise its frame callback is asked for the
    // time. A clip with neither yields null and fails below.
    std::shared_ptr<HostImage> image =
        c->output ? c->output : (c->frames ? c->frames(time) : nullptr);
    // Each time gets its own copy of the output, made on the first request, so renders at
    // different times do not write to one buffer. Asking again for the same time returns the same
    // copy. The lock is shared by all clips and covers both the lookup and the insertion.
    if (c->output && c->outputPerTime) {
        static std::mutex outputsLock;
        std::lock_guard<std::mutex> lock(outputsLock);
        std::shared_ptr<HostImage>& mine = c->outputs[time];
        if (!mine) mine = std::make_shared<HostImage>(*c->output);
        image = mine;
    }
    if (!image) return kOfxStatFailed;
    // Owned here until it is handed out, and no exception crosses back into
    // the plug-in: a host's allocations fail as a status too.
    try {
        auto owned = std::make_unique<ImageProps>();
        owned->keep = image;
        OfxPropertySetHandle p = H(owned.get());
        SetString(p, kOfxPropType, 0, kOfxTypeImage);
        // The data pointer and the row bytes belong together: with negative rows Data() points at
        // the last row in memory, and stepping by RowBytes() walks back from there.
        SetPointer(p, kOfxImagePropData, 0, image->Data());
        SetInt(p, kOfxImagePropRowBytes, 0, image->RowBytes());
        // Bounds are x1, y1, x2, y2 with the upper ends exclusive, so a 96 by 64 image at the
        // origin gives 0, 0, 96, 64.
        const int bounds[4] = {image->x1, image->y1, image->x1 + image->width,
                               image->y1 + image->height};
        SetIntN(p, kOfxImagePropBounds, 4, bounds);
        SetIntN(p, kOfxImagePropRegionOfDefinition, 4, bounds);
        SetString(p, kOfxImageEffectPropPixelDepth, 0, image->depth.c_str());
        SetString(p, kOfxImageEffectPropComponents, 0,
                  image->channels == 4 ? kOfxImageComponentRGBA : kOfxImageComponentRGB);
        SetString(p, kOfxImageEffectPropPreMultiplication, 0, kOfxImageUnPreMultiplied);
        SetDouble(p, kOfxImagePropPixelAspectRatio, 0, 1.0);
        SetString(p, kOfxImagePropField, 0, kOfxImageFieldNone);
        *out = H(owned.release());
        return kOfxStatOK;
    } catch (const std::bad_alloc&) {
        return kOfxStatErrMemory;
    }
}
OfxStatus ClipReleaseImage(OfxPropertySetHandle image) {
    // The object was allocated as ImageProps, so it is cast back before the delete; that also
    // drops its reference to the pixels.
    delete static_cast<ImageProps*>(P(image));
    return kOfxStatOK;
}
OfxStatus ClipGetRoD(OfxImageClipHandle ch, OfxTime, OfxRectD* out) {
    if (ch == nullptr) return kOfxStatErrBadHandle;
    Clip* c = reinterpret_cast<Clip*>(ch);
    // Values of testRoD that cannot be read stay zero. CreateInstance fills this property with the
    // instance's full size, and the time is ignored.
    double v[4] = {0, 0, 0, 0};
    GetDoubleN(H(&c->props), "testRoD", 4, v);
    *out = OfxRectD{v[0], v[1], v[2], v[3]};
    return kOfxStatOK;
}
// Zero tells the plug-in to carry on, so renders in this host are not cut short.
int Abort(OfxImageEffectHandle) {
    return 0;
}
// Host memory is not offered. Since allocation always fails, no valid memory handle exists, and
// the functions below refuse any they are given.
OfxStatus MemAlloc(OfxImageEffectHandle, size_t, OfxImageMemoryHandle*) {
    return kOfxStatErrMemory;
}
OfxStatus MemHandle(OfxImageMemoryHandle) {
    return kOfxStatErrBadHandle;
}
OfxStatus MemLock(OfxImageMemoryHandle, void**) {
    return kOfxStatErrBadHandle;
}

// MemHandle stands twice, for freeing and for unlocking, because both take only a handle and both
// fail here. The order is that of the OpenFX struct.
const OfxImageEffectSuiteV1 kImageEffectSuite = {
    GetPropertySet, GetParamSet,      ClipDefine, ClipGetHandle, ClipGetPropertySet,
    ClipGetImage,   ClipReleaseImage, ClipGetRoD, Abort,         MemAlloc,
    MemHandle,      MemLock,          MemHandle};

// ---------------------------------------------------------------- parameter suite

Param* Pm(OfxParamHandle h) {
    return reinterpret_cast<Param*>(h);
}

// The number of values a parameter has, and so the number of variable arguments ReadOut and
// WriteIn consume. It must match what a plug-in passes for the type: three for RGB, none for a
// group, page or push button, and one for types not named here.
int Dimensions(const std::string& type) {
    if (type == kOfxParamTypeRGB) return 3;
    if (type == kOfxParamTypeRGBA) return 4;
    if (type == kOfxParamTypeDouble2D) return 2;
    if (type == kOfxParamTypeGroup || type == kOfxParamTypePage ||
        type == kOfxParamTypePushButton) {
        return 0;
    }
    return 1;
}
// Chooses between int and double when the variable arguments are read. The wrong choice would take
// an argument as a type it does not have, which is undefined.
bool IntegerTyped(const std::string& type) {
    return type == kOfxParamTypeInteger || type == kOfxParamTypeChoice ||
           type == kOfxParamTypeBoolean;
}

OfxStatus ParamDefine(OfxParamSetHandle set, const char* type, const char* name,
                      OfxPropertySetHandle* out) {
    Effect* e = reinterpret_cast<Effect*>(set);
    if (e == nullptr) return kOfxStatErrBadHandle;
    // Tested before operator[] below creates the entry; afterwards every name would look like a
    // duplicate.
    if (e->params.count(name) != 0) e->duplicateParams.push_back(name);
    Param& p = e->params[name];
    p.type = type;
    SetString(H(&p.props), kOfxParamPropType, 0, type);
    SetString(H(&p.props), kOfxPropName, 0, name);
    // Records definitions, not distinct names, so a parameter defined twice is listed twice.
    e->paramOrder.push_back(name);
    if (out != nullptr) *out = H(&p.props);
    return kOfxStatOK;
}
OfxStatus ParamGetHandle(OfxParamSetHandle set, const char* name, OfxParamHandle* out,
                         OfxPropertySetHandle* props) {
    Effect* e = reinterpret_cast<Effect*>(set);
    auto it = e->params.find(name);
    // A name that was not defined gives an error status, and neither output is written.
    if (it == e->params.end()) return kOfxStatErrUnknown;
    *out = reinterpret_cast<OfxParamHandle>(&it->second);
    if (props != nullptr) *props = H(&it->second.props);
    return kOfxStatOK;
}
OfxStatus ParamSetGetPropertySet(OfxParamSetHandle set, OfxPropertySetHandle* out) {
    *out = H(&reinterpret_cast<Effect*>(set)->paramSetProps);
    return kOfxStatOK;
}
OfxStatus ParamGetPropertySet(OfxParamHandle h, OfxPropertySetHandle* out) {
    *out = H(&Pm(h)->props);
    return kOfxStatOK;
}
// Writes the stored values through the pointers in the argument list, one for each dimension.
// Components without a stored value read as zero, so an RGB parameter holding only 0.5 gives 0.5,
// 0, 0. All values are stored as double, and integer types are converted on the way out.
OfxStatus ReadOut(Param* p, va_list args) {
    const int n = Dimensions(p->type);
    for (int k = 0; k < n; ++k) {
        const double v =
            k < static_cast<int>(p->values.size()) ? p->values[static_cast<std::size_t>(k)] : 0.0;
        if (IntegerTyped(p->type)) {
            *va_arg(args, int*) = static_cast<int>(v);
        } else {
            *va_arg(args, double*) = v;
        }
    }
    return kOfxStatOK;
}
OfxStatus ParamGetValue(OfxParamHandle h, ...) {
    va_list args;
    va_start(args, h);
    const OfxStatus st = ReadOut(Pm(h), args);
    va_end(args);
    return st;
}
// Parameters have one value and no keyframes, so every time gives the same answer as
// ParamGetValue.
OfxStatus ParamGetValueAtTime(OfxParamHandle h, OfxTime time, ...) {
    va_list args;
    va_start(args, time);
    // The time is a named argument; the pointers follow it.
    const OfxStatus st = ReadOut(Pm(h), args);
    va_end(args);
    return st;
}
OfxStatus ParamGetDerivative(OfxParamHandle, OfxTime, ...) {
    return kOfxStatErrUnsupported;
}
OfxStatus ParamGetIntegral(OfxParamHandle, OfxTime, OfxTime, ...) {
    return kOfxStatErrUnsupported;
}
// The counterpart of ReadOut: arguments arrive by value, as int or double, and are stored as
// double, so an integer 7 is kept as 7.0. The resize also drops extra components from an earlier
// assignment.
OfxStatus WriteIn(Param* p, va_list args) {
    const int n = Dimensions(p->type);
    p->values.resize(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k) {
        p->values[static_cast<std::size_t>(k)] =
            IntegerTyped(p->type) ? va_arg(args, int) : va_arg(args, double);
    }
    return kOfxStatOK;
}
OfxStatus ParamSetValue(OfxParamHandle h, ...) {
    va_list args;
    va_start(args, h);
    const OfxStatus st = WriteIn(Pm(h), args);
    va_end(args);
    return st;
}
// Replaces the single stored value whatever the time, so the change shows at every time.
OfxStatus ParamSetValueAtTime(OfxParamHandle h, OfxTime time, ...) {
    va_list args;
    va_start(args, time);
    const OfxStatus st = WriteIn(Pm(h), args);
    va_end(args);
    return st;
}
// With no keys reported, a key has no valid index and no search can find one, which is why KeyTime
// and KeyIndex below fail.
OfxStatus NumKeys(OfxParamHandle, unsigned int* n) {
    *n = 0;
    return kOfxStatOK;
}
OfxStatus KeyTime(OfxParamHandle, unsigned int, OfxTime*) {
    return kOfxStatErrBadIndex;
}
OfxStatus KeyIndex(OfxParamHandle, OfxTime, int, int*) {
    return kOfxStatFailed;
}
// With no keyframes there is nothing to remove, so deleting succeeds without doing anything.
OfxStatus DeleteKey(OfxParamHandle, OfxTime) {
    return kOfxStatOK;
}
OfxStatus DeleteAllKeys(OfxParamHandle) {
    return kOfxStatOK;
}
OfxStatus Copy(OfxParamHandle, OfxParamHandle, OfxTime, const OfxRangeD*) {
    return kOfxStatErrUnsupported;
}
// Edit blocks have no effect: each value set inside one is stored at once.
OfxStatus EditBegin(OfxParamSetHandle, const char*) {
    return kOfxStatOK;
}
OfxStatus EditEnd(OfxParamSetHandle) {
    return kOfxStatOK;
}

// Matched by position, like the other suites. Several neighbours have the same signature, such as
// EditEnd's group of simple stubs, so the order should be checked against the OpenFX struct when
// it is changed.
const OfxParameterSuiteV1 kParameterSuite = {ParamDefine,
                                             ParamGetHandle,
                                             ParamSetGetPropertySet,
                                             ParamGetPropertySet,
                                             ParamGetValue,
                                             ParamGetValueAtTime,
                                             ParamGetDerivative,
                                             ParamGetIntegral,
                                             ParamSetValue,
                                             ParamSetValueAtTime,
                                             NumKeys,
                                             KeyTime,
                                             KeyIndex,
                                             DeleteKey,
                                             DeleteAllKeys,
                                             Copy,
                                             EditBegin,
                                             EditEnd};

// ---------------------------------------------------------------- message suite

OfxStatus Message(void*, const char* type, const char* id, const char* format, ...) {
    // vsnprintf cuts longer text to 1023 characters and the terminator.
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    std::lock_guard<std::mutex> lock(gMessagesLock);
    // Each entry is the type, the id and the formatted text, joined by single spaces.
    if (gMessages != nullptr) gMessages->push_back(std::string(type) + " " + id + " " + text);
    return kOfxStatOK;
}
const OfxMessageSuiteV1 kMessageSuite = {Message};

// The two switches let a test run the plug-in against a host that lacks a suite. The RawHost
// constructor sets them from its options, before the plug-in is loaded.
bool gOptionalSuites = true;
bool gParameterSuite = true;
std::vector<std::string>* gFetched = nullptr;

const void* FetchSuite(OfxPropertySetHandle, const char* name, int version) {
    const std::string n = name;
    // Logged before any decision, so requests that are refused appear in the list too.
    if (gFetched != nullptr) gFetched->push_back(n + " " + std::to_string(version));
    // Only version 1 of each suite exists here; any other version gets null, as an unknown name
    // does.
    if (version != 1) return nullptr;
    if (n == kOfxPropertySuite) return &kPropertySuite;
    if (n == kOfxImageEffectSuite) return &kImageEffectSuite;
    if (n == kOfxParameterSuite) return gParameterSuite ? &kParameterSuite : nullptr;
    if (n == kOfxMessageSuite && gOptionalSuites) return &kMessageSuite;
    return nullptr;
}

}  // namespace

// ---------------------------------------------------------------- images

int HostImage::BytesPerChannel() const {
    // Any depth that is neither byte nor short counts as four bytes, the size of a float sample.
    return depth == kOfxBitDepthByte ? 1 : depth == kOfxBitDepthShort ? 2 : 4;
}
// The distance from one row to the next, which is negative when rows run backwards in memory: 96
// RGBA byte pixels give 384 or -384.
int HostImage::RowBytes() const {
    const int row = width * channels * BytesPerChannel();
    return negativeRows ? -row : row;
}
std::uint8_t* HostImage::Data() {
    // The positive row size is needed here, since RowBytes() may be negative. For 96 by 64 RGBA
    // bytes with negative rows, the start is 384 * 63 = 24192, and row 63 then lands at offset 0.
    const std::size_t row = static_cast<std::size_t>(width * channels * BytesPerChannel());
    return negativeRows ? memory.data() + row * static_cast<std::size_t>(height - 1)
                        : memory.data();
}

// ---------------------------------------------------------------- the host

RawHost::RawHost(HostOptions options) : options_(options) {
    // Points the file's globals at this host before any plug-in code can run.
    gMessages = &messages_;
    gOptionalSuites = options.optionalSuites;
    gParameterSuite = options.parameterSuite;
    gFetched = &fetchedSuites;
    PropSet& h = hostProps_;
    SetString(H(&h), kOfxPropName, 0, "net.vantrel.rawhost");
    SetString(H(&h), kOfxPropLabel, 0, "Raw test host");
    // The host presents itself as API version 1.4.
    const int api[2] = {1, 4};
    SetIntN(H(&h), kOfxPropAPIVersion, 2, api);
    SetInt(H(&h), kOfxImageEffectPropTemporalClipAccess, 0, options.temporalAccess ? 1 : 0);
    SetInt(H(&h), kOfxImageEffectPropSupportsMultiResolution, 0, 1);
    SetInt(H(&h), kOfxImageEffectPropSupportsTiles, 0, 1);
    // In OpenFX, -1 means that the host sets no limit on the number of parameters.
    SetInt(H(&h), kOfxParamHostPropMaxParameters, 0, -1);
    const char* depths[3] = {kOfxBitDepthByte, kOfxBitDepthShort, kOfxBitDepthFloat};
    SetStringN(H(&h), kOfxImageEffectPropSupportedPixelDepths, 3, depths);
    // host_ keeps the address of a member, and the plug-in keeps the address of host_, so this
    // object must stay where it is while the plug-in is loaded.
    host_.host = H(&hostProps_);
    host_.fetchSuite = FetchSuite;
}

RawHost::~RawHost() {
    // As a host does when it closes: every live instance is destroyed
    // before the plug-in is unloaded.
    if (plugin_ != nullptr) {
        for (const std::unique_ptr<Effect>& e : instances_) {
            // Destroyed instances remain in the list, and the live flag keeps them from being
            // destroyed a second time.
            if (e->live) DestroyInstance(e.get());
        }
        // mainEntry is code inside the library, so the unload action has to come before the
        // library is closed.
        plugin_->mainEntry(kOfxActionUnload, nullptr, nullptr, nullptr);
    }
#if defined(_WIN32)
    if (library_ != nullptr) FreeLibrary(static_cast<HMODULE>(library_));
#else
    if (library_ != nullptr) dlclose(library_);
#endif
    // Cleared last, because the plug-in may still send messages or fetch suites during the actions
    // above.
    gMessages = nullptr;
    gFetched = nullptr;
}

// Returns an empty string on success and otherwise the first thing that failed. plugin_ stays
// usable for as long as library_ is open.
std::string RawHost::Load(const std::string& binaryPath) {
#if defined(_WIN32)
    library_ = LoadLibraryA(binaryPath.c_str());
    if (library_ == nullptr) return "LoadLibrary failed";
    const auto symbol = [this](const char* name) {
        return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library_), name));
    };
#else
    // RTLD_NOW makes unresolved symbols fail here and not at their first call; RTLD_LOCAL keeps
    // the plug-in's symbols from being used to resolve those of other libraries.
    library_ = dlopen(binaryPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library_ == nullptr) return std::string("dlopen: ") + dlerror();
    const auto symbol = [this](const char* name) { return dlsym(library_, name); };
#endif
    using SetHostFn = OfxStatus (*)(const OfxHost*);
    using CountFn = int (*)();
    using GetFn = OfxPlugin* (*)(int);
    auto setHost = reinterpret_cast<SetHostFn>(symbol("OfxSetHost"));
    auto count = reinterpret_cast<CountFn>(symbol("OfxGetNumberOfPlugins"));
    auto get = reinterpret_cast<GetFn>(symbol("OfxGetPlugin"));
    if (count == nullptr || get == nullptr) return "the entry points are missing";
    // OfxSetHost is optional: a binary without it still loads, and the host then reaches the
    // plug-in through the record's setHost in LoadAndDescribe.
    if (options_.callSetHost && setHost != nullptr && setHost(&host_) != kOfxStatOK) {
        return "OfxSetHost refused the host";
    }
    if (count() != 1) return "not one plug-in";
    plugin_ = get(0);
    // Asks twice because the pointer is kept for the life of the host, so the plug-in must return
    // the same record each time.
    if (plugin_ == nullptr || get(0) != plugin_) return "no stable record";
    return "";
}

// Reads the record by byte offset and not through the struct, which checks the binary layout
// itself. With 64-bit pointers the API name is at 0, the version at 8 and, after four bytes of
// padding, the identifier at 16. These readers need a successful Load first.
std::string RawHost::RecordApi() const {
    const char* p = nullptr;
    std::memcpy(&p, reinterpret_cast<const std::uint8_t*>(plugin_) + 0, sizeof p);
    return p;
}
int RawHost::RecordApiVersion() const {
    int v = 0;
    std::memcpy(&v, reinterpret_cast<const std::uint8_t*>(plugin_) + 8, sizeof v);
    return v;
}
std::string RawHost::RecordIdentifier() const {
    const char* p = nullptr;
    std::memcpy(&p, reinterpret_cast<const std::uint8_t*>(plugin_) + 16, sizeof p);
    return p;
}

// The single way into the plug-in's main entry for actions with arguments. A null property set is
// passed on as a null handle.
OfxStatus RawHost::Action(const char* action, void* handle, PropSet* in, PropSet* out) {
    return plugin_->mainEntry(action, handle, in != nullptr ? H(in) : nullptr,
                              out != nullptr ? H(out) : nullptr);
}

// The plug-in must have its host before the load action, since that is where it can first fetch
// suites. A nonzero status stops the sequence, and that includes kOfxStatReplyDefault.
OfxStatus RawHost::LoadAndDescribe() {
    plugin_->setHost(&host_);
    if (OfxStatus st = Action(kOfxActionLoad, nullptr, nullptr, nullptr)) return st;
    // Starts from an empty descriptor so that nothing from an earlier describe remains.
    descriptor_ = Effect{};
    SetString(H(&descriptor_.props), kOfxPropType, 0, kOfxTypeImageEffect);
    return Action(kOfxActionDescribe, &descriptor_, nullptr, nullptr);
}

OfxStatus RawHost::DescribeInContext(const char* context) {
    context_ = Effect{};
    // Only the effect's properties carry over from the descriptor. Clips and parameters start
    // empty, and the plug-in defines them during this action.
    context_.props = descriptor_.props;
    PropSet in;
    SetString(H(&in), kOfxImageEffectPropContext, 0, context);
    return Action(kOfxImageEffectActionDescribeInContext, &context_, &in, nullptr);
}

Effect* RawHost::CreateInstance(const char* context, FrameSource source, const std::string& depth,
                                int width, int height, int channels, bool negativeRows,
                                FrameSource plate) {
    // The instance is a copy of what DescribeInContext collected, so changing its parameters
    // leaves context_ and other instances alone.
    auto e = std::make_unique<Effect>(context_);
    SetString(H(&e->props), kOfxPropType, 0, kOfxTypeImageEffectInstance);
    SetString(H(&e->props), kOfxImageEffectPropContext, 0, context);
    const double size[2] = {static_cast<double>(width), static_cast<double>(height)};
    SetDoubleN(H(&e->props), kOfxImageEffectPropProjectSize, 2, size);
    SetDouble(H(&e->props), kOfxImageEffectPropFrameRate, 0, 24.0);
    // Every parameter at its default.
    for (auto& [name, p] : e->params) {
        const int n = Dimensions(p.type);
        p.values.assign(static_cast<std::size_t>(n), 0.0);
        // The default may be stored as ints or as doubles, and whichever is present is copied: a
        // Boolean with int default 1 gets 1.0. A parameter without a default stays at zero, and
        // one with no dimensions gets no values.
        auto it = p.props.props.find(kOfxParamPropDefault);
        if (it == p.props.props.end()) continue;
        for (int k = 0; k < n; ++k) {
            if (k < static_cast<int>(it->second.i.size()))
                p.values[static_cast<std::size_t>(k)] = it->second.i[static_cast<std::size_t>(k)];
            if (k < static_cast<int>(it->second.d.size()))
                p.values[static_cast<std::size_t>(k)] = it->second.d[static_cast<std::size_t>(k)];
        }
    }
    const double rod[4] = {0, 0, static_cast<double>(width), static_cast<double>(height)};
    for (auto& [name, clip] : e->clips) {
        PropSet& p = clip.props;
        // Any clip other than the simple source and the output is treated as the plate. It is
        // reported as connected only when a plate callback was passed.
        const bool isPlate =
            name != kOfxImageEffectSimpleSourceClipName && name != kOfxImageEffectOutputClipName;
        SetString(H(&p), kOfxImageEffectPropPixelDepth, 0, depth.c_str());
        SetString(H(&p), kOfxImageEffectPropComponents, 0,
                  channels == 4 ? kOfxImageComponentRGBA : kOfxImageComponentRGB);
        SetString(H(&p), kOfxImageEffectPropPreMultiplication, 0, kOfxImageUnPreMultiplied);
        SetDouble(H(&p), kOfxImageEffectPropFrameRate, 0, 24.0);
        SetInt(H(&p), kOfxImageClipPropConnected, 0, isPlate ? (plate ? 1 : 0) : 1);
        // testRoD is this host's own property name; ClipGetRoD reads it back.
        SetDoubleN(H(&p), "testRoD", 4, rod);
        if (name == kOfxImageEffectSimpleSourceClipName) clip.frames = source;
        if (isPlate) clip.frames = plate;
        if (name == kOfxImageEffectOutputClipName) {
            clip.output = std::make_shared<HostImage>();
            clip.output->depth = depth;
            clip.output->channels = channels;
            clip.output->width = width;
            clip.output->height = height;
            clip.output->negativeRows = negativeRows;
            // Needs depth to be set already, because BytesPerChannel depends on it. The zero fill
            // gives pixels the plug-in does not write a fixed value.
            clip.output->memory.assign(static_cast<std::size_t>(width * height * channels *
                                                                clip.output->BytesPerChannel()),
                                       0);
        }
    }
    Effect* raw = e.get();
    // Moving the unique_ptr does not move the Effect, so raw and the handles made from it stay
    // valid even when the list grows.
    instances_.push_back(std::move(e));
    // Any status but kOfxStatOK counts as a refusal. The Effect then stays in instances_, but live
    // is set only after success.
    if (Action(kOfxActionCreateInstance, raw, nullptr, nullptr) != kOfxStatOK) return nullptr;
    raw->live = true;
    return raw;
}

// Needs an effect from CreateInstance, which gives the output clip its image. Returns the
// plug-in's own status; the pixels are left in that clip.
OfxStatus RawHost::Render(Effect* e, double time, double scale) {
    const HostImage& out = *e->clips[kOfxImageEffectOutputClipName].output;
    PropSet in;
    SetDouble(H(&in), kOfxPropTime, 0, time);
    // Covers the whole output, with exclusive upper ends, whatever the scale is.
    const int window[4] = {0, 0, out.width, out.height};
    SetIntN(H(&in), kOfxImageEffectPropRenderWindow, 4, window);
    const double s[2] = {scale, scale};
    SetDoubleN(H(&in), kOfxImageEffectPropRenderScale, 2, s);
    SetString(H(&in), kOfxImageEffectPropFieldToRender, 0, kOfxImageFieldBoth);
    SetInt(H(&in), kOfxImageEffectPropSequentialRenderStatus, 0, 1);
    SetInt(H(&in), kOfxImageEffectPropInteractiveRenderStatus, 0, 0);
    SetInt(H(&in), kOfxImageEffectPropRenderQualityDraft, 0, 0);
    return Action(kOfxImageEffectActionRender, e, &in, nullptr);
}

OfxStatus RawHost::DestroyInstance(Effect* e) {
    // Cleared before the call, so the destructor does not repeat the action even if it fails. The
    // Effect's memory stays in instances_ until the host goes away.
    e->live = false;
    return Action(kOfxActionDestroyInstance, e, nullptr, nullptr);
}

}  // namespace vantrel::test::ofxhost
