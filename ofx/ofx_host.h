// The host as the OpenFX plug-in sees it: the record OfxSetHost or setHost
// handed over, and the suites fetched from it during the load action.
//
// The property, image-effect and parameter suites are required (load fails
// with kOfxStatErrMissingHostFeature without them); the message suite is
// optional: without it nothing is said. The suites stay valid while the
// binary is loaded; they are written only by setHost and load, which hosts
// call on their main thread before any instance exists.
#pragma once

#include <cstdarg>

#include "ofxapi/ofx_records.h"
#include "ofxapi/ofx_suites.h"

namespace vantrel::ofx {

struct HostSuites {
    const OfxHost* host = nullptr;
    const OfxPropertySuiteV1* props = nullptr;
    const OfxImageEffectSuiteV1* effects = nullptr;
    const OfxParameterSuiteV1* params = nullptr;
    const OfxMessageSuiteV1* messages = nullptr;  // may be null
};

HostSuites& Suites();

// Fetches every suite from the host set last; kOfxStatErrMissingHostFeature
// when there is no host or a required suite is missing.
OfxStatus FetchSuites();

// True when the host says it offers temporal clip access.
bool HostHasTemporalAccess();

// Says text once through the message suite (nothing without one); handle
// is the instance or null.
void SayToHost(void* handle, const char* type, const char* text);

// Small property helpers: the value, or `fallback` when the host has none.
int GetInt(OfxPropertySetHandle props, const char* name, int index, int fallback);
double GetDouble(OfxPropertySetHandle props, const char* name, int index, double fallback);
const char* GetString(OfxPropertySetHandle props, const char* name, int index,
                      const char* fallback);
void* GetPointer(OfxPropertySetHandle props, const char* name, int index);

}  // namespace vantrel::ofx
