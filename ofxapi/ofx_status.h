// The OpenFX status codes: what every action and suite call returns.
#pragma once

enum {
    kOfxStatOK = 0,                     // success
    kOfxStatFailed = 1,                 // failed, no specific reason
    kOfxStatErrFatal = 2,               // neither side can continue
    kOfxStatErrUnknown = 3,             // unknown object or name
    kOfxStatErrMissingHostFeature = 4,  // the plug-in needs something the host lacks
    kOfxStatErrUnsupported = 5,         // known but not supported
    kOfxStatErrExists = 6,              // already exists
    kOfxStatErrFormat = 7,              // bad format
    kOfxStatErrMemory = 8,              // out of memory (the host may purge and retry)
    kOfxStatErrBadHandle = 9,
    kOfxStatErrBadIndex = 10,
    kOfxStatErrValue = 11,  // illegal value
    kOfxStatReplyYes = 12,
    kOfxStatReplyNo = 13,
    kOfxStatReplyDefault = 14,  // not trapped: the host does its default
    kOfxStatUnlicensed = 15,
    kOfxStatErrImageFormat = 1000,  // image format not supported
    kOfxStatGPUOutOfMemory = 1001,
    kOfxStatGPURenderFailed = 1002
};
