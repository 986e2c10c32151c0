// A raw OpenFX host for the tests, written against ofxapi/ (the interface's
// binary facts) and nothing else: it loads a bundle's binary with dlopen,
// reads the plug-in record at its offsets, serves the property, image
// effect, parameter and message suites (the parameter value calls read
// their variadic arguments with the interface's types), and drives the
// actions. Images are host-owned RGBA buffers, rows bottom up, at a chosen
// depth and row-byte sign.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "ofxapi/ofx_names.h"
#include "ofxapi/ofx_records.h"
#include "ofxapi/ofx_status.h"
#include "ofxapi/ofx_suites.h"

namespace vantrel::test::ofxhost {

// One property: strings, ints, doubles or pointers, N values.
struct Prop {
    std::vector<std::string> s;
    std::vector<int> i;
    std::vector<double> d;
    std::vector<void*> p;
};
struct PropSet {
    std::map<std::string, Prop> props;
};

// An image as the host holds it.
struct HostImage {
    std::vector<std::uint8_t> memory;
    std::string depth = kOfxBitDepthByte;
    int channels = 4;
    int width = 0, height = 0;
    int x1 = 0, y1 = 0;         // bounds' lower-left corner in pixels
    bool negativeRows = false;  // rows stored top down, data at the bottom row
    std::uint8_t* Data();       // the bottom-left pixel
    int RowBytes() const;
    int BytesPerChannel() const;
};

// A frame source: the clip's image at a frame (nullptr: none at that time).
using FrameSource = std::function<std::shared_ptr<HostImage>(double time)>;

struct Clip {
    PropSet props;
    FrameSource frames;
    std::shared_ptr<HostImage> output;  // the Output clip's buffer
    // When set, the Output clip gives each time a buffer of its own (a copy
    // of `output`'s layout), so renders of several times can run at once.
    bool outputPerTime = false;
    std::map<double, std::shared_ptr<HostImage>> outputs;
};

struct Param {
    std::string type;
    PropSet props;
    std::vector<double> values;  // per dimension, current value
};

struct Effect {
    PropSet props;
    PropSet paramSetProps;
    std::map<std::string, Clip> clips;
    std::map<std::string, Param> params;
    std::vector<std::string> paramOrder;
    std::vector<std::string> duplicateParams;
    bool live = false;  // an instance created and not yet destroyed
};

struct HostOptions {
    bool callSetHost = true;     // call OfxSetHost before the record is asked for
    bool temporalAccess = true;  // the host descriptor's temporal clip access
    bool optionalSuites = true;  // false: only the property, image effect and parameter suites
    bool parameterSuite = true;  // false: not even the parameter suite
};

class RawHost {
public:
    explicit RawHost(HostOptions options = {});
    ~RawHost();

    // dlopen and bootstrap: OfxSetHost (when asked), the count, the record.
    // "" on success, else what failed.
    std::string Load(const std::string& binaryPath);
    const OfxPlugin* Plugin() const { return plugin_; }
    // Reads the record at its offsets (not through the struct).
    std::string RecordApi() const;
    int RecordApiVersion() const;
    std::string RecordIdentifier() const;

    OfxStatus Action(const char* action, void* handle, PropSet* in, PropSet* out);
    OfxStatus LoadAndDescribe();  // setHost, load, describe
    OfxStatus DescribeInContext(const char* context);
    Effect& Descriptor() { return descriptor_; }
    Effect& ContextDescriptor() { return context_; }

    // An instance of the context described last, its clips served by `source`.
    Effect* CreateInstance(const char* context, FrameSource source, const std::string& depth,
                           int width, int height, int channels, bool negativeRows,
                           FrameSource plate = {});
    OfxStatus Render(Effect* instance, double time, double scale = 1.0);
    OfxStatus DestroyInstance(Effect* instance);
    std::vector<std::string>& Messages() { return messages_; }
    std::vector<std::string> fetchedSuites;

    // The effect handle the plug-in sees for an effect.
    static void* HandleOf(Effect* e) { return e; }

private:
    HostOptions options_;
    void* library_ = nullptr;
    OfxPlugin* plugin_ = nullptr;
    PropSet hostProps_;
    OfxHost host_{};
    Effect descriptor_;
    Effect context_;
    std::vector<std::unique_ptr<Effect>> instances_;
    std::vector<std::string> messages_;
};

}  // namespace vantrel::test::ofxhost
