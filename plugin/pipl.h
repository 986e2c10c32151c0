// The PiPL resource: the property list that describes the effect to the host
// before the library is run.
//
// Layout, all integers little-endian: a 16-bit 1, a 32-bit 0, the 32-bit
// property count, then each property as vendor code, key, 32-bit property
// number 0, 32-bit data length and the data padded with zero bytes to a
// multiple of 4. Codes are four-character codes stored as little-endian
// 32-bit integers (their characters appear reversed in the bytes). Strings
// are length-prefixed (one length byte, no terminator), except the entry
// point name, which is zero-terminated. Every value comes from
// host/identity.h.
//
// The Windows build turns these bytes into resource "PiPL" 16000 (language
// 1033) through a small generator built from this same source.
#pragma once

#include <cstdint>
#include <vector>

namespace vantrel {

// The complete resource data.
std::vector<std::uint8_t> BuildPiplResource();

}  // namespace vantrel
