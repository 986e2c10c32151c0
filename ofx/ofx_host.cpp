/*
 * Keeps the host's function tables in one shared record and reads host properties through them.
 * The host pointer must be set before FetchSuites runs; until the tables are there the getters
 * return their fallbacks (null for GetPointer), HostHasTemporalAccess says false and SayToHost
 * does nothing.
 */
#include "ofx/ofx_host.h"

#include "ofxapi/ofx_names.h"
#include "ofxapi/ofx_status.h"

namespace vantrel::ofx {

HostSuites& Suites() {
    static HostSuites suites;
    return suites;
}

OfxStatus FetchSuites() {
    HostSuites& s = Suites();
    const OfxHost* host = s.host;
    if (host == nullptr || host->fetchSuite == nullptr) return kOfxStatErrMissingHostFeature;
    s.props =
        static_cast<const OfxPropertySuiteV1*>(host->fetchSuite(host->host, kOfxPropertySuite, 1));
    s.effects = static_cast<const OfxImageEffectSuiteV1*>(
        host->fetchSuite(host->host, kOfxImageEffectSuite, 1));
    s.params = static_cast<const OfxParameterSuiteV1*>(
        host->fetchSuite(host->host, kOfxParameterSuite, 1));
    s.messages =
        static_cast<const OfxMessageSuiteV1*>(host->fetchSuite(host->host, kOfxMessageSuite, 1));
    // A suite without its function counts as absent, so SayToHost needs no second check.
    if (s.messages != nullptr && s.messages->message == nullptr) s.messages = nullptr;
    // On failure the pointers just fetched stay in the record, null ones included, so callers must
    // go by the status.
    if (s.props == nullptr || s.effects == nullptr || s.params == nullptr) {
        return kOfxStatErrMissingHostFeature;
    }
    return kOfxStatOK;
}

bool HostHasTemporalAccess() {
    const HostSuites& s = Suites();
    if (s.host == nullptr || s.props == nullptr) return false;
    return GetInt(s.host->host, kOfxImageEffectPropTemporalClipAccess, 0, 0) != 0;
}

void SayToHost(void* handle, const char* type, const char* text) {
    const HostSuites& s = Suites();
    if (s.messages == nullptr) return;
    // The text goes in as an argument to a fixed format, so a percent sign in it is printed as it
    // is.
    s.messages->message(handle, type, "vantrel", "%s", text);
}

int GetInt(OfxPropertySetHandle props, const char* name, int index, int fallback) {
    int v = fallback;
    const HostSuites& s = Suites();
    if (props == nullptr || s.props == nullptr || s.props->propGetInt == nullptr ||
        s.props->propGetInt(props, name, index, &v) != kOfxStatOK) {
        // Returns the fallback and not v, in case the host wrote to v before failing.
        return fallback;
    }
    return v;
}

double GetDouble(OfxPropertySetHandle props, const char* name, int index, double fallback) {
    double v = fallback;
    const HostSuites& s = Suites();
    if (props == nullptr || s.props == nullptr || s.props->propGetDouble == nullptr ||
        s.props->propGetDouble(props, name, index, &v) != kOfxStatOK) {
        return fallback;
    }
    return v;
}

const char* GetString(OfxPropertySetHandle props, const char* name, int index,
                      const char* fallback) {
    char* v = nullptr;
    const HostSuites& s = Suites();
    if (props == nullptr || s.props == nullptr || s.props->propGetString == nullptr ||
        s.props->propGetString(props, name, index, &v) != kOfxStatOK || v == nullptr) {
        // A null string counts as a failure too, so the result is null only when the fallback is.
        return fallback;
    }
    return v;
}

// Null stands for a failed read as well as for a stored null pointer; callers can't tell the two
// apart.
void* GetPointer(OfxPropertySetHandle props, const char* name, int index) {
    void* v = nullptr;
    const HostSuites& s = Suites();
    if (props == nullptr || s.props == nullptr || s.props->propGetPointer == nullptr ||
        s.props->propGetPointer(props, name, index, &v) != kOfxStatOK) {
        return nullptr;
    }
    return v;
}

}  // namespace vantrel::ofx
