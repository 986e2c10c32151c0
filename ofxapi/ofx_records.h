// The OpenFX image-effect interface as this effect uses it: scalar types,
// handles, the two bootstrap records and the geometry records.
//
// Our own C-compatible declarations, written from the interface's binary
// facts: field types, order, sizes and offsets are the interface's, the
// same on 64-bit Linux (LP64) and 64-bit Windows (LLP64). No record uses
// `long` (4 bytes on Windows, 8 on Linux), no field carries a calling
// convention, nothing is packed. The end of the header proves every size,
// alignment and field offset at compile time. The raw host of the tests is
// written against the very same header.
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef int OfxStatus;   // kOfxStat* codes (ofxapi/ofx_status.h)
typedef double OfxTime;  // frames

// Handles: pointers to records only the host knows.
typedef struct OfxPropertySetStruct* OfxPropertySetHandle;
typedef struct OfxImageEffectStruct* OfxImageEffectHandle;
typedef struct OfxImageClipStruct* OfxImageClipHandle;
typedef struct OfxImageMemoryStruct* OfxImageMemoryHandle;
typedef struct OfxParamStruct* OfxParamHandle;
typedef struct OfxParamSetStruct* OfxParamSetHandle;
typedef struct OfxMutex* OfxMutexHandle;

// What the host hands the plug-in: its descriptor and the suite lookup
// (null when that suite name and version are not offered).
typedef struct OfxHost {
    OfxPropertySetHandle host;
    const void* (*fetchSuite)(OfxPropertySetHandle host, const char* suiteName, int suiteVersion);
} OfxHost;

// One plug-in of the binary. The record and its strings live as long as
// the binary is loaded; the host calls setHost before the load action and
// every action through mainEntry.
typedef struct OfxPlugin {
    const char* pluginApi;  // "OfxImageEffectPluginAPI"
    int apiVersion;         // 1
    const char* pluginIdentifier;
    unsigned int pluginVersionMajor;
    unsigned int pluginVersionMinor;
    void (*setHost)(OfxHost* host);
    OfxStatus (*mainEntry)(const char* action, const void* handle, OfxPropertySetHandle inArgs,
                           OfxPropertySetHandle outArgs);
} OfxPlugin;

// Ranges, points and rectangles: integers in pixels, doubles in canonical
// coordinates; x1/y1 inclusive, x2/y2 exclusive.
typedef struct OfxRangeI {
    int min, max;
} OfxRangeI;
typedef struct OfxRangeD {
    double min, max;
} OfxRangeD;
typedef struct OfxPointI {
    int x, y;
} OfxPointI;
typedef struct OfxPointD {
    double x, y;
} OfxPointD;
typedef struct OfxRectI {
    int x1, y1, x2, y2;
} OfxRectI;
typedef struct OfxRectD {
    double x1, y1, x2, y2;
} OfxRectD;
typedef struct OfxBytes {
    const void* data;
    size_t length;
} OfxBytes;

// Pixels as images hold them, channels packed R, G, B(, A).
typedef struct OfxRGBAColourB {
    unsigned char r, g, b, a;
} OfxRGBAColourB;
typedef struct OfxRGBAColourS {
    unsigned short r, g, b, a;
} OfxRGBAColourS;
typedef struct OfxRGBAColourF {
    float r, g, b, a;
} OfxRGBAColourF;
typedef struct OfxRGBColourB {
    unsigned char r, g, b;
} OfxRGBColourB;
typedef struct OfxRGBColourS {
    unsigned short r, g, b;
} OfxRGBColourS;
typedef struct OfxRGBColourF {
    float r, g, b;
} OfxRGBColourF;

// Infinite rectangle markers.
#define kOfxFlagInfiniteMin INT32_MIN
#define kOfxFlagInfiniteMax INT32_MAX

#ifdef __cplusplus
}  // extern "C"
#endif

// ---------------------------------------------------------------- layout checks

#ifdef __cplusplus
#define OFX_STATIC_ASSERT(cond, msg) static_assert(cond, msg)
#define OFX_ALIGNOF(type) alignof(type)
#else
#define OFX_ALIGNOF(type) _Alignof(type)
#define OFX_STATIC_ASSERT(cond, msg) _Static_assert(cond, msg)
#endif

OFX_STATIC_ASSERT(sizeof(OfxStatus) == 4 && sizeof(OfxTime) == 8, "scalar sizes");
OFX_STATIC_ASSERT(sizeof(unsigned int) == 4 && sizeof(size_t) == 8 && sizeof(void*) == 8,
                  "a 64-bit target");
OFX_STATIC_ASSERT(sizeof(OfxPropertySetHandle) == 8 && sizeof(OfxMutexHandle) == 8,
                  "handles are pointers");

OFX_STATIC_ASSERT(sizeof(OfxHost) == 16 && OFX_ALIGNOF(OfxHost) == 8, "OfxHost size");
OFX_STATIC_ASSERT(offsetof(OfxHost, host) == 0, "OfxHost.host");
OFX_STATIC_ASSERT(offsetof(OfxHost, fetchSuite) == 8, "OfxHost.fetchSuite");

OFX_STATIC_ASSERT(sizeof(OfxPlugin) == 48 && OFX_ALIGNOF(OfxPlugin) == 8, "OfxPlugin size");
OFX_STATIC_ASSERT(offsetof(OfxPlugin, pluginApi) == 0, "OfxPlugin.pluginApi");
OFX_STATIC_ASSERT(offsetof(OfxPlugin, apiVersion) == 8, "OfxPlugin.apiVersion");
OFX_STATIC_ASSERT(offsetof(OfxPlugin, pluginIdentifier) == 16, "OfxPlugin.pluginIdentifier");
OFX_STATIC_ASSERT(offsetof(OfxPlugin, pluginVersionMajor) == 24, "OfxPlugin.pluginVersionMajor");
OFX_STATIC_ASSERT(offsetof(OfxPlugin, pluginVersionMinor) == 28, "OfxPlugin.pluginVersionMinor");
OFX_STATIC_ASSERT(offsetof(OfxPlugin, setHost) == 32, "OfxPlugin.setHost");
OFX_STATIC_ASSERT(offsetof(OfxPlugin, mainEntry) == 40, "OfxPlugin.mainEntry");

OFX_STATIC_ASSERT(sizeof(OfxRangeI) == 8 && OFX_ALIGNOF(OfxRangeI) == 4, "OfxRangeI");
OFX_STATIC_ASSERT(offsetof(OfxRangeI, min) == 0 && offsetof(OfxRangeI, max) == 4, "OfxRangeI");
OFX_STATIC_ASSERT(sizeof(OfxRangeD) == 16 && OFX_ALIGNOF(OfxRangeD) == 8, "OfxRangeD");
OFX_STATIC_ASSERT(offsetof(OfxRangeD, min) == 0 && offsetof(OfxRangeD, max) == 8, "OfxRangeD");
OFX_STATIC_ASSERT(sizeof(OfxPointI) == 8 && OFX_ALIGNOF(OfxPointI) == 4, "OfxPointI");
OFX_STATIC_ASSERT(offsetof(OfxPointI, x) == 0 && offsetof(OfxPointI, y) == 4, "OfxPointI");
OFX_STATIC_ASSERT(sizeof(OfxPointD) == 16 && OFX_ALIGNOF(OfxPointD) == 8, "OfxPointD");
OFX_STATIC_ASSERT(offsetof(OfxPointD, x) == 0 && offsetof(OfxPointD, y) == 8, "OfxPointD");
OFX_STATIC_ASSERT(sizeof(OfxRectI) == 16 && OFX_ALIGNOF(OfxRectI) == 4, "OfxRectI");
OFX_STATIC_ASSERT(offsetof(OfxRectI, x1) == 0 && offsetof(OfxRectI, y1) == 4 &&
                      offsetof(OfxRectI, x2) == 8 && offsetof(OfxRectI, y2) == 12,
                  "OfxRectI");
OFX_STATIC_ASSERT(sizeof(OfxRectD) == 32 && OFX_ALIGNOF(OfxRectD) == 8, "OfxRectD");
OFX_STATIC_ASSERT(offsetof(OfxRectD, x1) == 0 && offsetof(OfxRectD, y1) == 8 &&
                      offsetof(OfxRectD, x2) == 16 && offsetof(OfxRectD, y2) == 24,
                  "OfxRectD");
OFX_STATIC_ASSERT(sizeof(OfxBytes) == 16 && OFX_ALIGNOF(OfxBytes) == 8, "OfxBytes");
OFX_STATIC_ASSERT(offsetof(OfxBytes, data) == 0 && offsetof(OfxBytes, length) == 8, "OfxBytes");

OFX_STATIC_ASSERT(sizeof(OfxRGBAColourB) == 4 && OFX_ALIGNOF(OfxRGBAColourB) == 1, "RGBA 8-bit");
OFX_STATIC_ASSERT(offsetof(OfxRGBAColourB, g) == 1 && offsetof(OfxRGBAColourB, b) == 2 &&
                      offsetof(OfxRGBAColourB, a) == 3,
                  "RGBA 8-bit");
OFX_STATIC_ASSERT(sizeof(OfxRGBAColourS) == 8 && OFX_ALIGNOF(OfxRGBAColourS) == 2, "RGBA 16-bit");
OFX_STATIC_ASSERT(offsetof(OfxRGBAColourS, g) == 2 && offsetof(OfxRGBAColourS, b) == 4 &&
                      offsetof(OfxRGBAColourS, a) == 6,
                  "RGBA 16-bit");
OFX_STATIC_ASSERT(sizeof(OfxRGBAColourF) == 16 && OFX_ALIGNOF(OfxRGBAColourF) == 4, "RGBA float");
OFX_STATIC_ASSERT(offsetof(OfxRGBAColourF, g) == 4 && offsetof(OfxRGBAColourF, b) == 8 &&
                      offsetof(OfxRGBAColourF, a) == 12,
                  "RGBA float");
OFX_STATIC_ASSERT(sizeof(OfxRGBColourB) == 3 && OFX_ALIGNOF(OfxRGBColourB) == 1, "RGB 8-bit");
OFX_STATIC_ASSERT(offsetof(OfxRGBColourB, g) == 1 && offsetof(OfxRGBColourB, b) == 2, "RGB 8-bit");
OFX_STATIC_ASSERT(sizeof(OfxRGBColourS) == 6 && OFX_ALIGNOF(OfxRGBColourS) == 2, "RGB 16-bit");
OFX_STATIC_ASSERT(offsetof(OfxRGBColourS, g) == 2 && offsetof(OfxRGBColourS, b) == 4, "RGB 16-bit");
OFX_STATIC_ASSERT(sizeof(OfxRGBColourF) == 12 && OFX_ALIGNOF(OfxRGBColourF) == 4, "RGB float");
OFX_STATIC_ASSERT(offsetof(OfxRGBColourF, g) == 4 && offsetof(OfxRGBColourF, b) == 8, "RGB float");
