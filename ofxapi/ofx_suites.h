// The OpenFX suites this effect fetches or may be offered: tables of
// function pointers, 8 bytes a slot, slot n at offset 8 n, no padding.
//
// The parameter suite's value calls and the message calls are variadic in
// the interface and declared variadic here: a non-variadic declaration
// passes doubles where a variadic callee does not read them on Windows
// (and on Linux whenever the vector-count register happens to be 0). Callers
// pass doubles as double, never an integer literal or a float pointer where
// the host writes a double.
#pragma once

#include "ofxapi/ofx_records.h"

#ifdef __cplusplus
extern "C" {
#endif

// Suite names; a version goes with each (1 unless said).
#define kOfxPropertySuite "OfxPropertySuite"
#define kOfxImageEffectSuite "OfxImageEffectSuite"
#define kOfxParameterSuite "OfxParameterSuite"
#define kOfxMemorySuite "OfxMemorySuite"
#define kOfxMultiThreadSuite "OfxMultiThreadSuite"
// The two versions share slot 0 but differ in length: the version 1 table is 8 bytes, the version
// 2 table 24. A table fetched as version 1 must be read through OfxMessageSuiteV1, since slots 1
// and 2 would lie beyond its end.
#define kOfxMessageSuite "OfxMessageSuite"    // versions 1 and 2
// Both versions are 24 bytes with the same slot names, so the layout checks cannot tell them
// apart. They differ in progressStart, which takes a third argument in version 2; the version
// number asked of fetchSuite has to match the record the result is cast to.
#define kOfxProgressSuite "OfxProgressSuite"  // versions 1 and 2
#define kOfxTimeLineSuite "OfxTimeLineSuite"

// Apart from propReset and propGetDimension, which take no number, the int after the property name
// is a zero-based index in the single-value calls and a count in the calls ending in N. Both have
// the same C type, so the compiler does not notice one passed for the other.
typedef struct OfxPropertySuiteV1 {
    OfxStatus (*propSetPointer)(OfxPropertySetHandle, const char*, int, void*);
    OfxStatus (*propSetString)(OfxPropertySetHandle, const char*, int, const char*);
    OfxStatus (*propSetDouble)(OfxPropertySetHandle, const char*, int, double);
    OfxStatus (*propSetInt)(OfxPropertySetHandle, const char*, int, int);
    // From here to propSetIntN the int is the number of values, and the pointer must lead to at
    // least that many elements.
    OfxStatus (*propSetPointerN)(OfxPropertySetHandle, const char*, int, void* const*);
    OfxStatus (*propSetStringN)(OfxPropertySetHandle, const char*, int, const char* const*);
    OfxStatus (*propSetDoubleN)(OfxPropertySetHandle, const char*, int, const double*);
    OfxStatus (*propSetIntN)(OfxPropertySetHandle, const char*, int, const int*);
    OfxStatus (*propGetPointer)(OfxPropertySetHandle, const char*, int, void**);
    OfxStatus (*propGetString)(OfxPropertySetHandle, const char*, int, char**);  // host-owned
    OfxStatus (*propGetDouble)(OfxPropertySetHandle, const char*, int, double*);
    OfxStatus (*propGetInt)(OfxPropertySetHandle, const char*, int, int*);
    // The N getters write as many elements as the count says, so the caller's array must be that
    // long. The dimension from propGetDimension gives the length to allow for.
    OfxStatus (*propGetPointerN)(OfxPropertySetHandle, const char*, int, void**);
    // The array receives pointers to strings, not copies of their characters; as with
    // propGetString, the strings are the host's and are not freed by the caller.
    OfxStatus (*propGetStringN)(OfxPropertySetHandle, const char*, int, char**);
    OfxStatus (*propGetDoubleN)(OfxPropertySetHandle, const char*, int, double*);
    OfxStatus (*propGetIntN)(OfxPropertySetHandle, const char*, int, int*);
    OfxStatus (*propReset)(OfxPropertySetHandle, const char*);
    OfxStatus (*propGetDimension)(OfxPropertySetHandle, const char*, int*);
} OfxPropertySuiteV1;

// Clips, images and memory blocks are reached through different handle types. An image has no type
// of its own: it is an OfxPropertySetHandle, so the compiler cannot tell an image from the
// property set of a clip or an effect.
typedef struct OfxImageEffectSuiteV1 {
    OfxStatus (*getPropertySet)(OfxImageEffectHandle, OfxPropertySetHandle*);
    OfxStatus (*getParamSet)(OfxImageEffectHandle, OfxParamSetHandle*);
    OfxStatus (*clipDefine)(OfxImageEffectHandle, const char* name, OfxPropertySetHandle*);
    OfxStatus (*clipGetHandle)(OfxImageEffectHandle, const char* name, OfxImageClipHandle*,
                               OfxPropertySetHandle*);
    OfxStatus (*clipGetPropertySet)(OfxImageClipHandle, OfxPropertySetHandle*);
    // Each image obtained here is to be given back through clipReleaseImage, also when the caller
    // leaves early after an error.
    OfxStatus (*clipGetImage)(OfxImageClipHandle, OfxTime, const OfxRectD* region,
                              OfxPropertySetHandle* image);
    // Takes the image handle that clipGetImage wrote, not the clip handle.
    OfxStatus (*clipReleaseImage)(OfxPropertySetHandle image);
    OfxStatus (*clipGetRegionOfDefinition)(OfxImageClipHandle, OfxTime, OfxRectD*);
    // The result is a plain flag and not an OfxStatus: 0, which has the value of kOfxStatOK, means
    // carry on.
    int (*abort)(OfxImageEffectHandle);  // non-zero: stop rendering
    // Allocation yields a handle and not an address. The pixels' address comes from
    // imageMemoryLock and is good until imageMemoryUnlock; imageMemoryFree takes the handle.
    OfxStatus (*imageMemoryAlloc)(OfxImageEffectHandle, size_t, OfxImageMemoryHandle*);
    OfxStatus (*imageMemoryFree)(OfxImageMemoryHandle);
    OfxStatus (*imageMemoryLock)(OfxImageMemoryHandle, void**);
    OfxStatus (*imageMemoryUnlock)(OfxImageMemoryHandle);
} OfxImageEffectSuiteV1;

// The types of the arguments behind each "..." depend on the type the parameter was defined with.
// The compiler checks none of them, so the caller has to know that type.
typedef struct OfxParameterSuiteV1 {
    OfxStatus (*paramDefine)(OfxParamSetHandle, const char* type, const char* name,
                             OfxPropertySetHandle*);
    OfxStatus (*paramGetHandle)(OfxParamSetHandle, const char* name, OfxParamHandle*,
                                OfxPropertySetHandle*);
    OfxStatus (*paramSetGetPropertySet)(OfxParamSetHandle, OfxPropertySetHandle*);
    OfxStatus (*paramGetPropertySet)(OfxParamHandle, OfxPropertySetHandle*);
    // Reading passes one pointer per component, so a double parameter takes one double* and an
    // RGBA colour four. A float* would receive 8 bytes in a 4-byte object.
    OfxStatus (*paramGetValue)(OfxParamHandle, ...);
    // The time is a named argument, so an integer given for it is converted to double. What
    // follows it is variadic and gets no such conversion.
    OfxStatus (*paramGetValueAtTime)(OfxParamHandle, OfxTime, ...);
    OfxStatus (*paramGetDerivative)(OfxParamHandle, OfxTime, ...);
    OfxStatus (*paramGetIntegral)(OfxParamHandle, OfxTime, OfxTime, ...);
    // Writing passes the values themselves. A float is promoted to double by the language, but the
    // literal 1 stays an int, so a double parameter needs 1.0.
    OfxStatus (*paramSetValue)(OfxParamHandle, ...);
    OfxStatus (*paramSetValueAtTime)(OfxParamHandle, OfxTime, ...);
    OfxStatus (*paramGetNumKeys)(OfxParamHandle, unsigned int*);
    OfxStatus (*paramGetKeyTime)(OfxParamHandle, unsigned int, OfxTime*);
    OfxStatus (*paramGetKeyIndex)(OfxParamHandle, OfxTime, int direction, int*);
    OfxStatus (*paramDeleteKey)(OfxParamHandle, OfxTime);
    OfxStatus (*paramDeleteAllKeys)(OfxParamHandle);
    // The destination comes first and the source second. Both have the same type, so swapped
    // handles compile and copy the wrong way.
    OfxStatus (*paramCopy)(OfxParamHandle to, OfxParamHandle from, OfxTime offset,
                           const OfxRangeD* range);
    // Begin and end belong in pairs around a group of changes, and both take the parameter set,
    // not a single parameter.
    OfxStatus (*paramEditBegin)(OfxParamSetHandle, const char* label);
    OfxStatus (*paramEditEnd)(OfxParamSetHandle);
} OfxParameterSuiteV1;

typedef struct OfxMemorySuiteV1 {
    OfxStatus (*memoryAlloc)(void* handle, size_t bytes, void** out);
    OfxStatus (*memoryFree)(void* block);
} OfxMemorySuiteV1;

// This names a function type, not a pointer to one, which is why multiThread declares its argument
// as OfxThreadFunctionV1*. The index runs from 0 to count - 1.
typedef void(OfxThreadFunctionV1)(unsigned int index, unsigned int count, void* arg);

typedef struct OfxMultiThreadSuiteV1 {
    OfxStatus (*multiThread)(OfxThreadFunctionV1* function, unsigned int count, void* arg);
    OfxStatus (*multiThreadNumCPUs)(unsigned int*);
    OfxStatus (*multiThreadIndex)(unsigned int*);
    // Returns a flag, not a status: non-zero means yes, so it must not be compared with
    // kOfxStatOK.
    int (*multiThreadIsSpawnedThread)(void);
    OfxStatus (*mutexCreate)(OfxMutexHandle*, int lockCount);
    OfxStatus (*mutexDestroy)(OfxMutexHandle);
    OfxStatus (*mutexLock)(OfxMutexHandle);
    // The capital L is part of the member's name, which the slot check below repeats. The binary
    // interface depends on slot 7 alone, not on the spelling.
    OfxStatus (*mutexUnLock)(OfxMutexHandle);
    OfxStatus (*mutexTryLock)(OfxMutexHandle);
} OfxMultiThreadSuiteV1;

typedef struct OfxMessageSuiteV1 {
    OfxStatus (*message)(void* handle, const char* type, const char* id, const char* format, ...);
} OfxMessageSuiteV1;

typedef struct OfxMessageSuiteV2 {
    // The text goes through a printf-style format, so a message built elsewhere is best passed as
    // the argument of "%s"; a percent sign in it would otherwise be read as a conversion.
    OfxStatus (*message)(void* handle, const char* type, const char* id, const char* format, ...);
    OfxStatus (*setPersistentMessage)(void* handle, const char* type, const char* id,
                                      const char* format, ...);
    OfxStatus (*clearPersistentMessage)(void* handle);
} OfxMessageSuiteV2;

typedef struct OfxProgressSuiteV1 {
    OfxStatus (*progressStart)(void* instance, const char* label);
    OfxStatus (*progressUpdate)(void* instance, double fraction);
    OfxStatus (*progressEnd)(void* instance);
} OfxProgressSuiteV1;

typedef struct OfxProgressSuiteV2 {
    OfxStatus (*progressStart)(void* instance, const char* message, const char* messageId);
    OfxStatus (*progressUpdate)(void* instance, double fraction);
    OfxStatus (*progressEnd)(void* instance);
} OfxProgressSuiteV2;

typedef struct OfxTimeLineSuiteV1 {
    OfxStatus (*getTime)(void* instance, double* time);
    OfxStatus (*gotoTime)(void* instance, double time);
    OfxStatus (*getTimeBounds)(void* instance, double* first, double* last);
} OfxTimeLineSuiteV1;

#ifdef __cplusplus
}  // extern "C"
#endif

// ---------------------------------------------------------------- layout checks

#define OFX_SLOT(suite, member, n) \
    OFX_STATIC_ASSERT(offsetof(suite, member) == 8 * (n), #suite "." #member)

// 18 slots of 8 bytes make 144. The size check catches a member added at the end, which the
// offsets alone would miss; the offsets catch two members that changed places. Neither looks at a
// member's signature.
OFX_STATIC_ASSERT(sizeof(OfxPropertySuiteV1) == 144 && OFX_ALIGNOF(OfxPropertySuiteV1) == 8,
                  "property suite");
OFX_SLOT(OfxPropertySuiteV1, propSetPointer, 0);
OFX_SLOT(OfxPropertySuiteV1, propSetString, 1);
OFX_SLOT(OfxPropertySuiteV1, propSetDouble, 2);
OFX_SLOT(OfxPropertySuiteV1, propSetInt, 3);
OFX_SLOT(OfxPropertySuiteV1, propSetPointerN, 4);
OFX_SLOT(OfxPropertySuiteV1, propSetStringN, 5);
OFX_SLOT(OfxPropertySuiteV1, propSetDoubleN, 6);
OFX_SLOT(OfxPropertySuiteV1, propSetIntN, 7);
OFX_SLOT(OfxPropertySuiteV1, propGetPointer, 8);
OFX_SLOT(OfxPropertySuiteV1, propGetString, 9);
OFX_SLOT(OfxPropertySuiteV1, propGetDouble, 10);
OFX_SLOT(OfxPropertySuiteV1, propGetInt, 11);
OFX_SLOT(OfxPropertySuiteV1, propGetPointerN, 12);
OFX_SLOT(OfxPropertySuiteV1, propGetStringN, 13);
OFX_SLOT(OfxPropertySuiteV1, propGetDoubleN, 14);
OFX_SLOT(OfxPropertySuiteV1, propGetIntN, 15);
OFX_SLOT(OfxPropertySuiteV1, propReset, 16);
// Slot 17 starts at 8 * 17 = 136 and ends at 144, the size of the record, so the slots checked
// here cover the table without a gap.
OFX_SLOT(OfxPropertySuiteV1, propGetDimension, 17);

// 13 slots, 13 * 8 = 104.
OFX_STATIC_ASSERT(sizeof(OfxImageEffectSuiteV1) == 104 && OFX_ALIGNOF(OfxImageEffectSuiteV1) == 8,
                  "image effect suite");
OFX_SLOT(OfxImageEffectSuiteV1, getPropertySet, 0);
OFX_SLOT(OfxImageEffectSuiteV1, getParamSet, 1);
OFX_SLOT(OfxImageEffectSuiteV1, clipDefine, 2);
OFX_SLOT(OfxImageEffectSuiteV1, clipGetHandle, 3);
OFX_SLOT(OfxImageEffectSuiteV1, clipGetPropertySet, 4);
OFX_SLOT(OfxImageEffectSuiteV1, clipGetImage, 5);
OFX_SLOT(OfxImageEffectSuiteV1, clipReleaseImage, 6);
OFX_SLOT(OfxImageEffectSuiteV1, clipGetRegionOfDefinition, 7);
OFX_SLOT(OfxImageEffectSuiteV1, abort, 8);
OFX_SLOT(OfxImageEffectSuiteV1, imageMemoryAlloc, 9);
OFX_SLOT(OfxImageEffectSuiteV1, imageMemoryFree, 10);
OFX_SLOT(OfxImageEffectSuiteV1, imageMemoryLock, 11);
OFX_SLOT(OfxImageEffectSuiteV1, imageMemoryUnlock, 12);

OFX_STATIC_ASSERT(sizeof(OfxParameterSuiteV1) == 144 && OFX_ALIGNOF(OfxParameterSuiteV1) == 8,
                  "parameter suite");
OFX_SLOT(OfxParameterSuiteV1, paramDefine, 0);
OFX_SLOT(OfxParameterSuiteV1, paramGetHandle, 1);
OFX_SLOT(OfxParameterSuiteV1, paramSetGetPropertySet, 2);
OFX_SLOT(OfxParameterSuiteV1, paramGetPropertySet, 3);
OFX_SLOT(OfxParameterSuiteV1, paramGetValue, 4);
OFX_SLOT(OfxParameterSuiteV1, paramGetValueAtTime, 5);
OFX_SLOT(OfxParameterSuiteV1, paramGetDerivative, 6);
OFX_SLOT(OfxParameterSuiteV1, paramGetIntegral, 7);
OFX_SLOT(OfxParameterSuiteV1, paramSetValue, 8);
OFX_SLOT(OfxParameterSuiteV1, paramSetValueAtTime, 9);
OFX_SLOT(OfxParameterSuiteV1, paramGetNumKeys, 10);
OFX_SLOT(OfxParameterSuiteV1, paramGetKeyTime, 11);
OFX_SLOT(OfxParameterSuiteV1, paramGetKeyIndex, 12);
OFX_SLOT(OfxParameterSuiteV1, paramDeleteKey, 13);
OFX_SLOT(OfxParameterSuiteV1, paramDeleteAllKeys, 14);
OFX_SLOT(OfxParameterSuiteV1, paramCopy, 15);
OFX_SLOT(OfxParameterSuiteV1, paramEditBegin, 16);
OFX_SLOT(OfxParameterSuiteV1, paramEditEnd, 17);

OFX_STATIC_ASSERT(sizeof(OfxMemorySuiteV1) == 16, "memory suite");
OFX_SLOT(OfxMemorySuiteV1, memoryAlloc, 0);
OFX_SLOT(OfxMemorySuiteV1, memoryFree, 1);

// 9 slots, 9 * 8 = 72.
OFX_STATIC_ASSERT(sizeof(OfxMultiThreadSuiteV1) == 72, "multithread suite");
OFX_SLOT(OfxMultiThreadSuiteV1, multiThread, 0);
OFX_SLOT(OfxMultiThreadSuiteV1, multiThreadNumCPUs, 1);
OFX_SLOT(OfxMultiThreadSuiteV1, multiThreadIndex, 2);
OFX_SLOT(OfxMultiThreadSuiteV1, multiThreadIsSpawnedThread, 3);
OFX_SLOT(OfxMultiThreadSuiteV1, mutexCreate, 4);
OFX_SLOT(OfxMultiThreadSuiteV1, mutexDestroy, 5);
OFX_SLOT(OfxMultiThreadSuiteV1, mutexLock, 6);
OFX_SLOT(OfxMultiThreadSuiteV1, mutexUnLock, 7);
OFX_SLOT(OfxMultiThreadSuiteV1, mutexTryLock, 8);

OFX_STATIC_ASSERT(sizeof(OfxMessageSuiteV1) == 8, "message suite 1");
OFX_SLOT(OfxMessageSuiteV1, message, 0);
OFX_STATIC_ASSERT(sizeof(OfxMessageSuiteV2) == 24, "message suite 2");
OFX_SLOT(OfxMessageSuiteV2, message, 0);
OFX_SLOT(OfxMessageSuiteV2, setPersistentMessage, 1);
OFX_SLOT(OfxMessageSuiteV2, clearPersistentMessage, 2);

OFX_STATIC_ASSERT(sizeof(OfxProgressSuiteV1) == 24, "progress suite 1");
OFX_SLOT(OfxProgressSuiteV1, progressStart, 0);
OFX_SLOT(OfxProgressSuiteV1, progressUpdate, 1);
OFX_SLOT(OfxProgressSuiteV1, progressEnd, 2);
OFX_STATIC_ASSERT(sizeof(OfxProgressSuiteV2) == 24, "progress suite 2");
OFX_SLOT(OfxProgressSuiteV2, progressStart, 0);
OFX_SLOT(OfxProgressSuiteV2, progressUpdate, 1);
OFX_SLOT(OfxProgressSuiteV2, progressEnd, 2);

OFX_STATIC_ASSERT(sizeof(OfxTimeLineSuiteV1) == 24, "time line suite");
OFX_SLOT(OfxTimeLineSuiteV1, getTime, 0);
OFX_SLOT(OfxTimeLineSuiteV1, gotoTime, 1);
OFX_SLOT(OfxTimeLineSuiteV1, getTimeBounds, 2);
