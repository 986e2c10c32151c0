// Bytes per pixel of the host's pixel formats (hostapi/host_interface.h):
// the one rule both sides of the plug-in boundary address worlds by.
#pragma once

#include <cstdint>

#include "hostapi/host_interface.h"

namespace vantrel {

// 16 for float (ARGB128), 8 for 16-bit (ARGB64) and 4 for 8-bit and for any
// other code: an unknown format is addressed as 8-bit, so callers that must
// refuse one check the format itself first.
constexpr std::int32_t BytesPerPixel(PF_PixelFormat format) {
    switch (format) {
        case PF_PixelFormat_ARGB128:
            return 16;
        case PF_PixelFormat_ARGB64:
            return 8;
        default:
            return 4;
    }
}

}  // namespace vantrel
